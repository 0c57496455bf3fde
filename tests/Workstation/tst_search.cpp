// Directory search over a small fixture company: colleagues by name,
// spellings and numbers (texts with quotes, "%" and "_" match themselves),
// departments and groups; the result model's rows, the delegate that paints
// them and the search box.
#include "support/directoryfixture.h"
#include "support/textrecorder.h"
#include "Data/Store/userdatabase.h"

#include "Data/groupdata.h"
#include "Data/groupnode.h"
#include "Data/organizationmanager.h"
#include "Data/orgdepnode.h"
#include "Data/personnode.h"
#include "Tool/searchlineedit.h"
#include "View/itemdelegateforsearchmodel.h"
#include "Tool/basetoolbutton.h"
#include "Data/searchdepnode.h"
#include "Workstation/searchmanager.h"
#include "Data/searchmodel.h"

#include <QFile>
#include <QPainter>
#include <QSqlQuery>
#include <QtTest>

namespace {

// Lists persons first and then departments, both in the order the category holds them. persons()
// mixes people and groups, so the node type picks the cast. Departments are cast unchecked: the
// category must hold search_DepNode objects there.
QStringList ids(const DepNode *category)
{
    QStringList out;
    for (const BaseNode *node : category->persons()) {
        if (node->nodeType() == BaseNode::Person)
            out << static_cast<const PersonNode *>(node)->id();
        else
            out << static_cast<const GroupNode *>(node)->id();
    }
    for (const DepNode *department : category->departments())
        out << static_cast<const search_DepNode *>(department)->id();
    return out;
}

} // namespace

// The user table and the groups are set up once and shared, so rows a test adds must be removed
// again. The searchModel is built anew in each test that searches.
class TestSearch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void colleagues_data();
    void colleagues();
    void atMostAHundred();
    void departments_data();
    void departments();
    void groups();
    void modelRows();
    void delegate();
    void searchBox();

private:
    std::unique_ptr<DirectoryFixture> m_fixture;
    // Owned here as raw pointers and deleted in cleanupTestCase().
    QList<GroupNode *> m_groups;
};

// An UPDATE that matches no row still succeeds, so the check on exec() does not prove that u3
// exists. The "mobile" and "telephone" rows of colleagues_data() do.
void TestSearch::initTestCase()
{
    m_fixture = std::make_unique<DirectoryFixture>();
    QFile document(QFINDTESTDATA("../fixtures/org/search.xml"));
    QVERIFY(document.open(QIODevice::ReadOnly));
    QVERIFY(m_fixture->manager->organizationManager()->populate(document.readAll(), 1));
    QSqlQuery query(UserDatabase::connection());
    QVERIFY(query.exec("UPDATE vel_User SET Mobile = '13800138000', Tel = '010-62345678' WHERE User_ID = 'u3'"));
    // Known from a user list, in no department.
    QVERIFY(query.exec("INSERT INTO vel_User (User_ID, Name) VALUES ('lone', 'Lone Wolf')"));
    // Made in the order g2, g1, g3, so the order by id that groups() expects cannot come from the
    // order of creation.
    m_groups << new GroupNode(0, QStringLiteral("项目组"), QStringLiteral("g2"), nullptr, m_fixture->manager->groupManager())
             << new GroupNode(2, QStringLiteral("Team Alpha"), QStringLiteral("g1"), nullptr, m_fixture->manager->groupManager())
             << new GroupNode(1, QStringLiteral("午餐小组"), QStringLiteral("g3"), nullptr, m_fixture->manager->groupManager());
    // As the group manager names its records.
    for (GroupNode *group : qAsConst(m_groups))
        group->groupData()->setName(group->name());
}

// The nodes were built with the fixture's group manager, so they go before the fixture does.
void TestSearch::cleanupTestCase()
{
    qDeleteAll(m_groups);
    m_fixture.reset();
}

// The expected ids must be written in sorted order, because colleagues() sorts the hits but not
// this list. Left as a LIKE wildcard, the "_" in "a_b" would stand for any one character and could
// bring in further names.
void TestSearch::colleagues_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("name") << "张" << QStringList{"u1", "u2"};
    QTest::newRow("initials") << "zs" << QStringList{"u1"};
    QTest::newRow("initials, upper case") << "LS" << QStringList{"u3"};
    QTest::newRow("full spelling, mixed case") << "ZhangSan" << QStringList{"u1"};
    // These digits sit inside 13800138000, after its first three, so a number has to match
    // anywhere and not just from its start.
    QTest::newRow("mobile") << "0013800" << QStringList{"u3"};
    QTest::newRow("telephone") << "6234" << QStringList{"u3"};
    QTest::newRow("quote") << "O'B" << QStringList{"u4"};
    QTest::newRow("percent sign") << "100%" << QStringList{"u5"};
    QTest::newRow("underscore") << "a_b" << QStringList{"u7"};
    QTest::newRow("backslash") << "\\" << QStringList();
    QTest::newRow("nothing") << "qqq" << QStringList();
}

// The order in which the search adds people is not checked, hence the sort. foundIds starts empty,
// and its size shows that the search recorded as many ids as it added nodes.
void TestSearch::colleagues()
{
    QFETCH(QString, text);
    QFETCH(QStringList, found);
    searchModel model(*m_fixture->manager);
    auto *category = new search_DepNode("Colleague", QString(), &model);
    model.root()->addDepartment(category);
    QStringList foundIds;
    SearchManager::searchOrgPerson(text, category, foundIds);
    QStringList hits = ids(category);
    hits.sort();
    QCOMPARE(hits, found);
    QCOMPARE(foundIds.size(), found.size());

    // Ids found before are not added again.
    SearchManager::searchOrgPerson(text, category, foundIds);
    // For "张" the count stays 2. It would be 4 if the second search did not look at foundIds.
    QCOMPARE(category->personCount(), found.size());
}

// Puts 150 matching users, t0 to t149, into the table, more than one search may return. t0 is
// passed in as already found, so it must not show up among the hits.
void TestSearch::atMostAHundred()
{
    QSqlQuery query(UserDatabase::connection());
    // One transaction around the inserts spares the database a commit for each of the 150 rows.
    QVERIFY(query.exec("BEGIN"));
    for (int i = 0; i < 150; ++i)
        QVERIFY(query.exec(QStringLiteral("INSERT INTO vel_User (User_ID, Name) VALUES ('t%1', 'Tester %1')").arg(i)));
    QVERIFY(query.exec("COMMIT"));
    searchModel model(*m_fixture->manager);
    auto *category = new search_DepNode("Colleague", QString(), &model);
    model.root()->addDepartment(category);
    QStringList foundIds{"t0"};
    SearchManager::searchOrgPerson("tester", category, foundIds);
    // Both ends are accepted because t0 may or may not use up one of the hundred places: 99 if it
    // is dropped after the limit is applied, 100 if before.
    QVERIFY(category->personCount() >= 99 && category->personCount() <= 100);
    QVERIFY(!ids(category).contains("t0"));
    // Later tests search the same table. The pattern takes every id that begins with "t", so a
    // fixture user with such an id would be lost here as well.
    QVERIFY(query.exec("DELETE FROM vel_User WHERE User_ID LIKE 't%'"));
}

// The order of the ids counts, since departments() compares without sorting: "sales" must give
// parent 20 before its child 21. A row may not expect an empty list, because departments() reads
// the first entry.
void TestSearch::departments_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("child only") << "测试" << QStringList{"11"};
    QTest::newRow("full spelling") << "yanfa" << QStringList{"10"};
    QTest::newRow("initials") << "CSZ" << QStringList{"11"};
    QTest::newRow("parent first") << "sales" << QStringList{"20", "21"};
    QTest::newRow("sub-department only") << "EAST" << QStringList{"21"};
}

void TestSearch::departments()
{
    QFETCH(QString, text);
    QFETCH(QStringList, found);
    searchModel model(*m_fixture->manager);
    auto *category = new search_DepNode("DepartMent", QString(), &model);
    model.root()->addDepartment(category);
    SearchManager::searchDep(text, m_fixture->manager->organizationManager()->root(), category);
    QCOMPARE(ids(category), found);
    const auto *first = static_cast<const search_DepNode *>(category->departments().first());
    // The hit is a node of its own, so its name is compared with that of the organization's node
    // of the same id.
    QCOMPARE(first->name(), m_fixture->manager->organizationManager()->departmentNode(found.first())->name());
}

// "xm" finds 项目组 by its initials. "A" finds Team Alpha by its name and the other two by their
// spelling, as in "xiang" and "can", whatever the case. No list of found ids is passed, so the
// second search adds g2 again.
void TestSearch::groups()
{
    searchModel model(*m_fixture->manager);
    auto *category = new search_DepNode("Group", QString(), &model);
    model.root()->addDepartment(category);
    SearchManager::searchGroup(*m_fixture->manager->groupManager(), "xm", category);
    SearchManager::searchGroup(*m_fixture->manager->groupManager(), "A", category);
    // By id within one search; every hit in the group's own kind.
    QCOMPARE(ids(category), (QStringList{"g2", "g1", "g2", "g3"}));
    // Entry 1 is g1, the first hit of the second search, which initTestCase() made with type 2.
    QCOMPARE(static_cast<GroupNode *>(category->persons().at(1))->getGroupType(), 2);
}

void TestSearch::modelRows()
{
    searchModel model(*m_fixture->manager);
    // Differs from the heading's height of 30, so the size checks below can tell headings from
    // entries.
    model.m_itemHeight = 32;
    auto *people = new search_DepNode("Colleague", QString(), &model);
    auto *departments = new search_DepNode("DepartMent", QString(), &model);
    // The tree is filled between the two reset calls, so the model is not read through indexes
    // while its rows change.
    model.velBeginResetModel();
    model.root()->addDepartment(people);
    model.root()->addDepartment(departments);
    QStringList foundIds;
    SearchManager::searchOrgPerson("张三", people, foundIds);
    SearchManager::searchDep("测试", m_fixture->manager->organizationManager()->root(), departments);
    model.velEndResetModel();

    const QModelIndex heading = model.index(0, 0);
    const QModelIndex person = model.index(0, 0, heading);
    // Departments were added second, so their heading is row 1 and the hit is the first row below
    // it.
    const QModelIndex department = model.index(0, 0, model.index(1, 0));
    QCOMPARE(heading.data().toString(), QStringLiteral("Colleague"));
    QCOMPARE(heading.data(Qt::SizeHintRole).toSize(), QSize(50, 30));
    QCOMPARE(heading.data(IdRole).toString(), QString());
    QVERIFY(!heading.data(Qt::DecorationRole).isValid());
    QCOMPARE(person.data().toString(), QStringLiteral("张三"));
    QCOMPARE(person.data(Qt::SizeHintRole).toSize(), QSize(50, 32));
    QCOMPARE(person.data(IdRole).toString(), QStringLiteral("u1"));
    QCOMPARE(person.data(NodeTypeRole).toInt(), 2);
    QCOMPARE(department.data().toString(), QStringLiteral("测试组"));
    QCOMPARE(department.data(IdRole).toString(), QStringLiteral("11"));
    QCOMPARE(department.data(Qt::SizeHintRole).toSize(), QSize(50, 32));
    QVERIFY(!department.data(Qt::DecorationRole).value<QIcon>().isNull());
    QVERIFY(!model.data(QModelIndex(), Qt::DisplayRole).isValid());
}

void TestSearch::delegate()
{
    searchModel model(*m_fixture->manager);
    auto *people = new search_DepNode("Colleague", QString(), &model);
    model.root()->addDepartment(people);
    QStringList foundIds;
    SearchManager::searchOrgPerson("张三", people, foundIds);
    // Must add no entry: "Lone Wolf" is expected in row 1 further down, right after 张三.
    SearchManager::searchOrgPerson("ghost", people, foundIds);
    SearchManager::searchOrgPerson("wolf", people, foundIds);
    ItemDelegateForSearchModel delegate(*m_fixture->manager);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 200, 24);
    option.state = QStyle::State_Enabled;

    // Paints into a device that records strings instead of pixels and joins them, so a row drawn
    // in several pieces still compares as one text. The option is captured by reference, so later
    // changes to its rectangle take effect here.
    auto texts = [&](const QModelIndex &index) {
        TextRecorder device;
        QPainter painter(&device);
        delegate.paint(&painter, option, index);
        painter.end();
        return device.texts().join(QString());
    };
    const QModelIndex heading = model.index(0, 0);
    QCOMPARE(texts(heading), QStringLiteral("Colleague"));
    QCOMPARE(texts(model.index(0, 0, heading)), QStringLiteral("张三(研发中心)"));
    // Without a known department the bare name.
    QCOMPARE(texts(model.index(1, 0, heading)), QStringLiteral("Lone Wolf"));

    // Samples the row's background in its last column, near the top, away from the short texts on
    // the left. The call leaves its state in the shared option, which is why the state is set
    // again before the last check.
    auto fill = [&](const QModelIndex &index, QStyle::State state) {
        QImage image(200, 24, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        option.state = state;
        delegate.paint(&painter, option, index);
        return image.pixelColor(199, 1);
    };
    QCOMPARE(fill(heading, QStyle::State_Enabled), QColor(220, 220, 220));
    QCOMPARE(fill(model.index(0, 0, heading), QStyle::State_Enabled | QStyle::State_Selected), QColor(203, 237, 254));
    QCOMPARE(fill(model.index(0, 0, heading), QStyle::State_Enabled), QColor(Qt::white));

    // An entry longer than the row ends in "…" inside it.
    option.state = QStyle::State_Enabled;
    option.rect = QRect(0, 0, 80, 24);
    // Without its last character, the "…", the cut text must be a beginning of the full one.
    const QString cut = texts(model.index(0, 0, heading));
    QVERIFY2(cut.endsWith(QChar(0x2026)) && QStringLiteral("张三(研发中心)").startsWith(cut.chopped(1)), qPrintable(cut));
}

void TestSearch::searchBox()
{
    SearchLineEdit edit;
    edit.m_offset = 8;
    edit.m_promptText = QStringLiteral("Search contacts");
    edit.resize(200, 30);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    QVERIFY(edit.m_clearButton->isHidden());
    // With a width of 20, the button's last column lies 29 - 19 = 10 to the left of the contents'
    // right edge.
    QCOMPARE(edit.contentsRect().right() - edit.m_clearButton->geometry().left(), 29);
    QCOMPARE(edit.m_clearButton->size(), QSize(20, 20));

    // The magnifier shows on the empty box without the focus only.
    auto picture = [&] { return edit.grab().toImage(); };
    // A 16 by 16 square centred in the height of 30: 7 above, 16, 7 below.
    const QRect magnifier(edit.contentsRect().left() + 3, 7, 16, 16);
    edit.activateWindow();
    edit.setFocus();
    // Focus arrives through the event loop, so it is waited for before the picture without the
    // magnifier is taken.
    QTRY_VERIFY(edit.hasFocus());
    const QImage focused = picture();
    edit.clearFocus();
    const QImage empty = picture();
    QVERIFY(empty.copy(magnifier) != focused.copy(magnifier));
    edit.setText("x");
    QVERIFY(empty.copy(magnifier) != picture().copy(magnifier));

    edit.setButtonShow(true);
    QVERIFY(!edit.m_clearButton->isHidden());
    QSignalSpy changes(&edit, &QLineEdit::textChanged);
    // Emitting the signal runs the connected slots without a real mouse click.
    edit.m_clearButton->released();
    QVERIFY(edit.text().isEmpty());
    QCOMPARE(changes.count(), 1);
    QVERIFY(!edit.hasFocus());
    // The box is already empty, so clearing it again must not report another change.
    edit.onClear();
    QCOMPARE(changes.count(), 1);
    edit.setButtonShow(false);
    // Empty, without focus and with the button hidden, the box must look as it did at the start.
    QCOMPARE(picture().copy(magnifier), empty.copy(magnifier));
}

QTEST_MAIN(TestSearch)
#include "tst_search.moc"
