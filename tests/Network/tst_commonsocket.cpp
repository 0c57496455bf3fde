// The command connection against a small server on the loopback interface:
// login, reply pairing and routing, resends, drops and the error texts.

#include "Network/ciphercontext.h"
#include "Network/commonsocket.h"
#include "Network/packet.h"
#include "support/testtime.h"

#include <QBuffer>
#include <QChildEvent>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTranslator>
#include <QtEndian>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <vector>

#include <zlib.h>

using Builder = std::function<void(CommonSocket &)>;
// Lets the routing table hold builders in a column, including the null one that stands for no
// request.
Q_DECLARE_METATYPE(Builder)

namespace {

// The space in the password makes the login test also cover escaping: the server side must read
// back these same eight parameters.
const QStringList LoginParameters{"alice", "example.com", "1", "pass word", "0", "0", "5.0.13", "4"};
// An id that none of the requests in these tests carries, so a packet sent with it pairs with
// nothing the client holds.
constexpr quint32 UnknownId = 0xFFFFFF;

// Builds a packet as the server would send it. To answer a request, pass the id read from that
// request; the client pairs the two by it.
QByteArray wire(Command command, quint32 requestId, const QStringList &parameters,
                const QByteArray &body = {}, qint8 errorFlag = 0,
                const QMap<QString, QString> &properties = {})
{
    Packet packet(command);
    packet.setRequestId(requestId);
    packet.setFlags(1, 1);
    packet.setErrorFlag(errorFlag);
    // An empty list leaves the parameter line unset, which the pushes and the keep-alive answers
    // rely on.
    if (!parameters.isEmpty())
        packet.setParameters(parameters);
    for (auto it = properties.cbegin(); it != properties.cend(); ++it)
        packet.addProperty(it.key(), it.value());
    packet.setBody(body);
    return packet.encode(CipherContext::token());
}

// What a receiver saw during getPacket; the packets are gone afterwards.
struct Seen
{
    quint16 command = 0;
    QString p0;
    // Records whether the signal came with a request; the two request fields below keep their
    // defaults when it did not.
    bool withRequest = false;
    quint16 requestCommand = 0;
    QByteArray requestMsgId;
    QByteArray desc;
};

// The server side: one listening socket and the one peer it accepted.
struct Server
{
    QTcpServer listener;
    // Owned by the listener, which made it, so it must not be deleted here and is gone once the
    // server is reset.
    QTcpSocket *peer = nullptr;
    // Bytes read but not yet taken. Two packets that arrive together stay here until the next call
    // asks for the second.
    QByteArray inbox;

    bool accept()
    {
        // The client may count as connected as soon as the system has queued the connection,
        // before this event loop has heard of it, so the wait is needed even after a successful
        // connect.
        if (!QTest::qWaitFor([this] { return listener.hasPendingConnections(); }, 3000))
            return false;
        peer = listener.nextPendingConnection();
        return peer;
    }

    // The next packet the client wrote, or false when none comes in time.
    bool next(Packet &packet, int timeoutMsecs = 3000)
    {
        Packet::ReadStatus status = Packet::NeedMore;
        // The condition runs before any waiting, so a packet already in the inbox is returned at
        // once. A malformed one also ends the wait, but the comparison at the end then makes the
        // result false.
        return QTest::qWaitFor([&] {
            inbox += peer->readAll();
            status = Packet::take(inbox, packet);
            return status != Packet::NeedMore;
        }, timeoutMsecs) && status == Packet::Complete;
    }

    // The bytes are queued and go out when the event loop turns, so a test has to wait or flush
    // before it can expect the client to have them.
    void send(const QByteArray &bytes) { peer->write(bytes); }
};

} // namespace

class TestCommonSocket : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function and before every data row, so no row sees the records or the
    // connection of another.
    void init();
    void cleanup();

    void loginPacketAndReply();
    void connectionRefused();
    void nothingAnswers();
    void loginRejected();
    void requestsWaitForLoginReply_data();
    void requestsWaitForLoginReply();
    void routing_data();
    void routing();
    void ownReplyHandlers();
    void resendUntilAccepted();
    void resendLimit();
    void packetsCutFromOneRead();
    void burstLetsTheLoopTurn();
    void largeFrameKeepsItsPlace_data();
    void largeFrameKeepsItsPlace();
    void smallFrameInflatingLargeIsReadApart();
    void dropReleasesHeldRequests();
    void malformedHeaderDrops();
    void keepAlive();
    void keepAliveAndWatchApart();
    void silentLineIsDropped_data();
    void silentLineIsDropped();
    void heldUpProgramSparesTheFrame();
    void errorStrings_data();
    void errorStrings();
    void errorStringTranslated();

private:
    // Leaves the client logged in with m_seen empty, so tests count from zero. The records other
    // than m_seen are not touched.
    void connectAndLogin();
    // Sends a push after whatever was sent before and waits until it arrives,
    // so everything before it has been routed.
    void settle();

    std::unique_ptr<Server> m_server;
    QList<Seen> m_seen;
    // Command numbers of the requests given to requestFailed, in the order reported. Most drop
    // tests read from it what the client was still holding.
    QList<quint16> m_failed;
    QStringList m_loginFailures;
    QStringList m_pwdResults;
    int m_disconnects = 0;
    // Declared last and therefore destroyed first, while the records that its signal handlers
    // write to still exist.
    std::unique_ptr<CommonSocket> m_socket;
};

void TestCommonSocket::init()
{
    m_seen.clear();
    m_failed.clear();
    m_loginFailures.clear();
    m_pwdResults.clear();
    m_disconnects = 0;
    m_server = std::make_unique<Server>();
    // Port 0 lets the system pick a free one, so parallel runs do not collide; the tests read it
    // back with serverPort().
    QVERIFY(m_server->listener.listen(QHostAddress::LocalHost, 0));

    m_socket = std::make_unique<CommonSocket>();
    m_socket->setUserId(QStringLiteral("me"));
    // Copies what the tests need out of both packets during the signal. This handler is connected
    // first, so handlers that a test adds later run after m_seen has grown.
    connect(m_socket.get(), &CommonSocket::getPacket, this, [this](Packet *reply, Packet *request) {
        Seen seen;
        seen.command = reply->command();
        seen.p0 = reply->parameterAt(0);
        seen.desc = reply->property(QStringLiteral("desc"));
        seen.withRequest = request;
        if (request) {
            seen.requestCommand = request->command();
            seen.requestMsgId = request->property(QStringLiteral("msgid"));
        }
        m_seen.append(seen);
    });
    connect(m_socket.get(), &CommonSocket::requestFailed, this,
            [this](Packet *request) { m_failed.append(request->command()); });
    connect(m_socket.get(), &CommonSocket::loginFailed, this,
            [this](const QString &text) { m_loginFailures.append(text); });
    connect(m_socket.get(), &CommonSocket::modifyPwdResult, this,
            [this](const QString &result) { m_pwdResults.append(result); });
    connect(m_socket.get(), &QAbstractSocket::disconnected, this, [this] { ++m_disconnects; });
}

void TestCommonSocket::cleanup()
{
    // The client goes before the server, so its end of the connection is closed while the peer
    // still exists.
    m_socket.reset();
    m_server.reset();
}

// Logs in the way most tests need it: connect, read the login packet, answer it under its own
// request id, then wait for the client to pass the answer on.
void TestCommonSocket::connectAndLogin()
{
    m_socket->addLoginPacket(QStringLiteral("127.0.0.1"), m_server->listener.serverPort(),
                             LoginParameters);
    // Checked without waiting: addLoginPacket() returns after the connection attempt has ended,
    // not while it is running.
    QCOMPARE(m_socket->state(), QAbstractSocket::ConnectedState);
    QVERIFY(m_server->accept());
    Packet login;
    QVERIFY(m_server->next(login));
    QCOMPARE(login.command(), commandNumber(Command::Login));
    m_server->send(wire(Command::Login, login.requestId(), {"u1", "s1", "k1", "Alice"}));
    QTRY_COMPARE(m_seen.size(), 1);
    // The login answer itself arrives through getPacket and would otherwise count as the first
    // packet of the test.
    m_seen.clear();
}

// Gives tests a point at which they can claim that something was not emitted, without a fixed
// pause. It relies on packets being handed on in the order they were sent.
void TestCommonSocket::settle()
{
    m_server->send(wire(Command::ServerNotice, UnknownId, {"marker"}));
    // The command alone would not do, since a test may send notices of its own; the text tells the
    // marker from those.
    QTRY_VERIFY(!m_seen.isEmpty() && m_seen.last().command == commandNumber(Command::ServerNotice)
                && m_seen.last().p0 == QLatin1String("marker"));
    // Removed again so that the caller's counts cover just its own packets.
    m_seen.removeLast();
}

// Follows one login from the packet on the wire to the answer, and checks that nothing of it stays
// behind in the client.
void TestCommonSocket::loginPacketAndReply()
{
    m_socket->addLoginPacket(QStringLiteral("127.0.0.1"), m_server->listener.serverPort(),
                             LoginParameters);
    QVERIFY(m_server->accept());
    Packet login;
    QVERIFY(m_server->next(login));
    QCOMPARE(login.command(), commandNumber(Command::Login));
    QCOMPARE(login.parameters(), LoginParameters);
    QVERIFY(login.hasProperty(QStringLiteral("macaddr")));
    QVERIFY(!login.property(QStringLiteral("macaddr")).contains(':'));
    // The login packet took the latest value of the writer's counter.
    QCOMPARE(Packet::recordCmdid(), login.requestId() + 1);

    m_server->send(wire(Command::Login, login.requestId(), {"u1", "s1", "k1", "Alice"}));
    QTRY_COMPARE(m_seen.size(), 1);
    QCOMPARE(m_seen[0].command, commandNumber(Command::Login));
    // The login answer is passed on without its request, unlike the answer to a group list.
    QVERIFY(!m_seen[0].withRequest);
    QVERIFY(m_loginFailures.isEmpty());

    // The login request was released: a drop finds nothing held.
    m_server->peer->abort();
    // A drop reports every request still held, so an empty m_failed afterwards proves that the
    // login was released by its answer.
    QTRY_COMPARE(m_disconnects, 1);
    QVERIFY(m_failed.isEmpty());
}

void TestCommonSocket::connectionRefused()
{
    // Taking a port that was just in use and then closing its listener gives one where the system
    // refuses connections at once.
    const quint16 port = m_server->listener.serverPort();
    m_server->listener.close();
    // A generous limit: the refusal has to end the attempt well before it, which connectTimedOut()
    // then confirms.
    m_socket->setConnectTimeout(scaledMsecs(3000));

    m_socket->addLoginPacket(QStringLiteral("127.0.0.1"), port, LoginParameters);

    // No waiting here either: the failure is reported before addLoginPacket() returns, and exactly
    // once.
    QCOMPARE(m_loginFailures, QStringList{"Connection failed"});
    QVERIFY2(!m_socket->connectTimedOut(), "a refusal must not wait for the time limit");
    QCOMPARE(m_socket->state(), QAbstractSocket::UnconnectedState);
}

void TestCommonSocket::nothingAnswers()
{
    // A loopback listener whose accept queue is full drops further SYNs, so a
    // connect to it neither succeeds nor gets refused.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    QVERIFY(fd >= 0);
    // Closes the descriptor on every way out, including a failed check and the skip below.
    auto closeFd = qScopeGuard([fd] { ::close(fd); });
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in the zeroed address is 0, so the system chooses one and getsockname() reads it
    // back.
    QVERIFY(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0);
    // The smallest backlog, and nothing ever calls accept(), so a few connections are enough to
    // fill the queue.
    QVERIFY(::listen(fd, 0) == 0);
    socklen_t length = sizeof address;
    QVERIFY(::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0);
    const quint16 port = ntohs(address.sin_port);

    std::vector<std::unique_ptr<QTcpSocket>> fillers;
    bool full = false;
    // Fillers stay in the vector because closing one could free its place. The first that fails to
    // connect within 300 ms shows that the queue is full; eight tries bound the wait on systems
    // with a longer queue.
    for (int i = 0; i < 8 && !full; ++i) {
        fillers.push_back(std::make_unique<QTcpSocket>());
        fillers.back()->connectToHost(QHostAddress::LocalHost, port);
        full = !fillers.back()->waitForConnected(300);
    }
    if (!full)
        QSKIP("the loopback accept queue never filled up");

    m_socket->setConnectTimeout(400);
    // With a limit of 400 ms a timer that is 5 % early fires at 380 ms; the lower bound of 370 ms
    // below leaves a little more room.
    QElapsedTimer timer;
    timer.start();
    m_socket->addLoginPacket(QStringLiteral("127.0.0.1"), port, LoginParameters);

    QCOMPARE(m_loginFailures, QStringList{"Connection failed"});
    // Given up at the time limit, not at the system's own connect timeout.
    QVERIFY(m_socket->connectTimedOut());
    // Coarse timers may fire up to 5 % early.
    QVERIFY(timer.elapsed() >= 370);
    QCOMPARE(m_socket->state(), QAbstractSocket::UnconnectedState);
}

// A refusal must give one error text and one disconnect, and neither a packet nor a failed
// request.
void TestCommonSocket::loginRejected()
{
    m_socket->addLoginPacket(QStringLiteral("127.0.0.1"), m_server->listener.serverPort(),
                             LoginParameters);
    QVERIFY(m_server->accept());
    Packet login;
    QVERIFY(m_server->next(login));

    // The error flag marks the refusal and the first parameter is the code, which getErrorString()
    // turns into the text expected next.
    m_server->send(wire(Command::Login, login.requestId(), {"208"}, {}, 1));
    QTRY_COMPARE(m_loginFailures, QStringList{"Invalid Password"});
    QTRY_COMPARE(m_socket->state(), QAbstractSocket::UnconnectedState);
    QVERIFY(m_seen.isEmpty());
    // The login request is answered by loginFailed, not reported again.
    QVERIFY(m_failed.isEmpty());
    QCOMPARE(m_disconnects, 1);
}

void TestCommonSocket::requestsWaitForLoginReply_data()
{
    QTest::addColumn<bool>("accepted");
    QTest::newRow("accepted") << true;
    QTest::newRow("refused") << false;
}

// A request made between the login and its answer would reach a server that
// takes nothing else yet, under a cipher the answer has still to give.
void TestCommonSocket::requestsWaitForLoginReply()
{
    // Both rows send the presence query too early; the answer to the login decides whether it goes
    // out or fails.
    QFETCH(bool, accepted);
    m_socket->addLoginPacket(QStringLiteral("127.0.0.1"), m_server->listener.serverPort(),
                             LoginParameters);
    QVERIFY(m_server->accept());
    Packet login;
    QVERIFY(m_server->next(login));
    m_socket->add0x0300Packet(QStringLiteral("u2;u3"));
    Packet early;
    // Nothing can signal that a packet is being held back, so this waits out the full 300 ms.
    QVERIFY(!m_server->next(early, 300));

    if (!accepted) {
        m_server->send(wire(Command::Login, login.requestId(), {"208"}, {}, 1));
        // The held query is reported as failed, and it alone: the login has its own signal.
        QTRY_COMPARE(m_failed, QList<quint16>{0x0300});
        QVERIFY(!m_server->next(early, 100));
        return;
    }
    m_server->send(wire(Command::Login, login.requestId(), {"u1", "s1", "k1", "Alice"}));
    Packet query;
    QVERIFY(m_server->next(query));
    // The answer releases the query without another call from the program. m_seen holds just the
    // login answer at this point.
    QCOMPARE(query.command(), commandNumber(Command::QueryPresence));
    QCOMPARE(m_seen.size(), 1);
    QVERIFY(m_failed.isEmpty());
}

void TestCommonSocket::routing_data()
{
    // Each row sends at most one request and one packet from the server, then states how often
    // getPacket fires, whether the request comes with it, and how many requests remain held.
    QTest::addColumn<Builder>("request"); // null: the reply answers nothing held
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("p0");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("emitted");
    QTest::addColumn<bool>("withRequest");
    // Counted after the test cuts the line, because held requests become visible only when they
    // fail.
    QTest::addColumn<int>("stillHeld");

    const Builder none;
    const Builder groupList = [](CommonSocket &s) { s.addGroupListPacket(); };
    const Builder profile = [](CommonSocket &s) { s.addGetUserInfoPacket("u2"); };
    const Builder syncState = [](CommonSocket &s) { s.add0x032FPacket(); };
    const Builder message = [](CommonSocket &s) { s.addMsgSendMsgPacket("u2@s1", "Bo", "m1", "S", "hi", "", 0); };

    QTest::newRow("400 passed on with its request") << groupList << int(Command::GroupList) << "0" << QByteArray() << 1 << true << 0;
    // An answer to a group list that nobody asked for is discarded, whereas a 601 in the same
    // position, two rows down, is still passed on.
    QTest::newRow("400 without request") << none << int(Command::GroupList) << "0" << QByteArray() << 0 << false << 0;
    QTest::newRow("601 answered") << message << int(Command::MessageSend) << "0" << QByteArray() << 1 << true << 0;
    QTest::newRow("601 without request") << none << int(Command::MessageSend) << "0" << QByteArray() << 1 << false << 0;
    QTest::newRow("604 released silently")
        << Builder([](CommonSocket &s) { s.add0x025CPacket("a", "p"); }) << int(Command::MessageAcknowledge) << "0" << QByteArray() << 0 << false << 0;
    QTest::newRow("12 released silently")
        << Builder([](CommonSocket &s) { s.addLayMobOutPacket(); }) << int(Command::LogOutMobile) << "0" << QByteArray() << 0 << false << 0;
    QTest::newRow("449 released silently")
        << Builder([](CommonSocket &s) { s.add0x01c1Packet("g", "a", "p"); }) << int(Command::GroupAcknowledge) << "0" << QByteArray() << 0 << false << 0;
    QTest::newRow("507 released silently")
        << Builder([](CommonSocket &s) { s.addInviteUserPacket("r", "u", "t", "c", "d"); }) << int(Command::FriendInvite) << "0" << QByteArray() << 0 << false << 0;
    QTest::newRow("768 released silently")
        << Builder([](CommonSocket &s) { s.add0x0300Packet("u1"); }) << int(Command::QueryPresence) << "0" << QByteArray() << 0 << false << 0;
    QTest::newRow("772 released silently")
        << Builder([](CommonSocket &s) { s.addUserStateOncePacket("u", "x"); }) << int(Command::UserStateOnce) << "0" << QByteArray() << 0 << false << 0;
    QTest::newRow("810 push") << none << int(Command::LoggedInElsewhere) << "" << QByteArray() << 1 << false << 0;
    // The push carries the id of the waiting group list, and still that request is neither handed
    // over nor released: it is the one row with something held at the end.
    QTest::newRow("push does not touch the requests") << groupList << int(Command::LoggedInElsewhere) << "" << QByteArray() << 1 << false << 1;
    QTest::newRow("205 with request") << profile << int(Command::GetUserInfo) << "0" << QByteArray("<x/>") << 1 << true << 0;
    // For a profile the code 220 ends the request without a signal. It is not sent again as a
    // message would be, so nothing is held.
    QTest::newRow("205 220 with request") << profile << int(Command::GetUserInfo) << "220" << QByteArray() << 0 << false << 0;
    // Without a request the content decides: a profile with a body is passed on, an empty one in
    // the next row is not.
    QTest::newRow("205 pushed with content") << none << int(Command::GetUserInfo) << "0" << QByteArray("<x/>") << 1 << false << 0;
    QTest::newRow("205 pushed empty") << none << int(Command::GetUserInfo) << "0" << QByteArray() << 0 << false << 0;
    // The sync state is passed on without its request even when one was waiting; the request is
    // released all the same.
    QTest::newRow("815 with content") << syncState << int(Command::SyncState) << "0" << QByteArray("x") << 1 << false << 0;
    QTest::newRow("815 empty") << syncState << int(Command::SyncState) << "0" << QByteArray() << 0 << false << 0;
    // With a request waiting, 220 is passed on although the body is empty. The next row shows that
    // without a request it is not.
    QTest::newRow("815 220 with request") << syncState << int(Command::SyncState) << "220" << QByteArray() << 1 << false << 0;
    QTest::newRow("815 220 without request") << none << int(Command::SyncState) << "220" << QByteArray() << 0 << false << 0;
    QTest::newRow("114 ignored") << none << int(Command::KeepAlive) << "" << QByteArray() << 0 << false << 0;
    // One goes with nearly every key typed: held until the line dropped, they
    // piled up for the whole session.
    QTest::newRow("128 reply releases the request")
        << Builder([](CommonSocket &s) { s.addIsInPutPacket("u2@s1"); }) << int(Command::Typing) << "" << QByteArray() << 0 << false << 0;
}

// Sends the row's request if it has one, answers it, and checks both what was emitted and what the
// client still holds.
void TestCommonSocket::routing()
{
    QFETCH(Builder, request);
    QFETCH(int, command);
    QFETCH(QString, p0);
    QFETCH(QByteArray, body);
    QFETCH(int, emitted);
    QFETCH(bool, withRequest);
    QFETCH(int, stillHeld);

    connectAndLogin();
    quint32 id = UnknownId;
    // A null builder leaves the id at UnknownId, so the packet reaches the client as a push.
    if (request) {
        request(*m_socket);
        Packet sent;
        QVERIFY(m_server->next(sent));
        id = sent.requestId();
    }
    m_server->send(wire(Command(command), id, p0.isEmpty() ? QStringList() : QStringList{p0}, body));
    // Needed for the rows that expect no signal: once the marker is through, the packet before it
    // has been dealt with.
    settle();

    QCOMPARE(m_seen.size(), emitted);
    if (emitted) {
        QCOMPARE(m_seen[0].command, quint16(command));
        QCOMPARE(m_seen[0].withRequest, withRequest);
    }

    // Cutting the line makes the client report each request it still holds, which turns its inner
    // list into a number the test can compare.
    m_server->peer->abort();
    QTRY_COMPARE(m_disconnects, 1);
    QCOMPARE(m_failed.size(), stillHeld);
}

// Two answers with special treatment. The password result has a signal of its own, and the answer
// to a group creation gets the description from the request.
void TestCommonSocket::ownReplyHandlers()
{
    connectAndLogin();
    m_socket->addModifyUserPwdPacket("new", "old");
    m_socket->addGroupCreatePacket(0, "Team", "what we typed", "", "u1;A", "s1", 2);
    Packet password, create;
    QVERIFY(m_server->next(password));
    QVERIFY(m_server->next(create));

    // The code arrives as text through modifyPwdResult and not through getPacket, so m_seen counts
    // just the group creation below.
    m_server->send(wire(Command::ChangePassword, password.requestId(), {"400"}));
    // The server's answer has a different description, so the check below can tell which of the
    // two the receiver was given.
    m_server->send(wire(Command::GroupCreate, create.requestId(), {"0", "Team", "g9"}, {}, 0,
                        {{"desc", "from the server"}}));
    settle();

    QCOMPARE(m_pwdResults, QStringList{"400"});
    QCOMPARE(m_seen.size(), 1);
    QCOMPARE(m_seen[0].command, commandNumber(Command::GroupCreate));
    QVERIFY(m_seen[0].withRequest);
    QCOMPARE(m_seen[0].desc, QByteArray("what we typed"));
}

void TestCommonSocket::resendUntilAccepted()
{
    connectAndLogin();
    m_socket->addMsgSendMsgPacket("u2@s1", "Bo", "m1", "S", "hi", "", 0);
    Packet first;
    QVERIFY(m_server->next(first));

    // The code 220 asks for the message again. The client sends the same content under a new
    // request id and tells its receivers nothing yet.
    m_server->send(wire(Command::MessageSend, first.requestId(), {"220"}));
    Packet again;
    QVERIFY(m_server->next(again));
    QCOMPARE(again.command(), commandNumber(Command::MessageSend));
    // A new id keeps a late answer to the first copy from being taken for an answer to the second.
    QVERIFY(again.requestId() != first.requestId());
    QCOMPARE(again.property("msgid"), QByteArray("m1"));
    QCOMPARE(again.body(), QByteArray("hi"));
    QVERIFY(m_seen.isEmpty());

    // The old id no longer names the request.
    m_server->send(wire(Command::MessageSend, first.requestId(), {"0"}));
    // Both answers are passed on, since a 601 needs no request, but the second alone finds the
    // message. Their order in m_seen follows the order sent here.
    m_server->send(wire(Command::MessageSend, again.requestId(), {"0"}));
    QTRY_COMPARE(m_seen.size(), 2);
    QVERIFY(!m_seen[0].withRequest);
    QVERIFY(m_seen[1].withRequest);
    QCOMPARE(m_seen[1].requestMsgId, QByteArray("m1"));
    QCOMPARE(m_seen[1].p0, QStringLiteral("0"));
}

void TestCommonSocket::resendLimit()
{
    connectAndLogin();
    m_socket->addMsgReceiveMsgPacket("m1", "path", "t");
    Packet sent;
    QVERIFY(m_server->next(sent));

    // The test fails if this warning does not appear, so the text is checked along with the count.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("still refused after 5 resends"));
    int resends = 0;
    // next() overwrites sent, so each refusal names the newest id. The loop ends when no copy
    // comes within 300 ms: after the first packet and five resends, the sixth refusal makes the
    // request fail.
    for (;;) {
        m_server->send(wire(Command::MessageFetch, sent.requestId(), {"220"}));
        if (!m_server->next(sent, 300))
            break;
        ++resends;
    }
    QCOMPARE(resends, 5);
    QCOMPARE(m_failed, QList<quint16>{602});
    QVERIFY(m_seen.isEmpty());
}

void TestCommonSocket::packetsCutFromOneRead()
{
    connectAndLogin();
    const QByteArray a = wire(Command::LoggedInElsewhere, UnknownId, {"a"});
    const QByteArray b = wire(Command::ReadElsewhere, UnknownId, {"b"});
    const QByteArray c = wire(Command::GroupReadElsewhere, UnknownId, {"c"}, "some content");
    const QByteArray all = a + b + c;
    // Cuts the third packet after its first 10 bytes, so the first write holds two whole packets
    // and a beginning.
    const int firstPart = a.size() + b.size() + 10;

    m_server->send(all.left(firstPart));
    QTRY_COMPARE(m_seen.size(), 2);
    QCOMPARE(m_seen[0].command, commandNumber(Command::LoggedInElsewhere));
    QCOMPARE(m_seen[1].command, commandNumber(Command::ReadElsewhere));
    QTest::qWait(50); // nothing shows that the client has read the cut tail
    QCOMPARE(m_seen.size(), 2);

    // The rest has to join the bytes kept from the first write; if those had been thrown away, the
    // third packet could not be read.
    m_server->send(all.mid(firstPart));
    QTRY_COMPARE(m_seen.size(), 3);
    QCOMPARE(m_seen[2].command, commandNumber(Command::GroupReadElsewhere));
    QCOMPARE(m_seen[2].p0, QStringLiteral("c"));

    // A burst far larger than one read, every packet in order.
    QByteArray burst;
    for (int i = 0; i < 3000; ++i)
        burst += wire(Command::LoggedInElsewhere, UnknownId, {QString::number(i)}, QByteArray(100, 'x'));
    m_server->send(burst);
    // The 3 packets from before plus the 3000 of the burst; the first of the burst is therefore at
    // index 3.
    QTRY_COMPARE(m_seen.size(), 3003);
    QCOMPARE(m_seen[3].p0, QStringLiteral("0"));
    QCOMPARE(m_seen.last().p0, QStringLiteral("2999"));
}

// Packets whose handling takes long are handed on over several turns of
// the event loop, in order, so a timer runs between them.
void TestCommonSocket::burstLetsTheLoopTurn()
{
    connectAndLogin();
    int ticks = 0;
    QTimer ticker;
    // The handling below takes about 120 ms in all, so a loop that turns in between leaves room
    // for many ticks. The test asks for three.
    ticker.setInterval(5);
    connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
    QList<int> ticksSeen;
    // Notes the tick count at each packet and then keeps the thread busy for 2 ms without running
    // events. If all packets came in one turn, the count could not change between the first and
    // the last.
    connect(m_socket.get(), &CommonSocket::getPacket, this, [&ticks, &ticksSeen] {
        ticksSeen.append(ticks);
        QElapsedTimer busy;
        busy.start();
        while (busy.elapsed() < 2) {
        }
    });
    QByteArray burst;
    for (int i = 0; i < 60; ++i)
        burst += wire(Command::LoggedInElsewhere, UnknownId, {QString::number(i)});
    ticker.start();
    m_server->send(burst);
    QTRY_COMPARE(m_seen.size(), 60);
    for (int i = 0; i < 60; ++i)
        QCOMPARE(m_seen[i].p0, QString::number(i));
    QVERIFY2(ticksSeen.last() - ticksSeen.first() >= 3, qPrintable(QString::number(ticksSeen.last() - ticksSeen.first())));

    // Bytes arriving while a cut burst waits to resume add no second slice
    // to a turn: the ticker sees at most one slice between two ticks.
    QHash<int, int> perTurn;
    // The number of the next packet to feed. It continues after the 0 to 59 of the second burst
    // and stops at 120, so the feeding comes to an end.
    int fed = 60;
    connect(m_socket.get(), &CommonSocket::getPacket, this, [&] {
        ++perTurn[ticks];
        // Bytes keep coming, as in a burst from the server.
        if (fed < 120) {
            m_server->send(wire(Command::LoggedInElsewhere, UnknownId, {QString::number(fed++)}));
            // Hands the bytes to the system at once; left to the event loop they would not arrive
            // while the current slice is still running.
            m_server->peer->flush();
        }
    });
    burst.clear();
    for (int i = 0; i < 60; ++i)
        burst += wire(Command::LoggedInElsewhere, UnknownId, {QString::number(i)});
    m_server->send(burst);
    // The first burst, the second and the fed packets, 60 each.
    QTRY_COMPARE(m_seen.size(), 180);
    // Index 60 is the start of the second burst; the fed packets must follow it without a gap or a
    // change of order.
    for (int i = 0; i < 120; ++i)
        QCOMPARE(m_seen[60 + i].p0, QString::number(i));
    int most = 0;
    for (int count : qAsConst(perTurn))
        most = qMax(most, count);
    // Each packet keeps the loop 2 ms: one slice holds about burstMsecs / 2.
    QVERIFY2(most <= CommonSocket::burstMsecs / 2 + 2, qPrintable(QString::number(most)));
}

void TestCommonSocket::largeFrameKeepsItsPlace_data()
{
    QTest::addColumn<int>("size");
    // Both sizes are computed from the socket's own constants, so the rows keep their meaning when
    // those change.
    QTest::newRow("past the worker's bound") << CommonSocket::decodeApartBytes + 1000;
    QTest::newRow("many reads of the socket") << 5 * CommonSocket::readBufferBytes + 1000;
}

// A frame large enough to be decoded on a worker thread is handed on
// between the packets sent before and after it, whole. However large, no
// read takes much more of it than the socket's buffer holds.
void TestCommonSocket::largeFrameKeepsItsPlace()
{
    QFETCH(int, size);
    connectAndLogin();
    QByteArray content(size, '\0');
    // A repeating alphabet instead of one letter, so that pieces joined in the wrong order or with
    // bytes lost are likely to differ from the original.
    for (int i = 0; i < content.size(); ++i)
        content[i] = char('a' + i % 26);
    QByteArray received;
    connect(m_socket.get(), &CommonSocket::getPacket, this, [&received](Packet *packet) {
        if (packet->command() == commandNumber(Command::ReadElsewhere))
            received = packet->body();
    });
    // The counter already includes the login answer, so the first difference must start from here.
    quint64 taken = m_socket->bytesReceived();
    quint64 mostPerRead = 0;
    // Measures how much the byte counter grew from one readyRead to the next and keeps the largest
    // step.
    connect(m_socket.get(), &QIODevice::readyRead, this, [&] {
        mostPerRead = qMax(mostPerRead, m_socket->bytesReceived() - taken);
        taken = m_socket->bytesReceived();
    });
    // The large frame is sent twice with a small one between, so a small packet that overtakes a
    // frame still being decoded shows up. The loop below waits on the peer alone and so does not
    // let the client read; it ends when all is written or a second passes without progress.
    m_server->send(wire(Command::LoggedInElsewhere, UnknownId, {"before"}) + wire(Command::ReadElsewhere, UnknownId, {"large"}, content)
                   + wire(Command::GroupReadElsewhere, UnknownId, {"after"}) + wire(Command::ReadElsewhere, UnknownId, {"large"}, content));
    // All of it waits on the line before the client looks, as from a fast server.
    while (m_server->peer->bytesToWrite() > 0 && m_server->peer->waitForBytesWritten(1000)) {
    }
    QTRY_COMPARE(m_seen.size(), 4);
    QCOMPARE(m_seen[0].p0, QStringLiteral("before"));
    QCOMPARE(m_seen[1].p0, QStringLiteral("large"));
    QCOMPARE(m_seen[2].p0, QStringLiteral("after"));
    QCOMPARE(m_seen[3].p0, QStringLiteral("large"));
    // The second copy has overwritten the first, so this compares the later of the two.
    QCOMPARE(received, content);
    // What a read left behind is taken with the next one.
    QVERIFY2(mostPerRead <= quint64(2 * CommonSocket::readBufferBytes), qPrintable(QString::number(mostPerRead)));
}

// A few kilobytes that inflate to many megabytes are inflated on the
// worker, whatever the command: the GUI thread never holds the result.
void TestCommonSocket::smallFrameInflatingLargeIsReadApart()
{
    connectAndLogin();
    // One repeated letter compresses about as well as anything can, which gives 16 MiB of content
    // in a small frame.
    const QByteArray content(16 * 1024 * 1024, 'a');
    // Starts as the largest size the output may need and is then set by compress2() to the size it
    // has, which the truncation uses.
    uLongf size = compressBound(uLong(content.size()));
    QByteArray zipped(int(size), '\0');
    QVERIFY(compress2(reinterpret_cast<Bytef *>(zipped.data()), &size,
                      reinterpret_cast<const Bytef *>(content.constData()), uLong(content.size()), 9) == Z_OK);
    zipped.truncate(int(size));
    // Makes sure the frame is small on the wire, since the test is about the inflated size.
    QVERIFY(zipped.size() < 64 * 1024);

    const quint64 apart = m_socket->framesReadApart();
    QByteArray received;
    connect(m_socket.get(), &CommonSocket::getPacket, this, [&received](Packet *packet) {
        if (packet->command() == commandNumber(Command::ReadElsewhere))
            received = packet->body();
    });
    // The property tells the client that the body is compressed; what arrives in getPacket is
    // already inflated.
    m_server->send(wire(Command::ReadElsewhere, UnknownId, {"zipped"}, zipped, 0, {{"datazip", "1"}}));
    QTRY_COMPARE_WITH_TIMEOUT(received.size(), content.size(), scaledMsecs(10000));
    // Exactly one more than before: this frame went to the worker, and the small packets did not.
    QCOMPARE(m_socket->framesReadApart(), apart + 1);
    QVERIFY(received == content);
}

void TestCommonSocket::dropReleasesHeldRequests()
{
    connectAndLogin();
    m_socket->addGroupListPacket();
    m_socket->addGroupGetInfoPacket("g1");
    m_socket->addMsgSendMsgPacket("u2@s1", "Bo", "m1", "S", "hi", "", 0);
    // Reading all three at the server shows that they had left the client and were waiting for
    // answers when the line is cut.
    for (int i = 0; i < 3; ++i) {
        Packet sent;
        QVERIFY(m_server->next(sent));
    }

    m_server->peer->abort();
    QTRY_COMPARE(m_disconnects, 1);
    QList<quint16> failed = m_failed;
    // Sorted because the order in which held requests fail is not part of the check.
    std::sort(failed.begin(), failed.end());
    QCOMPARE(failed, (QList<quint16>{400, 405, 601}));

    // Written while down: fails too, once the sender has returned.
    m_socket->addGroupListPacket();
    // Still three right after the call: the failure is reported from the event loop, so a caller
    // is never called back from inside its own request.
    QCOMPARE(m_failed.size(), 3);
    QTRY_COMPARE(m_failed.size(), 4);
}

void TestCommonSocket::malformedHeaderDrops()
{
    connectAndLogin();
    m_socket->addGroupListPacket();
    Packet sent;
    QVERIFY(m_server->next(sent));

    QByteArray header(Packet::HeaderSize, '\0');
    // Announces a length of 8 in the first four bytes and leaves the rest of the header zero,
    // which the reader rejects as malformed.
    qToBigEndian(quint32(8), header.data());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("dropping the connection"));
    // A valid packet follows in the same write. It must not be handed on: after a bad header there
    // is no telling where the next packet starts.
    m_server->send(header + wire(Command::LoggedInElsewhere, UnknownId, {"x"}));

    QTRY_COMPARE(m_disconnects, 1);
    QCOMPARE(m_failed, QList<quint16>{400});
    QCOMPARE(m_socket->state(), QAbstractSocket::UnconnectedState);
    QVERIFY(m_seen.isEmpty());
}

// Covers the packet's content, that it repeats, and that it is neither written while offline nor
// held for an answer.
void TestCommonSocket::keepAlive()
{
    QBuffer captured;
    QVERIFY(captured.open(QIODevice::WriteOnly));
    m_socket->setWriteDevice(&captured);
    m_socket->addServeCheckLivePacket();
    // Without a connection the call writes nothing, even though a write device is set that would
    // have taken it.
    QVERIFY(captured.data().isEmpty());
    // Puts the output back on the connection; otherwise the login below would go into the buffer.
    m_socket->setWriteDevice(nullptr);

    connectAndLogin();
    m_socket->setKeepAliveInterval(20);
    m_socket->startSclTimer();
    m_socket->startLivenessWatch();
    // Two in a row show that the timer repeats.
    for (int i = 0; i < 2; ++i) {
        Packet packet;
        QVERIFY(m_server->next(packet));
        QCOMPARE(packet.command(), commandNumber(Command::KeepAlive));
        QVERIFY(packet.parameterLine().isEmpty());
        QVERIFY(packet.properties().isEmpty());
    }
    // Both are stopped before the drop, so that no further keep-alive can be written while it
    // happens.
    m_socket->stopSclTimer();
    m_socket->stopLivenessWatch();

    // Keep-alive packets are not held.
    m_server->peer->abort();
    QTRY_COMPARE(m_disconnects, 1);
    QVERIFY(m_failed.isEmpty());
}

// The keep-alive and the liveness watch start and stop apart: the
// keep-alive alone never drops the line, the watch alone does.
void TestCommonSocket::keepAliveAndWatchApart()
{
    qint64 now = 1000000;
    // Each look at the clock comes 5 s later: a running watch soon finds
    // the line silent past its limit.
    m_socket->setClock([&now] { return now += 5000; });
    // A check every millisecond makes a watch that was left running strike between two
    // keep-alives, which are 20 ms apart.
    m_socket->setLivenessCheckInterval(1);
    connectAndLogin();
    m_socket->setKeepAliveInterval(20);
    // Started and stopped at once, so the test also shows that stopping works and not just that
    // the watch is off at first.
    m_socket->startLivenessWatch();
    m_socket->stopLivenessWatch();
    m_socket->startSclTimer();
    // Three keep-alives take long enough for many checks. With the clock leaping 5 s at each look,
    // a running watch would have dropped the line by now.
    for (int i = 0; i < 3; ++i) {
        Packet packet;
        QVERIFY(m_server->next(packet));
        QCOMPARE(packet.command(), commandNumber(Command::KeepAlive));
    }
    QCOMPARE(m_disconnects, 0);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("dropping the connection: nothing received for"));
    // Now the watch runs alone, and the same clock brings the drop that did not come before.
    m_socket->startLivenessWatch();
    m_socket->stopSclTimer();
    QTRY_COMPARE(m_disconnects, 1);
}

// What the server writes in each step of 5 s: nothing, half a packet and then
// nothing, a packet a byte at a time, a large packet at the pace of the
// slowest real line, only the answer to every fourth keep-alive, the head of
// a packet announcing the largest size and then 1,100 bytes of it every 40 s,
// a 20,000-person organisation document over the slowest real line, or a
// large packet paced to just keep the rate window but never to finish in time.
enum class Line { Silent, HalfPacket, Trickle, SlowLarge, KeepAliveAnswers, AnnouncedTrickle, OrgDocument, WindowPace };
// Allows the enum to be used as the type of a table column.
Q_DECLARE_METATYPE(Line)

void TestCommonSocket::silentLineIsDropped_data()
{
    QTest::addColumn<Line>("line");
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("droppedAfterSecs"); // 0: never within the steps
    QTest::addColumn<QString>("logged");

    const int limit = CommonSocket::silenceLimitMsecs / 1000;
    const int frameGrace = CommonSocket::frameGraceMsecs / 1000;
    // The time limits come from the socket's constants. Time passes in steps of 5 s here, so the
    // exact comparison holds as long as they are multiples of 5.
    QTest::newRow("nothing received") << Line::Silent << 24 << limit << "nothing received for";
    QTest::newRow("a packet stalled midway") << Line::HalfPacket << 24 << frameGrace << "a packet of \\d+ bytes";
    QTest::newRow("a byte now and then") << Line::Trickle << 24 << limit << "a packet stalled for";
    // At 20 KiB a step the 400,000 bytes need 20 of the 24 steps; the last four are silent but too
    // short to reach the limit.
    QTest::newRow("slow but delivering") << Line::SlowLarge << 24 << 0 << "";
    QTest::newRow("quiet, keep-alives answered") << Line::KeepAliveAnswers << 24 << 0 << "";
    QTest::newRow("64 MiB announced, 1,100 bytes every 40 s")
        << Line::AnnouncedTrickle << 24 << frameGrace << "a packet of 67108864 bytes .*: 1100 bytes in the last 20 s";
    // About 300 bytes a person, not compressed.
    QTest::newRow("organisation of 20,000 at 32 kbit/s") << Line::OrgDocument << 300 << 0 << "";
    // 400 KB may take 45 s + 97 s; at 2 KiB/s it would take 195 s.
    QTest::newRow("window kept, deadline passed") << Line::WindowPace << 40 << 145 << "a packet of \\d+ bytes .*slower than any real line";
}

// Time is simulated: each step delivers its bytes, moves the clock by 5 s and checks once. Minutes
// of line time pass in moments, and the drop falls on an exact second.
void TestCommonSocket::silentLineIsDropped()
{
    QFETCH(Line, line);
    QFETCH(int, steps);
    QFETCH(int, droppedAfterSecs);
    QFETCH(QString, logged);

    qint64 now = 1000000;
    m_socket->setClock([&now] { return now; });
    // Only the steps below check.
    m_socket->setLivenessCheckInterval(3600 * 1000);
    connectAndLogin();
    m_socket->startSclTimer();
    m_socket->startLivenessWatch();
    if (!logged.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("dropping the connection: " + logged));

    // The slowest real line: 32 kbit/s, 20 KiB a step.
    const int slowStep = 20 * 1024;
    // Encoded once and sent in slices, so all the steps together form a single packet.
    const QByteArray large = wire(Command::ServerNotice, UnknownId, {"large"}, QByteArray(400000, 'x'));
    const QByteArray organisation =
        wire(Command::ServerNotice, UnknownId, {"organisation"}, QByteArray(20000 * 300, 'x'));
    const QByteArray half = wire(Command::ServerNotice, UnknownId, {"half"}, QByteArray(200, 'x'));
    // A head whose length says 64 MiB; what follows is never all of it.
    QByteArray announced = wire(Command::ServerNotice, UnknownId, {"announced"}, QByteArray(4000, 'x'));
    // Overwrites just the length in the first four bytes; everything after it stays as encoded.
    qToBigEndian(Packet::MaxLength, announced.data());
    const int piece = 1100;
    int sent = 0;
    // The login answer has been received already and must not count towards the bytes of the
    // steps.
    const quint64 before = m_socket->bytesReceived();
    int secs = 0;
    // Stops at the drop, so secs keeps the time at which it happened.
    for (int step = 1; step <= steps && m_disconnects == 0; ++step) {
        QByteArray bytes;
        switch (line) {
        case Line::Silent:
            break;
        case Line::HalfPacket:
            if (step == 1)
                bytes = half.left(half.size() / 2);
            break;
        case Line::Trickle:
            // One byte a step: the line is never quite silent, but the packet makes no progress
            // worth the name.
            bytes = large.mid(step - 1, 1);
            break;
        case Line::SlowLarge:
            // Past the end mid() returns nothing, so the line simply falls silent after the last
            // slice.
            bytes = large.mid((step - 1) * slowStep, slowStep);
            break;
        case Line::KeepAliveAnswers:
            if (step % 4 == 0)
                bytes = wire(Command::KeepAlive, UnknownId, {});
            break;
        case Line::AnnouncedTrickle:
            // The header and 1,100 bytes come first, then one more piece at every eighth step,
            // which is every 40 s. At step 8 the offset is the header plus 1,100, right after what
            // was sent before.
            if (step == 1)
                bytes = announced.left(Packet::HeaderSize + piece);
            else if (step % 8 == 0)
                bytes = announced.mid(Packet::HeaderSize + piece * (step / 8), piece);
            break;
        case Line::OrgDocument:
            bytes = organisation.mid((step - 1) * slowStep, slowStep);
            break;
        case Line::WindowPace:
            // Four steps make 20 s, so each such stretch brings exactly the minimum for the
            // window. The packet's own deadline of about 142 s then passes between the checks at
            // 140 s and 145 s, hence the 145 in the table.
            bytes = large.mid((step - 1) * CommonSocket::windowMinBytes / 4, CommonSocket::windowMinBytes / 4);
            break;
        }
        if (!bytes.isEmpty()) {
            m_server->send(bytes);
            sent += bytes.size();
            // The bytes must have arrived before the clock moves on; otherwise the check would
            // judge them as late.
            QTRY_COMPARE(m_socket->bytesReceived() - before, quint64(sent));
        }
        now += 5000;
        secs += 5;
        m_socket->checkLiveness();
    }
    if (droppedAfterSecs == 0) {
        QCOMPARE(m_disconnects, 0);
        QCOMPARE(m_socket->state(), QAbstractSocket::ConnectedState);
        QTRY_VERIFY(!m_socket->isLineBlocked());
        if (line == Line::SlowLarge || line == Line::OrgDocument) {
            // It arrived whole and was handed on.
            settle();
            // One packet, not several and not none: the slices were joined to the whole.
            QCOMPARE(m_seen.size(), 1);
            QCOMPARE(m_seen[0].p0, line == Line::SlowLarge ? QStringLiteral("large") : QStringLiteral("organisation"));
        }
        return;
    }
    QCOMPARE(m_disconnects, 1);
    // Neither earlier nor later than the table says; one step off would differ by 5.
    QCOMPARE(secs, droppedAfterSecs);
    QCOMPARE(m_socket->state(), QAbstractSocket::UnconnectedState);
    QVERIFY(m_seen.isEmpty());
}

// This program held up for a minute mid-frame (the machine slept, or a long
// turn): the line could not bring more than the system buffers meanwhile, so
// the frame's time does not count that minute.
void TestCommonSocket::heldUpProgramSparesTheFrame()
{
    // The same simulated clock as above, here with one leap of a minute in the middle of a frame.
    qint64 now = 1000000;
    m_socket->setClock([&now] { return now; });
    m_socket->setLivenessCheckInterval(3600 * 1000);
    connectAndLogin();
    m_socket->startSclTimer();
    m_socket->startLivenessWatch();
    // 45 s + 48 s at the slowest pace it may take; it takes 50 s of line.
    const QByteArray frame = wire(Command::ServerNotice, UnknownId, {"held"}, QByteArray(200000, 'x'));
    const int step = 20 * 1024;
    const quint64 before = m_socket->bytesReceived();
    int sent = 0;
    // The frame takes ten steps. Were the minute counted, the check after the ninth would stand at
    // 100 s with the frame incomplete, past the 93 s it may take.
    for (int i = 0; sent < frame.size(); ++i) {
        const QByteArray bytes = frame.mid(sent, step);
        m_server->send(bytes);
        sent += bytes.size();
        QTRY_COMPARE(m_socket->bytesReceived() - before, quint64(sent));
        // The fifth step takes 60 s instead of 5. No check runs in between, which is how a program
        // that was held up looks to the watch.
        now += i == 4 ? 60000 : 5000;
        m_socket->checkLiveness();
        QCOMPARE(m_disconnects, 0);
    }
    settle();
    QCOMPARE(m_seen.size(), 1);
    QCOMPARE(m_seen[0].p0, QStringLiteral("held"));
}

void TestCommonSocket::errorStrings_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");

    QTest::newRow("208") << 208 << "Invalid Password";
    QTest::newRow("400") << 400 << "Old password error";
    // Two codes may share a text, as 203 and 27 do here and 10051 and 10065 below.
    QTest::newRow("203") << 203 << "Invalid MsgID";
    QTest::newRow("27") << 27 << "Invalid MsgID";
    QTest::newRow("10051") << 10051 << "Network is unreachable";
    QTest::newRow("10065") << 10065 << "Network is unreachable";
    QTest::newRow("263") << 263 << "Invalid lock user";
    QTest::newRow("11001") << 11001 << "Server not found";
    // The last rows cover zero, a negative code and numbers between known ones: all of them must
    // give the fallback text.
    QTest::newRow("0") << 0 << "unknown error";
    QTest::newRow("-1") << -1 << "unknown error";
    QTest::newRow("1") << 1 << "unknown error";
    QTest::newRow("24") << 24 << "unknown error";
    QTest::newRow("206") << 206 << "unknown error";
}

void TestCommonSocket::errorStrings()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    // No translator is installed at this point, so the source texts come back unchanged.
    QCOMPARE(CommonSocket::getErrorString(code), text);
}

void TestCommonSocket::errorStringTranslated()
{
    // Registers the resource file by hand, which is needed when it is linked in from a static
    // library; without it the load below could find nothing.
    Q_INIT_RESOURCE(translations);
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/Velmor5.qm")));
    QVERIFY(QCoreApplication::installTranslator(&translator));
    // Runs even when a comparison fails, so later tests get the source texts again. It is declared
    // after the translator and so removes it before it is destroyed.
    auto remove = qScopeGuard([&] { QCoreApplication::removeTranslator(&translator); });

    QCOMPARE(CommonSocket::getErrorString(217), QStringLiteral("用户离线"));
    QCOMPARE(CommonSocket::getErrorString(27), QStringLiteral("消息ID无效"));
    // An unknown code is translated too: the fallback text goes through the same lookup.
    QCOMPARE(CommonSocket::getErrorString(5), QStringLiteral("未知错误"));
}

// Sockets, timers and queued signals need an event loop but no display, so a QCoreApplication is
// enough.
QTEST_GUILESS_MAIN(TestCommonSocket)
#include "tst_commonsocket.moc"
