// The messaging endpoint as a client sees it on the wire: a raw socket sends
// the login and reads the reply, under each cipher type.
#include "testserver.h"

#include "Network/cdataencrypt.h"
#include "version.h"

#include <QDomDocument>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QtTest>

namespace {

// Key of the msgtoken property in a login reply. loginReply() deciphers that property with AES-256
// and this key in each row, whatever cipher the row sets for the packets that follow.
const QByteArray TokenKey = "C3025fa7d18b0c9e72d5B6e3a8c07d41";

// One connection to the server under test. What take() leaves in m_buffer stays there for the next
// read(), so one client must not be shared between two conversations.
class RawClient
{
public:
    // Blocks without running the event loop. That is enough although the server lives in this
    // process, because the system completes the handshake for a listening socket by itself.
    bool connectTo(quint16 port)
    {
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        return m_socket.waitForConnected(3000);
    }

    // Takes the packet by value, so the header fields are set on a copy and the caller's packet
    // can be sent again. The socket buffers the bytes; they go out while the next read() runs the
    // event loop.
    void send(Packet packet, quint32 requestId, int cipherType, const QByteArray &token = QByteArray())
    {
        packet.setRequestId(requestId);
        packet.setFlags(1, 1);
        packet.setCipherType(qint8(cipherType));
        m_socket.write(packet.encode(token));
    }

    // Spins the event loop, so the server in this process gets to answer.
    bool read(Packet *packet, const QByteArray &token = QByteArray())
    {
        // Kept outside the lambda because qWaitFor() only hands back a bool. Any status but
        // NeedMore ends the wait at once, and the comparison with Complete then turns a packet
        // that cannot be read into false instead of a timeout.
        Packet::ReadStatus status = Packet::NeedMore;
        return QTest::qWaitFor([&] {
            m_buffer += m_socket.readAll();
            status = Packet::take(m_buffer, *packet, token);
            return status != Packet::NeedMore;
        }, 5000) && status == Packet::Complete;
    }

    // For bytes that send() cannot produce, since it sets the flags to 1 1 on whatever it is
    // given.
    QTcpSocket &socket() { return m_socket; }

private:
    QTcpSocket m_socket;
    QByteArray m_buffer;
};

// The parameters count by position: account first, domain second, password fourth. The default
// domain is the one the server accepts; loginRefused() passes another to be turned away.
Packet login(const QString &account, const QString &password, const QString &domain = QStringLiteral("velmor.test"))
{
    Packet packet(Command::Login);
    packet.setParameters({account, domain, QStringLiteral("1"), password, QStringLiteral("0"),
                          QStringLiteral("0"), QStringLiteral(VEL_CLIENT_VERSION), QStringLiteral("4")});
    packet.addProperty(QStringLiteral("macaddr"), QStringLiteral("52-54-00-12-34-56"));
    return packet;
}

// Asks for U00001, the id that a login as "demo" returns. It serves as the first enciphered
// request after a login and as a request made too early.
Packet ownProfile()
{
    Packet packet(Command::GetUserInfo);
    packet.setParameters({QStringLiteral("U00001"),
                          QStringLiteral("JOB,OPHONE,MOBILE,BIRTHDAY,ROOMNUM,SEX,EMAIL,NOTE,NAME"),
                          QStringLiteral("0")});
    return packet;
}

} // namespace

class TestServerLogin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void loginReply_data();
    void loginReply();
    void reloginWithPreviousToken();
    void loginRefused_data();
    void loginRefused();
    void malformedPacketAnswered();
    void demoCompanyInvites();

private:
    // Shared by the tests of this class, so a cipher type set for an account in one test is still
    // set in the next. A test that depends on it has to set it itself.
    TestServer m_server{TestServer::Options{QString(), 40}};
};

// If this fails, Qt Test skips the remaining test functions, so they need not check that the
// server runs.
void TestServerLogin::initTestCase()
{
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
}

// The same number is used three times: to set up the server, in the reply's msgencrypt, and as the
// cipher type of the packets after the login.
void TestServerLogin::loginReply_data()
{
    QTest::addColumn<int>("cipherType");
    QTest::newRow("clear") << 0;
    QTest::newRow("AES-256") << 1;
    QTest::newRow("SM4") << 2;
}

void TestServerLogin::loginReply()
{
    QFETCH(int, cipherType);
    m_server.setCipherType(QStringLiteral("demo"), cipherType);

    RawClient client;
    QVERIFY(client.connectTo(m_server.messagingPort()));
    client.send(login(QStringLiteral("demo"), QStringLiteral("demo123")), 7, 0);

    // The reply comes in clear: the client cannot know the new token before reading it.
    Packet reply;
    QVERIFY(client.read(&reply));
    QCOMPARE(reply.command(), commandNumber(Command::Login));
    QCOMPARE(reply.requestId(), 7u);
    QCOMPARE(reply.errorFlag(), qint8(0));
    QCOMPARE(reply.cipherType(), qint8(0));
    QCOMPARE(reply.parameters(), (QStringList{QStringLiteral("U00001"), QStringLiteral("S10001"),
                                              QStringLiteral("demo"), QStringLiteral("林晓明")}));
    QCOMPARE(reply.property(QStringLiteral("msgencrypt")), QByteArray::number(cipherType));
    // Undone in the reverse order of wrapping: Base64 outside, the cipher inside. The result must
    // equal the server's own record, and it is the token used for the profile request below.
    const QByteArray token = CDataEncrypt::decrypt(
        QByteArray::fromBase64(reply.property(QStringLiteral("msgtoken"))), TokenKey, CDataEncrypt::Aes256);
    QCOMPARE(token, m_server.messageToken(QStringLiteral("demo")));
    QCOMPARE(reply.property(QStringLiteral("webserver")), m_server.webBaseUrl().toUtf8());
    QCOMPARE(reply.property(QStringLiteral("fileserveraddr")), QByteArray("127.0.0.1"));
    QCOMPARE(reply.property(QStringLiteral("fileserverport")), QByteArray::number(m_server.filePort()));
    QCOMPARE(reply.property(QStringLiteral("appid")), QByteArray("velmor-test-app"));
    QVERIFY(!reply.property(QStringLiteral("appsecret")).isEmpty());
    QCOMPARE(reply.property(QStringLiteral("cflag")), QByteArray("0"));
    QDomDocument roles;
    QVERIFY(roles.setContent(reply.property(QStringLiteral("roleacexml"))));
    QVERIFY(!reply.hasProperty(QStringLiteral("servermapinfo")));

    // From now on both sides encipher with the token.
    client.send(ownProfile(), 8, cipherType, token);
    Packet profile;
    QVERIFY(client.read(&profile, token));
    QCOMPARE(profile.command(), commandNumber(Command::GetUserInfo));
    QCOMPARE(profile.requestId(), 8u);
    QCOMPARE(profile.cipherType(), qint8(cipherType));
    QCOMPARE(profile.parameterAt(0), QStringLiteral("U00001"));
    QDomDocument doc;
    // Cut to the declared length, because filler bytes of the last cipher block after the root
    // element would make the XML unreadable. Without the property, toInt() gives 0 and the empty
    // document fails here.
    QVERIFY(doc.setContent(profile.body().left(profile.property(QStringLiteral("content-length")).toInt())));
    // NAME is the last field that ownProfile() asks for, so the name is looked up in the last "i"
    // element.
    QCOMPARE(doc.documentElement().lastChildElement(QStringLiteral("i")).text(), QStringLiteral("林晓明"));
    QVERIFY(m_server.malformedPackets(m_server.connectionOf(QStringLiteral("demo"))).isEmpty());
}

void TestServerLogin::reloginWithPreviousToken()
{
    // A relogin is enciphered with the token of the login before it.
    m_server.setCipherType(QStringLiteral("sm4"), 2);
    // Read from the server instead of from an earlier reply: the account holds a token before this
    // test logs in at all.
    const QByteArray token = m_server.messageToken(QStringLiteral("sm4"));
    RawClient client;
    QVERIFY(client.connectTo(m_server.messagingPort()));
    client.send(login(QStringLiteral("sm4"), QStringLiteral("sm4pass")), 1, 2, token);
    Packet reply;
    // Read without a token although the request was enciphered: the login reply comes in clear
    // here too.
    QVERIFY(client.read(&reply));
    QCOMPARE(reply.command(), commandNumber(Command::Login));
    QCOMPARE(reply.errorFlag(), qint8(0));
    QCOMPARE(reply.parameterAt(0), QStringLiteral("U00004"));
}

// "refuse" is a code to force on the next login, 0 for none; "code" is what the client must see.
// The last row has valid credentials, so its 215 can only come from the forced refusal.
void TestServerLogin::loginRefused_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("domain");
    QTest::addColumn<int>("refuse");
    QTest::addColumn<int>("code");
    QTest::newRow("wrong password") << "demo" << "demo12" << "velmor.test" << 0 << 208;
    QTest::newRow("password in another case") << "demo" << "DEMO123" << "velmor.test" << 0 << 208;
    QTest::newRow("unknown account") << "nobody" << "demo123" << "velmor.test" << 0 << 205;
    QTest::newRow("unknown domain") << "demo" << "demo123" << "other.test" << 0 << 262;
    QTest::newRow("refused by the test") << "demo" << "demo123" << "velmor.test" << 215 << 215;
}

void TestServerLogin::loginRefused()
{
    QFETCH(QString, account);
    QFETCH(QString, password);
    QFETCH(QString, domain);
    QFETCH(int, refuse);
    QFETCH(int, code);
    if (refuse != 0)
        m_server.refuseNextLogin(refuse);

    RawClient client;
    QVERIFY(client.connectTo(m_server.messagingPort()));
    client.send(login(account, password, domain), 3, 0);
    Packet reply;
    QVERIFY(client.read(&reply));
    QCOMPARE(reply.command(), commandNumber(Command::Login));
    QCOMPARE(reply.requestId(), 3u);
    QCOMPARE(reply.errorFlag(), qint8(1));
    // A refusal carries its code in parameter 0, where a successful login has the user id.
    QCOMPARE(reply.parameterAt(0).toInt(), code);
    QVERIFY(!reply.hasProperty(QStringLiteral("msgtoken")));
}

void TestServerLogin::malformedPacketAnswered()
{
    RawClient client;
    QVERIFY(client.connectTo(m_server.messagingPort()));

    // A request before the login is refused as such.
    client.send(ownProfile(), 1, 0);
    Packet reply;
    QVERIFY(client.read(&reply));
    // Taken after the first reply, when the server surely knows this connection. Earlier tests
    // used the same server, hence the last id and not the first.
    const int connection = m_server.connectionIds().last();
    QCOMPARE(reply.command(), commandNumber(Command::GetUserInfo));
    QCOMPARE(reply.errorFlag(), qint8(1));
    QCOMPARE(reply.parameterAt(0), QStringLiteral("302"));

    // Flag bytes the client never writes: logged with its bytes and answered with an error.
    Packet odd = login(QStringLiteral("demo"), QStringLiteral("demo123"));
    odd.setRequestId(2);
    odd.setFlags(2, 1);
    odd.setCipherType(0);
    client.socket().write(odd.encode(QByteArray()));
    // Registered before the read, as the warning is issued while read() runs the event loop. The
    // test also fails if the warning never comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("malformed packet .*flag bytes 2 1")));
    QVERIFY(client.read(&reply));
    QCOMPARE(reply.requestId(), 2u);
    QCOMPARE(reply.errorFlag(), qint8(1));
    QCOMPARE(reply.parameterAt(0), QStringLiteral("201"));
    // One entry for two refused packets: the early profile request was well formed and is not
    // counted. The flag bytes are at offsets 8 and 9 of the logged packet.
    QCOMPARE(m_server.malformedPackets(connection).size(), 1);
    QCOMPARE(m_server.malformedPackets(connection).first().mid(8, 2), QByteArray("\x02\x01"));
}

// The demo company of scripts/run: the built-in accounts with invitations on.
void TestServerLogin::demoCompanyInvites()
{
    // A resource that is absent or does not parse gives an empty object, which the isEmpty() check
    // below reports for the built-in accounts.
    const auto accounts = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
    };
    QJsonObject demo = accounts(QStringLiteral(":/veltestserver/demo.json"));
    const QJsonObject builtIn = accounts(QStringLiteral(":/veltestserver/accounts.json"));
    QVERIFY(!builtIn.isEmpty());
    QJsonArray list = demo.value(QStringLiteral("accounts")).toArray();
    // Removes the one permitted difference, so that the rest can be compared as a whole. An
    // account without cflag yields 0 and fails. at() returns a copy, so the changed account has to
    // be put back.
    for (int i = 0; i < list.size(); ++i) {
        QJsonObject account = list.at(i).toObject();
        QCOMPARE(account.take(QStringLiteral("cflag")).toInt(), 0x400);
        list.replace(i, account);
    }
    demo.insert(QStringLiteral("accounts"), list);
    QCOMPARE(demo, builtIn);

    TestServer server(TestServer::Options{QStringLiteral(":/veltestserver/demo.json"), 40});
    QVERIFY(server.start());
    RawClient client;
    QVERIFY(client.connectTo(server.messagingPort()));
    client.send(login(QStringLiteral("demo2"), QStringLiteral("demo123")), 1, 0);
    Packet reply;
    QVERIFY(client.read(&reply));
    QCOMPARE(reply.errorFlag(), qint8(0));
    // 0x400 in decimal, as the property carries numbers as text. The built-in accounts give "0" in
    // loginReply().
    QCOMPARE(reply.property(QStringLiteral("cflag")), QByteArray("1024"));
}

QTEST_MAIN(TestServerLogin)
#include "tst_serverlogin.moc"
