#ifndef CHILDLINES_H
#define CHILDLINES_H

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <QTest>

// What a line of a child's answer means to the one reading it.
enum class ChildLine { More, End, Failed };

// Reads a child test process's standard output line by line (pending keeps
// what came after the last whole line), asking judge of each; true at the
// line it calls the end, false at a failure, a timeout or the child's end.
template <typename Judge>
bool readChildLines(QProcess &process, QByteArray &pending, int timeoutMsecs, Judge judge)
{
    QDeadlineTimer deadline(timeoutMsecs);
    for (;;) {
        pending += process.readAllStandardOutput();
        int newline;
        while ((newline = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(newline));
            pending.remove(0, newline + 1);
            switch (judge(line)) {
            case ChildLine::End:
                return true;
            case ChildLine::Failed:
                return false;
            case ChildLine::More:
                break;
            }
        }
        if (deadline.hasExpired() || process.state() == QProcess::NotRunning)
            return false;
        // The server lives on this thread: keep its loop turning until the child writes.
        (void)QTest::qWaitFor(
            [&process] { return process.bytesAvailable() > 0 || process.state() == QProcess::NotRunning; },
            deadline.isForever() ? 1000 : int(qMax<qint64>(1, deadline.remainingTime())));
    }
}

#endif // CHILDLINES_H
