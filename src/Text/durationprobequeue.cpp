/*
 * Runs clip probes through at most MaxRunning players while the rest wait in order of arrival.
 * probe() queues, scheduleNext() posts a single startNext() to the event loop, and a started probe
 * ends in finish() by a duration, a failure or the timeout, which frees its slot and schedules
 * again. With five clips queued, two start and three wait.
 */
#include "durationprobequeue.h"

#include "Platform/mediaplayer.h"

#include <QTimer>

DurationProbeQueue::DurationProbeQueue(PlayerFactory factory, QObject *parent)
    : QObject(parent)
    , m_factory(std::move(factory))
{
}

void DurationProbeQueue::probe(QTextFrame *card, const QString &path)
{
    m_waiting.append(Probe{card, path});
    scheduleNext();
}

void DurationProbeQueue::scheduleNext()
{
    if (m_scheduled || m_waiting.isEmpty() || m_running.size() >= MaxRunning)
        return;
    m_scheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_scheduled = false;
        startNext();
    });
}

void DurationProbeQueue::startNext()
{
    while (!m_waiting.isEmpty() && m_running.size() < MaxRunning) {
        const Probe probe = m_waiting.takeFirst();
        if (!probe.card)
            continue;
        MediaPlayer *player = m_factory ? m_factory(this) : nullptr;
        if (!player) {
            // No back end: every clip keeps its unknown length.
            m_waiting.clear();
            return;
        }
        m_running.insert(player, probe.card);
        connect(player, &MediaPlayer::durationChanged, this, [this, player](qint64 msecs) {
            if (msecs > 0)
                finish(player, msecs);
        });
        connect(player, &MediaPlayer::failed, this, [this, player] { finish(player, -1); });
        QTimer::singleShot(m_timeoutMsecs, player, [this, player] { finish(player, -1); });
        // Set last, so that a signal sent from within setFile() already finds its connections.
        player->setFile(probe.path);
    }
}

void DurationProbeQueue::finish(MediaPlayer *player, qint64 msecs)
{
    // Duration, failure and timeout can each lead here; the first takes the entry and later ones
    // return.
    if (!m_running.contains(player))
        return;
    const QPointer<QTextFrame> card = m_running.take(player);
    player->disconnect(this);
    // Deletion is deferred because this may be running inside one of the player's own signals.
    player->deleteLater();
    if (card && msecs >= 0)
        emit measured(card, msecs);
    scheduleNext();
}
