#ifndef QUIETDATABASE_H
#define QUIETDATABASE_H

#include "statementcount.h"
#include "testtime.h"

#include <QElapsedTimer>
#include <QtTest>

// Waits until the user's database has been quiet for a step, so that what a
// case counts is not the directory's traffic after the login.
inline void waitForQuietDatabase(int stepMsecs)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        StatementCount quiet;
        QTest::qWait(scaledMsecs(stepMsecs));
        if (quiet.count() == 0 || clock.hasExpired(scaledMsecs(20000)))
            break;
    }
}

#endif // QUIETDATABASE_H
