/*
 * Checks the record that group nodes with the same id share, from its creation to its removal.
 * Constructing a GroupNode looks the id up in the group manager and attaches to the record found
 * there, or brings a new one into being. Changes made on the record then reach the model rows of
 * its nodes, and the record leaves the registry once its last node is gone. Removal from the
 * registry is immediate but deletion is deferred, so the tests flush deferred deletes before they
 * expect the object to be gone. A new manager is made for each test function.
 */
#include "Data/avatarpainter.h"
#include "Data/basemodel.h"
#include "Data/datamanager.h"
#include "Data/depnode.h"
#include "Data/groupdata.h"
#include "Data/groupnode.h"
#include "Group/Engine/groupmanager.h"
#include "support/directoryfixture.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

class TestGroupData : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void memberCount_data();
    void memberCount();
    void flags();
    void nameKeys();
    void pictureScaledAndRounded();
    void nodesShareTheRegistryRecord();
    void clearRemovesEveryRow();

private:
    // Valid only between init() and cleanup(), since the group manager is reached through the data
    // manager of the current test.
    GroupManager *groups() const { return m_manager->groupManager(); }
    // Declared before the manager it makes, so it is also destroyed after it.
    BareDirectory m_services;
    std::unique_ptr<DataManager> m_manager;
};

void TestGroupData::init()
{
    m_manager = m_services.make();
}

void TestGroupData::cleanup()
{
    m_manager.reset();
    // The manager goes first, so that deletions it posts while being torn down are carried out
    // here too and do not linger into the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestGroupData::memberCount_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("n");
    QTest::addColumn<bool>("up");
    QTest::addColumn<bool>("absolute");
    QTest::addColumn<int>("expected");

    QTest::newRow("add") << 10 << 3 << true << false << 13;
    // The absolute flag counts only when up is true: 10 and 3 give 7, not 3.
    QTest::newRow("remove ignores absolute") << 10 << 3 << false << true << 7;
    QTest::newRow("absolute") << 10 << 25 << true << true << 25;
    // 2 minus 5 would be -3; the count stops at 0. The next row expects the same floor for a
    // negative number set directly.
    QTest::newRow("remove more than counted") << 2 << 5 << false << false << 0;
    QTest::newRow("negative absolute") << 4 << -3 << true << true << 0;
}

void TestGroupData::memberCount()
{
    QFETCH(int, start);
    QFETCH(int, n);
    QFETCH(bool, up);
    QFETCH(bool, absolute);
    QFETCH(int, expected);

    BaseModel model(new DepNode(QString(), nullptr), *m_manager);
    // Two rows of one model stand for the same group, so a single change has to be reported for
    // both.
    model.addPerson(new GroupNode(0, QStringLiteral("G"), QStringLiteral("g"), &model, groups()));
    model.addPerson(new GroupNode(0, QStringLiteral("G"), QStringLiteral("g"), &model, groups()));
    GroupData *record = groups()->groupData(QStringLiteral("g"));
    QVERIFY(record);
    // Sets the starting count before the spies exist, so that its own signals are not counted.
    record->setMemberCount(start, true, true);

    QSignalSpy rows(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy announced(record, &GroupData::dataChanged);
    record->setMemberCount(n, up, absolute);
    QCOMPARE(record->memberCount(), expected);
    // The model reports once per row, two in all, while the record announces the change once
    // however many nodes it has. The roles are the third argument of the model's signal but the
    // first of the record's.
    QCOMPARE(rows.count(), 2);
    QCOMPARE(rows.at(1).at(2).value<QVector<int>>(), QVector<int>{MemberCountRole});
    QCOMPARE(announced.count(), 1);
    QCOMPARE(announced.at(0).at(0).value<QVector<int>>(), QVector<int>{MemberCountRole});
}

void TestGroupData::flags()
{
    BaseModel model(new DepNode(QString(), nullptr), *m_manager);
    model.addPerson(new GroupNode(1, QStringLiteral("T"), QStringLiteral("t"), &model, groups()));
    GroupData *record = groups()->groupData(QStringLiteral("t"));
    QSignalSpy rows(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy deleted(record, &GroupData::sgnDeleteFlag);

    // setShieldFlag() stores the value silently; updateShieldFlag() stores it and also refreshes
    // the rows.
    record->setShieldFlag(true);
    QVERIFY(record->shieldFlag());
    QCOMPARE(rows.count(), 0);
    record->updateShieldFlag(false);
    QVERIFY(!record->shieldFlag());
    QCOMPARE(rows.count(), 1);
    QCOMPARE(rows.at(0).at(2).value<QVector<int>>(), QVector<int>{ShieldFlagRole});

    // Setting the same value twice signals twice: the setter does not compare with the old value,
    // so receivers must cope with repeats.
    record->setDeleteFalg(true);
    record->setDeleteFalg(true);
    QVERIFY(record->deleteFlag());
    QCOMPARE(deleted.count(), 2);
    QCOMPARE(deleted.at(1).at(0).toBool(), true);
}

void TestGroupData::nameKeys()
{
    BaseModel model(new DepNode(QString(), nullptr), *m_manager);
    model.addPerson(new GroupNode(0, QStringLiteral("x"), QStringLiteral("g"), &model, groups()));
    GroupData *record = groups()->groupData(QStringLiteral("g"));
    QSignalSpy rows(&model, &QAbstractItemModel::dataChanged);
    record->setName(QStringLiteral("研发部2组"));
    QCOMPARE(record->name(), QStringLiteral("研发部2组"));
    // The short key takes the first letter of each syllable, YAN FA BU ZU, and the full key joins
    // the syllables. The digit is kept in its place in both, giving YFB2Z and YANFABU2ZU.
    QCOMPARE(record->simpleSpell(), QStringLiteral("YFB2Z"));
    QCOMPARE(record->fullSpell(), QStringLiteral("YANFABU2ZU"));
    // Renaming does not make the model signal, yet the next read through the index returns the new
    // name, because the row takes it from the record.
    QCOMPARE(rows.count(), 0);
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("研发部2组"));
}

void TestGroupData::pictureScaledAndRounded()
{
    GroupData record(0, QStringLiteral("G"), QStringLiteral("g"));
    QImage picture(200, 100, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    record.setImage(picture);
    QCOMPARE(record.image().size(), QSize(85, 85));
    // The corner is transparent from the rounding. Pixels run from 0 to 84, so 42 is the middle,
    // where even the top edge keeps its full colour.
    QCOMPARE(qAlpha(record.image().pixel(0, 0)), 0);
    QCOMPARE(record.image().pixel(42, 0), qRgb(0, 0, 255));
    QCOMPARE(record.image().pixel(42, 42), qRgb(0, 0, 255));

    QImage small(30, 20, QImage::Format_RGB32);
    small.fill(Qt::blue);
    record.setImage(small);
    // A picture below the 85 limit is not enlarged: 30 by 20 becomes a square on its longer side.
    QCOMPARE(record.image().size(), QSize(30, 30));
}

void TestGroupData::nodesShareTheRegistryRecord()
{
    BaseModel first(new DepNode(QString(), nullptr), *m_manager);
    BaseModel second(new DepNode(QString(), nullptr), *m_manager);
    first.addPerson(new GroupNode(2, QStringLiteral("Talk"), QStringLiteral("d1"), &first, groups()));
    // Constructed before the node in the next line but added to the model after it, so that
    // attachment order and row order differ: this node attaches earlier yet ends up in row 1.
    GroupNode *later = new GroupNode(0, QStringLiteral("Other name"), QStringLiteral("d1"), &second, groups());
    second.addPerson(new GroupNode(2, QStringLiteral("Talk"), QStringLiteral("d1"), &second, groups()));
    second.addPerson(later);

    // The existing record keeps its own name and kind.
    QCOMPARE(later->name(), QStringLiteral("Talk"));
    QCOMPARE(later->getGroupType(), 2);
    GroupData *record = groups()->groupData(QStringLiteral("d1"));
    QCOMPARE(record->nodes().size(), 3);
    // The node that attached first, not the first row.
    QCOMPARE(record->findNodeInModel(&second), later);
    QVERIFY(!record->findNodeInModel(nullptr));
    // Registry ids compare case-sensitively.
    QVERIFY(!groups()->groupData(QStringLiteral("D1")));

    // QPointer turns null when the object is destroyed, which tells deletion apart from mere
    // removal from the registry.
    QPointer<GroupData> watched(record);
    first.removePerson(0);
    // Row 0 is removed twice, as the remaining node moves up after the first removal. With three
    // nodes attached, the record must survive two removals and leave the registry at the third.
    second.removePerson(0);
    QCOMPARE(groups()->groupData(QStringLiteral("d1")), record);
    second.removePerson(0);
    QVERIFY(!groups()->groupData(QStringLiteral("d1")));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!watched);

    // A later node makes a new record with what it is given.
    GroupNode fresh(0, QStringLiteral("New"), QStringLiteral("d1"), nullptr, groups());
    QCOMPARE(fresh.getGroupType(), 0);
    QCOMPARE(fresh.name(), QStringLiteral("New"));
}

void TestGroupData::clearRemovesEveryRow()
{
    BaseModel first(new DepNode(QString(), nullptr), *m_manager);
    BaseModel second(new DepNode(QString(), nullptr), *m_manager);
    DepNode *folder = new DepNode(QStringLiteral("Groups"), &first);
    first.addDepartment(folder);
    first.addPerson(new GroupNode(0, QStringLiteral("Keep"), QStringLiteral("k"), &first, groups()), folder);
    // Placed after "Keep" in the folder, so the removal has to report row 1; removing row 0 would
    // take the wrong group.
    first.addPerson(new GroupNode(0, QStringLiteral("G"), QStringLiteral("g"), &first, groups()), folder);
    second.addPerson(new GroupNode(0, QStringLiteral("G"), QStringLiteral("g"), &second, groups()));
    // A department outside any model emits no row signals, so its person count is the only sign
    // that clear() reached the node there.
    DepNode detached(QStringLiteral("no model"), nullptr);
    detached.addPerson(new GroupNode(0, QStringLiteral("G"), QStringLiteral("g"), nullptr, groups()));
    GroupData *record = groups()->groupData(QStringLiteral("g"));
    QPointer<GroupData> watched(record);

    QSignalSpy firstRemoved(&first, &QAbstractItemModel::rowsRemoved);
    QSignalSpy secondRemoved(&second, &QAbstractItemModel::rowsRemoved);
    record->clear();
    QCOMPARE(firstRemoved.count(), 1);
    QCOMPARE(firstRemoved.at(0).at(1).toInt(), 1);
    QCOMPARE(secondRemoved.count(), 1);
    QCOMPARE(detached.personCount(), 0);
    QCOMPARE(folder->personCount(), 1);
    // Taking away the last node also drops the registry entry. The record itself lives until the
    // deferred delete is flushed, so it can still finish clear() after losing its nodes.
    QVERIFY(!groups()->groupData(QStringLiteral("g")));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!watched);
}

QTEST_MAIN(TestGroupData)
#include "tst_groupdata.moc"
