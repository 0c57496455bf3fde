#ifndef MEDIARECORDER_H
#define MEDIARECORDER_H

#include <QObject>
#include <QString>

// Records the default microphone into a file. Made by the media module
// (MediaModule), like MediaPlayer.
class MediaRecorder : public QObject
{
    Q_OBJECT

public:
    enum State { Stopped, Recording };
    Q_ENUM(State)

    using QObject::QObject;

    // Starts recording into path, replacing a file that is there.
    virtual void record(const QString &path) = 0;
    virtual void stop() = 0;
    virtual State state() const = 0;
    // Milliseconds recorded so far.
    virtual qint64 duration() const = 0;

signals:
    void stateChanged(MediaRecorder::State state);
    void durationChanged(qint64 msecs);
    // Recording could not start or broke off; the recorder is stopped.
    void failed(const QString &reason);
};

#endif // MEDIARECORDER_H
