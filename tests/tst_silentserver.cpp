// A server that stops answering with the connection still open, against the
// whole client: the line is given up within its limit, the panel shows the
// user offline, the relogin takes over, and a colleague's message sent
// meanwhile arrives through it.
#include "Network/commonsocket.h"
#include "Network/packet.h"
#include "Workstation/maindialog.h"
#include "messageconnection.h"
#include "rawclient.h"
#include "support/appsession.h"
#include "support/apptestmain.h"
#include "support/messageburst.h"
#include "support/queryvalue.h"
#include "support/testtime.h"

#include <QUuid>
#include <QtTest>

Q_DECLARE_METATYPE(MessageConnection::Stall)

class TestSilentServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void stalledLineIsReplaced_data();
    void stalledLineIsReplaced();

private:
    AppSession m_session;
    qint64 m_now = 1000000;
};

void TestSilentServer::initTestCase()
{
    QVERIFY(m_session.login());
    // The liveness watch runs on this clock and only when stepped below; the
    // relogin countdown ticks fast.
    app()->socket()->setClock([this] { return m_now; });
    app()->socket()->setLivenessCheckInterval(3600 * 1000);
    VelApplication::Timing timing = app()->timing();
    timing.reloginTickMsecs = 20;
    app()->setTiming(timing);
}

void TestSilentServer::cleanupTestCase()
{
    app()->socket()->setClock({});
}

void TestSilentServer::stalledLineIsReplaced_data()
{
    QTest::addColumn<MessageConnection::Stall>("stall");
    QTest::addColumn<QString>("logged");
    QTest::newRow("nothing more at all") << MessageConnection::Stall::Silent << "nothing received for";
    QTest::newRow("a packet stalled midway") << MessageConnection::Stall::MidFrame << "a packet stalled for";
}

void TestSilentServer::stalledLineIsReplaced()
{
    QFETCH(MessageConnection::Stall, stall);
    QFETCH(QString, logged);
    TestServer &server = m_session.server;
    CommonSocket *socket = app()->socket();
    QTRY_COMPARE(app()->userState(), int(VelApplication::StateOnline));
    const int stalled = server.connectionOf(QStringLiteral("demo"));
    const quint64 before = socket->bytesReceived();
    server.messaging().connection(stalled)->setStall(stall);

    RawClient colleague;
    QVERIFY(colleague.connectTo(server.messagingPort()));
    QVERIFY(colleague.login(QStringLiteral("demo2"), QStringLiteral("demo123")));
    const QStringList sent = sendBurst(colleague, app()->loginValues().userId, 1);
    QCOMPARE(sent.size(), 1);
    // Half of the next packet (the colleague's presence or message) reached
    // the client, which waits for the rest.
    if (stall == MessageConnection::Stall::MidFrame)
        QTRY_VERIFY(socket->bytesReceived() > before);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("dropping the connection: " + logged));
    // The watch's window starts here, after the last bytes were read.
    socket->checkLiveness();
    int secs = 0;
    while (socket->state() == QAbstractSocket::ConnectedState && secs < 120) {
        QCOMPARE(app()->mainDialog()->userState(), int(VelApplication::StateOnline));
        m_now += 5000;
        secs += 5;
        socket->checkLiveness();
    }
    QCOMPARE(secs, CommonSocket::silenceLimitMsecs / 1000);
    // Dropped: nobody is shown online, the user neither.
    QCOMPARE(app()->userState(), int(VelApplication::StateOffline));
    QCOMPARE(app()->mainDialog()->userState(), int(VelApplication::StateOffline));
    QVERIFY(app()->isReloginRunning());

    // The relogin comes on its schedule, on a connection of its own, and
    // the server hands over the notice the stalled line never delivered.
    QTRY_VERIFY_WITH_TIMEOUT(server.connectionOf(QStringLiteral("demo")) != stalled, scaledMsecs(5000));
    QTRY_COMPARE(app()->userState(), int(VelApplication::StateOnline));
    QCOMPARE(app()->mainDialog()->userState(), int(VelApplication::StateOnline));
    QTRY_COMPARE_WITH_TIMEOUT(
        queryValue(QStringLiteral("SELECT COUNT(*) FROM vel_Msg WHERE Msg_ID = ?"), {sent.first()}).toInt(), 1,
        scaledMsecs(5000));
}

VEL_APP_TEST_MAIN(TestSilentServer)
#include "tst_silentserver.moc"
