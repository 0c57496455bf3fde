#include "workerdispatcher.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QThread>

namespace {

QMutex runningLock;
QSet<QThread *> running;

} // namespace

void WorkerDispatcher::start(QThread *thread)
{
    // Qt drops a thread's dispatcher when its run ends, so each start needs one.
    if (!thread->eventDispatcher())
        thread->setEventDispatcher(new WorkerDispatcher);
    {
        QMutexLocker locker(&runningLock);
        if (!running.contains(thread)) {
            running.insert(thread);
            // Direct: the thread's own last act, and also when it never ran.
            QObject::connect(thread, &QThread::finished, thread, [thread] {
                QMutexLocker inner(&runningLock);
                running.remove(thread);
            }, Qt::DirectConnection);
            QObject::connect(thread, &QObject::destroyed, [thread] {
                QMutexLocker inner(&runningLock);
                running.remove(thread);
            });
        }
    }
    thread->start(QThread::InheritPriority);
}

bool WorkerDispatcher::waitForRunning(int msecs)
{
    QList<QThread *> threads;
    {
        QMutexLocker locker(&runningLock);
        threads = running.values();
    }
    // Deletion happens on this thread, which turns no event loop here, so the
    // pointers stay good while it waits.
    const QDeadlineTimer deadline(msecs);
    bool all = true;
    for (QThread *thread : qAsConst(threads))
        all = thread->wait(deadline) && all;
    return all;
}
