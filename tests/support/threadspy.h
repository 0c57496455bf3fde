#ifndef THREADSPY_H
#define THREADSPY_H

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QThread>
#include <QVariant>
#include <QtTest>

#include <type_traits>

// Records a signal that a worker thread emits, on the thread that made the
// spy. A QSignalSpy appends on the emitting thread while the test reads its
// list, and a wait on it can miss an emission that came just before it; here
// every emission is handed over through a queued connection, so the list is
// only touched on this thread, and a spy destroyed first is disconnected
// before the worker can reach it.
template <typename... Args>
class ThreadSpy : public QObject, public QList<QVariantList>
{
public:
    template <typename Sender, typename Base>
    ThreadSpy(Sender *sender, void (Base::*signal)(Args...))
    {
        connect(
            sender, signal, this,
            [this](std::decay_t<Args>... args) { append(QVariantList{QVariant::fromValue(args)...}); },
            Qt::QueuedConnection);
    }
};

// Joins the thread while this thread's event loop keeps turning (a server
// living here goes on answering), then delivers what the thread queued for
// this one: after a true return every ThreadSpy has all its emissions.
inline bool joinThread(QThread *thread, int msecs = 20000)
{
    if (!QTest::qWaitFor([thread] { return thread->wait(QDeadlineTimer(0)); }, msecs))
        return false;
    QCoreApplication::sendPostedEvents();
    return true;
}

#endif // THREADSPY_H
