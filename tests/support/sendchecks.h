#ifndef SENDCHECKS_H
#define SENDCHECKS_H

#include "Chat/Engine/sendtracker.h"

#include <QEvent>
#include <QObject>
#include <QtTest>

// Lets the tracker's own timer run `checks` checks against the clock the test
// set, instead of sleeping through a few intervals: a check that changed
// nothing has then really run. Returns at once when the timer stopped because
// nothing is left to watch, as then no check can change anything.
inline bool waitForSendChecks(SendTracker &tracker, int checks = 2, int timeoutMsecs = 5000)
{
    struct TickCounter : QObject
    {
        int ticks = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Timer)
                ++ticks;
            return false;
        }
    } counter;
    tracker.installEventFilter(&counter);
    const bool ran = QTest::qWaitFor([&] { return counter.ticks >= checks || !tracker.isRunning(); }, timeoutMsecs);
    tracker.removeEventFilter(&counter);
    return ran;
}

#endif // SENDCHECKS_H
