// The conversations tab on a conversation list of its own: page keys,
// activation, the idle sweep, rows coming and going, and the list's menus.
#include "Chat/Bulk/bulkchatwidget.h"
#include "Chat/Engine/chatmanager.h"
#include "Chat/groupchatdialog.h"
#include "Chat/personchatdialog.h"
#include "Data/baserecentnode.h"
#include "Data/datamanager.h"
#include "Data/groupdata.h"
#include "Data/recentmanager.h"
#include "Data/recentmodel.h"
#include "Group/Engine/groupmanager.h"
#include "Network/commonsocket.h"
#include "Workstation/tabwidget_recent.h"
#include "support/apptestmain.h"
#include "support/directoryfixture.h"
#include "support/packetrecorder.h"
#include "support/runningapp.h"
#include "support/screenshots.h"
#include "Data/Store/userdatabase.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QtTest>

#include <memory>

namespace {

// Fixed start of all the test times, so that neither the order of rows nor the idle sweep depends
// on the real clock.
const QDateTime base(QDate(2024, 6, 3), QTime(10, 0));

// Minutes after base: at(2) is 10:02. A larger number is a newer message, and the newest
// conversation is the one the tab opens at start.
QDateTime at(int minutes)
{
    return base.addSecs(60 * minutes);
}

// init registers these groups. contextMenus needs all three, because each gets a different leaving
// entry: "Disband group" for G1, "Exit group" for G2 and "Exit discuss group" for D1.
QString groupList()
{
    // G1 owned by me, G2 by someone else, D1 a discussion.
    return QStringLiteral("<l><g s1=\"G1\" s2=\"Mine\" s4=\"me\" n3=\"0\"><s15/></g>"
                          "<g s1=\"G2\" s2=\"Theirs\" s4=\"u9\" n3=\"0\"><s15/></g>"
                          "<g s1=\"D1\" s2=\"Talk\" s4=\"u9\" n3=\"2\"><s15/></g></l>");
}

// Flattens a menu to one text per entry, so a whole menu compares with a plain list. A submenu
// shows only as its title with ">", as in "Groupmsg setting>"; its own entries are not looked at.
QStringList entries(QMenu *menu)
{
    QStringList texts;
    for (QAction *action : menu->actions()) {
        if (action->isSeparator())
            texts << QStringLiteral("-");
        else if (action->menu())
            texts << action->text() + QStringLiteral(">");
        else
            texts << action->text();
    }
    return texts;
}

// Finds the first entry with exactly this text, without looking into submenus, and gives null when
// there is none. The tests trigger the result directly, so the text must match the menu's wording.
QAction *entry(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// The application's services around the fixture's directory.
class FixtureHost : public PanelHost
{
public:
    // Keeps only the pointer. The directory belongs to the fixture, which therefore has to outlive
    // this host.
    explicit FixtureHost(DataManager *directory)
        : m_directory(directory)
    {
    }

    // The one answer that does not come from the running application: the tab works on the
    // fixture's conversations and groups, which the tests can fill and empty freely.
    DataManager *dataManager() const override { return m_directory; }
    // This is the application's manager, not the m_chat with which the tests store their messages.
    ChatManager *chatManager() const override { return app()->chatManager(); }
    // Packets leave through the application's socket, which is why the tests put their
    // PacketRecorder on that same socket.
    CommonSocket *socket() const override { return app()->socket(); }
    AppSettings *settings() const override { return app()->settings(); }
    SessionController *session() const override { return app()->session(); }
    WebApplicationService *webApplications() const override { return app()->webApplications(); }
    const LoginValues &loginValues() const override { return app()->loginValues(); }
    QSystemTrayIcon *trayIcon() const override { return app()->trayIcon(); }
    MainDialog *mainDialog() const override { return app()->mainDialog(); }
    QStringList onlineReminderList() const override { return app()->onlineReminderList(); }
    int onlineReminderFlag() const override { return app()->onlineReminderFlag(); }
    void addContact(const QString &userId, const QString &categoryId, QWidget *parent) override
    {
        app()->addContact(userId, categoryId, parent);
    }
    QNetworkAccessManager *networkAccessManager() const override { return app()->networkAccessManager(); }
    QWidget *panelWindow() const override { return app()->panelWindow(); }
    QString account() const override { return app()->account(); }
    bool savePassword() const override { return app()->savePassword(); }
    bool checkPassword(const QString &text) const override { return app()->checkPassword(text); }
    void notePasswordChanged(const QString &password) override { app()->notePasswordChanged(password); }
    void noteOnlineReminderList(const QStringList &list) override { app()->noteOnlineReminderList(list); }
    void holdPackets(bool hold) override { app()->holdPackets(hold); }
    void requestWebToken(QObject *receiver, std::function<void()> ready) override
    {
        app()->requestWebToken(receiver, std::move(ready));
    }

private:
    DataManager *m_directory;
};

} // namespace

// Qt Test runs init before and cleanup after every test function, and again for each row of its
// _data function. No conversation, page or clock setting carries over from one row to the next.
class TestRecentTab : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void pageKeys_data();
    void pageKeys();
    void emptyListShowsPlaceholder();
    void firstRowOpensAtStart();
    void startReadsNothing_data();
    void startReadsNothing();
    void newConversationsAndSelection();
    void createChatSelectsItsRow();
    void idleSweep_data();
    void idleSweep();
    void shownPageNeverSwept();
    void removingRowDeletesPage();
    void bulkPageClosingItself();
    void showingTabClearsUnread();
    void firstConversationWaitsForTheUser_data();
    void firstConversationWaitsForTheUser();
    void focusChoosesNoRow();
    void contextMenus_data();
    void contextMenus();
    void onlineReminderToggles();
    void stickAndDelete();

private:
    // The list of the directory that FixtureHost hands to the tab. Tests change it directly, as an
    // incoming message would, and then check what the tab made of it.
    RecentManager *recent() const { return m_fixture->manager->recentManager(); }
    RecentModel *model() const { return recent()->model(); }
    void makeTab();
    // Sends a real mouse click, so the tab sees what it sees from a user. The row must exist and
    // be in view, since the click goes to the middle of its rectangle, in the viewport's
    // coordinates.
    void clickRow(RecentManager::Type kind, const QString &id)
    {
        const QModelIndex row = model()->getIndexByNode(recent()->getNode(kind, id));
        QTest::mouseClick(m_tab->view()->viewport(), Qt::LeftButton, {}, m_tab->view()->visualRect(row).center());
    }
    // Looks among the person rows only. A missing row gives -1, so it can't pass for a
    // conversation with nothing unread.
    int unread(const QString &id) const
    {
        BaseRecentNode *node = RecentModel::recentNode(recent()->getNode(RecentManager::Person, id));
        return node ? node->unreadCount : -1;
    }

    std::unique_ptr<DirectoryFixture> m_fixture;
    std::unique_ptr<FixtureHost> m_host;
    std::unique_ptr<ChatManager> m_chat;
    std::unique_ptr<QWidget> m_window;
    // Owned by m_window as its child, so this pointer is valid only between makeTab and cleanup.
    tabWidget_Recent *m_tab = nullptr;
    // The time the tab believes it is. A test moves it forward instead of waiting.
    QDateTime m_now;
};

void TestRecentTab::init()
{
    // The fixture comes first: the host, the chat manager and the groups below are all built on
    // its directory.
    m_fixture.reset(new DirectoryFixture);
    m_host.reset(new FixtureHost(m_fixture->manager.get()));
    m_chat.reset(new ChatManager(m_fixture->login, runningApp()->socket(), *m_fixture->manager));
    m_chat->setHost(chat()->host());
    // The database has to be open before a test stores messages. If this fails, Qt Test skips the
    // test function.
    QVERIFY(m_chat->openDatabase());
    // Without this G1 would be a group nobody knows, and the tab opens no page for such a group.
    m_fixture->manager->groupManager()->populateGroupModel(groupList());
    recent()->readSettings();
    m_now = at(0);
}

void TestRecentTab::cleanup()
{
    // The window takes the tab and its pages with it, and has to go while the managers they work
    // with are still there.
    m_window.reset();
    m_tab = nullptr;
    // Pages closed with a deferred delete may still be waiting. They are deleted here, before the
    // services they were built on.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // From here on the reverse of init: the chat manager and the host both refer to the fixture's
    // directory, so the fixture goes last.
    m_chat.reset();
    m_host.reset();
    m_fixture.reset();
}

// The tab and its page stack side by side in a window of their own.
void TestRecentTab::makeTab()
{
    m_window.reset(new QWidget);
    auto *layout = new QHBoxLayout(m_window.get());
    m_tab = new tabWidget_Recent(*m_host, m_window.get());
    // The function reads m_now at every call, so a later assignment to m_now is enough to move the
    // tab's time. It is set before the first page opens, so that no page is stamped with the real
    // time.
    m_tab->setClock([this] { return m_now; });
    layout->addWidget(m_tab);
    layout->addWidget(m_tab->createChild());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // In front of the user, so its page reads what it shows.
    QApplication::setActiveWindow(m_window.get());
    // Activation comes from the window system and may take a moment. Tests that expect a message
    // to be read depend on it, since a page in a window behind reads nothing.
    QTRY_VERIFY(m_window->isActiveWindow());
}

// The numbers are values of BaseNode::Type. A key is the kind, "@" and the id, so a person and a
// group with the same id still get separate pages.
void TestRecentTab::pageKeys_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("key");
    QTest::newRow("person") << 2 << "u1" << "Person@u1";
    QTest::newRow("group") << 3 << "G1" << "Group@G1";
    QTest::newRow("bulk") << 4 << "B1" << "Bulk@B1";
    QTest::newRow("board") << 5 << "X" << "Board@X";
    // The id of a verification is used as the key unchanged, with no kind in front.
    QTest::newRow("verification") << 6 << "Verify#1" << "Verify#1";
    // Departments and favourites have no page, which an empty key tells.
    QTest::newRow("department") << 1 << "D" << "";
    QTest::newRow("favourite") << 7 << "F" << "";
}

void TestRecentTab::pageKeys()
{
    QFETCH(int, type);
    QFETCH(QString, id);
    QFETCH(QString, key);
    // A static function, so this test needs no tab and no window.
    QCOMPARE(tabWidget_Recent::getSearchId(BaseNode::Type(type), id), key);
}

void TestRecentTab::emptyListShowsPlaceholder()
{
    makeTab();
    QCoreApplication::processEvents(); // the tab's queued updates
    // The first widget of the stack is the placeholder. It stays on screen as long as no
    // conversation is open.
    QCOMPARE(m_tab->pageStack()->currentIndex(), 0);
    QVERIFY(m_tab->getCurrentChatId().isEmpty());
    QVERIFY(m_tab->getCurrentPersonId().isEmpty());
    QVERIFY(m_tab->getCurrentGroupId().isEmpty());
    QVERIFY(m_tab->getCurrentBulkId().isEmpty());
    QVERIFY(m_tab->getCurrentVerifyId().isEmpty());
    QVERIFY(m_tab->getCurrentItemId().isEmpty());
}

void TestRecentTab::firstRowOpensAtStart()
{
    // The last number is what the message adds to the row's unread count, so u1 starts with 1 and
    // u2 with 2.
    recent()->updateItem(at(1), RecentManager::Person, "M1", "u1", "hi", 1);
    recent()->updateItem(at(2), RecentManager::Person, "M2", "u2", "ho", 2);
    // The tab is built after the rows, as at a start with a stored list. It opens u2, which is
    // newer, though u1 was added first.
    makeTab();
    QTRY_COMPARE(m_tab->getCurrentChatId(), QStringLiteral("Person@u2"));
    QCOMPARE(m_tab->getCurrentPersonId(), QStringLiteral("u2"));
    // Shown, not read: the user has not opened it.
    QCoreApplication::processEvents();
    QVERIFY(m_tab->shownPageUnopened());
    QCOMPARE(unread("u2"), 2);
    QCOMPARE(unread("u1"), 1);
    // The row is already the current one, so the click changes no selection. It must still count
    // as the user opening the conversation.
    clickRow(RecentManager::Person, "u2");
    QCOMPARE(unread("u2"), 0);
    QVERIFY(!m_tab->shownPageUnopened());
}

// Messages that came while the client was off: the start shows the newest
// conversation, and no receipt leaves until the user opens it.
void TestRecentTab::startReadsNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("click on its row") << "click row";
    QTest::newRow("Return on its row") << "return";
    QTest::newRow("typing in its page") << "type";
    QTest::newRow("click in its page") << "click page";
    QTest::newRow("another row, then back") << "away and back";
}

void TestRecentTab::startReadsNothing()
{
    QFETCH(QString, how);
    // Each message goes in twice: into the database, where its read state is kept, and onto the
    // list's row, which counts it.
    m_chat->addLog({"u1", "M1", at(1), "b", "one", false, ChatManager::Unread, 0, "", "", 0, "", 0});
    recent()->updateItem(at(1), RecentManager::Person, "M1", "u1", "one", 1);
    // M2, M3 and M4 add one each, so u2 has 3 unread and is newer than u1.
    for (int i = 2; i <= 4; ++i) {
        const QString msgId = QStringLiteral("M%1").arg(i);
        m_chat->addLog({"u2", msgId, at(i), "b", "two", false, ChatManager::Unread, 0, "", "", 0, "", 0});
        recent()->updateItem(at(i), RecentManager::Person, msgId, "u2", "two", 1);
    }
    // Recording begins before the tab exists, so a receipt sent while the first page opens would
    // be caught too.
    PacketRecorder wire(runningApp()->socket());
    makeTab();
    QTRY_COMPARE(m_tab->getCurrentPersonId(), QStringLiteral("u2"));
    // Shown, in front of the user, brought to the front again: nothing read.
    QApplication::setActiveWindow(nullptr);
    QApplication::setActiveWindow(m_window.get());
    QTRY_VERIFY(m_window->isActiveWindow());
    QCoreApplication::processEvents();
    QVERIFY(wire.sent(Command::MessageMarkRead).isEmpty());
    QCOMPARE(unread("u2"), 3);
    if (how == "click row")
        QVERIFY(m_window->grab().save(screenshotFolder() + QStringLiteral("/recenttab-start-unread.png")));
    // A message meanwhile is not read either.
    m_chat->addLog({"u2", "M5", at(5), "b", "two", false, ChatManager::Unread, 0, "", "", 0, "", 0});
    recent()->updateItem(at(5), RecentManager::Person, "M5", "u2", "two", 1);
    QCOMPARE(unread("u2"), 4);

    // Taken before the action, while u2's page is the one on screen.
    QWidget *page = m_tab->shownPage();
    if (how == "click row") {
        clickRow(RecentManager::Person, "u2");
    } else if (how == "return") {
        m_tab->view()->setFocus();
        QTest::keyClick(m_tab->view(), Qt::Key_Return);
    } else if (how == "type") {
        // The key goes to whatever has the focus, so the test waits until that is a widget inside
        // the page. Otherwise the typing would not be in the page at all.
        QTRY_VERIFY(QApplication::focusWidget() && page->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A);
    } else if (how == "click page") {
        // Close to the upper edge and in the middle of the width: a click anywhere in the page is
        // enough, not only one in its input field.
        QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(page->width() / 2, 5));
    } else {
        clickRow(RecentManager::Person, "u1");
        // Leaving the page the start had shown must not read it either.
        QCOMPARE(unread("u2"), 4);
        clickRow(RecentManager::Person, "u2");
    }
    QTRY_COMPARE(unread("u2"), 0);
    // One receipt for each of M2 to M5, which makes 4. Going away and back also opens u1 and reads
    // its M1, so there 5 were sent and one is taken off.
    QCOMPARE(wire.sent(Command::MessageMarkRead).size() - (how == "away and back" ? 1 : 0), 4);
    QVERIFY(!m_tab->shownPageUnopened());
    if (how != "away and back")
        QCOMPARE(unread("u1"), 1);
}

void TestRecentTab::newConversationsAndSelection()
{
    makeTab();
    // The first message while no page is open selects its conversation,
    // unread until the user opens it.
    recent()->updateItem(at(1), RecentManager::Person, "M1", "u1", "hi", 1);
    QTRY_COMPARE(m_tab->getCurrentPersonId(), QStringLiteral("u1"));
    QCOMPARE(unread("u1"), 1);
    // A second conversation does not move the selection.
    recent()->updateItem(at(2), RecentManager::Person, "M2", "u2", "ho", 1);
    QCoreApplication::processEvents(); // the tab's queued updates
    QCOMPARE(m_tab->getCurrentItemId(), QStringLiteral("u1"));
    QCOMPARE(m_tab->getCurrentPersonId(), QStringLiteral("u1"));
    QCOMPARE(unread("u2"), 1);
    // The row of the second conversation exists, but no page is built for it until someone opens
    // it.
    QVERIFY(!m_tab->getPersonDialog("u2"));
    QCOMPARE(unread("u1"), 1);
}

void TestRecentTab::createChatSelectsItsRow()
{
    recent()->updateItem(at(1), RecentManager::Group, "M1", "G1", "hi", 0);
    makeTab();
    QTRY_COMPARE(m_tab->getCurrentGroupId(), QStringLiteral("G1"));
    // The page on screen and the list's row agree, whoever opens the page.
    m_tab->CreateChat(BaseNode::Person, "u3");
    QCOMPARE(m_tab->getCurrentPersonId(), QStringLiteral("u3"));
    // Only the accessor for the kind on screen gives an id; the others are empty.
    QVERIFY(m_tab->getCurrentGroupId().isEmpty());
    QCOMPARE(m_tab->getCurrentItemId(), QStringLiteral("u3"));
    m_tab->setCurrentChat(BaseNode::Group, "G1");
    QCOMPARE(m_tab->getCurrentGroupId(), QStringLiteral("G1"));
    QCOMPARE(m_tab->getCurrentItemId(), QStringLiteral("G1"));
    // A page opened behind leaves both where they are.
    m_tab->openPageBehind(BaseNode::Person, "u4");
    QVERIFY(m_tab->getPersonDialog("u4"));
    QCOMPARE(m_tab->getCurrentGroupId(), QStringLiteral("G1"));
    QCOMPARE(m_tab->getCurrentItemId(), QStringLiteral("G1"));
    // A click on the current row shows its page whatever is on screen.
    m_tab->pageStack()->setCurrentWidget(m_tab->getPersonDialog("u3"));
    const QModelIndex row = model()->getIndexByNode(recent()->getNode(RecentManager::Group, "G1"));
    QTest::mouseClick(m_tab->view()->viewport(), Qt::LeftButton, {}, m_tab->view()->visualRect(row).center());
    QCOMPARE(m_tab->getCurrentGroupId(), QStringLiteral("G1"));
    // Kinds without a page and groups nobody knows change nothing.
    m_tab->CreateChat(BaseNode::Department, "D");
    m_tab->CreateChat(BaseNode::Group, "unknown");
    QCOMPARE(m_tab->getCurrentGroupId(), QStringLiteral("G1"));
    QVERIFY(!m_tab->getGroupDialog("unknown"));
}

// The limit is ten minutes and is still allowed: a page left for exactly 600 seconds stays, one
// second more closes it.
void TestRecentTab::idleSweep_data()
{
    QTest::addColumn<int>("leftSecs");
    QTest::addColumn<bool>("closed");
    QTest::newRow("600 s") << 600 << false;
    QTest::newRow("601 s") << 601 << true;
}

void TestRecentTab::idleSweep()
{
    QFETCH(int, leftSecs);
    QFETCH(bool, closed);
    makeTab();
    m_tab->CreateChat(BaseNode::Person, "u1");
    // Becomes null when the page is destroyed, which tells a page really gone from one the tab
    // merely no longer finds.
    QPointer<PersonChatDialog> first = m_tab->getPersonDialog("u1");
    m_tab->CreateChat(BaseNode::Person, "u2"); // u1 left now
    QVERIFY(first);

    m_now = m_now.addSecs(leftSecs);
    m_tab->closeIdlePages();
    // The sweep deletes pages later, not at once. The test runs no event loop that would do it, so
    // the waiting deletes are carried out here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(first.isNull(), closed);
    QCOMPARE(!m_tab->getPersonDialog("u1"), closed);
    // The row stays; opening it again gives a page under the same key.
    QVERIFY(recent()->getNode(RecentManager::Person, "u1"));
    // For the 601 second row this builds a new page; for the 600 second row it brings back the old
    // one.
    m_tab->CreateChat(BaseNode::Person, "u1");
    QVERIFY(m_tab->getPersonDialog("u1"));
    QCOMPARE(m_tab->getCurrentChatId(), QStringLiteral("Person@u1"));
}

void TestRecentTab::shownPageNeverSwept()
{
    makeTab();
    m_tab->CreateChat(BaseNode::Person, "u1");
    m_tab->CreateChat(BaseNode::Person, "u2");
    // u1 had been left as well, at the first switch. Coming back has to undo that, or the hour
    // below would close the page on screen.
    m_tab->CreateChat(BaseNode::Person, "u1"); // u2 left, u1 back on screen
    m_now = m_now.addSecs(3600);
    m_tab->closeIdlePages();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(m_tab->getPersonDialog("u1"));
    QVERIFY(!m_tab->getPersonDialog("u2"));
    // Counts pages of conversations; the placeholder is not among them.
    QCOMPARE(m_tab->pageCount(), 1);
}

void TestRecentTab::removingRowDeletesPage()
{
    recent()->updateItem(at(1), RecentManager::Person, "M1", "u1", "hi", 0);
    recent()->updateItem(at(2), RecentManager::Person, "M2", "u2", "ho", 0);
    makeTab();
    QTRY_COMPARE(m_tab->getCurrentPersonId(), QStringLiteral("u2"));
    QPointer<PersonChatDialog> shown = m_tab->getPersonDialog("u2");

    recent()->closeChat(RecentManager::Person, "u2");
    QVERIFY(shown.isNull()); // at once
    // The tab picks the remaining conversation by itself, but through its queued updates, so this
    // one is waited for.
    QTRY_COMPARE(m_tab->getCurrentPersonId(), QStringLiteral("u1"));

    recent()->closeChat(RecentManager::Person, "u1");
    QCoreApplication::processEvents(); // the tab's queued updates
    QCOMPARE(model()->rowCount(), 0);
    // With the last row gone nothing is selected, and no page is left behind.
    QVERIFY(!m_tab->view()->currentIndex().isValid());
    QCOMPARE(m_tab->pageCount(), 0);
}

void TestRecentTab::bulkPageClosingItself()
{
    makeTab();
    m_tab->CreateChat(BaseNode::Bulk, "B1");
    QPointer<BulkChatWidget> page = m_tab->getBulkDialog("B1");
    QVERIFY(page);
    QVERIFY(recent()->getNode(RecentManager::Bulk, "B1"));

    // The page asks to be closed from inside its own signal. Deleting it in the slot would destroy
    // the object that is still emitting, so the tab only schedules the delete.
    emit page->sgnCLose();
    // The row is gone at once; the page outlives its own signal.
    QVERIFY(!recent()->getNode(RecentManager::Bulk, "B1"));
    QVERIFY(!m_tab->getBulkDialog("B1"));
    QVERIFY(page);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(page.isNull());
}

void TestRecentTab::showingTabClearsUnread()
{
    recent()->updateItem(at(1), RecentManager::Person, "M1", "u1", "hi", 0);
    makeTab();
    QTRY_COMPARE(m_tab->getCurrentPersonId(), QStringLiteral("u1"));
    // Opens the conversation as the user would. Without it the page would count as merely shown,
    // and coming back to the tab would leave the new message unread.
    clickRow(RecentManager::Person, "u1");
    m_chat->addLog({"u1", "M2", at(2), "b", "two", false, ChatManager::Unread, 0, "", "", 0, "", 0});
    // Hidden before the row is updated, so the message arrives while nobody can see the page.
    m_window->hide();
    recent()->updateItem(at(2), RecentManager::Person, "M2", "u1", "two", 1);
    QCOMPARE(unread("u1"), 1);

    m_window->show();
    // Being visible is not enough, the window has to be active for its page to read.
    QApplication::setActiveWindow(m_window.get());
    QTRY_COMPARE(unread("u1"), 0);
    // The page marked the stored message read.
    QSqlQuery query(QStringLiteral("SELECT Msg_State FROM vel_Msg WHERE Msg_ID = 'M2'"), UserDatabase::connection());
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toInt(), int(ChatManager::Read));
}

void TestRecentTab::firstConversationWaitsForTheUser_data()
{
    QTest::addColumn<bool>("bulk");
    QTest::newRow("person") << false;
    QTest::newRow("bulk") << true;
}

void TestRecentTab::firstConversationWaitsForTheUser()
{
    QFETCH(bool, bulk);
    makeTab();
    // A second window that takes the activation, so the tab's window is visible but behind it.
    QWidget front;
    front.show();
    QApplication::setActiveWindow(&front);
    QTRY_VERIFY(!m_window->isActiveWindow());
    PacketRecorder wire(runningApp()->socket());
    const QString table = bulk ? "vel_Msg_Bulk" : "vel_Msg";
    // Asks the database afresh at each call. It gives -2 when the query fails or finds no message,
    // so that a lost message doesn't look like a read or unread one.
    const auto state = [&] {
        QSqlQuery query(UserDatabase::connection());
        query.prepare(QStringLiteral("SELECT Msg_State FROM %1 WHERE Msg_ID = 'M1'").arg(table));
        return query.exec() && query.next() ? query.value(0).toInt() : -2;
    };

    // The first conversation of an empty list opens, in a window behind.
    if (bulk) {
        m_chat->addBulkLog("u1", "M1", at(1), "<VMF/>", "one", false, ChatManager::Unread, "me", "", 0, "");
        // The ids are the other way round than for a person: the row of a bulk message is known by
        // the message's own id, M1, and u1 is its sender.
        recent()->updateItem(at(1), RecentManager::Bulk, "u1", "M1", "one", 1);
        QTRY_COMPARE(m_tab->getCurrentBulkId(), QStringLiteral("M1"));
    } else {
        m_chat->addLog({"u1", "M1", at(1), "b", "one", false, ChatManager::Unread, 0, "", "", 0, "", 0});
        recent()->updateItem(at(1), RecentManager::Person, "M1", "u1", "one", 1);
        QTRY_COMPARE(m_tab->getCurrentPersonId(), QStringLiteral("u1"));
    }
    QCoreApplication::processEvents();
    // The page is open by now, so an unread state here means that opening alone marked nothing.
    QCOMPARE(state(), int(ChatManager::Unread));
    QVERIFY(wire.sent(Command::MessageMarkRead).isEmpty());
    QVERIFY(wire.sent(Command::BulkReaders).isEmpty());

    // In front of the user it waits for the user to open it, then it is
    // read, and the sender told once.
    QApplication::setActiveWindow(m_window.get());
    QTRY_VERIFY(m_window->isActiveWindow());
    QCoreApplication::processEvents();
    QCOMPARE(state(), int(ChatManager::Unread));
    clickRow(bulk ? RecentManager::Bulk : RecentManager::Person, bulk ? "M1" : "u1");
    QTRY_COMPARE(state(), int(ChatManager::Read));
    const QList<Packet> receipts = wire.sent(Command::MessageMarkRead);
    // Exactly one: opening the page, activating the window and the click together must not send
    // the receipt again.
    QCOMPARE(receipts.size(), 1);
    QCOMPARE(receipts.at(0).parameterAt(0), QStringLiteral("M1"));
    // A bulk message sends one more packet when it is read, a person's message does not.
    QCOMPARE(wire.sent(Command::BulkReaders).size(), bulk ? 1 : 0);
    // Bulk rows are left out because unread() looks up persons only.
    if (!bulk)
        QCOMPARE(unread("u1"), 0);
}

void TestRecentTab::focusChoosesNoRow()
{
    makeTab();
    // A page opened behind (a shake) keeps new rows from being chosen.
    m_tab->openPageBehind(BaseNode::Person, "u9");
    m_chat->addLog({"u1", "M1", at(1), "b", "one", false, ChatManager::Unread, 0, "", "", 0, "", 0});
    recent()->updateItem(at(1), RecentManager::Person, "M1", "u1", "one", 1);
    QCoreApplication::processEvents(); // the tab's queued updates
    QListView *list = m_tab->view();
    QVERIFY(!list->currentIndex().isValid());
    PacketRecorder wire(runningApp()->socket());

    auto *before = new QLineEdit(m_window.get());
    before->show();
    // Puts the list directly after the field, so that one press of Tab moves the focus onto it.
    QWidget::setTabOrder(before, list);
    QApplication::setActiveWindow(m_window.get());
    before->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(before->hasFocus());
    QTest::keyClick(before, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), list);
    QCoreApplication::processEvents();
    // The focus alone chose nothing and opened nothing.
    QVERIFY(!list->currentIndex().isValid());
    QVERIFY(m_tab->getCurrentChatId().isEmpty());
    QCOMPARE(unread("u1"), 1);
    QVERIFY(wire.sent(Command::MessageMarkRead).isEmpty());
    // An arrow chooses the row, and its page reads it.
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(m_tab->getCurrentPersonId(), QStringLiteral("u1"));
    QCOMPARE(unread("u1"), 0);
    QCOMPARE(wire.sent(Command::MessageMarkRead).size(), 1);
}

// The type is a BaseNode::Type, from which the test takes 2 to get the RecentManager::Type: 2
// becomes 0 for a person, 3 becomes 1 for a group and 4 becomes 2 for a bulk message.
void TestRecentTab::contextMenus_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("pinned");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("known person") << 2 << "u1" << false
        << QStringList{"View profile", "Online reminder", "Stick", "Delete session from list"};
    // u5 is on the reminder list that the test feeds in, so the entry offers to cancel. Pinning
    // turns "Stick" into "Unstick".
    QTest::newRow("watched person, pinned") << 2 << "u5" << true
        << QStringList{"View profile", "Cancel online reminder", "Unstick", "Delete session from list"};
    QTest::newRow("own group") << 3 << "G1" << false
        << QStringList{"View group profile", "Modify group card", "Groupmsg setting>", "Rename group",
                       "Modify group head", "Message log", "-", "Disband group", "Stick",
                       "Delete session from list"};
    QTest::newRow("other group") << 3 << "G2" << false
        << QStringList{"View group profile", "Modify group card", "Groupmsg setting>", "Message log", "-",
                       "Exit group", "Stick", "Delete session from list"};
    QTest::newRow("discussion") << 3 << "D1" << false
        << QStringList{"View discussion group profile", "Discussion groupmsg setting>", "Modify theme",
                       "Message log", "-", "Exit discuss group", "Stick", "Delete session from list"};
    QTest::newRow("bulk") << 4 << "B1" << false
        << QStringList{"Send again", "Stick", "Delete session from list"};
}

void TestRecentTab::contextMenus()
{
    QFETCH(int, type);
    QFETCH(QString, id);
    QFETCH(bool, pinned);
    QFETCH(QStringList, expected);

    // The users are stored first, so that the lookups after them have something to find.
    DirectoryFixture::insertUser("u1", "Anna");
    DirectoryFixture::insertUser("u5", "Ben");
    m_fixture->manager->getPersonData("u1");
    m_fixture->manager->getPersonData("u5");
    Packet config(Command::GetUserConfig);
    config.setParameters({"contact", app()->loginValues().userId});
    // The ids each end with a semicolon, then a line break and a number follow. The packet is
    // handed straight to the application, as if the server had answered.
    config.setBody("u5;u7;\r\n0");
    app()->handleCmdGetUserConfigPacket(&config);

    makeTab();
    BaseNode *node = recent()->updateItem(RecentManager::Type(type - 2), id);
    QVERIFY(node);
    recent()->setTop(node, pinned);
    // Taken after setTop, which may move the row and so make an earlier index point elsewhere.
    const QModelIndex index = model()->getIndexByNode(node);
    std::unique_ptr<QMenu> menu(m_tab->contextMenu(index));
    QCOMPARE(entries(menu.get()), expected);

    // An invalid index stands for a click beside the rows, where only the entry for the whole list
    // makes sense.
    std::unique_ptr<QMenu> empty(m_tab->contextMenu(QModelIndex()));
    QCOMPARE(entries(empty.get()), QStringList{"Clear chat list"});
}

void TestRecentTab::onlineReminderToggles()
{
    DirectoryFixture::insertUser("u1", "Anna");
    m_fixture->manager->getPersonData("u1");
    VelApplication *app = runningApp();
    Packet config(Command::GetUserConfig);
    config.setParameters({"contact", app->loginValues().userId});
    config.setBody("u1;u7;\r\n3");
    app->handleCmdGetUserConfigPacket(&config);
    QCOMPARE(app->onlineReminderList(), (QStringList{"u1", "u7"}));

    makeTab();
    // Opens u1 and makes its row the current one, which the menus below are built for.
    m_tab->setCurrentChat(BaseNode::Person, "u1");
    PacketRecorder wire(app->socket());
    std::unique_ptr<QMenu> menu(m_tab->contextMenu(m_tab->view()->currentIndex()));
    entry(menu.get(), "Cancel online reminder")->trigger();
    QList<Packet> sent = wire.sent(Command::SetUserConfig);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.at(0).parameterAt(0), QStringLiteral("contact"));
    // The whole list goes back, not just the change: u1 is taken out, u7 stays, and the 3 after
    // the line break is returned as it came.
    QCOMPARE(sent.at(0).body(), QByteArray("u7;\r\n3"));
    // Until the server's list comes back, the menu offers the same.
    std::unique_ptr<QMenu> again(m_tab->contextMenu(m_tab->view()->currentIndex()));
    QVERIFY(entry(again.get(), "Cancel online reminder"));
}

void TestRecentTab::stickAndDelete()
{
    recent()->updateItem(at(1), RecentManager::Person, "M1", "u1", "hi", 0);
    recent()->updateItem(at(2), RecentManager::Person, "M2", "u2", "ho", 0);
    makeTab();
    m_tab->setCurrentChat(BaseNode::Person, "u1");
    std::unique_ptr<QMenu> menu(m_tab->contextMenu(m_tab->view()->currentIndex()));
    entry(menu.get(), "Stick")->trigger();
    // u2 is newer and would be first. Sticking puts u1 above it regardless of time.
    QCOMPARE(model()->index(0, 0).data(IdRole).toString(), QStringLiteral("u1"));
    QVERIFY(model()->index(0, 0).data(AlwaysTopRole).toBool());

    // The current index has followed u1 to its new place, so this second menu is again the one of
    // u1.
    std::unique_ptr<QMenu> second(m_tab->contextMenu(m_tab->view()->currentIndex()));
    entry(second.get(), "Delete session from list")->trigger();
    QVERIFY(!recent()->getNode(RecentManager::Person, "u1"));
    QVERIFY(!m_tab->getPersonDialog("u1"));

    // Called without a menu, the entries do nothing.
    m_tab->onDeleteSession();
    QCOMPARE(model()->rowCount(), 1);
    // Clearing the list depends on no chosen row, so this call does remove u2.
    m_tab->onDeleteAllSession();
    QCOMPARE(model()->rowCount(), 0);
}

VEL_APP_TEST_MAIN(TestRecentTab)
#include "tst_recenttab.moc"
