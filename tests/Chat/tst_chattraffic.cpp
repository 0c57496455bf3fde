// Three accounts on the loopback test server: the client under test (the
// application object as "demo") and two scripted accounts ("demo2" and
// "clear") in one group. Group messages, every group event, read receipts,
// withdrawals, a friend request and the emoticon list travel between them
// through the server.
#include "Chat/Engine/chatmanager.h"
#include "Chat/Engine/groupeventhandler.h"
#include "Chat/groupchatdialog.h"
#include "Chat/personchatdialog.h"
#include "Data/appsettings.h"
#include "Data/datamanager.h"
#include "Data/presencepoller.h"
#include "Data/recentmanager.h"
#include "Data/baserecentnode.h"
#include "Data/recentmodel.h"
#include "Group/Engine/groupmanager.h"
#include "Network/commonsocket.h"
#include "Tool/qbasemessagebox.h"
#include "Workstation/maindialog.h"
#include "Workstation/tabwidget_recent.h"
#include "grouprelay.h"
#include "rawclient.h"
#include "support/apptestmain.h"
#include "support/conversationlogin.h"
#include "support/messageburst.h"
#include "support/packetfields.h"
#include "support/queryvalue.h"
#include "support/runningapp.h"
#include "support/statementcount.h"
#include "support/testtime.h"
#include "support/recenttab.h"
#include "companydocuments.h"
#include "messageserver.h"
#include "testserver.h"

#include <QApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

namespace {

const QString Me = QStringLiteral("U00001");
const QString Anna = QStringLiteral("U00002");  // demo2
const QString Clear = QStringLiteral("U00003"); // clear
const QString Lei = QStringLiteral("U00004");   // sm4

QString body(const QString &text)
{
    return QStringLiteral("<VMF><Font name=\"宋体\" size=\"15\" clr=\"0\" flags=\"1\" /><Text>%1</Text></VMF>").arg(text);
}

QStringList groupTips(const QString &groupId)
{
    return queryRows("SELECT Msg_Content FROM vel_Msg_Group WHERE Group_ID = ? AND Msg_ID = '' ORDER BY rowid",
                     {groupId});
}

} // namespace

class TestChatTraffic : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void groupOfThree();
    void groupMessages();
    void groupEvents();
    void readReceipt();
    void withdrawals();
    void friendRequestAccepted();
    void emoticons();
    void burstIntoOpenPage();
    void manyNewSendersCostPerPass();
    void unknownGroupsAskForTheListOnce();

private:
    // A scripted member takes the next group push of the command and acknowledges it.
    bool take(RawClient &peer, quint16 command, Packet *push);
    QString peerSendsToGroup(RawClient &peer, const QString &text);

    TestServer m_server;
    RawClient m_anna;
    RawClient m_clear;
    QString m_group;
    QStringList m_downloads;
};

void TestChatTraffic::initTestCase()
{
    QBaseMessageBox::setAnswerHandler([](QBaseMessageBox *) { return int(QDialog::Accepted); });
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
    // The account's emoticons as another device of it left them.
    Company::Account *demo = m_server.company().account("demo");
    demo->faces.append({"F0001", "FACE-GUID-1", 1700000000000000});
    demo->faces.append({"F0002", "FACE-GUID-2", 1700000001000000});
    chat()->setEmoticonDownloader([this](const QStringList &guids) { m_downloads = guids; });

    QVERIFY(logInToConversations(m_server));

    QVERIFY(m_anna.connectTo(m_server.messagingPort()));
    QVERIFY(m_anna.login(QStringLiteral("demo2"), QStringLiteral("demo123")));
    QVERIFY(m_clear.connectTo(m_server.messagingPort()));
    QVERIFY(m_clear.login(QStringLiteral("clear"), QStringLiteral("clear123")));
}

void TestChatTraffic::cleanupTestCase()
{
    QBaseMessageBox::setAnswerHandler({});
}

bool TestChatTraffic::take(RawClient &peer, quint16 command, Packet *push)
{
    if (!peer.readUntil(command, push))
        return false;
    peer.send(groupAck(*push));
    return true;
}

QString TestChatTraffic::peerSendsToGroup(RawClient &peer, const QString &text)
{
    const QString msgId = VelApplication::createUuid();
    peer.send(groupMessage(m_group, msgId, text, body(text).toUtf8()));
    Packet ack;
    if (!peer.readUntil(Command::GroupSend, &ack) || ack.parameterAt(0) != msgId)
        return QString();
    return msgId;
}

void TestChatTraffic::groupOfThree()
{
    QSignalSpy chats(chat(), &ChatManager::sgnSetChat);
    app()->socket()->addGroupCreatePacket(0, "Trio", "", "", Anna + ";Anna Becker|" + Clear + ";陈静", "S10001", 3);
    QTRY_COMPARE(chats.count(), 1);
    m_group = chats.first().at(1).toString();
    QVERIFY(app()->dataManager()->groupManager()->groupData(m_group));
    QTRY_COMPARE(groupTips(m_group), QStringList{"You join group Trio."});

    Packet joined;
    QVERIFY(take(m_anna, 803, &joined));
    QCOMPARE(joined.parameterAt(0), QStringLiteral("NUA"));
    QCOMPARE(joined.parameterAt(1), m_group);
    QVERIFY(take(m_clear, 803, &joined));
    QCOMPARE(joined.parameterAt(0), QStringLiteral("NUA"));
    QTRY_COMPARE(m_server.groups().pendingFor(Me), 0);
    QTRY_COMPARE(m_server.groups().pendingFor(Anna), 0);
}

void TestChatTraffic::groupMessages()
{
    QVERIFY(!m_group.isEmpty());
    // A member writes: the client and the third member both get it.
    recentTab()->CreateChat(BaseNode::Person, Lei);
    const QString fromAnna = peerSendsToGroup(m_anna, "hello group");
    QVERIFY(!fromAnna.isEmpty());
    QTRY_COMPARE(queryValue("SELECT Msg_Content FROM vel_Msg_Group WHERE Msg_ID = ?", {fromAnna}).toString(),
                 body("hello group"));
    QCOMPARE(queryValue("SELECT Sender_ID FROM vel_Msg_Group WHERE Msg_ID = ?", {fromAnna}).toString(), Anna);
    QTRY_COMPARE(m_server.groups().pendingFor(Me), 0);
    Packet notice;
    QVERIFY(take(m_clear, 804, &notice));
    QCOMPARE(notice.parameterAt(2), fromAnna);

    // The client writes: both members fetch it, and the page marks it sent.
    const QString msgId = VelApplication::createUuid();
    const QDateTime now = QDateTime::currentDateTime();
    chat()->addGroupLog(m_group, "Trio", msgId, now, body("hi all"), "hi all", true, ChatManager::Sending, Me, "", 0,
                        0, 0);
    chat()->addGroupSendMsgPacket(m_group, msgId, "hi all", body("hi all"), 0);
    QTRY_COMPARE(queryValue("SELECT Msg_State FROM vel_Msg_Group WHERE Msg_ID = ?", {msgId}).toInt(),
                 int(ChatManager::ReadElsewhere));
    for (RawClient *peer : {&m_anna, &m_clear}) {
        QVERIFY(take(*peer, 804, &notice));
        QCOMPARE(notice.parameterAt(2), msgId);
        Packet fetch(Command::GroupFetch);
        fetch.setParameters({m_group, msgId, notice.parameterAt(6)});
        peer->send(fetch);
        Packet answer;
        QVERIFY(peer->readUntil(Command::GroupFetch, &answer));
        QCOMPARE(answer.body(), body("hi all").toUtf8());
        QCOMPARE(prop(answer, "senderid"), Me);
    }
}

void TestChatTraffic::groupEvents()
{
    QVERIFY(!m_group.isEmpty());
    CommonSocket *socket = app()->socket();
    const QStringList before = groupTips(m_group);
    socket->addGroupModifyPacket(m_group, "Trio2");
    socket->addGroupSetNoticePacket(m_group, "Friday");
    socket->addGroupInviteUserPacket(m_group, "Trio2", "S10001", Lei + ";王磊", "");
    socket->addGroupRemoveUserPacket(m_group, "Trio2", "S10001", Lei);
    socket->addGroupSetManagerPacket(m_group, 1, Anna);
    socket->addModifyGroupCardPacket(m_group, Anna, "Anni");
    socket->addGroupUpdateOwnerPacket(m_group, Anna, "S10001", "Anna Becker");
    const QStringList expected = before
        + QStringList{"Group info updated", "Group bulletin updated", "王磊 join group.", "王磊 quit group.",
                      "Anna Becker setAdmin", "The group has been transfered to Anna Becker"};
    QTRY_COMPARE(groupTips(m_group), expected);
    // Each came back by its answer first: the user's own changes are no news.
    QCOMPARE(queryValue("SELECT COUNT(*) FROM vel_Msg_Group WHERE Group_ID = ? AND Msg_ID = '' AND Msg_State = ?",
                        {m_group, int(ChatManager::Unread)})
                 .toInt(),
             0);
    QCOMPARE(chat()->groupEventHandler().ownChangesWaiting(), 0);
    for (const char *kind : {"EGM", "NNC", "EUA", "ERA", "NRO", "NNN", "EGT"})
        QVERIFY2(m_server.groups().eventCount(kind) >= 3, kind);
    QTRY_COMPARE(m_server.groups().pendingFor(Me), 0);
    GroupChatDialog *shown = recentTab()->getGroupDialog(m_group);
    QVERIFY(shown);
    QCOMPARE(shown->title(), QStringLiteral("Trio2"));
    QCOMPARE(shown->ownerId(), Anna);

    // The new owner disbands the group; the directory then drops its history.
    QPointer<GroupChatDialog> page = recentTab()->getGroupDialog(m_group);
    QVERIFY(page);
    Packet disband(Command::GroupDelete);
    disband.setParameters({m_group, "Trio2"});
    m_anna.send(disband);
    QTRY_COMPARE(m_server.groups().eventCount("EGF"), 3);
    QTRY_COMPARE(m_server.groups().pendingFor(Me), 0);
    if (page)
        QCOMPARE(page->messages().last().tip, QStringLiteral("Group Trio2 disband"));
}

void TestChatTraffic::readReceipt()
{
    const QString msgId = VelApplication::createUuid();
    chat()->addLog({Anna, msgId, QDateTime::currentDateTime(), body("read me"), "read me", true, ChatManager::Sending, 0,
                    Anna, "", 0, "", 0});
    chat()->addMsgSendMsgPacket(Anna, "Anna Becker", msgId, "read me", body("read me"), 0);
    QTRY_COMPARE(queryValue("SELECT Msg_State FROM vel_Msg WHERE Msg_ID = ?", {msgId}).toInt(), int(ChatManager::Unread));

    Packet notice;
    QVERIFY(m_anna.readUntil(Command::MessageNotice, &notice));
    Packet fetch(Command::MessageFetch);
    fetch.setParameters({msgId, "0", notice.parameterAt(4)});
    fetch.addProperty("datapath", notice.property("datapath"));
    m_anna.send(fetch);
    Packet message;
    QVERIFY(m_anna.readUntil(Command::MessageFetch, &message));
    Packet read(Command::MessageMarkRead);
    read.setParameters({msgId, "0", notice.parameterAt(4)});
    read.addProperty("senderid", Me);
    read.addProperty("subject", QStringLiteral("read me"));
    read.addProperty("msgtype", QStringLiteral("0"));
    m_anna.send(read);
    QTRY_COMPARE(queryValue("SELECT Msg_State FROM vel_Msg WHERE Msg_ID = ?", {msgId}).toInt(), int(ChatManager::Read));
    QTRY_VERIFY(m_server.relay().pendingFor("demo").isEmpty());
}

void TestChatTraffic::withdrawals()
{
    // Anna sends to the client and takes the message back.
    const QString msgId = VelApplication::createUuid();
    Packet packet(Command::MessageSend);
    packet.setParameters({Me + "@S10001", "林晓明"});
    packet.addProperty("msgid", msgId);
    packet.addProperty("subject", QStringLiteral("oops"));
    packet.addProperty("msgflag", QStringLiteral("0"));
    packet.addProperty("msgtype", QStringLiteral("0"));
    packet.addProperty("attachments", QString());
    setContent(packet, body("oops").toUtf8());
    m_anna.send(packet);
    QTRY_COMPARE(queryValue("SELECT COUNT(*) FROM vel_Msg WHERE Msg_ID = ?", {msgId}).toInt(), 1);
    Packet withdraw(Command::Withdraw);
    withdraw.addProperty("msgid", msgId);
    withdraw.addProperty("groupid", QStringLiteral(""));
    withdraw.addProperty("chatid", Me);
    withdraw.addProperty("fguid", QStringLiteral(""));
    withdraw.addProperty("senddate", QStringLiteral("0"));
    m_anna.send(withdraw);
    QTRY_COMPARE(queryValue("SELECT COUNT(*) FROM vel_Msg WHERE Msg_ID = ?", {msgId}).toInt(), 0);
    QCOMPARE(queryRows("SELECT Msg_Content FROM vel_Msg WHERE User_ID = ? AND Msg_State = -1", {Anna}).last(),
             QStringLiteral("Anna Becker withdrew a message."));
}

void TestChatTraffic::friendRequestAccepted()
{
    const QString requestId = VelApplication::createUuid();
    Packet invite(Command::FriendInvite);
    invite.setParameters({requestId, Me, "0"});
    invite.addProperty("groupid", QStringLiteral(""));
    invite.addProperty("desc", QStringLiteral("Anna here"));
    m_anna.send(invite);
    QTRY_COMPARE(queryValue("SELECT Msg_Content FROM vel_Msg_Verify WHERE Msg_ID = ?", {requestId}).toString(),
                 QStringLiteral("Anna here"));
    QCOMPARE(queryValue("SELECT Msg_State FROM vel_Msg_Verify WHERE Msg_ID = ?", {requestId}).toInt(), 0);
    QTRY_VERIFY(m_server.relay().pendingFor("demo").isEmpty());

    const Company::Account *demo = m_server.company().account("demo");
    QVERIFY(!demo->categories.isEmpty());
    const QString category = demo->categories.first().id;
    app()->socket()->addAcceptFirendPacket(requestId, Anna, "0", category, "", "", true);
    QTRY_COMPARE(queryValue("SELECT Msg_State FROM vel_Msg_Verify WHERE Msg_ID = ?", {requestId}).toInt(), 1);
    QVERIFY(m_server.company().account("demo")->categories.first().userIds.contains(Anna));
}

void TestChatTraffic::emoticons()
{
    // The list asked for at login: both emoticons are kept and downloaded.
    QTRY_COMPARE(queryRows("SELECT Face_Guid FROM vel_User_Face ORDER BY Face_Id"),
                 (QStringList{"FACE-GUID-1", "FACE-GUID-2"}));
    QCOMPARE(m_downloads, (QStringList{"FACE-GUID-1", "FACE-GUID-2"}));

    // A new one registered here gets the server's id; a deleted one goes.
    chat()->addFaceLog("FACE-GUID-3", "", "", QDateTime::currentDateTime());
    app()->socket()->addCreateCustomExpressionPacket("FACE-GUID-3");
    QTRY_VERIFY(!queryValue("SELECT Face_Id FROM vel_User_Face WHERE Face_Guid = 'FACE-GUID-3'").toString().isEmpty());
    app()->socket()->addDeleteCustomExpressionPacket("F0001", "FACE-GUID-1");
    QTRY_COMPARE(queryValue("SELECT COUNT(*) FROM vel_User_Face WHERE Face_Guid = 'FACE-GUID-1'").toInt(), 0);
    QCOMPARE(m_server.company().account("demo")->faces.size(), 2);
}

void TestChatTraffic::burstIntoOpenPage()
{
#ifdef __SANITIZE_ADDRESS__
    // Each message costs the sanitized build its full path through store and
    // page, allocations unwound the slow way; a few times the page's own
    // bound still shows the order kept and the oldest dropped.
    constexpr int Burst = 2000;
#else
    constexpr int Burst = 10000;
#endif
    app()->settings()->setSoundMap({});
    recentTab()->CreateChat(BaseNode::Person, Clear);
    PersonChatDialog *page = recentTab()->getPersonDialog(Clear);
    QVERIFY(page);
    const QStringList ids = sendBurst(m_clear, Me, Burst);
    QCOMPARE(ids.size(), Burst);

    // Within the time a person would wait for a burst.
    QTRY_VERIFY_WITH_TIMEOUT(m_server.relay().pendingFor("demo").isEmpty() && !chat()->isStoring(), scaledMsecs(20000));
    QCOMPARE(queryValue("SELECT COUNT(*) FROM vel_Msg WHERE User_ID = ? AND Msg_Content LIKE '%burst%'", {Clear}).toInt(),
             Burst);
    QCOMPARE(queryValue("SELECT COUNT(DISTINCT Msg_ID) FROM vel_Msg WHERE User_ID = ?", {Clear}).toInt(), Burst);
    // Shown in the order sent, however many the page keeps.
    QStringList shown;
    for (const PageMessage &message : page->messages())
        shown << message.msgId;
    QVERIFY(!shown.isEmpty());
    QCOMPARE(shown, ids.mid(Burst - shown.size()));
    RecentManager *recent = app()->dataManager()->recentManager();
    QCOMPARE(RecentModel::recentNode(recent->getNode(RecentManager::Person, Clear))->lastText,
             QStringLiteral("burst %1").arg(Burst));
}

// A thousand messages, each from a sender no directory knows: every one a
// new conversation and a new person. The list keeps its hundred rows
// without a page opened unasked or its current row dropped, reports its
// total once a pass, and each sender costs one person row and a few
// statements; questions to the server come per pass, not per sender.
void TestChatTraffic::manyNewSendersCostPerPass()
{
    constexpr int Senders = 1000;
    RecentManager *recent = app()->dataManager()->recentManager();
    recentTab()->CreateChat(BaseNode::Person, Clear);
    QPointer<PersonChatDialog> page = recentTab()->getPersonDialog(Clear);
    QVERIFY(page);
    const int pages = recentTab()->findChildren<PersonChatDialog *>().size();
    const int connection = m_server.connectionOf("demo");
    const int sentBefore = m_server.receivedPackets(connection).size();

    // The server answers each fetch with what its notice said.
    m_server.replyMissing(Command::MessageFetch, -1);
    const QMetaObject::Connection answers = connect(&m_server, &TestServer::packetReceived, this,
                                                    [this, connection](int from, const Packet &request) {
        if (from != connection || request.command() != commandNumber(Command::MessageFetch))
            return;
        const QString id = request.parameterAt(0);
        Packet answer(Command::MessageFetch);
        answer.setParameters({id, QStringLiteral("X") + id.right(4), QStringLiteral("S10001"),
                              QStringLiteral("Sender ") + id.right(4)});
        answer.addProperty(QStringLiteral("msgtype"), QStringLiteral("0"));
        answer.addProperty(QStringLiteral("msgflag"), QStringLiteral("0"));
        answer.addProperty(QStringLiteral("senddate"), request.parameterAt(2));
        answer.addProperty(QStringLiteral("subject"), QStringLiteral("hello ") + id.right(4));
        answer.addProperty(QStringLiteral("receive-users"), Me);
        MessageServer::setDocument(answer, body(QStringLiteral("hello")).toUtf8());
        m_server.reply(from, request, answer);
    });
    QSignalSpy totals(recent, &RecentManager::totalUnreadChanged);
    QSignalSpy resets(recent->model(), &QAbstractItemModel::modelReset);
    StatementCount statements;
    QVERIFY(statements.isTracing());
    const quint64 start = quint64(QDateTime::currentMSecsSinceEpoch()) * 1000;
    for (int i = 0; i < Senders; ++i) {
        const QString id = QStringLiteral("NEWSENDER%1").arg(i, 4, 10, QLatin1Char('0'));
        Packet notice(Command::MessageNotice);
        notice.setParameters({id, QStringLiteral("X") + id.right(4), QStringLiteral("S10001"),
                              QStringLiteral("Sender ") + id.right(4), QString::number(start + quint64(i) * 1000)});
        notice.addProperty(QStringLiteral("msgtype"), QStringLiteral("0"));
        notice.addProperty(QStringLiteral("msgflag"), QStringLiteral("0"));
        notice.addProperty(QStringLiteral("datapath"), QStringLiteral("/m/") + id);
        m_server.relay().pushAcknowledged(QStringLiteral("U00001"), notice, id);
    }
    QTRY_VERIFY_WITH_TIMEOUT(m_server.relay().pendingFor("demo").isEmpty() && !chat()->isStoring(),
                             scaledMsecs(30000));
    disconnect(answers);
    m_server.replyNormally(Command::MessageFetch);
    QCOMPARE(queryValue("SELECT COUNT(*) FROM vel_Msg WHERE Msg_ID LIKE 'NEWSENDER%'").toInt(), Senders);
    QCOMPARE(queryValue("SELECT COUNT(*) FROM vel_User WHERE User_ID LIKE 'X%'").toInt(), Senders);

    // The list: its newest rows, the current one kept, no page opened.
    QCOMPARE(recent->model()->rowCount(), RecentManager::MaxRows);
    QVERIFY(recent->getNode(RecentManager::Person, QStringLiteral("X0999")));
    QVERIFY(recent->getNode(RecentManager::Person, Clear));
    QCOMPARE(recentTab()->getPersonDialog(Clear), page.data());
    QCOMPARE(recentTab()->findChildren<PersonChatDialog *>().size(), pages);
    QCOMPARE(resets.count(), 0);
    // Once a pass, not once a message: each pass stores what it took in one
    // transaction, and takes more than one message whenever more wait. How
    // many wait depends on how the answers fall into turns: a sanitized run
    // on a busy machine takes about three a pass.
    const int passes = statements.count("COMMIT");
    QVERIFY2(passes > 0 && passes <= Senders / 2, qPrintable(QString::number(passes)));
    QVERIFY2(totals.count() <= passes + 2, qPrintable(QStringLiteral("%1 of %2").arg(totals.count()).arg(passes)));

    // Nothing asked per sender, and no message marked read.
    QHash<quint16, int> sent;
    const QList<Packet> packets = m_server.receivedPackets(connection);
    for (int i = sentBefore; i < packets.size(); ++i)
        ++sent[packets.at(i).command()];
    QCOMPARE(sent.value(commandNumber(Command::MessageFetch)), Senders);
    QCOMPARE(sent.value(commandNumber(Command::MessageAcknowledge)), Senders);
    QCOMPARE(sent.value(commandNumber(Command::MessageMarkRead)), 0);
    // Profiles and presence of the rows shown: asked per pass at most, and
    // presence also once per full round of ids (rows that came faster than
    // the poller's rounds wait for the next one).
    const int presenceRounds = (Senders + PresencePoller::BatchSize - 1) / PresencePoller::BatchSize;
    for (const auto &[asked, most] : {std::pair{Command::GetUserInfo, passes + 2},
                                      std::pair{Command::QueryPresence, passes + presenceRounds + 2}}) {
        QVERIFY2(sent.value(commandNumber(asked)) <= most,
                 qPrintable(QStringLiteral("command %1: %2 in %3 passes")
                                .arg(commandNumber(asked))
                                .arg(sent.value(commandNumber(asked)))
                                .arg(passes)));
    }
    // New senders are signed together, a statement for each chunk of
    // messages a pass looks up, with no look first; a new conversation
    // costs its list row, not a page.
    const int signs = statements.count("INSERT INTO vel_User (User_ID, Name, SSID)");
    QVERIFY2(signs > 0 && signs <= statements.count("FROM vel_Msg WHERE Msg_ID IN ("),
             qPrintable(QString::number(signs)));
    QCOMPARE(statements.count("SELECT Name, SSID FROM vel_User"), 0);
    QVERIFY2(statements.count("INTO vel_Recent_Contact") <= Senders,
             qPrintable(QString::number(statements.count("INTO vel_Recent_Contact"))));
    // A notice looks its message up once; the pass that stores the answers
    // looks them up together, not one by one: a chunk a pass, and one more
    // each time a pass takes more than the pass cut short before it (each
    // but a pass's last chunk of at least MinShownPerPass).
    QCOMPARE(statements.count("FROM vel_Msg WHERE Msg_ID = "), Senders);
    QVERIFY2(statements.count("FROM vel_Msg WHERE Msg_ID IN (") <= passes + Senders / ChatManager::MinShownPerPass,
             qPrintable(QString::number(statements.count("FROM vel_Msg WHERE Msg_ID IN ("))));
    QCOMPARE(statements.count("SELECT User_ID FROM vel_Msg WHERE Msg_State"), 0);
    QVERIFY2(statements.count() <= 9 * Senders, qPrintable(QString::number(statements.count())));
}

// Messages naming a thousand groups the user's list does not hold: one
// group list is asked for while none is on its way, once more after its
// answer for the groups named meanwhile, and never again for a group
// already asked for.
void TestChatTraffic::unknownGroupsAskForTheListOnce()
{
    constexpr int Groups = 1000;
    const int connection = m_server.connectionOf("demo");
    QList<Packet> lists;
    m_server.replyMissing(Command::GroupList, -1);
    m_server.replyMissing(Command::GroupFetch, -1);
    const QMetaObject::Connection answers = connect(&m_server, &TestServer::packetReceived, this,
                                                    [this, connection, &lists](int from, const Packet &request) {
        if (from != connection)
            return;
        if (request.command() == commandNumber(Command::GroupList))
            lists << request;
        if (request.command() != commandNumber(Command::GroupFetch))
            return;
        Packet answer(Command::GroupFetch);
        answer.setParameters({request.parameterAt(0), request.parameterAt(1)});
        answer.addProperty(QStringLiteral("senddate"), request.parameterAt(2));
        answer.addProperty(QStringLiteral("senderid"), Anna);
        answer.addProperty(QStringLiteral("sendername"), QStringLiteral("Anna Becker"));
        answer.addProperty(QStringLiteral("subject"), QStringLiteral("hello"));
        answer.addProperty(QStringLiteral("msgflag"), QStringLiteral("0"));
        answer.addProperty(QStringLiteral("msgtype"), QStringLiteral("0"));
        MessageServer::setDocument(answer, body(QStringLiteral("hello")).toUtf8());
        m_server.reply(from, request, answer);
    });
    const auto notify = [this, connection](const QString &groupId) {
        Packet notice(Command::GroupMessageNotice);
        notice.setParameters({groupId, QStringLiteral("Made up"), VelApplication::createUuid(), Anna,
                              QStringLiteral("x"), QStringLiteral("Anna Becker"),
                              micro(QDateTime::currentDateTime())});
        notice.addProperty(QStringLiteral("subject"), QStringLiteral("hello"));
        notice.addProperty(QStringLiteral("msgtype"), QStringLiteral("0"));
        m_server.push(connection, notice);
    };
    const auto stored = [] {
        return queryValue("SELECT COUNT(*) FROM vel_Msg_Group WHERE Group_ID LIKE 'MADEUP%'").toInt();
    };
    const auto answerList = [this, connection](const Packet &request) {
        Packet list = MessageServer::replyTo(request, {QStringLiteral("0")});
        MessageServer::setDocument(list, CompanyDocuments::groupList(m_server.company(), Me));
        m_server.reply(connection, request, list);
    };

    for (int i = 0; i < Groups; ++i)
        notify(QStringLiteral("MADEUP%1").arg(i));
    QTRY_COMPARE_WITH_TIMEOUT(stored(), Groups, scaledMsecs(30000));
    QCOMPARE(lists.size(), 1);
    answerList(lists.at(0));
    QTRY_COMPARE(lists.size(), 2);
    answerList(lists.at(1));
    notify(QStringLiteral("MADEUP0"));
    notify(QStringLiteral("MADEUP-NEW"));
    QTRY_COMPARE(stored(), Groups + 2);
    QTRY_COMPARE(lists.size(), 3);

    disconnect(answers);
    m_server.replyNormally(Command::GroupFetch);
    m_server.replyNormally(Command::GroupList);
    answerList(lists.at(2));
    QTRY_VERIFY(!chat()->isStoring());
}

VEL_APP_TEST_MAIN(TestChatTraffic)
#include "tst_chattraffic.moc"
