// The organisation tree in memory: members kept as entries until a
// department is needed, the rows the model reports before and after,
// counters up the tree and the roles of each kind of row.
#include "support/directoryfixture.h"
#include "support/orgtree.h"

#include "Data/organizationmanager.h"
#include "Data/organizationmodel.h"
#include "Data/orgdepnode.h"
#include "Data/orgpersonnode.h"
#include "Data/persondata.h"

#include <QAbstractItemModelTester>
#include <QtTest>

// Drives the department nodes and the model over them through a temporary data manager, one
// fixture per test. Most tests hang departments under the root with the department helper, give
// them members through addPersonInfo, and then compare what the node, the model and the tables
// report. User rows and presence codes are put in before the step that reads them, because loading
// takes names from the user table and counting takes the online state from the presence already
// set. The last test leaves the manager out and works on bare nodes to check that a whole tree is
// freed.
class TestOrgTree : public QObject
{
    Q_OBJECT

private slots:
    void lazyRows_data();
    void lazyRows();
    void ownUserAtOnce();
    void countersUpTheTree();
    void attachingCounts();
    void removingCounts();
    void indexes();
    void roles();
    void savedMemberships();
    void modelTester();
    void deepTreeFreed_data();
    void deepTreeFreed();

private:
    // A department under the root of the organisation model.
    static OrgDepNode *department(DirectoryFixture &f, const QString &id, OrgDepNode *parent = nullptr)
    {
        // Attaches the node to its parent, or to the root when none is given, and also enters it
        // in the manager's id map. The tree owns the node from then on, so callers don't delete
        // what this returns.
        OrganizationManager *org = f.manager->organizationManager();
        auto *node = new OrgDepNode(QStringLiteral("Dep ") + id, id, org->model());
        (parent ? parent : org->root())->addDep(node);
        org->departmentMap().insert(id, node);
        return node;
    }
};

void TestOrgTree::lazyRows_data()
{
    QTest::addColumn<QStringList>("named");
    QTest::addColumn<int>("rowsAfter");
    QTest::newRow("all named") << QStringList{"a", "b", "c"} << 5;
    // All three ids become members in both cases, but here b gets no user row. Its entry is
    // dropped on loading, so 3 members + 2 sub-departments - 1 = 4 rows.
    QTest::newRow("one without a name") << QStringList{"a", "c"} << 4;
}

// Three entries and two sub-departments: five rows before loading; after it
// the members first in entry order, those without a name dropped.
void TestOrgTree::lazyRows()
{
    QFETCH(QStringList, named);
    QFETCH(int, rowsAfter);
    DirectoryFixture f;
    for (const QString &id : named)
        QVERIFY(DirectoryFixture::insertUser(id, id.toUpper()));
    OrganizationModel *model = f.manager->organizationManager()->model();
    OrgDepNode *dep = department(f, "d");
    for (const QString &id : QStringList{"a", "b", "c"})
        dep->addPersonInfo(id, 1);
    department(f, "s1", dep);
    department(f, "s2", dep);

    const QModelIndex parent = model->index(0, 0);
    QCOMPARE(model->rowCount(parent), 5);
    QVERIFY(model->canFetchMore(parent));
    // Counting the rows and asking whether more can be fetched must not make any person record;
    // only the fetch below does.
    QVERIFY(f.manager->personRegistry().isEmpty());
    model->fetchMore(parent);
    QVERIFY(!model->canFetchMore(parent));
    QCOMPARE(model->rowCount(parent), rowsAfter);
    QStringList ids;
    for (int row = 0; row < rowsAfter; ++row)
        ids << model->index(row, 0, parent).data(IdRole).toString();
    QCOMPARE(ids, (named + QStringList{"s1", "s2"}));
    // The dropped member still counts.
    QCOMPARE(dep->memberCount(), 3);
    QCOMPARE(dep->getPersonList(), named);

    // An empty department shows an expander and has no rows.
    const QModelIndex empty = model->index(rowsAfter - 1, 0, parent);
    QVERIFY(model->hasChildren(empty));
    QCOMPARE(model->rowCount(empty), 0);
}

void TestOrgTree::ownUserAtOnce()
{
    DirectoryFixture f;
    QVERIFY(DirectoryFixture::insertUser("me", "Mia"));
    OrgDepNode *dep = department(f, "d");
    dep->addPersonInfo("x", 1);
    // This member gets its node as soon as it is added, while x stays an entry: one person, one
    // pending, two rows.
    dep->addPersonInfo("me", 2);
    QVERIFY(!dep->isLoaded());
    QCOMPARE(dep->personCount(), 1);
    QCOMPARE(dep->pendingCount(), 1);
    QCOMPARE(f.manager->organizationManager()->model()->rowCount(f.manager->organizationManager()->model()->index(0, 0)), 2);
    // Nodes are listed ahead of pending entries, so me comes first although x was added before it.
    QCOMPARE(dep->getPersonList(), (QStringList{"me", "x"}));

    // A single member is made without loading the department.
    QVERIFY(!dep->loadPerson("nobody"));
    QVERIFY(!dep->loadPerson("x"));          // no name yet
    QVERIFY(DirectoryFixture::insertUser("x", "Xu"));
    PersonData *record = dep->loadPerson("x");
    QVERIFY(record);
    QCOMPARE(record->name(), QStringLiteral("Xu"));
    QVERIFY(record->isOnlineQueued());
    // Making the last pending member singly does not mark the department loaded, even though
    // nothing is pending any more.
    QVERIFY(!dep->isLoaded());
    QCOMPARE(dep->pendingCount(), 0);
}

void TestOrgTree::countersUpTheTree()
{
    DirectoryFixture f;
    OrgDepNode *top = department(f, "t");
    OrgDepNode *middle = department(f, "m", top);
    OrgDepNode *low = department(f, "l", middle);
    OrgDepNode *other = department(f, "o");
    QVERIFY(DirectoryFixture::insertUser("on", "On"));
    QVERIFY(DirectoryFixture::insertUser("off", "Off"));
    // Set before the member is added, so the entry is counted as online while no record exists for
    // it yet.
    f.manager->setPresenceCode("on", 10);
    low->addPersonInfo("on", 1);
    low->addPersonInfo("off", 1);
    for (OrgDepNode *dep : {low, middle, top, f.manager->organizationManager()->root()}) {
        QCOMPARE(dep->memberCount(), 2);
        QCOMPARE(dep->onlineCount(), 1);
    }
    QCOMPARE(other->memberCount(), 0);

    // Adding twice counts twice.
    low->addPersonInfo("off", 2);
    // The department now holds on, off and off again: counts go by membership, not by distinct
    // person.
    QCOMPARE(top->memberCount(), 3);
    // A loaded department makes nodes, counted by their record's presence.
    low->loadPersons();
    QVERIFY(low->isLoaded());
    low->addPersonInfo("on", 3);
    // The same person online in two memberships counts as two, so the one online entry from before
    // loading becomes 2.
    QCOMPARE(top->onlineCount(), 2);
}

// A department attached with its members raises every department above,
// so that taking it out again leaves the counters where they were.
void TestOrgTree::attachingCounts()
{
    DirectoryFixture f;
    OrgDepNode *top = department(f, "t");
    OrgDepNode *parent = department(f, "p", top);
    // Made without the helper, so it has no parent and no place in the id map, and its counters
    // can fill before it is attached.
    auto *loose = new OrgDepNode("Loose", "x", f.manager->organizationManager()->model());
    f.manager->setPresenceCode("a", 10);
    f.manager->setPresenceCode("b", 11);
    for (const QString &id : QStringList{"a", "b", "c", "d"})
        loose->addPersonInfo(id, 1);
    QCOMPARE(loose->memberCount(), 4);
    // Codes 10 and 11 both count as online; c and d have no code and do not, which gives 2 of 4.
    QCOMPARE(loose->onlineCount(), 2);

    parent->addDep(loose);
    QCOMPARE(parent->memberCount(), 4);
    QCOMPARE(parent->onlineCount(), 2);
    QCOMPARE(top->memberCount(), 4);
    QCOMPARE(f.manager->organizationManager()->root()->onlineCount(), 2);

    // Takes 4 members and 2 online off every department above and hands the node back, so the test
    // has to delete it.
    parent->takeDep(loose);
    QCOMPARE(top->memberCount(), 0);
    QCOMPARE(top->onlineCount(), 0);
    delete loose;
}

void TestOrgTree::removingCounts()
{
    DirectoryFixture f;
    QVERIFY(DirectoryFixture::insertUser("a", "Ann"));
    QVERIFY(DirectoryFixture::insertUser("b", "Bo"));
    OrgDepNode *top = department(f, "t");
    OrgDepNode *dep = department(f, "d", top);
    f.manager->setPresenceCode("a", 10);
    dep->addPersonInfo("a", 1);
    dep->addPersonInfo("b", 1);
    QVERIFY(dep->removePersonInfo("a"));
    QCOMPARE(top->memberCount(), 1);
    QCOMPARE(top->onlineCount(), 0);
    // A second removal finds no entry and reports false.
    QVERIFY(!dep->removePersonInfo("a"));

    // A member node goes the same way; its record goes with its last node.
    dep->addPersonInfo("a", 1);
    dep->loadPersons();
    QVERIFY(f.manager->findPersonData("a"));
    QVERIFY(dep->removePersonInfo("a"));
    QCOMPARE(dep->personCount(), 1);
    QCOMPARE(top->memberCount(), 1);
    QVERIFY(!f.manager->findPersonData("a"));

    dep->addPersonInfo("b", 5);
    // Changing the order of a member held twice neither merges nor drops a row: both stay listed
    // and counted.
    dep->modifyPersonInfo("b", 9);
    QCOMPARE(dep->getPersonList(), (QStringList{"b", "b"}));
    QCOMPARE(dep->getChildCount(), 2);
    QCOMPARE(top->memberCount(), 2);
    QVERIFY(dep->hasChildren());
}

void TestOrgTree::indexes()
{
    DirectoryFixture f;
    QVERIFY(DirectoryFixture::insertUser("a", "Ann"));
    OrganizationModel *model = f.manager->organizationManager()->model();
    OrgDepNode *top = department(f, "t");
    top->addPersonInfo("a", 1);
    OrgDepNode *sub = department(f, "s", top);

    QVERIFY(!model->index(0, 1).isValid());
    QVERIFY(!model->index(1, 0).isValid());
    const QModelIndex topIndex = model->index(0, 0);
    // No fetchMore comes first: reaching the member by index is enough to get its name.
    const QModelIndex member = model->index(0, 0, topIndex);
    QCOMPARE(member.data().toString(), QStringLiteral("Ann"));
    QVERIFY(!model->index(0, 0, member).isValid());
    QVERIFY(!model->hasChildren(member));
    QCOMPARE(model->rowCount(member), 0);
    QVERIFY(model->hasChildren(QModelIndex()));
    QVERIFY(!model->canFetchMore(QModelIndex()));

    // The index of a department loads its parent's members first.
    OrgDepNode *deep = department(f, "x", sub);
    sub->addPersonInfo("a", 1);
    // The row can be settled only once the entries have become nodes, since a nameless one would
    // vanish and shift the departments below it. Here member a takes row 0 and x row 1.
    const QModelIndex deepIndex = model->getIndexByNode(deep);
    QVERIFY(sub->isLoaded());
    QCOMPARE(deepIndex.row(), 1);
    QCOMPARE(model->parent(deepIndex), model->index(1, 0, topIndex));
}

void TestOrgTree::roles()
{
    DirectoryFixture f;
    QVERIFY(DirectoryFixture::insertUser("a", "Ann"));
    OrganizationModel *model = f.manager->organizationManager()->model();
    OrgDepNode *dep = department(f, "d");
    dep->setOrderIndex(7);
    f.manager->setPresenceCode("a", 30);
    dep->addPersonInfo("a", 1);
    const QModelIndex depIndex = model->index(0, 0);
    const QModelIndex member = model->index(0, 0, depIndex);

    QCOMPARE(depIndex.data(Qt::DisplayRole).toString(), QStringLiteral("Dep d"));
    QCOMPARE(depIndex.data(NodeTypeRole).toInt(), 1);
    QCOMPARE(depIndex.data(IdRole).toString(), QStringLiteral("d"));
    QCOMPARE(depIndex.data(DepIndexRole).toInt(), 7);
    QCOMPARE(depIndex.data(SimpleSpellRole).toString(), dep->initials());
    QCOMPARE(depIndex.data(FullSpellRole).toString(), dep->fullSpell());
    // Code 30 makes the member busy, and a busy member still counts as online.
    QCOMPARE(depIndex.data(OnlineCountRole).toInt(), 1);
    QCOMPARE(depIndex.data(PersonCountRole).toInt(), 1);
    QCOMPARE(depIndex.data(Qt::SizeHintRole).toSize(), QSize(50, 28));
    QVERIFY(!depIndex.data(Qt::DecorationRole).isValid());
    QVERIFY(!depIndex.data(StateRole).isValid());

    QCOMPARE(member.data(Qt::DisplayRole).toString(), QStringLiteral("Ann"));
    QCOMPARE(member.data(NodeTypeRole).toInt(), 2);
    QCOMPARE(member.data(StateRole).toInt(), int(PersonData::Busy));
    QCOMPARE(member.data(IdRole).toString(), QStringLiteral("a"));
    // Only the id and name were passed to insertUser; the note, spelling and brand expected here
    // are what the fixture fills in.
    QCOMPARE(member.data(NoteRole).toString(), QStringLiteral("desc"));
    QCOMPARE(member.data(FullSpellRole).toString(), QStringLiteral("FULL"));
    QCOMPARE(member.data(BrandIdRole).toString(), QStringLiteral("brand"));
    QCOMPARE(member.data(AccountStateRole).toInt(), 1);
    QCOMPARE(member.data(Qt::SizeHintRole).toSize(), QSize(50, 28));
    // These roles answer for departments only; a member gives an invalid value rather than zero or
    // an empty text.
    for (int role : {int(DepIndexRole), int(SimpleSpellRole), int(OnlineCountRole), int(PersonCountRole)})
        QVERIFY2(!member.data(role).isValid(), qPrintable(QString::number(role)));
    QVERIFY(!model->data(QModelIndex(), Qt::DisplayRole).isValid());
}

void TestOrgTree::savedMemberships()
{
    DirectoryFixture f;
    QVERIFY(DirectoryFixture::insertUser("a", "Ann"));
    OrgDepNode *dep = department(f, "d");
    dep->addPersonInfo("a", 3);
    dep->addPersonInfo("b", 4);
    // Leaves a as a node and b as an entry, so saving has to write both kinds, and b even without
    // a user row.
    dep->loadPerson("a");
    dep->savePersonList();
    QCOMPARE(relationRows(), (QStringList{"d|a|3", "d|b|4"}));
}

void TestOrgTree::modelTester()
{
    DirectoryFixture f;
    for (const QString &id : QStringList{"a", "b", "c"})
        QVERIFY(DirectoryFixture::insertUser(id, id));
    OrganizationModel *model = f.manager->organizationManager()->model();
    OrgDepNode *top = department(f, "t");
    OrgDepNode *sub = department(f, "s", top);
    top->addPersonInfo("a", 1);
    sub->addPersonInfo("b", 1);
    sub->addPersonInfo("c", 1);
    // Attached while the members are still entries, so the rows inserted as the lines below are
    // gathered are checked too.
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The 3 of t is its own member plus the two in s; nobody has a presence code, so the online
    // counts are 0.
    QCOMPARE(orgTreeLines(model), (QStringList{"t Dep t 3/0", "  a a", "  s Dep s 2/0", "    b b", "    c c"}));
}

namespace {

// Counts every department freed.
class CountedDep : public DepNode
{
public:
    explicit CountedDep(int *freed) : DepNode(QString(), nullptr), m_freed(freed) {}
    ~CountedDep() override { ++*m_freed; }

private:
    // Points to the test's counter, which must outlive every node.
    int *m_freed;
};

} // namespace

void TestOrgTree::deepTreeFreed_data()
{
    QTest::addColumn<int>("levels");
    QTest::addColumn<int>("branches");
    // One destructor call nested per level would run out of stack at this depth.
    QTest::newRow("chain of 300,000") << 300000 << 1;
    // Makes 1 + 3 + 9 + ... + 2187 = 3280 departments, so siblings are covered as well as depth.
    QTest::newRow("three branches, 8 levels") << 8 << 3;
}

// However the tree was built, deleting its root frees every department
// without a destructor per level on the stack.
void TestOrgTree::deepTreeFreed()
{
    QFETCH(int, levels);
    QFETCH(int, branches);
    int freed = 0;
    int made = 1;
    auto *root = new CountedDep(&freed);
    QVector<DepNode *> level{root};
    // Builds level by level, starting at 1 because the root is already the first level.
    for (int depth = 1; depth < levels; ++depth) {
        QVector<DepNode *> next;
        for (DepNode *parent : qAsConst(level)) {
            for (int b = 0; b < branches; ++b) {
                auto *child = new CountedDep(&freed);
                parent->addDepartment(child);
                next.append(child);
                ++made;
            }
        }
        level = next;
    }
    delete root;
    // Fewer would mean a leaked department, more a destructor run twice.
    QCOMPARE(freed, made);
}

QTEST_MAIN(TestOrgTree)
#include "tst_orgtree.moc"
