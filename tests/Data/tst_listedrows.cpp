#include "support/rowsperturn.h"

#include "Data/listedrows.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

using Slice = QPair<int, int>;

QList<ListedMember> listOf(int count)
{
    QList<ListedMember> members;
    for (int i = 0; i < count; ++i)
        members.append({QStringLiteral("U%1").arg(i), QStringLiteral("Card"), 0});
    return members;
}

// What a view would make of each slice: the ids it is handed, skipped ones
// left out.
struct Maker
{
    explicit Maker(ListedRows &rows)
    {
        QObject::connect(&rows, &ListedRows::slice, [this, &rows](int from, int to) {
            slices.append({from, to});
            for (int i = from; i < to; ++i) {
                if (!rows.skips(rows.at(i).id))
                    made.append(rows.at(i).id);
            }
        });
    }
    QList<Slice> slices;
    QStringList made;
};

} // namespace

class TestListedRows : public QObject
{
    Q_OBJECT

private slots:
    void slicesOnePerTurn_data();
    void slicesOnePerTurn();
    void leaversSkippedWhilePending();
    void listReplacedFromItsOwnSlice();
};

// The first slice comes at once, the others one per turn, and the end is
// told once, also for an empty list, after the last slice's rows.
void TestListedRows::slicesOnePerTurn_data()
{
    constexpr int n = ListedRows::PerTurn;
    QTest::addColumn<int>("listed");
    QTest::addColumn<QList<Slice>>("slices");
    QTest::newRow("empty") << 0 << QList<Slice>{{0, 0}};
    QTest::newRow("one") << 1 << QList<Slice>{{0, 1}};
    QTest::newRow("one turn's worth") << n << QList<Slice>{{0, n}};
    QTest::newRow("one past a turn") << n + 1 << QList<Slice>{{0, n}, {n, n + 1}};
    QTest::newRow("three turns") << 2 * n + 7 << QList<Slice>{{0, n}, {n, 2 * n}, {2 * n, 2 * n + 7}};
}

void TestListedRows::slicesOnePerTurn()
{
    QFETCH(int, listed);
    QFETCH(QList<Slice>, slices);
    ListedRows rows;
    Maker maker(rows);
    int pendingAtEnd = -1;
    connect(&rows, &ListedRows::finished, this, [&] { pendingAtEnd = rows.pending(); });
    QSignalSpy finished(&rows, &ListedRows::finished);

    rows.start(listOf(listed));
    QCOMPARE(maker.slices, slices.mid(0, 1));
    QCOMPARE(rows.pending(), listed - slices.first().second);
    QCOMPARE(finished.size(), slices.size() == 1 ? 1 : 0);
    RowsPerTurn perTurn([&] { return maker.made.size(); });
    QTRY_COMPARE(finished.size(), 1);
    perTurn.take();
    QVERIFY2(perTurn.most() <= ListedRows::PerTurn, qPrintable(QString::number(perTurn.most())));
    QCOMPARE(maker.slices, slices);
    QCOMPARE(pendingAtEnd, 0);
    QCOMPARE(maker.made.size(), listed);
    if (listed > 0)
        QCOMPARE(maker.made.last(), QStringLiteral("U%1").arg(listed - 1));
    QCoreApplication::processEvents();
    QCOMPARE(finished.size(), 1);
}

// A member who leaves while rows are pending makes none later, and only
// then: one who leaves a finished list, or the list before a new one, is
// not kept out of the next. A stopped list makes nothing more.
void TestListedRows::leaversSkippedWhilePending()
{
    constexpr int n = ListedRows::PerTurn;
    const QString early = QStringLiteral("U1");
    const QString late = QStringLiteral("U%1").arg(n + 1);
    ListedRows rows;
    Maker maker(rows);
    QSignalSpy finished(&rows, &ListedRows::finished);

    rows.start(listOf(n + 2));
    rows.noteLeft(late);
    QVERIFY(rows.skips(late));
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(maker.made.size(), n + 1);
    QVERIFY(!maker.made.contains(late));
    // Made before the leave: the view removes that row itself.
    QVERIFY(maker.made.contains(early));

    rows.noteLeft(early);
    QVERIFY(!rows.skips(early));
    rows.start(listOf(n + 2));
    rows.noteLeft(late);
    maker.made.clear();
    rows.start(listOf(n + 2));
    QVERIFY(!rows.skips(late));
    QTRY_COMPARE(finished.size(), 2);
    QCOMPARE(maker.made.size(), n + 2);

    maker.slices.clear();
    rows.start(listOf(n + 1));
    rows.stop();
    QCOMPARE(rows.pending(), 0);
    QTest::qWait(0);
    QCoreApplication::processEvents();
    QCOMPARE(maker.slices, QList<Slice>{Slice(0, n)});
    QCOMPARE(finished.size(), 2);
    QVERIFY(!rows.skips(late));
}

// A view that drops or replaces the list while it makes a slice hears
// the end of the list it has, once, and never of the one it dropped.
void TestListedRows::listReplacedFromItsOwnSlice()
{
    ListedRows rows;
    QSignalSpy finished(&rows, &ListedRows::finished);
    bool replace = false;
    connect(&rows, &ListedRows::slice, this, [&] {
        if (replace) {
            replace = false;
            rows.start(listOf(1));
        }
    });
    rows.start(listOf(1));
    QCOMPARE(finished.size(), 1);
    replace = true;
    rows.start(listOf(1));
    QCOMPARE(finished.size(), 2);

    const auto dropper = connect(&rows, &ListedRows::slice, &rows, &ListedRows::stop);
    rows.start(listOf(1));
    QCoreApplication::processEvents();
    QCOMPARE(finished.size(), 2);
    disconnect(dropper);
}

QTEST_GUILESS_MAIN(TestListedRows)

#include "tst_listedrows.moc"
