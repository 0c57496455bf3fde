#ifndef PRESENCEPOLLER_H
#define PRESENCEPOLLER_H

#include <QObject>
#include <QStringList>
#include <QTimer>

// Asks for users' presence in rounds: at most BatchSize ids a query, one
// query each interval while ids wait. Ids the lists show go first; the
// organisation's members fill what room is left.
class PresencePoller : public QObject
{
    Q_OBJECT

public:
    static constexpr int IntervalMsecs = 1000;
    static constexpr int BatchSize = 100;

    explicit PresencePoller(QObject *parent = nullptr);

    // Queues ids and, when idle, starts polling with a query at once.
    void add(const QStringList &ids);
    void addMembers(const QStringList &ids);
    // Drops the members not yet asked for; the shown lists' ids stay.
    void clearMembers() { m_members.clear(); }
    // Sends the next query, empty when nothing waits.
    void poll();
    bool isRunning() const { return m_timer.isActive(); }
    void setInterval(int msecs) { m_timer.setInterval(msecs); }
    int interval() const { return m_timer.interval(); }
    // Intervals that have passed so far, for tests.
    int ticks() const { return m_ticks; }

signals:
    void queryReady(const QStringList &ids);

private:
    void start();
    void tick();

    QTimer m_timer;
    QStringList m_queue;
    QStringList m_members;
    int m_ticks = 0;
};

#endif // PRESENCEPOLLER_H
