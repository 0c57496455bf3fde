// The message engine's handlers fed with fabricated server packets: sending
// and acknowledgement with a moved clock, receiving with the page on screen,
// open behind or closed, auto-reply, toast and sound, fetch retries,
// withdrawal, member lists, favourites and forwarding by reference.
#include "Chat/boardchatwidget.h"
#include "Chat/Engine/applicationnotice.h"
#include "Chat/Engine/chatmanager.h"
#include "Chat/Engine/favouritelistloader.h"
#include "Chat/Engine/sendtracker.h"
#include "Chat/groupchatdialog.h"
#include "Chat/groupmemberpanel.h"
#include "Chat/personchatdialog.h"
#include "Data/appsettings.h"
#include "Data/baserecentnode.h"
#include "Data/boundedname.h"
#include "Data/datamanager.h"
#include "Data/webapplicationservice.h"
#include <QLabel>
#include <QDir>
#include "Data/groupdata.h"
#include "Data/recentmanager.h"
#include "Data/recentmodel.h"
#include "Data/soundfile.h"
#include "Tool/addmemberdlg.h"
#include "Group/discussiongroupprofilewidget.h"
#include "Group/Engine/groupmanager.h"
#include "Group/groupsettingwidget.h"
#include "Network/commonsocket.h"
#include "Network/fieldbounds.h"
#include "Network/servertime.h"
#include "Tool/MyCollection/addcollectionresultwidget.h"
#include "Tool/noticeopenmsgdialog.h"
#include "Tool/qbasemessagebox.h"
#include "Workstation/maindialog.h"
#include "Workstation/shownewmessagetipwidget.h"
#include "Workstation/tabwidget_recent.h"
#include "support/navigatorfixture.h"
#include "support/packetfields.h"
#include "support/queryvalue.h"
#include "support/directoryfixture.h"
#include "support/packetrecorder.h"
#include "support/sendchecks.h"
#include "support/statementcount.h"
#include "support/testtime.h"
#include "support/whenmodal.h"
#include "support/recenttab.h"
#include "Data/Store/messagestore.h"
#include "Data/Store/userdatabase.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDomDocument>
#include <QJsonDocument>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QtTest>

#include <memory>

namespace {

// Reaches the messages on the wire.
class Engine : public ChatManager
{
public:
    using ChatManager::ChatManager;
    // An id stays pending from the moment its packet is sent until its acknowledgement arrives or
    // its wait runs out. The tests on acknowledgement, failure and sending again read this to see
    // on which side of that line a message stands.
    bool isPending(const QString &msgId) const { return sends().isPending(msgId); }
    int pendingCount() const { return sends().pendingCount(); }
};

// The fixed moment that init() sets the clock back to. Times in the tests are offsets from it, so
// an expected value can be worked out by hand instead of depending on when the test runs.
const QDateTime base(QDate(2024, 6, 3), QTime(10, 0));

// Binds fill the question marks of the statement in order. The result goes through toInt(), which
// gives 0 for a value that is no number.
int count(const QString &sql, const QVariantList &binds = {})
{
    return queryValue(sql, binds).toInt();
}

// Builds the short announcement that comes before a message is fetched. The place of the
// parameters matters: receive() reads the send time back from index 4. The acknowledgement fields
// are the message id behind an "A" and a "P", so a test can tell which notice a recorded
// acknowledgement answers.
Packet notice(const QString &msgId, const QString &senderId, const QDateTime &time, int type = 0,
              int flags = 0)
{
    Packet packet(Command::MessageNotice);
    packet.setParameters({msgId, senderId, "site", "Sender", micro(time)});
    packet.addProperty("msgtype", QString::number(type));
    packet.addProperty("msgflag", QString::number(flags));
    packet.addProperty("subject", QStringLiteral("subject of ") + msgId);
    packet.addProperty("ack", "A" + msgId);
    packet.addProperty("ackparam", "P" + msgId);
    packet.addProperty("datapath", "/site/me/" + msgId);
    return packet;
}

// Builds the answer that carries the whole message. It differs from notice() on purpose: the name
// is the sender id plus "-name" instead of "Sender", and the time has 456 extra microseconds. A
// check on either value therefore shows that the engine took it from the answer and not from the
// notice.
Packet fetched(const QString &msgId, const QString &senderId, const QDateTime &time, int type = 0,
               int flags = 0, const QString &receivers = QStringLiteral("me"),
               const QString &body = QStringLiteral("<VMF><Text>hello</Text></VMF>"))
{
    Packet packet(Command::MessageFetch);
    packet.setParameters({msgId, senderId, "site", senderId + "-name"});
    packet.addProperty("msgtype", QString::number(type));
    packet.addProperty("msgflag", QString::number(flags));
    packet.addProperty("senddate", micro(time, 456));
    packet.addProperty("subject", QStringLiteral("subject of ") + msgId);
    packet.addProperty("receive-users", receivers);
    packet.addProperty(QStringLiteral("attachments"), QStringLiteral(""));
    packet.setBody(body.toUtf8());
    return packet;
}

// The favourites table as "id size digest" lines, in id order.
QStringList storedFavourites()
{
    QStringList rows;
    QSqlQuery query(QStringLiteral("SELECT Msg_ID, Msg_Content FROM vel_Collection_Msg ORDER BY Msg_ID"),
                    UserDatabase::connection());
    while (query.next()) {
        const QString content = query.value(1).toString();
        // The size counts the characters of the string while the digest is taken over its UTF-8
        // bytes. Comparing a short line like this keeps a failure readable even when the stored
        // body is as long as the loader allows.
        rows << QStringLiteral("%1 %2 %3")
                    .arg(query.value(0).toString())
                    .arg(content.size())
                    .arg(QString::fromLatin1(
                        QCryptographicHash::hash(content.toUtf8(), QCryptographicHash::Md5).toHex().left(8)));
    }
    return rows;
}

// Builds the line that storedFavourites() gives for a row with this id and content. Both must keep
// the same layout and digest length, or no comparison between them can hold.
QString favouriteLine(const QString &id, const QString &content)
{
    return QStringLiteral("%1 %2 %3")
        .arg(id)
        .arg(content.size())
        .arg(QString::fromLatin1(QCryptographicHash::hash(content.toUtf8(), QCryptographicHash::Md5).toHex().left(8)));
}

QByteArray favouriteListBody(const QStringList &entries)
{
    return (QStringLiteral("<l>") + entries.join(QString()) + QStringLiteral("</l>")).toUtf8();
}

// The content is escaped, so markup in it arrives as the text of the entry and not as child
// elements. The sender's name is "Ben", which is the 3 that favouriteListRefusedOrBounded_data()
// expects as the stored name's length.
QString favouriteEntry(const QString &id, const QString &content)
{
    return QStringLiteral("<m s1=\"%1\" s2=\"u2\" s3=\"Ben\" s5=\"0\" s6=\"Team\">%2</m>")
        .arg(id, content.toHtmlEscaped());
}

// Counts the layout requests a widget gets: each is one layout pass.
class LayoutRequests : public QObject
{
public:
    explicit LayoutRequests(QWidget *widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The comparison adds 0 or 1. Returning false lets the event go on to the widget, so the
        // layout being counted still takes place.
        count += event->type() == QEvent::LayoutRequest;
        return false;
    }
};

} // namespace

// Feeds one long-lived engine with made-up packets and checks what reaches the database, the
// pages, the conversation list and the wire. QtTest runs the slots in the order declared, with
// init() and cleanup() around each data row. The directory, the database and the main panel are
// shared by the whole run, so rows and conversations of earlier tests are still there: a test that
// needs a clean conversation takes a new peer() and a new message id.
class TestMessageHandlers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void sendPackets();
    void acknowledgement_data();
    void acknowledgement();
    void acknowledgementOfAnOlderMessage();
    void missingServerTimeKeepsLocalTime();
    void failureAfterElevenSeconds_data();
    void failureAfterElevenSeconds();
    void lateAcknowledgementAfterFailure();
    void lostLineSendsAgainAtTheNextLogin_data();
    void lostLineSendsAgainAtTheNextLogin();

    void notices_data();
    void notices();
    void receivedStates_data();
    void receivedStates();
    void sendTimesFarAheadAreClamped_data();
    void sendTimesFarAheadAreClamped();
    void slowLocalClockKeepsServerTimes();
    void kindsStoredAlike();
    void ownMessageFromOtherDevice_data();
    void ownMessageFromOtherDevice();
    void messageToOwnAccount();
    void readPlaceholderIsFilled();
    void shakeKeepsThePageOnScreen();
    void applicationNotice();
    void noticeFieldsKeepTheirOwnBounds_data();
    void noticeFieldsKeepTheirOwnBounds();
    void longNoticeBrokenEarlyIsNoNotice();
    void noticeBurstIntoOpenBoard();
    void mustSignSubject();
    void autoReply_data();
    void autoReply();
    void toastAndAttention_data();
    void toastAndAttention();
    void sounds();
    void unansweredFetchAskedAgain();
    void acknowledgedOnceStored_data();
    void acknowledgedOnceStored();
    void acknowledgedAfterAnotherTransaction();
    void noticeOfStoredMessage_data();
    void noticeOfStoredMessage();
    void unusableAnswerStaysUnacknowledged();
    void burstShownInNoticeOrder();
    void lateAnswersChangeNothing();
    void wholeBody_data();
    void wholeBody();

    void withdrawal_data();
    void withdrawal();
    void memberLists();
    void favourites();
    void collectedBodyKeptAsText_data();
    void collectedBodyKeptAsText();
    void favouriteListRefusedOrBounded_data();
    void favouriteListRefusedOrBounded();
    void longFavouriteListAppliedApart();
    void forwardByReference();
    void forwardRefusals();
    // Near the end: it leaves an application list behind.
    void applicationToastTakesItsIconLater();
    // Last: its burst fills the conversation list past what it keeps.
    void newSendersSignedTogether();

private:
    tabWidget_Recent *tab() const { return recentTab(); }
    RecentManager *recent() const { return m_fixture->manager->recentManager(); }
    // Gives -1 when the person has no row in the list, which tells that case from a row with
    // nothing unread. A message read on arrival must leave 0, not -1.
    int unread(const QString &id) const
    {
        BaseRecentNode *node = RecentModel::recentNode(recent()->getNode(RecentManager::Person, id));
        return node ? node->unreadCount : -1;
    }
    // A fresh peer id for every use, so conversations never carry over.
    QString peer() { return QStringLiteral("p%1").arg(++m_peers); }
    void showOnly(const QString &userId);
    void receive(Packet notice, Packet answer);
    // Runs the store pass that follows the answers of an event-loop turn.
    void storePass() { QCoreApplication::sendPostedEvents(m_chat.get(), QEvent::MetaCall); }

    // The order of these owners matters, since members are destroyed in reverse. The engine is
    // built on the fixture and the connection, the view on those and the engine, and the recorder
    // points into the view, so each goes before what it uses.
    std::unique_ptr<DirectoryFixture> m_fixture;
    std::unique_ptr<CommonSocket> m_connection;
    std::unique_ptr<Engine> m_chat;
    std::unique_ptr<NavigatorFixture> m_view;
    // Borrowed from m_view, which owns the panel; valid as long as m_view is.
    MainDialog *m_panel = nullptr;
    // Made anew for each data row, so the packets it holds are those of the running row.
    std::unique_ptr<PacketRecorder> m_wire;
    // The time the engine sees. The clock function reads this member at each call, so assigning to
    // it moves time without waiting.
    QDateTime m_now;
    int m_peers = 0;
    // Paths the engine asked to have played, in order; the player set in initTestCase() writes
    // them here and plays nothing.
    QStringList m_sounds;
    // Texts of the message boxes that were answered without being shown to a user, in order.
    QStringList m_boxes;
};

void TestMessageHandlers::initTestCase()
{
    m_fixture.reset(new DirectoryFixture);
    m_fixture->login.displayName = QStringLiteral("Me");
    m_connection = std::make_unique<CommonSocket>();
    m_chat = std::make_unique<Engine>(m_fixture->login, m_connection.get(), *m_fixture->manager);
    m_view = std::make_unique<NavigatorFixture>(*m_fixture, *m_chat, *m_connection);
    QVERIFY(m_chat->openDatabase());
    GroupManager *groups = m_fixture->manager->groupManager();
    // G1 is the group the group tests use, and D1 is the discussion memberLists() needs; they
    // differ in n3. Unlike the peers, G1 is shared by several tests, so its page and its row carry
    // what earlier ones left there, and checks on it look at the last message.
    groups->populateGroupModel(QStringLiteral("<l><g s1=\"G1\" s2=\"Team\" s4=\"u9\" n3=\"0\"><s15/></g>"
                                              "<g s1=\"D1\" s2=\"Talk\" s4=\"u9\" n3=\"2\"><s15/></g></l>"));
    recent()->readSettings();
    // The function captures this test object and reads m_now when called. A captured copy of the
    // time would freeze the engine's clock at its first value.
    m_chat->setClock([this] { return m_now; });
    // A short interval, so a test that moves m_now past a deadline soon sees the check that
    // notices it.
    m_chat->setSendCheckInterval(10);
    m_chat->setSoundPlayer([this](const QString &path) { m_sounds << path; });
    // Answers a box in place of a user. Without it a test that provokes a message box would wait
    // for a click. The handler captures this object and is taken out again in cleanupTestCase().
    QBaseMessageBox::setAnswerHandler([this](QBaseMessageBox *box) {
        m_boxes << box->text();
        return int(QDialog::Accepted);
    });

    m_panel = m_view->panel.get();
    m_panel->setCurrentTab(MainDialog::RecentTab);
    QVERIFY(QTest::qWaitForWindowExposed(m_panel));
    QVERIFY(tab());
    QVERIFY(tab()->isVisible());
}

void TestMessageHandlers::init()
{
    // Has to come before the clock is set again: what is noted about the server's clock from here
    // on is measured against this time.
    m_now = base;
    // Also forgets how far the server's clock was seen to run.
    m_chat->setClock([this] { return m_now; });
    m_sounds.clear();
    m_boxes.clear();
    AppSettings *settings = m_fixture->settings.get();
    // Toasts, automatic replies and sounds start switched off, so a test that does not ask for
    // them sees none and settings from an earlier test do not leak into it.
    settings->setRecvMsgTipShow(false);
    settings->setAutoReplyEnabled(false);
    settings->setSoundMap({});
    m_panel->showNormal();
    // Only a page in the window in front reads what comes.
    QApplication::setActiveWindow(m_panel);
    // The window system reports activation through the event loop, so the state is waited for and
    // not read at once.
    QTRY_VERIFY(m_panel->isActiveWindow());
    // The recorder comes last. A page that returns to the front sends read receipts for what came
    // meanwhile, and bringing the panel forward above may cause just that; those packets belong to
    // no test.
    m_wire.reset(new PacketRecorder(&m_view->connection));
}

void TestMessageHandlers::cleanup()
{
    m_wire.reset();
    // The toast is reached through a static pointer that outlives a test. The tests for toasts
    // take a null pointer to mean that none was shown, so one left over would mislead the next
    // row.
    ShowNewMessageTipWidget::destroy();
    m_view->session.setUserState(SessionController::StateOffline);
    // Objects given to deleteLater() are deleted here and do not linger into the next row, where
    // they could still turn up among the top-level widgets.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestMessageHandlers::cleanupTestCase()
{
    // The handler refers to this object, so it is removed before the object goes.
    QBaseMessageBox::setAnswerHandler({});
    // Pages go before the directory, as in the application: their member
    // rows point into its person records.
    recent()->closeAllChat();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The person's page becomes the one on screen.
void TestMessageHandlers::showOnly(const QString &userId)
{
    tab()->CreateChat(BaseNode::Person, userId);
    // A failed check leaves this helper only. The test is marked as failed but goes on with its
    // next statement, so later failures in the same test can follow from this one.
    QCOMPARE(tab()->getCurrentPersonId(), userId);
}

// Plays the whole path of one incoming message: the notice, the answer to the fetch it caused, and
// the store pass. The engine only queues an answer when it arrives, so without the pass a check
// right after this call would find no row, no acknowledgement and no change on the page.
void TestMessageHandlers::receive(Packet noticePacket, Packet answer)
{
    m_chat->getPacket(&noticePacket, nullptr);
    Packet request(Command::MessageFetch);
    // The same parameters the engine sends in its own fetch: the message id, "0", and the time
    // from the notice. They let the answer be matched with its request.
    request.setParameters({answer.parameterAt(0), "0", noticePacket.parameterAt(4)});
    m_chat->getPacket(&answer, &request);
    storePass();
}

// --- sending -------------------------------------------------------------------

void TestMessageHandlers::sendPackets()
{
    // An engine of its own, so its map of pending messages starts empty and its check timer is
    // idle. The shared engine may still hold messages of other tests, and the exact counts below
    // would not hold for it.
    Engine chat(m_fixture->login, m_connection.get(), *m_fixture->manager);
    chat.setHost(m_chat->host());
    chat.setSendCheckInterval(10);
    // A bulk message is sent once to a list of recipients and is not tracked: it starts no check
    // timer and is never pending, as the next two checks show.
    chat.addMsgSendMultiMsgPacket("u1;Vel_Dept:7", "a|b", "B1", "bulk", "<VMF/>");
    QVERIFY(!chat.isSendCheckRunning());
    QCOMPARE(chat.pendingCount(), 0);

    chat.addMsgSendMsgPacket("u1", "Anna", "M1", "hi", QStringLiteral("<VMF>ä</VMF>"), MessageFlag::MustSign);
    chat.addGroupSendMsgPacket("G1", "M2", "yo", "<VMF/>", 0);
    QVERIFY(chat.isSendCheckRunning());
    QVERIFY(chat.isPending("M1"));
    QVERIFY(chat.isPending("M2"));

    const QList<Packet> sent = m_wire->all();
    QCOMPARE(sent.size(), 3);
    const Packet bulk = sent.at(0);
    QCOMPARE(bulk.command(), commandNumber(Command::BulkSend));
    QCOMPARE(bulk.parameterAt(0), QStringLiteral("u1;Vel_Dept:7"));
    QCOMPARE(bulk.property("msgtype"), QByteArray("1"));
    QCOMPARE(bulk.property("attachments"), QByteArray("a|b"));
    const Packet one = sent.at(1);
    QCOMPARE(one.command(), commandNumber(Command::MessageSend));
    QCOMPARE(one.parameters(), (QStringList{"u1@site", "Anna"}));
    QCOMPARE(one.property("msgid"), QByteArray("M1"));
    // The flag goes out as decimal text: 131072 is MessageFlag::MustSign as passed in above.
    QCOMPARE(one.property("msgflag"), QByteArray("131072"));
    QCOMPARE(one.property("msgtype"), QByteArray("0"));
    QCOMPARE(one.body(), QStringLiteral("<VMF>ä</VMF>").toUtf8());
    // The length counts bytes, not characters. The body has 12 characters, but its umlaut takes
    // two bytes in UTF-8, so the header must say 13.
    QCOMPARE(one.property("content-length"), QByteArray::number(one.body().size()));
    const Packet group = sent.at(2);
    QCOMPARE(group.command(), commandNumber(Command::GroupSend));
    QCOMPARE(group.parameterAt(0), QStringLiteral("G1"));
    QCOMPARE(group.property("content-type"), QByteArray("Text/Vmf"));

    // Settled messages leave the map; the next check stops the timer.
    Packet ack(Command::MessageSend);
    // An acknowledgement names the message and the time the server took it. The same two
    // parameters serve one-to-one and group messages; just the command differs.
    ack.setParameters({"M1", micro(base)});
    chat.getPacket(&ack, nullptr);
    Packet groupAck(Command::GroupSend);
    groupAck.setParameters({"M2", micro(base)});
    chat.getPacket(&groupAck, nullptr);
    // The map is empty as soon as both answers are in, yet the timer still runs until its next
    // check finds nothing to do. So the count is compared at once and the timer is waited for.
    QCOMPARE(chat.pendingCount(), 0);
    QTRY_VERIFY(!chat.isSendCheckRunning());
}

void TestMessageHandlers::acknowledgement_data()
{
    QTest::addColumn<bool>("group");
    QTest::newRow("one-to-one") << false;
    QTest::newRow("group") << true;
}

void TestMessageHandlers::acknowledgement()
{
    QFETCH(bool, group);
    const QString chatId = group ? QStringLiteral("G1") : peer();
    const QString msgId = ChatManager::newId();
    // The page is opened before the message is sent because the checks at the end read the message
    // from it.
    tab()->CreateChat(group ? BaseNode::Group : BaseNode::Person, chatId);
    if (group) {
        // Sending takes four steps, here done by hand: store the message as Sending, update the
        // conversation row, show it on the page, then hand it to the wire. The acknowledgement has
        // to bring the first three up to date.
        m_chat->addGroupLog(chatId, "Team", msgId, base, "<VMF/>", "yo", true, ChatManager::Sending, "me", "Me",
                           0, 0, 0);
        recent()->updateItem(base, RecentManager::Group, msgId, chatId, "yo", 0);
        tab()->getGroupDialog(chatId)->displaySendMessage(0, base, msgId, "<VMF/>", ChatManager::Sending, false,
                                                          false);
        m_chat->addGroupSendMsgPacket(chatId, msgId, "yo", "<VMF/>", 0);
    } else {
        m_chat->addLog({chatId, msgId, base, "<VMF/>", "hi", true, ChatManager::Sending, 0, "", "", 0, "", 0});
        recent()->updateItem(base, RecentManager::Person, msgId, chatId, "hi", 0);
        tab()->getPersonDialog(chatId)->displaySendMessage(0, msgId, base, "<VMF/>", ChatManager::Sending,
                                                           false, 0, false);
        m_chat->addMsgSendMsgPacket(chatId, "Peer", msgId, "hi", "<VMF/>", 0);
    }

    // The server counts microseconds; the client keeps whole milliseconds.
    const QDateTime server = base.addSecs(2).addMSecs(345);
    Packet ack(group ? Command::GroupSend : Command::MessageSend);
    // The server's time is 2.345 s after base plus 999 microseconds. The expected value below ends
    // in .345, so the rest is cut off and not rounded up to .346.
    ack.setParameters({msgId, micro(server, 999)});
    m_chat->getPacket(&ack, nullptr);

    const QString table = group ? "vel_Msg_Group" : "vel_Msg";
    // The settled state depends on the kind of conversation: a group message goes to
    // ReadElsewhere, a one-to-one message to Unread.
    QCOMPARE(queryValue(QString("SELECT Msg_State FROM %1 WHERE Msg_ID = ?").arg(table), {msgId}).toInt(),
             group ? int(ChatManager::ReadElsewhere) : int(ChatManager::Unread));
    QCOMPARE(queryValue(QString("SELECT Send_Time FROM %1 WHERE Msg_ID = ?").arg(table), {msgId}).toString(),
             server.toString("yyyy-MM-dd hh:mm:ss.zzz"));
    // The conversation row takes over the server's time too. Otherwise the list would sort by the
    // local clock while the messages carry the server's.
    QCOMPARE(queryValue("SELECT Contact_Date FROM vel_Recent_Contact WHERE Msg_ID = ?", {msgId}).toString(),
             server.toString("yyyy-MM-dd hh:mm:ss.zzz"));
    // The page of G1 may hold messages from earlier tests, so the last one is taken; it is the one
    // sent here.
    const PageMessage shown = group ? tab()->getGroupDialog(chatId)->messages().last()
                                    : tab()->getPersonDialog(chatId)->messages().last();
    QCOMPARE(shown.state, group ? int(ChatManager::ReadElsewhere) : int(ChatManager::Unread));
    QCOMPARE(shown.time, server);
    QVERIFY(!shown.spinning);
    QVERIFY(!m_chat->isPending(msgId));
}

// The conversation row keeps the time of its newest message when an older
// one is acknowledged after it.
void TestMessageHandlers::acknowledgementOfAnOlderMessage()
{
    const QString chatId = peer();
    // The two messages were sent 20 and 10 seconds before base, so the row stands at the time of
    // NEW2 when the first answer comes.
    const QDateTime first = base.addSecs(-20);
    const QDateTime second = base.addSecs(-10);
    for (const auto &[msgId, time] : {std::make_pair(QStringLiteral("OLD1"), first),
                                     std::make_pair(QStringLiteral("NEW2"), second)}) {
        m_chat->addLog({chatId, msgId, time, "<VMF/>", "hi", true, ChatManager::Sending, 0, "", "", 0, "", 0});
        recent()->updateItem(time, RecentManager::Person, msgId, chatId, "hi", 0);
        m_chat->addMsgSendMsgPacket(chatId, "Peer", msgId, "hi", "<VMF/>", 0);
    }
    const auto acknowledge = [&](const QString &msgId, const QDateTime &server) {
        Packet ack(Command::MessageSend);
        ack.setParameters({msgId, micro(server, 0)});
        m_chat->getPacket(&ack, nullptr);
    };
    const auto rowTime = [&] {
        return queryValue("SELECT Contact_Date FROM vel_Recent_Contact WHERE User_ID = ?", {chatId}).toString();
    };
    // OLD1 moves from -20 s to -19 s in its own row of the message table. The conversation stays
    // at -10 s, the time of NEW2.
    acknowledge("OLD1", first.addSecs(1));
    QCOMPARE(rowTime(), second.toString("yyyy-MM-dd hh:mm:ss.zzz"));
    QCOMPARE(queryValue("SELECT Send_Time FROM vel_Msg WHERE Msg_ID = ?", {"OLD1"}).toString(),
             first.addSecs(1).toString("yyyy-MM-dd hh:mm:ss.zzz"));
    // Now the newest message itself is acknowledged, so the conversation follows it from -10 s to
    // -9 s.
    acknowledge("NEW2", second.addSecs(1));
    QCOMPARE(rowTime(), second.addSecs(1).toString("yyyy-MM-dd hh:mm:ss.zzz"));
}

void TestMessageHandlers::missingServerTimeKeepsLocalTime()
{
    const QString chatId = peer();
    const QDateTime local = base.addSecs(-30);
    m_chat->addLog({chatId, "MT1", local, "<VMF/>", "hi", true, ChatManager::Sending, 0, "", "", 0, "", 0});
    m_chat->addMsgSendMsgPacket(chatId, "Peer", "MT1", "hi", "<VMF/>", 0);
    Packet ack(Command::MessageSend);
    // The answer has the id and no time. The message still counts as delivered, and the time it
    // was written with, 30 s before base, stays in place of an empty one.
    ack.setParameters({"MT1"});
    m_chat->getPacket(&ack, nullptr);
    QCOMPARE(queryValue("SELECT Send_Time FROM vel_Msg WHERE Msg_ID = 'MT1'").toString(),
             local.toString("yyyy-MM-dd hh:mm:ss.zzz"));
    QCOMPARE(queryValue("SELECT Msg_State FROM vel_Msg WHERE Msg_ID = 'MT1'").toInt(), int(ChatManager::Unread));
}

void TestMessageHandlers::failureAfterElevenSeconds_data()
{
    QTest::addColumn<int>("ageMsecs");
    QTest::addColumn<bool>("failed");
    // The limit is 11 s and includes its end: at 10.9 s the message is still being sent, at
    // exactly 11 s it has failed.
    QTest::newRow("10.9 s") << 10900 << false;
    QTest::newRow("11 s") << 11000 << true;
    QTest::newRow("16 s") << 16000 << true;
}

void TestMessageHandlers::failureAfterElevenSeconds()
{
    QFETCH(int, ageMsecs);
    QFETCH(bool, failed);
    const QString chatId = peer();
    tab()->CreateChat(BaseNode::Person, chatId);
    const QString late = ChatManager::newId();
    const QString answered = ChatManager::newId();
    // Two messages share the page: one gets no answer, the other is acknowledged. The second shows
    // that a check fails just what is still pending and leaves settled messages alone.
    for (const QString &msgId : {late, answered}) {
        m_chat->addLog({chatId, msgId, m_now, "<VMF/>", "hi", true, ChatManager::Sending, 0, "", "", 0, "", 0});
        tab()->getPersonDialog(chatId)->displaySendMessage(0, msgId, m_now, "<VMF/>", ChatManager::Sending,
                                                           false, 0, false);
        m_chat->addMsgSendMsgPacket(chatId, "Peer", msgId, "hi", "<VMF/>", 0);
        // The unanswered message is sent at base and the other half a second later. The ages in
        // the data table therefore count from base, and the clock is set from base below, not from
        // the value reached here.
        m_now = m_now.addMSecs(500);
    }
    Packet ack(Command::MessageSend);
    ack.setParameters({answered, micro(base)});
    m_chat->getPacket(&ack, nullptr);

    m_now = base.addMSecs(ageMsecs);
    // In the 10.9 s row nothing changes that a test could wait for, so it waits for the checks
    // themselves to have run.
    QVERIFY(waitForSendChecks(m_chat->sends()));
    const int state = queryValue("SELECT Msg_State FROM vel_Msg WHERE Msg_ID = ?", {late}).toInt();
    QCOMPARE(state, failed ? int(ChatManager::Failed) : int(ChatManager::Sending));
    QCOMPARE(m_chat->isPending(late), !failed);
    QCOMPARE(tab()->getPersonDialog(chatId)->messages().first().state,
             failed ? int(ChatManager::Failed) : int(ChatManager::Sending));
    QCOMPARE(queryValue("SELECT Msg_State FROM vel_Msg WHERE Msg_ID = ?", {answered}).toInt(), int(ChatManager::Unread));
    // Moves the clock far past the limit, so the message still pending in the 10.9 s row fails
    // here and the timer stops. Without this it would go on running into the next test.
    m_now = base.addSecs(60);
    QTRY_VERIFY(!m_chat->isSendCheckRunning());
}

void TestMessageHandlers::lateAcknowledgementAfterFailure()
{
    const QString chatId = peer();
    m_chat->addLog({chatId, "ML1", m_now, "<VMF/>", "hi", true, ChatManager::Sending, 0, "", "", 0, "", 0});
    m_chat->addMsgSendMsgPacket(chatId, "Peer", "ML1", "hi", "<VMF/>", 0);
    // One second over the limit of 11, so the next check marks the message as failed and drops it
    // from the pending map.
    m_now = m_now.addSecs(12);
    QTRY_COMPARE(queryValue("SELECT Msg_State FROM vel_Msg WHERE Msg_ID = 'ML1'").toInt(), int(ChatManager::Failed));
    Packet ack(Command::MessageSend);
    // The answer comes for a message that is no longer pending, so it has to find the stored row
    // by its id. The server did take the message, and the failure is corrected.
    ack.setParameters({"ML1", micro(base)});
    m_chat->getPacket(&ack, nullptr);
    QCOMPARE(queryValue("SELECT Msg_State FROM vel_Msg WHERE Msg_ID = 'ML1'").toInt(), int(ChatManager::Unread));
}

void TestMessageHandlers::lostLineSendsAgainAtTheNextLogin_data()
{
    QTest::addColumn<bool>("group");
    QTest::newRow("one-to-one") << false;
    QTest::newRow("group") << true;
}

// A message whose line went before its answer may have reached the server:
// it is not failed, and the next login sends it again, whole and under its
// id, which the server takes as the same message.
void TestMessageHandlers::lostLineSendsAgainAtTheNextLogin()
{
    QFETCH(bool, group);
    const QString chatId = peer();
    const QString msgId = ChatManager::newId();
    const QString table = group ? QStringLiteral("vel_Msg_Group") : QStringLiteral("vel_Msg");
    const Command command = group ? Command::GroupSend : Command::MessageSend;
    // A value other than 0, so the check after the login shows that the flags too are carried over
    // to the second sending.
    const int flag = 4;
    if (group) {
        m_chat->addGroupLog(chatId, "Team", msgId, m_now, "<VMF/>", "yo", true, ChatManager::Sending, "me", "Me",
                            flag, 0, 0);
        m_chat->addGroupSendMsgPacket(chatId, msgId, "yo", "<VMF/>", flag);
    } else {
        m_chat->addLog({chatId, msgId, m_now, "<VMF/>", "yo", true, ChatManager::Sending, flag, "", "", 0, "", 0});
        m_chat->addMsgSendMsgPacket(chatId, "Peer", msgId, "yo", "<VMF/>", flag);
    }
    const auto stateOf = [&] {
        return queryValue(QStringLiteral("SELECT Msg_State FROM %1 WHERE Msg_ID = ?").arg(table), {msgId}).toInt();
    };
    QList<Packet> sent = m_wire->sent(command);
    QCOMPARE(sent.size(), 1);
    // The connection of this fixture is not up: the request is lost with it.
    m_chat->requestFailed(&sent.last());
    // One second before the wait for the line runs out, a check has passed and the message is
    // still Sending.
    m_now = m_now.addSecs(SendTracker::LineWaitSecs - 1);
    QVERIFY(waitForSendChecks(m_chat->sends()));
    QCOMPARE(stateOf(), int(ChatManager::Sending));

    // The relogin opens the tables again and sends it.
    QVERIFY(m_chat->openDatabase());
    QCOMPARE(stateOf(), int(ChatManager::Sending));
    sent = m_wire->sent(command);
    // One packet from the first sending and one from the login. A third would mean that the
    // message was also sent again in between.
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent.last().property(QStringLiteral("msgid")), msgId.toUtf8());
    QCOMPARE(sent.last().property(QStringLiteral("msgflag")), QByteArray::number(flag));
    // Recipients and body must equal those of the first packet. The server knows the message by
    // its id, so a repeat with other content would pass for the message it already has.
    QCOMPARE(sent.last().parameters(), sent.first().parameters());
    QCOMPARE(sent.last().body(), sent.first().body());
    // The repeated message is tracked like a new one, so it can be acknowledged as below or fail
    // in its turn.
    QVERIFY(m_chat->isPending(msgId));

    Packet ack(command);
    ack.setParameters({msgId, micro(m_now)});
    m_chat->getPacket(&ack, nullptr);
    QCOMPARE(stateOf(), group ? int(ChatManager::ReadElsewhere) : int(ChatManager::Unread));
    QVERIFY(!m_chat->isPending(msgId));
}

// --- receiving -------------------------------------------------------------------

void TestMessageHandlers::notices_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("readElsewhere");
    QTest::addColumn<bool>("fetch");
    QTest::addColumn<QString>("placeholder"); // table holding an empty row, if any

    QTest::newRow("chat") << "u1" << 0 << false << true << "";
    // Reading on another device makes the engine write an empty row at once, which the fetch
    // answer fills later. A bulk message gets such a placeholder too, in its own table.
    QTest::newRow("read elsewhere") << "u1" << 0 << true << true << "vel_Msg";
    QTest::newRow("bulk") << "u1" << 1 << false << true << "vel_Msg_Bulk";
    // A bulk message of one's own is acknowledged straight away and not fetched. A notice without
    // a sender gets neither a fetch nor an acknowledgement.
    QTest::newRow("own bulk") << "me" << 1 << false << false << "";
    QTest::newRow("no sender") << "" << 0 << false << false << "";
}

void TestMessageHandlers::notices()
{
    QFETCH(QString, sender);
    QFETCH(int, type);
    QFETCH(bool, readElsewhere);
    QFETCH(bool, fetch);
    QFETCH(QString, placeholder);

    const QString msgId = ChatManager::newId();
    Packet packet = notice(msgId, sender, base, type);
    if (readElsewhere)
        packet.addProperty(QStringLiteral("isreaded"), QStringLiteral("1"));
    m_chat->getPacket(&packet, nullptr);
    storePass();

    // Only what needs no fetch is acknowledged before its answer is stored.
    const QList<Packet> acks = m_wire->sent(Command::MessageAcknowledge);
    // In the data table this gives 1 for the own bulk message alone: it has a sender and needs no
    // fetch. The rows that fetch have to wait for their answer.
    QCOMPARE(acks.size(), !sender.isEmpty() && !fetch ? 1 : 0);
    if (!acks.isEmpty())
        QCOMPARE(acks.at(0).parameters(), (QStringList{"A" + msgId, "P" + msgId}));
    const QList<Packet> fetches = m_wire->sent(Command::MessageFetch);
    QCOMPARE(fetches.size(), fetch ? 1 : 0);
    if (fetch) {
        QCOMPARE(fetches.at(0).parameters(), (QStringList{msgId, "0", micro(base)}));
        // The path from the notice goes back unchanged with the request.
        QCOMPARE(fetches.at(0).property("datapath"), ("/site/me/" + msgId).toUtf8());
        QCOMPARE(m_chat->pendingFetches(), QStringList{msgId});
    }
    // Both tables are looked at in each row, so a placeholder in the wrong table fails the test as
    // much as a missing one.
    for (const QString table : {"vel_Msg", "vel_Msg_Bulk"}) {
        const int rows = count(QString("SELECT COUNT(*) FROM %1 WHERE Msg_ID = ? AND Msg_Content = ''").arg(table),
                               {msgId});
        QCOMPARE(rows, table == placeholder ? 1 : 0);
    }
    // The fetch answer settles it.
    Packet answer = fetched(msgId, sender.isEmpty() ? "u1" : sender, base, type);
    // The answer is also fed to the rows that asked for none. For the own bulk message the count
    // stays at the one acknowledgement already sent. For the notice without a sender it stays at
    // 0, even though this answer names one.
    m_chat->getPacket(&answer, nullptr);
    storePass();
    QVERIFY(m_chat->pendingFetches().isEmpty());
    QCOMPARE(m_wire->sent(Command::MessageAcknowledge).size(), sender.isEmpty() ? 0 : 1);
}

void TestMessageHandlers::receivedStates_data()
{
    QTest::addColumn<QString>("where"); // of the sender's page
    // Says where the sender's page is when the message comes. The other columns follow from it: a
    // message that is read on arrival has one read receipt and nothing unread in the list, and one
    // that is not read has no receipt and counts 1.
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("receipts");
    QTest::addColumn<int>("listed");

    QTest::newRow("page on screen") << "shown" << int(ChatManager::Read) << 1 << 0;
    QTest::newRow("page behind another") << "behind" << int(ChatManager::Unread) << 0 << 1;
    QTest::newRow("no page") << "closed" << int(ChatManager::Unread) << 0 << 1;
    QTest::newRow("page on screen, panel minimised") << "minimised" << int(ChatManager::Unread) << 0 << 1;
    QTest::newRow("page on screen, panel hidden") << "hidden" << int(ChatManager::Unread) << 0 << 1;
    QTest::newRow("page on screen, another window in front") << "inactive" << int(ChatManager::Unread) << 0 << 1;
    QTest::newRow("page on screen, the read toast over it") << "toast" << int(ChatManager::Read) << 1 << 0;
}

void TestMessageHandlers::receivedStates()
{
    QFETCH(QString, where);
    QFETCH(int, state);
    QFETCH(int, receipts);
    QFETCH(int, listed);
    // The messages below came a little before now.
    m_now = base.addDays(3);

    const QString sender = peer();
    if (where != "closed")
        showOnly(sender);
    if (where == "behind")
        showOnly(peer());
    if (where == "minimised") {
        m_panel->showMinimized();
        QTRY_VERIFY(m_panel->isMinimized());
    }
    if (where == "hidden")
        m_panel->hide();
    // Declared outside the condition, so the window stays open until the end of the test and not
    // just to the end of the block that shows it.
    QWidget front;
    if (where == "inactive") {
        front.show();
        QApplication::setActiveWindow(&front);
        QTRY_VERIFY(!m_panel->isActiveWindow());
    }
    if (where == "toast") {
        // The toast is an active window of its own, so the panel is not the window in front here.
        // The message must count as read all the same, unlike with the foreign window above.
        NoticeOpenMsgDialog::showNoticeOpenMsgDialog(m_view->host, BaseNode::Person, sender, "Sender", "s", base);
        QApplication::setActiveWindow(NoticeOpenMsgDialog::m_dialog);
        QTRY_VERIFY(NoticeOpenMsgDialog::m_dialog->isActiveWindow());
    }
    // Earlier rows leave unread messages behind, so the test checks by how much the total grows,
    // not its value.
    const int totalBefore = recent()->totalUnread();

    const QString msgId = ChatManager::newId();
    // Each peer() raises the counter, so a later row gets a later second. Its message is newer
    // than those of the rows before, and its conversation must be first in the list.
    const QDateTime time = base.addDays(2).addSecs(m_peers);
    receive(notice(msgId, sender, time), fetched(msgId, sender, time));

    QCOMPARE(queryValue("SELECT Msg_State FROM vel_Msg WHERE Msg_ID = ?", {msgId}).toInt(), state);
    QCOMPARE(queryValue("SELECT Msg_Content FROM vel_Msg WHERE Msg_ID = ?", {msgId}).toString(),
             QStringLiteral("<VMF><Text>hello</Text></VMF>"));
    QCOMPARE(queryValue("SELECT PlatForm FROM vel_Msg WHERE Msg_ID = ?", {msgId}).toInt(), 0);
    const QList<Packet> sent = m_wire->sent(Command::MessageMarkRead);
    QCOMPARE(sent.size(), receipts);
    if (receipts) {
        // The receipt carries the time of the fetch answer, with its 456 microseconds, and not the
        // one from the notice.
        QCOMPARE(sent.at(0).parameters(), (QStringList{msgId, "0", micro(time, 456)}));
        QCOMPARE(sent.at(0).property("senderid"), sender.toUtf8());
    }
    // The list counts exactly what the table holds unread, and puts it first.
    QCOMPARE(unread(sender), listed);
    QCOMPARE(recent()->totalUnread(), totalBefore + listed);
    // The first row of the list has to be this conversation in all cases, whether the message was
    // read or not.
    QCOMPARE(recent()->model()->index(0, 0).data(IdRole).toString(), sender);
    if (PersonChatDialog *page = tab()->getPersonDialog(sender)) {
        QCOMPARE(page->messages().last().msgId, msgId);
        QCOMPARE(page->messages().last().senderId, sender);
    }
    QCOMPARE(where == "closed", !tab()->getPersonDialog(sender));
    if (where == "toast")
        NoticeOpenMsgDialog::m_dialog->hide();

    if (where == "minimised" || where == "hidden" || where == "inactive") {
        // Back in front, the page reads what came meanwhile.
        QCoreApplication::processEvents();
        // A turn of the event loop alone must not mark anything as read while the panel is away.
        // The receipt is due when the panel is back in front.
        QVERIFY(m_wire->sent(Command::MessageMarkRead).isEmpty());
        m_panel->showNormal();
        QApplication::setActiveWindow(m_panel);
        QTRY_COMPARE(queryValue("SELECT Msg_State FROM vel_Msg WHERE Msg_ID = ?", {msgId}).toInt(),
                     int(ChatManager::Read));
        QCOMPARE(unread(sender), 0);
        QCOMPARE(m_wire->sent(Command::MessageMarkRead).size(), 1);
    }
}

void TestMessageHandlers::sendTimesFarAheadAreClamped_data()
{
    QTest::addColumn<bool>("group");
    QTest::addColumn<QDateTime>("newest"); // of the conversation before; invalid: none
    QTest::addColumn<QDateTime>("sent");
    QTest::addColumn<QDateTime>("kept");
    // The latest time a message may claim while the clock stands at base. What lies further ahead
    // is set to this value, and a time exactly at it stays as it is.
    const QDateTime latest = base.addSecs(FieldBounds::TimeAheadSecs);
    const QDateTime farAhead(QDate(9999, 12, 31), QTime(23, 0));
    // Past what any local clock is off by: not the server's clock either.
    const QDateTime pastSkew = base.addSecs(ServerTime::MaxSkewSecs + 1);
    const QDateTime epoch = QDateTime::fromMSecsSinceEpoch(0);
    // An invalid time, which the test reads as a conversation that has no message yet.
    const QDateTime none;
    QTest::newRow("person, year 9999") << false << none << farAhead << latest;
    QTest::newRow("person, within the slack") << false << none << latest << latest;
    QTest::newRow("person, past any clock's error") << false << none << pastSkew << latest;
    QTest::newRow("group, year 9999") << true << none << farAhead << latest;
    // An ordinary time in the past is kept, so the bounds do not touch normal messages that arrive
    // late.
    QTest::newRow("group, an hour ago") << true << none << base.addSecs(-3600) << base.addSecs(-3600);
    // A time of 1970 is taken as the message's arrival.
    QTest::newRow("person, 1970") << false << none << epoch << base;
    QTest::newRow("group, 1970") << true << none << epoch << base;
    QTest::newRow("person, 1970 below newer") << false << base.addSecs(-60) << epoch << base;
    // So is one far older than the conversation's newest message.
    QTest::newRow("person, days before the newest") << false << base.addSecs(-60) << base.addDays(-3) << base;
    QTest::newRow("group, days before the newest") << true << base.addSecs(-60) << base.addDays(-3) << base;
    // An hour back is 59 minutes before the newest message and keeps its own time, while three
    // days back is replaced by the arrival time. The limit lies somewhere between the two.
    QTest::newRow("person, an hour before the newest") << false << base.addSecs(-60) << base.addSecs(-3600)
                                                       << base.addSecs(-3600);
}

void TestMessageHandlers::sendTimesFarAheadAreClamped()
{
    QFETCH(bool, group);
    QFETCH(QDateTime, newest);
    QFETCH(QDateTime, sent);
    QFETCH(QDateTime, kept);
    const QString msgId = ChatManager::newId();
    const QString chatId = group ? QStringLiteral("G1") : peer();
    // Gives the conversation a newest message by updating its row alone. The id is a fresh one and
    // no message is stored under it.
    if (newest.isValid()) {
        recent()->updateItem(newest, group ? RecentManager::Group : RecentManager::Person, ChatManager::newId(),
                             chatId, "before", 0);
    }
    if (group) {
        Packet groupNotice(Command::GroupMessageNotice);
        // In a group notice the group comes first, then its name, the message id and the sender;
        // the time is the last parameter. The answer names the group and the message, and carries
        // the sender and the time as properties.
        groupNotice.setParameters({chatId, "Team", msgId, "u5", "x", "Eve", micro(sent)});
        Packet answer(Command::GroupFetch);
        answer.setParameters({chatId, msgId});
        answer.addProperty("senddate", micro(sent));
        answer.addProperty("senderid", QStringLiteral("u5"));
        answer.addProperty("subject", QStringLiteral("s"));
        answer.setBody("<VMF><Text>hi</Text></VMF>");
        // No store pass follows here, unlike in receive(). The check below expects the group
        // message in its table as soon as getPacket() returns.
        m_chat->getPacket(&groupNotice, nullptr);
        m_chat->getPacket(&answer, nullptr);
    } else {
        receive(notice(msgId, chatId, sent), fetched(msgId, chatId, sent));
    }
    const QString table = group ? "vel_Msg_Group" : "vel_Msg";
    QCOMPARE(queryValue(QStringLiteral("SELECT Send_Time FROM %1 WHERE Msg_ID = ?").arg(table), {msgId}).toString(),
             kept.toString("yyyy-MM-dd hh:mm:ss.zzz"));
    BaseRecentNode *row = RecentModel::recentNode(
        recent()->getNode(group ? RecentManager::Group : RecentManager::Person, chatId));
    QVERIFY(row);
    // The conversation row must have the bounded time as well. With the raw one a message from the
    // year 9999 would stay at the top of the list.
    QCOMPARE(row->time, kept);
}

// The local clock ten minutes slow: fresh messages keep the times the server
// gave them, each its own, in their order; no longer one shared time.
void TestMessageHandlers::slowLocalClockKeepsServerTimes()
{
    // Ten minutes after base, while the local clock stands at base: the server's time as a slow
    // client sees it.
    const QDateTime server = base.addSecs(600);
    QStringList peers;
    for (int i = 0; i < 3; ++i) {
        const QString chatId = peer();
        // Put in front, so index 0 holds the last conversation. The order of the names then equals
        // the order expected in the list.
        peers.prepend(chatId);
        const QString msgId = ChatManager::newId();
        const QDateTime sent = server.addSecs(i);
        receive(notice(msgId, chatId, sent), fetched(msgId, chatId, sent));
        QCOMPARE(queryValue("SELECT Send_Time FROM vel_Msg WHERE Msg_ID = ?", {msgId}).toString(),
                 sent.toString("yyyy-MM-dd hh:mm:ss.zzz"));
        // The local clock moves on by the same second as the server's, so the difference stays at
        // 600 s for all three messages.
        m_now = m_now.addSecs(1);
    }
    // Newest first, each above the one before.
    const auto rowOf = [this](const QString &id) {
        return recent()->model()->getIndexByNode(recent()->getNode(RecentManager::Person, id)).row();
    };
    QVERIFY(rowOf(peers.at(0)) < rowOf(peers.at(1)));
    QVERIFY(rowOf(peers.at(1)) < rowOf(peers.at(2)));
    // What the server's clock was seen at still bounds a time far ahead.
    const QString chatId = peer();
    const QString msgId = ChatManager::newId();
    // Five years ahead is too far to be believed as the server's clock. The message gets the
    // latest time allowed, counted from the server's estimated time: the local clock plus the skew
    // seen so far, plus TimeAheadSecs.
    receive(notice(msgId, chatId, base.addYears(5)), fetched(msgId, chatId, base.addYears(5)));
    QCOMPARE(queryValue("SELECT Send_Time FROM vel_Msg WHERE Msg_ID = ?", {msgId}).toString(),
             m_now.addMSecs(m_chat->serverTime().skewMsecs())
                 .addSecs(FieldBounds::TimeAheadSecs)
                 .toString("yyyy-MM-dd hh:mm:ss.zzz"));
    // The skew is kept in milliseconds. The ten minutes learned from the three messages must still
    // be there after the message that lies years ahead.
    QVERIFY(m_chat->serverTime().skewMsecs() >= 600 * 1000);
}

void TestMessageHandlers::kindsStoredAlike()
{
    // A kind the list does not show is stored the same with or without its page.
    const QString open = peer();
    const QString closed = peer();
    showOnly(open);
    // Opening another page puts the first one behind it, so that page exists but is not on screen.
    showOnly(peer());
    for (const QString &sender : {open, closed}) {
        const QString msgId = ChatManager::newId();
        // Type 4 is stored as Unread in both cases. Storing must not depend on whether a page
        // happens to exist.
        receive(notice(msgId, sender, base, 4), fetched(msgId, sender, base, 4));
        QCOMPARE(queryValue("SELECT Msg_State FROM vel_Msg WHERE Msg_ID = ?", {msgId}).toInt(), int(ChatManager::Unread));
        QCOMPARE(queryValue("SELECT Msg_Type FROM vel_Msg WHERE Msg_ID = ?", {msgId}).toInt(), 4);
    }
    // No conversation row appears for this kind, though the message is in the table. The open page
    // does take it, as the next check shows.
    QVERIFY(!recent()->getNode(RecentManager::Person, closed));
    QCOMPARE(tab()->getPersonDialog(open)->messages().size(), 1);
}

void TestMessageHandlers::ownMessageFromOtherDevice_data()
{
    QTest::addColumn<bool>("pageOpen");
    QTest::newRow("page open") << true;
    QTest::newRow("no page") << false;
}

void TestMessageHandlers::ownMessageFromOtherDevice()
{
    QFETCH(bool, pageOpen);
    AppSettings *settings = m_fixture->settings.get();
    // What could react to a message is turned on in this test: automatic reply, toast, sound, the
    // away state and a minimised panel. If nothing reacts, it is because the engine saw that the
    // message is the user's own.
    settings->setAutoReplyEnabled(true);
    QMap<QString, QString> replies = settings->autoReplyMap();
    replies.insert("Away", "away");
    settings->replaceAutoReplies(replies);
    settings->setRecvMsgTipShow(true);
    settings->setSoundMapData("NewMsg", "new.wav", true);
    m_view->session.setUserState(SessionController::StateAway);
    m_panel->showMinimized();

    const QString receiver = peer();
    if (pageOpen)
        tab()->openPageBehind(BaseNode::Person, receiver);
    const QString msgId = ChatManager::newId();
    // The sender is the account itself, so the conversation is found from the receivers. Of the
    // list "receiver;x" the first entry decides.
    receive(notice(msgId, "me", base), fetched(msgId, "me", base, 0, 0, receiver + ";x"));

    QCOMPARE(queryValue("SELECT User_ID FROM vel_Msg WHERE Msg_ID = ?", {msgId}).toString(), receiver);
    QCOMPARE(queryValue("SELECT Msg_Sender FROM vel_Msg WHERE Msg_ID = ?", {msgId}).toString(), QStringLiteral("true"));
    // 1 stands for a message that came from another device; a message received from someone else
    // has 0 here, as receivedStates() checks.
    QCOMPARE(queryValue("SELECT PlatForm FROM vel_Msg WHERE Msg_ID = ?", {msgId}).toInt(), 1);
    QCOMPARE(queryValue("SELECT Msg_State FROM vel_Msg WHERE Msg_ID = ?", {msgId}).toInt(), int(ChatManager::Unread));
    // The stored state is Unread, yet the list counts nothing: for one's own message that state
    // does not mean that the user has something left to read.
    QCOMPARE(unread(receiver), 0);
    if (pageOpen) {
        const PageMessage shown = tab()->getPersonDialog(receiver)->messages().last();
        QCOMPARE(shown.flags & 6, 6); // own, from another device
    }
    QVERIFY(m_wire->sent(Command::MessageSend).isEmpty());
    QVERIFY(m_wire->sent(Command::MessageMarkRead).isEmpty());
    QVERIFY(m_sounds.isEmpty());
    QVERIFY(!ShowNewMessageTipWidget::m_showW);
}

void TestMessageHandlers::messageToOwnAccount()
{
    const QString msgId = ChatManager::newId();
    // The account is both sender and receiver. Such a message goes to the table for several
    // devices, not to the normal one, and makes no conversation with oneself.
    receive(notice(msgId, "me", base), fetched(msgId, "me", base, 0, 0, "me"));
    QCOMPARE(count("SELECT COUNT(*) FROM vel_Msg_MultiDevice WHERE Msg_ID = ?", {msgId}), 1);
    QCOMPARE(count("SELECT COUNT(*) FROM vel_Msg WHERE Msg_ID = ?", {msgId}), 0);
    QVERIFY(!recent()->getNode(RecentManager::Person, "me"));
}

void TestMessageHandlers::readPlaceholderIsFilled()
{
    const QString sender = peer();
    const QString msgId = ChatManager::newId();
    Packet read = notice(msgId, sender, base);
    read.addProperty(QStringLiteral("isreaded"), QStringLiteral("1"));
    receive(read, fetched(msgId, sender, base));
    // The notice has already written an empty row under this id, so the answer must fill that row.
    // A second row would show the message twice.
    QCOMPARE(count("SELECT COUNT(*) FROM vel_Msg WHERE Msg_ID = ?", {msgId}), 1);
    QCOMPARE(queryValue("SELECT Msg_Content FROM vel_Msg WHERE Msg_ID = ?", {msgId}).toString(),
             QStringLiteral("<VMF><Text>hello</Text></VMF>"));
    QCOMPARE(queryValue("SELECT Msg_State FROM vel_Msg WHERE Msg_ID = ?", {msgId}).toInt(), int(ChatManager::Read));
    // The message was read on the other device, so this client sends no receipt of its own for it.
    QVERIFY(m_wire->sent(Command::MessageMarkRead).isEmpty());
}

void TestMessageHandlers::shakeKeepsThePageOnScreen()
{
    const QString working = peer();
    showOnly(working);
    const QString sender = peer();
    const QString msgId = ChatManager::newId();
    Packet answer = fetched(msgId, sender, base, 2);
    // The type alone does not make a shake: sounds() sends a file with the same type 2 and another
    // extended type.
    answer.addProperty(QStringLiteral("msgexttype"), QStringLiteral("::Shake"));
    receive(notice(msgId, sender, base, 2), answer);

    // The sender's page is created but stays behind the current one, so a shake cannot take away
    // the page the user is working on.
    QCOMPARE(tab()->getCurrentPersonId(), working);
    PersonChatDialog *page = tab()->getPersonDialog(sender);
    QVERIFY(page);
    QCOMPARE(page->messages().size(), 1);
    QCOMPARE(page->messages().first().tip, QStringLiteral("You have received a window jitter"));
    QCOMPARE(unread(sender), 1);
    // The list and the page use different texts for the same event.
    QCOMPARE(RecentModel::recentNode(recent()->getNode(RecentManager::Person, sender))->lastText,
             QStringLiteral("Received a window jitter"));
    // A shake counts as unread in the list but leaves no row in the message table.
    QCOMPARE(count("SELECT COUNT(*) FROM vel_Msg WHERE Msg_ID = ?", {msgId}), 0);
}

void TestMessageHandlers::applicationNotice()
{
    const QString msgId = ChatManager::newId();
    const QString body = QStringLiteral("<app_data><app_name>crm</app_name><title>t</title></app_data>");
    // The stored application key comes from the app_name element of the body, and the receivers
    // are kept as the whole list and not just the first of them.
    receive(notice(msgId, "sys", base, 3), fetched(msgId, "sys", base, 3, 0, "me;x", body));
    QCOMPARE(queryValue("SELECT App_ID FROM vel_Msg_App WHERE Msg_ID = ?", {msgId}).toString(), QStringLiteral("crm"));
    QCOMPARE(queryValue("SELECT Receive_Id FROM vel_Msg_App WHERE Msg_ID = ?", {msgId}).toString(), QStringLiteral("me;x"));
    QCOMPARE(queryValue("SELECT Msg_State FROM vel_Msg_App WHERE Msg_ID = ?", {msgId}).toInt(), 1);

    const QString other = ChatManager::newId();
    // Without an app_name there is no application to file the notice under, so nothing is stored.
    receive(notice(other, "sys", base, 3), fetched(other, "sys", base, 3, 0, "me", "<app_data/>"));
    QCOMPARE(count("SELECT COUNT(*) FROM vel_Msg_App WHERE Msg_ID = ?", {other}), 0);

    // Nested deep enough to overflow a recursive reader: dropped like a body that does not parse.
    const QString deep = ChatManager::newId();
    const QString deepBody = "<app_data><app_name>crm</app_name>" + QStringLiteral("<b>").repeated(60000)
        + QStringLiteral("</b>").repeated(60000) + "</app_data>";
    // The body is well formed, 60000 elements deep, and it names its application. It is the depth
    // that keeps it out.
    receive(notice(deep, "sys", base, 3), fetched(deep, "sys", base, 3, 0, "me", deepBody));
    QCOMPARE(count("SELECT COUNT(*) FROM vel_Msg_App WHERE Msg_ID = ?", {deep}), 0);
}

void TestMessageHandlers::noticeFieldsKeepTheirOwnBounds_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("title");
    QTest::addColumn<int>("desc");

    // Links are compared whole. A shortened one could still look valid and lead somewhere else.
    const QString link = QStringLiteral("https://apps.example/approve?id=42");
    const auto notice = [](const QString &children) {
        return QStringLiteral("<app_data><app_name>crm</app_name>") + children + QStringLiteral("</app_data>");
    };
    // The name is used twice, for the opening and the closing tag, so the two cannot differ.
    const auto element = [](const char *name, const QString &text) {
        return QStringLiteral("<%1>%2</%1>").arg(QLatin1String(name), text);
    };
    // A message's text bound is no notice's: the link after a long title stays whole.
    QTest::newRow("title as long as a message's text")
        << notice(element("title", QString(FieldBounds::MessageChars - 10, QLatin1Char('t'))) + element("url", link))
        << link << int(FieldBounds::NoticeTitle) << 0;
    // This text still ends with the closing tag that notice() adds. The padding worked out below
    // therefore adds the length of that tag again to get the length of what stands before the
    // description's text.
    const QString head = notice(element("title", QStringLiteral("t")) + QStringLiteral("<desc>"));
    // The link comes before the description here, so it is read whole although the body runs on
    // far past the part that is read. The description is cut to its own bound.
    QTest::newRow("description past what is read")
        << notice(element("title", QStringLiteral("t")) + element("url", link)
                  + element("desc", QString(1 << 20, QLatin1Char('d'))))
        << link << 1 << int(FieldBounds::NoticeDescription);
    // What is read ends inside the link: a link cut there would name another page.
    const int pad = FieldBounds::NoticeRead - head.size() + QStringLiteral("</app_data>").size()
        - QStringLiteral("</desc><url>").size() - 10;
    QTest::newRow("link crossing the end of what is read")
        << notice(element("title", QStringLiteral("t")) + element("desc", QString(pad, QLatin1Char('d')))
                  + element("url", link))
        << QString() << 1 << int(FieldBounds::NoticeDescription);
}

// An application's notice is read by its fields, each to its own bound, never
// cut as a message body is; of a long one only the start is read.
void TestMessageHandlers::noticeFieldsKeepTheirOwnBounds()
{
    QFETCH(QString, body);
    QFETCH(QString, url);
    QFETCH(int, title);
    QFETCH(int, desc);

    const QString msgId = ChatManager::newId();
    receive(notice(msgId, "sys", base, 3), fetched(msgId, "sys", base, 3, 0, "me", body));
    const QString stored = queryValue("SELECT Msg_Content FROM vel_Msg_App WHERE Msg_ID = ?", {msgId}).toString();
    // Checked first, with a message of its own: an empty string would be read as a notice with
    // empty fields and give a misleading failure further down.
    QVERIFY2(!stored.isEmpty(), "the notice was not stored");
    // The stored text is read again with the application's own reader, so this also shows that
    // what was stored is still a readable notice.
    const ApplicationNotice read = ApplicationNotice::read(stored);
    QCOMPARE(read.appKey, QStringLiteral("crm"));
    QCOMPARE(read.url, url);
    QCOMPARE(read.title.size(), title);
    QCOMPARE(read.desc.size(), desc);
}

// Of a long notice only the start is read: the end of what is read may
// break it, a fault before that may not.
void TestMessageHandlers::longNoticeBrokenEarlyIsNoNotice()
{
    // The description alone is as long as the part that is read, so both notices below run past
    // it. In the first the cut is the sole fault, and it counts as well formed. In the second the
    // closing tag of the title is already wrong inside the part that is read.
    const QByteArray tail = "<desc>" + QByteArray(FieldBounds::NoticeRead, 'd') + "</desc></app_data>";
    QVERIFY(ApplicationNotice::read(QByteArray("<app_data><title>t</title>") + tail).wellFormed);
    QVERIFY(!ApplicationNotice::read(QByteArray("<app_data><title>t</titel>") + tail).wellFormed);
}

void TestMessageHandlers::noticeBurstIntoOpenBoard()
{
    const QString app = QStringLiteral("burst-board");
    const auto body = [&app](const QString &title) {
        return QStringLiteral("<app_data><app_name>%1</app_name><title>%2</title></app_data>").arg(app, title);
    };
    const QDateTime time = base.addDays(20);
    // One notice comes first, because the board needs a row in the list before it can be opened
    // with a click.
    receive(notice("notice-0000", "sys", time, 3), fetched("notice-0000", "sys", time, 3, 0, "me", body("0")));
    // Opened from its row, as the user does.
    QListView *list = tab()->view();
    const QModelIndex row = recent()->model()->getIndexByNode(recent()->getNode(RecentManager::Board, app));
    QVERIFY(row.isValid());
    // A row scrolled out of sight has its rectangle outside the viewport, and the click would miss
    // it.
    list->scrollTo(row);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualRect(row).center());
    BoardChatWidget *page = tab()->getBoardDialog(app);
    QVERIFY(page);
    QCOMPARE(page->items().size(), 1);

    // A burst of one second, into the open board.
    const int burst = 3000;
    QStringList ids;
    QList<Packet> answers;
    for (int i = 1; i <= burst; ++i) {
        // Four digits with leading zeros, so sorting by id gives the same order as sending. The
        // notices share one second, and their times alone would not tell them apart.
        ids << QStringLiteral("notice-%1").arg(i, 4, 10, QLatin1Char('0'));
        Packet first = notice(ids.last(), "sys", time.addSecs(1), 3);
        // The notices go in ahead of the measurement and the answers are only collected. The
        // counters below then see the work of storing and showing, not that of the notices.
        m_chat->getPacket(&first, nullptr);
        answers << fetched(ids.last(), "sys", time.addSecs(1), 3, 0, "me", body(ids.last()));
    }
    // Watches the widget that holds the column of cards. It starts after the board is open, so the
    // layout of opening it does not count.
    LayoutRequests layouts(page->scrollArea()->widget());
    StatementCount statements;
    QVERIFY(statements.isTracing());
    for (Packet &answer : answers)
        m_chat->getPacket(&answer, nullptr);
    BaseRecentNode *board = RecentModel::recentNode(recent()->getNode(RecentManager::Board, app));
    QVERIFY(board);
    // The total includes the notice from before the burst: 3000 + 1. Opening the board did not
    // take that one off the count. The newest id on top shows that the last pass has been
    // displayed as well.
    QTRY_VERIFY_WITH_TIMEOUT(board->unreadCount == burst + 1 && page->items().first()->msgId() == ids.last(), scaledMsecs(60000));

    // The newest page, newest on top, then the next one, in the order sent.
    auto shown = [page] {
        QStringList msgIds;
        for (const BoardItem *item : page->items())
            msgIds << item->msgId();
        return msgIds;
    };
    QStringList expected = ids;
    std::reverse(expected.begin(), expected.end());
    // A short last pass goes on top of the page the pass before it loaded.
    const int first = shown().size();
    // The page may hold more than NoticeRows cards, depending on how the burst fell into passes.
    // So the number is taken as found, and the cards are compared with as many of the newest ids.
    QVERIFY(first >= BoardChatWidget::NoticeRows);
    QCOMPARE(shown(), expected.mid(0, first));
    QScrollBar *bar = page->scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    QWidget *viewport = page->scrollArea()->viewport();
    // One notch of the wheel downwards, with the bar already at its end. That asks for older
    // notices, and exactly one more page of NoticeRows must be added below.
    QWheelEvent wheel(QPointF(10, 10), viewport->mapToGlobal(QPoint(10, 10)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
    QCOMPARE(shown(), expected.mid(0, first + BoardChatWidget::NoticeRows));

    // The work: the engine's four statements a notice (two checks that it
    // is new, one that it is no notice already kept, the row) and a few a
    // pass; one layout of the column a pass, whatever the pass brought
    // (before, one card and its layout a notice).
    // A pass stores at least MinShownPerPass, more when its time allows.
    const int passes = (burst + ChatManager::MinShownPerPass - 1) / ChatManager::MinShownPerPass;
    // The passes are rounded up, since a rest smaller than MinShownPerPass still takes a pass. For
    // 3000 notices the limit is 12000 statements plus ten for each pass. If the work per notice
    // grew by even one statement, this would show it.
    QVERIFY2(statements.count() <= 4 * burst + 10 * passes, qPrintable(statements.summary()));
    // (A pass that runs out of its showing time ends in the next turn.)
    QVERIFY2(layouts.count <= 2 * passes, qPrintable(QString::number(layouts.count)));
    // The whole burst shares the one conversation row of its application.
    QCOMPARE(count("SELECT COUNT(*) FROM vel_Recent_Contact WHERE User_ID = ?", {app}), 1);
}

void TestMessageHandlers::mustSignSubject()
{
    const QString sender = peer();
    const QString msgId = ChatManager::newId();
    // The flag is on both packets. The message's own subject must not be seen anywhere: the fixed
    // text takes its place in the table and in the list.
    receive(notice(msgId, sender, base, 0, MessageFlag::MustSign), fetched(msgId, sender, base, 0, MessageFlag::MustSign));
    QCOMPARE(queryValue("SELECT Msg_Subject FROM vel_Msg WHERE Msg_ID = ?", {msgId}).toString(),
             QStringLiteral("Message need sign"));
    QCOMPARE(RecentModel::recentNode(recent()->getNode(RecentManager::Person, sender))->lastText,
             QStringLiteral("Message need sign"));
}

void TestMessageHandlers::autoReply_data()
{
    QTest::addColumn<int>("userState");
    QTest::addColumn<int>("msgflag");
    QTest::addColumn<int>("msgtype");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("reply"); // empty: none

    const int away = SessionController::StateAway;
    // The text contains markup characters on purpose; the check on the body below fails if they
    // are not escaped. Being idle gives the same text as being away.
    QTest::newRow("away") << away << 0 << 0 << true << "Away <b>&";
    QTest::newRow("idle") << int(SessionController::StateIdle) << 0 << 0 << true << "Away <b>&";
    QTest::newRow("busy") << int(SessionController::StateBusy) << 0 << 0 << true << "Busy";
    QTest::newRow("do not disturb") << int(SessionController::StateDoNotDisturb) << 0 << 0 << true << "Disturb";
    QTest::newRow("online") << int(SessionController::StateOnline) << 0 << 0 << true << "";
    QTest::newRow("switched off") << away << 0 << 0 << false << "";
    // A message that is itself an automatic reply is not answered. That keeps two absent accounts
    // from replying to each other without end.
    QTest::newRow("an auto-reply") << away << int(MessageFlag::AutoReply) << 0 << true << "";
    QTest::newRow("an auto-reply, signed too")
        << away << int(MessageFlag::AutoReply | MessageFlag::MustSign) << 0 << true << "";
    QTest::newRow("application card") << away << 0 << int(MessageType::AppCard) << true << "";
}

void TestMessageHandlers::autoReply()
{
    QFETCH(int, userState);
    QFETCH(int, msgflag);
    QFETCH(int, msgtype);
    QFETCH(bool, enabled);
    QFETCH(QString, reply);

    AppSettings *settings = m_fixture->settings.get();
    settings->setAutoReplyEnabled(enabled);
    // The three texts are given in the order away, busy, do not disturb.
    settings->setautoReplyMap("Away <b>&", "Busy", "Disturb");
    m_view->session.setUserState(userState);

    const QString sender = peer();
    const QString msgId = ChatManager::newId();
    receive(notice(msgId, sender, base, msgtype, msgflag), fetched(msgId, sender, base, msgtype, msgflag));

    const QList<Packet> replies = m_wire->sent(Command::MessageSend);
    QCOMPARE(replies.size(), reply.isEmpty() ? 0 : 1);
    if (reply.isEmpty())
        return;
    const Packet sent = replies.at(0);
    // The reply goes to the sender with the site added, in the same form as an ordinary message.
    QCOMPARE(sent.parameterAt(0), sender + "@site");
    QCOMPARE(sent.property("msgflag"), QByteArray("1048576"));
    QCOMPARE(QString::fromUtf8(sent.property("subject")), reply);
    // The text is escaped in the body, so it reads back unchanged.
    QDomDocument body;
    // Parsing fails if the "<b>&" of the text went into the body as it is. Reading the text back
    // then shows that the escaping is undone exactly once.
    QVERIFY(body.setContent(sent.body()));
    QCOMPARE(body.documentElement().firstChildElement("Text").text(), reply);
    // Neither stored nor shown.
    QCOMPARE(count("SELECT COUNT(*) FROM vel_Msg WHERE Msg_ID = ?", {sent.property("msgid")}), 0);
}

void TestMessageHandlers::toastAndAttention_data()
{
    QTest::addColumn<bool>("tipOn");
    QTest::addColumn<bool>("minimised");
    QTest::addColumn<int>("msgtype");
    QTest::addColumn<int>("toastType"); // 0: none

    QTest::newRow("chat") << true << true << 0 << int(BaseNode::Person);
    QTest::newRow("bulk") << true << true << 1 << int(BaseNode::Bulk);
    QTest::newRow("tip off") << false << true << 0 << 0;
    // With the panel in front the user sees the message arrive, so there is no toast even though
    // tips are on.
    QTest::newRow("panel in front") << true << false << 0 << 0;
    // Tips are on and the panel is minimised here, so it is the type alone that keeps the toast
    // away.
    QTest::newRow("application card") << true << true << 5 << 0;
}

void TestMessageHandlers::toastAndAttention()
{
    QFETCH(bool, tipOn);
    QFETCH(bool, minimised);
    QFETCH(int, msgtype);
    QFETCH(int, toastType);

    m_fixture->settings->setRecvMsgTipShow(tipOn);
    if (minimised) {
        m_panel->showMinimized();
        QTRY_VERIFY(m_panel->isMinimized());
    } else {
        QApplication::setActiveWindow(m_panel);
        QTRY_VERIFY(m_panel->isActiveWindow());
    }
    const QString sender = peer();
    const QString msgId = ChatManager::newId();
    receive(notice(msgId, sender, base, msgtype), fetched(msgId, sender, base, msgtype));

    // The pointer is null while there is no toast, and cleanup() sees to it that none is left from
    // the row before.
    ShowNewMessageTipWidget *toast = ShowNewMessageTipWidget::m_showW;
    QCOMPARE(toast != nullptr, toastType != 0);
    if (!toast)
        return;
    QCOMPARE(int(toast->conversationType()), toastType);
    // A bulk conversation is keyed by its message.
    QCOMPARE(toast->conversationId(), toastType == BaseNode::Bulk ? msgId : sender);
    // The name is the one from the fetch answer; the notice calls the same person "Sender".
    QCOMPARE(toast->titleText(), sender + "-name");
    // Line breaks are turned into spaces before comparing, and just the first four characters of
    // the id are checked, so the place where the toast wraps or ends the text does not matter.
    QVERIFY(toast->bodyText().replace('\n', ' ').startsWith("subject of " + msgId.left(4)));
    // A toast for a person names the message. One for a bulk message leaves this empty, since its
    // conversation already has the message's id.
    QCOMPARE(toast->messageId(), toastType == BaseNode::Person ? msgId : QString());
}

void TestMessageHandlers::sounds()
{
    const QString msg = SoundFile::builtIn("NewMsg");
    const QString alert = SoundFile::builtIn("NewAlert");
    m_fixture->settings->setSoundMapData("NewMsg", msg, true);
    m_fixture->settings->setSoundMapData("NewAlert", alert, true);
    const QString sender = peer();
    QString msgId = ChatManager::newId();
    receive(notice(msgId, sender, base), fetched(msgId, sender, base));
    msgId = ChatManager::newId();
    // The body names no application, and the alert still sounds: the choice of sound follows the
    // type of the message and not its content.
    receive(notice(msgId, "sys", base, 3), fetched(msgId, "sys", base, 3, 0, "me", "<x/>"));
    msgId = ChatManager::newId();
    Packet file = fetched(msgId, sender, base, 2);
    file.addProperty(QStringLiteral("msgexttype"), QStringLiteral("P2PFILE"));
    receive(notice(msgId, sender, base, 2), file);
    QCOMPARE(m_sounds, (QStringList{msg, alert, msg}));

    m_sounds.clear();
    // Same file, but switched off: the path is known and still nothing may be played.
    m_fixture->settings->setSoundMapData("NewMsg", msg, false);
    msgId = ChatManager::newId();
    receive(notice(msgId, sender, base), fetched(msgId, sender, base));
    QVERIFY(m_sounds.isEmpty());

    // A chosen file that is gone or is no sound gives way to the default one.
    QTemporaryDir dir;
    const QString noSound = dir.filePath(QStringLiteral("notes.wav"));
    QFile damaged(noSound);
    // A file that exists and can be read but holds no sound. Checking that the file is there would
    // not be enough to refuse it.
    QVERIFY(damaged.open(QIODevice::WriteOnly) && damaged.write("not a sound") > 0);
    damaged.close();
    const QString fallback = SoundFile::fallback(m_fixture->settings->dataPath(), QStringLiteral("NewMsg"));
    // The fallback itself must be playable, or the loop below would compare against a path that
    // helps nobody.
    QVERIFY(SoundFile::isPlayable(fallback));
    // The first path names no file and the second the damaged one. Both must lead to the same
    // default sound, played once.
    for (const QString &chosen : {dir.filePath(QStringLiteral("gone.wav")), noSound}) {
        m_sounds.clear();
        m_fixture->settings->setSoundMapData("NewMsg", chosen, true);
        msgId = ChatManager::newId();
        receive(notice(msgId, sender, base), fetched(msgId, sender, base));
        QCOMPARE(m_sounds, QStringList{fallback});
    }
}

void TestMessageHandlers::unansweredFetchAskedAgain()
{
    const QString sender = peer();
    const QString msgId = ChatManager::newId();
    Packet first = notice(msgId, sender, base);
    m_chat->getPacket(&first, nullptr);
    // The fetch goes out while the notice is being handled, without waiting for a store pass.
    QCOMPARE(m_wire->sent(Command::MessageFetch).size(), 1);

    // A notice pushed again is neither fetched twice nor acknowledged before the message is stored.
    m_chat->getPacket(&first, nullptr);
    storePass();
    QCOMPARE(m_wire->sent(Command::MessageAcknowledge).size(), 0);
    QCOMPARE(m_wire->sent(Command::MessageFetch).size(), 1);

    // One second short of the retry time, and a check has run: still a single request. The second
    // added below reaches the limit exactly and brings the second request.
    m_now = m_now.addSecs(ChatManager::FetchRetrySecs - 1);
    QVERIFY(waitForSendChecks(m_chat->sends()));
    QCOMPARE(m_wire->sent(Command::MessageFetch).size(), 1);
    m_now = m_now.addSecs(1);
    QTRY_COMPARE(m_wire->sent(Command::MessageFetch).size(), 2);
    QCOMPARE(m_wire->sent(Command::MessageFetch).last().parameters(), m_wire->sent(Command::MessageFetch).first().parameters());

    // A request lost with the line is asked again at the next check.
    Packet lost(Command::MessageFetch);
    lost.setParameters({msgId, "0", micro(base)});
    // A reported loss does not wait for the retry time. The clock stands still here, and the third
    // request comes with the next check.
    m_chat->requestFailed(&lost);
    QTRY_COMPARE(m_wire->sent(Command::MessageFetch).size(), 3);

    // The retries are bounded until the next login.
    for (int i = 0; i < 5; ++i) {
        // Five more retry times pass, each with a check, so there is ample chance to ask too
        // often.
        m_now = m_now.addSecs(ChatManager::FetchRetrySecs);
        QVERIFY(waitForSendChecks(m_chat->sends()));
    }
    // The first request plus MaxFetchRetries repeats. The one after the lost line counts among the
    // repeats.
    QCOMPARE(m_wire->sent(Command::MessageFetch).size(), 1 + ChatManager::MaxFetchRetries);
    QVERIFY(m_chat->openDatabase());
    // Opening the database again stands for a new login. It allows one more request at once, which
    // makes 2 + MaxFetchRetries in all.
    QTRY_COMPARE(m_wire->sent(Command::MessageFetch).size(), 2 + ChatManager::MaxFetchRetries);

    // Both answers come: the message is stored once.
    Packet answer = fetched(msgId, sender, base);
    m_chat->getPacket(&answer, nullptr);
    // The second answer arrives before the store pass has written the first, so the message is not
    // in the table yet. It must still be stored, acknowledged and counted once.
    m_chat->getPacket(&answer, nullptr);
    storePass();
    QCOMPARE(count("SELECT COUNT(*) FROM vel_Msg WHERE Msg_ID = ?", {msgId}), 1);
    QCOMPARE(m_wire->sent(Command::MessageAcknowledge).size(), 1);
    QCOMPARE(unread(sender), 1);
    QVERIFY(m_chat->pendingFetches().isEmpty());
    m_now = m_now.addSecs(60);
    // Nothing is left to wait for, so the timer has to stop by itself.
    QTRY_VERIFY(!m_chat->isSendCheckRunning());
}

namespace {

// What a second connection to the file sees: only committed rows.
int committedRows(const QString &table, const QString &msgId)
{
    const QString name = QStringLiteral("committed");
    // -1 means that the second connection could not be opened or the query failed. It matches
    // neither the 0 nor the 1 a test expects.
    int rows = -1;
    {
        // The connection and the query live in this inner block because Qt wants them gone before
        // removeDatabase() is called for their name.
        QSqlDatabase reader = QSqlDatabase::cloneDatabase(UserDatabase::connection(), name);
        if (reader.open()) {
            QSqlQuery query(reader);
            // Placeholders have an empty body and are left out, so this counts messages whose
            // content has arrived. The table name is put in as text, since a statement can bind
            // values but not names.
            query.prepare(QString("SELECT COUNT(*) FROM %1 WHERE Msg_ID = ? AND Msg_Content <> ''").arg(table));
            query.addBindValue(msgId);
            if (query.exec() && query.next())
                rows = query.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

// Adds up the four tables a message from a person or an application can go to. A copy in a second
// table therefore shows as well as a second row in the first.
int rowsOf(const QString &msgId)
{
    int rows = 0;
    for (const char *table : {"vel_Msg", "vel_Msg_Bulk", "vel_Msg_App", "vel_Msg_MultiDevice"})
        rows += count(QString("SELECT COUNT(*) FROM %1 WHERE Msg_ID = ?").arg(table), {msgId});
    return rows;
}

// The smallest body that is stored as an application's notice: it names the application and
// nothing else.
const QString AppBody = QStringLiteral("<app_data><app_name>crm</app_name></app_data>");

} // namespace

void TestMessageHandlers::acknowledgedOnceStored_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("readElsewhere");
    QTest::addColumn<QString>("table");

    QTest::newRow("chat") << 0 << false << "vel_Msg";
    QTest::newRow("read elsewhere") << 0 << true << "vel_Msg";
    QTest::newRow("bulk") << 1 << false << "vel_Msg_Bulk";
    QTest::newRow("application") << 3 << false << "vel_Msg_App";
}

void TestMessageHandlers::acknowledgedOnceStored()
{
    QFETCH(int, type);
    QFETCH(bool, readElsewhere);
    QFETCH(QString, table);

    const QString sender = peer();
    const QString msgId = ChatManager::newId();
    Packet first = notice(msgId, sender, base, type);
    if (readElsewhere)
        first.addProperty(QStringLiteral("isreaded"), QStringLiteral("1"));
    m_chat->getPacket(&first, nullptr);
    storePass();
    // The rows with a placeholder have something in the table at this point, but not the message.
    // Acknowledging now could lose it, as the server would have no reason to send it again.
    QVERIFY(m_wire->sent(Command::MessageAcknowledge).isEmpty());

    Packet answer = fetched(msgId, sender, base, type, 0, "me", type == 3 ? AppBody : QStringLiteral("<VMF/>"));
    m_chat->getPacket(&answer, nullptr);
    // The answer is queued and not written yet: there is no acknowledgement, and the second
    // connection sees no row.
    QVERIFY(m_wire->sent(Command::MessageAcknowledge).isEmpty());
    QCOMPARE(committedRows(table, msgId), 0);

    storePass();
    const QList<Packet> acks = m_wire->sent(Command::MessageAcknowledge);
    QCOMPARE(acks.size(), 1);
    QCOMPARE(acks.at(0).parameters(), (QStringList{"A" + msgId, "P" + msgId}));
    // In the file by the time the server hears of it.
    QCOMPARE(committedRows(table, msgId), 1);
}

void TestMessageHandlers::acknowledgedAfterAnotherTransaction()
{
    // A long write elsewhere (the organisation tree in slices) holds a
    // transaction: the message is in it, not yet in the file.
    const QString sender = peer();
    const QString msgId = ChatManager::newId();
    // The transaction is opened on the connection the engine writes with, so the engine's own
    // commit cannot go through while it lasts.
    QVERIFY(m_fixture->manager->dbtransaction());
    receive(notice(msgId, sender, base), fetched(msgId, sender, base));
    // Read over the same connection, the row is visible although it is not committed. This check
    // therefore says nothing about the file; committedRows() does that below.
    QCOMPARE(count("SELECT COUNT(*) FROM vel_Msg WHERE Msg_ID = ?", {msgId}), 1);
    // The commit's retry timer has no seam: three of its periods pass.
    QTest::qWait(ChatManager::FlushRetryMsecs * 3);
    QVERIFY(m_wire->sent(Command::MessageAcknowledge).isEmpty());
    // The engine still counts the message as being stored, since its commit is outstanding.
    QVERIFY(m_chat->isStoring());

    QVERIFY(m_fixture->manager->dbcommit());
    // Once the other transaction is finished the engine notices it on its own. No further packet
    // or store pass is needed.
    QTRY_COMPARE(m_wire->sent(Command::MessageAcknowledge).size(), 1);
    QCOMPARE(committedRows("vel_Msg", msgId), 1);
    QVERIFY(!m_chat->isStoring());
}

void TestMessageHandlers::noticeOfStoredMessage_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("readElsewhere");
    // False means that the earlier run got no further than the notice, so that at most an empty
    // placeholder is in the table.
    QTest::addColumn<bool>("answered");

    QTest::newRow("chat") << "" << 0 << false << true;
    QTest::newRow("read elsewhere") << "" << 0 << true << true;
    QTest::newRow("bulk") << "" << 1 << false << true;
    QTest::newRow("application") << "" << 3 << false << true;
    QTest::newRow("to the own account") << "me" << 0 << false << true;
    QTest::newRow("read placeholder only") << "" << 0 << true << false;
    QTest::newRow("bulk placeholder only") << "" << 1 << false << false;
}

void TestMessageHandlers::noticeOfStoredMessage()
{
    QFETCH(QString, sender);
    QFETCH(int, type);
    QFETCH(bool, readElsewhere);
    QFETCH(bool, answered);

    // The data functions cannot call for a fresh peer per run, so an empty sender stands for one.
    // The word "me" is kept as it is.
    if (sender.isEmpty())
        sender = peer();
    const QString msgId = ChatManager::newId();
    Packet first = notice(msgId, sender, base, type);
    if (readElsewhere)
        first.addProperty(QStringLiteral("isreaded"), QStringLiteral("1"));
    // With the account as its only receiver the message from "me" is one to oneself and is stored
    // in the table for several devices.
    const QString receivers = sender == "me" ? QStringLiteral("me") : QStringLiteral("me;x");
    if (answered) {
        receive(first, fetched(msgId, sender, base, type, 0, receivers, type == 3 ? AppBody : "<VMF/>"));
    } else {
        m_chat->getPacket(&first, nullptr);
        // A later run: the fetch of the earlier one is gone.
        m_chat->sends().dropFetch(msgId);
    }
    // The state before the repeated notice. The recorder is emptied too, so the checks below count
    // just what the repeat causes.
    const int rows = rowsOf(msgId);
    const int unreadBefore = recent()->totalUnread();
    m_wire->clear();

    // The server pushes the notice again, as after a crash before the acknowledgement.
    Packet again = notice(msgId, sender, base, type);
    // Another key than the first time, so the acknowledgement can be seen to answer this notice
    // and not the earlier one.
    again.addProperty("ack", "B" + msgId);
    if (readElsewhere)
        again.addProperty(QStringLiteral("isreaded"), QStringLiteral("1"));
    m_chat->getPacket(&again, nullptr);
    storePass();

    // A message with its content is acknowledged without a fetch. A placeholder is the other way
    // round: it proves nothing about the content, so the message is fetched again and not yet
    // acknowledged.
    QCOMPARE(m_wire->sent(Command::MessageFetch).size(), answered ? 0 : 1);
    const QList<Packet> acks = m_wire->sent(Command::MessageAcknowledge);
    QCOMPARE(acks.size(), answered ? 1 : 0);
    if (answered)
        QCOMPARE(acks.at(0).parameters(), (QStringList{"B" + msgId, "P" + msgId}));
    QCOMPARE(rowsOf(msgId), rows);
    QCOMPARE(recent()->totalUnread(), unreadBefore);
    // The rows with a placeholder have just asked for a fetch that gets no answer here. Dropping
    // it keeps its retries out of the next test.
    m_chat->sends().dropFetch(msgId);
}

void TestMessageHandlers::unusableAnswerStaysUnacknowledged()
{
    const QString sender = peer();
    // Two kinds of useless answer: one that names the message but no sender, and a refusal that
    // holds just an error code.
    for (const bool refusal : {false, true}) {
        const QString msgId = ChatManager::newId();
        Packet first = notice(msgId, sender, base);
        m_chat->getPacket(&first, nullptr);
        Packet request(Command::MessageFetch);
        request.setParameters({msgId, "0", micro(base)});
        Packet answer(Command::MessageFetch);
        answer.setParameters(refusal ? QStringList{"201"} : QStringList{msgId, "", "site", "name"});
        // A refusal does not say which message it is about. The id comes from the request passed
        // along with it, and without that the fetch would stay pending.
        m_chat->getPacket(&answer, &request);
        storePass();
        QVERIFY(m_wire->sent(Command::MessageAcknowledge).isEmpty());
        QVERIFY(m_chat->pendingFetches().isEmpty());
        QCOMPARE(rowsOf(msgId), 0);
    }
    // Not asked for again and again: the notice returns at the next login.
    m_now = m_now.addSecs(ChatManager::FetchRetrySecs * 2);
    QVERIFY(waitForSendChecks(m_chat->sends()));
    // Two requests, one for each message of the loop. After twice the retry time neither has been
    // repeated.
    QCOMPARE(m_wire->sent(Command::MessageFetch).size(), 2);
}

void TestMessageHandlers::burstShownInNoticeOrder()
{
    const QString sender = peer();
    showOnly(sender);
    QStringList ids;
    QList<Packet> answers;
    for (int i = 0; i < 5; ++i) {
        const QString msgId = QStringLiteral("burst-%1-%2").arg(sender).arg(i);
        ids << msgId;
        // Several share one millisecond, as in a fast burst.
        const QDateTime time = base.addDays(9).addMSecs(i / 2);
        Packet first = notice(msgId, sender, time);
        m_chat->getPacket(&first, nullptr);
        // Added at the front, so the answers are fed in the reverse order of their notices.
        answers.prepend(fetched(msgId, sender, time));
    }
    // The answers of one turn come in another order than their notices.
    for (Packet &answer : answers)
        m_chat->getPacket(&answer, nullptr);
    storePass();

    QStringList shown;
    for (const PageMessage &message : tab()->getPersonDialog(sender)->messages())
        shown << message.msgId;
    // Compares the last five messages of the page, in the order of the notices.
    QCOMPARE(shown.mid(shown.size() - ids.size()), ids);
    QStringList acked;
    for (const Packet &ack : m_wire->sent(Command::MessageAcknowledge))
        acked << ack.parameterAt(1).mid(1);
    QCOMPARE(acked, ids);
    QCOMPARE(RecentModel::recentNode(recent()->getNode(RecentManager::Person, sender))->lastText,
             "subject of " + ids.last());
}

// A burst with a new sender on every message: the senders get their rows a
// statement or two a pass, not one each.
void TestMessageHandlers::newSendersSignedTogether()
{
    const int burst = 2000;
    QList<Packet> answers;
    for (int i = 0; i < burst; ++i) {
        // Fixed names instead of peer(), so the rows can be found again by their prefix and one of
        // them can be checked by name.
        const QString sender = QStringLiteral("NEWSENDER%1").arg(i, 4, 10, QLatin1Char('0'));
        const QString msgId = QStringLiteral("signed-%1").arg(i);
        const QDateTime time = base.addDays(12).addMSecs(i);
        Packet first = notice(msgId, sender, time);
        m_chat->getPacket(&first, nullptr);
        answers << fetched(msgId, sender, time);
    }
    // Starts after the notices, so it counts the statements of handling the answers.
    StatementCount statements;
    for (Packet &answer : answers)
        m_chat->getPacket(&answer, nullptr);
    // The messages are stored in several passes over several turns of the event loop, so the full
    // number is waited for.
    QTRY_COMPARE_WITH_TIMEOUT(count("SELECT COUNT(*) FROM vel_Msg WHERE Msg_ID LIKE 'signed-%'"), burst,
                              scaledMsecs(60000));
    // A pass stores at least MinShownPerPass messages unless its budget is
    // spent; twice that many statements leaves room for cut passes.
    QVERIFY2(statements.count("INSERT INTO vel_User") <= 2 * burst / ChatManager::MinShownPerPass,
             qPrintable(statements.summary()));
    QCOMPARE(count("SELECT COUNT(*) FROM vel_User WHERE User_ID LIKE 'NEWSENDER%'"), burst);
    // Writing many people in one statement must not mix them up: sender 7 has to have its own
    // name, taken from its own answer.
    QCOMPARE(count("SELECT COUNT(*) FROM vel_User WHERE User_ID = 'NEWSENDER0007' AND Name = 'NEWSENDER0007-name'"),
             1);
}

void TestMessageHandlers::lateAnswersChangeNothing()
{
    // Fetches asked again while the answers were only queued bring extra
    // answers for messages already stored.
    const QString sender = peer();
    showOnly(sender);
    const QString first = ChatManager::newId();
    const QString second = ChatManager::newId();
    const QDateTime time = base.addDays(11);
    receive(notice(first, sender, time), fetched(first, sender, time));
    receive(notice(second, sender, time.addMSecs(1)), fetched(second, sender, time.addMSecs(1)));
    const int shown = tab()->getPersonDialog(sender)->messages().size();

    // Two more answers for the first message, each followed by a pass of its own, come when a
    // newer message is already shown.
    for (int i = 0; i < 2; ++i) {
        Packet late = fetched(first, sender, time);
        m_chat->getPacket(&late, nullptr);
        storePass();
    }
    QCOMPARE(count("SELECT COUNT(*) FROM vel_Msg WHERE Msg_ID = ?", {first}), 1);
    QCOMPARE(tab()->getPersonDialog(sender)->messages().size(), shown);
    // The late answers must not bring the older message back to the end of the page, nor its
    // subject back into the list.
    QCOMPARE(tab()->getPersonDialog(sender)->messages().last().msgId, second);
    QCOMPARE(RecentModel::recentNode(recent()->getNode(RecentManager::Person, sender))->lastText,
             "subject of " + second);
    // One acknowledgement for each of the two messages and none for the late answers.
    QCOMPARE(m_wire->sent(Command::MessageAcknowledge).size(), 2);
}

void TestMessageHandlers::wholeBody_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("stored");

    // A tab is a control character too, but one that XML allows, so it stays as it is.
    QTest::newRow("plain") << QByteArray("<VMF><Text>a\tb</Text></VMF>") << QStringLiteral("<VMF><Text>a\tb</Text></VMF>");
    static const char padded[] = "<VMF><Text>a\0b</Text></VMF>\0\0";
    // The size leaves out the zero the compiler adds to the literal and keeps those written in it.
    // The zeros at the end are dropped, while the one inside the text becomes the replacement
    // character and does not end the message there.
    QTest::newRow("zero inside, padding at the end")
        << QByteArray(padded, sizeof(padded) - 1) << QStringLiteral("<VMF><Text>a\uFFFDb</Text></VMF>");
    QTest::newRow("control character")
        << QByteArray("<VMF><Text>a\x01" "b</Text></VMF>") << QStringLiteral("<VMF><Text>a\uFFFDb</Text></VMF>");
}

void TestMessageHandlers::wholeBody()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, stored);

    const QString sender = peer();
    showOnly(sender);
    const QString msgId = ChatManager::newId();
    Packet answer = fetched(msgId, sender, base);
    answer.setBody(body);
    receive(notice(msgId, sender, base), answer);
    QCOMPARE(queryValue("SELECT Msg_Content FROM vel_Msg WHERE Msg_ID = ?", {msgId}).toString(), stored);
    // The page shows the same text as the table holds, so it was not given the raw bytes.
    QCOMPARE(tab()->getPersonDialog(sender)->messages().last().body, stored);
}

// --- withdrawal, member lists, favourites ------------------------------------------

void TestMessageHandlers::withdrawal_data()
{
    QTest::addColumn<bool>("group");
    QTest::addColumn<QString>("result");
    QTest::addColumn<bool>("withdrawn");
    QTest::newRow("one-to-one") << false << "0" << true;
    QTest::newRow("group") << true << "0" << true;
    QTest::newRow("refused") << false << "912" << false;
    // Anything but a plain "0" leaves the message as it was, also a result that is no number at
    // all.
    QTest::newRow("not a number") << false << "x" << false;
}

void TestMessageHandlers::withdrawal()
{
    QFETCH(bool, group);
    QFETCH(QString, result);
    QFETCH(bool, withdrawn);

    const QString chatId = group ? QStringLiteral("G1") : peer();
    const QString msgId = ChatManager::newId();
    if (group) {
        m_chat->addGroupLog(chatId, "Team", msgId, base, "<VMF/>", "yo", true, ChatManager::ReadElsewhere, "me",
                           "Me", 0, 0, 0);
        // G1 already has messages from other tests, so its row is given a time a day later. A
        // fresh peer needs no such step.
        recent()->updateItem(base.addDays(1), RecentManager::Group, msgId, chatId, "yo", 0);
        tab()->CreateChat(BaseNode::Group, chatId);
        tab()->getGroupDialog(chatId)->displaySendMessage(0, base, msgId, "<VMF/>", ChatManager::ReadElsewhere,
                                                          false, false);
    } else {
        m_chat->addLog({chatId, msgId, base, "<VMF/>", "hi", true, ChatManager::Unread, 0, "", "", 0, "", 0});
        recent()->updateItem(base, RecentManager::Person, msgId, chatId, "hi", 0);
        tab()->CreateChat(BaseNode::Person, chatId);
        tab()->getPersonDialog(chatId)->displaySendMessage(0, msgId, base, "<VMF/>", ChatManager::Unread, false,
                                                           0, false);
    }
    // The reply brings just a result code. Which message is meant, and whether it belongs to a
    // group or a person, stands in the request, where an empty group id means one-to-one.
    Packet request(Command::Withdraw);
    request.addProperty("msgid", msgId);
    request.addProperty("groupid", group ? chatId : QString());
    request.addProperty("chatid", chatId);
    Packet reply(Command::Withdraw);
    reply.setParameters({result});
    if (result != "0")
        reply.setErrorFlag(1);
    m_chat->getPacket(&reply, &request);

    const QString notice = QStringLiteral("You withdrew a message.");
    const QString table = group ? "vel_Msg_Group" : "vel_Msg";
    const QString key = group ? "Group_ID" : "User_ID";
    // Reads the newest row of the conversation by its row number and not by the message id, so a
    // row added by the withdrawal would be seen here.
    QCOMPARE(queryValue(QString("SELECT Msg_State FROM %1 WHERE %2 = ? ORDER BY rowid DESC").arg(table, key), {chatId})
                 .toInt(),
             withdrawn ? int(ChatManager::Withdrawn) : int(group ? ChatManager::ReadElsewhere : ChatManager::Unread));
    BaseRecentNode *node = RecentModel::recentNode(
        recent()->getNode(group ? RecentManager::Group : RecentManager::Person, chatId));
    // Compares two truth values: the notice must be there after a withdrawal and must be missing
    // after a refusal.
    QCOMPARE(node->lastText == notice, withdrawn);
    const PageMessage shown = group ? tab()->getGroupDialog(chatId)->messages().last()
                                    : tab()->getPersonDialog(chatId)->messages().last();
    QCOMPARE(shown.tip == notice, withdrawn);
}

void TestMessageHandlers::memberLists()
{
    tab()->CreateChat(BaseNode::Group, "G1");
    // Both panes are called once with the directory and afterwards without it, which gives the
    // same pane again.
    GroupSettingWidget::getGroupSettingWidget(*m_fixture->manager);
    DiscussionGroupProfileWidget::getDiscussionProfileWidgetById(*m_fixture->manager);
    GroupSettingWidget::getGroupSettingWidget()->initCurrentGroupSettingWidget("G1");
    DiscussionGroupProfileWidget::getDiscussionProfileWidgetById()->initDiscussion("D1");
    const QString members = QStringLiteral("<l><m s1=\"u1\" s2=\"Anna\" n1=\"0\"/></l>");

    Packet reply(Command::GroupMembers);
    reply.setParameters({"G1"});
    reply.setBody(members.toUtf8());
    m_chat->getPacket(&reply, nullptr);
    // The list names "u1" and the panel is asked for "U1": ids are compared without regard to
    // case.
    QVERIFY(tab()->getGroupDialog("G1")->memberPanel()->containsPerson("U1"));
    QCOMPARE(GroupSettingWidget::getGroupSettingWidget()->memberNames().size(), 1);
    QVERIFY(DiscussionGroupProfileWidget::getDiscussionProfileWidgetById()->memberNames().isEmpty());

    // A discussion's list never reaches the group pane.
    GroupSettingWidget::getGroupSettingWidget()->initCurrentGroupSettingWidget("D1");
    // The group pane is even set to the discussion's id and emptied first. If it had a member
    // afterwards, that member could only come from the reply.
    GroupSettingWidget::getGroupSettingWidget()->populate(QStringLiteral("<l/>"));
    reply.setParameters({"D1"});
    m_chat->getPacket(&reply, nullptr);
    QCOMPARE(DiscussionGroupProfileWidget::getDiscussionProfileWidgetById()->memberNames().size(), 1);
    QVERIFY(GroupSettingWidget::getGroupSettingWidget()->memberNames().isEmpty());
}

void TestMessageHandlers::favourites()
{
    auto toasts = [] {
        QStringList texts;
        // Toasts are windows of their own without an owner the test could ask, so they are looked
        // up among the top-level widgets.
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *toast = qobject_cast<addCollectionResultWidget *>(widget))
                texts << toast->text();
        }
        return texts;
    };
    // The request holds the sender, the source and the body, and the reply just the new id. The
    // stored favourite is put together from the two.
    Packet request(Command::FavouriteAdd);
    request.setParameters({"u1", "Anna", "Chat"});
    request.setBody("<VMF>kept</VMF>");
    Packet kept(Command::FavouriteAdd);
    kept.setParameters({"F1"});
    m_chat->getPacket(&kept, &request);
    QCOMPARE(toasts(), QStringList{"Collected"});
    QCOMPARE(queryValue("SELECT Msg_Content FROM vel_Collection_Msg WHERE Msg_ID = 'F1'").toString(),
             QStringLiteral("<VMF>kept</VMF>"));
    QCOMPARE(queryValue("SELECT Create_Time FROM vel_Collection_Msg WHERE Msg_ID = 'F1'").toString(),
             base.toString("yyyy-MM-dd hh:mm:ss.zzz"));
    // Removes the first toast so that the next look finds just the one for the refused request.
    // The loop runs over a copy of the list, so deleting meanwhile does no harm to it.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<addCollectionResultWidget *>(widget))
            delete widget;
    }

    Packet refused(Command::FavouriteAdd);
    refused.setParameters({"500"});
    refused.setErrorFlag(1);
    m_chat->getPacket(&refused, &request);
    QCOMPARE(toasts(), QStringList{"Failed,please check your net!"});
    // The error code stands where the id would be in a good reply. It must not be stored as one.
    QCOMPARE(count("SELECT COUNT(*) FROM vel_Collection_Msg WHERE Msg_ID = '500'"), 0);

    QSignalSpy listed(m_chat.get(), &ChatManager::sgnGetCollectionListFinished);
    const QDateTime created = base.addDays(-1);
    Packet list(Command::FavouriteList);
    // Three entries for three rules: F2 is new and is stored, the element with another name is
    // passed over, and F1 is already kept here, so the content from the list does not replace it.
    list.setBody(QStringLiteral("<l><m s1=\"F2\" s2=\"u2\" s3=\"Ben\" s4=\"0\" s5=\"%1\" s6=\"Team\">two</m>"
                                "<x s1=\"F3\"/><m s1=\"F1\" s2=\"u9\" s5=\"0\">changed</m></l>")
                     .arg(micro(created, 999))
                     .toUtf8());
    m_chat->getPacket(&list, nullptr);
    QCOMPARE(listed.count(), 1);
    QCOMPARE(queryValue("SELECT Create_Time FROM vel_Collection_Msg WHERE Msg_ID = 'F2'").toString(),
             created.toString("yyyy-MM-dd hh:mm:ss.zzz"));
    QCOMPARE(queryValue("SELECT Source FROM vel_Collection_Msg WHERE Msg_ID = 'F2'").toString(), QStringLiteral("Team"));
    QCOMPARE(count("SELECT COUNT(*) FROM vel_Collection_Msg WHERE Msg_ID = 'F3'"), 0);
    QCOMPARE(queryValue("SELECT Msg_Content FROM vel_Collection_Msg WHERE Msg_ID = 'F1'").toString(),
             QStringLiteral("<VMF>kept</VMF>"));
    Packet broken(Command::FavouriteList);
    broken.setBody("not xml");
    m_chat->getPacket(&broken, nullptr);
    // The signal also comes for a body that is no list. It says that loading has ended, not that
    // it went well, so a window waiting for it does not wait for ever.
    QCOMPARE(listed.count(), 2);

    QSignalSpy deleted(m_chat.get(), &ChatManager::sgnDeleteCollectionSucceed);
    Packet remove(Command::FavouriteDelete);
    // The reply names no favourite, so the id in the signal must come from this request.
    remove.setParameters({"F2"});
    Packet done(Command::FavouriteDelete);
    done.setParameters({"0"});
    m_chat->getPacket(&done, &remove);
    // Only "0" is success: a refusal, an empty code or none at all is not.
    for (const QStringList &refused : {QStringList{"510"}, QStringList{""}, QStringList{}, QStringList{" 0"}}) {
        Packet failed(Command::FavouriteDelete);
        failed.setParameters(refused);
        m_chat->getPacket(&failed, &remove);
    }
    // One signal for five replies: the four failures above stay silent.
    QCOMPARE(deleted.count(), 1);
    QCOMPARE(deleted.at(0).at(0).toString(), QStringLiteral("F2"));
}

// The collected body goes to the table as the bytes of the request, without
// a detour through a string: it must still be a text there, read back as
// decoding the request would read it, its start alone too.
void TestMessageHandlers::collectedBodyKeptAsText_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QString>("kept");
    QTest::newRow("plain") << QByteArray("<VMF>kept</VMF>") << QStringLiteral("<VMF>kept</VMF>");
    // The last character lies outside the basic plane and takes two units in a QString. It makes
    // the reading by length in the test below meet a pair that must not be split.
    QTest::newRow("Chinese") << QStringLiteral("<VMF>收藏 \U0001F600</VMF>").toUtf8()
                             << QStringLiteral("<VMF>收藏 \U0001F600</VMF>");
    // 12 bytes of markup, the zero and the four letters after it make 17. The length is given so
    // that the literal does not end at its own zero; the text that is kept does.
    QTest::newRow("ends at a zero byte") << QByteArray("<VMF>a</VMF>\0rest", 17) << QStringLiteral("<VMF>a</VMF>");
    QTest::newRow("empty") << QByteArray() << QString(QLatin1String(""));
    // Not UTF-8: stored as decoding gives it, each fault replaced.
    QTest::newRow("broken byte") << QByteArray("<VMF>a\xff" "b</VMF>") << QStringLiteral("<VMF>a\uFFFDb</VMF>");
    // The two bytes are the start of a character of three. Decoding puts one replacement character
    // for each of them.
    QTest::newRow("cut character") << QByteArray("<VMF>\xe6\x94") << QStringLiteral("<VMF>\uFFFD\uFFFD");
}

void TestMessageHandlers::collectedBodyKeptAsText()
{
    QFETCH(QByteArray, sent);
    QFETCH(QString, kept);
    // A failed comparison returns from the test at once. The guard still removes the toast then,
    // so it is not found by a later test.
    const auto closeToasts = qScopeGuard([] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<addCollectionResultWidget *>(widget))
                delete widget;
        }
    });
    const QString id = QStringLiteral("C-%1").arg(QTest::currentDataTag());
    Packet request(Command::FavouriteAdd);
    request.setParameters({"u1", "Anna", "Chat"});
    request.setBody(sent);
    Packet reply(Command::FavouriteAdd);
    reply.setParameters({id});
    m_chat->getPacket(&reply, &request);
    // SQLite keeps the type a value was bound with. Bytes stored as a blob would not compare like
    // a text, even though they read the same.
    QCOMPARE(queryValue("SELECT typeof(Msg_Content) FROM vel_Collection_Msg WHERE Msg_ID = ?", {id}).toString(),
             QStringLiteral("text"));
    QCOMPARE(queryValue("SELECT Msg_Content FROM vel_Collection_Msg WHERE Msg_ID = ?", {id}).toString(), kept);
    // Read back from its start, as the favourites window does: whole
    // characters only, never more than asked for.
    for (int chars = 1; chars <= kept.size() + 1; ++chars) {
        QString read;
        QVERIFY(m_chat->store().collection().collectionContent(id, &read, chars));
        // The text read may be one unit shorter than asked for, when the limit falls inside a
        // pair. In the Chinese row eight units come before the last character, so asking for nine
        // may give eight. The last round asks for more than there is and must give the whole text.
        QVERIFY2(kept.startsWith(read) && read.size() >= qMin(chars, kept.size()) - 1 && read.size() <= chars,
                 qPrintable(QStringLiteral("%1 of %2: %3").arg(chars).arg(kept.size()).arg(read)));
    }
}

void TestMessageHandlers::favouriteListRefusedOrBounded_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<QStringList>("stored");
    // The length of K2's sender name as stored; -1 where K2 is not.
    QTest::addColumn<int>("nameChars");

    const QString kept = QStringLiteral("<VMF>kept</VMF>");
    const QString keptLine = favouriteLine(QStringLiteral("K1"), kept);
    const QString two = QStringLiteral("<VMF><Text>two</Text></VMF>");
    const QString twoLine = favouriteLine(QStringLiteral("K2"), two);
    // Markup to escape all the way, exactly as long as a kept body may be.
    const QString longest = QStringLiteral("<&b\"").repeated(FavouriteListLoader::MaxBodyChars / 4);
    // One character over the bound, in a body that otherwise equals the longest one allowed. The
    // escaped form in the list is longer still, so the bound applies to the text after reading.
    const QString tooLong = longest + QLatin1Char('x');

    // Nothing already stored is lost to a list that is not one.
    QTest::newRow("cut off") << favouriteListBody({favouriteEntry("K2", two)}).chopped(3) << QStringList{keptLine} << -1;
    QTest::newRow("cut inside a body")
        << favouriteListBody({favouriteEntry("K2", two)}).left(40) << QStringList{keptLine} << -1;
    // A declared entity is enough for the whole list to be refused, however short its expansion
    // is.
    QTest::newRow("declares an entity")
        << QByteArray("<!DOCTYPE l [<!ENTITY a \"aaaa\">]>") + favouriteListBody({"<m s1=\"K2\">&a;</m>"})
        << QStringList{keptLine} << -1;
    // Each level is closed properly, so the list is well formed; the 80 levels are what makes it
    // refused.
    QTest::newRow("nested too deep")
        << favouriteListBody({"<m s1=\"K2\">" + QString("<b>").repeated(80) + QString("</b>").repeated(80)
                              + "</m>"})
        << QStringList{keptLine} << -1;
    QStringList crowd;
    // Counts from 0 up to and including MaxEntries, which gives one entry more than a list may
    // have.
    for (int n = 0; n <= FavouriteListLoader::MaxEntries; ++n)
        crowd << QStringLiteral("<m s1=\"C%1\"/>").arg(n);
    QTest::newRow("more favourites than a list may name") << favouriteListBody(crowd) << QStringList{keptLine} << -1;

    // Bodies are bounded where they are read; a favourite kept here under a
    // listed id stays whatever the list brings for it.
    QTest::newRow("body at the bound")
        << favouriteListBody({favouriteEntry("K1", two), favouriteEntry("K2", longest)})
        << QStringList{keptLine, favouriteLine("K2", longest)} << 3;
    // K2 is stored although the entries around it are too long, so one bad body does not spoil the
    // list. K1 stays because its own content is already kept here, and K3 is left out.
    QTest::newRow("bodies over the bound")
        << favouriteListBody({favouriteEntry("K1", tooLong), favouriteEntry("K2", two), favouriteEntry("K3", tooLong)})
        << QStringList{keptLine, twoLine} << 3;
    // The name of 100000 characters is cut to its bound and its favourite kept. An id cannot be
    // cut, since it would then name another favourite, so the entry with one character too many is
    // dropped.
    QTest::newRow("names cut, an id too long not kept")
        << favouriteListBody({QStringLiteral("<m s1=\"K1\"/><m s1=\"K2\" s3=\"%1\">%2</m><m s1=\"%3\">x</m>")
                                  .arg(QString(100000, QLatin1Char('n')), two.toHtmlEscaped(),
                                       QString(FavouriteListLoader::MaxIdChars + 1, QLatin1Char('i')))})
        << QStringList{keptLine, twoLine} << BoundedName::MaxNameLength;
    // A whole list that names nothing: everything was deleted elsewhere.
    QTest::newRow("empty list") << QByteArray("<l/>") << QStringList() << -1;
}

// What the server lists is hostile: a list that is cut off or not well
// formed changes nothing, and every field is bounded where it is read.
void TestMessageHandlers::favouriteListRefusedOrBounded()
{
    QFETCH(QByteArray, list);
    QFETCH(QStringList, stored);
    QFETCH(int, nameChars);
    // Clears what earlier tests collected, so the list starts with the single favourite K1 and the
    // table can be compared as a whole.
    QSqlQuery(QStringLiteral("DELETE FROM vel_Collection_Msg"), UserDatabase::connection());
    m_chat->addCollectionMsgLog("K1", "u1", "Anna", "Chat", base, 0, 0, "<VMF>kept</VMF>", QString());

    QSignalSpy listed(m_chat.get(), &ChatManager::sgnGetCollectionListFinished);
    Packet reply(Command::FavouriteList);
    reply.setBody(list);
    m_chat->getPacket(&reply, nullptr);
    // Short lists are dealt with at once and long ones in the background, so the signal is waited
    // for in both cases.
    QTRY_COMPARE_WITH_TIMEOUT(listed.count(), 1, 30000);
    QCOMPARE(storedFavourites(), stored);
    if (nameChars >= 0)
        QCOMPARE(queryValue("SELECT Sender_Name FROM vel_Collection_Msg WHERE Msg_ID = 'K2'").toString().size(),
                 nameChars);
    // A refused list has to end the loading too, or the loader would look busy for good.
    QVERIFY(!m_chat->favouriteList().isBusy());
}

// A long list is read off the GUI thread and stored in slices after the turn
// that took it; a favourite deleted meanwhile stays deleted, and a later list
// takes the place of one still being applied.
void TestMessageHandlers::longFavouriteListAppliedApart()
{
    QSqlQuery(QStringLiteral("DELETE FROM vel_Collection_Msg"), UserDatabase::connection());
    m_chat->addCollectionMsgLog("K1", "u1", "Anna", "Chat", base, 0, 0, "<VMF>kept</VMF>", QString());
    m_chat->addCollectionMsgLog("GONE", "u1", "Anna", "Chat", base, 0, 0, "<VMF>gone</VMF>", QString());
    const auto longList = [](const QString &prefix, int rows) {
        // Each long list also names K1 with another content, to show that the local one survives
        // this path as well.
        QStringList entries{favouriteEntry("K1", "<VMF>changed</VMF>")};
        for (int n = 0; n < rows; ++n)
            entries << favouriteEntry(prefix + QString::number(n), QStringLiteral("<VMF><Text>%1</Text></VMF>")
                                                                       .arg(QString(100, QLatin1Char('w'))));
        return favouriteListBody(entries);
    };
    const QByteArray first = longList(QStringLiteral("A"), 2000);
    // Makes sure the list is long enough. A shorter one would be read at once, and nothing below
    // would test the slower path.
    QVERIFY(first.size() > SlicedLoader::inlineParseBytes);

    QSignalSpy listed(m_chat.get(), &ChatManager::sgnGetCollectionListFinished);
    Packet reply(Command::FavouriteList);
    reply.setBody(first);
    {
        StatementCount statements;
        m_chat->getPacket(&reply, nullptr);
        QVERIFY(statements.isTracing());
        // Taking the packet must not touch the database at all in this turn. The block ends the
        // counting before the later work begins.
        QCOMPARE(statements.count(), 0);
    }
    QCOMPARE(listed.count(), 0);
    QVERIFY(m_chat->favouriteList().isBusy());
    // Deleted on the server and here while the list is still on its way.
    Packet remove(Command::FavouriteDelete);
    // Written in lower case while the list names "A7": the deletion has to match the id without
    // regard to case.
    remove.setParameters({"a7"});
    Packet done(Command::FavouriteDelete);
    done.setParameters({"0"});
    m_chat->getPacket(&done, &remove);
    QTRY_COMPARE_WITH_TIMEOUT(listed.count(), 1, 30000);
    // 2000 entries less the one that was deleted while the list was on its way.
    QCOMPARE(count("SELECT COUNT(*) FROM vel_Collection_Msg WHERE Msg_ID LIKE 'A%'"), 1999);
    QCOMPARE(count("SELECT COUNT(*) FROM vel_Collection_Msg WHERE Msg_ID = 'A7'"), 0);
    // The list does not name this favourite, so it was deleted elsewhere and goes here too.
    QCOMPARE(count("SELECT COUNT(*) FROM vel_Collection_Msg WHERE Msg_ID = 'GONE'"), 0);
    QCOMPARE(queryValue("SELECT Msg_Content FROM vel_Collection_Msg WHERE Msg_ID = 'K1'").toString(),
             QStringLiteral("<VMF>kept</VMF>"));

    // Two lists in a row: the second is the server's word.
    Packet older(Command::FavouriteList);
    older.setBody(longList(QStringLiteral("B"), 2000));
    Packet newer(Command::FavouriteList);
    newer.setBody(longList(QStringLiteral("C"), 1000));
    m_chat->getPacket(&older, nullptr);
    m_chat->getPacket(&newer, nullptr);
    // One signal from the first list and one from the newer of these two. The older one is
    // replaced before it is finished and gives none.
    QTRY_COMPARE_WITH_TIMEOUT(listed.count(), 2, 30000);
    QVERIFY(!m_chat->favouriteList().isBusy());
    // Leaves time for a late signal of the replaced list, which the count after it would show.
    QTest::qWait(50);
    QCOMPARE(listed.count(), 2);
    QCOMPARE(count("SELECT COUNT(*) FROM vel_Collection_Msg WHERE Msg_ID LIKE 'C%'"), 1000);
    // The one row left beside the C entries is K1. Nothing of the replaced list was stored, and
    // the A entries are gone because the newer list does not name them.
    QCOMPARE(count("SELECT COUNT(*) FROM vel_Collection_Msg WHERE Msg_ID NOT LIKE 'C%'"), 1);
}

// --- forwarding ------------------------------------------------------------------

void TestMessageHandlers::forwardByReference()
{
    // Forwarding is refused while offline, as forwardRefusals() shows.
    m_view->session.setUserState(SessionController::StateOnline);
    const QString person = peer();
    tab()->CreateChat(BaseNode::Person, person);
    QStringList titles;
    // Set up before the forward is started, because the picker is modal and has to be answered
    // from inside its own event loop.
    whenModal<addMemberDlg>([&](addMemberDlg *picker) {
        titles << picker->windowTitle();
        // Four choices, one of each kind and the own account. The department gets no message, so
        // three packets are expected below.
        picker->m_selectedKeys = QStringList{"Person@" + person, "Person@me", "Group@G1", "Dep@7"};
        picker->accept();
    });
    const QByteArray link = QJsonDocument::fromVariant(QVariantMap{
        {"ip", "10.0.0.5"}, {"port", 6667}, {"guid", "FILE-1"}, {"file", "a&b<c>.txt"},
        {"size", 1234}, {"folder", false}, {"msg", "M0"}}).toJson(QJsonDocument::Compact);
    // The card hands over its data as percent-encoded JSON, so the test does the same.
    m_chat->onForward(link.toPercentEncoding());
    // The picker runs in the event loop; the forward goes out as it closes.
    QTRY_COMPARE(titles, QStringList{"Select people to forward"});

    const QList<Packet> persons = m_wire->sent(Command::MessageSend);
    QCOMPARE(persons.size(), 2); // the own account too, by reference
    QCOMPARE(persons.at(0).parameterAt(0), person + "@site");
    QCOMPARE(persons.at(1).parameterAt(0), QStringLiteral("me@site"));
    const QList<Packet> groups = m_wire->sent(Command::GroupSend);
    QCOMPARE(groups.size(), 1);
    // Collects the ids of the three packets. Each recipient must have a message of its own, as
    // acknowledgements are matched by id.
    QSet<QByteArray> ids;
    for (const Packet &packet : persons + groups) {
        ids.insert(packet.property("msgid"));
        QCOMPARE(QString::fromUtf8(packet.property("subject")), QStringLiteral("[File]"));
        QDomDocument body;
        QVERIFY(body.setContent(packet.body()));
        const QDomElement file = body.documentElement().firstChildElement("File");
        QCOMPARE(file.attribute("name"), QStringLiteral("a&b<c>.txt"));
        QCOMPARE(file.attribute("size"), QStringLiteral("1234"));
        // The address is made of the two separate values from the card, and the text below joins
        // the file name and the file's id with a semicolon. The characters "&" and "<" in the name
        // must survive the way through the XML.
        QCOMPARE(file.attribute("fshost"), QStringLiteral("10.0.0.5:6667"));
        QCOMPARE(file.attribute("type"), QStringLiteral("0"));
        QCOMPARE(file.text(), QStringLiteral("a&b<c>.txt;FILE-1"));
    }
    QCOMPARE(ids.size(), 3);

    const QString first = QString::fromUtf8(persons.at(0).property("msgid"));
    QCOMPARE(queryValue("SELECT Msg_State FROM vel_Msg WHERE Msg_ID = ?", {first}).toInt(), int(ChatManager::Sending));
    QCOMPARE(queryValue("SELECT Msg_Sender FROM vel_Msg WHERE Msg_ID = ?", {first}).toString(), QStringLiteral("true"));
    // The group's name is not in the picker's key; it comes from the directory filled in
    // initTestCase().
    QCOMPARE(queryValue("SELECT Group_Name FROM vel_Msg_Group WHERE Msg_ID = ?", {QString::fromUtf8(groups.at(0).property("msgid"))})
                 .toString(),
             QStringLiteral("Team"));
    // No file of this computer is involved, so there is no attachment record either.
    QCOMPARE(count("SELECT COUNT(*) FROM vel_Msg_Attach WHERE MSG_ID = ?", {first}), 0);
    QCOMPARE(tab()->getPersonDialog(person)->messages().last().state, int(ChatManager::Sending));
    // A forwarded message is tracked like any other and can fail or be sent again.
    QVERIFY(m_chat->isPending(first));
}

void TestMessageHandlers::forwardRefusals()
{
    const QByteArray local =
        QJsonDocument::fromVariant(QVariantMap{{"path", "/etc/passwd"}, {"msg", "nothing-recorded"}})
            .toJson(QJsonDocument::Compact)
            .toPercentEncoding();
    m_view->session.setUserState(SessionController::StateOffline);
    m_chat->onForward(local);
    m_view->session.setUserState(SessionController::StateOnline);
    // The local path comes from the message's attachment record, not the card.
    m_chat->onForward(local);
    // The two calls differ in the state of the account alone: the first stops at being offline,
    // the second gets as far as looking for the file.
    QCOMPARE(m_boxes, (QStringList{"You are offline, can not send messages.", "The file has been removed."}));

    // Closing the picker sends nothing.
    bool closed = false;
    whenModal<addMemberDlg>([&closed](addMemberDlg *picker) {
        picker->reject();
        closed = true;
    });
    // An empty JSON object. It is enough to open the picker, and closing the picker must then end
    // the matter.
    m_chat->onForward(QByteArray("%7B%7D"));
    QTRY_VERIFY(closed);
    QVERIFY(m_wire->all().isEmpty());
}

// At login the application list comes before its icons are read: a notice's
// toast shows the board's picture, then the icon once it is in.
void TestMessageHandlers::applicationToastTakesItsIconLater()
{
    m_fixture->settings->setRecvMsgTipShow(true);
    m_panel->showMinimized();
    QTRY_VERIFY(m_panel->isMinimized());
    const QString folder = m_fixture->manager->appImagePath();
    QVERIFY(QDir().mkpath(folder));
    // A plain red picture, which no other picture in the toast is expected to match, so its colour
    // tells that the icon has arrived.
    QImage icon(16, 16, QImage::Format_RGB32);
    icon.fill(Qt::red);
    // The list below names the picture ending in "_s", while the file saved here ends in "_b": it
    // is this one the toast has to show.
    QVERIFY(icon.save(DataManager::cacheFilePath(folder, QStringLiteral("/icons/crm_b.png")), "PNG"));
    Packet list(Command::GetPlugins);
    list.setParameters({QStringLiteral("0")});
    list.setBody("<l><a s4=\"crm\" s2=\"1\" s7=\"/icons/crm_s.png\"/></l>");
    m_fixture->manager->webApplications()->handleCmdGetPlugins(&list);

    const QString msgId = ChatManager::newId();
    receive(notice(msgId, "sys", base, 3), fetched(msgId, "sys", base, 3, 0, "me", AppBody));
    ShowNewMessageTipWidget *toast = ShowNewMessageTipWidget::m_showW;
    QVERIFY(toast);
    QCOMPARE(int(toast->conversationType()), int(BaseNode::Board));
    QCOMPARE(toast->conversationId(), QStringLiteral("crm"));
    const auto shown = [toast] {
        // Takes the first label that has a picture at all; labels with text alone are passed over.
        for (const QLabel *label : toast->findChildren<QLabel *>()) {
            const QPixmap picture = label->pixmap(Qt::ReturnByValue);
            if (!picture.isNull())
                return picture.toImage();
        }
        return QImage();
    };
    const auto isIcon = [&shown] {
        const QImage picture = shown();
        // Looks at the pixel in the middle, so the size the icon is drawn at and its edges do not
        // matter.
        return !picture.isNull() && picture.pixel(picture.width() / 2, picture.height() / 2) == QColor(Qt::red).rgb();
    };
    QVERIFY(!shown().isNull());
    // Right after the message the toast has a picture, but not yet the icon: showing the toast did
    // not wait for the file.
    QVERIFY(!isIcon());
    // The icon comes in through the event loop and must appear in the same toast, without another
    // message.
    QTRY_VERIFY(isIcon());
    QCOMPARE(toast->bodyText().left(10), QStringLiteral("subject of"));
}

// Starts the test with the panel's own main function. The generated file is included after it
// because the class with Q_OBJECT is declared in a source file and not in a header.
VEL_PANEL_TEST_MAIN(TestMessageHandlers)
#include "tst_messagehandlers.moc"
