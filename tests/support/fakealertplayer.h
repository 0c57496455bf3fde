#ifndef FAKEALERTPLAYER_H
#define FAKEALERTPLAYER_H

#include "Platform/mediaplayer.h"

#include <QStringList>

// A player for alert sounds: plays at once, or, while `noOutput` is set,
// fails a turn later as a back end without a sound output does. Counts the
// players alive and keeps the files played.
class FakeAlertPlayer : public MediaPlayer
{
public:
    explicit FakeAlertPlayer(QObject *parent)
        : MediaPlayer(parent)
    {
        ++alive;
    }
    ~FakeAlertPlayer() override { --alive; }

    void setFile(const QString &path) override { m_file = path; }
    QString file() const override { return m_file; }
    void play() override
    {
        played << m_file;
        if (noOutput) {
            QMetaObject::invokeMethod(
                this, [this] { emit failed(QStringLiteral("no sound output")); }, Qt::QueuedConnection);
            return;
        }
        m_state = Playing;
        emit stateChanged(Playing);
    }
    void stop() override
    {
        if (m_state == Stopped)
            return;
        m_state = Stopped;
        emit stateChanged(Stopped);
    }
    State state() const override { return m_state; }
    qint64 duration() const override { return 0; }
    qint64 position() const override { return 0; }

    static inline int alive = 0;
    static inline bool noOutput = false;
    static inline QStringList played;

private:
    QString m_file;
    State m_state = Stopped;
};

#endif // FAKEALERTPLAYER_H
