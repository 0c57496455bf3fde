/*
 * Adapts a QMediaPlayer to the program's own player interface. Calls are passed to the inner
 * player, and its signals come back out as the interface's signals, with Qt's three states reduced
 * to two.
 */
#include "qtmediaplayer.h"

#include <QMediaPlayer>
#include <QUrl>

QtMediaPlayer::QtMediaPlayer(QObject *parent)
    : MediaPlayer(parent)
    , m_player(new QMediaPlayer(this))
{
    // A paused player counts as Stopped here, just as in state(); the two must agree.
    connect(m_player, &QMediaPlayer::stateChanged, this, [this](QMediaPlayer::State state) {
        emit stateChanged(state == QMediaPlayer::PlayingState ? Playing : Stopped);
    });
    connect(m_player, &QMediaPlayer::durationChanged, this, &MediaPlayer::durationChanged);
    connect(m_player, &QMediaPlayer::positionChanged, this, &MediaPlayer::positionChanged);
    connect(m_player, QOverload<QMediaPlayer::Error>::of(&QMediaPlayer::error), this,
            [this](QMediaPlayer::Error error) {
                // NoError is no failure, so it is dropped.
                if (error != QMediaPlayer::NoError)
                    emit failed(m_player->errorString());
            });
}

void QtMediaPlayer::setFile(const QString &path)
{
    // Kept as given: for :/ding.wav file() returns that path, while the player is given
    // qrc:/ding.wav.
    m_file = path;
    // A file of the resources (a built-in alert sound) goes by its qrc URL,
    // which the player knows to read through Qt.
    m_player->setMedia(path.startsWith(QLatin1String(":/")) ? QUrl(QStringLiteral("qrc") + path)
                                                           : QUrl::fromLocalFile(path));
}

void QtMediaPlayer::play()
{
    m_player->play();
}

void QtMediaPlayer::stop()
{
    m_player->stop();
}

MediaPlayer::State QtMediaPlayer::state() const
{
    return m_player->state() == QMediaPlayer::PlayingState ? Playing : Stopped;
}

qint64 QtMediaPlayer::duration() const
{
    return m_player->duration();
}

qint64 QtMediaPlayer::position() const
{
    return m_player->position();
}
