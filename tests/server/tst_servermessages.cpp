// Messages between accounts as two raw clients see them on the wire: the
// send, notice, fetch and read-receipt sequence, the queue of an account that
// is away, the fault knobs, bulk messages, withdrawals, favourites, refusals
// of packets that do not fit the conversation, and the echo used by benchmarks.
#include "../support/packetfields.h"
#include "rawclient.h"
#include "testserver.h"

#include <QDomDocument>
#include <QElapsedTimer>
#include <QtTest>

#include <memory>

namespace {

// Packets name users by these ids, while the server's settings and the relay's queues go by the
// account names demo and demo2. Mixing them up in a check looks in the wrong place.
const QString Sender = QStringLiteral("U00001");   // demo
const QString Receiver = QStringLiteral("U00002"); // demo2
// The relay's clock stands still at this value, so a time in a reply can be compared exactly
// instead of within a margin.
const quint64 ServerTime = 1700000000123456ull;
// Holds a percent sign, an escaped ampersand and non-ASCII text, which a wrong escaping or
// encoding step on the way would alter. The tests compare it byte for byte.
const QByteArray Body = "<VMF><Font name=\"宋体\" size=\"15\" clr=\"0\" flags=\"1\" /><Text>50% off &amp; 你好</Text></VMF>";

// As the client's builders make them.
Packet message(const QString &receiverId, const QString &id, const QByteArray &body = Body)
{
    Packet packet(Command::MessageSend);
    // The receiver goes out as user and site, U00002 becoming U00002@S10001. The site counts:
    // refused_data() has a row where the same user on another site is turned down with 403.
    packet.setParameters({receiverId + QStringLiteral("@S10001"), QStringLiteral("Anna Becker")});
    packet.addProperty(QStringLiteral("msgid"), id);
    packet.addProperty(QStringLiteral("subject"), QStringLiteral("50% off 你好"));
    packet.addProperty(QStringLiteral("msgflag"), QStringLiteral("0"));
    packet.addProperty(QStringLiteral("msgtype"), QStringLiteral("0"));
    packet.addProperty(QStringLiteral("attachments"), QString());
    setContent(packet, body);
    return packet;
}

// Hands the push's own "ack" and "ackparam" back, by which the server finds the push it is waiting
// on. It works for message notices and for read receipts alike, as both carry these properties.
Packet acknowledgementOf(const Packet &push)
{
    Packet packet(Command::MessageAcknowledge);
    packet.setParameters({QString::fromUtf8(push.property(QStringLiteral("ack"))),
                          QString::fromUtf8(push.property(QStringLiteral("ackparam")))});
    return packet;
}

// Parameter 0 of the notice is the message id and parameter 4 the server's time. The datapath is
// returned exactly as received; the client does not build it.
Packet fetchOf(const Packet &notice)
{
    Packet packet(Command::MessageFetch);
    packet.setParameters({notice.parameterAt(0), QStringLiteral("0"), notice.parameterAt(4)});
    packet.addProperty(QStringLiteral("datapath"), notice.property(QStringLiteral("datapath")));
    return packet;
}

// Built from the fetched packet and not from the notice, because the date is taken from its
// "senddate" property. A test therefore needs a successful fetch before it can send a receipt.
Packet receiptOf(const Packet &fetched)
{
    Packet packet(Command::MessageMarkRead);
    packet.setParameters({fetched.parameterAt(0), QStringLiteral("0"),
                          QString::fromUtf8(fetched.property(QStringLiteral("senddate")))});
    packet.addProperty(QStringLiteral("senderid"), fetched.parameterAt(1));
    packet.addProperty(QStringLiteral("subject"), fetched.property(QStringLiteral("subject")));
    packet.addProperty(QStringLiteral("msgtype"), QStringLiteral("0"));
    return packet;
}

// The chat id of a conversation between two people is the other one's user id. The group and file
// properties are sent empty instead of being left out.
Packet withdrawalOf(const QString &chatId, const QString &id)
{
    Packet packet(Command::Withdraw);
    packet.addProperty(QStringLiteral("fguid"), QString());
    packet.addProperty(QStringLiteral("msgid"), id);
    packet.addProperty(QStringLiteral("groupid"), QString());
    packet.addProperty(QStringLiteral("senddate"), QStringLiteral("1700000000123000"));
    packet.addProperty(QStringLiteral("chatid"), chatId);
    return packet;
}

// The server lists these fields again as attributes: the first parameter as s2, the second as s3
// and the source as s6. The content type is required; a favourite without it is refused with 201.
Packet favourite(const QString &source, const QByteArray &body)
{
    Packet packet(Command::FavouriteAdd);
    packet.setParameters({Receiver, QStringLiteral("Anna Becker"), source});
    packet.addProperty(QStringLiteral("content-type"), QStringLiteral("Text/Vmf"));
    setContent(packet, body);
    return packet;
}

// SM4 leaves the zero bytes of its last block; a zipped content has its own end.
QByteArray contentOf(const Packet &packet)
{
    if (packet.property(QStringLiteral("datazip")) == "1")
        return packet.body();
    // A packet without content-length gives 0 and so an empty content, which then fails the
    // caller's comparison.
    return packet.body().left(packet.property(QStringLiteral("content-length")).toInt());
}

// The message pushes (800, 820) that arrive within the time, in order.
QList<int> messagePushes(RawClient &client, int msecs)
{
    QList<int> commands;
    QElapsedTimer clock;
    clock.start();
    Packet packet;
    // Each read gets only the time that is left, so many packets cannot stretch the wait: with 400
    // ms and a packet after 150, the next read has 250. Packets of other commands are read and
    // dropped. The loop ends at the first read that brings nothing, so an empty list has cost the
    // whole time.
    while (!clock.hasExpired(msecs) && client.read(&packet, int(msecs - clock.elapsed()))) {
        if (packet.command() == commandNumber(Command::MessageNotice) || packet.command() == commandNumber(Command::WithdrawalNotice))
            commands.append(packet.command());
    }
    return commands;
}

} // namespace

// A test logs raw clients in, lets them talk, and then checks two sides: the packets that came
// back and what relay() has recorded as stages, queues and counts. The counts are compared with
// exact numbers, which works because init() starts a new server for each test and each data row.
class TestServerMessages : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void exchange_data();
    void exchange();
    void waitsForAccountsAway();
    void acknowledgementFaults_data();
    void acknowledgementFaults();
    void fetchUnanswered_data();
    void fetchUnanswered();
    void bulkMessage();
    void applicationNoticesAtLogin();
    void withdrawal_data();
    void withdrawal();
    void favourites();
    void refused_data();
    void refused();
    void echo();
    void typingReachesThePeer();

private:
    bool logIn(RawClient &client, const QString &account);
    // Looks the relay up at each call, so it stays right when a test replaces m_server. A
    // reference kept across such a replacement would dangle.
    MessageRelay &relay() { return m_server->relay(); }

    std::unique_ptr<TestServer> m_server;
};

// Runs before each data row too, so no queue, count or unused fault setting reaches the next row.
void TestServerMessages::init()
{
    m_server = std::make_unique<TestServer>(TestServer::Options{QString(), 40});
    QString error;
    QVERIFY2(m_server->start(&error), qPrintable(error));
    // Set on this server's relay only. A test that builds its own server runs on that server's
    // clock unless it sets one again.
    relay().setClock([] { return ServerTime; });
}

// The clients are local to the test functions, so they are gone before the server is destroyed
// here.
void TestServerMessages::cleanup()
{
    m_server.reset();
}

// Skips the login when the connection fails. Cipher types have to be set before this call, because
// the login reply is what tells the client which one to use.
bool TestServerMessages::logIn(RawClient &client, const QString &account)
{
    const QString password = account == QLatin1String("clear") ? QStringLiteral("clear123") : QStringLiteral("demo123");
    return client.connectTo(m_server->messagingPort()) && client.login(account, password);
}

// The numbers are the cipher types of the login: 0 clear, 1 AES-256, 2 SM4. Sender and receiver
// differ in two rows, so the server has to decipher with one account's token and encipher with the
// other's. The last body is 102400 bytes long.
void TestServerMessages::exchange_data()
{
    QTest::addColumn<int>("senderCipher");
    QTest::addColumn<int>("receiverCipher");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("AES-256 both") << 1 << 1 << Body;
    QTest::newRow("SM4 to clear text") << 2 << 0 << Body;
    QTest::newRow("large body, zipped for the receiver") << 0 << 2 << QByteArray(100 * 1024, 'x');
}

// The whole life of one message. Each packet is built from the one received before it: the
// acknowledgement and the fetch from the notice, the receipt from the fetched message, the last
// acknowledgement from the read receipt. A wrong field therefore shows up in the step after it as
// well.
void TestServerMessages::exchange()
{
    QFETCH(int, senderCipher);
    QFETCH(int, receiverCipher);
    QFETCH(QByteArray, body);
    m_server->setCipherType(QStringLiteral("demo"), senderCipher);
    m_server->setCipherType(QStringLiteral("demo2"), receiverCipher);
    RawClient a;
    RawClient b;
    QVERIFY(logIn(a, QStringLiteral("demo")));
    QVERIFY(logIn(b, QStringLiteral("demo2")));
    const QString id = QStringLiteral("5F0C2A4E-0000-4000-8000-000000000001");
    const QString time = QString::number(ServerTime);

    const quint32 sent = a.send(message(Receiver, id, body));
    Packet reply;
    QVERIFY(a.readUntil(Command::MessageSend, &reply));
    QCOMPARE(reply.requestId(), sent);
    QCOMPARE(reply.errorFlag(), qint8(0));
    // The client chooses the id, the server adds the time. With the clock standing still, the same
    // time is expected again in the notice, in "senddate" and in "opendate".
    QCOMPARE(reply.parameters(), (QStringList{id, time}));

    Packet notice;
    QVERIFY(b.readUntil(Command::MessageNotice, &notice));
    QCOMPARE(notice.parameterAt(0), id);
    QCOMPARE(notice.parameterAt(1), Sender);
    QCOMPARE(notice.parameterAt(4), time);
    QCOMPARE(notice.property(QStringLiteral("msgtype")), QByteArray("0"));
    QCOMPARE(notice.property(QStringLiteral("msgflag")), QByteArray("0"));
    QCOMPARE(QString::fromUtf8(notice.property(QStringLiteral("subject"))), QStringLiteral("50% off 你好"));
    QVERIFY(!notice.property(QStringLiteral("ack")).isEmpty());
    QVERIFY(!notice.property(QStringLiteral("datapath")).isEmpty());
    // Pushing a notice does not take the message off the queue; only the acknowledgement below
    // does. That is what lets a notice be repeated after a lost connection.
    QCOMPARE(relay().pendingFor(QStringLiteral("demo2")), QStringList{id});

    b.send(acknowledgementOf(notice));
    QVERIFY(b.readUntil(Command::MessageAcknowledge, &reply));
    QCOMPARE(reply.errorFlag(), qint8(0));
    QVERIFY(relay().pendingFor(QStringLiteral("demo2")).isEmpty());

    b.send(fetchOf(notice));
    Packet fetched;
    QVERIFY(b.readUntil(Command::MessageFetch, &fetched));
    QCOMPARE(fetched.errorFlag(), qint8(0));
    // The last parameter is the sender's name. The sent packet did not contain it, so the server
    // has to supply it from its own accounts.
    QCOMPARE(fetched.parameters(), (QStringList{id, Sender, QStringLiteral("S10001"), QStringLiteral("林晓明")}));
    QCOMPARE(fetched.property(QStringLiteral("msgtype")), QByteArray("0"));
    QCOMPARE(fetched.property(QStringLiteral("senddate")), time.toUtf8());
    QCOMPARE(fetched.property(QStringLiteral("receive-users")), Receiver.toUtf8());
    QCOMPARE(QString::fromUtf8(fetched.property(QStringLiteral("subject"))), QStringLiteral("50% off 你好"));
    QVERIFY(fetched.hasProperty(QStringLiteral("attachments")));
    QCOMPARE(contentOf(fetched), body);

    b.send(receiptOf(fetched));
    QVERIFY(b.readUntil(Command::MessageMarkRead, &reply));
    QCOMPARE(reply.errorFlag(), qint8(0));
    Packet read;
    QVERIFY(a.readUntil(Command::ReadReceipt, &read));
    QCOMPARE(read.parameters(), (QStringList{id, Receiver}));
    QCOMPARE(QString::fromUtf8(read.property(QStringLiteral("subject"))), QStringLiteral("50% off 你好"));
    QCOMPARE(read.property(QStringLiteral("opendate")), time.toUtf8());
    // A read receipt is a push like the notice and is acknowledged in the same way.
    a.send(acknowledgementOf(read));
    QVERIFY(a.readUntil(Command::MessageAcknowledge, &reply));
    QCOMPARE(reply.errorFlag(), qint8(0));

    // A second receipt of the same reader is answered but not passed on.
    b.send(receiptOf(fetched));
    QVERIFY(b.readUntil(Command::MessageMarkRead, &reply));
    QCOMPARE(reply.errorFlag(), qint8(0));

    QCOMPARE(relay().message(id)->stages.value(Receiver), MessageRelay::Stage::Read);
    QCOMPARE(relay().acceptedCount(), 1);
    QCOMPARE(relay().pushCount(800), 1);
    // Still 1 after two receipts, since the second one found the reader's stage already at Read.
    QCOMPARE(relay().pushCount(801), 1);
    for (const QString &account : {QStringLiteral("demo"), QStringLiteral("demo2")})
        QVERIFY(m_server->malformedPackets(m_server->connectionOf(account)).isEmpty());
}

// Two messages wait for demo2, who then logs in twice. The first session receives both and
// acknowledges M1 only, so the second session must receive M2 alone.
void TestServerMessages::waitsForAccountsAway()
{
    // On the heap, so that the sender can be disconnected in the middle of the test.
    auto a = std::make_unique<RawClient>();
    QVERIFY(logIn(*a, QStringLiteral("demo")));
    Packet reply;
    for (const QString &id : {QStringLiteral("M1"), QStringLiteral("M2")}) {
        a->send(message(Receiver, id));
        QVERIFY(a->readUntil(Command::MessageSend, &reply));
        QCOMPARE(reply.parameterAt(0), id);
    }
    QCOMPARE(relay().pendingFor(QStringLiteral("demo2")), (QStringList{"M1", "M2"}));
    QCOMPARE(relay().pushCount(800), 0);

    // Notices arrive at the login, in order; the one left unacknowledged comes again.
    Packet notice;
    {
        // The inner block ends this session: leaving it destroys the client and closes its socket,
        // and the login further down is a new connection.
        RawClient b;
        QVERIFY(logIn(b, QStringLiteral("demo2")));
        QVERIFY(b.readUntil(Command::MessageNotice, &notice));
        QCOMPARE(notice.parameterAt(0), QStringLiteral("M1"));
        b.send(acknowledgementOf(notice));
        QVERIFY(b.readUntil(Command::MessageNotice, &notice));
        QCOMPARE(notice.parameterAt(0), QStringLiteral("M2"));
        // Waits until the server has handled the acknowledgement. If the client went away earlier,
        // the acknowledgement could be lost with the socket and M1 would still be pending.
        QVERIFY(b.readUntil(Command::MessageAcknowledge, &reply));
    }
    QCOMPARE(relay().pendingFor(QStringLiteral("demo2")), QStringList{"M2"});
    a.reset(); // the sender goes away too
    // The server learns of the closed socket only through the event loop. Without this wait it
    // might push the read receipt to the dead connection instead of keeping it for the next login.
    QTRY_VERIFY(m_server->messaging().connectionsOfUser(Sender).isEmpty());

    RawClient b;
    QVERIFY(logIn(b, QStringLiteral("demo2")));
    QVERIFY(b.readUntil(Command::MessageNotice, &notice));
    QCOMPARE(notice.parameterAt(0), QStringLiteral("M2"));
    b.send(acknowledgementOf(notice));
    b.send(fetchOf(notice));
    Packet fetched;
    QVERIFY(b.readUntil(Command::MessageFetch, &fetched));
    b.send(receiptOf(fetched));
    QVERIFY(b.readUntil(Command::MessageMarkRead, &reply));
    QVERIFY(relay().pendingFor(QStringLiteral("demo2")).isEmpty());
    // Two notices in the first session and one in the second: 2 + 1 = 3.
    QCOMPARE(relay().pushCount(800), 3);

    // The read receipt waits for the sender's next login.
    QCOMPARE(relay().pushCount(801), 0);
    RawClient sender;
    QVERIFY(logIn(sender, QStringLiteral("demo")));
    // The sender was away when the receipt was made, so this login is what delivers it.
    QVERIFY(sender.readUntil(Command::ReadReceipt, &notice));
    QCOMPARE(notice.parameters(), (QStringList{"M2", Receiver}));
}

// The demo's notices wait for the account's login and arrive as the client
// files them on a board: msgtype 3, a notice document naming a company
// application, its link on the web server.
void TestServerMessages::applicationNoticesAtLogin()
{
    TestServer::Options options;
    options.companySize = 40;
    options.notices = true;
    // Replaces the server that init() started; the new one is constructed before the old one is
    // destroyed. It has to be started here, and relay() refers to it from now on.
    m_server = std::make_unique<TestServer>(options);
    QVERIFY(m_server->start());
    // Taken before the login, as the order in which the notices must arrive.
    const QStringList posted = relay().pendingFor(QStringLiteral("demo2"));
    QCOMPARE(posted.size(), 3);
    QCOMPARE(relay().pushCount(800), 0);

    QStringList applications;
    for (const Company::WebApp &app : m_server->company().webApps())
        applications << app.name;
    RawClient client;
    QVERIFY(logIn(client, QStringLiteral("demo2")));
    // All three come at once, before anything is fetched.
    QList<Packet> notices;
    // No notice is acknowledged or fetched in this loop. If the server sent the next one only
    // after an answer to the last, the second pass would time out.
    for (const QString &id : posted) {
        Packet notice;
        QVERIFY(client.readUntil(Command::MessageNotice, &notice));
        QCOMPARE(notice.parameterAt(0), id);
        QCOMPARE(notice.property(QStringLiteral("msgtype")), QByteArray("3"));
        QVERIFY(!notice.parameterAt(1).isEmpty());
        // The notice names a sender, but one without an account: it comes from the application and
        // from nobody who could log in.
        QVERIFY(!m_server->company().accountOfUser(notice.parameterAt(1)));
        notices << notice;
    }
    QStringList boards;
    for (const Packet &notice : qAsConst(notices)) {
        client.send(acknowledgementOf(notice));
        client.send(fetchOf(notice));
        Packet fetched;
        QVERIFY(client.readUntil(Command::MessageFetch, &fetched));
        QCOMPARE(fetched.errorFlag(), qint8(0));
        QCOMPARE(fetched.property(QStringLiteral("msgtype")), QByteArray("3"));
        QCOMPARE(fetched.property(QStringLiteral("receive-users")), Receiver.toUtf8());
        QDomDocument document;
        QVERIFY(document.setContent(contentOf(fetched)));
        const QDomElement root = document.documentElement();
        QCOMPARE(root.tagName(), QStringLiteral("app_data"));
        boards << root.firstChildElement(QStringLiteral("app_name")).text();
        QVERIFY(applications.contains(boards.last()));
        // The title in the document and the subject in the packet are two copies of one text,
        // compared as UTF-8 bytes.
        QCOMPARE(root.firstChildElement(QStringLiteral("title")).text().toUtf8(),
                 fetched.property(QStringLiteral("subject")));
        // The server leaves the [webserver] placeholder in the link and does not put its own
        // address there.
        QVERIFY(root.firstChildElement(QStringLiteral("url")).text().startsWith(QLatin1String("[webserver]/app/")));
    }
    // Three notices on two boards, so two of them share an application. The set drops the
    // duplicate name.
    QCOMPARE(QSet<QString>(boards.begin(), boards.end()).size(), 2);
    QVERIFY(m_server->malformedPackets(m_server->connectionOf(QStringLiteral("demo2"))).isEmpty());
}

// The rows fall into two groups. Where "relayed" is true, the message was taken and only its
// answer is withheld or late. Where it is false, the relay never saw the first send, so the second
// one is the first that counts.
void TestServerMessages::acknowledgementFaults_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("firstReply"); // parameter 0, empty for none
    QTest::addColumn<bool>("relayed");       // the first send reached the receiver
    QTest::addColumn<int>("lateBy");
    QTest::newRow("none") << "" << "K1" << true << 0;
    QTest::newRow("withheld, next message") << "withhold next" << "" << true << 0;
    QTest::newRow("withheld, this message") << "withhold id" << "" << true << 0;
    QTest::newRow("late") << "late" << "K1" << true << 400;
    QTest::newRow("220") << "220" << "220" << false << 0;
    QTest::newRow("not taken") << "missing" << "" << false << 0;
}

// Each fault affects only the first send. The client then repeats the message with the same id,
// and whichever send got through, the outcome must be one accepted message and one notice.
void TestServerMessages::acknowledgementFaults()
{
    QFETCH(QString, fault);
    QFETCH(QString, firstReply);
    QFETCH(bool, relayed);
    QFETCH(int, lateBy);
    if (fault == QLatin1String("withhold next"))
        relay().withholdAcks(1);
    else if (fault == QLatin1String("withhold id"))
        relay().withholdAck(QStringLiteral("K1"));
    else if (fault == QLatin1String("late"))
        m_server->replyLate(Command::MessageSend, lateBy);
    else if (fault == QLatin1String("220"))
        m_server->reply220(Command::MessageSend);
    else if (fault == QLatin1String("missing"))
        m_server->replyMissing(Command::MessageSend);
    RawClient a;
    RawClient b;
    QVERIFY(logIn(a, QStringLiteral("demo")));
    QVERIFY(logIn(b, QStringLiteral("demo2")));

    QElapsedTimer clock;
    clock.start();
    a.send(message(Receiver, QStringLiteral("K1")));
    Packet reply;
    // Checks silence as well as an answer: 300 ms where no reply may come, 3000 where one must.
    // The late row falls in the second group, so its 400 ms delay does not look like a missing
    // reply.
    QCOMPARE(a.readUntil(Command::MessageSend, &reply, firstReply.isEmpty() ? 300 : 3000), !firstReply.isEmpty());
    if (!firstReply.isEmpty()) {
        QCOMPARE(reply.parameterAt(0), firstReply);
        // Only a lower bound, as a slow machine may take longer. With lateBy 0 it holds in any
        // case.
        QVERIFY(clock.elapsed() >= lateBy);
    }
    Packet notice;
    QCOMPARE(b.readUntil(Command::MessageNotice, &notice, relayed ? 3000 : 300), relayed);

    // Sent again, the message is acknowledged with its first time and reaches the receiver once.
    a.send(message(Receiver, QStringLiteral("K1")));
    QVERIFY(a.readUntil(Command::MessageSend, &reply));
    QCOMPARE(reply.parameters(), (QStringList{"K1", QString::number(ServerTime)}));
    // The opposite of the first wait. For "withheld" the notice came after the first send, so 300
    // ms of silence are expected; for "220" the first wait was silent and the notice has to come
    // now.
    QCOMPARE(b.readUntil(Command::MessageNotice, &notice, relayed ? 300 : 3000), !relayed);
    QCOMPARE(relay().acceptedCount(), 1);
    // Exact, so a repeated id that was stored or pushed a second time fails here even if the
    // client missed the extra notice.
    QCOMPARE(relay().pushCount(800), 1);
}

void TestServerMessages::fetchUnanswered_data()
{
    QTest::addColumn<bool>("byMessage");
    QTest::newRow("this message") << true;
    QTest::newRow("next fetch") << false;
}

// The same silence is produced at two places: in the relay for one message id, or in the server
// for the next packet of the command.
void TestServerMessages::fetchUnanswered()
{
    QFETCH(bool, byMessage);
    RawClient a;
    RawClient b;
    QVERIFY(logIn(a, QStringLiteral("demo")));
    QVERIFY(logIn(b, QStringLiteral("demo2")));
    a.send(message(Receiver, QStringLiteral("F1")));
    Packet notice;
    QVERIFY(b.readUntil(Command::MessageNotice, &notice));
    if (byMessage)
        relay().dropFetch(QStringLiteral("F1"));
    else
        m_server->replyMissing(Command::MessageFetch);

    b.send(fetchOf(notice));
    Packet fetched;
    QVERIFY(!b.readUntil(Command::MessageFetch, &fetched, 300));
    // A fetch that got no answer must not move the message on. If it counted as fetched, the
    // server would believe in a delivery that the client never received.
    QCOMPARE(relay().message(QStringLiteral("F1"))->stages.value(Receiver), MessageRelay::Stage::Pushed);
    // The fault is used up by now, and the old notice still serves: its id, time and datapath stay
    // valid for a repeated fetch.
    b.send(fetchOf(notice));
    QVERIFY(b.readUntil(Command::MessageFetch, &fetched));
    QCOMPARE(fetched.parameterAt(0), QStringLiteral("F1"));
    QCOMPARE(contentOf(fetched), Body);
    QCOMPARE(relay().message(QStringLiteral("F1"))->stages.value(Receiver), MessageRelay::Stage::Fetched);
}

void TestServerMessages::bulkMessage()
{
    // A department names its sub-departments' people too.
    const Company &company = m_server->company();
    QString top;
    QString nested;
    // Looks for a top department with a sub-department that has people, and remembers one of them.
    // Several may fit; the last one found is used. The check after the loop stops the test if the
    // company has none, since the bulk message would then prove nothing about nesting.
    for (const QString &id : company.topDepartments()) {
        const Company::Department *d = company.department(id);
        for (const QString &child : d->children) {
            if (!company.department(child)->members.isEmpty()) {
                top = id;
                nested = company.department(child)->members.first().first;
            }
        }
    }
    QVERIFY(!nested.isEmpty());

    RawClient a;
    RawClient b;
    QVERIFY(logIn(a, QStringLiteral("demo")));
    QVERIFY(logIn(b, QStringLiteral("demo2")));
    Packet bulk(Command::BulkSend);
    // Receivers are separated by semicolons, and a department is written with the prefix Vel_Dept:
    // before its id. The sender's own id is in the list as well; the last check of this test
    // expects it to be left out.
    bulk.setParameters({QStringLiteral("U00002;U00001;Vel_Dept:") + top});
    bulk.addProperty(QStringLiteral("msgid"), QStringLiteral("B1"));
    bulk.addProperty(QStringLiteral("subject"), QStringLiteral("notice"));
    bulk.addProperty(QStringLiteral("msgflag"), QStringLiteral("0"));
    bulk.addProperty(QStringLiteral("msgtype"), QStringLiteral("1"));
    bulk.addProperty(QStringLiteral("attachments"), QStringLiteral("a.txt/3/1700000000000000/G1/0"));
    setContent(bulk, Body);
    a.send(bulk);
    Packet reply;
    QVERIFY(a.readUntil(Command::BulkSend, &reply));
    QCOMPARE(reply.parameters(), (QStringList{"B1", QString::number(ServerTime)}));

    Packet notice;
    QVERIFY(b.readUntil(Command::MessageNotice, &notice));
    QCOMPARE(notice.property(QStringLiteral("msgtype")), QByteArray("1"));
    b.send(fetchOf(notice));
    Packet fetched;
    QVERIFY(b.readUntil(Command::MessageFetch, &fetched));
    QCOMPARE(fetched.property(QStringLiteral("msgtype")), QByteArray("1"));
    QCOMPARE(fetched.property(QStringLiteral("attachments")), QByteArray("a.txt/3/1700000000000000/G1/0"));
    // In a bulk message each receiver is listed with id and name and closed by a bar, whereas a
    // single message gives the bare id. Only the start is compared, because the rest depends on
    // the department's people.
    QVERIFY(fetched.property(QStringLiteral("receive-users")).startsWith("U00002;Anna Becker|"));
    QCOMPARE(contentOf(fetched), Body);

    const MessageRelay::Message *m = relay().message(QStringLiteral("B1"));
    QVERIFY(m->bulk);
    // The stages have an entry for each receiver, so they show whom the server resolved the list
    // to. This person was named only through the parent department.
    QVERIFY(m->stages.contains(nested));
    QVERIFY(!m->stages.contains(Sender));
}

// 800 is the message notice and 820 the withdrawal notice. A receiver who was away hears of
// neither, because the message leaves the queue before it was ever announced. If the withdrawal is
// refused, the message stays and is announced at the next login.
void TestServerMessages::withdrawal_data()
{
    QTest::addColumn<bool>("receiverOnline");
    QTest::addColumn<int>("refusal");
    QTest::addColumn<QList<int>>("pushesAfter"); // to the receiver, after the withdrawal
    QTest::newRow("receiver saw the notice") << true << 0 << QList<int>{820};
    QTest::newRow("receiver away") << false << 0 << QList<int>{};
    QTest::newRow("refused, receiver online") << true << 912 << QList<int>{};
    QTest::newRow("refused, receiver away") << false << 912 << QList<int>{800};
}

void TestServerMessages::withdrawal()
{
    QFETCH(bool, receiverOnline);
    QFETCH(int, refusal);
    QFETCH(QList<int>, pushesAfter);
    RawClient a;
    QVERIFY(logIn(a, QStringLiteral("demo")));
    auto b = std::make_unique<RawClient>();
    if (receiverOnline)
        QVERIFY(logIn(*b, QStringLiteral("demo2")));
    a.send(message(Receiver, QStringLiteral("W1")));
    Packet reply;
    QVERIFY(a.readUntil(Command::MessageSend, &reply));
    Packet notice;
    // Takes the 800 off the line before the withdrawal, so that the list compared later holds only
    // what came afterwards.
    if (receiverOnline)
        QVERIFY(b->readUntil(Command::MessageNotice, &notice));

    if (refusal != 0)
        m_server->replyError(Command::Withdraw, refusal);
    a.send(withdrawalOf(Receiver, QStringLiteral("W1")));
    QVERIFY(a.readUntil(Command::Withdraw, &reply));
    // The comparison gives 1 for a refusal and 0 otherwise. Parameter 0 is the code in both cases,
    // "912" or "0".
    QCOMPARE(reply.errorFlag(), qint8(refusal != 0));
    QCOMPARE(reply.parameterAt(0), QString::number(refusal));
    QCOMPARE(relay().message(QStringLiteral("W1"))->withdrawn, refusal == 0);

    // The receiver who was away comes only now, after the withdrawal has been decided, and gets
    // whatever is still in the queue.
    if (!receiverOnline)
        QVERIFY(logIn(*b, QStringLiteral("demo2")));
    QCOMPARE(messagePushes(*b, 400), pushesAfter);
    // Nobody acknowledges W1 in this test, so a refused withdrawal leaves it pending even for a
    // receiver who saw the notice. Only a successful withdrawal empties the queue.
    QCOMPARE(relay().pendingFor(QStringLiteral("demo2")).isEmpty(), refusal == 0);
    // Only in this row has the receiver seen a notice of a message that is then withdrawn. The
    // rows with the receiver away never fill "notice", so they could not build a fetch from it.
    if (pushesAfter == QList<int>{820}) {
        QCOMPARE(m_server->relay().pushCount(820), 1);
        // What is withdrawn can no longer be fetched.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("refused command 602 .*W1 was withdrawn")));
        b->send(fetchOf(notice));
        Packet fetched;
        QVERIFY(b->readUntil(Command::MessageFetch, &fetched));
        QCOMPARE(fetched.errorFlag(), qint8(1));
        QCOMPARE(fetched.parameterAt(0), QStringLiteral("510"));
    }
}

// Adds two favourites, has a third refused, deletes the first and expects the list to hold exactly
// the second. The ids come from the server's replies.
void TestServerMessages::favourites()
{
    RawClient a;
    QVERIFY(logIn(a, QStringLiteral("demo")));
    const QByteArray first = "<VMF><Text>a &amp; &lt;b&gt;</Text></VMF>";
    Packet reply;
    a.send(favourite(QStringLiteral("Anna Becker"), first));
    QVERIFY(a.readUntil(Command::FavouriteAdd, &reply));
    QCOMPARE(reply.errorFlag(), qint8(0));
    const QString firstId = reply.parameterAt(0);
    a.send(favourite(QStringLiteral("项目 组"), Body));
    QVERIFY(a.readUntil(Command::FavouriteAdd, &reply));
    const QString secondId = reply.parameterAt(0);
    QVERIFY(!firstId.isEmpty() && firstId != secondId);

    m_server->replyError(Command::FavouriteAdd, 500);
    a.send(favourite(QStringLiteral("Anna Becker"), Body));
    QVERIFY(a.readUntil(Command::FavouriteAdd, &reply));
    QCOMPARE(reply.errorFlag(), qint8(1));
    QCOMPARE(reply.parameterAt(0), QStringLiteral("500"));
    // Two and not three: the forced error answers in place of the add, and nothing is stored.
    QCOMPARE(relay().favourites(QStringLiteral("demo")).size(), 2);

    Packet remove(Command::FavouriteDelete);
    remove.setParameters({firstId});
    a.send(remove);
    QVERIFY(a.readUntil(Command::FavouriteDelete, &reply));
    QCOMPARE(reply.parameters(), QStringList{"0"});

    a.send(Packet(Command::FavouriteList));
    QVERIFY(a.readUntil(Command::FavouriteList, &reply));
    QDomDocument list;
    QVERIFY(list.setContent(contentOf(reply)));
    const QDomNodeList items = list.documentElement().elementsByTagName(QStringLiteral("m"));
    // One entry left, which must be the second favourite. Finding its id in s1 shows that the
    // right one was deleted.
    QCOMPARE(items.size(), 1);
    const QDomElement item = items.at(0).toElement();
    QCOMPARE(item.attribute(QStringLiteral("s1")), secondId);
    QCOMPARE(item.attribute(QStringLiteral("s2")), Receiver);
    QCOMPARE(item.attribute(QStringLiteral("s3")), QStringLiteral("Anna Becker"));
    QCOMPARE(item.attribute(QStringLiteral("s5")), QString::number(ServerTime));
    QCOMPARE(item.attribute(QStringLiteral("s6")), QStringLiteral("项目 组"));
    // The favourite's markup is carried as the text of the element and not as child elements, so
    // it comes back unchanged, including its own escapes.
    QCOMPARE(item.text().toUtf8(), Body);

    // Favourites are the account's own.
    RawClient b;
    QVERIFY(logIn(b, QStringLiteral("demo2")));
    b.send(Packet(Command::FavouriteList));
    QVERIFY(b.readUntil(Command::FavouriteList, &reply));
    QVERIFY(list.setContent(contentOf(reply)));
    // setContent() replaces the earlier document, so an empty root means that demo2 sees nothing
    // of demo's entry.
    QVERIFY(list.documentElement().firstChildElement().isNull());
}

// Each row is one packet with a single thing wrong, the code the client must get, and a pattern
// for the server's warning. The properties are key=value texts that refused() takes apart.
void TestServerMessages::refused_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QStringList>("parameters");
    QTest::addColumn<QStringList>("properties"); // key=value
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("log");

    // "R0" is a message from demo2 to clear, who is away; demo sends the rows.
    const QStringList message{"msgid=R1", "msgtype=0", "msgflag=0", "subject=s", "attachments="};
    const QByteArray body = "<VMF/>";
    const QStringList none;
    QTest::newRow("receiver on another site") << 601 << QStringList{"U00002@S99999", "x"} << message << body << 403
                                              << "refused command 601 .*no receiver";
    QTest::newRow("unknown receiver") << 601 << QStringList{"U99999@S10001", "x"} << message << body << 403
                                      << "refused command 601 .*no receiver";
    QTest::newRow("receiver name missing") << 601 << QStringList{"U00002@S10001"} << message << body << 201
                                           << "command 601 with 1 parameters";
    // The message id is the first entry of the list, so mid(1) is the same message without it.
    QTest::newRow("no message id") << 601 << QStringList{"U00002@S10001", "x"} << QStringList(message.mid(1)) << body << 201
                                   << "refused command 601 .*message id";
    // The content is 6 bytes long and claims 10. refused() adds a content-length only where the
    // row has none, so the wrong one goes out.
    QTest::newRow("content shorter than its length")
        << 601 << QStringList{"U00002@S10001", "x"} << (message + QStringList{"content-length=10"}) << body
        << 201 << "command 601 has 6 content bytes for content-length \"10\"";
    // An id repeated by its own sender is a resend and gets its first answer again. Here demo uses
    // an id that demo2 has taken, which must not be mistaken for that.
    QTest::newRow("message id of another message")
        << 601 << QStringList{"U00003@S10001", "x"} << (QStringList{"msgid=R0"} + QStringList(message.mid(1))) << body << 204
        << "refused command 601 .*R0 belongs to another message";
    QTest::newRow("bulk to an unknown department")
        << 605 << QStringList{"Vel_Dept:D9999"} << QStringList{"msgid=R2", "msgtype=1", "msgflag=0"} << body
        << 403 << "refused command 605 .*no department";
    // The id exists and the datapath is well formed, but the message was never announced to demo.
    // Knowing an id is not enough to fetch it.
    QTest::newRow("fetch of someone else's message")
        << 602 << QStringList{"R0", "0", QString::number(ServerTime)} << QStringList{"datapath=/S10001/U00003/R0"}
        << QByteArray() << 203 << "refused command 602 .*R0 was never pushed to U00001";
    QTest::newRow("receipt of someone else's message")
        << 603 << QStringList{"R0", "0", QString::number(ServerTime)}
        << QStringList{"senderid=U00002", "subject=s", "msgtype=0"} << QByteArray() << 203
        << "refused command 603 .*never pushed";
    QTest::newRow("acknowledgement of nothing") << 604 << QStringList{"1", "R0"} << none << QByteArray() << 201
                                                << "refused command 604 .*no push with ack";
    QTest::newRow("withdrawal of someone else's message")
        << 640 << none << QStringList{"msgid=R0", "groupid=", "chatid=U00003", "fguid=", "senddate=1"}
        << QByteArray() << 912 << "refused command 640 .*did not send R0";
    // Also another account's message, yet answered with 201 and not 912: the missing property is
    // reported before the question of who sent it.
    QTest::newRow("withdrawal without chat id")
        << 640 << none << QStringList{"msgid=R0", "groupid=", "fguid=", "senddate=1"} << QByteArray() << 201
        << "refused command 640 .*without \"chatid\"";
    QTest::newRow("favourite that is not VMF") << 610 << QStringList{"U00002", "Anna", "Anna"} << none << body
                                               << 201 << "refused command 610 .*Text/Vmf";
    QTest::newRow("typing to nobody") << 128 << QStringList{QString()} << QStringList{"chater=U99999@S10001"}
                                      << QByteArray() << 201 << "refused command 128 .*typing";
    QTest::newRow("removal of an unknown favourite") << 612 << QStringList{"F1"} << none << QByteArray() << 510
                                                     << "refused command 612 .*no favourite F1";
}

// Sends one row's packet and checks the answer, the warning and that nothing has changed: R0 is
// still the only accepted message, still waits for "clear" and is not withdrawn, and demo has no
// favourite.
void TestServerMessages::refused()
{
    QFETCH(int, command);
    QFETCH(QStringList, parameters);
    QFETCH(QStringList, properties);
    QFETCH(QByteArray, content);
    QFETCH(int, code);
    QFETCH(QString, log);

    RawClient other;
    QVERIFY(logIn(other, QStringLiteral("demo2")));
    other.send(message(QStringLiteral("U00003"), QStringLiteral("R0")));
    Packet reply;
    // Waits for the answer, so that R0 is surely accepted before the row's packet refers to it.
    QVERIFY(other.readUntil(Command::MessageSend, &reply));

    RawClient a;
    QVERIFY(logIn(a, QStringLiteral("demo")));
    Packet request{quint16(command)};
    request.setParameters(parameters);
    // Split at the first equals sign, so a value may contain more of them. "msgid=R1" gives msgid
    // and R1, while "attachments=" gives an empty value and not a missing property.
    for (const QString &p : qAsConst(properties))
        request.addProperty(p.section(QLatin1Char('='), 0, 0), p.section(QLatin1Char('='), 1));
    // A row without content sends neither a body nor a content-length.
    if (!content.isEmpty()) {
        if (!request.hasProperty(QStringLiteral("content-length")))
            request.addProperty(QStringLiteral("content-length"), QString::number(content.size()));
        request.setBody(content);
    }
    // Logged with the packet's bytes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(log + QStringLiteral(".*text [0-9a-f]{2} ")));
    // The warning comes while the client waits for the answer below, so its pattern has to be
    // registered before this point.
    const quint32 id = a.send(request);
    QVERIFY(a.readUntil(quint16(command), &reply));
    QCOMPARE(reply.requestId(), id);
    QCOMPARE(reply.errorFlag(), qint8(1));
    QCOMPARE(reply.parameterAt(0), QString::number(code));

    QCOMPARE(relay().acceptedCount(), 1);
    QCOMPARE(relay().pendingFor(QStringLiteral("clear")), QStringList{"R0"});
    QVERIFY(!relay().message(QStringLiteral("R0"))->withdrawn);
    QVERIFY(relay().favourites(QStringLiteral("demo")).isEmpty());
}

// With echo on, a packet goes straight back to its sender and the relay never sees it. The test
// sends one command that clients use and one that normally comes from the server, and both must
// return unchanged.
void TestServerMessages::echo()
{
    RawClient a;
    RawClient b;
    QVERIFY(logIn(a, QStringLiteral("demo")));
    QVERIFY(logIn(b, QStringLiteral("demo2")));
    m_server->setEcho(Command::MessageSend);
    m_server->setEcho(Command::MessageNotice);

    Packet notice(Command::MessageNotice);
    notice.setParameters({QStringLiteral("E0"), Sender, QStringLiteral("S10001"), QStringLiteral("x"), QString::number(ServerTime)});
    notice.addProperty(QStringLiteral("ack"), QStringLiteral("7"));
    for (const Packet &sent : {message(Receiver, QStringLiteral("E1")), notice}) {
        const quint32 id = a.send(sent);
        Packet back;
        QVERIFY(a.readUntil(sent.command(), &back));
        QCOMPARE(back.requestId(), id);
        // The parameters are compared as the raw line, so a change in how they are escaped or
        // separated would show as well.
        QCOMPARE(back.parameterLine(), sent.parameterLine());
        QCOMPARE(back.properties(), sent.properties());
        QCOMPARE(back.body(), sent.body());
    }
    QCOMPARE(m_server->messaging().echoCount(), 2);
    QCOMPARE(relay().acceptedCount(), 0);
    QVERIFY(messagePushes(b, 300).isEmpty());

    // Switched off for this command only. E1 is used again and accepted as new, which confirms
    // that the echoed packet left no trace in the relay.
    m_server->setEcho(Command::MessageSend, false);
    a.send(message(Receiver, QStringLiteral("E1")));
    Packet reply;
    QVERIFY(a.readUntil(Command::MessageSend, &reply));
    QCOMPARE(reply.parameters(), (QStringList{"E1", QString::number(ServerTime)}));
    QCOMPARE(relay().acceptedCount(), 1);
}

void TestServerMessages::typingReachesThePeer()
{
    RawClient demo;
    RawClient anna;
    QVERIFY(logIn(demo, QStringLiteral("demo")));
    QVERIFY(logIn(anna, QStringLiteral("demo2")));
    Packet typing(Command::Typing);
    typing.setParameters({QString()});
    // "chater" changes its meaning on the way. In the request it names the peer to be told, in the
    // push it names the one who types, so the server has to replace U00002 with U00001.
    typing.addProperty(QStringLiteral("chater"), QStringLiteral("U00002@S10001"));
    const quint32 id = demo.send(typing);
    Packet reply;
    QVERIFY(demo.readUntil(Command::Typing, &reply));
    QCOMPARE(reply.requestId(), id);
    QCOMPARE(reply.errorFlag(), qint8(0));
    // The peer hears who types, in the same form.
    Packet heard;
    QVERIFY(anna.readUntil(Command::PeerTyping, &heard));
    QCOMPARE(QString::fromUtf8(heard.property(QStringLiteral("chater"))), QStringLiteral("U00001@S10001"));
    // 805 is the number of the PeerTyping push, counted by the relay like the message pushes.
    QCOMPARE(relay().pushCount(805), 1);
}

QTEST_MAIN(TestServerMessages)
#include "tst_servermessages.moc"
