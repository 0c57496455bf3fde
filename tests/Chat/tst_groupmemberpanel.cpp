// The member panel of a group page without a server: the member list read
// from a member list document, roles, presence and order, the literal member
// search, the member menu, and the mention and pinned bars with their stored
// rows.
#include "support/runningapp.h"
#include "Chat/chatatwidget.h"
#include "Chat/Engine/chatmanager.h"
#include "Chat/groupchatdialog.h"
#include "Chat/grouplistmodel.h"
#include "Chat/grouplistnode.h"
#include "Chat/groupmemberpanel.h"
#include "View/groupproxymodel.h"
#include "Chat/groupsearchmodel.h"
#include "Data/basemodel.h"
#include "Data/listedrows.h"
#include "Data/datamanager.h"
#include "Data/depnode.h"
#include "Data/persondata.h"
#include "Tool/searchlineedit.h"
#include "Tool/addmemberdlg.h"
#include "Group/Engine/groupmanager.h"
#include "support/apptestmain.h"
#include "support/directoryfixture.h"
#include "support/menuentries.h"
#include "support/packetrecorder.h"
#include "support/statementcount.h"
#include "support/queryvalue.h"
#include "Data/Store/userdatabase.h"

#include <QApplication>
#include <QCompleter>
#include <QFontMetrics>
#include <QListView>
#include <QPushButton>
#include <QSqlQuery>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// Feeds hand-written member lists to a group page and compares the rows, roles, buttons, menus and
// bars it ends up with, without any server answering. One fixture and one chat manager are built
// before the first test and shared, so person records and stored rows outlive a test. Tests make a
// fresh group through newGroup, usually by way of openPage, which keeps their members and bars
// apart. A short list can be checked right after populateModel; one longer than a slice arrives
// over several event loop turns and must be waited for.
const QDateTime base(QDate(2026, 3, 1), QTime(9, 0));
constexpr int Desktop = 1; // terminal class of a presence

// Reads from top to bottom, so the result also states the order. Numbers come out as text, which
// is why roles are compared as "2", "1" and "0".
QStringList column(const QAbstractItemModel *model, int role)
{
    QStringList values;
    for (int row = 0; row < model->rowCount(); ++row)
        values << model->index(row, 0).data(role).toString();
    return values;
}

// Counts the size questions a view's layout passes ask.
class SizeCountingDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        ++asked;
        return QStyledItemDelegate::sizeHint(option, index);
    }
    // Mutable because sizeHint is const and still has to count.
    mutable int asked = 0;
};

// member("A", "", 1) gives <u s1="A" s3="" n4="1"/>. The id and card go in unescaped, so they must
// not hold quotes, markup signs or place markers such as %1.
QString member(const QString &id, const QString &card, int n4 = 0)
{
    return QStringLiteral("<u s1=\"%1\" s3=\"%2\" n4=\"%3\"/>").arg(id, card).arg(n4);
}

} // namespace

class TestGroupMemberPanel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test runs this after every test function and every data row, while initTestCase runs once
    // before them all.
    void cleanup();

    void memberList_data();
    void memberList();
    void presenceOrdersWithinRole();
    void presenceOutlivesTheListComingAgain_data();
    void presenceOutlivesTheListComingAgain();
    void longListLaidOutWithoutAskingEveryRow();
    void membersByPersonNameReadTogether();
    void changesAfterTheList();
    void invitationHasStateImages();
    void invitationPickerBlocksEverything();
    void literalSearch_data();
    void literalSearch();
    void memberMenu_data();
    void memberMenu();
    void barsStackAndReplace();
    void storedBarsOncePerMessage();
    void pinnedNeedsOwnerOrAdministrator();

private:
    QString newGroup(int kind, const QString &owner = QStringLiteral("OWN"));
    std::unique_ptr<GroupChatDialog> openPage(int kind, const QString &xml, const QString &owner = "OWN");
    // Makes the row with this id current in the panel's view; false when the view shows no such
    // row.
    bool select(GroupChatDialog *page, const QString &id);

    // Declared before m_chat so that it is destroyed after it: the chat manager is built on the
    // fixture's login and data manager.
    std::unique_ptr<DirectoryFixture> m_fixture;
    std::unique_ptr<ChatManager> m_chat;
    // Number of groups made so far; the next id is taken from it.
    int m_groups = 0;
};

void TestGroupMemberPanel::initTestCase()
{
    m_fixture.reset(new DirectoryFixture);
    m_chat = std::make_unique<ChatManager>(m_fixture->login, runningApp()->socket(), *m_fixture->manager);
    m_chat->setHost(runningApp()->chatManager()->host());
    QVERIFY(m_chat->openDatabase());
    // The names decide order and search results below. Plus signs, brackets and a Chinese name are
    // there for the literal search; Alice, Bob, Olga and Zed give an alphabetical order that
    // differs from the order of the lists.
    const QList<QPair<QString, QString>> names{{"OWN", "Olga"}, {"A", "Alice"}, {"B", "Bob"}, {"ME", "Zed"},
                                               {"CPP", "C++ Team"}, {"CS", "C Sharp"}, {"LEE", "Lee (QA)"},
                                               {"ZS", "张三"}};
    for (const auto &name : names)
        m_fixture->manager->getPersonData(name.first)->setName(name.second);
}

// Presence lives in the shared person records and moves rows, so a member left online would change
// the order the next test expects. Only the desktop terminal of the ids named here is reset.
void TestGroupMemberPanel::cleanup()
{
    for (const char *id : {"OWN", "A", "B", "ME", "CPP", "CS", "LEE", "ZS"})
        m_fixture->manager->getPersonData(id)->updateState(PersonData::Offline, Desktop);
}

QString TestGroupMemberPanel::newGroup(int kind, const QString &owner)
{
    // Counts up to G1, G2 and so on, so no two tests share a group or the bars stored for it.
    const QString id = QStringLiteral("G%1").arg(++m_groups);
    // The creation time is passed as text in microseconds, hence the milliseconds times 1000.
    m_fixture->manager->groupManager()->addGroup(id, "Team", QString::number(base.toMSecsSinceEpoch() * 1000), owner,
                                                 "site", "Owner", QString(), kind);
    return id;
}

std::unique_ptr<GroupChatDialog> TestGroupMemberPanel::openPage(int kind, const QString &xml, const QString &owner)
{
    // The group must be known to the group manager before its page is made, so newGroup runs
    // first. The caller owns the page, which goes at the end of the test.
    auto page = std::make_unique<GroupChatDialog>(newGroup(kind, owner), *m_chat);
    page->populateModel(xml);
    return page;
}

bool TestGroupMemberPanel::select(GroupChatDialog *page, const QString &id)
{
    // Rows are looked up in the model the view shows, so the index fits the sorted and filtered
    // list and not the source list.
    QListView *view = page->memberPanel()->view();
    for (int row = 0; row < view->model()->rowCount(); ++row) {
        if (view->model()->index(row, 0).data(IdRole).toString() == id) {
            view->setCurrentIndex(view->model()->index(row, 0));
            return true;
        }
    }
    return false;
}

void TestGroupMemberPanel::memberList_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QStringList>("order");     // ids as the panel shows them
    QTest::addColumn<QStringList>("roles");     // in that order
    QTest::addColumn<int>("ownRole");
    QTest::addColumn<bool>("addUsers");

    // Neither sorted nor in one case: "b" and "me" must come out as "B" and "ME", and OWN carries
    // n4 1 though it owns the group.
    const QString four = "<l>" + member("b", "") + member("me", "") + member("OWN", "", 1) + member("A", "", 1)
        + "</l>";
    // OWN gets role 2 from owning the group, not from its n4, and A gets role 1 from n4 1. Bob and
    // Zed follow by name with role 0.
    QTest::newRow("group: owner whatever n4, then administrators")
        << 0 << four << QStringList{"OWN", "A", "B", "ME"} << QStringList{"2", "1", "0", "0"} << 0 << false;
    // Here the user's own entry has n4 1, which gives own role 1 and shows the button for adding
    // members.
    QTest::newRow("group: the user an administrator may invite")
        << 0 << "<l>" + member("ME", "", 1) + member("OWN", "") + "</l>" << QStringList{"OWN", "ME"}
        << QStringList{"2", "1"} << 1 << true;
    // Kind 1 ignores both the owner and n4, so the order is by name alone: Alice, Bob, Olga, Zed.
    QTest::newRow("team: nobody has a role") << 1 << four << QStringList{"A", "B", "OWN", "ME"}
                                           << QStringList{"0", "0", "0", "0"} << 0 << false;
    // Same list and order as for kind 1, but in kind 2 the add button shows although the user has
    // no role.
    QTest::newRow("discussion: nobody has a role")
        << 2 << four << QStringList{"A", "B", "OWN", "ME"} << QStringList{"0", "0", "0", "0"} << 0 << true;
    // By person name Alice would come before Bob; the cards Zora and Abe turn that round.
    QTest::newRow("card names sort by their initials")
        << 0 << "<l>" + member("A", "Zora") + member("B", "Abe") + "</l>" << QStringList{"B", "A"}
        << QStringList{"0", "0"} << 0 << false;
    QTest::newRow("other root") << 0 << "<x>" + member("A", "") + "</x>" << QStringList() << QStringList() << 0
                                << false;
    // A is complete before the text breaks off, yet it is not listed either: a broken document
    // gives no rows at all.
    QTest::newRow("does not parse") << 0 << "<l>" + member("A", "") + "<u" << QStringList() << QStringList() << 0
                                    << false;
}

void TestGroupMemberPanel::memberList()
{
    QFETCH(int, kind);
    QFETCH(QString, xml);
    QFETCH(QStringList, order);
    QFETCH(QStringList, roles);
    QFETCH(int, ownRole);
    QFETCH(bool, addUsers);

    auto page = openPage(kind, xml);
    GroupMemberPanel *panel = page->memberPanel();
    const QAbstractItemModel *shown = panel->view()->model();
    QCOMPARE(column(shown, IdRole), order);
    QCOMPARE(column(shown, MemberRoleRole), roles);
    QCOMPARE(panel->ownRole(), ownRole);
    // The page is never shown, so isVisible would be false in every case. isVisibleTo tells
    // whether the button would show along with its panel.
    QCOMPARE(panel->addUsersButton()->isVisibleTo(panel), addUsers);
    // The user's own row is listed but is no @-candidate.
    QStringList others = order;
    others.removeAll("ME");
    QStringList candidates = column(panel->completer()->model(), IdRole);
    // Both lists are sorted because this check is about who can be mentioned, not about the order
    // of the candidates.
    candidates.sort();
    others.sort();
    QCOMPARE(candidates, others);
    // Names in the group: card or person name.
    if (order.contains("B"))
        QCOMPARE(page->members().value("B"), xml.contains("Abe") ? QStringLiteral("Abe") : QStringLiteral("Bob"));
}

void TestGroupMemberPanel::presenceOrdersWithinRole()
{
    auto page = openPage(0, "<l>" + member("A", "", 1) + member("OWN", "") + member("B", "") + member("ME", "")
                                + member("ZS", "") + "</l>");
    QAbstractItemModel *shown = page->memberPanel()->view()->model();
    QCOMPARE(column(shown, IdRole), (QStringList{"OWN", "A", "B", "ME", "ZS"}));
    // The view follows presence changes; roles still come first.
    m_fixture->manager->getPersonData("ME")->updateState(PersonData::Online, Desktop);
    m_fixture->manager->getPersonData("ZS")->updateState(PersonData::Busy, Desktop);
    // Online ME and busy ZS pass offline Bob, who stood before them by name. A is offline too but
    // keeps its place above them as administrator. Row 2, read next, is therefore ME.
    QCOMPARE(column(shown, IdRole), (QStringList{"OWN", "A", "ME", "ZS", "B"}));
    QCOMPARE(shown->index(2, 0).data(StateRole).toInt(), int(PersonData::Online));
}

void TestGroupMemberPanel::presenceOutlivesTheListComingAgain_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("card");
    QTest::addColumn<int>("terminal");
    QTest::addColumn<int>("state"); // of the terminal
    QTest::addColumn<int>("shown"); // the state the row shows
    // Each case has an id of its own, because a person's record stays in the shared manager and
    // cleanup does not reset these ids.
    QTest::newRow("listed by card name") << "NOTICED1" << "Nora" << Desktop << int(PersonData::Busy)
                                         << int(PersonData::Busy);
    QTest::newRow("listed by person name") << "NOTICED2" << "" << Desktop << int(PersonData::DoNotDisturb)
                                           << int(PersonData::DoNotDisturb);
    // Terminal 4 is not the desktop one, so the state stored and the state shown differ: Online
    // there shows as OtherTerminalOnline.
    QTest::newRow("on a phone only") << "NOTICED3" << "" << 4 << int(PersonData::Online)
                                     << int(PersonData::OtherTerminalOnline);
}

// A member whose record only the member rows hold: the list coming again (a
// pin's sender is checked against it) makes the rows anew and the member
// keeps the presence the record had, which nobody asks for a second time.
void TestGroupMemberPanel::presenceOutlivesTheListComingAgain()
{
    QFETCH(QString, id);
    QFETCH(QString, card);
    QFETCH(int, terminal);
    QFETCH(int, state);
    QFETCH(int, shown);
    // As a presence notice leaves it: a record nothing shows yet.
    m_fixture->manager->bareRecord(id)->updateState(PersonData::PersonState(state), terminal);
    const QString xml = "<l>" + member(id, card) + member("ME", "") + "</l>";
    auto page = openPage(0, xml);
    const QAbstractItemModel *rows = page->memberPanel()->view()->model();
    // Looks the row up again at each call, since the second populateModel replaces the rows. The
    // -1 stands for a member that is not listed.
    const auto stateOf = [&] {
        for (int row = 0; row < rows->rowCount(); ++row) {
            if (rows->index(row, 0).data(IdRole).toString() == id)
                return rows->index(row, 0).data(StateRole).toInt();
        }
        return -1;
    };
    QCOMPARE(stateOf(), shown);
    page->populateModel(xml);
    QCOMPARE(stateOf(), shown);
}

void TestGroupMemberPanel::longListLaidOutWithoutAskingEveryRow()
{
    // A list of thousands comes a slice a turn into the open panel; a layout
    // that asks every row its size at each slice costs the whole list a turn.
    const int count = 6 * ListedRows::PerTurn;
    QString xml = "<l>" + member("OWN", "");
    // Starts at 1 because the owner is already the first row, which makes exactly count rows.
    for (int i = 1; i < count; ++i)
        xml += member(QStringLiteral("M%1").arg(i), QStringLiteral("Member %1").arg(i));
    xml += "</l>";
    // Made without openPage: the panel has to be open and visible before the first slice arrives.
    auto page = std::make_unique<GroupChatDialog>(newGroup(0), *m_chat);
    page->resize(700, 500);
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    QTest::mouseClick(page->membersButton(), Qt::LeftButton);
    GroupMemberPanel *panel = page->memberPanel();
    QTRY_VERIFY(panel->isVisible());
    QListView *view = panel->view();
    // The view is its parent and frees it; setItemDelegate does not take ownership.
    auto *counting = new SizeCountingDelegate(view);
    view->setItemDelegate(counting);
    // Laid out every turn, as a painted view is.
    QTimer layoutEachTurn;
    QObject::connect(&layoutEachTurn, &QTimer::timeout, view, [view] {
        if (view->model()->rowCount() > 0)
            view->visualRect(view->model()->index(view->model()->rowCount() - 1, 0));
    });
    // An interval of 0 fires once per turn of the event loop, so a layout can fall between two
    // slices. Asking for the last row's rectangle is what forces it.
    layoutEachTurn.start(0);
    page->populateModel(xml);
    QTRY_COMPARE(panel->listModel()->rowCount(), count);
    // Lays the list out once more, so the last slice is counted even if the timer has not fired
    // since it came.
    view->visualRect(view->model()->index(count - 1, 0));
    // Without this the limit below would also hold if the view never used the counting delegate.
    QVERIFY(counting->asked > 0);
    // The list has 6 * PerTurn rows, so asking every row even once would exceed this limit
    // sixfold.
    QVERIFY2(counting->asked < ListedRows::PerTurn, qPrintable(QString::number(counting->asked)));
}

// Members the list shows by their person's name come from one read of the
// person table a slice, not one each; only a stranger the table lacks is
// asked about, and once.
void TestGroupMemberPanel::membersByPersonNameReadTogether()
{
    const int stored = 2 * ListedRows::PerTurn;
    const QStringList strangers{"STRANGER1", "STRANGER2", "STRANGER3"};
    QString xml = "<l>" + member("OWN", "");
    for (int i = 0; i < stored; ++i) {
        const QString id = QStringLiteral("STORED%1").arg(i);
        // Written straight to the table, so that the names have to be read from there when the
        // list comes.
        QVERIFY(DirectoryFixture::insertUser(id, QStringLiteral("Stored %1").arg(i)));
        xml += member(id, "");
        // True at i = 7 and i = PerTurn + 7, which puts one stranger among the first half of the
        // stored members and one among the second; the third ends the list. PerTurn must be
        // greater than 7 for this.
        if (i % ListedRows::PerTurn == 7)
            xml += member(strangers.at(i / ListedRows::PerTurn), "");
    }
    xml += member(strangers.last(), "") + "</l>";
    const int rows = 1 + stored + strangers.size();
    // Rounded up: 1 + 2 * PerTurn + 3 rows fill two slices and start a third, so three slices and
    // three strangers allow six reads.
    const int slices = (rows + ListedRows::PerTurn - 1) / ListedRows::PerTurn;

    // Records what the client sends from here on; the first parameter of each GetUserInfo packet
    // is the id asked about.
    PacketRecorder asked(m_fixture->socket);
    const auto askedIds = [&asked] {
        QStringList ids;
        for (const Packet &packet : asked.sent(Command::GetUserInfo))
            ids << packet.parameterAt(0);
        return ids;
    };
    // Declared outside the block because the page is used after the statement count has ended.
    std::unique_ptr<GroupChatDialog> page;
    {
        StatementCount statements;
        page = openPage(0, xml);
        QTRY_COMPARE(page->memberPanel()->listModel()->rowCount(), rows);
        // A read a slice, and one for each stranger's empty record.
        QVERIFY2(statements.count("FROM vel_User ") <= slices + strangers.size(),
                 qPrintable(statements.summary()));
    }
    // Comparing the whole list shows that each stranger was asked about once, in list order, and
    // no stored member at all.
    QCOMPARE(askedIds(), strangers);
    QCOMPARE(page->members().value("STORED7"), QStringLiteral("Stored 7"));
    QCOMPARE(page->members().value(QStringLiteral("STORED%1").arg(stored - 1)),
             QStringLiteral("Stored %1").arg(stored - 1));

    // The list again: the strangers are not asked about a second time.
    asked.clear();
    page->populateModel(xml);
    QTRY_COMPARE(page->memberPanel()->listModel()->rowCount(), rows);
    QVERIFY(askedIds().isEmpty());
}

void TestGroupMemberPanel::changesAfterTheList()
{
    auto page = openPage(0, "<l>" + member("OWN", "") + member("ME", "") + member("A", "") + "</l>");
    GroupMemberPanel *panel = page->memberPanel();

    // Listed ids are skipped without renaming; new ids are kept as given.
    page->addGroupItems({"A;Other", "b2;Bea", "c3"});
    QCOMPARE(page->members().value("A"), QStringLiteral("Alice"));
    QVERIFY(page->containsPerson("b2"));
    // Ids added this way keep their case, unlike those of a member list document, where "b"
    // becomes "B".
    QVERIFY(!page->containsPerson("B2"));
    // OWN, ME, A, b2 and c3 are listed; the search model leaves out ME and has 4.
    QCOMPARE(panel->listModel()->rowCount(), 5);
    QCOMPARE(panel->searchModel()->rowCount(), 4);

    // The user's own row is only in the member list.
    page->removePerson({"ME", "nobody"});
    // ME leaves the list of 5; the search model never had it and stays at 4. The unknown id
    // "nobody" changes nothing.
    QCOMPARE(panel->listModel()->rowCount(), 4);
    QCOMPARE(panel->searchModel()->rowCount(), 4);
    // The name stays known after the member is gone.
    QCOMPARE(panel->nameMap().value("ME"), QStringLiteral("Zed"));

    // The owner moves in both models.
    page->updateOwner("A");
    // The former owner falls to a plain member, not to administrator.
    QCOMPARE(panel->listModel()->member("OWN")->role(), 0);
    QCOMPARE(panel->listModel()->member("A")->role(), 2);
    QCOMPARE(panel->completer()->model()->index(0, 0).data(IdRole).toString(), QStringLiteral("A"));

    // Becoming an administrator lets the user invite; losing it takes that.
    page->addGroupItems({"me;Zed"});
    // ME was removed above and had to be added again before it could be given a role.
    page->setAdmin("me", 1);
    QCOMPARE(panel->ownRole(), 1);
    QVERIFY(panel->addUsersButton()->isVisibleTo(panel));
    page->setAdmin("me", 0);
    QVERIFY(!panel->addUsersButton()->isVisibleTo(panel));

    // A new card name shows; search and order keep the first name's keys.
    page->updateUserNameMap("A", "Zulu");
    QCOMPARE(panel->listModel()->member("A")->shownName(), QStringLiteral("Zulu"));
    // The row reads Zulu now but is still found and sorted as ALICE.
    QCOMPARE(panel->listModel()->member("A")->initials(), QStringLiteral("ALICE"));
}

void TestGroupMemberPanel::invitationHasStateImages()
{
    auto page = openPage(0, "<l>" + member("ME", "") + "</l>", "ME");
    const QPushButton *invite = page->memberPanel()->addUsersButton();
    const QIcon icon = invite->icon();
    QVERIFY(!icon.isNull());
    QCOMPARE(invite->iconSize(), QSize(20, 20));
    const QImage normal = icon.pixmap(20, QIcon::Normal, QIcon::Off).toImage();
    // Active is the mode drawn under the mouse, and the On state below stands for pressed. QIcon
    // falls back to another image for one it lacks, so the images are compared in pairs instead of
    // being tested for null.
    const QImage hover = icon.pixmap(20, QIcon::Active, QIcon::Off).toImage();
    const QImage pressed = icon.pixmap(20, QIcon::Normal, QIcon::On).toImage();
    QVERIFY(!normal.isNull());
    QVERIFY(normal != hover);
    QVERIFY(normal != pressed);
    QVERIFY(hover != pressed);
}

// The picker has no parent: it must block every window itself, or the user
// opens a second one behind it.
void TestGroupMemberPanel::invitationPickerBlocksEverything()
{
    auto page = openPage(0, "<l>" + member("ME", "") + member("A", "") + "</l>", "ME");
    // Returns while the picker is still open, which lets the test find it as the active modal
    // widget.
    page->memberPanel()->onInviteUsers();
    auto *picker = qobject_cast<addMemberDlg *>(QApplication::activeModalWidget());
    QVERIFY(picker);
    QVERIFY(!picker->parentWidget());
    QCOMPARE(picker->windowModality(), Qt::ApplicationModal);
    // An open picker would go on blocking the windows of the tests that follow.
    picker->reject();
    QVERIFY(!QApplication::activeModalWidget());
}

void TestGroupMemberPanel::literalSearch_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("plus signs") << "C++" << QStringList{"CPP"};
    QTest::newRow("lower case") << "c++ t" << QStringList{"CPP"};
    // As a regular expression a lone bracket is invalid; taken literally it finds "Lee (QA)".
    QTest::newRow("open bracket") << "(" << QStringList{"LEE"};
    // As a pattern the dot would match all four names; none of them contains one.
    QTest::newRow("dot is a dot") << "." << QStringList();
    QTest::newRow("initials of a Chinese name") << "zs" << QStringList{"ZS"};
    // Without the bar the text is "zhangsan", the spelled-out form of 张三. As a pattern it would
    // mean either half.
    QTest::newRow("bars are dropped") << "zhang|san" << QStringList{"ZS"};
    // Ids are given in sorted order, because the test sorts what it finds.
    QTest::newRow("empty shows all") << "" << QStringList{"CPP", "CS", "LEE", "ZS"};
}

void TestGroupMemberPanel::literalSearch()
{
    QFETCH(QString, text);
    QFETCH(QStringList, found);
    auto page = openPage(0, "<l>" + member("CPP", "") + member("CS", "") + member("LEE", "") + member("ZS", "")
                                + "</l>", "NOBODY");
    GroupMemberPanel *panel = page->memberPanel();
    // The filter takes effect at once, so the rows can be read without waiting.
    panel->searchField()->setText(text);
    QStringList ids = column(panel->view()->model(), IdRole);
    ids.sort();
    QCOMPARE(ids, found);
}

void TestGroupMemberPanel::memberMenu_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("owner");
    // The n4 of the user's own entry. A is an administrator and B a plain member in every case.
    QTest::addColumn<int>("ownN4");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QStringList>("entries");
    const QStringList talk{"Send message", "@ him", "View profile"};
    QTest::newRow("own row") << 0 << "OWN" << 0 << "ME" << QStringList{"Modify group card"};
    QTest::newRow("owner on an administrator")
        << 0 << "ME" << 0 << "A" << talk + QStringList{"Transfer Group", "Cancel Administrator", "Remove member"};
    QTest::newRow("owner on a member")
        << 0 << "ME" << 0 << "B" << talk + QStringList{"Transfer Group", "Set Administrator", "Remove member"};
    QTest::newRow("administrator on a member") << 0 << "OWN" << 1 << "B" << talk + QStringList{"Remove member"};
    // Administrators can remove plain members but not each other, so only the common entries are
    // left.
    QTest::newRow("administrator on an administrator") << 0 << "OWN" << 1 << "A" << talk;
    QTest::newRow("member on the owner") << 0 << "OWN" << 0 << "OWN" << talk;
    // In kind 1 the owner can hand the team over, but there are no administrators to set and no
    // removal.
    QTest::newRow("team owner") << 1 << "ME" << 0 << "B" << talk + QStringList{"Transfer Group"};
    QTest::newRow("discussion owner") << 2 << "ME" << 0 << "B" << talk;
}

void TestGroupMemberPanel::memberMenu()
{
    QFETCH(int, kind);
    QFETCH(QString, owner);
    QFETCH(int, ownN4);
    QFETCH(QString, selected);
    QFETCH(QStringList, entries);
    auto page = openPage(kind, "<l>" + member("OWN", "") + member("A", "", 1) + member("B", "")
                                   + member("ME", "", ownN4) + "</l>", owner);
    GroupMemberPanel *panel = page->memberPanel();
    QVERIFY(!panel->buildMemberMenu()); // nothing selected, no menu
    QVERIFY(select(page.get(), selected));
    // The caller owns the menu that buildMemberMenu returns.
    std::unique_ptr<QMenu> menu(panel->buildMemberMenu());
    QVERIFY(menu);
    QCOMPARE(menuEntries(menu.get()), entries);
}

void TestGroupMemberPanel::barsStackAndReplace()
{
    auto page = openPage(0, "<l/>");
    // Six mentions for five places: m1, the oldest, is gone when the loop ends.
    for (int i = 1; i <= 6; ++i)
        page->addAtWidget(QStringLiteral("m%1").arg(i), base.addSecs(i), QStringLiteral("mention %1").arg(i));
    QStringList ids;
    for (const auto &bar : page->topBars())
        ids << bar.msgId;
    QCOMPARE(ids, (QStringList{"m2", "m3", "m4", "m5", "m6"}));

    // The oldest goes for a pinned one; a second pinned one replaces the first.
    page->addTopWidget("pinned 1", base, "p1");
    page->addTopWidget("pinned 2", base, "p2");
    ids.clear();
    for (const ChatAtWidget *bar : page->bars())
        ids << bar->msgId() + (bar->isStickyTop() ? "*" : "");
    // With five bars shown, p1 costs m2 its place. Then p2 takes away m3 as well as p1, so four
    // bars remain, the pinned one last.
    QCOMPARE(ids, (QStringList{"m4", "m5", "m6", "p2*"}));

    // A withdrawn message takes its bar away.
    page->setMsgWithdraw("m5", "withdrawn");
    QCOMPARE(page->bars().size(), 3);
}

void TestGroupMemberPanel::storedBarsOncePerMessage()
{
    auto page = std::make_unique<GroupChatDialog>(newGroup(0), *m_chat);
    const QString groupId = page->chatId();
    // The row added next carries no text of its own; the bar's "@Zed hi" comes from this stored
    // message.
    m_chat->addGroupLog(groupId, "Team", "AT1", base, "<VMF/>", "@Zed hi", false, ChatManager::Unread, "B", "Bob", 0, 0,
                       0);
    m_chat->addGroupTop(groupId, "AT1", "B", base, 0);
    m_chat->addGroupTop(groupId, "GONE", "B", base.addSecs(1), 0); // its message is not stored

    const QString xml = "<l>" + member("OWN", "") + member("B", "") + member("ME", "") + "</l>";
    // The stored rows are read again with each member list, so a bar already shown must not be
    // added a second time.
    for (int i = 0; i < 3; ++i) {
        page->populateModel(xml);
        QCOMPARE(page->bars().size(), 1);
    }
    QCOMPARE(page->bars().first()->text(), QStringLiteral("@Zed hi"));
    // The row whose message is not stored gets no bar, but it is kept and not deleted.
    QCOMPARE(queryValue("SELECT COUNT(*) FROM vel_Group_Top WHERE Group_ID = ?", {groupId}).toInt(), 2);

    // Closing forgets the row, so the next list does not bring it back.
    emit page->bars().first()->sgnclose();
    QVERIFY(page->bars().isEmpty());
    page->populateModel(xml);
    QVERIFY(page->bars().isEmpty());
    QCOMPARE(queryValue("SELECT COUNT(*) FROM vel_Group_Top WHERE Msg_ID = 'AT1'").toInt(), 0);
}

void TestGroupMemberPanel::pinnedNeedsOwnerOrAdministrator()
{
    auto page = std::make_unique<GroupChatDialog>(newGroup(0), *m_chat);
    const QString groupId = page->chatId();
    // Stored pinned rows: a plain member's stays hidden, an administrator's shows.
    for (const QString &sender : QStringList{"A", "B"}) {
        const QString msgId = "PIN-" + sender;
        m_chat->addGroupLog(groupId, "Team", msgId, base, "<VMF/>", "pinned by " + sender, false,
                           ChatManager::Unread, sender, sender, MessageFlag::Pinned, 0, 0);
        QSqlQuery insert(UserDatabase::connection());
        // Type 1 marks a pinned row, where the mentions above were stored with 0. The time is
        // written out to match base.
        insert.prepare("INSERT INTO vel_Group_Top (Group_ID, Msg_ID, Send_Time, Msg_Content, Type) "
                       "VALUES (?, ?, '2026-03-01 09:00:00.000', ?, 1)");
        insert.addBindValue(groupId);
        insert.addBindValue(msgId);
        insert.addBindValue("pinned by " + sender);
        QVERIFY(insert.exec());
    }
    // The page is made anew so that it starts with both rows already stored. The new page is built
    // before the assignment deletes the old one.
    page = std::make_unique<GroupChatDialog>(groupId, *m_chat);
    // Who may pin is settled by this list: A has n4 1 and B has 0, so of the two stored rows only
    // A's becomes a bar.
    page->populateModel("<l>" + member("OWN", "") + member("A", "", 1) + member("B", "") + "</l>");
    QCOMPARE(page->topBars().size(), 1);
    QCOMPARE(page->topBars().first().text, QStringLiteral("pinned by A"));
}

VEL_APP_TEST_MAIN(TestGroupMemberPanel)
#include "tst_groupmemberpanel.moc"
