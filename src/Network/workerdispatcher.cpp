#include "workerdispatcher.h"

#include <QThread>

void WorkerDispatcher::start(QThread *thread)
{
    // Qt drops a thread's dispatcher when its run ends, so each start needs one.
    if (!thread->eventDispatcher())
        thread->setEventDispatcher(new WorkerDispatcher);
    thread->start(QThread::InheritPriority);
}
