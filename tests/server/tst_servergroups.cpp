// Group traffic and the account's side traffic as raw clients see it on the
// wire: a group message to three members with its acknowledgements, fetches
// and read receipts, group events of the directory's changes, a group
// withdrawal, friend requests, reads on another device, shared-file notices,
// bulk reader lists and emoticons, and the refusals of packets that do not fit.
#include "grouprelay.h"
#include "../support/packetfields.h"
#include "rawclient.h"
#include "testserver.h"

#include <QtTest>

#include <memory>

namespace {

// Plays three accounts against a server in the same process and checks both the packets each one
// receives and the state the server keeps. init() gives every test a new server and three
// logged-in clients. Most group tests then call makeGroup(), which creates a group and uses up the
// events of its creation, so that later reads start from a known point. The tests send a packet
// from one client, wait for its reply and then read what the others were pushed. Pushes are mostly
// acknowledged, since the server keeps group notices pending until they are.
const QString Demo = QStringLiteral("U00001");
const QString Anna = QStringLiteral("U00002");
const QString Clear = QStringLiteral("U00003");

// Fills in the subject "hi" and the body that the fetch checks later compare with. The leading ::
// names the four-argument helper outside this namespace.
Packet groupMessage(const QString &groupId, const QString &id)
{
    return ::groupMessage(groupId, id, QStringLiteral("hi"), "<VMF><Text>hi</Text></VMF>");
}

} // namespace

// Holds the server and one connection per account: m_demo is U00001, m_anna logs in as demo2 and
// is U00002, m_clear is U00003.
class TestServerGroups : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void messageToThreeMembers();
    void refusedGroupPackets_data();
    void refusedGroupPackets();
    void eventsOfChanges();
    void groupWithdrawal();
    void friendRequest_data();
    void friendRequest();
    void sidePushes();
    void emoticons();

private:
    // The default password fits demo and demo2; "clear" has its own and must pass it.
    bool logIn(RawClient &client, const QString &account, const QString &password = QStringLiteral("demo123"));
    // A new group of the three accounts, made by demo; every member's event is taken.
    QString makeGroup();

    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<RawClient> m_demo;
    std::unique_ptr<RawClient> m_anna;
    std::unique_ptr<RawClient> m_clear;
};

// Runs before every test and data row. Several tests send a message with id M1 from Anna, and on a
// shared server the second one would pass for a resend and not be relayed.
void TestServerGroups::init()
{
    m_server.reset(new TestServer(TestServer::Options{QString(), 60}));
    QVERIFY(m_server->start());
    m_demo.reset(new RawClient);
    m_anna.reset(new RawClient);
    m_clear.reset(new RawClient);
    QVERIFY(logIn(*m_demo, "demo"));
    QVERIFY(logIn(*m_anna, "demo2"));
    QVERIFY(logIn(*m_clear, "clear", "clear123"));
}

// The clients go first, so their connections close while the server still exists.
void TestServerGroups::cleanup()
{
    m_demo.reset();
    m_anna.reset();
    m_clear.reset();
    m_server.reset();
}

bool TestServerGroups::logIn(RawClient &client, const QString &account, const QString &password)
{
    return client.connectTo(m_server->messagingPort()) && client.login(account, password);
}

// Returns an empty string on any failure, because QVERIFY cannot be used in a function that
// returns a value. Callers must check the result before using it as a group id.
QString TestServerGroups::makeGroup()
{
    Packet create(Command::GroupCreate);
    create.setParameters({"0", "Trio"});
    create.addProperty("ssids", QStringLiteral("S10001"));
    // Members are written as id;name and joined with '|', here "U00002;Anna|U00003;Clear". Demo is
    // not listed, since the creator becomes a member anyway.
    create.addProperty("ssid1_userinfos", Anna + ";Anna|" + Clear + ";Clear");
    m_demo->send(create);
    Packet reply;
    if (!m_demo->readUntil(Command::GroupCreate, &reply) || reply.errorFlag())
        return QString();
    // The server chooses the group id and returns it as the third parameter.
    const QString id = reply.parameterAt(2);
    Packet event;
    for (RawClient *client : {m_demo.get(), m_anna.get(), m_clear.get()}) {
        if (!client->readUntil(Command::GroupEvent, &event) || event.parameterAt(1) != id)
            return QString();
        // The creator is told of the new group with EGC, the people it added with NUA.
        if (event.parameterAt(0) != QLatin1String(client == m_demo.get() ? "EGC" : "NUA"))
            return QString();
        // Each event is acknowledged and the answer awaited, so none of them is still pending when
        // the test proper begins.
        client->send(groupAck(event));
        Packet acknowledged;
        if (!client->readUntil(Command::GroupAcknowledge, &acknowledged) || acknowledged.errorFlag())
            return QString();
    }
    return id;
}

void TestServerGroups::messageToThreeMembers()
{
    const QString group = makeGroup();
    QVERIFY(!group.isEmpty());
    // Created after the group exists and before the message is sent, so the spies count just this
    // message's fetches and receipts.
    QSignalSpy fetched(&m_server->groups(), &GroupRelay::messageFetched);
    QSignalSpy read(&m_server->groups(), &GroupRelay::messageRead);
    m_anna->send(groupMessage(group, "M1"));
    Packet ack;
    QVERIFY(m_anna->readUntil(Command::GroupSend, &ack));
    QCOMPARE(ack.parameterAt(0), QStringLiteral("M1"));
    const GroupRelay::Message *kept = m_server->groups().message("M1");
    QVERIFY(kept);
    // The sender gets the server's send time in its acknowledgement; it must be the same time the
    // receivers see in their notices.
    QCOMPARE(ack.parameterAt(1), QString::number(kept->sendTime));

    // Each receiver goes through the whole sequence: notice, acknowledgement, fetch, read receipt.
    for (RawClient *member : {m_demo.get(), m_clear.get()}) {
        Packet notice;
        QVERIFY(member->readUntil(Command::GroupMessageNotice, &notice));
        QCOMPARE(notice.parameters(),
                 (QStringList{group, "Trio", "M1", Anna, "S10001", "Anna Becker", QString::number(kept->sendTime)}));
        QCOMPARE(prop(notice, "subject"), QStringLiteral("hi"));
        member->send(groupAck(notice));
        Packet fetch(Command::GroupFetch);
        // The send time from the notice goes back with the fetch. A fetch with another time is
        // refused, as a row of refusedGroupPackets_data() shows.
        fetch.setParameters({group, "M1", notice.parameterAt(6)});
        member->send(fetch);
        Packet answer;
        QVERIFY(member->readUntil(Command::GroupFetch, &answer));
        QCOMPARE(answer.parameters(), (QStringList{group, "M1"}));
        QCOMPARE(prop(answer, "senderid"), Anna);
        QCOMPARE(prop(answer, "sendername"), QStringLiteral("Anna Becker"));
        // The body is cut to its announced length before the comparison, so bytes beyond
        // content-length do not matter.
        QCOMPARE(answer.body().left(prop(answer, "content-length").toInt()), QByteArray("<VMF><Text>hi</Text></VMF>"));
        Packet receipt(Command::GroupMarkRead);
        receipt.setParameters({group, "M1", ""});
        receipt.addProperty("senderid", Anna);
        receipt.addProperty("subject", QStringLiteral("hi"));
        member->send(receipt);
        Packet receiptReply;
        QVERIFY(member->readUntil(Command::GroupMarkRead, &receiptReply));
        QCOMPARE(receiptReply.errorFlag(), qint8(0));
    }
    QCOMPARE(fetched.count(), 2);
    QCOMPARE(read.count(), 2);
    // No waiting is needed: each member sent its acknowledgement before the receipt on the same
    // connection, and the receipt has already been answered.
    QCOMPARE(m_server->groups().pendingFor(Demo), 0);
    QCOMPARE(m_server->groups().pendingFor(Clear), 0);

    // A resend of the same message is acknowledged, not relayed again.
    m_anna->send(groupMessage(group, "M1"));
    QVERIFY(m_anna->readUntil(Command::GroupSend, &ack));
    Packet stray;
    // Shows that something does not happen, so it has to wait out the full 200 ms.
    QVERIFY(!m_demo->readUntil(Command::GroupMessageNotice, &stray, 200));

    // A member away gets the notice at the next login, until acknowledged.
    m_clear->socket().abort();
    // The server learns of the closed connection only when its event loop runs. Sending M2 earlier
    // could find the account still counted as connected.
    QTRY_VERIFY(m_server->messaging().connectionsOfUser(Clear).isEmpty());
    m_anna->send(groupMessage(group, "M2"));
    QVERIFY(m_anna->readUntil(Command::GroupSend, &ack));
    QCOMPARE(m_server->groups().pendingFor(Clear), 1);
    RawClient again;
    QVERIFY(logIn(again, "clear", "clear123"));
    Packet notice;
    QVERIFY(again.readUntil(Command::GroupMessageNotice, &notice));
    QCOMPARE(notice.parameterAt(2), QStringLiteral("M2"));
    again.send(groupAck(notice));
    // The acknowledgement's reply is not read here, so the count is polled until the server has
    // handled it.
    QTRY_COMPARE(m_server->groups().pendingFor(Clear), 0);
}

// "GROUP" stands for the id of the group, which is not known until the test has created it.
void TestServerGroups::refusedGroupPackets_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QStringList>("parameters");
    QTest::addColumn<int>("code");
    QTest::newRow("message to an unknown group") << 419 << QStringList{"G9999"} << 201;
    QTest::newRow("fetch of an unknown message") << 420 << QStringList{"GROUP", "nope", "1"} << 203;
    // M1 does exist, so the refusal comes from the time: 1 is not its send time.
    QTest::newRow("fetch with another time") << 420 << QStringList{"GROUP", "M1", "1"} << 201;
    QTest::newRow("acknowledgement of nothing") << 449 << QStringList{"GROUP", "g999", "GROUP"} << 201;
}

void TestServerGroups::refusedGroupPackets()
{
    QFETCH(int, command);
    QFETCH(QStringList, parameters);
    QFETCH(int, code);
    const QString group = makeGroup();
    QVERIFY(!group.isEmpty());
    // Puts a real M1 into the group, so that the row with a wrong time is not refused merely
    // because the message is unknown.
    m_anna->send(groupMessage(group, "M1"));
    Packet reply;
    QVERIFY(m_anna->readUntil(Command::GroupSend, &reply));
    // Only the text "GROUP" is replaced; "G9999", "nope" and "g999" pass through unchanged.
    for (QString &parameter : parameters)
        parameter.replace("GROUP", group);
    // Command 419 needs a complete message with subject and body, built here with the row's group
    // id. The other commands consist of their parameters alone.
    Packet request = command == 419 ? groupMessage(parameters.first(), "M5") : Packet(quint16(command));
    if (command != 419)
        request.setParameters(parameters);
    m_demo->send(request);
    QVERIFY(m_demo->readUntil(quint16(command), &reply));
    QCOMPARE(reply.errorFlag(), qint8(1));
    QCOMPARE(reply.parameterAt(0).toInt(), code);
}

void TestServerGroups::eventsOfChanges()
{
    const QString group = makeGroup();
    QVERIFY(!group.isEmpty());
    // Takes the client's next group event and acknowledges it; false when none arrives in time.
    auto next = [](RawClient &client, Packet *event) {
        if (!client.readUntil(Command::GroupEvent, event))
            return false;
        client.send(groupAck(*event));
        return true;
    };
    Packet event;

    Packet rename(Command::GroupRename);
    rename.setParameters({group, "Quartet"});
    m_demo->send(rename);
    // Waiting for Anna's event after each change makes sure the server has carried it out before
    // the next one is sent.
    QVERIFY(next(*m_anna, &event));
    QCOMPARE(event.parameters().mid(0, 3), (QStringList{"EGM", group, "Quartet"}));

    Packet notice(Command::GroupSetNotice);
    notice.setParameters({group});
    notice.addProperty("aenflag", QStringLiteral("0"));
    notice.addProperty("notice", QStringLiteral("Friday"));
    m_demo->send(notice);
    QVERIFY(next(*m_anna, &event));
    QCOMPARE(event.parameterAt(0), QStringLiteral("NNC"));

    Packet invite(Command::GroupInvite);
    invite.setParameters({group, "Quartet"});
    invite.addProperty("ssids", QStringLiteral("S10001"));
    invite.addProperty("ssid1_userinfos", QStringLiteral("U00004;Lei"));
    m_demo->send(invite);
    QVERIFY(next(*m_anna, &event));
    QCOMPARE(event.parameterAt(0), QStringLiteral("EUA"));
    // The request named the invited person "Lei", but the event carries the name the company has
    // on record.
    QCOMPARE(prop(event, "ssid1_userinfos"), QStringLiteral("U00004;王磊"));

    Packet remove(Command::GroupRemove);
    remove.setParameters({group, "Quartet"});
    remove.addProperty("ssids", QStringLiteral("S10001"));
    remove.addProperty("ssid1_userinfos", Clear);
    m_demo->send(remove);
    QVERIFY(next(*m_anna, &event));
    QCOMPARE(event.parameterAt(0), QStringLiteral("ERA"));
    QCOMPARE(prop(event, "ssid1_userinfos"), Clear);
    // The removed member skipped what came before.
    do {
        QVERIFY(next(*m_clear, &event));
    } while (event.parameterAt(0) != QLatin1String("ERA") && event.parameterAt(0) != QLatin1String("NRA"));
    QCOMPARE(event.parameterAt(0), QStringLiteral("NRA"));

    Packet admins(Command::GroupSetManagers);
    admins.setParameters({group, "1"});
    admins.addProperty("users", Anna);
    m_demo->send(admins);
    QVERIFY(next(*m_anna, &event));
    QCOMPARE(event.parameters().mid(0, 4), (QStringList{"NRO", group, "Quartet", "1"}));
    QCOMPARE(prop(event, "users"), Anna);

    // Hands the group to Anna, who then disbands it as its owner.
    Packet owner(Command::GroupSetOwner);
    owner.setParameters({group});
    owner.addProperty("owid", Anna);
    owner.addProperty("owssid", QStringLiteral("S10001"));
    m_demo->send(owner);
    QVERIFY(next(*m_anna, &event));
    QCOMPARE(event.parameters().mid(0, 4), (QStringList{"EGT", group, "Quartet", Anna}));

    Packet disband(Command::GroupDelete);
    disband.setParameters({group, "Quartet"});
    m_anna->send(disband);
    // The actor hears of every change too.
    QStringList kinds;
    // Demo's events have been queuing up since the rename. The loop normally ends at EGF; the
    // limit of 10 and the read timeout stop it if that never comes.
    while (next(*m_demo, &event) && kinds.size() < 10) {
        kinds << event.parameterAt(0);
        if (kinds.last() == QLatin1String("EGF"))
            break;
    }
    // Seven changes, seven events, in the order they were made.
    QCOMPARE(kinds, (QStringList{"EGM", "NNC", "EUA", "ERA", "NRO", "EGT", "EGF"}));
    QVERIFY(next(*m_anna, &event));
    QCOMPARE(event.parameterAt(0), QStringLiteral("EGF"));
    // A refused change tells nobody.
    m_demo->send(rename);
    Packet refused;
    // The reply to the first rename was passed over while demo's events were read, so this is the
    // answer to the second.
    QVERIFY(m_demo->readUntil(Command::GroupRename, &refused));
    QCOMPARE(refused.errorFlag(), qint8(1));
    // Anna has taken all her earlier events, so any event arriving now would come from the refused
    // rename.
    QVERIFY(!m_anna->readUntil(Command::GroupEvent, &event, 200));
}

void TestServerGroups::groupWithdrawal()
{
    const QString group = makeGroup();
    QVERIFY(!group.isEmpty());
    m_anna->send(groupMessage(group, "M1"));
    Packet reply;
    QVERIFY(m_anna->readUntil(Command::GroupSend, &reply));
    Packet withdraw(Command::Withdraw);
    for (const char *key : {"fguid", "senddate"})
        withdraw.addProperty(key, QString());
    withdraw.addProperty("msgid", QStringLiteral("M1"));
    withdraw.addProperty("groupid", group);
    withdraw.addProperty("chatid", group);
    // Demo made the group but did not send the message, and is refused with 912. The identical
    // packet from Anna, the sender, is answered with "0" below.
    m_demo->send(withdraw);
    QVERIFY(m_demo->readUntil(Command::Withdraw, &reply));
    QCOMPARE(reply.parameterAt(0), QStringLiteral("912"));
    m_anna->send(withdraw);
    QVERIFY(m_anna->readUntil(Command::Withdraw, &reply));
    QCOMPARE(reply.parameterAt(0), QStringLiteral("0"));
    Packet notice;
    // Clear learns who withdrew the message, and which message in which group.
    QVERIFY(m_clear->readUntil(Command::WithdrawalNotice, &notice));
    QCOMPARE(notice.parameterAt(1), Anna);
    QCOMPARE(prop(notice, "msgid"), QStringLiteral("M1"));
    QCOMPARE(prop(notice, "groupid"), group);
}

void TestServerGroups::friendRequest_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("accepted") << true;
    QTest::newRow("rejected") << false;
}

void TestServerGroups::friendRequest()
{
    QFETCH(bool, accept);
    Packet invite(Command::FriendInvite);
    // R1 identifies the request through the whole exchange: it returns in the push to demo, in
    // demo's answer and in the push back to Anna. CAT is the category on Anna's side.
    invite.setParameters({"R1", Demo, "0"});
    invite.addProperty("groupid", QStringLiteral("CAT"));
    invite.addProperty("desc", QStringLiteral("It's Anna"));
    m_anna->send(invite);
    Packet verify;
    QVERIFY(m_demo->readUntil(Command::Verification, &verify));
    QCOMPARE(verify.parameters().mid(0, 4), (QStringList{"NIVU", "R1", Anna, "Anna Becker"}));
    QCOMPARE(prop(verify, "desc"), QStringLiteral("It's Anna"));
    Packet ack(Command::MessageAcknowledge);
    // The push brings its own acknowledgement values, which are sent back as they came.
    ack.setParameters({prop(verify, "ack"), prop(verify, "ackparam")});
    m_demo->send(ack);

    // Points into the live company, so the check after the answer sees the contact list as the
    // server has changed it.
    const Company::Account *demo = m_server->company().account("demo");
    const QString category = demo->categories.first().id;
    Packet answer(Command::FriendAnswer);
    answer.setParameters({"R1", Anna, "0"});
    answer.addProperty("groupid", QStringLiteral("CAT"));
    // Accepting names the category in demo's own list that takes the new contact; rejecting gives
    // a reason instead. A replystatus of "0" means accepted, "1" rejected.
    if (accept) {
        answer.addProperty("invitedgroupid", category);
        answer.addProperty("replystatus", QStringLiteral("0"));
    } else {
        answer.addProperty("reason", QStringLiteral("busy"));
        answer.addProperty("replystatus", QStringLiteral("1"));
    }
    m_demo->send(answer);
    Packet reply;
    QVERIFY(m_demo->readUntil(Command::FriendAnswer, &reply));
    QCOMPARE(reply.parameterAt(0), QStringLiteral("R1"));
    QCOMPARE(prop(reply, "replystatus"), accept ? QStringLiteral("0") : QStringLiteral("1"));
    // Covers both rows: Anna is in demo's category exactly when the request was accepted.
    QCOMPARE(demo->categories.first().userIds.contains(Anna), accept);
    // The asker hears the answer either way, in the category it asked for.
    Packet told;
    QVERIFY(m_anna->readUntil(Command::Verification, &told));
    QCOMPARE(told.parameters().mid(0, 4), (QStringList{"NIVR", "R1", Demo, "林晓明"}));
    QCOMPARE(prop(told, "groupid"), QStringLiteral("CAT"));
    QCOMPARE(prop(told, "replystatus"), accept ? QStringLiteral("0") : QStringLiteral("1"));
    QCOMPARE(prop(told, "reason"), accept ? QString() : QStringLiteral("busy"));
    QVERIFY(!prop(told, "ack").isEmpty());
}

void TestServerGroups::sidePushes()
{
    const QString group = makeGroup();
    QVERIFY(!group.isEmpty());
    m_server->groups().announceSharedFile(group, Anna);
    Packet shared;
    QVERIFY(m_demo->readUntil(Command::SharedFile, &shared));
    QCOMPARE(shared.parameterAt(1), QStringLiteral("group"));
    QCOMPARE(shared.parameterAt(2), group);
    QCOMPARE(shared.parameterAt(4), QStringLiteral("0"));
    QCOMPARE(shared.parameterAt(6), Anna);
    // Anna is the one who shared the file, so she must not be notified herself.
    QVERIFY(!m_anna->readUntil(Command::SharedFile, &shared, 200));

    // M7 was never sent. The push is made from the given ids alone, and with a group id it takes
    // the group form.
    m_server->relay().readOnOtherDevice("demo", "M7", group);
    Packet read;
    QVERIFY(m_demo->readUntil(Command::GroupReadElsewhere, &read));
    QCOMPARE(read.parameters(), (QStringList{group, "0", "M7", "1"}));
    Packet ack(Command::MessageAcknowledge);
    ack.setParameters({prop(read, "ack"), prop(read, "ackparam")});
    m_demo->send(ack);
    Packet ackReply;
    QVERIFY(m_demo->readUntil(Command::MessageAcknowledge, &ackReply));
    QCOMPARE(ackReply.errorFlag(), qint8(0));

    // The reader list of a bulk message: its sender asks, and a receiver
    // with the data path its notice gave.
    Packet bulk(Command::BulkSend);
    // Receivers are separated by ';', here "U00002;U00003".
    bulk.setParameters({Anna + ";" + Clear});
    bulk.addProperty("msgid", QStringLiteral("B1"));
    bulk.addProperty("msgtype", QStringLiteral("1"));
    bulk.addProperty("msgflag", QStringLiteral("0"));
    setContent(bulk, "<VMF/>");
    m_demo->send(bulk);
    Packet reply;
    QVERIFY(m_demo->readUntil(Command::BulkSend, &reply));
    // demo2 is Anna's login, so this alone makes her a reader of B1; she never fetches it in this
    // test.
    m_server->relay().readOnOtherDevice("demo2", "B1");
    Packet readers(Command::BulkReaders);
    readers.setParameters({"B1", "1", "0"});
    m_demo->send(readers);
    QVERIFY(m_demo->readUntil(Command::BulkReaders, &reply));
    QCOMPARE(reply.parameters(), (QStringList{"B1", "1"}));
    // Each id in the list is followed by ';', so a single reader gives "U00002;".
    QCOMPARE(reply.body().left(prop(reply, "content-length").toInt()), (Anna + ";").toUtf8());
    // A receiver who does not name a data path is refused, although the same packet was answered
    // for the sender.
    m_anna->send(readers);
    QVERIFY(m_anna->readUntil(Command::BulkReaders, &reply));
    QCOMPARE(reply.errorFlag(), qint8(1));
    // For Anna the path becomes "/S10001/U00002/B1": site, receiver, message. With it her request
    // is accepted.
    readers.addProperty("datapath", QStringLiteral("/%1/%2/B1").arg(m_server->company().siteId(), Anna));
    m_anna->send(readers);
    QVERIFY(m_anna->readUntil(Command::BulkReaders, &reply));
    QCOMPARE(reply.errorFlag(), qint8(0));
    QCOMPARE(reply.body().left(prop(reply, "content-length").toInt()), (Anna + ";").toUtf8());
    // Another receiver naming her path is refused.
    m_clear->send(readers);
    QVERIFY(m_clear->readUntil(Command::BulkReaders, &reply));
    QCOMPARE(reply.errorFlag(), qint8(1));
}

void TestServerGroups::emoticons()
{
    Packet create(Command::CreateFace);
    create.setParameters({"GUID-1"});
    m_demo->send(create);
    Packet reply;
    QVERIFY(m_demo->readUntil(Command::CreateFace, &reply));
    QCOMPARE(reply.parameterAt(0), QStringLiteral("GUID-1"));
    // The server assigns the emoticon an id of its own, separate from the GUID the client chose;
    // deleting sends both.
    const QString faceId = reply.parameterAt(1);
    QVERIFY(!faceId.isEmpty());
    Packet list(Command::GetFaces);
    m_demo->send(list);
    QVERIFY(m_demo->readUntil(Command::GetFaces, &reply));
    QVERIFY(reply.body().contains("s2=\"GUID-1\""));
    Packet remove(Command::DeleteFace);
    remove.setParameters({faceId, "GUID-1"});
    m_demo->send(remove);
    QVERIFY(m_demo->readUntil(Command::DeleteFace, &reply));
    QCOMPARE(reply.errorFlag(), qint8(0));
    // Deleting the same emoticon twice is an error the second time, which shows that the first
    // request really removed it.
    m_demo->send(remove);
    QVERIFY(m_demo->readUntil(Command::DeleteFace, &reply));
    QCOMPARE(reply.errorFlag(), qint8(1));
    QVERIFY(m_server->company().account("demo")->faces.isEmpty());
}

// Uses a core application without a GUI, which is enough to give the server and the clients their
// event loop.
QTEST_GUILESS_MAIN(TestServerGroups)
#include "tst_servergroups.moc"
