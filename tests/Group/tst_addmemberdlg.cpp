// The member picker over a small fixture company: picking and unpicking
// within a limit that counts departments whole, departments partly picked,
// whole-department mode, fixed keys and the own account; the search with
// its quotes, "%" and "_" and the recent list; the arrow keys and pages; the
// press squares of its views and the marks their delegates draw.
#include "support/directoryfixture.h"
#include "support/queryvalue.h"
#include "Data/Store/userdatabase.h"

#include "Data/boundedname.h"
#include "Data/contactsmanager.h"
#include "Data/persondata.h"
#include "Data/profilereader.h"
#include "Data/groupdata.h"
#include "Data/groupnode.h"
#include "Data/organizationmanager.h"
#include "Tool/addmemberdlg.h"
#include "Group/Engine/groupmanager.h"
#include "Tool/addgroupfromorgdelegate.h"
#include "Tool/addusersorglistview.h"
#include "Tool/addusersorgtreeview.h"
#include "Tool/groupmemberlistdelegate.h"
#include "Tool/qbasemessagebox.h"
#include "Tool/searchlineedit.h"
#include "Data/searchmodel.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTranslator>
#include <QtTest>

namespace {

// Root rows of a model: ids, persons and groups before departments.
QStringList rootIds(const QAbstractItemModel *model)
{
    QStringList ids;
    for (int row = 0; row < model->rowCount(); ++row)
        ids << model->index(row, 0).data(IdRole).toString();
    return ids;
}

// A row as the picker's views hand it over: "P:u1", "G:g1", "D:10" ("D:" is
// the default contacts folder).
QStandardItem *rowItem(const QString &click)
{
    // A letter missing here gives kind 0 from value(); delegateMarks() uses that for "B" and then
    // sets the kind itself. mid(2) leaves an empty id for "D:".
    static const QHash<QChar, int> kinds{
        {'P', BaseNode::Person}, {'G', BaseNode::Group}, {'D', BaseNode::Department}};
    auto *item = new QStandardItem(click);
    item->setData(kinds.value(click.at(0)), NodeTypeRole);
    item->setData(click.mid(2), IdRole);
    return item;
}

// Calls the picker's slot directly, without a view. The model lives only for this call, so the
// picker has to take kind and id from the index before the slot returns.
void clickRow(addMemberDlg &picker, const QString &click)
{
    QStandardItemModel model;
    model.appendRow(rowItem(click));
    picker.onItemClicked(model.index(0, 0));
}

QPoint centre(const QRect &rect)
{
    // Rounds the other way from QRect::center() for even sizes: left 0 and width 4 give 2 here,
    // where center() gives 1.
    return QPoint(rect.left() + rect.width() / 2, rect.top() + rect.height() / 2);
}

} // namespace

// The fixture company, the contacts, the group and the recent list are set up once and shared by
// all tests, so a test that adds users to the table has to delete them again. m_tips collects the
// texts of message boxes.
class TestAddMemberDlg : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void rules_data();
    void rules();
    void removeMarkUnpicks();
    void search_data();
    void search();
    void searchKeepsItsCap();
    void hostileNamesAreBounded();
    void arrowKeys();
    void pages();
    void treeHitSquares_data();
    void treeHitSquares();
    void listHitSquare();
    void delegateMarks_data();
    void delegateMarks();
    void memberListDelegate();
    void screenshots();

private:
    std::unique_ptr<DirectoryFixture> m_fixture;
    // Refers to the group manager inside m_fixture, so it has to go first. It is declared after
    // m_fixture, and cleanupTestCase() keeps the same order.
    std::unique_ptr<GroupNode> m_group;
    QStringList m_tips;
};

void TestAddMemberDlg::initTestCase()
{
    m_fixture = std::make_unique<DirectoryFixture>();
    // As a login names the user before any document comes.
    m_fixture->manager->resetOwnNode(QStringLiteral("me"), QStringLiteral("Me Myself"));
    // The rows of rules_data() rest on this company: department 10 holds me, u1, u2 and u3,
    // department 20 holds u4 and u5, and department 21 inside 20 holds u6, u7 and u8.
    QFile document(QFINDTESTDATA("../fixtures/org/picker.xml"));
    QVERIFY(document.open(QIODevice::ReadOnly));
    QVERIFY(m_fixture->manager->organizationManager()->populate(document.readAll(), 1));
    // Folder F1 holds u1; the default folder u2, u3 and u4.
    m_fixture->manager->contactsManager()->populate(
        "<l><g s1=\"F1\" s2=\"Team\"/><u s1=\"u1\" s3=\"F1\"/><u s1=\"u2\" s3=\"\"/>"
        "<u s1=\"u3\" s3=\"\"/><u s1=\"u4\" s3=\"\"/></l>");
    // No group list is loaded, so this node is what makes g1 a known group; the picker accepts
    // "G:g1" for that reason and refuses "G:nope".
    m_group = std::make_unique<GroupNode>(0, QStringLiteral("Team Alpha"), QStringLiteral("g1"), nullptr,
                                          m_fixture->manager->groupManager());
    m_group->groupData()->setName(QStringLiteral("Team Alpha"));
    QSqlQuery query(UserDatabase::connection());
    QVERIFY(query.exec("CREATE TABLE IF NOT EXISTS vel_Recent_Contact (User_ID varchar(50) COLLATE NOCASE "
                       "PRIMARY KEY, Contact_Date datetime, Recent_MSG varchar(50), Type int default '0', "
                       "Msg_ID varchar(50), ALWAYS_TOP bool DEFAULT 'false')"));
    // Five entries in mixed date order. B1 and gone are the newest, but the search for recent
    // entries must leave both out: B1 is of type 4, and gone is a group without a record. What
    // stays, newest first, is u3, g1, u1.
    QVERIFY(query.exec("INSERT INTO vel_Recent_Contact (User_ID, Contact_Date, Type) VALUES "
                       "('u1', '2026-01-01 10:00:00.000', 2), ('u3', '2026-01-03 10:00:00.000', 2), "
                       "('g1', '2026-01-02 10:00:00.000', 3), ('gone', '2026-01-04 10:00:00.000', 3), "
                       "('B1', '2026-01-05 10:00:00.000', 4)"));
    // A picker over its limit reports it through a message box. The handler notes the text and
    // answers at once, so no test stops at a dialog.
    QBaseMessageBox::setAnswerHandler([this](QBaseMessageBox *box) {
        m_tips << box->text();
        return int(QDialog::Accepted);
    });
}

void TestAddMemberDlg::cleanupTestCase()
{
    // The handler captures this, so it has to go before the test object does.
    QBaseMessageBox::setAnswerHandler({});
    m_group.reset();
    m_fixture.reset();
}

void TestAddMemberDlg::rules_data()
{
    // limit and count go to the picker's constructor, count being what is selected already; fixed
    // keys cannot be unpicked. The expected results are the new keys in pick order, the counter,
    // the ids shown in the selection and the number of tips.
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("fixed");
    QTest::addColumn<bool>("self");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QStringList>("newKeys");
    QTest::addColumn<int>("counter");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("tips");

    const QStringList none;
    QTest::newRow("a second click unpicks")
        << 10 << 0 << none << true << false << QStringList{"P:u1", "P:u2", "P:u1"} << QStringList{"Person@u2"} << 1
        << QStringList{"u2"} << 0;
    // 6 counted already and two picks make 8 of 8. u3 would make 9, so it is refused with one tip.
    QTest::newRow("the limit may be reached, not passed")
        << 8 << 6 << none << true << false << QStringList{"P:u1", "P:u2", "P:u3"}
        << QStringList{"Person@u1", "Person@u2"} << 8 << QStringList{"u1", "u2"} << 1;
    // 5 and two picks make 7. Department 10 counts with all four members, u1 and u2 among them,
    // which makes 11 of 8: nothing of it is added and one tip follows.
    QTest::newRow("a department counts all its members, picked or not")
        << 8 << 5 << none << true << false << QStringList{"P:u1", "P:u2", "D:10"}
        << QStringList{"Person@u1", "Person@u2"} << 7 << QStringList{"u1", "u2"} << 1;
    // u4 and u6 keep their place; the department then adds u5, its own remaining member, before u7
    // and u8 from department 21. The counter ends at 5, since nobody counts twice.
    QTest::newRow("a department partly picked adds the rest, sub-departments after")
        << 100 << 0 << none << true << false << QStringList{"P:u4", "P:u6", "D:20"}
        << QStringList{"Person@u4", "Person@u6", "Person@u5", "Person@u7", "Person@u8"} << 5
        << QStringList{"u4", "u6", "u5", "u7", "u8"} << 0;
    QTest::newRow("a department again adds nothing new")
        << 100 << 0 << none << true << false << QStringList{"D:21", "D:21"}
        << QStringList{"Person@u6", "Person@u7", "Person@u8"} << 3 << QStringList{"u6", "u7", "u8"} << 0;
    // The department is a single row with the key "Dep@20" but counts as its five members: 1 + 5 =
    // 6 with two rows.
    QTest::newRow("whole department: one row, all its members counted")
        << 100 << 0 << none << true << true << QStringList{"P:u1", "D:20"} << QStringList{"Person@u1", "Dep@20"} << 6
        << QStringList{"u1", "20"} << 0;
    QTest::newRow("whole department unpicked by a second click")
        << 100 << 0 << none << true << true << QStringList{"D:20", "P:u1", "D:20"} << QStringList{"Person@u1"} << 1
        << QStringList{"u1"} << 0;
    QTest::newRow("whole department over the limit")
        << 4 << 0 << none << true << true << QStringList{"D:20"} << none << 0 << none << 1;
    // The starting count of 2 is the caller's figure and is not worked out from the fixed keys. u1
    // stays despite the click, and department 10 adds me, u2 and u3, giving 5. Department 21 is
    // shown last because persons come before departments.
    QTest::newRow("fixed keys never unpick and their members are not added twice")
        << 100 << 2 << QStringList{"Person@u1", "Dep@21"} << true << false << QStringList{"P:u1", "D:10"}
        << QStringList{"Person@me", "Person@u2", "Person@u3"} << 5 << QStringList{"u1", "me", "u2", "u3", "21"} << 0;
    QTest::newRow("own account not selectable, nor through its department")
        << 100 << 0 << none << false << false << QStringList{"P:me", "D:10"}
        << QStringList{"Person@u1", "Person@u2", "Person@u3"} << 3 << QStringList{"u1", "u2", "u3"} << 0;
    // F1 gives 1 of 3. The default folder's three contacts would make 4, and the folder is refused
    // as a whole.
    QTest::newRow("contacts folder, and the default folder against the limit")
        << 3 << 0 << none << true << false << QStringList{"D:F1", "D:"} << QStringList{"Person@u1"} << 1
        << QStringList{"u1"} << 1;
    QTest::newRow("default folder within the limit")
        << 3 << 0 << none << true << false << QStringList{"D:"}
        << QStringList{"Person@u2", "Person@u3", "Person@u4"} << 3 << QStringList{"u2", "u3", "u4"} << 0;
    QTest::newRow("known group picks, unknown group and department do not")
        << 10 << 0 << none << true << false << QStringList{"G:g1", "G:nope", "D:99"} << QStringList{"Group@g1"} << 1
        << QStringList{"g1"} << 0;
}

void TestAddMemberDlg::rules()
{
    QFETCH(int, limit);
    QFETCH(int, count);
    QFETCH(QStringList, fixed);
    QFETCH(bool, self);
    QFETCH(bool, whole);
    QFETCH(QStringList, clicks);
    QFETCH(QStringList, newKeys);
    QFETCH(int, counter);
    QFETCH(QStringList, rows);
    QFETCH(int, tips);

    m_tips.clear();
    addMemberDlg picker(limit, count, fixed, false, self, nullptr, *m_fixture->manager);
    // Set before the first click, because it decides whether a department goes in as one key or as
    // its members.
    picker.m_wholeDepartments = whole;
    for (const QString &click : qAsConst(clicks))
        clickRow(picker, click);
    QCOMPARE(picker.m_newKeys, newKeys);
    QCOMPARE(picker.m_selectedKeys, fixed + newKeys);
    QCOMPARE(picker.count(), counter);
    QCOMPARE(picker.counterText(), QStringLiteral("Contacts selected %1/%2").arg(counter).arg(limit));
    QCOMPARE(rootIds(picker.pickedModel()), rows);
    // The tip comes after the click has been handled.
    QCOMPARE(m_tips.size(), 0);
    QTRY_COMPARE(m_tips.size(), tips);
    if (tips)
        QCOMPARE(m_tips.first(), QStringLiteral("Beyond the limit number(%1), please try again.").arg(limit));
}

void TestAddMemberDlg::removeMarkUnpicks()
{
    // Starts at 1 for the fixed u1; department 20 raises that to 6 and u2 to 7.
    addMemberDlg picker(100, 1, {"Person@u1"}, false, true, nullptr, *m_fixture->manager);
    picker.m_wholeDepartments = true;
    QVERIFY(picker.pick("Dep@20"));
    QVERIFY(picker.pick("Person@u2"));
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));
    AddUsersOrgListView *list = picker.selectionView();
    // The rectangle is read at each press, as rows move when one is removed. The window must be
    // exposed by then, or the view may not be laid out yet.
    auto pressMark = [&](int row) {
        const QRect rect = list->visualRect(picker.pickedModel()->index(row, 0));
        QTest::mousePress(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          centre(AddGroupFromOrgDelegate::pressSquare(rect)));
    };
    pressMark(0); // the fixed person
    // The press on the fixed person changes nothing. u2 stands before 20 although it was picked
    // later, since persons come first.
    QCOMPARE(rootIds(picker.pickedModel()), (QStringList{"u1", "u2", "20"}));
    pressMark(2); // the department lowers the counter by its members
    // 7 less the five members of the department is 2.
    QCOMPARE(picker.count(), 2);
    QCOMPARE(picker.m_selectedKeys, (QStringList{"Person@u1", "Person@u2"}));
    QVERIFY(!picker.unpick("Person@u1"));
    QVERIFY(picker.unpick("Person@u2"));
    QCOMPARE(picker.count(), 1);
}

void TestAddMemberDlg::search_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("groups");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("quote") << "O'B" << false << QStringList{"u4"};
    // As LIKE wildcards, % and _ would match more than themselves: "a_b" would also find an a and
    // a b with some other character between.
    QTest::newRow("percent sign is itself") << "100%" << false << QStringList{"u5"};
    QTest::newRow("underscore is itself") << "a_b" << false << QStringList{"u7"};
    QTest::newRow("backslash is itself") << "\\" << false << QStringList();
    QTest::newRow("no statement breaks out") << "') OR 1=1 --" << false << QStringList();
    QTest::newRow("empty: recent persons, newest first") << "" << false << QStringList{"u3", "u1"};
    QTest::newRow("empty with groups: known groups too") << "" << true << QStringList{"u3", "g1", "u1"};
    QTest::newRow("text with groups: persons only") << "Rate" << true << QStringList{"u5", "u6"};
}

void TestAddMemberDlg::search()
{
    QFETCH(QString, text);
    QFETCH(bool, groups);
    QFETCH(QStringList, found);
    addMemberDlg picker(100, 0, {}, false, true, nullptr, *m_fixture->manager);
    if (groups)
        picker.showGroup(m_fixture->manager->groupManager()->model());
    // QLineEdit gives no change signal when the text stays the same, so for the empty rows the box
    // needs another text first.
    picker.searchBox()->setText(QStringLiteral("x"));
    picker.searchBox()->setText(text);
    QCOMPARE(rootIds(picker.resultModel()), found);
}

void TestAddMemberDlg::searchKeepsItsCap()
{
    QSqlQuery query(UserDatabase::connection());
    QVERIFY(query.exec("BEGIN"));
    for (int i = 0; i < 150; ++i)
        QVERIFY(DirectoryFixture::insertUser(QStringLiteral("cap%1").arg(i), QStringLiteral("Capped %1").arg(i)));
    QVERIFY(query.exec("COMMIT"));
    addMemberDlg picker(100, 0, {}, false, true, nullptr, *m_fixture->manager);
    picker.searchBox()->setText(QStringLiteral("Capped"));
    QCOMPARE(picker.resultModel()->rowCount(), PickerSearchStore::MaxPersons);
    // The rows would otherwise turn up in later searches of the shared table.
    QVERIFY(query.exec("DELETE FROM vel_User WHERE User_ID LIKE 'cap%'"));
}

// A server may send a name of 64 KB. The directory keeps 256 characters of
// a name (never half a character) and a spelling's worth of its spellings,
// and a search looks through no more of any row, also one stored before.
void TestAddMemberDlg::hostileNamesAreBounded()
{
    DataManager *manager = m_fixture->manager.get();
    // One unit short of the bound, so the emoji that follows in huge lies across it: with a bound
    // of 256 its two UTF-16 units are numbers 256 and 257. Cutting at 256 would leave half of it,
    // so the whole emoji has to go and 255 units are kept.
    const QString kept(BoundedName::MaxNameLength - 1, QLatin1Char('h'));
    const QString huge = kept + QString::fromUtf8("\xF0\x9F\x98\x80") + QString(65536, QLatin1Char('o'));
    // In UTF-16 units, as the client counts.
    auto lengthOf = [](const char *column, const QString &id) {
        return queryValue(QStringLiteral("SELECT %1 FROM vel_User WHERE User_ID = ?").arg(QLatin1String(column)), {id})
            .toString()
            .size();
    };

    QVector<UserListEntry> entries;
    const QString list = QStringLiteral("<l><u s1=\"huge1\" s2=\"%1\" s13=\"%1\" s14=\"%1\"/></l>").arg(huge);
    QVERIFY(ProfileReader::parseUserList(list.toUtf8(), &entries));
    QCOMPARE(entries.size(), 1);
    const bool transaction = manager->dbtransaction();
    ProfileReader(manager).applyUserEntry(entries.first());
    if (transaction)
        manager->dbcommit();
    QCOMPARE(manager->getPersonData(QStringLiteral("huge1"))->name(), kept);
    QCOMPARE(lengthOf("Name", QStringLiteral("huge1")), kept.size());
    // s13 and s14 are filled with the same huge text; as spellings they are cut at their own
    // bound, not at that of a name.
    QCOMPARE(lengthOf("Full_Spell", QStringLiteral("huge1")), BoundedName::MaxSpellingLength);
    QCOMPARE(lengthOf("Simple_Spell", QStringLiteral("huge1")), BoundedName::MaxSpellingLength);
    // A message's sender names a row it makes the same way.
    manager->signPersonName(QStringLiteral("huge2"), huge, QStringLiteral("ss"));
    QCOMPARE(lengthOf("Name", QStringLiteral("huge2")), kept.size());

    // A row from before the bound: the search looks at its first part only.
    const QString old = QString(PickerSearchStore::SearchedLength, QLatin1Char('k')) + QStringLiteral("tail")
                        + QString(65536, QLatin1Char('k'));
    // Written straight into the table, past the bound that the directory applies. "tail" starts
    // right after the searched part, and the long run of k after it could match as well if the
    // search read on.
    QVERIFY(DirectoryFixture::insertUser(QStringLiteral("old1"), old));
    addMemberDlg picker(100, 0, {}, false, true, nullptr, *manager);
    picker.searchBox()->setText(QString(40, QLatin1Char('h')));
    QCOMPARE(rootIds(picker.resultModel()), (QStringList{"huge1", "huge2"}));
    picker.searchBox()->setText(QString(40, QLatin1Char('k')));
    QCOMPARE(rootIds(picker.resultModel()), QStringList{"old1"});
    // The k is the last searched character and "tail" lies beyond it, so there is no match.
    picker.searchBox()->setText(QStringLiteral("ktail"));
    QVERIFY(rootIds(picker.resultModel()).isEmpty());
    // One k more than the searched part holds. The 65536 at the end would contain them, so a hit
    // would mean the search had read that far.
    picker.searchBox()->setText(QString(PickerSearchStore::SearchedLength + 1, QLatin1Char('k')));
    QVERIFY(rootIds(picker.resultModel()).isEmpty());
    QVERIFY(boundQuery(QStringLiteral("DELETE FROM vel_User WHERE User_ID IN ('huge1', 'huge2', 'old1')"), {}).exec());
}

void TestAddMemberDlg::arrowKeys()
{
    addMemberDlg picker(100, 0, {}, false, true, nullptr, *m_fixture->manager);
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));
    picker.searchBox()->setFocus();
    QTRY_VERIFY(picker.searchBox()->hasFocus());
    auto currentId = [&] { return picker.resultView()->currentIndex().data(IdRole).toString(); };
    picker.searchBox()->setText(QStringLiteral("Rate"));
    // The keys are sent to the search box and move the current row of the result list. With no row
    // current, Up starts at the last.
    QTest::keyClick(picker.searchBox(), Qt::Key_Up);
    QCOMPARE(currentId(), QStringLiteral("u6"));
    // Cleared so that Down, too, starts with no current row; it then takes the first.
    picker.resultView()->setCurrentIndex(QModelIndex());
    QTest::keyClick(picker.searchBox(), Qt::Key_Down);
    QCOMPARE(currentId(), QStringLiteral("u5"));
    QTest::keyClick(picker.searchBox(), Qt::Key_Down);
    QCOMPARE(currentId(), QStringLiteral("u6"));
    // At the last row Down stays where it is, and the second Up below does the same at the first:
    // there is no wrapping.
    QTest::keyClick(picker.searchBox(), Qt::Key_Down);
    QCOMPARE(currentId(), QStringLiteral("u6"));
    QTest::keyClick(picker.searchBox(), Qt::Key_Up);
    QTest::keyClick(picker.searchBox(), Qt::Key_Up);
    QCOMPARE(currentId(), QStringLiteral("u5"));
    // The organisation tree keeps its own arrow keys.
    picker.searchBox()->clear();
    picker.sourceCombo()->setFocus();
    QTRY_COMPARE(picker.stack()->currentWidget(), picker.organizationView());
    picker.organizationView()->setFocus();
    QTRY_VERIFY(picker.organizationView()->hasFocus());
    QTest::keyClick(picker.organizationView(), Qt::Key_Down);
    QVERIFY(picker.organizationView()->currentIndex().isValid());
}

void TestAddMemberDlg::pages()
{
    addMemberDlg picker(100, 0, {}, false, true, nullptr, *m_fixture->manager);
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));
    QCOMPARE(picker.stack()->currentWidget(), picker.organizationView());
    // The company alone at the top gives way to its departments.
    QCOMPARE(picker.organizationView()->model()->rowCount(picker.organizationView()->rootIndex()), 2);
    picker.sourceCombo()->setCurrentIndex(1);
    QCOMPARE(picker.stack()->currentWidget(), picker.friendsView());
    // The stack follows the focus while nothing is typed: entering the search box shows the
    // results, leaving it shows the source's page again.
    picker.searchBox()->setFocus();
    QTRY_COMPARE(picker.stack()->currentWidget(), picker.resultView());
    picker.sourceCombo()->setFocus();
    QTRY_COMPARE(picker.stack()->currentWidget(), picker.friendsView());

    picker.showGroup(m_fixture->manager->groupManager()->model());
    QStringList items;
    for (int i = 0; i < picker.sourceCombo()->count(); ++i)
        items << picker.sourceCombo()->itemText(i);
    QCOMPARE(items, (QStringList{"Organization", "My friends", "Groups"}));
    picker.sourceCombo()->setCurrentIndex(2);
    QCOMPARE(picker.stack()->currentWidget(), picker.groupsView());

    // A search typed for one source does not stay over another's whole list.
    picker.searchBox()->setFocus();
    QTRY_COMPARE(picker.stack()->currentWidget(), picker.resultView());
    QTest::keyClicks(picker.searchBox(), QStringLiteral("Rate"));
    QCOMPARE(rootIds(picker.resultModel()), (QStringList{"u5", "u6"}));
    picker.sourceCombo()->setFocus();
    QTRY_VERIFY(picker.sourceCombo()->hasFocus());
    // With text in the box the results stay when the focus moves to the combo box; changing the
    // source is what ends the search.
    QCOMPARE(picker.stack()->currentWidget(), picker.resultView());
    // Up in the combo box moves from index 2 to 1. That switches to the friends page and clears
    // the typed text in one go.
    QTest::keyClick(picker.sourceCombo(), Qt::Key_Up);
    QCOMPARE(picker.sourceCombo()->currentIndex(), 1);
    QCOMPARE(picker.stack()->currentWidget(), picker.friendsView());
    QVERIFY(picker.searchBox()->text().isEmpty());
}

void TestAddMemberDlg::treeHitSquares_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("onMark");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("departmentPicks");
    QTest::addColumn<int>("personPicks");
    QTest::addColumn<bool>("expanded");
    QTest::newRow("department mark picks, leaves it closed") << 0 << true << int(Qt::LeftButton) << 1 << 0 << false;
    QTest::newRow("department name opens") << 0 << false << int(Qt::LeftButton) << 0 << 0 << true;
    // For a person the name picks as well, and with the right button too; a department's name only
    // opens it.
    QTest::newRow("person name, right button") << 1 << false << int(Qt::RightButton) << 0 << 1 << false;
    QTest::newRow("group mark") << 2 << true << int(Qt::LeftButton) << 0 << 1 << false;
}

void TestAddMemberDlg::treeHitSquares()
{
    QFETCH(int, row);
    QFETCH(bool, onMark);
    QFETCH(int, button);
    QFETCH(int, departmentPicks);
    QFETCH(int, personPicks);
    QFETCH(bool, expanded);
    QStandardItemModel model;
    QStandardItem *department = rowItem(QStringLiteral("D:10"));
    // The child only serves to make the department expandable. It stays hidden at first, so rows 0
    // to 2 are the top rows.
    department->appendRow(rowItem(QStringLiteral("P:u1")));
    model.appendRow(department);
    model.appendRow(rowItem(QStringLiteral("P:u2")));
    model.appendRow(rowItem(QStringLiteral("G:g1")));
    AddUsersOrgTreeView view;
    view.setAnimated(false);
    view.setModel(&model);
    view.resize(240, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QSignalSpy departments(&view, &AddUsersOrgTreeView::sgnAddDepItemClicked);
    QSignalSpy persons(&view, &AddUsersOrgTreeView::sgnPersonItemClicked);
    const QRect rect = view.visualRect(model.index(row, 0));
    const QRect square = AddGroupFromOrgDelegate::pressSquare(rect);
    // The square holds the drawn mark.
    QVERIFY(square.contains(AddGroupFromOrgDelegate::markRect(rect)));
    // A point 30 pixels left of the press square, at the row's middle height, stands for a press
    // on the name.
    const QPoint at = onMark ? centre(square) : QPoint(square.left() - 30, centre(rect).y());
    QTest::mousePress(view.viewport(), Qt::MouseButton(button), Qt::NoModifier, at);
    QCOMPARE(departments.count(), departmentPicks);
    QCOMPARE(persons.count(), personPicks);
    QCOMPARE(view.isExpanded(model.index(0, 0)), expanded);
    if (departmentPicks + personPicks)
        QCOMPARE(departmentPicks ? departments.at(0).at(0).toModelIndex().row() : persons.at(0).at(0).toModelIndex().row(),
                 row);
}

void TestAddMemberDlg::listHitSquare()
{
    QStandardItemModel model;
    model.appendRow(rowItem(QStringLiteral("P:u1")));
    model.appendRow(rowItem(QStringLiteral("D:20")));
    AddUsersOrgListView view;
    view.setModel(&model);
    view.resize(200, 120);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QSignalSpy clicked(&view, &AddUsersOrgListView::sgnItemClicked);
    const QRect rect = view.visualRect(model.index(1, 0));
    // Neither the name nor the pixel just left of the square gives a signal. bottomRight() is the
    // last pixel inside a QRect, so the third press is a hit at the far corner.
    QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(rect.left() + 10, centre(rect).y()));
    const QRect square = AddGroupFromOrgDelegate::pressSquare(rect);
    QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, square.topLeft() - QPoint(1, 0));
    QCOMPARE(clicked.count(), 0);
    QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, square.bottomRight());
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.at(0).at(0).toModelIndex().row(), 1);
}

void TestAddMemberDlg::delegateMarks_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<bool>("removeMode");
    QTest::addColumn<bool>("selfAddable");
    QTest::addColumn<QString>("mark"); // "add", "remove", "none"
    QTest::newRow("person adds") << "P:u1" << false << false << "add";
    QTest::newRow("own row, not addable") << "P:me" << false << false << "none";
    QTest::newRow("own row, addable") << "P:me" << false << true << "add";
    QTest::newRow("picked person removes") << "P:u2" << true << true << "remove";
    QTest::newRow("fixed person has no mark") << "P:u1" << true << true << "none";
    // A fixed key takes the mark away from a person, while a department listed there is still
    // drawn with one.
    QTest::newRow("fixed department keeps its mark") << "D:20" << true << true << "remove";
    QTest::newRow("other kinds get none") << "B:b1" << false << true << "none";
}

void TestAddMemberDlg::delegateMarks()
{
    QFETCH(QString, row);
    QFETCH(bool, removeMode);
    QFETCH(bool, selfAddable);
    QFETCH(QString, mark);
    QStandardItemModel model;
    QStandardItem *item = rowItem(row);
    // "B" is not in rowItem()'s table, so the kind is set here.
    if (row.startsWith('B'))
        item->setData(int(BaseNode::Bulk), NodeTypeRole);
    model.appendRow(item);
    QListView view;
    view.setModel(&model);
    AddGroupFromOrgDelegate delegate;
    delegate.m_removeMode = removeMode;
    delegate.m_selfAddable = selfAddable;
    delegate.m_fixedKeys = QStringList{"Person@u1", "Dep@20"};
    delegate.m_ownId = QStringLiteral("me");
    QImage image(200, 28, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QStyleOptionViewItem option;
    option.initFrom(&view);
    // Set after initFrom(), which fills in the rectangle of the view.
    option.rect = image.rect();
    {
        QPainter painter(&image);
        delegate.paint(&painter, option, model.index(0, 0));
    }
    // Left of the mark's white bar, inside its circle.
    const QRect at = AddGroupFromOrgDelegate::markRect(image.rect());
    const QColor pixel = image.pixelColor(at.left() + 2, at.top() + 7);
    // Untouched white means no mark. A blue value more than 60 above the red one is the add mark,
    // any other colour the remove mark.
    const QString seen = pixel == Qt::white                ? QStringLiteral("none")
        : pixel.blue() > pixel.red() + 60                  ? QStringLiteral("add")
                                                           : QStringLiteral("remove");
    QCOMPARE(seen, mark);
}

void TestAddMemberDlg::memberListDelegate()
{
    QStandardItemModel model;
    model.appendRow(new QStandardItem(QStringLiteral("First")));
    model.appendRow(new QStandardItem(QStringLiteral("Second")));
    QListView view;
    view.setModel(&model);
    view.resize(200, 100);
    GroupMemberListDelegate delegate(&view, true);
    QSignalSpy clicked(&delegate, &GroupMemberListDelegate::itemClicked);
    QCOMPARE(delegate.sizeHint(QStyleOptionViewItem(), model.index(0, 0)), QSize(24, 24));
    QImage image(200, 24, QImage::Format_ARGB32);
    QStyleOptionViewItem option;
    option.initFrom(&view);
    option.widget = &view;
    option.rect = QRect(0, 24, 200, 24);
    // initFrom() sets this flag when the mouse happens to be over the view. The first paint needs
    // it off, to show that no mark rectangle is kept then.
    option.state &= ~QStyle::State_MouseOver;
    QPainter painter(&image);
    delegate.paint(&painter, option, model.index(1, 0));
    QVERIFY(delegate.removeRect().isNull());
    option.state |= QStyle::State_MouseOver;
    delegate.paint(&painter, option, model.index(1, 0));
    // 14 by 14 pixels, ending 12 pixels before the right edge: x 174 to 187 of 0 to 199. In the
    // row from y 24 to 47 it leaves 5 pixels above and below.
    QCOMPARE(delegate.removeRect(), QRect(QPoint(174, 29), QPoint(187, 42)));
    QMouseEvent away(QEvent::MouseButtonPress, QPointF(100, 35), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent onMark(QEvent::MouseButtonPress, QPointF(180, 35), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // editorEvent() is public in QAbstractItemDelegate, while a delegate may override it as
    // protected, so the call goes through the base class.
    QAbstractItemDelegate *base = &delegate;
    // x 100 lies beside the mark, which spans 174 to 187, and x 180 lies on it; only the second
    // press is a click. The rectangle comes from the last paint() with the mouse over the row.
    base->editorEvent(&away, &model, option, model.index(1, 0));
    QCOMPARE(clicked.count(), 0);
    base->editorEvent(&onMark, &model, option, model.index(1, 0));
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.at(0).at(0).toModelIndex().row(), 1);
}

void TestAddMemberDlg::screenshots()
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QDir().mkpath(folder);
    Q_INIT_RESOURCE(translations);
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh_CN")}) {
        QTranslator chinese;
        if (language != QLatin1String("en")) {
            QVERIFY(chinese.load(QStringLiteral(":/Velmor5.qm")));
            QCoreApplication::installTranslator(&chinese);
        }
        // Also runs in the English pass, where removing a translator that was never installed does
        // nothing. The picker is declared later and so is destroyed while the translation is still
        // in place.
        auto restore = qScopeGuard([&] { QCoreApplication::removeTranslator(&chinese); });
        addMemberDlg picker(8, 0, {"Person@u1"}, false, true, nullptr, *m_fixture->manager);
        QVERIFY(picker.pick("Person@u2"));
        QVERIFY(picker.pick("Dep@21"));
        picker.organizationView()->expandAll();
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        if (language != QLatin1String("en"))
            QVERIFY(picker.counterText() != QStringLiteral("Contacts selected 5/8"));
        QVERIFY(picker.grab().save(folder + QStringLiteral("/picker_%1.png").arg(language)));
    }
}

QTEST_MAIN(TestAddMemberDlg)
#include "tst_addmemberdlg.moc"
