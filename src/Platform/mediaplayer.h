#ifndef MEDIAPLAYER_H
#define MEDIAPLAYER_H

#include <QObject>
#include <QString>

// Plays one sound or video file. Made by the media module (MediaModule), so
// the program does not carry the multimedia libraries until a clip plays.
class MediaPlayer : public QObject
{
    Q_OBJECT

public:
    enum State { Stopped, Playing };
    Q_ENUM(State)

    using QObject::QObject;

    // The file to play; a clip that plays stops.
    virtual void setFile(const QString &path) = 0;
    virtual QString file() const = 0;
    virtual void play() = 0;
    virtual void stop() = 0;
    virtual State state() const = 0;
    // In milliseconds; the duration is 0 while it is not known yet.
    virtual qint64 duration() const = 0;
    virtual qint64 position() const = 0;

signals:
    void stateChanged(MediaPlayer::State state);
    void durationChanged(qint64 msecs);
    void positionChanged(qint64 msecs);
    // The file cannot be played; the player is stopped.
    void failed(const QString &reason);
};

#endif // MEDIAPLAYER_H
