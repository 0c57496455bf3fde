#ifndef WORKERDISPATCHER_H
#define WORKERDISPATCHER_H

#include <QAbstractEventDispatcher>

// The event dispatcher of a transfer thread, which blocks on its socket and
// never runs an event loop: registrations are kept nowhere and nothing is
// woken. Qt's own dispatcher would be woken each time the socket turns its
// write or read notifier on or off, a system call for every data packet.
class WorkerDispatcher : public QAbstractEventDispatcher
{
    Q_OBJECT

public:
    using QAbstractEventDispatcher::QAbstractEventDispatcher;

    // Starts the thread with the caller's priority on a dispatcher of this kind.
    static void start(QThread *thread);
    // Waits, at most msecs in all, for the threads started here that still
    // run: a cancelled transfer outlives its owner, and the program must not
    // tear down Qt under it. Call on the thread that deletes them, with no
    // event loop turning. False when some still ran at the deadline.
    static bool waitForRunning(int msecs);
    // A cancelled transfer is at most one connect or read time-out from its end.
    static constexpr int ExitWaitMsecs = 5000;

    bool processEvents(QEventLoop::ProcessEventsFlags) override { return false; }
    bool hasPendingEvents() override { return false; }
    void registerSocketNotifier(QSocketNotifier *) override {}
    void unregisterSocketNotifier(QSocketNotifier *) override {}
    void registerTimer(int, int, Qt::TimerType, QObject *) override {}
    bool unregisterTimer(int) override { return true; }
    bool unregisterTimers(QObject *) override { return true; }
    QList<TimerInfo> registeredTimers(QObject *) const override { return {}; }
    int remainingTime(int) override { return -1; }
    void wakeUp() override {}
    void interrupt() override {}
    void flush() override {}
};

#endif // WORKERDISPATCHER_H
