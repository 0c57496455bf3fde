// A server that stops answering with the connection still open, or holds it
// with a frame it never finishes, against the whole client: the line is given
// up within its limit, the panel shows the user offline, the relogin takes
// over, and a colleague's message sent meanwhile arrives through it; the
// user's own, sent meanwhile, is not shown failed and reaches the colleague
// once.
#include "Chat/Engine/chatmanager.h"
#include "Chat/Engine/sendtracker.h"
#include "Chat/chatcomposer.h"
#include "Chat/personchatdialog.h"
#include "Network/commonsocket.h"
#include "Network/packet.h"
#include "Text/inputtextbrowser.h"
#include "Workstation/maindialog.h"
#include "Workstation/tabwidget_recent.h"
#include "messageconnection.h"
#include "rawclient.h"
#include "support/appsession.h"
#include "support/apptestmain.h"
#include "support/messageburst.h"
#include "support/queryvalue.h"
#include "support/recenttab.h"
#include "support/screenshots.h"
#include "support/testtime.h"

#include <QPushButton>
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
    void tricklingFrameIsReplaced();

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
    QTest::newRow("a packet stalled midway") << MessageConnection::Stall::MidFrame << "a packet of \\d+ bytes unfinished";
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

void TestSilentServer::tricklingFrameIsReplaced()
{
    TestServer &server = m_session.server;
    CommonSocket *socket = app()->socket();
    ChatManager *engine = app()->chatManager();
    QTRY_COMPARE(app()->userState(), int(VelApplication::StateOnline));
    // The engine's send limit runs on the same steps, from the wall clock on.
    const qint64 start = m_now;
    const QDateTime wallStart = QDateTime::currentDateTime();
    engine->setClock([this, start, wallStart] { return wallStart.addMSecs(m_now - start); });
    const auto restoreClock = qScopeGuard([engine] { engine->setClock({}); });

    RawClient colleague;
    Packet login;
    QVERIFY(colleague.connectTo(server.messagingPort()));
    QVERIFY(colleague.login(QStringLiteral("demo2"), QStringLiteral("demo123"), QStringLiteral("velmor.test"), &login));
    const QString colleagueId = login.parameterAt(0);
    recentTab()->CreateChat(BaseNode::Person, colleagueId);
    PersonChatDialog *page = recentTab()->getPersonDialog(colleagueId);
    QVERIFY(page);
    int sendsOfMine = 0;
    QString mine;
    connect(&server, &TestServer::packetReceived, page, [&](int, const Packet &packet) {
        if (packet.command() == commandNumber(Command::MessageSend) && !mine.isEmpty()
            && packet.property(QStringLiteral("msgid")) == mine.toUtf8())
            ++sendsOfMine;
    });
    const int acceptedBefore = server.relay().acceptedCount();

    const int held = server.connectionOf(QStringLiteral("demo"));
    MessageConnection *line = server.messaging().connection(held);
    line->startTrickle(0);
    QTRY_VERIFY(socket->isLineBlocked());

    // A message each way while the frame holds the line: the colleague's
    // notice and the answer to the user's wait behind it.
    const QStringList theirs = sendBurst(colleague, app()->loginValues().userId, 1);
    QCOMPARE(theirs.size(), 1);
    page->composer()->input()->setPlainText(QStringLiteral("sent while the line is held"));
    QTest::mouseClick(page->sendButton(), Qt::LeftButton);
    mine = page->messages().last().msgId;
    const auto shownStateOfMine = [page, &mine] {
        for (const PageMessage &message : page->messages()) {
            if (message.msgId == mine)
                return message.state;
        }
        return -1;
    };
    const auto stateOfMine = [&mine] {
        return queryValue(QStringLiteral("SELECT Msg_State FROM vel_Msg WHERE Msg_ID = ?"), {mine}).toInt();
    };
    Packet notice;
    QVERIFY(colleague.readUntil(Command::MessageNotice, &notice));
    QCOMPARE(notice.parameterAt(0), mine);
    QCOMPARE(sendsOfMine, 1);

    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("dropping the connection: a packet of 67108864 bytes unfinished"));
    int secs = 0;
    while (socket->state() == QAbstractSocket::ConnectedState && secs < 120) {
        m_now += 5000;
        secs += 5;
        if (secs % (MessageConnection::TrickleIntervalMsecs / 1000) == 0) {
            const quint64 before = socket->bytesReceived();
            line->trickleOnce();
            QTRY_VERIFY(socket->bytesReceived() > before);
        }
        socket->checkLiveness();
        engine->sends().checkNow();
        // Not known lost: it spins, never failed.
        QCOMPARE(stateOfMine(), int(ChatManager::Sending));
        QCOMPARE(shownStateOfMine(), int(ChatManager::Sending));
    }
    QCOMPARE(secs, CommonSocket::frameGraceMsecs / 1000);
    QCOMPARE(app()->userState(), int(VelApplication::StateOffline));
    QCOMPARE(app()->mainDialog()->userState(), int(VelApplication::StateOffline));
    QVERIFY(engine->sends().isAwaitingLine(mine));

    // The relogin sends it again under its id; the server knows the id, so
    // the colleague holds one copy; the colleague's message comes too.
    QTRY_VERIFY_WITH_TIMEOUT(server.connectionOf(QStringLiteral("demo")) != held, scaledMsecs(5000));
    QTRY_COMPARE(app()->userState(), int(VelApplication::StateOnline));
    QTRY_COMPARE_WITH_TIMEOUT(
        queryValue(QStringLiteral("SELECT COUNT(*) FROM vel_Msg WHERE Msg_ID = ?"), {theirs.first()}).toInt(), 1,
        scaledMsecs(5000));
    QTRY_COMPARE(stateOfMine(), int(ChatManager::Unread));
    QTRY_COMPARE(shownStateOfMine(), int(ChatManager::Unread));
    QCOMPARE(sendsOfMine, 2);
    QCOMPARE(server.relay().acceptedCount(), acceptedBefore + 2);
    QCOMPARE(queryValue(QStringLiteral("SELECT COUNT(*) FROM vel_Msg WHERE Msg_ID = ?"), {mine}).toInt(), 1);
    page->window()->grab().save(screenshotFolder() + QStringLiteral("/silentserver_trickle_resent.png"));
}

VEL_APP_TEST_MAIN(TestSilentServer)
#include "tst_silentserver.moc"
