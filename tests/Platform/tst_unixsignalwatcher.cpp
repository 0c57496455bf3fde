#include "Platform/unixsignalwatcher.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

class TestUnixSignalWatcher : public QObject
{
    Q_OBJECT

private slots:
    void signalReachesTheEventLoop_data();
    void signalReachesTheEventLoop();
    void clientQuitsCleanly_data();
    void clientQuitsCleanly();
};

void TestUnixSignalWatcher::signalReachesTheEventLoop_data()
{
    QTest::addColumn<int>("number");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void TestUnixSignalWatcher::signalReachesTheEventLoop()
{
    QFETCH(int, number);
    UnixSignalWatcher watcher({SIGTERM, SIGINT, SIGHUP});
    QVERIFY(watcher.isWatching());
    QSignalSpy signalled(&watcher, &UnixSignalWatcher::signalled);
    // Two before the loop runs: both are told, in order, from the loop.
    QCOMPARE(::raise(number), 0);
    QCOMPARE(::raise(number), 0);
    QCOMPARE(signalled.count(), 0);
    QTRY_COMPARE(signalled.count(), 2);
    QCOMPARE(signalled.at(0).at(0).toInt(), number);
}

void TestUnixSignalWatcher::clientQuitsCleanly_data()
{
    signalReachesTheEventLoop_data();
}

// The program itself: ended by a signal, it goes through its normal end and
// exits with 0; what it made is its user's alone.
void TestUnixSignalWatcher::clientQuitsCleanly()
{
    QFETCH(int, number);
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../src/velmor");
    if (!QFileInfo(program).isExecutable())
        QSKIP("the client program is not built");

    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.path() + QStringLiteral("/.cache"));
    environment.remove(QStringLiteral("XDG_DOCUMENTS_DIR"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess client;
    client.setProcessEnvironment(environment);
    client.setProcessChannelMode(QProcess::ForwardedChannels);
    client.start(program, {QStringLiteral("1")});
    QVERIFY(client.waitForStarted(10000));

    // The saved accounts' file is opened once the signals are watched; from
    // then on a stop is never lost, whether the main loop runs yet or not.
    const QString accounts = home.path() + QStringLiteral("/Documents/Sorkel/Data/data.db");
    QVERIFY(QTest::qWaitFor([&] { return QFileInfo::exists(accounts); }, 30000));

    QCOMPARE(::kill(pid_t(client.processId()), number), 0);
    QVERIFY(client.waitForFinished(30000));
    QCOMPARE(client.exitStatus(), QProcess::NormalExit);
    QCOMPARE(client.exitCode(), 0);

    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    for (const QString &path : {accounts, QFileInfo(accounts).path(), home.path() + QStringLiteral("/.config/Sorkel")}) {
        if (QFileInfo::exists(path))
            QVERIFY2(!(QFileInfo(path).permissions() & others), qPrintable(path));
    }
}

QTEST_GUILESS_MAIN(TestUnixSignalWatcher)
#include "tst_unixsignalwatcher.moc"
