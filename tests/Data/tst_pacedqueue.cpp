/*
 * Checks a queue that passes a limited number of pushes to a callback in one turn of the event
 * loop and holds the rest within a bound on entries and on bytes. The tests fill the queue in a
 * plain loop, which is a single turn, so what add hands over at once and what has to wait can be
 * told apart before events are processed. Then they let the event loop run and compare what
 * arrived, in which order, and how many pushes were reported as left out.
 */
#include "Data/pacedqueue.h"

#include <QtTest>

namespace {

struct Push
{
    QString key;
    int serial;
    QString payload;
};

using Queue = PacedQueue<Push>;

// Counts the text alone, two bytes a UTF-16 unit. The queue itself adds sizeof(Push) for the
// entry, which is why the byte sums expected below include it.
qint64 cost(const Push &push)
{
    return 2 * qint64(push.key.size() + push.payload.size());
}

} // namespace

class TestPacedQueue : public QObject
{
    Q_OBJECT

private slots:
    void floodStaysWithinItsBound_data();
    void floodStaysWithinItsBound();
    void newerOfAKeyReplacesTheWaiting();
    void clearForgetsAndReports();
};

void TestPacedQueue::floodStaysWithinItsBound_data()
{
    // The enum travels as an int because a column's type must be known to Qt's metatype system.
    QTest::addColumn<int>("past");
    QTest::addColumn<int>("entries");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<int>("payload");
    QTest::addColumn<int>("kept"); // of the pushes that waited

    // A million pushes, a thousand times a busy minute's.
    const int entries = 5000;
    // A key is the letter k and seven digits, 8 characters, so cost gives 216 bytes and the
    // entry's own size comes on top. A bound of 1000 * item then holds exactly 1000 pushes.
    const qint64 item = qint64(sizeof(Push)) + 2 * (8 + 100);
    // 5000 entries of this size stay well under 2 MB, so the byte bound is not reached and the
    // entry count decides.
    QTest::newRow("newest left out, entries bound") << int(Queue::PastBound::LeaveNewest) << entries << qint64(64 << 20)
                                                   << 100 << entries;
    QTest::newRow("oldest dropped, entries bound") << int(Queue::PastBound::DropOldest) << entries << qint64(64 << 20)
                                                  << 100 << entries;
    QTest::newRow("newest left out, bytes bound") << int(Queue::PastBound::LeaveNewest) << entries << 1000 * item << 100
                                                 << 1000;
    QTest::newRow("oldest dropped, bytes bound") << int(Queue::PastBound::DropOldest) << entries << 1000 * item << 100
                                                << 1000;
    // One push larger than all that may wait never waits.
    QTest::newRow("each too large") << int(Queue::PastBound::DropOldest) << entries << qint64(1000) << 1000 << 0;
}

void TestPacedQueue::floodStaysWithinItsBound()
{
    QFETCH(int, past);
    QFETCH(int, entries);
    QFETCH(qint64, bytes);
    QFETCH(int, payload);
    QFETCH(int, kept);

    const int perTurn = 200;
    const int pushes = 1000000;
    QObject context;
    QList<int> taken;
    int takenThisTurn = 0;
    int mostInATurn = 0;
    QList<qint64> reports;
    // Declared after the lists and counters its callbacks hold by reference, so it is destroyed
    // before them.
    Queue queue(&context, {perTurn, entries, bytes, Queue::PastBound(past)}, cost,
                [&](const Push &push) {
                    taken.append(push.serial);
                    mostInATurn = qMax(mostInATurn, ++takenThisTurn);
                },
                nullptr);
    queue.setLeftOutReport([&](qint64 leftOut) { reports.append(leftOut); });

    const QString filler(payload, QLatin1Char('p'));
    int mostWaiting = 0;
    qint64 mostBytes = 0;
    for (int i = 0; i < pushes; ++i) {
        queue.add({QStringLiteral("k%1").arg(i, 7, 10, QLatin1Char('0')), i, filler});
        mostWaiting = qMax(mostWaiting, queue.waiting());
        mostBytes = qMax(mostBytes, queue.waitingBytes());
    }
    QVERIFY(mostWaiting <= entries);
    QVERIFY(mostBytes <= bytes);
    QCOMPARE(queue.waiting(), kept);
    // No event has been processed yet, so these 200 were handed over inside add itself.
    QCOMPARE(taken.size(), perTurn);

    // At least one turn: the burst's end is told there.
    int turns = 0;
    do {
        takenThisTurn = 0;
        QCoreApplication::processEvents();
        ++turns;
    } while (queue.waiting() > 0 && turns < 2 * entries);
    // 5000 waiting pushes need at least 25 turns of 200. Where none waited, the maximum comes from
    // the burst alone.
    QCOMPARE(mostInATurn, perTurn);
    QCOMPARE(queue.waiting(), 0);
    QCOMPARE(queue.waitingBytes(), qint64(0));
    // With 5000 kept, 5200 arrive and the single report must say 1000000 - 5200 = 994800.
    QCOMPARE(taken.size(), perTurn + kept);
    // Told once for the burst, not once a push.
    QCOMPARE(reports, QList<qint64>{pushes - perTurn - kept});
    // In their order: the first that waited, or the last.
    if (kept > 0) {
        // With 5000 kept, LeaveNewest holds serials 200 to 5199 and DropOldest 995000 to 999999.
        const int firstKept = Queue::PastBound(past) == Queue::PastBound::LeaveNewest ? perTurn : pushes - kept;
        QCOMPARE(taken.at(perTurn), firstKept);
        QCOMPARE(taken.last(), firstKept + kept - 1);
        QVERIFY(std::is_sorted(taken.cbegin(), taken.cend()));
    }
}

void TestPacedQueue::newerOfAKeyReplacesTheWaiting()
{
    const int perTurn = 3;
    QObject context;
    QList<QPair<QString, int>> taken;
    QList<qint64> reports;
    Queue queue(&context, {perTurn, 100, qint64(1) << 20, Queue::PastBound::DropOldest}, cost,
                [&](const Push &push) { taken.append({push.key, push.serial}); }, nullptr);
    queue.setKey([](const Push &push) { return push.key; });
    queue.setLeftOutReport([&](qint64 leftOut) { reports.append(leftOut); });

    // A flood over a few keys holds one waiting entry a key, the newest, in
    // the place its key first took.
    const QStringList keys{"a", "b", "c", "d", "e"};
    for (int i = 0; i < 1000000; ++i)
        queue.add({keys.at(i % keys.size()), i, QString(i % 7, QLatin1Char('x'))});
    QCOMPARE(queue.waiting(), keys.size());
    // The last five payloads are 3, 4, 5, 6 and 0 characters long. With one character a key that
    // makes 23 characters or 46 bytes, plus five times sizeof(Push). A replacement that kept the
    // old entry's cost would exceed this.
    QCOMPARE(queue.waitingBytes(), [&] {
        qint64 sum = 0;
        for (int i = 1000000 - keys.size(); i < 1000000; ++i)
            sum += qint64(sizeof(Push)) + 2 * (1 + i % 7);
        return sum;
    }());
    QTRY_COMPARE(queue.waiting(), 0);
    QCOMPARE(taken.size(), perTurn + keys.size());
    // Serials 0 to 2 went out at once, so d was the first key to wait. At i = 0 the entry is d
    // with 999995 + 3 = 999998, and at i = 2 it has wrapped to a with 999995.
    for (int i = 0; i < keys.size(); ++i)
        QCOMPARE(taken.at(perTurn + i), qMakePair(keys.at((perTurn + i) % keys.size()), 1000000 - keys.size() + (perTurn + i) % keys.size()));
    // Replaced is not left out.
    QVERIFY(reports.isEmpty());

    // A key taken since waits again as new, once.
    taken.clear();
    for (int i = 0; i < 4 * perTurn; ++i)
        queue.add({QStringLiteral("a"), i, QString()});
    QCOMPARE(queue.waiting(), 1);
    QTRY_COMPARE(queue.waiting(), 0);
    QCOMPARE(taken.last().second, 4 * perTurn - 1);
}

void TestPacedQueue::clearForgetsAndReports()
{
    QObject context;
    int takenCount = 0;
    QList<qint64> reports;
    // No key function is set, so pushes with the same empty key wait separately instead of
    // replacing one another.
    Queue queue(&context, {1, 2, qint64(1) << 20, Queue::PastBound::LeaveNewest}, cost,
                [&](const Push &) { ++takenCount; }, nullptr);
    queue.setLeftOutReport([&](qint64 leftOut) { reports.append(leftOut); });
    for (int i = 0; i < 10; ++i)
        queue.add({QString(), i, QString()});
    QCOMPARE(queue.waiting(), 2);
    queue.clear();
    QCOMPARE(queue.waiting(), 0);
    QCOMPARE(queue.waitingBytes(), qint64(0));
    // clear reports at once, before any event runs. Of ten pushes one was handed over and two
    // waited, which leaves seven; the two that clear discards are not counted.
    QCOMPARE(reports, QList<qint64>{7});
    QCoreApplication::processEvents();
    QCOMPARE(takenCount, 1);
    // The next burst counts its own.
    queue.add({QString(), 10, QString()});
    queue.add({QString(), 11, QString()});
    queue.add({QString(), 12, QString()});
    // Serial 10 goes out at once, 11 and 12 take the two places, and 13 is the one left out. This
    // needs the events processed above, which opened a new turn.
    queue.add({QString(), 13, QString()});
    QTRY_COMPARE(queue.waiting(), 0);
    QCOMPARE(reports, (QList<qint64>{7, 1}));
}

QTEST_GUILESS_MAIN(TestPacedQueue)
#include "tst_pacedqueue.moc"
