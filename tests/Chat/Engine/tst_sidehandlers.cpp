// The message engine's side traffic fed with fabricated server packets: read
// receipts with their toast, reads on another device, bulk replies,
// verification messages, withdrawal notices and the custom emoticon list.
#include "Chat/Bulk/bulkchatwidget.h"
#include "Chat/Engine/chatmanager.h"
#include "Chat/Engine/readstatehandler.h"
#include "Chat/Engine/withdrawalhandler.h"
#include "Chat/groupchatdialog.h"
#include "Chat/personchatdialog.h"
#include "Chat/verifychatdialog.h"
#include "Data/appsettings.h"
#include "Data/baserecentnode.h"
#include "Data/datamanager.h"
#include "Data/persondata.h"
#include "Data/recentmanager.h"
#include "Data/recentmodel.h"
#include "Group/Engine/groupmanager.h"
#include "Network/commonsocket.h"
#include "Network/fieldbounds.h"
#include "Network/messagestate.h"
#include "Tool/noticeopenmsgdialog.h"
#include "Workstation/maindialog.h"
#include "Workstation/shownewmessagetipwidget.h"
#include "Workstation/tabwidget_recent.h"
#include "support/testtime.h"
#include "support/directoryfixture.h"
#include "support/navigatorfixture.h"
#include "support/packetfields.h"
#include "support/packetrecorder.h"
#include "support/queryvalue.h"
#include "support/recenttab.h"
#include "support/loggedwarnings.h"
#include "support/statementcount.h"

#include <QApplication>
#include <QDomDocument>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// A fixed moment on 3 June 2024 at 10:00. The chat manager's clock is set to it, and cases derive
// other times from it, so expected texts such as 10:00:30 for base plus 30 seconds hold on
// whatever day the tests run.
const QDateTime base(QDate(2024, 6, 3), QTime(10, 0));

// Reads a single number, either a COUNT(*) or an integer column such as Msg_State. toInt gives 0
// for a null value, and 0 is also the stored state of a read message, so cases that expect 0 store
// the row first.
int count(const QString &sql, const QVariantList &binds = {})
{
    return queryValue(sql, binds).toInt();
}

// Builds a packet the way the server would push it: positional parameters first, then named
// properties. Values are turned into strings, and since a QVariantMap iterates by key, properties
// are added in key order and not in the order a case writes them.
Packet push(Command command, const QStringList &parameters, const QVariantMap &properties = {})
{
    Packet packet(command);
    packet.setParameters(parameters);
    for (auto it = properties.constBegin(); it != properties.constEnd(); ++it)
        packet.addProperty(it.key(), it.value().toString());
    return packet;
}

} // namespace

// Qt Test runs the private slots as cases: initTestCase once at the start, init and cleanup around
// each data row, and a slot ending in _data to fill the table of its namesake. One database,
// conversation list and panel serve all the cases, so a case works with ids of its own or compares
// against counts taken beforehand. A case feeds a packet, then checks the stored rows, the open
// page, the conversation list, the toast and the packets sent in reply.
class TestSideHandlers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void readReceipts_data();
    void readReceipts();
    void bulkReceipt();
    void receiptsForMessagesNotSentChangeNothing_data();
    void receiptsForMessagesNotSentChangeNothing();
    void receiptBurstIsTakenInTurns();
    void readToastRestartsItsClose();
    void readElsewhere_data();
    void readElsewhere();

    void bulkSent();
    void bulkReaders_data();
    void bulkReaders();

    void verification_data();
    void verification();
    void verificationPushedAgainIsKeptOnce();
    void verificationAnswers_data();
    void verificationAnswers();

    void withdrawals_data();
    void withdrawals();
    void groupWithdrawalDropsThePinnedBar();
    void floodsOfUnknownIdsAreTakenInTurns();
    void floodsPastTheWaitingBound();

    void emoticonList();
    void emoticonAnswers();

private:
    tabWidget_Recent *tab() const { return recentTab(); }
    RecentManager *recent() const { return m_fixture->manager->recentManager(); }
    // The list hands out general nodes; this gives the conversation's own node, with its unread
    // count and last text. The result can be null when the conversation is not listed, so cases
    // list it with updateItem or open it before they read a field.
    BaseRecentNode *node(RecentManager::Type type, const QString &id) const
    {
        return RecentModel::recentNode(recent()->getNode(type, id));
    }
    // Takes the packet by value, so the manager works on a copy that ends with the call. A case
    // can therefore feed the same packet twice, or change its body and feed it again.
    void feed(Packet packet) { m_chat->getPacket(&packet, nullptr); }
    // The friend verification page opens from its listed conversation.
    void openVerifyPage()
    {
        // Seeded with no unread messages, and just when the row is not there yet, so the unread
        // count left by earlier cases stays as it is.
        if (!node(RecentManager::Verify, "Verify#0"))
            recent()->updateItem(base, RecentManager::Verify, "seed", "Verify#0", "seed", 0);
        // As a click on its row does.
        BaseNode *row = recent()->getNode(RecentManager::Verify, "Verify#0");
        // Passes the row as the current index and an empty one as the previous, so the page opens
        // through the view's own handler and not through CreateChat.
        tab()->onViewItemActive(recent()->model()->getIndexByNode(row), QModelIndex());
    }
    // Appends a counter that is shared by all prefixes and not reset between cases, for example
    // "reader1", then "GR2", then "reader3". Data rows of one case thus do not meet each other's
    // messages in the shared database.
    QString fresh(const QString &prefix) { return prefix + QString::number(++m_ids); }
    // A group of the registry, so its conversation can be listed.
    QString freshGroup(const QString &prefix)
    {
        const QString id = fresh(prefix);
        m_fixture->manager->groupManager()->addGroup(id, "Team", "0", "u9", "site", "Nine", QString(), 0);
        return id;
    }
    // An own one-to-one message to the peer, listed and shown on its page when open.
    QString sent(const QString &peer, int msgType = 0);

    // The order of these members matters. Each object is built from references or pointers to
    // earlier ones, and members are destroyed in reverse, so the recorder and the view go before
    // the chat manager, and the manager before its connection and the fixture.
    std::unique_ptr<DirectoryFixture> m_fixture;
    std::unique_ptr<CommonSocket> m_connection;
    std::unique_ptr<ChatManager> m_chat;
    std::unique_ptr<NavigatorFixture> m_view;
    // Borrowed from m_view, which owns the panel; it is not to be deleted here and is valid as
    // long as the view lives.
    MainDialog *m_panel = nullptr;
    std::unique_ptr<PacketRecorder> m_wire;
    // The list most recently handed to the emoticon downloader. Each call replaces it and does not
    // append, so a case that expects a second call clears it first.
    QStringList m_downloads;
    int m_ids = 0;
};

void TestSideHandlers::initTestCase()
{
    m_fixture.reset(new DirectoryFixture);
    m_connection = std::make_unique<CommonSocket>();
    // The manager gets the connection as a raw pointer and the data manager by reference, so both
    // have to exist before it and outlive it.
    m_chat = std::make_unique<ChatManager>(m_fixture->login, m_connection.get(), *m_fixture->manager);
    m_view = std::make_unique<NavigatorFixture>(*m_fixture, *m_chat, *m_connection);
    QVERIFY(m_chat->openDatabase());
    recent()->readSettings();
    // With the clock frozen, times the manager takes from it do not depend on how long a case
    // runs.
    m_chat->setClock([] { return base; });
    // Downloads are recorded here in place of being started, so the emoticon cases can compare the
    // exact list of requested ids and their order.
    m_chat->setEmoticonDownloader([this](const QStringList &guids) { m_downloads = guids; });
    // These two names turn up in the expected texts, such as "Ann withdrew a message.", so
    // changing them here breaks those comparisons.
    m_fixture->manager->getPersonData("u1")->setName("Ann");
    m_fixture->manager->getPersonData("u2")->setName("Bob");

    m_panel = m_view->panel.get();
    m_panel->setCurrentTab(MainDialog::RecentTab);
    // Later cases depend on the panel being active or minimised, which means little before the
    // window system has shown the window.
    QVERIFY(QTest::qWaitForWindowExposed(m_panel));
    QVERIFY(tab());
}


void TestSideHandlers::init()
{
    // The "tips off" row of readReceipts turns this setting off; without setting it again, the
    // cases after it would see no toast.
    m_fixture->settings->setMsgReadedTipShow(true);
    m_downloads.clear();
    // Undoes the minimising done by some readReceipts rows. Whether a toast appears depends on the
    // panel being active, so each row waits here until it really is, as activation is confirmed by
    // the window system some time after the request.
    m_panel->showNormal();
    QApplication::setActiveWindow(m_panel);
    QTRY_VERIFY(m_panel->isActiveWindow());
    // A new recorder for each row, so the packet counts in a case start from zero.
    m_wire.reset(new PacketRecorder(&m_view->connection));
}

void TestSideHandlers::cleanup()
{
    // A case's acknowledgements leave before the next one records the wire.
    QTRY_VERIFY(!m_chat->isStoring());
    // The recorder is dropped after the storing has ended, so late acknowledgements still go to
    // the case that caused them.
    m_wire.reset();
    // The toast is reached through a static pointer and outlives a case. Left visible, it would
    // make the next case's check for "no toast" fail.
    if (NoticeOpenMsgDialog::m_dialog)
        NoticeOpenMsgDialog::m_dialog->hide();
    // Objects released with deleteLater are destroyed now, so that none of them lingers into the
    // next case.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Stores the message as own and unread and returns its id, which the caller puts into a receipt.
// The page is shown the message just when it is already open, so a case that checks the page has
// to call CreateChat before this.
QString TestSideHandlers::sent(const QString &peer, int msgType)
{
    const QString msgId = ChatManager::newId();
    m_chat->addLog({peer, msgId, base, "<VMF/>", "subject", true, ChatManager::Unread, msgType, peer, "", 0, "", 0});
    if (PersonChatDialog *page = tab()->getPersonDialog(peer))
        page->displaySendMessage(0, msgId, base, "<VMF/>", ChatManager::Unread, false, 0, false);
    return msgId;
}

// --- read receipts -----------------------------------------------------------------

void TestSideHandlers::readReceipts_data()
{
    // A toast is expected when tips are on and the reader's page is not in front of the user,
    // either because it is closed or because the panel is minimised. The last row has a closed
    // page and a minimised panel, which would give a toast, so it shows that the setting wins.
    QTest::addColumn<bool>("pageOpen");
    QTest::addColumn<bool>("background");
    QTest::addColumn<bool>("tipsOn");
    QTest::addColumn<bool>("toast");
    QTest::newRow("page open, panel active") << true << false << true << false;
    QTest::newRow("page open, panel minimised") << true << true << true << true;
    QTest::newRow("page closed, panel active") << false << false << true << true;
    QTest::newRow("tips off") << false << true << false << false;
}

// Follows one receipt through all it touches: the stored state, the message on the page, the toast
// and the acknowledgement. A second receipt, from somebody who is not the partner, then shows
// which of these still happen.
void TestSideHandlers::readReceipts()
{
    QFETCH(bool, pageOpen);
    QFETCH(bool, background);
    QFETCH(bool, tipsOn);
    QFETCH(bool, toast);
    m_fixture->settings->setMsgReadedTipShow(tipsOn);
    if (NoticeOpenMsgDialog::m_dialog)
        NoticeOpenMsgDialog::m_dialog->hide();
    const QString peer = fresh("reader");
    m_fixture->manager->getPersonData(peer)->setName("Ann");
    // Opened before the message is sent, because sent() adds the message to the page only when it
    // finds one.
    if (pageOpen)
        tab()->CreateChat(BaseNode::Person, peer);
    const QString msgId = sent(peer);
    if (background) {
        m_panel->showMinimized();
        // Minimising is carried out by the window system, so the receipt waits until the panel
        // reports it; fed earlier, it would still meet an active panel.
        QTRY_VERIFY(m_panel->isMinimized());
    }
    // The 59 seconds are there on purpose: the toast is expected to show 09:30, so the time is cut
    // to the minute and not rounded up to 09:31.
    const QDateTime opened(QDate(2024, 6, 4), QTime(9, 30, 59));
    feed(push(Command::ReadReceipt, {msgId, peer},
              {{"subject", "the subject"}, {"opendate", micro(opened, 999)}, {"ack", "A1"}, {"ackparam", "P1"}}));

    // Read straight after the feed, with no waiting: the new state is already visible to a query
    // in the same turn, although the commit, and with it the acknowledgement, comes later. State 0
    // is read and 1 is unread.
    QCOMPARE(count("SELECT Msg_State FROM vel_Msg WHERE Msg_ID = ?", {msgId}), 0);
    if (pageOpen) {
        PersonChatDialog *page = tab()->getPersonDialog(peer);
        QCOMPARE(page->messages().last().msgId, msgId);
        QCOMPARE(page->messages().last().state, int(ChatManager::Read));
    }
    NoticeOpenMsgDialog *dialog = NoticeOpenMsgDialog::m_dialog;
    // The pointer may be null if no toast was created so far, which counts as no toast just as a
    // hidden one does.
    QCOMPARE(dialog && dialog->isVisible(), toast);
    if (toast) {
        QCOMPARE(dialog->text(), QStringLiteral("Ann openMsg"));
        QCOMPARE(dialog->timeText(), QStringLiteral("2024-06-04 09:30"));
        QCOMPARE(dialog->subject(), QStringLiteral("the subject"));
        QCOMPARE(dialog->parentWidget(), m_panel);
        // QRect::right() is the last column inside the rectangle. On a screen 1920 wide starting
        // at 0 it is 1919, so the toast starts at 1664, covers 252 columns up to 1915 and leaves 4
        // free at the edge. It starts 90 below the top.
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QCOMPARE(dialog->geometry(), QRect(screen.right() - 255, screen.top() + 90, 252, 120));
    }
    // Acknowledged once the rows are committed, after this turn.
    QTRY_VERIFY(!m_chat->isStoring());
    // The acknowledgement carries back the receipt's "ack" and "ackparam" values, in that order,
    // as its two parameters.
    const QList<Packet> acks = m_wire->sent(Command::MessageAcknowledge);
    QCOMPARE(acks.size(), 1);
    QCOMPARE(acks.first().parameters(), (QStringList{"A1", "P1"}));

    // A reader who is not the message's partner changes nothing.
    const QString other = sent(peer);
    feed(push(Command::ReadReceipt, {other, "u2"}, {{"ack", "A2"}, {"ackparam", "P2"}}));
    QCOMPARE(count("SELECT Msg_State FROM vel_Msg WHERE Msg_ID = ?", {other}), 1);
    QTRY_VERIFY(!m_chat->isStoring());
    QCOMPARE(m_wire->sent(Command::MessageAcknowledge).size(), 2);
}

// A receipt for a message sent to several people marks one receiver as having read it and leaves
// the others in the unread list.
void TestSideHandlers::bulkReceipt()
{
    const QString bulkId = ChatManager::newId();
    // A bulk message is stored under the user's own id "me" with message type 1, and its receivers
    // stand in one field, separated by semicolons.
    m_chat->addLog({"me", bulkId, base, "<VMF/>", "bulk subject", true, ChatManager::Unread, 1, "u1;u2", "", 0, "", 0});
    tab()->CreateChat(BaseNode::Bulk, bulkId);
    BulkChatWidget *page = tab()->getBulkDialog(bulkId);
    QVERIFY(page);
    // Fills the page's receiver list. The receipt divides these names between readers() and
    // unreadReceivers(), so the list has to be there before it arrives.
    page->initSendUserListViewByResend("u1;u2");
    page->finishEdit();
    feed(push(Command::ReadReceipt, {bulkId, "u2"}, {{"subject", "bulk subject"}}));
    QCOMPARE(page->readers(), QStringList{"u2"});
    QCOMPARE(page->unreadReceivers(), QStringList{"u1"});
    // One reader is enough to turn the stored message to read: the state is 0 although "u1" has
    // not opened it.
    QCOMPARE(count("SELECT Msg_State FROM vel_Msg WHERE Msg_ID = ?", {bulkId}), 0);
    // The page is open and the panel active: no toast.
    QVERIFY(!NoticeOpenMsgDialog::m_dialog || !NoticeOpenMsgDialog::m_dialog->isVisible());
}

void TestSideHandlers::receiptsForMessagesNotSentChangeNothing_data()
{
    // Two ways in which an id is not one of the user's sent messages: no row has it, or its row
    // belongs to a message that came from the very person the receipt names.
    QTest::addColumn<bool>("stored");
    QTest::newRow("never stored") << false;
    QTest::newRow("received from the reader") << true;
}

// Such a receipt must show no toast and leave the stored state alone. The peer in the receipt
// matches the row's partner, so in the stored case it is the message's direction that rules it
// out.
void TestSideHandlers::receiptsForMessagesNotSentChangeNothing()
{
    QFETCH(bool, stored);
    const QString peer = fresh("reader");
    const QString msgId = ChatManager::newId();
    if (stored)
        m_chat->addLog({peer, msgId, base, "<VMF/>", "theirs", false, ChatManager::Unread, 0, "", "", 0, "", 0});
    feed(push(Command::ReadReceipt, {msgId, peer}, {{"subject", "not yours"}, {"ack", "A"}, {"ackparam", "P"}}));
    QVERIFY(!NoticeOpenMsgDialog::m_dialog || !NoticeOpenMsgDialog::m_dialog->isVisible());
    if (stored)
        QCOMPARE(count("SELECT Msg_State FROM vel_Msg WHERE Msg_ID = ?", {msgId}), int(ChatManager::Unread));
    // Still acknowledged, so the server does not push it again.
    QTRY_VERIFY(!m_chat->isStoring());
    QCOMPARE(m_wire->sent(Command::MessageAcknowledge).size(), 1);
}

// Covers the limit on how many receipts one turn of the event loop handles, the toast during a
// burst, and the number of statements spent on each receipt.
void TestSideHandlers::receiptBurstIsTakenInTurns()
{
    // Receipts for more own messages than a turn takes, arriving in one
    // turn, each with a long subject.
    const int burst = 2 * FieldBounds::ReceiptsPerTurn + 1;
    const QString peer = fresh("reader");
    // The trailing dash keeps the LIKE pattern of readCount to this case's ids: "RB5-%" does not
    // match an id such as "RB51-0", which "RB5%" would.
    const QString prefix = fresh("RB") + QLatin1Char('-');
    for (int i = 0; i < burst; ++i)
        m_chat->addLog({peer, prefix + QString::number(i), base, "<VMF/>", "mine", true, ChatManager::Unread, 0, peer,
                        "", 0, "", 0});
    // The inserts have to be finished before the statement counter is created below, or they could
    // be counted as the cost of the receipts.
    QTRY_VERIFY(!m_chat->isStoring());
    // As long as the subject bound by itself, so with "subject 0 " in front the text is 10
    // characters over it. The toast is expected to show it cut to exactly the bound.
    const QString pad(FieldBounds::Subject, QLatin1Char('w'));
    const auto readCount = [&] {
        return count("SELECT COUNT(*) FROM vel_Msg WHERE Msg_ID LIKE ? AND Msg_State = ?",
                     {prefix + QLatin1Char('%'), int(ChatManager::Read)});
    };
    StatementCount statements;
    // The loop does not return to the event loop, so all the receipts fall into one turn and the
    // share can be checked exactly after it.
    for (int i = 0; i < burst; ++i)
        feed(push(Command::ReadReceipt, {prefix + QString::number(i), peer},
                  {{"subject", QStringLiteral("subject %1 ").arg(i) + pad}}));
    // This turn took its share and showed one toast, the first.
    QCOMPARE(readCount(), FieldBounds::ReceiptsPerTurn);
    NoticeOpenMsgDialog *dialog = NoticeOpenMsgDialog::m_dialog;
    QVERIFY(dialog && dialog->isVisible());
    QVERIFY(dialog->subject().startsWith(QStringLiteral("subject 0 ")));
    QCOMPARE(dialog->subject().size(), FieldBounds::Subject);
    // The next turns take the rest; the toast ends on the newest.
    QTRY_COMPARE(readCount(), burst);
    // The last receipt fed has number burst - 1. Seeing its subject shows that the same toast was
    // updated as the later turns ran.
    QTRY_VERIFY(dialog->subject().startsWith(QStringLiteral("subject %1 ").arg(burst - 1)));
    // A receipt costs its lookup and its change, whatever its subject.
    QVERIFY2(statements.count() <= 3 * burst, qPrintable(QString::number(statements.count())));
}

// Calls the toast directly, without a receipt, to check that a second notice reuses the visible
// dialog and gives it the full display time again.
void TestSideHandlers::readToastRestartsItsClose()
{
    NoticeOpenMsgDialog::showNoticeOpenMsgDialog(m_view->host, BaseNode::Person, "u1", "Ann", "one", base);
    NoticeOpenMsgDialog *dialog = NoticeOpenMsgDialog::m_dialog;
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->closeTimer()->interval(), NoticeOpenMsgDialog::ShowMsecs);
    // Some time has to pass first. If the remaining time were still the full time, the restarted
    // timer could not have more left and the comparison below would fail.
    QTRY_VERIFY(dialog->closeTimer()->remainingTime() < NoticeOpenMsgDialog::ShowMsecs);
    const int left = dialog->closeTimer()->remainingTime();
    NoticeOpenMsgDialog::showNoticeOpenMsgDialog(m_view->host, BaseNode::Person, "u2", "Bob", "two", base);
    // One timer, started again: the second toast gets its whole time.
    QCOMPARE(NoticeOpenMsgDialog::m_dialog.data(), dialog);
    QVERIFY(dialog->closeTimer()->remainingTime() > left);
    QCOMPARE(dialog->text(), QStringLiteral("Bob openMsg"));
    QCOMPARE(dialog->findChildren<QTimer *>().size(), 1);
    // Closes the toast without waiting for the display time. QTimer::timeout is a private signal
    // that code outside the class cannot emit, so it is invoked by name; the cast is needed
    // because closeTimer() gives a const pointer.
    QMetaObject::invokeMethod(const_cast<QTimer *>(dialog->closeTimer()), "timeout");
    QVERIFY(!dialog->isVisible());
}

void TestSideHandlers::readElsewhere_data()
{
    // Operation 1 marks the message as read on another device, and 3 has to be ignored. Both are
    // tried for a person and for a group, which use different commands and tables.
    QTest::addColumn<bool>("group");
    QTest::addColumn<int>("operation");
    QTest::addColumn<bool>("applied");
    QTest::newRow("person") << false << 1 << true;
    QTest::newRow("person, ignored") << false << 3 << false;
    QTest::newRow("group") << true << 1 << true;
    QTest::newRow("group, ignored") << true << 3 << false;
}

// Feeds two notices that name the same conversation, one for a message stored there and one for a
// message stored in another conversation, so the second must leave its row alone.
void TestSideHandlers::readElsewhere()
{
    QFETCH(bool, group);
    QFETCH(int, operation);
    QFETCH(bool, applied);
    const QString chatId = group ? freshGroup("GR") : fresh("peer");
    const QString msgId = ChatManager::newId();
    const QString elsewhere = ChatManager::newId();
    const RecentManager::Type type = group ? RecentManager::Group : RecentManager::Person;
    if (group) {
        m_chat->addGroupLog(chatId, "Team", msgId, base, "<VMF/>", "s", false, ChatManager::Unread, "u1", "Ann", 0, 0, 0);
        m_chat->addGroupLog("OTHER", "Team", elsewhere, base, "<VMF/>", "s", false, ChatManager::Unread, "u1", "Ann", 0,
                           0, 0);
    } else {
        m_chat->addLog({chatId, msgId, base, "<VMF/>", "s", false, ChatManager::Unread, 0, "me", "", 0, "", 0});
        m_chat->addLog({"someone-else", elsewhere, base, "<VMF/>", "s", false, ChatManager::Unread, 0, "me", "", 0, "", 0});
    }
    // The unread count is set to 3 although one message was stored. After the notice it is
    // expected to be 0, which shows that the whole count is cleared and not lowered by one for
    // each message.
    recent()->updateItem(base, type, msgId, chatId, "s", 3);
    QCOMPARE(node(type, chatId)->unreadCount, 3);

    const QString table = group ? "vel_Msg_Group" : "vel_Msg";
    // The two commands place their parameters differently: the group form starts with the group id
    // and has the operation last, the person form starts with the message id. The group id is sent
    // in lower case while the stored one has capitals, so ids must match regardless of case.
    auto notice = [&](const QString &id) {
        return group ? push(Command::GroupReadElsewhere, {chatId.toLower(), "x", id, QString::number(operation)}, {{"ack", "A"}, {"ackparam", "P"}})
                     : push(Command::ReadElsewhere, {id, QString::number(operation), chatId}, {{"ack", "A"}, {"ackparam", "P"}});
    };
    feed(notice(msgId));
    // A message of another conversation is not touched.
    feed(notice(elsewhere));
    // A message read on another device gets state 4, which differs from the 0 that a read receipt
    // sets on an own message. An ignored operation leaves the row at 1, unread.
    QCOMPARE(count(QStringLiteral("SELECT Msg_State FROM %1 WHERE Msg_ID = ?").arg(table), {msgId}), applied ? 4 : 1);
    QCOMPARE(count(QStringLiteral("SELECT Msg_State FROM %1 WHERE Msg_ID = ?").arg(table), {elsewhere}), 1);
    QCOMPARE(node(type, chatId)->unreadCount, applied ? 0 : 3);
    // Acknowledged once the rows are committed, after this turn.
    QTRY_VERIFY(!m_chat->isStoring());
    // With operation 1 both notices are acknowledged, also the one that changed nothing because
    // its message belongs elsewhere. With operation 3 neither is.
    QCOMPARE(m_wire->sent(Command::MessageAcknowledge).size(), applied ? 2 : 0);
}

// --- bulk replies ------------------------------------------------------------------

void TestSideHandlers::bulkSent()
{
    // The message is stored as still being sent, and its page is composing until the server's
    // reply names this id.
    const QString bulkId = ChatManager::newId();
    m_chat->addLog({"me", bulkId, base, "<VMF/>", "bulk subject", true, ChatManager::Sending, 1, "u1;u2", "", 0, "", 0});
    tab()->CreateChat(BaseNode::Bulk, bulkId);
    BulkChatWidget *page = tab()->getBulkDialog(bulkId);
    page->initSendUserListViewByResend("u1;u2");
    QVERIFY(page->isComposing());

    // Neither "220" nor an empty string is the id of a message, so these replies must not end the
    // composing, and the count at the end shows that they ask for no reader list either.
    feed(push(Command::BulkSend, {"220", micro(base)}));
    feed(push(Command::BulkSend, {"", micro(base)}));
    QVERIFY(page->isComposing());

    // The stored time moves from 10:00:00 to the server's 10:00:30. The column keeps milliseconds,
    // so the expected text ends in ".000" and the 999 passed to micro leaves no trace.
    const QDateTime server = base.addSecs(30);
    feed(push(Command::BulkSend, {bulkId, micro(server, 999)}));
    QVERIFY(!page->isComposing());
    QCOMPARE(queryValue("SELECT Send_Time FROM vel_Msg WHERE Msg_ID = ?", {bulkId}).toString(),
             server.toString("yyyy-MM-dd hh:mm:ss.zzz"));
    // The reply sets the time but not the state, which stays at Sending.
    QCOMPARE(count("SELECT Msg_State FROM vel_Msg WHERE Msg_ID = ?", {bulkId}), int(ChatManager::Sending));
    QCOMPARE(node(RecentManager::Bulk, bulkId)->lastText, QStringLiteral("bulk subject"));
    // Only the sent message's reader list is asked for.
    QCOMPARE(m_wire->sent(Command::BulkReaders).size(), 1);
    QCOMPARE(m_wire->all().size(), 1);
}

void TestSideHandlers::bulkReaders_data()
{
    // The first list has an empty piece in the middle and one at the end, and both have to be
    // skipped, leaving two readers. With kind 0 the names in the body are not taken at all.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QStringList>("readers");
    QTest::newRow("two of three") << 1 << "u1;;u3;" << QStringList{"u1", "u3"};
    QTest::newRow("kind 0") << 0 << "u1;u3" << QStringList();
}

void TestSideHandlers::bulkReaders()
{
    QFETCH(int, kind);
    QFETCH(QString, list);
    QFETCH(QStringList, readers);
    const QString bulkId = ChatManager::newId();
    // The names travel in the packet's body, separated by semicolons, while the message id and the
    // kind are parameters.
    Packet reply = push(Command::BulkReaders, {bulkId, QString::number(kind)});
    reply.setBody(list.toUtf8());
    feed(reply); // page closed: dropped
    m_chat->addLog({"me", bulkId, base, "<VMF/>", "s", true, ChatManager::Read, 1, "u1;u2;u3", "", 0, "", 0});
    tab()->CreateChat(BaseNode::Bulk, bulkId);
    BulkChatWidget *page = tab()->getBulkDialog(bulkId);
    page->initSendUserListViewByResend("u1;u2;u3");
    page->finishEdit();
    feed(reply);
    // Read apart from the window's thread.
    QTRY_COMPARE(page->readers(), readers);
}

// --- verification ------------------------------------------------------------------

void TestSideHandlers::verification_data()
{
    // A request takes its text from "desc" and a rejection takes it from "reason". The sender
    // column is 0 for somebody else's request and 1 when the entry concerns the user's own. The
    // apostrophe and quotes in the request text would break a statement that was put together from
    // strings.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("replyStatus");
    QTest::addColumn<QString>("listText"); // empty: nothing recorded
    QTest::addColumn<QString>("content");
    QTest::addColumn<int>("sender");
    QTest::newRow("request") << "NIVU" << "" << "Ann want to add you as a friend" << "It's me, 'Ann'" << 0;
    QTest::newRow("rejection") << "NIVR" << "1" << "Ann rejected your friend request" << "busy" << 1;
    QTest::newRow("acceptance is not kept") << "NIVR" << "0" << "" << "" << 0;
    QTest::newRow("other kind") << "XXXX" << "" << "" << "" << 0;
}

// Feeds one verification message and checks the stored row, the list entry and the page. An
// accepted request and an unknown kind have to leave no row and no page entry, yet they are
// acknowledged like the others.
void TestSideHandlers::verification()
{
    QFETCH(QString, kind);
    QFETCH(QString, replyStatus);
    QFETCH(QString, listText);
    QFETCH(QString, content);
    QFETCH(int, sender);
    openVerifyPage();
    VerifyChatDialog *page = tab()->getVerifyDialog("Verify#0");
    QVERIFY(page);
    // Another conversation is opened after the verification page, so the new entry arrives while
    // the user is looking at something else and is expected to raise the unread count.
    tab()->CreateChat(BaseNode::Person, "u2");
    // All the rows of this case share one verification conversation and page, so the counts are
    // compared with what was there before and not with fixed numbers.
    const int unreadBefore = node(RecentManager::Verify, "Verify#0")->unreadCount;
    const int entriesBefore = page->entries().size();
    const QString msgId = ChatManager::newId();
    // Each row sends both "desc" and "reason", so the stored content also proves that the right
    // one of the two was chosen for the kind.
    feed(push(Command::Verification, {kind, msgId, "u1", "Ann", micro(base, 7)},
              {{"groupid", "cat1"}, {"desc", "It's me, 'Ann'"}, {"reason", "busy"}, {"replystatus", replyStatus},
               {"ack", "A"}, {"ackparam", "P"}}));

    const bool kept = !listText.isEmpty();
    QCOMPARE(count("SELECT COUNT(*) FROM vel_Msg_Verify WHERE Msg_ID = ?", {msgId}), kept ? 1 : 0);
    if (kept) {
        QCOMPARE(queryValue("SELECT Msg_Content FROM vel_Msg_Verify WHERE Msg_ID = ?", {msgId}).toString(), content);
        QCOMPARE(count("SELECT Msg_Sender FROM vel_Msg_Verify WHERE Msg_ID = ? AND Msg_State = 0 AND Type = 0 "
                       "AND User_ID = 'u1' AND User_Name = 'Ann' AND Group_ID = 'cat1'",
                       {msgId}),
                 sender);
        QCOMPARE(queryValue("SELECT Send_Time FROM vel_Msg_Verify WHERE Msg_ID = ?", {msgId}).toString(),
                 base.toString("yyyy-MM-dd hh:mm:ss.zzz"));
        // The conversation and the page take the entries of a turn together.
        QTRY_COMPARE(node(RecentManager::Verify, "Verify#0")->lastText, listText);
        QCOMPARE(node(RecentManager::Verify, "Verify#0")->unreadCount, unreadBefore + 1);
        QTRY_COMPARE(page->entries().size(), entriesBefore + 1);
        // New entries go to the front of the page's list, so the one just fed is the first.
        QCOMPARE(page->entries().first().msgId, msgId);
        QCOMPARE(page->entries().first().content, content);
        QCOMPARE(page->entries().first().ownRequest, sender == 1);
    } else {
        QCOMPARE(page->entries().size(), entriesBefore);
    }
    // Acknowledged once the rows are committed, after this turn.
    QTRY_VERIFY(!m_chat->isStoring());
    QCOMPARE(m_wire->sent(Command::MessageAcknowledge).size(), 1);
}

void TestSideHandlers::verificationPushedAgainIsKeptOnce()
{
    const QString msgId = ChatManager::newId();
    const Packet request = push(Command::Verification, {"NIVU", msgId, "u2", "Bob", micro(base)}, {{"desc", "hi"}, {"ack", "A"}});
    tab()->CreateChat(BaseNode::Person, "u2");
    // Makes sure the conversation is listed, because node() is dereferenced in the next step and
    // this case can run without the page having been opened.
    recent()->updateItem(base, RecentManager::Verify, "x", "Verify#0", "x", 0);
    const int unreadBefore = node(RecentManager::Verify, "Verify#0")->unreadCount;
    feed(request);
    feed(request);
    QCOMPARE(count("SELECT COUNT(*) FROM vel_Msg_Verify WHERE Msg_ID = ?", {msgId}), 1);
    QTRY_COMPARE(node(RecentManager::Verify, "Verify#0")->unreadCount, unreadBefore + 1);
    // Acknowledged once the rows are committed, after this turn.
    QTRY_VERIFY(!m_chat->isStoring());
    // Checked again once storing has ended, so that a late second increment from the repeated push
    // would be noticed. Both pushes are acknowledged, although one row is kept.
    QCOMPARE(node(RecentManager::Verify, "Verify#0")->unreadCount, unreadBefore + 1);
    QCOMPARE(m_wire->sent(Command::MessageAcknowledge).size(), 2);
}

void TestSideHandlers::verificationAnswers_data()
{
    // An answer comes either as a verification message of kind "PIVR" or as a FriendAnswer, and
    // the first one alone is acknowledged. A reply status of "0" accepts and "1" rejects. An empty
    // first column makes the case put the message id there for a FriendAnswer; "220" takes the
    // id's place, so the entry stays new.
    QTest::addColumn<quint16>("command");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("replyStatus");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("acks");
    QTest::newRow("PIVR accepted") << commandNumber(Command::Verification) << "PIVR" << "0" << false << int(VerifyState::Accepted) << 1;
    QTest::newRow("PIVR rejected") << commandNumber(Command::Verification) << "PIVR" << "1" << false << int(VerifyState::Rejected) << 1;
    QTest::newRow("508 accepted") << commandNumber(Command::FriendAnswer) << "" << "0" << false << int(VerifyState::Accepted) << 0;
    QTest::newRow("508 rejected") << commandNumber(Command::FriendAnswer) << "" << "1" << false << int(VerifyState::Rejected) << 0;
    QTest::newRow("508 220") << commandNumber(Command::FriendAnswer) << "220" << "0" << false << int(VerifyState::New) << 0;
    QTest::newRow("508 refused") << commandNumber(Command::FriendAnswer) << "" << "0" << true << int(VerifyState::New) << 0;
}

// Stores a request first, then feeds the answer and checks that the row and the page entry end up
// in the same state.
void TestSideHandlers::verificationAnswers()
{
    QFETCH(quint16, command);
    QFETCH(QString, first);
    QFETCH(QString, replyStatus);
    QFETCH(bool, refused);
    QFETCH(int, state);
    QFETCH(int, acks);
    const QString msgId = ChatManager::newId();
    openVerifyPage();
    VerifyChatDialog *page = tab()->getVerifyDialog("Verify#0");
    feed(push(Command::Verification, {"NIVU", msgId, "u1", "Ann", micro(base)}));
    // The request is acknowledged as well. Waiting for that and then clearing the record leaves
    // just the answer's own acknowledgement to be counted.
    QTRY_VERIFY(!m_chat->isStoring());
    m_wire->clear();
    Packet answer = command == commandNumber(Command::Verification) ? push(Command::Verification, {first, msgId}, {{"replystatus", replyStatus}})
                                   : push(Command::FriendAnswer, {first.isEmpty() ? msgId : first, "u1", "x"}, {{"replystatus", replyStatus}});
    // With the error flag set, an accepting answer must have no effect: the "508 refused" row
    // carries status "0" and still expects the entry to be new.
    answer.setErrorFlag(refused ? 1 : 0);
    feed(answer);
    QCOMPARE(count("SELECT Msg_State FROM vel_Msg_Verify WHERE Msg_ID = ?", {msgId}), state);
    // The entry reaches the page a turn later, in the state the answer gave it.
    QTRY_VERIFY(!page->entries().isEmpty() && page->entries().first().msgId == msgId);
    QCOMPARE(page->entries().first().state, state);
    QTRY_VERIFY(!m_chat->isStoring());
    QCOMPARE(m_wire->sent(Command::MessageAcknowledge).size(), acks);
}

// --- withdrawals ---------------------------------------------------------------------

void TestSideHandlers::withdrawals_data()
{
    // A withdrawal counts when the withdrawer is the one who sent the message. The notice names
    // the person or says "You". The list text of a one-to-one conversation leaves the name out,
    // while that of a group keeps it.
    QTest::addColumn<bool>("group");
    QTest::addColumn<bool>("own");
    QTest::addColumn<QString>("withdrawer");
    QTest::addColumn<bool>("applied");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<QString>("listText");
    QTest::newRow("person") << false << false << "u1" << true << "Ann withdrew a message." << "Withdrew a message.";
    QTest::newRow("own person") << false << true << "me" << true << "You withdrew a message." << "Withdrew a message.";
    QTest::newRow("person, not the sender") << false << false << "u2" << false << "" << "";
    QTest::newRow("group") << true << false << "u1" << true << "Ann withdrew a message." << "Ann withdrew a message.";
    QTest::newRow("own group") << true << true << "me" << true << "You withdrew a message." << "You withdrew a message.";
    QTest::newRow("group, not the sender") << true << false << "u2" << false << "" << "";
}

// Puts one message in all the places where it can be seen, namely the table, the page, the list
// and the toast, then checks that a withdrawal replaces it in each of them, or in none when it
// does not apply.
void TestSideHandlers::withdrawals()
{
    QFETCH(bool, group);
    QFETCH(bool, own);
    QFETCH(QString, withdrawer);
    QFETCH(bool, applied);
    QFETCH(QString, notice);
    QFETCH(QString, listText);
    const QString chatId = group ? freshGroup("GW") : fresh("writer");
    m_fixture->manager->getPersonData(chatId)->setName("Ann");
    // "u1" stands for the partner who sent the message.
    if (!group && withdrawer == "u1")
        withdrawer = chatId;
    const QString msgId = ChatManager::newId();
    const RecentManager::Type type = group ? RecentManager::Group : RecentManager::Person;
    tab()->CreateChat(group ? BaseNode::Group : BaseNode::Person, chatId);
    // A group page asks for its member list and bulletin as it opens, and
    // for the profile of a sender the directory does not know.
    m_fixture->manager->getPersonData("u1");
    // Cleared after the page has opened, so the check at the end, that nothing was sent, speaks
    // about the withdrawal alone.
    m_wire->clear();
    if (group) {
        m_chat->addGroupLog(chatId, "Team", msgId, base, "<VMF/>", "s", own, ChatManager::Unread, own ? "me" : "u1",
                           "Ann", 0, 0, 0);
        tab()->getGroupDialog(chatId)->displayReceivedMessage(base, "u1", msgId, "<VMF/>", ChatManager::Unread, false,
                                                              false);
    } else {
        // An own message's receiver field may be empty: the row's partner counts.
        m_chat->addLog({chatId, msgId, base, "<VMF/>", "s", own, ChatManager::Unread, 0, own ? "" : "me", "", 0, "", 0});
        tab()->getPersonDialog(chatId)->displayReceivedMessage(msgId, base, "<VMF/>", ChatManager::Unread, false, 0,
                                                               false);
    }
    // Gives the list the text "s", which a withdrawal that does not apply must leave standing.
    recent()->updateItem(base, type, msgId, chatId, "s", 0);
    ShowNewMessageTipWidget::showNewMessageTip(m_view->host, group ? BaseNode::Group : BaseNode::Person,
                                               chatId, QPixmap(), "Ann", "s", msgId);

    // A filled "groupid" makes it a group withdrawal and an empty one a person's. The group id is
    // sent in lower case and still has to find the conversation stored with capitals.
    Packet withdrawal = push(Command::WithdrawalNotice, {"x", withdrawer, micro(base)},
                             {{"fguid", ""}, {"msgid", msgId}, {"groupid", group ? chatId.toLower() : ""}});
    feed(withdrawal);
    const QString table = group ? "vel_Msg_Group" : "vel_Msg";
    const QList<PageMessage> shown = group ? tab()->getGroupDialog(chatId)->messages()
                                           : tab()->getPersonDialog(chatId)->messages();
    if (applied) {
        // The message's row disappears under its id. In its place stands a row of the same
        // conversation with an empty id, the notice as both content and subject, and state -1.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Msg_ID = ?").arg(table), {msgId}), 0);
        QCOMPARE(queryRows(QStringLiteral("SELECT Msg_Content || '|' || Msg_Subject || '|' || Msg_State FROM %1 "
                                          "WHERE Msg_ID = '' AND %2 = ?")
                               .arg(table, group ? "Group_ID" : "User_ID"),
                           {chatId}),
                 QStringList{notice + "|" + notice + "|-1"});
        QCOMPARE(shown.last().tip, notice);
        QCOMPARE(shown.last().state, int(ChatManager::Withdrawn));
        QCOMPARE(node(type, chatId)->lastText, listText);
        // The toast tells what the conversation shows now, wrapped over its
        // lines (the last elided when the notice goes on).
        ShowNewMessageTipWidget *toast = ShowNewMessageTipWidget::m_showW;
        // Line breaks from wrapping become spaces before the comparison. If the text ends in an
        // ellipsis, the part before it must be the beginning of the notice: "You withdrew a…"
        // would pass for "You withdrew a message."
        const QString told = toast->bodyText().replace(QLatin1Char('\n'), QLatin1Char(' '));
        QVERIFY2(told == notice || (told.endsWith(QChar(0x2026)) && notice.startsWith(told.chopped(1))),
                 qPrintable(told));
    } else {
        QCOMPARE(count(QStringLiteral("SELECT Msg_State FROM %1 WHERE Msg_ID = ?").arg(table), {msgId}), 1);
        QVERIFY(shown.last().tip.isEmpty());
        QCOMPARE(node(type, chatId)->lastText, QStringLiteral("s"));
        QCOMPARE(ShowNewMessageTipWidget::m_showW->bodyText(), QStringLiteral("s"));
    }
    // The toast is static, so it is removed here to keep it out of the next row.
    ShowNewMessageTipWidget::destroy();
    // A withdrawal sends nothing back, neither an acknowledgement nor a question to the server,
    // whether it was applied or not.
    QVERIFY(m_wire->all().isEmpty());
}

// A pinned message has a flag on its row, an entry in vel_Group_Top and a bar on the page.
// Withdrawing the message has to take away the entry and the bar as well.
void TestSideHandlers::groupWithdrawalDropsThePinnedBar()
{
    const QString groupId = freshGroup("GP");
    const QString msgId = ChatManager::newId();
    tab()->CreateChat(BaseNode::Group, groupId);
    GroupChatDialog *page = tab()->getGroupDialog(groupId);
    m_chat->addGroupLog(groupId, "Team", msgId, base, "<VMF/>", "pinned", false, ChatManager::ReadElsewhere, "u1", "Ann",
                       MessageFlag::Pinned, 0, 0);
    m_chat->addGroupTop(groupId, msgId, "pinned", base, 1);
    page->addTopWidget("pinned", base, msgId);
    feed(push(Command::WithdrawalNotice, {"x", "u1", micro(base)}, {{"msgid", msgId}, {"groupid", groupId}}));
    QVERIFY(page->topBars().isEmpty());
    QCOMPARE(count("SELECT COUNT(*) FROM vel_Group_Top WHERE Group_ID = ?", {groupId}), 0);
    // Neither withdrawer nor group: nothing.
    feed(push(Command::WithdrawalNotice, {"x", "", micro(base)}, {{"msgid", msgId}}));
}

// Shows that pushes about unknown ids cost little: they are spread over turns, looked up together
// once they have waited, and change nothing.
void TestSideHandlers::floodsOfUnknownIdsAreTakenInTurns()
{
    // Receipts and withdrawals (person and group) of ids never sent or
    // stored, more than a turn takes, arriving in one turn.
    const int burst = 2 * FieldBounds::WithdrawalsPerTurn + 1;
    const QString groupId = freshGroup("GF");
    const QString peer = fresh("flood");
    // Gives the conversation a known last text, so that any effect of the flood on the list would
    // show.
    recent()->updateItem(base, RecentManager::Person, "LAST", peer, "last", 0);
    // Ends pending storing and then the current turn, so the flood starts with a full share and
    // its statements are not mixed with earlier ones.
    QTRY_VERIFY(!m_chat->isStoring());
    QCoreApplication::processEvents(); // a turn of its own
    StatementCount statements;
    for (int i = 0; i < burst; ++i) {
        const QString msgId = QStringLiteral("NEVER%1").arg(i);
        feed(push(Command::ReadReceipt, {msgId, peer}, {{"ack", "A"}, {"ackparam", "P"}}));
        feed(push(Command::WithdrawalNotice, {"x", peer, micro(base)}, {{"msgid", msgId}}));
        feed(push(Command::WithdrawalNotice, {"x", peer, micro(base)}, {{"msgid", msgId}, {"groupid", groupId}}));
    }
    // This turn took its share of each; the rest waits for the next turns.
    QCOMPARE(m_chat->waitingPushes(),
             3 * burst - FieldBounds::ReceiptsPerTurn - FieldBounds::WithdrawalsPerTurn);
    QTRY_COMPARE(m_chat->waitingPushes(), 0);
    QTRY_VERIFY(!m_chat->isStoring());
    // The first turn's share is looked up one by one; what waited for later
    // turns is looked up a hundred to a statement, not one each. Nothing
    // else changed.
    const int single = FieldBounds::ReceiptsPerTurn + FieldBounds::WithdrawalsPerTurn;
    QVERIFY2(statements.count("SELECT") <= single + (3 * burst - single) / 10,
             qPrintable(QString::number(statements.count("SELECT"))));
    QCOMPARE(statements.count("UPDATE"), 0);
    QCOMPARE(node(RecentManager::Person, peer)->lastText, QStringLiteral("last"));
    QVERIFY(!NoticeOpenMsgDialog::m_dialog || !NoticeOpenMsgDialog::m_dialog->isVisible());
    // Every receipt is still acknowledged; withdrawals never are.
    QCOMPARE(m_wire->sent(Command::MessageAcknowledge).size(), burst);
}

// Checks what happens when the waiting room itself is full: the excess is left out, the receipts
// among it stay unacknowledged, and a receipt that was turned away works when it is pushed again.
void TestSideHandlers::floodsPastTheWaitingBound()
{
#ifdef __SANITIZE_ADDRESS__
    QSKIP("600,000 pushes drain past the test's watchdog under AddressSanitizer; the plain suite runs this");
#endif
    // More receipts and withdrawals than may wait, arriving in one turn; the
    // receipt for the user's own message comes past the bound.
    const QString peer = fresh("over");
    const QString mine = sent(peer);
    QTRY_VERIFY(!m_chat->isStoring());
    QCoreApplication::processEvents(); // a turn of its own
    // What can be accepted at most: the share handled in this turn plus the receipts allowed to
    // wait. The burst goes 1000 beyond that, so some are sure to be left out.
    const int taken = FieldBounds::ReceiptsPerTurn + ReadStateHandler::ReceiptsWaiting;
    const int burst = taken + 1000;
    const int mostWaiting = ReadStateHandler::ReceiptsWaiting + WithdrawalHandler::WithdrawalsWaiting;
    LoggedWarnings warnings;
    int highest = 0;
    for (int i = 0; i < burst; ++i) {
        const QString msgId = QStringLiteral("OVER%1").arg(i);
        // The loop number serves as the "ack" value, so the acknowledgements show afterwards which
        // receipts were accepted.
        feed(push(Command::ReadReceipt, {msgId, peer}, {{"ack", QString::number(i)}, {"ackparam", "P"}}));
        feed(push(Command::WithdrawalNotice, {"x", peer, micro(base)}, {{"msgid", msgId}}));
        // Repeats of a waiting withdrawal take no room of their own.
        feed(push(Command::WithdrawalNotice, {"x", peer, micro(base)}, {{"msgid", msgId}}));
        // Sampled after each round, because the bound has to hold throughout the burst and not
        // just at its end.
        highest = qMax(highest, m_chat->waitingPushes());
    }
    feed(push(Command::ReadReceipt, {mine, peer}, {{"ack", "MINE"}, {"ackparam", "P"}}));
    QCOMPARE(highest, mostWaiting);
    // Hundreds of thousands, a bounded number a turn.
    QTRY_COMPARE_WITH_TIMEOUT(m_chat->waitingPushes(), 0, scaledMsecs(120000));
    QTRY_VERIFY_WITH_TIMEOUT(!m_chat->isStoring(), scaledMsecs(30000));

    // Those within the bound are acknowledged, the others are not: the
    // server keeps them and sends them again.
    // (The turn the burst came in may have taken some of its share before.)
    QList<Packet> acks = m_wire->sent(Command::MessageAcknowledge);
    // The lower limit is what may wait and the upper one adds a full turn's share. An exact number
    // cannot be asked for, since part of that share may have been used before the burst.
    QVERIFY2(acks.size() > ReadStateHandler::ReceiptsWaiting && acks.size() <= taken,
             qPrintable(QString::number(acks.size())));
    // Acknowledgements keep the order of arrival and start at 0, so the last one's number is one
    // less than their count: five of them would end with "4". A gap would make the number larger.
    QCOMPARE(acks.last().parameterAt(0), QString::number(acks.size() - 1));
    // The receipt for the user's own message came after the room was full, so the message is still
    // unread here.
    QCOMPARE(count("SELECT Msg_State FROM vel_Msg WHERE Msg_ID = ?", {mine}), int(ChatManager::Unread));
    // Said once per burst, not once a push.
    QCOMPARE(warnings.containing("read receipts left unacknowledged").size(), 1);
    QCOMPARE(warnings.containing("withdrawal notices left out").size(), 1);

    // The same receipt again, now that nothing is waiting: this time it is applied and
    // acknowledged.
    feed(push(Command::ReadReceipt, {mine, peer}, {{"ack", "MINE"}, {"ackparam", "P"}}));
    QTRY_COMPARE(count("SELECT Msg_State FROM vel_Msg WHERE Msg_ID = ?", {mine}), int(ChatManager::Read));
    QTRY_VERIFY(!m_chat->isStoring());
    acks = m_wire->sent(Command::MessageAcknowledge);
    QCOMPARE(acks.last().parameterAt(0), QStringLiteral("MINE"));
}

// --- custom emoticons ----------------------------------------------------------------

void TestSideHandlers::emoticonList()
{
    // The folder and whatever is left in it are removed when the case ends.
    QTemporaryDir folder;
    const QString kept = folder.filePath("kept.png");
    const QString empty = folder.filePath("empty.png");
    QFile file(kept);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("PNG");
    file.close();
    QFile blank(empty);
    QVERIFY(blank.open(QIODevice::WriteOnly));
    blank.close();
    // Four records that differ in their file: one with content, one that is empty, one whose path
    // leads to no file, and one without a path. The first alone needs no download.
    m_chat->addFaceLog("KEPT", "1", kept, base);
    m_chat->addFaceLog("EMPTY", "2", empty, base);
    m_chat->addFaceLog("GONE", "3", folder.filePath("gone.png"), base);
    m_chat->addFaceLog("WAITING", "4", "", base);

    Packet list(Command::GetFaces);
    list.setParameters({"0"});
    // The guid is in "s2" and the id in "s1". "kept" is in lower case and has to match the stored
    // "KEPT", the element x is not an emoticon entry and is passed over, and "NEW" has no record
    // yet.
    list.setBody(QStringLiteral("<l><f s1=\"1\" s2=\"kept\" s5=\"1\"/><f s1=\"2\" s2=\"EMPTY\"/>"
                                "<f s1=\"3\" s2=\"GONE\"/><x s1=\"9\" s2=\"OTHER\"/>"
                                "<f s1=\"5\" s2=\"NEW\" s5=\"%1\"/></l>")
                     .arg(micro(base))
                     .toUtf8());
    feed(list);
    QCOMPARE(queryValue("SELECT File_Path FROM vel_User_Face WHERE Face_Guid = 'KEPT'").toString(), kept);
    QVERIFY(QFile::exists(kept));
    // The empty file is deleted, so that it does not pass for a downloaded picture, while the file
    // with content stays on disk under its recorded path.
    QVERIFY(!QFile::exists(empty));
    QCOMPARE(queryValue("SELECT Face_Id || '|' || Add_Time FROM vel_User_Face WHERE Face_Guid = 'NEW'").toString(),
             "5|" + base.toString("yyyy-MM-dd hh:mm:ss.zzz"));
    QCOMPARE(count("SELECT COUNT(*) FROM vel_User_Face WHERE Face_Guid = 'OTHER'"), 0);
    // "WAITING" is not in the server's list but has no file, so it is requested all the same. The
    // stored records come first, in the order they were added, and the new one follows.
    QCOMPARE(m_downloads, (QStringList{"EMPTY", "GONE", "WAITING", "NEW"}));

    // A list that does not parse still starts the waiting downloads.
    m_downloads.clear();
    list.setBody("<l><f");
    feed(list);
    QCOMPARE(m_downloads, (QStringList{"EMPTY", "GONE", "WAITING", "NEW"}));
}

void TestSideHandlers::emoticonAnswers()
{
    QTemporaryDir folder;
    const QString path = folder.filePath("face.gif");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("GIF");
    file.close();
    // A newly added emoticon has no id yet. The server's answer names it by its guid and brings
    // the id "F9" and the time, which replaces base with 10:00:05.
    m_chat->addFaceLog("ADDED", "", path, base);
    const QDateTime added = base.addSecs(5);
    feed(push(Command::CreateFace, {"ADDED", "F9", micro(added, 3)}));
    QCOMPARE(queryValue("SELECT Face_Id || '|' || Add_Time FROM vel_User_Face WHERE Face_Guid = 'ADDED'").toString(),
             "F9|" + added.toString("yyyy-MM-dd hh:mm:ss.zzz"));

    // A refused deletion has the error flag set, and its parameter "201" is not an emoticon's id.
    // The file has to survive it.
    Packet refused = push(Command::DeleteFace, {"201"});
    refused.setErrorFlag(1);
    feed(refused);
    QVERIFY(QFile::exists(path));
    // The answer gives the guid in lower case and must still find "ADDED". A successful deletion
    // removes both the file and the record.
    feed(push(Command::DeleteFace, {"F9", "added"}));
    QVERIFY(!QFile::exists(path));
    QCOMPARE(count("SELECT COUNT(*) FROM vel_User_Face WHERE Face_Guid = 'ADDED'"), 0);
}

// The moc output is included below because the Q_OBJECT class is declared in this source file and
// not in a header; without it the class's meta-object code would be left out and linking would
// fail.
VEL_PANEL_TEST_MAIN(TestSideHandlers)
#include "tst_sidehandlers.moc"
