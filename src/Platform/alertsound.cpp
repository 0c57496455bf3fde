#include "alertsound.h"

#include "mediaplayer.h"
#include "platformlog.h"

AlertSound::AlertSound(PlayerFactory factory, QObject *parent)
    : QObject(parent)
    , m_factory(std::move(factory))
{
}

AlertSound::~AlertSound() = default;

int AlertSound::play(const QString &path)
{
    const int play = ++m_lastPlay;
    if (!m_player && !m_factoryTried) {
        m_factoryTried = true;
        m_player = m_factory ? m_factory(this) : nullptr;
        if (m_player) {
            connect(m_player, &MediaPlayer::stateChanged, this, [this](MediaPlayer::State state) {
                // A stop left over from the play before does not end this one.
                if (state == MediaPlayer::Playing) {
                    m_started = true;
                    m_failureLogged = false;
                } else if (m_started) {
                    m_pending = 0;
                }
            });
            connect(m_player, &MediaPlayer::failed, this, &AlertSound::fail);
        }
    }
    if (!m_player) {
        // Told after play() returns, as a player tells it.
        m_pending = play;
        QMetaObject::invokeMethod(
            this,
            [this, play] {
                if (m_pending == play)
                    fail(QStringLiteral("no media player is available"));
            },
            Qt::QueuedConnection);
        return play;
    }
    m_player->stop();
    m_pending = play;
    m_started = false;
    m_player->setFile(path);
    m_player->play();
    return play;
}

void AlertSound::fail(const QString &reason)
{
    const int play = m_pending;
    m_pending = 0;
    // Nothing is left trying: the next alert starts afresh.
    if (m_player)
        m_player->stop();
    if (!m_failureLogged) {
        m_failureLogged = true;
        qCWarning(lcPlatform).noquote() << "alert sounds cannot be played:" << reason;
    }
    if (play != 0)
        emit failed(play, reason);
}
