#include "Data/presencepoller.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

using Rounds = QList<QPair<int, int>>; // shown and member ids of each query

QStringList ids(const QString &prefix, int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << prefix + QString::number(i);
    return list;
}

} // namespace

Q_DECLARE_METATYPE(Rounds)

class TestPresencePoller : public QObject
{
    Q_OBJECT

private slots:
    void roundsOfAHundred_data();
    void roundsOfAHundred();
    void membersLeftOutAfterClear();
};

void TestPresencePoller::roundsOfAHundred_data()
{
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("members");
    QTest::addColumn<Rounds>("rounds");

    QTest::newRow("shown only") << 250 << 0 << Rounds{{100, 0}, {100, 0}, {50, 0}};
    QTest::newRow("members next round") << 90 << 30 << Rounds{{90, 0}, {0, 30}};
    QTest::newRow("members fill the room") << 150 << 60 << Rounds{{100, 0}, {50, 50}, {0, 10}};
}

// The first query goes at once, then one a tick until nothing waits, the
// shown lists' ids ahead of the members in each and every id once, in order.
void TestPresencePoller::roundsOfAHundred()
{
    QFETCH(int, shown);
    QFETCH(int, members);
    QFETCH(Rounds, rounds);

    PresencePoller poller;
    poller.setInterval(5);
    QSignalSpy queries(&poller, &PresencePoller::queryReady);
    poller.add(ids(QStringLiteral("s"), shown));
    poller.addMembers(ids(QStringLiteral("m"), members));
    QCOMPARE(queries.count(), 1);
    QVERIFY(poller.isRunning());
    QTRY_VERIFY(!poller.isRunning());

    QCOMPARE(queries.count(), rounds.size());
    QStringList all;
    for (int i = 0; i < rounds.size(); ++i) {
        const QStringList query = queries.at(i).at(0).toStringList();
        QCOMPARE(query.size(), rounds.at(i).first + rounds.at(i).second);
        for (int k = 0; k < query.size(); ++k)
            QCOMPARE(query.at(k).startsWith(QLatin1Char('s')), k < rounds.at(i).first);
        all += query;
    }
    QCOMPARE(all, ids(QStringLiteral("s"), shown) + ids(QStringLiteral("m"), members));
}

void TestPresencePoller::membersLeftOutAfterClear()
{
    PresencePoller poller;
    poller.setInterval(5);
    QSignalSpy queries(&poller, &PresencePoller::queryReady);
    poller.addMembers(ids(QStringLiteral("m"), 250));
    QCOMPARE(queries.count(), 1);
    poller.clearMembers();
    QTRY_VERIFY(!poller.isRunning());
    QCOMPARE(queries.count(), 1);

    // An empty request still asks once, as the idle poller always does.
    poller.add({});
    QCOMPARE(queries.count(), 2);
    QVERIFY(queries.last().at(0).toStringList().isEmpty());
    QTRY_VERIFY(!poller.isRunning());
}

QTEST_GUILESS_MAIN(TestPresencePoller)
#include "tst_presencepoller.moc"
