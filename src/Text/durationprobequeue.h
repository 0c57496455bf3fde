#ifndef DURATIONPROBEQUEUE_H
#define DURATIONPROBEQUEUE_H

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QTextFrame>

#include <functional>

class MediaPlayer;

// Measures the durations of voice clips a few at a time: a page of history
// full of clips must not start a media pipeline for each at once. Probes
// start from the event loop, so adding one never waits for the media
// libraries; one that does not answer in time is given up.
class DurationProbeQueue : public QObject
{
    Q_OBJECT

public:
    static constexpr int MaxRunning = 2;

    // Makes the probing players; null when there is no media back end.
    using PlayerFactory = std::function<MediaPlayer *(QObject *parent)>;

    DurationProbeQueue(PlayerFactory factory, QObject *parent);

    void probe(QTextFrame *card, const QString &path);
    void setTimeout(int msecs) { m_timeoutMsecs = msecs; }
    int waitingCount() const { return m_waiting.size(); }
    int runningCount() const { return m_running.size(); }

signals:
    void measured(QTextFrame *card, qint64 msecs);

private:
    struct Probe
    {
        QPointer<QTextFrame> card;
        QString path;
    };

    void scheduleNext();
    void startNext();
    void finish(MediaPlayer *player, qint64 msecs);

    PlayerFactory m_factory;
    QList<Probe> m_waiting;
    QMap<MediaPlayer *, QPointer<QTextFrame>> m_running;
    int m_timeoutMsecs = 10000;
    bool m_scheduled = false;
};

#endif // DURATIONPROBEQUEUE_H
