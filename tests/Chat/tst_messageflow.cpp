// Two accounts on the loopback test server: the client under test (the
// application object as "demo") and a scripted second account ("demo2")
// exchange one-to-one messages through the server's relay, with its knobs
// for withheld acknowledgements and unanswered fetches.
#include "Chat/Engine/chatmanager.h"
#include "Chat/Engine/sendtracker.h"
#include "Chat/personchatdialog.h"
#include "Data/appsettings.h"
#include "Data/baserecentnode.h"
#include "Data/datamanager.h"
#include "Data/recentmanager.h"
#include "Data/recentmodel.h"
#include "Tool/addmemberdlg.h"
#include "Network/commonsocket.h"
#include "Tool/qbasemessagebox.h"
#include "Workstation/maindialog.h"
#include "Workstation/tabwidget_recent.h"
#include "rawclient.h"
#include "support/apptestmain.h"
#include "support/conversationlogin.h"
#include "support/queryvalue.h"
#include "support/roundtrip.h"
#include "support/runningapp.h"
#include "support/testfiles.h"
#include "support/timerticks.h"
#include "support/whenmodal.h"
#include "support/recenttab.h"
#include "testserver.h"
#include "Data/Store/userdatabase.h"

#include <QApplication>
#include <QDomDocument>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The ids of the two accounts: Me belongs to the client under test, Peer to the scripted account
// that logs in as demo2.
const QString Me = QStringLiteral("U00001");
const QString Peer = QStringLiteral("U00002");

RecentManager *recent()
{
    return app()->dataManager()->recentManager();
}

// Gives -1 when the list has no entry for the person, so a comparison with 0 also proves that the
// conversation is listed.
int unread(const QString &id)
{
    BaseRecentNode *node = RecentModel::recentNode(recent()->getNode(RecentManager::Person, id));
    return node ? node->unreadCount : -1;
}

// The text goes into the markup as it is. A caller that wants a literal < or & has to pass it
// already escaped, as favourites() does.
QString body(const QString &text)
{
    return QStringLiteral("<VMF><Font name=\"宋体\" size=\"15\" clr=\"0\" flags=\"1\" /><Text>%1</Text></VMF>").arg(text);
}

} // namespace

// The tests share one server, one login and one local database, so rows and unread entries of
// earlier tests are still there in later ones. Each test therefore looks up its messages by their
// own fresh ids, or compares counts with a value taken just before. The client side acts through
// the application's chat manager and socket, the other side through m_peer, and the server's relay
// shows what passed between them.
class TestMessageFlow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void sendAndAcknowledge_data();
    void sendAndAcknowledge();
    void failedWithoutAcknowledgement();
    void receiveWithPageOnScreenAndClosed();
    void unansweredFetchIsAskedAgain();
    void autoRepliesDoNotLoop();
    void forwardOneUploadToSeveral();
    void withdrawal();
    void favourites();

private:
    // What a chat window does for a typed message: store, show, send.
    QString sendTyped(const QString &text, const QString &peerName = QStringLiteral("Anna Becker"));
    // The scripted account sends to the client; returns the message id.
    QString peerSends(const QString &text, int msgflag = 0);
    // The scripted account takes the next notice and fetches its message.
    Packet peerReceives();

    TestServer m_server;
    RawClient m_peer;
    // An invalid base means the system's time. With a valid base the engine's clock stands still,
    // and m_clockShift, in milliseconds, is the one thing that moves it.
    QDateTime m_clockBase;
    qint64 m_clockShift = 0;
};

void TestMessageFlow::initTestCase()
{
    // Message boxes are answered at once, as nobody is there to close one and a waiting box would
    // hold up the run.
    QBaseMessageBox::setAnswerHandler([](QBaseMessageBox *) { return int(QDialog::Accepted); });
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
    QVERIFY(logInToConversations(m_server));

    QVERIFY(m_peer.connectTo(m_server.messagingPort()));
    QVERIFY(m_peer.login(QStringLiteral("demo2"), QStringLiteral("demo123")));

    // The engine's clock runs with the system's, or stands at a base a test
    // sets, shifted by what a test adds.
    chat()->setClock([this] {
        return (m_clockBase.isValid() ? m_clockBase : QDateTime::currentDateTime()).addMSecs(m_clockShift);
    });
    // Short, so that the check for overdue sends and fetches soon notices when a test moves the
    // clock.
    chat()->setSendCheckInterval(20);
}

void TestMessageFlow::init()
{
    // Reset here and not at the end of the tests that change it: a failed check returns from a
    // test early and would leave a shifted clock, the away state or auto-replies switched on for
    // the next one.
    m_clockShift = 0;
    m_clockBase = QDateTime();
    app()->setUserState(VelApplication::StateOnline);
    app()->settings()->setAutoReplyEnabled(false);
}

void TestMessageFlow::cleanup()
{
    // Whatever the scripted account was pushed stays unread by it.
    Packet stray;
    while (m_peer.read(&stray, 50)) {
    }
}

void TestMessageFlow::cleanupTestCase()
{
    QBaseMessageBox::setAnswerHandler({});
}

// Stores the message as Sending before the packet goes out, because the acknowledgement is later
// recorded on that row by message id. The page is updated just when one is open for the peer; the
// list entry is updated either way.
QString TestMessageFlow::sendTyped(const QString &text, const QString &peerName)
{
    const QString msgId = VelApplication::createUuid();
    const QDateTime now = QDateTime::currentDateTime();
    chat()->addLog({Peer, msgId, now, body(text), text, true, ChatManager::Sending, 0, QString(), QString(), 0,
                    QString(), 0});
    recent()->updateItem(now, RecentManager::Person, msgId, Peer, text, 0);
    if (PersonChatDialog *page = recentTab()->getPersonDialog(Peer))
        page->displaySendMessage(0, msgId, now, body(text), ChatManager::Sending, false, 0, false);
    chat()->addMsgSendMsgPacket(Peer, peerName, msgId, text, body(text), 0);
    return msgId;
}

// Returns once the server has acknowledged this very id, or an empty string if it did not. That
// says nothing yet about the client, which still has to fetch the message, so callers wait for its
// row or its unread count.
QString TestMessageFlow::peerSends(const QString &text, int msgflag)
{
    const QString msgId = VelApplication::createUuid();
    Packet packet(Command::MessageSend);
    packet.setParameters({Me + QStringLiteral("@S10001"), QStringLiteral("林晓明")});
    packet.addProperty(QStringLiteral("msgid"), msgId);
    packet.addProperty(QStringLiteral("subject"), text);
    packet.addProperty(QStringLiteral("msgflag"), QString::number(msgflag));
    packet.addProperty(QStringLiteral("msgtype"), QStringLiteral("0"));
    packet.addProperty(QStringLiteral("attachments"), QString());
    const QByteArray content = body(text).toUtf8();
    // Counted in bytes of the UTF-8 text, not in characters: the two characters of the font name
    // alone take six bytes.
    packet.addProperty(QStringLiteral("content-length"), QString::number(content.size()));
    packet.setBody(content);
    m_peer.send(packet);
    Packet ack;
    if (!m_peer.readUntil(Command::MessageSend, &ack) || ack.parameterAt(0) != msgId)
        return QString();
    return msgId;
}

Packet TestMessageFlow::peerReceives()
{
    return m_peer.receiveMessage();
}

void TestMessageFlow::sendAndAcknowledge_data()
{
    QTest::addColumn<QString>("peerName");
    QTest::newRow("named peer") << QStringLiteral("Anna Becker");
    // The directory has no name for the peer yet.
    QTest::newRow("unnamed peer") << QString();
}

// The acknowledgement has to do two things: move the row from Sending to Unread, and replace the
// local send time by the server's, in the database and on the open page alike. Both data rows must
// end the same way, so a missing peer name may not stop the send.
void TestMessageFlow::sendAndAcknowledge()
{
    QFETCH(QString, peerName);
    recentTab()->CreateChat(BaseNode::Person, Peer);
    const QString msgId = sendTyped(QStringLiteral("hello Anna"), peerName);
    QTRY_COMPARE(queryValue("SELECT Msg_State FROM vel_Msg WHERE Msg_ID = ?", {msgId}).toInt(), int(ChatManager::Unread));
    const MessageRelay::Message *relayed = m_server.relay().message(msgId);
    QVERIFY(relayed);
    // The relay keeps microseconds, and the division drops what is below a millisecond:
    // 1700000000123456 becomes 1700000000123, stored with .123 at its end.
    const QDateTime server = QDateTime::fromMSecsSinceEpoch(qint64(relayed->sendTime / 1000));
    QCOMPARE(queryValue("SELECT Send_Time FROM vel_Msg WHERE Msg_ID = ?", {msgId}).toString(),
             server.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")));
    const PageMessage shown = recentTab()->getPersonDialog(Peer)->messages().last();
    QCOMPARE(shown.state, int(ChatManager::Unread));
    QCOMPARE(shown.time, server);

    const Packet received = peerReceives();
    QCOMPARE(received.parameterAt(0), msgId);
    QCOMPARE(received.body(), body(QStringLiteral("hello Anna")).toUtf8());
}

void TestMessageFlow::failedWithoutAcknowledgement()
{
    const QString msgId = VelApplication::createUuid();
    // Set before the send, or the acknowledgement could go out first. The server still accepts and
    // relays the message; just the sender is not told.
    m_server.relay().withholdAck(msgId);
    // A stopped clock: a slow machine must not add its own seconds to the wait.
    m_clockBase = QDateTime::currentDateTime();
    const QDateTime now = m_clockBase;
    chat()->addLog({Peer, msgId, now, body("lost"), "lost", true, ChatManager::Sending, 0, "", "", 0, "", 0});
    chat()->addMsgSendMsgPacket(Peer, QStringLiteral("Anna Becker"), msgId, "lost", body("lost"), 0);
    QTRY_VERIFY(m_server.relay().message(msgId));

    m_clockShift = 10500;
    // Waits for the check to run with the shifted clock. Without that, the state below could still
    // be Sending merely because nothing had looked yet.
    QVERIFY(TimerTicks(&chat()->sends()).wait());
    QCOMPARE(queryValue("SELECT Msg_State FROM vel_Msg WHERE Msg_ID = ?", {msgId}).toInt(), int(ChatManager::Sending));
    // Together with the step before, this brackets the limit: after 10.5 seconds the message still
    // counts as being sent, after 16 it has failed.
    m_clockShift = 16000;
    QTRY_COMPARE(queryValue("SELECT Msg_State FROM vel_Msg WHERE Msg_ID = ?", {msgId}).toInt(), int(ChatManager::Failed));
    // The receiver has it all the same.
    QCOMPARE(peerReceives().parameterAt(0), msgId);
}

void TestMessageFlow::receiveWithPageOnScreenAndClosed()
{
    tabWidget_Recent *tab = recentTab();
    tab->CreateChat(BaseNode::Person, Peer);
    // Counts the read receipts that reach the server. One is expected for the message that arrives
    // on the open page, and none for the two that come after the page is closed.
    QSignalSpy reads(&m_server.relay(), &MessageRelay::messageRead);
    const QString seen = peerSends(QStringLiteral("you see this"));
    QVERIFY(!seen.isEmpty());
    QTRY_COMPARE(reads.count(), 1);
    QCOMPARE(reads.at(0).at(0).toString(), seen);
    QCOMPARE(queryValue("SELECT Msg_State FROM vel_Msg WHERE Msg_ID = ?", {seen}).toInt(), int(ChatManager::Read));
    QCOMPARE(tab->getPersonDialog(Peer)->messages().last().msgId, seen);
    QCOMPARE(unread(Peer), 0);
    Packet receipt;
    QVERIFY(m_peer.readUntil(Command::ReadReceipt, &receipt));
    QCOMPARE(receipt.parameterAt(0), seen);

    // With the conversation gone and another on screen, two more arrive
    // unread and are counted.
    tab->CreateChat(BaseNode::Person, QStringLiteral("U00003"));
    recent()->closeChat(RecentManager::Person, Peer);
    QVERIFY(!tab->getPersonDialog(Peer));
    // Taken after the conversation is closed, and compared as a difference, since other
    // conversations may hold unread messages of their own.
    const int total = recent()->totalUnread();
    QSignalSpy totals(recent(), &RecentManager::totalUnreadChanged);
    const QString first = peerSends(QStringLiteral("one"));
    const QString second = peerSends(QStringLiteral("two"));
    QTRY_COMPARE(unread(Peer), 2);
    QCOMPARE(queryValue("SELECT COUNT(*) FROM vel_Msg WHERE Msg_ID IN (?, ?) AND Msg_State = 1", {first, second}).toInt(), 2);
    QCOMPARE(recent()->totalUnread(), total + 2);
    QCOMPARE(totals.last().at(0).toInt(), total + 2);
    // The conversation with the newest message has moved to the top of the list, with that
    // message's subject as its preview.
    QCOMPARE(recent()->model()->index(0, 0).data(IdRole).toString(), Peer);
    QCOMPARE(recent()->model()->index(0, 0).data(NoteRole).toString(), QStringLiteral("two"));
    // The check below is that something did not happen. Letting the server catch up with the
    // client first gives a wrongly sent receipt the chance to be counted.
    QVERIFY(serverHasCaughtUp(app()->socket(), m_server));
    QCOMPARE(reads.count(), 1);
}

void TestMessageFlow::unansweredFetchIsAskedAgain()
{
    // With no page open the message stays unread. Closing also has to drop the old count: the test
    // before leaves two unread messages, and the last check here expects 1, not 3.
    recent()->closeChat(RecentManager::Person, Peer);
    QSignalSpy accepted(&m_server.relay(), &MessageRelay::messageAccepted);
    // The next fetch of any message goes unanswered.
    m_server.replyMissing(Command::MessageFetch);
    const QString msgId = peerSends(QStringLiteral("asked twice"));
    QTRY_COMPARE(chat()->pendingFetches(), QStringList{msgId});
    // One check with the clock not yet moved must leave the fetch pending, so the message is still
    // missing from the database.
    QVERIFY(TimerTicks(&chat()->sends()).wait());
    QCOMPARE(queryValue("SELECT COUNT(*) FROM vel_Msg WHERE Msg_ID = ?", {msgId}).toInt(), 0);

    // Exactly the retry delay is enough: the clock runs on the system's time here, so the moments
    // already passed since the first fetch come on top.
    m_clockShift = ChatManager::FetchRetrySecs * 1000;
    QTRY_COMPARE(queryValue("SELECT COUNT(*) FROM vel_Msg WHERE Msg_ID = ?", {msgId}).toInt(), 1);
    QVERIFY(chat()->pendingFetches().isEmpty());
    QCOMPARE(unread(Peer), 1);
}

void TestMessageFlow::autoRepliesDoNotLoop()
{
    AppSettings *settings = app()->settings();
    settings->setAutoReplyEnabled(true);
    // The angle brackets are there on purpose. The reply's body is parsed as XML below, and the
    // text must come back unchanged, which fails if it went into the markup unescaped.
    settings->setautoReplyMap(QStringLiteral("In a meeting <until 3>"), QStringLiteral("Busy"),
                              QStringLiteral("Later"));
    app()->setUserState(VelApplication::StateAway);

    QVERIFY(!peerSends(QStringLiteral("are you there?")).isEmpty());
    const Packet reply = peerReceives();
    QCOMPARE(reply.parameterAt(1), Me);
    // Masked, so that other flags on the reply do not matter.
    QCOMPARE(reply.property(QStringLiteral("msgflag")).toInt() & int(MessageFlag::AutoReply), int(MessageFlag::AutoReply));
    QDomDocument document;
    QVERIFY(document.setContent(reply.body()));
    QCOMPARE(document.documentElement().firstChildElement(QStringLiteral("Text")).text(),
             QStringLiteral("In a meeting <until 3>"));

    // The other side's own auto-reply, with another flag bit set, gets none.
    const int accepted = m_server.relay().acceptedCount();
    // With a second bit set, a client that compared the whole flag value with AutoReply would miss
    // it and answer.
    const QString autoReply = peerSends(QStringLiteral("auto"), MessageFlag::AutoReply | MessageFlag::MustSign);
    QVERIFY(!autoReply.isEmpty());
    QTRY_COMPARE(queryValue("SELECT COUNT(*) FROM vel_Msg WHERE Msg_ID = ?", {autoReply}).toInt(), 1);
    QVERIFY(serverHasCaughtUp(app()->socket(), m_server));
    QCOMPARE(m_server.relay().acceptedCount(), accepted + 1);
}

void TestMessageFlow::forwardOneUploadToSeveral()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("report & plan.txt"));
    writeFile(path, QByteArray(20000, 'x'));
    // The card's message and the file this client keeps for it.
    chat()->addFileLog(QStringLiteral("report & plan.txt"), 20000, QStringLiteral("CARD-1"), path, true);

    const QStringList groups = m_server.company().groupsOf(Me);
    const QString group = groups.isEmpty() ? QStringLiteral("G0") : groups.first();
    // Registered before the forward starts, so that the picker is answered when it opens. The keys
    // are the kind, an @ and the id. Five are chosen: three other people, the own account, which
    // must be skipped, and one group.
    whenModal<addMemberDlg>([group](addMemberDlg *picker) {
        picker->m_selectedKeys =
            QStringList{"Person@" + Peer, QStringLiteral("Person@U00003"), QStringLiteral("Person@U00004"),
                        "Person@" + Me, "Group@" + group};
        picker->accept();
    });
    QSignalSpy uploads(&m_server.files(), &FileServer::uploaded);
    QSignalSpy accepted(&m_server.relay(), &MessageRelay::messageAccepted);
    // The path in the link differs from the one stored for CARD-1. The forwarded messages must
    // record the stored path, so the link's path must not be used. The & in the file name has to
    // survive the JSON, the percent encoding and the XML of the message body.
    const QByteArray link = QJsonDocument::fromVariant(QVariantMap{
        {"path", "/anything/the/card/says"}, {"msg", "CARD-1"}, {"file", "report & plan.txt"}})
                                .toJson(QJsonDocument::Compact);
    chat()->onForward(link.toPercentEncoding());

    // The picker and the upload run in the event loop.
    QTRY_COMPARE(uploads.count(), 1);
    const QString fileId = uploads.at(0).at(0).toString();
    QCOMPARE(m_server.files().fileData(fileId).size(), 20000);
    QTRY_COMPARE(accepted.count(), 3); // not to the own account
    Packet groupSend;
    QVERIFY(m_server.waitForCommand(Command::GroupSend, 5000, &groupSend));
    QCOMPARE(groupSend.parameterAt(0), group);

    QStringList messageIds;
    for (int i = 0; i < accepted.count(); ++i) {
        const QString msgId = accepted.at(i).at(0).toString();
        messageIds << msgId;
        QDomDocument document;
        QVERIFY(document.setContent(m_server.relay().message(msgId)->body));
        const QDomElement element = document.documentElement().firstChildElement(QStringLiteral("File"));
        QCOMPARE(element.attribute(QStringLiteral("name")), QStringLiteral("report & plan.txt"));
        // The element's text is the file name, a semicolon and the server's file id. The same id
        // in each message shows that the single upload serves all receivers.
        QCOMPARE(element.text(), QStringLiteral("report & plan.txt;") + fileId);
        QCOMPARE(element.attribute(QStringLiteral("size")), QStringLiteral("20000"));
        QCOMPARE(queryValue("SELECT Local_Path FROM vel_Msg_Attach WHERE MSG_ID = ?", {msgId}).toString(), path);
    }
    // The group message goes out by its own command and is not among the relay's accepted ones, so
    // its id is added by hand. Three people and one group make four ids, and removing duplicates
    // shows that no two share one.
    messageIds << QString::fromUtf8(groupSend.property(QStringLiteral("msgid")));
    messageIds.removeDuplicates();
    QCOMPARE(messageIds.size(), 4);
    QCOMPARE(peerReceives().property(QStringLiteral("subject")), QByteArray("[File]"));
}

void TestMessageFlow::withdrawal()
{
    recentTab()->CreateChat(BaseNode::Person, Peer);
    const QString msgId = sendTyped(QStringLiteral("oops"));
    QTRY_COMPARE(queryValue("SELECT Msg_State FROM vel_Msg WHERE Msg_ID = ?", {msgId}).toInt(), int(ChatManager::Unread));
    // The peer takes the message first, so the withdrawal concerns one that has already been
    // delivered.
    QVERIFY(!peerReceives().parameterAt(0).isEmpty());

    // A refusal changes nothing.
    m_server.replyError(Command::Withdraw, 912);
    // Created before the request is sent, so that the answer cannot slip past it. Waiting for it
    // below makes sure that the client has handled the refusal before the row is found unchanged.
    AnswerWatch refusal(app()->socket(), Command::Withdraw);
    app()->socket()->addCmdMsgWithdraw(Peer, msgId, {}, QString(), QDateTime::currentDateTime());
    QVERIFY(m_server.waitForCommand(Command::Withdraw));
    QVERIFY(refusal.wait());
    QCOMPARE(queryValue("SELECT Msg_State FROM vel_Msg WHERE Msg_ID = ?", {msgId}).toInt(), int(ChatManager::Unread));

    // The same request again, now answered normally. The message's row goes, and a new row in the
    // state Withdrawn carries the notice, which the page and the list's preview show too.
    app()->socket()->addCmdMsgWithdraw(Peer, msgId, {}, QString(), QDateTime::currentDateTime());
    QTRY_COMPARE(queryValue("SELECT COUNT(*) FROM vel_Msg WHERE Msg_ID = ?", {msgId}).toInt(), 0);
    const QString notice = QStringLiteral("You withdrew a message.");
    QCOMPARE(queryValue("SELECT Msg_State FROM vel_Msg WHERE User_ID = ? AND Msg_Content = ?", {Peer, notice}).toInt(),
             int(ChatManager::Withdrawn));
    QCOMPARE(recentTab()->getPersonDialog(Peer)->messages().last().tip, notice);
    QCOMPARE(recent()->model()->index(0, 0).data(NoteRole).toString(), notice);
    Packet withdrawn;
    QVERIFY(m_peer.readUntil(Command::WithdrawalNotice, &withdrawn));
    QCOMPARE(withdrawn.parameterAt(0), msgId);
}

void TestMessageFlow::favourites()
{
    app()->socket()->addCollectMsgPacket(Peer, QStringLiteral("Anna Becker"), QStringLiteral("Chat"), body("keep"));
    QTRY_COMPARE(m_server.relay().favourites(QStringLiteral("demo")).size(), 1);
    // The id under which a favourite is kept comes from the server, and the client stores its own
    // row under the same one.
    const QString id = m_server.relay().favourites(QStringLiteral("demo")).first().id;
    QTRY_COMPARE(queryValue("SELECT Sender_Name FROM vel_Collection_Msg WHERE Msg_ID = ?", {id}).toString(),
                 QStringLiteral("Anna Becker"));
    // As long as a chat page lets the user collect (2,048 characters of
    // body), with markup in its text.
    QString longest = body(QString());
    // Fills the text until the whole body has 2048 characters. The empty body has 70, which leaves
    // 1978: 123 repeats of the 16-character piece make 1968, and the last 10 end right after "&gt;
    // ", so no entity is cut in half. A change to body() or to the piece can move that cut.
    longest.insert(longest.indexOf(QLatin1String("</Text>")),
                   QStringLiteral("&lt;b&gt; &amp; ").repeated(2048).left(2048 - longest.size()));
    QCOMPARE(longest.size(), 2048);
    app()->socket()->addCollectMsgPacket(Peer, QStringLiteral("Anna Becker"), QStringLiteral("Chat"), longest);
    QTRY_COMPARE(m_server.relay().favourites(QStringLiteral("demo")).size(), 2);
    const QString longestId = m_server.relay().favourites(QStringLiteral("demo")).last().id;

    // A list from the server fills what is missing here.
    QSqlQuery(QStringLiteral("DELETE FROM vel_Collection_Msg"), UserDatabase::connection());
    QSignalSpy listed(chat(), &ChatManager::sgnGetCollectionListFinished);
    app()->socket()->addGetCollectionMsgListPacket();
    QTRY_COMPARE(listed.count(), 1);
    QCOMPARE(queryValue("SELECT Msg_Content FROM vel_Collection_Msg WHERE Msg_ID = ?", {id}).toString(), body("keep"));
    QCOMPARE(queryValue("SELECT Msg_Content FROM vel_Collection_Msg WHERE Msg_ID = ?", {longestId}).toString(),
             longest);

    QSignalSpy deleted(chat(), &ChatManager::sgnDeleteCollectionSucceed);
    app()->socket()->addDeleteCollectionMsgPacket(id);
    QTRY_COMPARE(deleted.count(), 1);
    QCOMPARE(deleted.at(0).at(0).toString(), id);
    // Created after the first delete has been answered, so what it sees is the answer to the
    // second one.
    AnswerWatch refusal(app()->socket(), Command::FavouriteDelete);
    app()->socket()->addDeleteCollectionMsgPacket(id); // gone: refused
    // Waited for twice because two deletes were sent: the first wait is met by the one that
    // succeeded, the second by the one to be refused.
    QVERIFY(m_server.waitForCommand(Command::FavouriteDelete));
    QVERIFY(m_server.waitForCommand(Command::FavouriteDelete));
    QVERIFY(refusal.wait());
    // A refused delete must not be reported as a success, so the count stays at one.
    QCOMPARE(deleted.count(), 1);
}

VEL_APP_TEST_MAIN(TestMessageFlow)
#include "tst_messageflow.moc"
