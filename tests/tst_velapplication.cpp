// The application object against the test server, in the order a session
// lives: failed logins, the first login and the requests that follow it,
// presence and idleness, drops and relogins, forced logouts, the ciphers of
// later packets and, last, the relogin schedule with the server gone.

#include "Data/appsettings.h"
#include "Data/contactsmanager.h"
#include "Data/datamanager.h"
#include "Network/ciphercontext.h"
#include "Network/command.h"
#include "Network/commonsocket.h"
#include "Network/packet.h"
#include "Tool/qbasemessagebox.h"
#include "Workstation/maindialog.h"
#include "support/roundtrip.h"
#include "support/silentport.h"
#include "testserver.h"
#include "velapplication.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include "support/temporaryhome.h"
#include "support/testtime.h"

#include <QtTest>

#include <memory>

namespace {

// Exposes the timer ticks so tests step the timers themselves.
class TestApplication : public VelApplication
{
public:
    using VelApplication::VelApplication;
    using VelApplication::idleTick;
    using VelApplication::reloginTick;
    using VelApplication::watchdogTick;
};

// Casts in two steps because qobject_cast needs a target class with Q_OBJECT, which
// TestApplication does not declare. The static_cast after it holds only because main constructs a
// TestApplication as the one application object.
TestApplication *app()
{
    return static_cast<TestApplication *>(qobject_cast<VelApplication *>(QCoreApplication::instance()));
}

// Looks the entry up by the state stored in its data, not by its text. The result is null when no
// entry carries the state, and callers trigger it unchecked, so pass only states the menu offers.
QAction *presenceAction(int state)
{
    const QList<QAction *> actions = app()->trayMenu()->actions();
    // The menu must hold at least five actions, with the presence entries first. Widening the
    // range is risky: an action without data reads as 0 and would match a state of that value.
    for (int i = 0; i < 5; ++i) {
        if (actions.at(i)->data().toInt() == state)
            return actions.at(i);
    }
    return nullptr;
}

// Answers the modal dialog the code under test opens, once it is up.
void answerNextDialog(bool accept)
{
    // Call this before the code that opens the dialog, since a modal loop blocks the caller and
    // only a timer still runs inside it. The timer has no time limit and goes away only after
    // answering, so arm it only where a dialog is sure to come; otherwise it would answer one in a
    // later test.
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, accept] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            accept ? dialog->accept() : dialog->reject();
            timer->deleteLater();
        }
    });
    timer->start(10);
}

} // namespace

// Qt Test runs the private slots in the order declared, with each _data slot supplying rows for
// its namesake, and the cases lean on that order. They share one application, one server and one
// session: firstLogin opens the session that the following cases use, and a case that changes a
// setting puts it back for the next.
class TestVelApplication : public QObject
{
    Q_OBJECT

public:
    explicit TestVelApplication(const QString &home)
        : m_home(home)
    {
    }

private slots:
    void initTestCase();
    void trayBeforeLogin();
    void loginFailures_data();
    void loginFailures();
    void folderNamesRefused_data();
    void folderNamesRefused();
    void firstLogin();
    void settingsFiles();
    void userConfig_data();
    void userConfig();
    void keepAlive();
    void presenceFromTray();
    void idleness();
    void addContactDirect();
    void watchdogDropsAfterSleep();
    // Gives the account the feature flag 0x400 before its relogin. addContactByInvitation relies
    // on finding it, and addContactDirect on its absence, so these three keep their places.
    void reloginRestoresPresence();
    void unansweredReloginGoesOn();
    void addContactByInvitation();
    void networkGoesAndComesBack();
    void reloginRefused_data();
    void reloginRefused();
    void forcedLogout_data();
    void forcedLogout();
    void cipherTypes_data();
    void cipherTypes();
    void passwordsNeverLogged();
    void serverMapInfo();
    void reloginSchedule();

private:
    // Looked up anew on each call. After a drop it still gives the old id until the account logs
    // in again, so tests keep the id from before the drop and wait for this to differ.
    int connection() const { return m_server->connectionOf(app()->account()); }
    QList<Packet> sent(Command command, int connectionId = 0) const;
    QStringList commandsAfterLogin(int connectionId, const QSet<int> &wanted) const;
    void ensureLoggedIn();
    void goOffline();
    void runReloginTicks(int ticks);

    QString m_home;
    // Held by pointer so that initTestCase can create it once the answer handler is set and
    // reloginSchedule can destroy it while the application goes on.
    std::unique_ptr<TestServer> m_server;
    // Text and type of the message boxes the answer handler has closed. Only forcedLogout empties
    // it, so an unexpected box stays in the list and fails the next check that it is empty.
    QList<QPair<QString, int>> m_boxes;
};

// A connectionId of 0 stands for the account's present connection. Counts taken on both sides of a
// relogin then belong to different connections, so a test that spans one passes the id itself or
// starts counting afresh.
QList<Packet> TestVelApplication::sent(Command command, int connectionId) const
{
    QList<Packet> out;
    for (const Packet &packet : m_server->receivedPackets(connectionId ? connectionId : connection())) {
        if (packet.command() == commandNumber(command))
            out.append(packet);
    }
    return out;
}

// The commands of a connection in the order sent, limited to the wanted ones.
QStringList TestVelApplication::commandsAfterLogin(int connectionId, const QSet<int> &wanted) const
{
    QStringList out;
    for (const Packet &packet : m_server->receivedPackets(connectionId)) {
        if (wanted.contains(packet.command()))
            out.append(QString::number(packet.command()));
    }
    return out;
}

// Works only after some login has succeeded in this run, because choosing Online logs in with the
// remembered account; trayBeforeLogin shows the same action doing nothing without one. A failed
// wait returns from this helper only, and the calling test runs on.
void TestVelApplication::ensureLoggedIn()
{
    if (app()->loginState() == VelApplication::LoggedIn
        && app()->socket()->state() == QAbstractSocket::ConnectedState)
        return;
    presenceAction(VelApplication::StateOnline)->trigger();
    QTRY_COMPARE(app()->loginState(), int(VelApplication::LoggedIn));
    QTRY_COMPARE(app()->userState(), int(VelApplication::StateOnline));
}

// Goes through the tray entry instead of cutting the connection, since a chosen Offline starts no
// relogin while a cut line does. It waits for the socket to close, so the caller can change
// server, account or cipher next.
void TestVelApplication::goOffline()
{
    if (app()->socket()->state() == QAbstractSocket::UnconnectedState)
        return;
    presenceAction(VelApplication::StateOffline)->trigger();
    QTRY_COMPARE(app()->socket()->state(), QAbstractSocket::UnconnectedState);
}

// The relogin schedule for a number of ticks, as its timer would run it;
// then a connection it started reaches the server, so a wrong relogin shows.
void TestVelApplication::runReloginTicks(int ticks)
{
    // Events are handled before each tick so that a drop or a failed attempt is known to the
    // schedule by then. Ticks are skipped while no relogin runs. Callers pass 15, which is past
    // tick 10, where reloginSchedule sees the first attempt.
    for (int tick = 0; tick < ticks; ++tick) {
        QCoreApplication::processEvents();
        if (app()->isReloginRunning())
            app()->reloginTick();
    }
    // A socket still looking up or connecting is in neither state, so this lets an attempt settle.
    // The result of the wait is dropped because the state itself is tested next.
    CommonSocket *socket = app()->socket();
    (void)QTest::qWaitFor([socket] {
        return socket->state() == QAbstractSocket::UnconnectedState
            || socket->state() == QAbstractSocket::ConnectedState;
    });
    if (socket->state() == QAbstractSocket::ConnectedState)
        serverHasCaughtUp(socket, *m_server);
}

void TestVelApplication::initTestCase()
{
    // Answers message boxes without showing them, as a modal box would otherwise hold up the run
    // with nobody there to close it.
    QBaseMessageBox::setAnswerHandler([this](QBaseMessageBox *box) {
        // Offscreen there are no global shortcuts: the first login reports them.
        if (box->text().startsWith(QLatin1String("failed to register")))
            return int(QDialog::Accepted);
        // Recorded after the shortcut boxes have been let through, so that checks for an empty
        // list are not upset by them.
        m_boxes.append({box->text(), box->messageType()});
        return int(QDialog::Accepted);
    });
    m_server = std::make_unique<TestServer>();
    QString error;
    QVERIFY2(m_server->start(&error), qPrintable(error));
    app()->settings()->setNetSetting(QStringLiteral("velmor.test"), QStringLiteral("127.0.0.1"),
                                     false, m_server->messagingPort());
    // Tests step the idle timer and the watchdog themselves.
    VelApplication::Timing timing;
    // An hour outlasts the run, so idleTick and watchdogTick happen only when a test calls them.
    timing.idleMsecs = 3600 * 1000;
    timing.watchdogMsecs = 3600 * 1000;
    // The relogin schedule counts ticks as seconds. At 20 ms a tick, the first attempt, due on
    // tick 10, comes about 200 ms after a drop, so most tests can let the real timer do the work.
    timing.reloginTickMsecs = 20;
    app()->setTiming(timing);
}

void TestVelApplication::trayBeforeLogin()
{
    QSystemTrayIcon *tray = app()->trayIcon();
    app()->setStatusOfTrayIcon(VelApplication::StateAway);
    const qint64 away = tray->icon().cacheKey();
    // An equal cacheKey means the very same icon is set: idle shares the picture of away.
    app()->setStatusOfTrayIcon(VelApplication::StateIdle);
    QCOMPARE(tray->icon().cacheKey(), away);
    // Values outside the known states, above and below, leave the icon as it was.
    app()->setStatusOfTrayIcon(6);
    app()->setStatusOfTrayIcon(-1);
    QCOMPARE(tray->icon().cacheKey(), away);
    app()->setStatusOfTrayIcon(VelApplication::StateOffline);
    QVERIFY(tray->icon().cacheKey() != away);

    // The main window is created by the first login, so a double click before it has nothing to
    // open and must not create one.
    app()->onTrayIconActivated(QSystemTrayIcon::DoubleClick);
    QVERIFY(!app()->mainDialog());

    // Before any login there is nobody to log in as.
    QSignalSpy loginStates(app(), &VelApplication::login_state_changed);
    presenceAction(VelApplication::StateOnline)->trigger();
    presenceAction(VelApplication::StateOffline)->trigger();
    QCoreApplication::processEvents();
    QVERIFY(loginStates.isEmpty());
    QVERIFY(m_server->connectionIds().isEmpty());
    QCOMPARE(app()->socket()->state(), QAbstractSocket::UnconnectedState);
}

void TestVelApplication::loginFailures_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    // With 0 the server judges the account and password itself; any other value is the code it is
    // told to refuse the next login with.
    QTest::addColumn<int>("refusal");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<QString>("text");

    QTest::newRow("nothing answers") << "demo" << "demo123" << 0 << true << "Connection failed";
    QTest::newRow("wrong password") << "demo" << "wrong" << 0 << false << "Invalid Password";
    QTest::newRow("unknown account") << "nobody" << "x" << 0 << false << "Invalid user";
    QTest::newRow("refused client") << "demo" << "demo123" << 226 << false
                                    << "unsupport client version";
}

void TestVelApplication::loginFailures()
{
    QFETCH(QString, account);
    QFETCH(QString, password);
    QFETCH(int, refusal);
    QFETCH(bool, silent);
    QFETCH(QString, text);

    // A port whose accept queue is full neither accepts nor refuses, so the client runs into its
    // own connect timeout. The skip below comes before any setting is changed, so it leaves
    // nothing to restore.
    SilentPort silentPort;
    if (silent) {
        if (!silentPort.open())
            QSKIP("the loopback accept queue never filled up");
        app()->settings()->setNetSetting(QStringLiteral("velmor.test"),
                                         QStringLiteral("127.0.0.1"), false, silentPort.port());
        app()->socket()->setConnectTimeout(300);
    }
    // Runs on every way out, a failed check included; without it the following rows and tests
    // would keep dialling the silent port with a 300 ms limit.
    auto restore = qScopeGuard([this] {
        app()->settings()->setNetSetting(QStringLiteral("velmor.test"),
                                         QStringLiteral("127.0.0.1"), false,
                                         m_server->messagingPort());
        app()->socket()->setConnectTimeout(waitForConnectedMsecs);
    });
    if (refusal)
        m_server->refuseNextLogin(refusal);

    QSignalSpy loginStates(app(), &VelApplication::login_state_changed);
    QElapsedTimer timer;
    timer.start();
    app()->login(account, password, false);

    // Two changes are expected, logging in and then failed. The count is waited for, since the
    // answer arrives through the event loop.
    QTRY_COMPARE(loginStates.count(), 2);
    QCOMPARE(loginStates.at(0).at(0).toInt(), int(VelApplication::LoggingIn));
    QCOMPARE(loginStates.at(1).at(0).toInt(), int(VelApplication::LoginFailed));
    QCOMPARE(app()->lastLoginError(), text);
    // Shows that the failure came from the 300 ms timeout and not from a connection refused at
    // once. The 20 ms of slack allow for coarse timers, which may fire up to 5% early, here 15 ms.
    if (silent)
        QVERIFY(timer.elapsed() >= 280);
    QTRY_COMPARE(app()->socket()->state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(app()->userState(), int(VelApplication::StateOffline));
    // A failed login does not use up the first login, and it starts no relogin: that is kept for
    // sessions that were once established.
    QVERIFY(app()->isFirstLogin());
    QVERIFY(!app()->isReloginRunning());
    QVERIFY(m_boxes.isEmpty());
}

void TestVelApplication::folderNamesRefused_data()
{
    QTest::addColumn<QStringList>("ids"); // user id, site id, account key

    QTest::newRow("site id ..") << QStringList{"U1", "..", "key"};
    QTest::newRow("site id with a slash") << QStringList{"U1", "a/b", "key"};
    QTest::newRow("account key with a backslash") << QStringList{"U1", "S1", "a\\b"};
    QTest::newRow("account key with a leading dot") << QStringList{"U1", "S1", ".key"};
    QTest::newRow("account key with ..") << QStringList{"U1", "S1", "x..y"};
    QTest::newRow("empty account key") << QStringList{"U1", "S1", ""};
    // The NUL is added as a QChar because a plain C string would end at it and the row would test
    // only "U1".
    QTest::newRow("user id with NUL") << QStringList{QStringLiteral("U1") + QChar(0) + "x", "S1", "key"};
    QTest::newRow("user id ../..") << QStringList{"../..", "S1", "key"};
}

// Hands a made-up login reply straight to the packet handler, so no server or connection takes
// part. Each row spoils one of the three ids. The reply has to be refused as a whole, before
// anything from it is kept.
void TestVelApplication::folderNamesRefused()
{
    QFETCH(QStringList, ids);

    const QStringList before = QDir(app()->settings()->dataPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    Packet reply(Command::Login);
    reply.setParameters(ids + QStringList{"Name"});
    // The reply also names a cipher, so a cipherType still at 0 further down shows that the
    // refusal came before the cipher was taken over.
    reply.addProperty(QStringLiteral("msgencrypt"), QStringLiteral("1"));
    QSignalSpy loginStates(app(), &VelApplication::login_state_changed);

    app()->onGetPacket(&reply, nullptr);

    // One change only: login() was not called, so there is no LoggingIn ahead of the failure.
    QCOMPARE(loginStates.count(), 1);
    QCOMPARE(loginStates.at(0).at(0).toInt(), int(VelApplication::LoginFailed));
    QVERIFY2(app()->lastLoginError().contains(QLatin1String("invalid")), qPrintable(app()->lastLoginError()));
    QCOMPARE(app()->cipherType(), 0);
    QVERIFY(app()->loginValues().userId.isEmpty());
    QVERIFY(app()->isFirstLogin());
    // The same entries as before the reply, so the refused ids created no folder in the data path.
    QCOMPARE(QDir(app()->settings()->dataPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
}

void TestVelApplication::firstLogin()
{
    QSignalSpy loginStates(app(), &VelApplication::login_state_changed);
    app()->login(QStringLiteral("demo"), QStringLiteral("demo123"), true);
    QTRY_COMPARE(app()->loginState(), int(VelApplication::LoggedIn));
    QCOMPARE(loginStates.count(), 2);
    QCOMPARE(loginStates.at(0).at(0).toInt(), int(VelApplication::LoggingIn));
    QCOMPARE(app()->userState(), int(VelApplication::StateOnline));
    QVERIFY(!app()->isFirstLogin());

    // Right after the login reply, in this order.
    const int id = connection();
    const QStringList expected{"8", "205", "200", "259", "225", "261", "815"};
    QTRY_COMPARE(commandsAfterLogin(id, {8, 205, 200, 259, 225, 261, 815}).mid(0, 7), expected);
    // 815 answers "220": 203 and 500; 500 asks for 400, which asks for 203, 600 and 260.
    QTRY_VERIFY(!sent(Command::GetBrands, id).isEmpty());
    // The user list the group list asks for again goes once the first is
    // written, which a slow machine may not have done yet.
    QStringList all;
    // The list is fetched again on each try and kept in all, so the order checks below work on the
    // same snapshot that met the condition.
    QTRY_VERIFY_WITH_TIMEOUT((all = commandsAfterLogin(id, {203, 260, 400, 500, 600, 815})).count("203") >= 2,
                             scaledMsecs(15000));
    // Each search starts at the request that should have caused the next one, so an earlier copy
    // of a command is not mistaken for the answer. A command that is absent gives -1 and fails its
    // comparison.
    const int sync = all.indexOf("815");
    const int contacts = all.indexOf("500", sync);
    const int groups = all.indexOf("400", contacts);
    QVERIFY(all.indexOf("203", sync) > sync);
    QVERIFY(contacts > sync);
    QVERIFY(groups > contacts);
    QVERIFY(all.indexOf("203", groups) > groups);
    QVERIFY(all.indexOf("600", groups) > groups);
    QVERIFY(all.indexOf("260", groups) > all.indexOf("600", groups));
    QVERIFY(m_server->malformedPackets(id).isEmpty());

    const LoginValues &login = app()->loginValues();
    QCOMPARE(login.userId, QStringLiteral("U00001"));
    QCOMPARE(login.siteId, QStringLiteral("S10001"));
    QCOMPARE(login.displayName, QStringLiteral("林晓明"));
    QCOMPARE(login.companyName, m_server->company().companyName());
    QCOMPARE(login.webServer, m_server->webBaseUrl());
    QCOMPARE(login.fileServerHost, QStringLiteral("127.0.0.1"));
    QCOMPARE(login.fileServerPort, m_server->filePort());
    QCOMPARE(login.fileServers, QStringList{QStringLiteral("127.0.0.1:%1").arg(m_server->filePort())});
    QCOMPARE(app()->cipherType(), 1);
    QCOMPARE(app()->messageToken(), m_server->messageToken(QStringLiteral("demo")));

    QVERIFY(app()->mainDialog());
    QCOMPARE(app()->mainDialog()->windowTitle(), login.companyName + QStringLiteral("(林晓明)"));
    // The pair of checks shows that the password is compared with regard to case.
    QVERIFY(app()->checkPassword(QStringLiteral("demo123")));
    QVERIFY(!app()->checkPassword(QStringLiteral("DEMO123")));
    QVERIFY(app()->savePassword());
    QVERIFY(!app()->isReloginRunning());
    // Groups of 8, 4, 4, 4 and 12 upper-case hex digits without braces, 36 characters with the
    // hyphens. addContactByInvitation expects an id of that length in the invitation.
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$"))
                .match(VelApplication::createUuid()).hasMatch());

    // The session stays up: the server still answers presence changes.
    const int changes = sent(Command::ChangeStatus).size();
    app()->socket()->addCmdChgChangeStatus(VelApplication::StateOnline);
    QTRY_COMPARE(sent(Command::ChangeStatus).size(), changes + 1);
}

void TestVelApplication::settingsFiles()
{
    const QString config = m_home + QStringLiteral("/.config/Sorkel/");
    QVERIFY(QFile::exists(config + QStringLiteral("NetworkSettings.conf")));
    QSettings network(config + QStringLiteral("NetworkSettings.conf"), QSettings::IniFormat);
    QCOMPARE(network.value(QStringLiteral("currentHostPort")).toInt(), int(m_server->messagingPort()));

    const QString data = m_home + QStringLiteral("/Documents/Sorkel/Data");
    QCOMPARE(app()->settings()->dataPath(), data);
    {
        // A named connection leaves the application's own ones alone. The inner block matters: Qt
        // wants every QSqlDatabase and QSqlQuery on a connection gone before removeDatabase is
        // called on its name.
        QSqlDatabase accounts = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        accounts.setDatabaseName(data + QStringLiteral("/data.db"));
        QVERIFY(accounts.open());
        QSqlQuery query(accounts);
        QVERIFY(query.exec(QStringLiteral("SELECT Name, Password, SavePasswd FROM User_Setting")));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toString(), QStringLiteral("demo"));
        QVERIFY(!query.value(1).toString().isEmpty());
        QVERIFY(!query.value(1).toString().contains(QLatin1String("demo123")));
        QCOMPARE(query.value(2).toString(), QStringLiteral("true"));
        // Exactly one row, although loginFailures also tried the account "nobody": a failed login
        // is not stored.
        QVERIFY(!query.next());
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));

    // Site id and account key become folder names in this path, which is why folderNamesRefused
    // turns away separators and dots in them.
    const QString user = QStringLiteral("%1/S10001/User/%2").arg(data, app()->loginValues().accountKey);
    QVERIFY(QFile::exists(user + QStringLiteral("/data.db")));
    // Written on request here, so the check does not depend on when the program would save by
    // itself.
    app()->settings()->saveDataSetting();
    QVERIFY(QFile::exists(user + QStringLiteral("/data.ini")));
    QVERIFY(QFile::exists(config + QStringLiteral("SystemSettings.conf")));
}

void TestVelApplication::userConfig_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("ownUser");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("list"); // empty: the stored list stays
    QTest::addColumn<int>("flag");

    // The body holds the ids on its first line, each closed by a semicolon, and the flag on the
    // second: "u1;u2;", line break, "1" gives the list u1, u2 and the flag 1.
    QTest::newRow("two users") << "contact" << true << QByteArray("u1;u2;\r\n1")
                               << QStringList{"u1", "u2"} << 1;
    QTest::newRow("reminders on") << "contact" << true << QByteArray("u3;u4;\r\n0")
                                  << QStringList{"u3", "u4"} << 0;
    // The expected list holds one empty string and so is not empty itself. That sets this row
    // apart from the last two, whose empty list means that the stored values stay.
    QTest::newRow("empty") << "contact" << true << QByteArray() << QStringList{""} << 0;
    // Without a line break the whole body serves as both list and flag, hence "7" and 7.
    QTest::newRow("no separator") << "contact" << true << QByteArray("7") << QStringList{"7"} << 7;
    // Only the empty piece after the last semicolon is dropped; the one in the middle stays. A
    // bare line feed and a space before the flag are accepted as well.
    QTest::newRow("empty entry kept") << "contact" << true << QByteArray("a;;b;\n 2")
                                      << QStringList{"a", "", "b"} << 2;
    // The length is given because the constructor would otherwise stop at the zero byte and the
    // bytes after it would not be in the body. Reading ends at that byte, leaving u9 and the flag
    // 3.
    QTest::newRow("cut at zero byte") << "contact" << true << QByteArray("u9;\r\n3\0u8;5", 10)
                                      << QStringList{"u9"} << 3;
    // A reply about somebody else, or under another key in the next row, must not touch the user's
    // own list.
    QTest::newRow("another user") << "contact" << false << QByteArray("x;\r\n1")
                                  << QStringList() << 0;
    QTest::newRow("another key") << "other" << true << QByteArray("x;\r\n1")
                                 << QStringList() << 0;
}

void TestVelApplication::userConfig()
{
    QFETCH(QString, key);
    QFETCH(bool, ownUser);
    QFETCH(QByteArray, body);
    QFETCH(QStringList, list);
    QFETCH(int, flag);

    const QStringList storedList = app()->onlineReminderList();
    const int storedFlag = app()->onlineReminderFlag();
    Packet reply(Command::GetUserConfig);
    reply.setParameters({key, ownUser ? app()->loginValues().userId : QStringLiteral("U00002")});
    reply.setBody(body);
    app()->onGetPacket(&reply, nullptr);
    QCOMPARE(app()->onlineReminderList(), list.isEmpty() ? storedList : list);
    QCOMPARE(app()->onlineReminderFlag(), list.isEmpty() ? storedFlag : flag);
    // The last one the list names is reminded of coming online while the
    // flag is 0; nobody else is.
    const QString watched = app()->onlineReminderList().constLast();
    QSignalSpy reminded(app()->dataManager(), &DataManager::onlineReminder);
    // U00003 stands in none of the lists and shows that an unlisted colleague brings no reminder.
    for (const QString &id : {watched, QStringLiteral("U00003")}) {
        if (id.isEmpty())
            continue;
        // Online first, then offline again, so that the next row once more sees a change to
        // online. Of the two, only the first may remind.
        for (const char *state : {"1", "0"}) {
            Packet presence(Command::PresenceChanged);
            presence.setParameters({QString::fromLatin1(state), id, QStringLiteral("S10001"), id, QStringLiteral("1")});
            app()->onGetPacket(&presence, nullptr);
        }
        QCoreApplication::processEvents();
    }
    // With u3, u4 and flag 0 the watched u4 gives one reminder; with flag 1 there is none, and
    // none for the empty entry of the "empty" row, which the loop skips.
    QCOMPARE(reminded.count(), app()->onlineReminderFlag() == 0 && !watched.isEmpty() ? 1 : 0);

    // A stored configuration is read back.
    const int asked = sent(Command::GetUserConfig).size();
    // The confirmation that a configuration was stored makes the client ask for it again, but only
    // for its own user and the key "contact".
    Packet stored(Command::SetUserConfig);
    stored.setParameters({key, ownUser ? app()->loginValues().userId : QStringLiteral("U00002")});
    app()->onGetPacket(&stored, nullptr);
    const bool asksAgain = key == QLatin1String("contact") && ownUser;
    if (asksAgain) {
        // The server's answer replaces the list.
        QSignalSpy read(app()->socket(), &CommonSocket::getPacket);
        QTRY_COMPARE(sent(Command::GetUserConfig).size(), asked + 1);
        QTRY_VERIFY(!read.isEmpty());
    } else {
        // That nothing was sent can be judged only once the server has read all the client wrote;
        // checked sooner, a wrong request could still be on its way.
        QVERIFY(serverHasCaughtUp(app()->socket(), *m_server));
        QCOMPARE(sent(Command::GetUserConfig).size(), asked);
    }
}

void TestVelApplication::keepAlive()
{
    const int before = sent(Command::KeepAlive).size();
    app()->socket()->setKeepAliveInterval(40);
    auto restore = qScopeGuard([] { app()->socket()->setKeepAliveInterval(20000); });
    QElapsedTimer timer;
    timer.start();
    QTRY_VERIFY(sent(Command::KeepAlive).size() >= before + 3);
    // Three intervals of 40 ms, each allowed the 5% a coarse timer may come early: 3 times 38 is
    // 114 ms. Less would mean that the new interval is not kept.
    QVERIFY2(timer.elapsed() >= 3 * 38, qPrintable(QString::number(timer.elapsed())));
}

void TestVelApplication::presenceFromTray()
{
    const int changes = sent(Command::ChangeStatus).size();
    presenceAction(VelApplication::StateBusy)->trigger();
    // The state follows the server's answer, not the click.
    QCOMPARE(app()->userState(), int(VelApplication::StateOnline));
    QTRY_COMPARE(app()->userState(), int(VelApplication::StateBusy));
    // One click, one request: this counts only what was sent after the click.
    QCOMPARE(sent(Command::ChangeStatus).mid(changes).size(), 1);
    QCOMPARE(sent(Command::ChangeStatus).last().parameterAt(0), QStringLiteral("3"));
    QCOMPARE(app()->mainDialog()->userState(), int(VelApplication::StateBusy));

    presenceAction(VelApplication::StateOnline)->trigger();
    QTRY_COMPARE(app()->userState(), int(VelApplication::StateOnline));
}

void TestVelApplication::idleness()
{
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // With the default 15 minutes the tick that reaches 910 s turns the user away.
    QCOMPARE(app()->settings()->autoLeaveMinutes(), 15);
    // The server's presence answers as the client reads them.
    int answers = 0;
    const QMetaObject::Connection counting =
        connect(app()->socket(), &CommonSocket::getPacket, this, [&answers](Packet *packet) {
            if (packet->command() == ushort(Command::ChangeStatus))
                ++answers;
        });
    // The lambda writes to the local counter by reference, so it has to be disconnected before
    // this function returns, also after a failed check.
    auto stopCounting = qScopeGuard([counting] { QObject::disconnect(counting); });
    // Input sets the idle count back to zero, giving the ticks below a known start.
    QTest::keyClick(window.windowHandle(), Qt::Key_A);
    const int changes = sent(Command::ChangeStatus).size();
    // A tick counts as 10 s. Ninety make 900 s, exactly the 15 minutes, and the user is still
    // online; the 91st makes 910 s and passes the limit.
    for (int i = 0; i < 90; ++i)
        app()->idleTick();
    QCOMPARE(app()->userState(), int(VelApplication::StateOnline));
    app()->idleTick();
    QCOMPARE(app()->userState(), int(VelApplication::StateIdle));
    QTRY_COMPARE(sent(Command::ChangeStatus).size(), changes + 1);
    QCOMPARE(sent(Command::ChangeStatus).last().parameterAt(0), QStringLiteral("4"));

    // Any input brings the user back.
    QTest::keyClick(window.windowHandle(), Qt::Key_B);
    // Compared without waiting: idleness and the return from it change the state at once, unlike a
    // choice in the tray menu, which waits for the server's answer.
    QCOMPARE(app()->userState(), int(VelApplication::StateOnline));
    QTRY_COMPARE(sent(Command::ChangeStatus).size(), changes + 2);
    QCOMPARE(sent(Command::ChangeStatus).last().parameterAt(0), QStringLiteral("1"));

    // While online, input only resets the count.
    QTest::mouseMove(window.windowHandle(), QPoint(5, 5));
    // Needed before checking that the mouse move caused no request.
    QVERIFY(serverHasCaughtUp(app()->socket(), *m_server));
    QCOMPARE(sent(Command::ChangeStatus).size(), changes + 2);

    // With 0 minutes the first tick is enough.
    app()->settings()->setAutoLeaveMinutes(0);
    auto restore = qScopeGuard([] { app()->settings()->setAutoLeaveMinutes(15); });
    app()->idleTick();
    QCOMPARE(app()->userState(), int(VelApplication::StateIdle));
    QTRY_COMPARE(sent(Command::ChangeStatus).size(), changes + 3);
    // Idle, online and idle again make three answers so far. Waiting for each one keeps a late
    // answer from arriving in the middle of the next step.
    QTRY_COMPARE(answers, 3);
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(app()->userState(), int(VelApplication::StateOnline));
    QTRY_COMPARE(sent(Command::ChangeStatus).size(), changes + 4);
    QTRY_COMPARE(answers, 4);
    QCOMPARE(app()->userState(), int(VelApplication::StateOnline));

    // Input before the server's answer: that answer is to an older request
    // and must not flip the presence back to idle for a moment.
    QSignalSpy states(app(), &VelApplication::user_state_changed);
    // The tick and the click follow each other with no wait between, so both requests are out
    // before either answer is read. The answers then bring the count from 4 to 6.
    app()->idleTick();
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
    QTRY_COMPARE(answers, 6);
    QCOMPARE(app()->userState(), int(VelApplication::StateOnline));
    // A third change here would be the late answer to the idle request taking effect.
    QCOMPARE(states.size(), 2);
    QCOMPARE(states.at(0).at(0).toInt(), int(VelApplication::StateIdle));
    QCOMPARE(states.at(1).at(0).toInt(), int(VelApplication::StateOnline));
}

void TestVelApplication::addContactDirect()
{
    // Bit 0x400 decides how a contact is added: without it the request goes out directly, with it
    // a dialog asks for an invitation first. The login values must lack it here.
    QVERIFY(!(app()->loginValues().featureFlags & 0x400));
    const int adds = sent(Command::ContactAdd).size();
    app()->addContact(QStringLiteral("U00002"), QString(), nullptr);
    QVERIFY(!QApplication::activeModalWidget());
    QTRY_COMPARE(sent(Command::ContactAdd).size(), adds + 1);
    QCOMPARE(sent(Command::ContactAdd).last().parameterAt(0), QStringLiteral("U00002"));
}

void TestVelApplication::watchdogDropsAfterSleep()
{
    // A clock behind the last tick never counts as sleep: the first tick
    // starts from a known time however long the earlier cases took.
    QDateTime now = QDateTime::currentDateTime().addSecs(-3600);
    app()->setClock([&now] { return now; });
    // The clock refers to this frame: it must not outlive a failed check.
    auto realClock = qScopeGuard([] { app()->setClock({}); });
    const int before = connection();

    app()->watchdogTick();
    // A gap of 40 s between two ticks is still taken for a slow timer and the connection stays.
    // The 41 s further down count as sleep, so the two steps pin the limit from both sides.
    now = now.addSecs(40);
    app()->watchdogTick();
    QCoreApplication::processEvents();
    QCOMPARE(app()->socket()->state(), QAbstractSocket::ConnectedState);

    now = now.addSecs(41);
    app()->watchdogTick();
    QTRY_COMPARE(app()->userState(), int(VelApplication::StateOffline));
    QCOMPARE(app()->stateBeforeDrop(), int(VelApplication::StateOnline));
    QVERIFY(app()->isSystemOnline());
    // The real clock comes back here by hand, ahead of the waits for the relogin, which leaves the
    // guard nothing to do.
    realClock.dismiss();
    app()->setClock({});

    // The relogin comes on the (shortened) schedule and sends the relogin requests.
    QTRY_VERIFY(connection() != before);
    QTRY_COMPARE(app()->userState(), int(VelApplication::StateOnline));
    // (The 400 reply asks for 600 once more later.)
    QTRY_COMPARE(commandsAfterLogin(connection(), {8, 769, 259, 600, 815}).mid(0, 5),
                 (QStringList{"8", "769", "259", "600", "815"}));
    // The first presence request on the new connection carries the state from before the drop,
    // here online.
    QCOMPARE(sent(Command::ChangeStatus).first().parameterAt(0), QStringLiteral("1"));
}

void TestVelApplication::reloginRestoresPresence()
{
    presenceAction(VelApplication::StateBusy)->trigger();
    QTRY_COMPARE(app()->userState(), int(VelApplication::StateBusy));
    MainDialog *panel = app()->mainDialog();
    const int before = connection();
    // The next login hands out the invitation flag.
    m_server->company().account(QStringLiteral("demo"))->featureFlags = 0x400;

    QSignalSpy states(app(), &VelApplication::user_state_changed);
    m_server->closeConnection(before);
    QTRY_COMPARE(app()->userState(), int(VelApplication::StateOffline));
    QCOMPARE(app()->stateBeforeDrop(), int(VelApplication::StateBusy));
    QVERIFY(app()->isReloginRunning());

    QTRY_VERIFY(connection() != before);
    QTRY_COMPARE(app()->userState(), int(VelApplication::StateBusy));
    // Offline at the drop, online with the login, then busy when the server has answered the
    // request that restores it.
    QCOMPARE(states.count(), 3);
    QCOMPARE(states.at(0).at(0).toInt(), int(VelApplication::StateOffline));
    QCOMPARE(states.at(1).at(0).toInt(), int(VelApplication::StateOnline));
    QCOMPARE(states.at(2).at(0).toInt(), int(VelApplication::StateBusy));
    const int id = connection();
    // The wanted set also names 205, 200, 225 and 261 from the first login. Were one of them sent
    // among the first five, the comparison would fail.
    QTRY_COMPARE(commandsAfterLogin(id, {8, 769, 259, 600, 815, 205, 200, 225, 261}).mid(0, 5),
                 (QStringList{"8", "769", "259", "600", "815"}));
    // Organization, user configuration and faces were fetched at the first login and are not asked
    // for again.
    QVERIFY(sent(Command::GetOrganization, id).isEmpty());
    QVERIFY(sent(Command::GetUserConfig, id).isEmpty());
    QVERIFY(sent(Command::GetFaces, id).isEmpty());
    QCOMPARE(sent(Command::ChangeStatus, id).first().parameterAt(0), QStringLiteral("3"));
    // The same object as before the drop: a relogin goes on with the open window and builds no
    // second one.
    QCOMPARE(app()->mainDialog(), panel);
    QVERIFY(!app()->isReloginRunning());
    QVERIFY(m_boxes.isEmpty());

    presenceAction(VelApplication::StateOnline)->trigger();
    QTRY_COMPARE(app()->userState(), int(VelApplication::StateOnline));
}

void TestVelApplication::unansweredReloginGoesOn()
{
    VelApplication::Timing timing = app()->timing();
    const int oldWait = timing.loginReplyMsecs;
    timing.loginReplyMsecs = 200;
    app()->setTiming(timing);

    // Counts over all connections, since each relogin opens one of its own and the present
    // connection would show only its own login.
    const auto loginsSent = [this] {
        int n = 0;
        for (int id : m_server->connectionIds())
            n += sent(Command::Login, id).size();
        return n;
    };
    const int before = connection();
    const int logins = loginsSent();
    // Leaves one login without a reply while its connection stays open, so only the reply limit,
    // set to 200 ms above, can end the attempt.
    m_server->replyMissing(Command::Login, 1);
    m_server->closeConnection(before);
    QTRY_COMPARE(app()->userState(), int(VelApplication::StateOffline));

    // The first relogin connects but is never answered: it is given up and
    // the schedule brings a second one, which is.
    QTRY_COMPARE_WITH_TIMEOUT(app()->userState(), int(VelApplication::StateOnline), scaledMsecs(5000));
    // The unanswered login and the one that succeeded, no more: giving up one attempt must not
    // start two.
    QCOMPARE(loginsSent(), logins + 2);
    QVERIFY(!app()->isReloginRunning());

    timing.loginReplyMsecs = oldWait;
    app()->setTiming(timing);
}

void TestVelApplication::addContactByInvitation()
{
    // The flag came with the logins since reloginRestoresPresence. Taking it from the account on
    // the next line affects later logins only; this session keeps its copy.
    QVERIFY(app()->loginValues().featureFlags & 0x400);
    m_server->company().account(QStringLiteral("demo"))->featureFlags = 0;
    const int invites = sent(Command::FriendInvite).size();
    const int adds = sent(Command::ContactAdd).size();

    // Armed first, because addContact may not return before its dialog is closed.
    answerNextDialog(false);
    app()->addContact(QStringLiteral("U00002"), QStringLiteral("cat1"), nullptr);
    // Declined before the next one opens, so that it answers only its own.
    QTRY_VERIFY(!QApplication::activeModalWidget());
    // Declining must send nothing, which holds only once the server has read all there is.
    QVERIFY(serverHasCaughtUp(app()->socket(), *m_server));
    QCOMPARE(sent(Command::FriendInvite).size(), invites);

    // The dialog offers the user's own categories; the one asked for is chosen.
    ContactsManager *contacts = app()->dataManager()->contactsManager();
    // lastKey needs a map that is not empty, so the categories have to have arrived.
    QTRY_VERIFY(!contacts->categoryMap().isEmpty());
    const QString category = contacts->categoryMap().lastKey();
    answerNextDialog(true);
    app()->addContact(QStringLiteral("U00002"), category, nullptr);
    QTRY_COMPARE(sent(Command::FriendInvite).size(), invites + 1);
    const Packet invite = sent(Command::FriendInvite).last();
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F-]{36}$")).match(invite.parameterAt(0)).hasMatch());
    QCOMPARE(invite.parameterAt(1), QStringLiteral("U00002"));
    QCOMPARE(QString::fromUtf8(invite.property(QStringLiteral("groupid"))), category);
    QCOMPARE(QString::fromUtf8(invite.property(QStringLiteral("desc"))), QStringLiteral("I'm 林晓明"));
    // The invitation takes the place of the direct request; both together would add the contact
    // twice over.
    QCOMPARE(sent(Command::ContactAdd).size(), adds);
}

void TestVelApplication::networkGoesAndComesBack()
{
    ensureLoggedIn();
    const int before = connection();
    app()->setOnlineCheck([] { return false; });
    auto restore = qScopeGuard([] { app()->setOnlineCheck({}); });

    // Offline: the connection goes and nothing tries to log in.
    app()->onNetWorkStateChange(false);
    QTRY_COMPARE(app()->userState(), int(VelApplication::StateOffline));
    QCOMPARE(app()->stateBeforeDrop(), int(VelApplication::StateOnline));
    QVERIFY(!app()->isReloginRunning());
    // Enough ticks for a first attempt if a relogin were running, so an unchanged connection shows
    // that nothing tried.
    runReloginTicks(15);
    QCOMPARE(connection(), before);

    // Online again: at once.
    app()->setOnlineCheck({});
    app()->onNetWorkStateChange(true);
    // Checked without waiting: the call itself logs in and returns with the socket already
    // connected, not on a later tick of the schedule.
    QCOMPARE(app()->socket()->state(), QAbstractSocket::ConnectedState);
    QTRY_COMPARE(app()->userState(), int(VelApplication::StateOnline));
    QVERIFY(connection() != before);
}

void TestVelApplication::reloginRefused_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("goesOn");

    // A server error may pass, so the schedule goes on. A wrong password or a locked account would
    // be refused again each time, so those two end it.
    QTest::newRow("server error") << 500 << true;
    QTest::newRow("wrong password") << 208 << false;
    QTest::newRow("locked account") << 263 << false;
}

void TestVelApplication::reloginRefused()
{
    QFETCH(int, code);
    QFETCH(bool, goesOn);

    ensureLoggedIn();
    // Closed connections stay in this count, which makes it a tally of attempts: two more when the
    // schedule goes on after the refusal, one more when it stops.
    const int connections = m_server->connectionIds().size();
    m_server->refuseNextLogin(code);
    m_server->closeConnection(connection());

    QTRY_COMPARE(app()->lastLoginError(), CommonSocket::getErrorString(code));
    QCOMPARE(app()->loginState(), int(VelApplication::LoginFailed));
    if (goesOn) {
        QTRY_COMPARE(app()->loginState(), int(VelApplication::LoggedIn));
        QTRY_COMPARE(app()->userState(), int(VelApplication::StateOnline));
        QCOMPARE(m_server->connectionIds().size(), connections + 2);
        return;
    }
    QTRY_VERIFY(!app()->isReloginRunning());
    // Offline as the remembered state means there is no presence to restore, so neither the
    // schedule nor a returning network logs in again.
    QCOMPARE(app()->stateBeforeDrop(), int(VelApplication::StateOffline));
    runReloginTicks(15);
    QCOMPARE(m_server->connectionIds().size(), connections + 1);
    QCOMPARE(app()->userState(), int(VelApplication::StateOffline));
    // The account stays remembered: choosing a presence logs in again.
    ensureLoggedIn();
}

void TestVelApplication::forcedLogout_data()
{
    QTest::addColumn<int>("command"); // pushed, or ChangeStatus as the answer to "Offline"
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("loggedOut");
    QTest::addColumn<bool>("message");

    QTest::newRow("810 reason 1") << int(Command::LoggedInElsewhere) << "1" << true << true;
    QTest::newRow("810 reason 2") << int(Command::LoggedInElsewhere) << "2" << true << true;
    QTest::newRow("810 reason 3") << int(Command::LoggedInElsewhere) << "3" << true << true;
    // Reasons 4 and 0 are read and ignored: the session stays up and no box appears.
    QTest::newRow("810 reason 4") << int(Command::LoggedInElsewhere) << "4" << false << false;
    QTest::newRow("810 reason 0") << int(Command::LoggedInElsewhere) << "0" << false << false;
    QTest::newRow("769 offline") << int(Command::ChangeStatus) << "0" << true << false;
}

void TestVelApplication::forcedLogout()
{
    QFETCH(int, command);
    QFETCH(QString, reason);
    QFETCH(bool, loggedOut);
    QFETCH(bool, message);

    ensureLoggedIn();
    m_boxes.clear();
    const int connections = m_server->connectionIds().size();
    // Set up before the push is sent, so that its arrival cannot be missed.
    AnswerWatch pushes(app()->socket(), Command::LoggedInElsewhere);
    if (Command(command) == Command::LoggedInElsewhere) {
        Packet push(Command::LoggedInElsewhere);
        push.setParameters({reason});
        m_server->push(connection(), push);
    } else {
        presenceAction(VelApplication::StateOffline)->trigger();
    }

    if (!loggedOut) {
        // An ignored push leaves no trace in the state, so the test first makes sure that the
        // client has read it.
        QVERIFY(pushes.wait());
        QCoreApplication::processEvents();
        QCOMPARE(app()->userState(), int(VelApplication::StateOnline));
        QCOMPARE(app()->socket()->state(), QAbstractSocket::ConnectedState);
        QVERIFY(m_boxes.isEmpty());
        return;
    }
    QTRY_COMPARE(app()->socket()->state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(app()->userState(), int(VelApplication::StateOffline));
    // A forced logout is treated like a chosen Offline: with a presence remembered, the client
    // would log in again and push out the other device in turn.
    QCOMPARE(app()->stateBeforeDrop(), int(VelApplication::StateOffline));
    QVERIFY(!app()->isReloginRunning());
    runReloginTicks(15);
    // No new connection after 15 ticks, so the logout is final until the user acts.
    QCOMPARE(m_server->connectionIds().size(), connections);
    if (message) {
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(m_boxes.first().first, QStringLiteral("Your account was logged in from another device."));
        QCOMPARE(m_boxes.first().second, int(QBaseMessageBox::warn));
    } else {
        QVERIFY(m_boxes.isEmpty());
    }
}

void TestVelApplication::cipherTypes_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("type");

    QTest::newRow("AES") << "demo" << "demo123" << 1;
    QTest::newRow("SM4") << "sm4" << "sm4pass" << 2;
}

void TestVelApplication::cipherTypes()
{
    QFETCH(QString, account);
    QFETCH(QString, password);
    QFETCH(int, type);

    goOffline();
    // Another account logs in from a fresh start (switching user restarts the
    // program), whose first packet is enciphered with nothing yet.
    if (account != app()->account())
        CipherContext::set(0, QByteArray());
    app()->login(account, password, false);
    QTRY_COMPARE(app()->loginState(), int(VelApplication::LoggedIn));
    QCOMPARE(app()->cipherType(), type);
    QCOMPARE(app()->messageToken(), m_server->messageToken(account));

    // An enciphered request and its enciphered reply.
    presenceAction(VelApplication::StateBusy)->trigger();
    QTRY_COMPARE(app()->userState(), int(VelApplication::StateBusy));

    const int id = connection();
    QVERIFY(m_server->malformedPackets(id).isEmpty());
    const QList<Packet> packets = m_server->receivedPackets(id);
    int enciphered = 0;
    // The first packet is the login, sent before the reply that sets the session's cipher, so it
    // is left out. All later ones must be plain or of the new type; a type left over from the
    // session before would fail here.
    for (const Packet &packet : packets.mid(1)) {
        QVERIFY(packet.cipherType() == 0 || packet.cipherType() == type);
        enciphered += packet.cipherType() == type;
    }
    // Without this the loop would also pass if every packet had gone out plain.
    QVERIFY(enciphered > 0);
}

void TestVelApplication::passwordsNeverLogged()
{
    // Static because a Qt message handler is a plain function pointer, so the lambda below can
    // capture nothing. It outlives the call and is therefore emptied first.
    static QStringList messages;
    messages.clear();
    // Everything the client may say; the test server's own traffic log is not the client's.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true\nvel.testserver.debug=false"));
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &context, const QString &message) {
            if (qstrcmp(context.category, "vel.testserver") != 0)
                messages.append(message);
        });
    // Puts the former handler and the default rules back on every way out, so later tests log as
    // before.
    auto restore = qScopeGuard([previous] {
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
    });

    goOffline();
    CipherContext::set(0, QByteArray());
    app()->login(QStringLiteral("demo"), QStringLiteral("Secret-7x9"), false);
    QTRY_COMPARE(app()->loginState(), int(VelApplication::LoginFailed));
    app()->login(QStringLiteral("demo"), QStringLiteral("demo123"), false);
    QTRY_COMPARE(app()->loginState(), int(VelApplication::LoggedIn));
    // The cut line adds the third way a password is used: after a refused login and an accepted
    // one, the relogin sends the remembered one without the user typing it.
    const int before = connection();
    m_server->closeConnection(before);
    QTRY_VERIFY(connection() != before);
    QTRY_COMPARE(app()->userState(), int(VelApplication::StateOnline));

    for (const QString &message : qAsConst(messages)) {
        QVERIFY2(!message.contains(QLatin1String("Secret-7x9")), qPrintable(message));
        QVERIFY2(!message.contains(QLatin1String("demo123")), qPrintable(message));
    }
}

void TestVelApplication::serverMapInfo()
{
    goOffline();
    TestServer::Options options;
    options.serverMapInfo = true;
    TestServer mapped(options);
    QVERIFY(mapped.start());
    // Declared after the second server and so run before that is destroyed: the client says
    // goodbye to it first, and only then do the settings point back to the shared server.
    auto restore = qScopeGuard([this] {
        goOffline();
        app()->settings()->setNetSetting(QStringLiteral("velmor.test"), QStringLiteral("127.0.0.1"),
                                         false, m_server->messagingPort());
        CipherContext::set(0, QByteArray());
    });
    app()->settings()->setNetSetting(QStringLiteral("velmor.test"), QStringLiteral("127.0.0.1"),
                                     false, mapped.messagingPort());
    // The second server knows nothing of the earlier session's cipher, so the first packet has to
    // go out as from a fresh start.
    CipherContext::set(0, QByteArray());

    app()->login(QStringLiteral("demo"), QStringLiteral("demo123"), false);
    QTRY_COMPARE(app()->loginState(), int(VelApplication::LoggedIn));
    // The map's first entry is for another login server.
    QCOMPARE(app()->loginValues().webServer, mapped.webBaseUrl());
    QCOMPARE(app()->loginValues().fileServerHost, QStringLiteral("127.0.0.1"));
    QCOMPARE(app()->loginValues().fileServerPort, mapped.filePort());
    // Every file server of the map is one a message may name.
    QCOMPARE(app()->loginValues().fileServers,
             QStringList({QStringLiteral("127.0.0.1:%1").arg(mapped.filePort()), QStringLiteral("10.0.0.1:6667")}));
}

void TestVelApplication::reloginSchedule()
{
    // Ticks are stepped here; the real timer never fires.
    VelApplication::Timing timing = app()->timing();
    timing.reloginTickMsecs = 3600 * 1000;
    app()->setTiming(timing);
    ensureLoggedIn();

    // Destroying the server cuts the line and leaves its port closed, so each attempt below fails.
    // No test that needs the server can follow this one.
    m_server.reset();
    QTRY_COMPARE(app()->userState(), int(VelApplication::StateOffline));
    QVERIFY(app()->isReloginRunning());
    // Nine ticks bring the countdown to 0 and the tenth makes the attempt, which is the first
    // number in the list below.
    QCOMPARE(app()->reloginCountdown(), 9);

    QSignalSpy failures(app(), &VelApplication::login_state_changed);
    QList<int> attempts;
    for (int tick = 1; tick <= 600; ++tick) {
        const int before = failures.count();
        // A tick that attempts a login emits its state changes within the call, as no event loop
        // runs here, so a higher count marks this tick as an attempt.
        app()->reloginTick();
        if (failures.count() > before)
            attempts.append(tick);
    }
    // 10 s after the drop, then 11 s apart; after the 10th, 11th and 12th
    // failures 31, 61 and 91 s; then 121 s.
    const QList<int> expected{10, 21, 32, 43, 54, 65, 76, 87, 98, 109, 140, 201, 292, 413, 534};
    // The tenth attempt falls on 10 + 9 * 11 = 109. Then 109 + 31 = 140, 140 + 61 = 201, 201 + 91
    // = 292, and from there 121 each time: 413 and 534. The next, 655, lies beyond the 600 ticks.
    QCOMPARE(attempts, expected);
    QCOMPARE(app()->lastLoginError(), QStringLiteral("Connection failed"));

    // Choosing "Offline" meanwhile ends the relogins, also when the network returns.
    presenceAction(VelApplication::StateOffline)->trigger();
    QVERIFY(!app()->isReloginRunning());
    QCOMPARE(app()->stateBeforeDrop(), int(VelApplication::StateOffline));
    const int before = failures.count();
    // The same call logged in at once in networkGoesAndComesBack; here the remembered Offline
    // holds it back.
    app()->onNetWorkStateChange(true);
    QCOMPARE(failures.count(), before);
}

// Written out instead of using a QTEST macro because the home folder, platform and locale must be
// set before the application exists, and because the application has to be the subclass that
// exposes its ticks.
int main(int argc, char **argv)
{
    // Point every per-user location at a throw-away home before Qt reads them.
    const QString home = useTemporaryHome();
    // A platform chosen by the caller is kept; offscreen is only the default, so the run needs no
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    // Constructed before the test object and so destroyed after it, which lets the test's members
    // still reach the application while they go.
    TestApplication application(argc, argv);
    application.loadData(argc);
    TestVelApplication test(home);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_velapplication.moc"
