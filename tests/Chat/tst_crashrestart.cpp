// A receiving client killed in the middle of a burst loses nothing: this
// program, started again with --receiver, logs in as "clear" and takes the
// burst a raw "demo" sends through the test server (on a thread of its own).
// The server answers half the fetches and withholds the rest, so the kill
// lands after every notice reached the client and before their messages
// did; started again on the same home, the client must end with every
// message stored exactly once.
#include "support/runningapp.h"
#include "Chat/Engine/chatmanager.h"
#include "Data/appsettings.h"
#include "Data/datamanager.h"
#include "Network/commonsocket.h"
#include "Tool/qbasemessagebox.h"
#include "rawclient.h"
#include "support/apptestmain.h"
#include "support/messageburst.h"
#include "support/serverthread.h"
#include "support/temporaryhome.h"
#include "support/testtime.h"
#include "testserver.h"
#include "Data/Store/userdatabase.h"

#include <QDirIterator>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstring>

namespace {

const QString Sender = QStringLiteral("U00001"); // demo
const QString Receiver = QStringLiteral("U00003"); // clear
constexpr int Burst = 400;
constexpr int AnsweredBeforeKill = 200;

int storedFromSender()
{
    QSqlQuery query(UserDatabase::connection());
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM vel_Msg WHERE User_ID = ? AND Msg_Content <> ''"));
    query.addBindValue(Sender);
    return query.exec() && query.next() ? query.value(0).toInt() : -1;
}

// The receiving client: logs in and stays until the whole burst is stored
// (or a while passed), its acknowledgements written.
int runReceiver(quint16 port)
{
    VelApplication::Timing timing;
    timing.idleMsecs = 3600 * 1000;
    timing.watchdogMsecs = 3600 * 1000;
    VelApplication *app = runningApp();
    app->setTiming(timing);
    app->loadData(0);
    app->settings()->setNetSetting(QStringLiteral("velmor.test"), QStringLiteral("127.0.0.1"), false, port);
    app->login(QStringLiteral("clear"), QStringLiteral("clear123"), false);
    if (!QTest::qWaitFor([app] { return app->loginState() == VelApplication::LoggedIn; }, 20000))
        return 2;
    // What is written leaves at once, not held back for the server's last
    // answer, so the end of this process loses none of it.
    app->socket()->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    app->settings()->setSoundMap({});
    app->settings()->setRecvMsgTipShow(false);
    const bool stored = QTest::qWaitFor([] { return storedFromSender() >= Burst; }, 20000);
    // The last acknowledgements are handed to the system before the process
    // ends; the test waits for the server to have read them.
    const bool written = QTest::qWaitFor(
        [app] { return !app->chatManager()->isStoring() && app->socket()->bytesToWrite() == 0; }, scaledMsecs(5000));
    return stored && written && storedFromSender() == Burst ? 0 : 1;
}

} // namespace

class TestCrashRestart : public QObject
{
    Q_OBJECT

private slots:
    void killedMidBurstLosesNothing();

private:
    bool startReceiver(QProcess &process, const QString &home, quint16 port);
};

bool TestCrashRestart::startReceiver(QProcess &process, const QString &home, quint16 port)
{
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--receiver"), home, QString::number(port)});
    return process.waitForStarted(10000);
}

void TestCrashRestart::killedMidBurstLosesNothing()
{
    ServerThread server;
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    server.run([](TestServer &s) { s.relay().withholdFetches(AnsweredBeforeKill); });

    // The burst waits at the server for the receiver's login.
    RawClient demo;
    QVERIFY(demo.connectTo(server.port()));
    QVERIFY(demo.login(QStringLiteral("demo"), QStringLiteral("demo123")));
    const QStringList ids = sendBurst(demo, Receiver, Burst);
    QCOMPARE(ids.size(), Burst);

    QTemporaryDir home;
    QVERIFY(home.isValid());
    {
        QProcess first;
        QVERIFY(startReceiver(first, home.path(), server.port()));
        // Every fetch asked, half of them answered and, with the fixed
        // client, stored and acknowledged.
        int withheld = 0;
        int unacknowledged = Burst;
        QTRY_VERIFY_WITH_TIMEOUT((server.run([&](TestServer &s) {
                                      withheld = s.relay().withheldFetches();
                                      unacknowledged = s.relay().pendingFor(QStringLiteral("clear")).size();
                                  }),
                                  withheld == Burst - AnsweredBeforeKill && unacknowledged <= withheld),
                                 scaledMsecs(30000));
        ::kill(pid_t(first.processId()), SIGKILL);
        QVERIFY(first.waitForFinished(10000));
    }
    server.run([](TestServer &s) { s.relay().withholdFetches(-1); });

    QProcess second;
    QVERIFY(startReceiver(second, home.path(), server.port()));
    QVERIFY(second.waitForFinished(60000));
    QCOMPARE(second.exitCode(), 0);

    // The server reads the last of them on its own thread, maybe after the
    // receiver ended.
    int unacknowledged = -1;
    QTRY_COMPARE_WITH_TIMEOUT((server.run([&](TestServer &s) {
                                   unacknowledged = s.relay().pendingFor(QStringLiteral("clear")).size();
                               }),
                               unacknowledged),
                              0, scaledMsecs(10000));

    // Each message once, read from the file the receiver left.
    QStringList files;
    QDirIterator found(home.path(), {QStringLiteral("data.db")}, QDir::Files, QDirIterator::Subdirectories);
    while (found.hasNext()) {
        const QString path = found.next();
        if (path.contains(QStringLiteral("/User/clear/")))
            files << path;
    }
    QCOMPARE(files.size(), 1);
    const QString file = files.first();
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("left"));
        database.setDatabaseName(file);
        QVERIFY(database.open());
        QSqlQuery query(database);
        QVERIFY2(query.exec(QStringLiteral("SELECT Msg_ID, COUNT(*) FROM vel_Msg WHERE User_ID = '%1' "
                                          "GROUP BY Msg_ID").arg(Sender)), qPrintable(query.lastError().text()));
        QStringList stored;
        while (query.next()) {
            QCOMPARE(query.value(1).toInt(), 1);
            stored << query.value(0).toString();
        }
        stored.sort();
        QStringList sent = ids;
        sent.sort();
        QCOMPARE(stored, sent);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("left"));
}

int main(int argc, char *argv[])
{
    if (argc == 4 && std::strcmp(argv[1], "--receiver") == 0) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        pointHomeAt(argv[2]);
        QStandardPaths::setTestModeEnabled(true);
        prepareWebEngine();
        qputenv("QT_LOGGING_RULES", "*.debug=false;vel.testserver.info=false");
        VelApplication app(argc, argv);
        QBaseMessageBox::setAnswerHandler([](QBaseMessageBox *) { return int(QDialog::Accepted); });
        return runReceiver(quint16(std::atoi(argv[3])));
    }
    useTemporaryHome();
    QStandardPaths::setTestModeEnabled(true);
    prepareWebEngine();
    VelApplication app(argc, argv);
    TestCrashRestart test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_crashrestart.moc"
