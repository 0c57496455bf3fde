#ifndef FAKERECORDER_H
#define FAKERECORDER_H

#include "Platform/mediarecorder.h"
#include "support/wavfile.h"

#include <QFile>

// Writes a short clip at once and records until stopped, as a backend would;
// refuses to start while `refuse` is set, and fails for want of an input
// while `noInput` is set.
class FakeRecorder : public MediaRecorder
{
public:
    using MediaRecorder::MediaRecorder;

    void record(const QString &path) override
    {
        ++starts;
        if (refuse)
            return;
        if (noInput) {
            emit failed(QStringLiteral("No audio input"));
            return;
        }
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(silentWav(200));
        m_state = Recording;
    }
    void stop() override { m_state = Stopped; }
    State state() const override { return m_state; }
    qint64 duration() const override { return 0; }

    // The input goes away while recording: the backend stops and says so.
    void loseInput()
    {
        m_state = Stopped;
        emit failed(QStringLiteral("The audio input is gone"));
    }

    static inline bool refuse = false;
    // No audio input opens: the start fails and says so.
    static inline bool noInput = false;
    static inline int starts = 0;

private:
    State m_state = Stopped;
};

#endif // FAKERECORDER_H
