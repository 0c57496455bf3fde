/*
 * Drains two id queues through one timer: adding ids starts it, and a tick that ends with both
 * empty stops it.
 */
#include "presencepoller.h"

PresencePoller::PresencePoller(QObject *parent)
    : QObject(parent)
{
    m_timer.setInterval(IntervalMsecs);
    connect(&m_timer, &QTimer::timeout, this, &PresencePoller::tick);
}

void PresencePoller::add(const QStringList &ids)
{
    m_queue.append(ids);
    start();
}

void PresencePoller::addMembers(const QStringList &ids)
{
    // An idle poller would otherwise send an empty query.
    if (ids.isEmpty())
        return;
    m_members.append(ids);
    start();
}

void PresencePoller::start()
{
    if (m_timer.isActive())
        return;
    // Started before poll(), so a slot adding ids during the emit finds it active and does not
    // poll again.
    m_timer.start();
    poll();
}

void PresencePoller::poll()
{
    const int n = qMin(m_queue.size(), BatchSize);
    QStringList batch = m_queue.mid(0, n);
    m_queue.erase(m_queue.begin(), m_queue.begin() + n);
    // With 30 ids taken from m_queue, up to 70 members join; with 100, none.
    const int more = qMin(m_members.size(), BatchSize - n);
    if (more > 0) {
        batch += m_members.mid(0, more);
        m_members.erase(m_members.begin(), m_members.begin() + more);
    }
    emit queryReady(batch);
}

void PresencePoller::tick()
{
    ++m_ticks;
    if (!m_queue.isEmpty() || !m_members.isEmpty())
        poll();
    if (m_queue.isEmpty() && m_members.isEmpty())
        m_timer.stop();
}
