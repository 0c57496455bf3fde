/*
 * Feeds hand-built login and status packets straight into a SessionController, then checks the
 * signals it sends out, the LoginValues it fills in and the state it ends in. loginReply() builds
 * the reply, a handle call processes it, and the lambdas connected in record() turn signals into
 * short strings in m_events. Tests compare that list as a whole, so an extra, missing or reordered
 * signal fails them. Where a login is mere set-up, m_events is cleared before the step under test.
 * Socket, settings, login values and session are renewed for each test function and data row; the
 * temporary home lasts the whole run.
 */
#include "Data/appsettings.h"
#include "Network/commonsocket.h"
#include "Network/fieldbounds.h"
#include "Network/loginvalues.h"
#include "Network/packet.h"
#include "Network/sessioncontroller.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <memory>

// The session without widgets: what it announces, and when, is what the
// application wires the directory, the chat engine and the windows to.
class TestSessionController : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void acceptedLoginAnnouncesInOrder();
    void refusedReplyAnnouncesNothing_data();
    void refusedReplyAnnouncesNothing();
    void serverEndsSession_data();
    void serverEndsSession();
    void staleAnswerKeepsNewerPresence_data();
    void staleAnswerKeepsNewerPresence();
    void webServerAddressIsAHostOrNothing_data();
    void webServerAddressIsAHostOrNothing();
    void hugeRoleDocumentIsNotRead();
    void loginKeysAndHostsAreChecked_data();
    void loginKeysAndHostsAreChecked();

private:
    // Builds a reply that is accepted as long as the three arguments are. The refused-reply rows
    // vary just these, so a refusal there can be traced to one of them. Tests add further
    // properties to the returned packet before handing it over.
    static std::unique_ptr<Packet> loginReply(const QString &userId, const QString &siteId,
                                              const QString &accountKey)
    {
        auto reply = std::make_unique<Packet>(Command::Login);
        // Parameters are read by position, so their order matters here; the properties below are
        // looked up by name.
        reply->setParameters({userId, siteId, accountKey, QStringLiteral("Lin")});
        reply->addProperty(QStringLiteral("scname"), QStringLiteral("Acme"));
        // The accepted-login test expects both NoOnlineFirst and InviteContacts to be set from
        // this one value.
        reply->addProperty(QStringLiteral("cflag"), QStringLiteral("1280"));
        reply->addProperty(QStringLiteral("webserver"), QStringLiteral("http://web.test"));
        return reply;
    }
    // Every announcement, in order, with its argument.
    void record()
    {
        // The lambda holds nothing but this and is copied into each connection, so it stays valid
        // after record() returns.
        auto add = [this](const QString &text) { m_events.append(text); };
        SessionController *s = m_session.get();
        // Sender and receiver live in one thread, so the slots run directly inside the emit. When
        // a handle call returns, its signals are already in m_events and no event loop has to run.
        connect(s, &SessionController::loginAccepted, this, [add] { add("accepted"); });
        connect(s, &SessionController::firstLoginDone, this, [add] { add("first"); });
        connect(s, &SessionController::reloggedIn, this, [add] { add("relogged"); });
        connect(s, &SessionController::sessionLost, this, [add] { add("lost"); });
        connect(s, &SessionController::loggedInElsewhere, this, [add] { add("elsewhere"); });
        // States are written as plain numbers: a change to StateAway reads "user 2", one to
        // StateBusy "user 3".
        connect(s, &SessionController::userStateChanged, this, [add](int v) { add(QString("user %1").arg(v)); });
        connect(s, &SessionController::loginStateChanged, this, [add](int v) { add(QString("login %1").arg(v)); });
        connect(s, &SessionController::activityWatchNeeded, this,
                [add](bool on) { add(on ? "watch on" : "watch off"); });
    }

    // Declared first and therefore destroyed last, after the objects that may have used files
    // under it; its destructor removes the folder.
    QTemporaryDir m_home;
    std::unique_ptr<CommonSocket> m_socket;
    std::unique_ptr<AppSettings> m_settings;
    // Held by value and reset by assignment, so the address handed to the session stays the same
    // from test to test.
    LoginValues m_login;
    std::unique_ptr<SessionController> m_session;
    QStringList m_events;
};

void TestSessionController::initTestCase()
{
    // Settings and saved accounts go to a home of their own.
    QVERIFY(m_home.isValid());
    // These must be set before init() builds the first AppSettings. QtTest runs initTestCase()
    // ahead of that, and when the check above fails it runs no test at all, so the real home is
    // not touched.
    qputenv("HOME", QFile::encodeName(m_home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.path() + "/.config"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.path() + "/.local/share"));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(m_home.path() + "/.cache"));
}

void TestSessionController::init()
{
    // Brings back the defaults, so an id or address taken from an earlier reply cannot make a
    // later check pass. The refused-reply test relies on userId starting out empty.
    m_login = LoginValues();
    m_socket = std::make_unique<CommonSocket>();
    m_settings = std::make_unique<AppSettings>(m_login);
    // The session gets plain pointers to the socket, the settings and the login values, so these
    // have to exist before it and outlive it.
    m_session = std::make_unique<SessionController>(m_socket.get(), m_settings.get(), &m_login, nullptr);
    m_events.clear();
    // Connects to the session just built. Connections die with their sender, so this is needed
    // again for each new session.
    record();
}

void TestSessionController::cleanup()
{
    // Reverse order of init(): the session goes first because it was given pointers to the other
    // two.
    m_session.reset();
    m_settings.reset();
    m_socket.reset();
}

void TestSessionController::acceptedLoginAnnouncesInOrder()
{
    const auto first = loginReply(QStringLiteral("U1"), QStringLiteral("S1"), QStringLiteral("K1"));
    // The signals are compared as one ordered list: "accepted" and "first" have to come before the
    // presence change, and "login 1" closes the sequence.
    m_session->handleLoginPacket(first.get(), nullptr);
    // The directory opens the user's data before any request goes out, and the
    // windows hear of the login last, when everything is in place.
    QCOMPARE(m_events, (QStringList{"accepted", "first", "user 1", "watch on", "login 1"}));
    QCOMPARE(m_login.userId, QStringLiteral("U1"));
    QCOMPARE(m_login.siteId, QStringLiteral("S1"));
    QCOMPARE(m_login.companyName, QStringLiteral("Acme"));
    QVERIFY(m_login.hasFeature(LoginValues::NoOnlineFirst));
    QVERIFY(m_login.hasFeature(LoginValues::InviteContacts));
    QCOMPARE(m_login.webServer, QStringLiteral("http://web.test"));
    // This flag decides the next step: once it is false, the same reply leads to reloggedIn
    // instead of firstLoginDone.
    QVERIFY(!m_session->isFirstLogin());

    // A relogin: presence is asked for again, the first-login work is not redone.
    m_events.clear();
    // The very same packet is handled again. The user is already online and watched, so neither
    // "user 1" nor "watch on" is repeated.
    m_session->handleLoginPacket(first.get(), nullptr);
    QCOMPARE(m_events, (QStringList{"accepted", "relogged", "login 1"}));
}

void TestSessionController::refusedReplyAnnouncesNothing_data()
{
    QTest::addColumn<QString>("userId");
    QTest::addColumn<QString>("siteId");
    QTest::addColumn<QString>("accountKey");
    // Each row spoils one of the three values and leaves the other two good, so a missing check
    // shows up under its own row name.
    QTest::newRow("site id leaves the folder") << "U1" << "../S1" << "K1";
    QTest::newRow("account key with a slash") << "U1" << "S1" << "a/b";
    QTest::newRow("hidden user folder") << ".U1" << "S1" << "K1";
    // One character more than LoginId. The row "longest" of the login key test sends exactly
    // LoginId characters and is accepted, so the two rows together pin the limit.
    QTest::newRow("user id past its bound") << QString(FieldBounds::LoginId + 1, QLatin1Char('u')) << "S1" << "K1";
    QTest::newRow("a megabyte of account key") << "U1" << "S1" << QString(1 << 20, QLatin1Char('k'));
}

void TestSessionController::refusedReplyAnnouncesNothing()
{
    QFETCH(QString, userId);
    QFETCH(QString, siteId);
    QFETCH(QString, accountKey);
    const auto reply = loginReply(userId, siteId, accountKey);
    // A refusal has to happen before a value is stored or loginAccepted is sent; the sole signal
    // is the state going to "login 0".
    m_session->handleLoginPacket(reply.get(), nullptr);
    // Nothing opens data under a folder name the server made up.
    QCOMPARE(m_events, (QStringList{"login 0"}));
    QVERIFY(m_login.userId.isEmpty());
    // Still true, so a good reply after this one would count as the first login. The empty
    // stateBeforeDrop below means there is no earlier presence to go back to.
    QVERIFY(m_session->isFirstLogin());
    QVERIFY(!m_session->lastLoginError().isEmpty());
    QCOMPARE(m_session->stateBeforeDrop(), int(SessionController::StateOffline));
}

void TestSessionController::serverEndsSession_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("parameter");
    QTest::addColumn<QStringList>("events");
    // Offline ends the session, hence the extra "lost". Busy in the next row merely changes the
    // presence and stops the activity watch.
    QTest::newRow("set offline") << int(Command::ChangeStatus) << "0"
                                 << QStringList{"user 0", "watch off", "lost"};
    QTest::newRow("set busy") << int(Command::ChangeStatus) << "3" << QStringList{"user 3", "watch off"};
    // Same sequence as being set offline, with "elsewhere" after it. A reason the session does not
    // know, 7 in the last row, changes nothing and sends no signal.
    QTest::newRow("logged in elsewhere") << int(Command::LoggedInElsewhere) << "2"
                                         << QStringList{"user 0", "watch off", "lost", "elsewhere"};
    QTest::newRow("unknown reason") << int(Command::LoggedInElsewhere) << "7" << QStringList();
}

void TestSessionController::serverEndsSession()
{
    QFETCH(int, command);
    QFETCH(QString, parameter);
    QFETCH(QStringList, events);
    const auto reply = loginReply(QStringLiteral("U1"), QStringLiteral("S1"), QStringLiteral("K1"));
    m_session->handleLoginPacket(reply.get(), nullptr);
    // Drops the signals of the set-up login, so that the list holds just what the server's packet
    // causes.
    m_events.clear();

    // Braces are needed: with round ones this line would declare a function taking a ushort named
    // command. The column is a plain int, so the value is cast back to Command below.
    Packet packet{ushort(command)};
    packet.setParameters({parameter});
    if (Command(command) == Command::ChangeStatus)
        m_session->handleChangeStatusPacket(&packet);
    else
        m_session->handleLoggedInElsewherePacket(&packet);
    QCOMPARE(m_events, events);
    // The row names are not consulted; whichever row expects "lost" must also leave nothing for a
    // relogin to restore.
    if (events.contains("lost")) {
        // The server's word holds: no relogin, now or later.
        QCOMPARE(m_session->stateBeforeDrop(), int(SessionController::StateOffline));
        QVERIFY(!m_session->isReloginRunning());
    }
}

void TestSessionController::staleAnswerKeepsNewerPresence_data()
{
    QTest::addColumn<QStringList>("local");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<int>("state");
    // The columns are the local steps, the server's answers in order of arrival, the signals those
    // answers cause, and the final presence. An answer that repeats the presence already shown
    // causes no signal.
    QTest::newRow("answer to the only ask") << QStringList{"idle"} << QStringList{"4"} << QStringList()
                                            << int(SessionController::StateIdle);
    QTest::newRow("server names another state") << QStringList{"idle"} << QStringList{"2"}
                                                << QStringList{"user 2", "watch off"}
                                                << int(SessionController::StateAway);
    // Two requests are open, 4 for idle and then 1 for online. The 4 answers the older one and is
    // passed over, the 1 confirms the newer, so the user stays online without a signal.
    QTest::newRow("input before the idle answer") << QStringList{"idle", "input"} << QStringList{"4", "1"}
                                                  << QStringList() << int(SessionController::StateOnline);
    // After 4 and 1 both requests are answered, so the 3 is a fresh decision by the server and
    // applies.
    QTest::newRow("later choice still applies") << QStringList{"idle", "input"} << QStringList{"4", "1", "3"}
                                                << QStringList{"user 3", "watch off"}
                                                << int(SessionController::StateBusy);
    // Here both requests are still unanswered, yet the 0 takes effect at once instead of being
    // passed over.
    QTest::newRow("offline is never stale") << QStringList{"idle", "input"} << QStringList{"0"}
                                            << QStringList{"user 0", "watch off", "lost"}
                                            << int(SessionController::StateOffline);
}

// Idleness changes the presence before the server answers; an answer to an
// older request must not flip it back for a moment.
void TestSessionController::staleAnswerKeepsNewerPresence()
{
    QFETCH(QStringList, local);
    QFETCH(QStringList, answers);
    QFETCH(QStringList, events);
    QFETCH(int, state);
    const auto reply = loginReply(QStringLiteral("U1"), QStringLiteral("S1"), QStringLiteral("K1"));
    m_session->handleLoginPacket(reply.get(), nullptr);
    // With zero minutes a single idleTick() is enough to turn the user idle, so the test needs no
    // waiting.
    m_settings->setAutoLeaveMinutes(0);
    for (const QString &step : local) {
        if (step == QLatin1String("idle"))
            m_session->idleTick();
        else
            m_session->userActivity();
    }
    // Checked before an answer has been handed in: the local step alone must already have moved
    // the presence.
    QCOMPARE(m_session->userState(), local.last() == QLatin1String("idle") ? int(SessionController::StateIdle)
                                                                          : int(SessionController::StateOnline));
    m_events.clear();

    for (const QString &answer : answers) {
        Packet packet{ushort(Command::ChangeStatus)};
        packet.setParameters({answer});
        m_session->handleChangeStatusPacket(&packet);
    }
    QCOMPARE(m_events, events);
    QCOMPARE(m_session->userState(), state);
}


void TestSessionController::webServerAddressIsAHostOrNothing_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("kept");

    QTest::newRow("name") << "http://web.test" << true;
    QTest::newRow("port and path") << "https://web.test:8443/api" << true;
    QTest::newRow("address") << "http://127.0.0.1:8080" << true;
    // The brackets belong to the URL form of an IPv6 address; the colons inside them must not be
    // taken for the port.
    QTest::newRow("ipv6") << "http://[::1]:8080" << true;
    QTest::newRow("1 MB host") << QStringLiteral("http://%1.example/").arg(QString(1 << 20, QLatin1Char('w')))
                               << false;
    QTest::newRow("longest kept")
        << QStringLiteral("http://web.test/") + QString(FieldBounds::Address - 16, QLatin1Char('p')) << true;
    QTest::newRow("a character longer")
        << QStringLiteral("http://web.test/") + QString(FieldBounds::Address - 15, QLatin1Char('p')) << false;
    // A DNS label may have 63 characters at most, so 64 is the first length to refuse.
    QTest::newRow("label of 64") << QStringLiteral("http://%1.test").arg(QString(64, QLatin1Char('a'))) << false;
    QTest::newRow("space in host") << "http://web test/" << false;
    QTest::newRow("empty label") << "http://web..test/" << false;
    QTest::newRow("no host") << "http:///api" << false;
    QTest::newRow("not http") << "javascript:alert(1)" << false;
    QTest::newRow("file") << "file:///etc/passwd" << false;
}

// The web server's address from either form of the reply: a host, or
// nothing with a line in the log; the login goes on either way.
void TestSessionController::webServerAddressIsAHostOrNothing()
{
    QFETCH(QString, address);
    QFETCH(bool, kept);

    // Both passes use the same session: the plain property arrives as a first login, the server
    // map as a relogin.
    for (const bool mapped : {false, true}) {
        auto reply = loginReply(QStringLiteral("U1"), QStringLiteral("S1"), QStringLiteral("K1"));
        // The reply still carries the good webserver property from loginReply(). The map has to
        // win over it, and a refused map address must give an empty result, not a fall back to
        // that property.
        if (mapped) {
            const QJsonArray map{QJsonObject{{QStringLiteral("login_server"), m_settings->serverAddress()},
                                             {QStringLiteral("web_server"), address},
                                             {QStringLiteral("file_server"), QStringLiteral("files.test:6667")}}};
            reply->addProperty(QStringLiteral("servermapinfo"),
                               QUrl::toPercentEncoding(QString::fromUtf8(QJsonDocument(map).toJson())));
        } else {
            reply->addProperty(QStringLiteral("webserver"), address);
        }
        // ignoreMessage() also fails the test when the warning does not come, so this demands the
        // log line. It has to be set before the packet is handled.
        if (!kept)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^web server address .* refused")));
        // A value from before, so that a refusal has to clear the address and cannot pass by
        // leaving it alone.
        m_login.webServer = QStringLiteral("http://before.test");
        m_session->handleLoginPacket(reply.get(), nullptr);
        QCOMPARE(m_login.webServer, kept ? address : QString());
        QCOMPARE(m_session->loginState(), int(SessionController::LoggedIn));
    }
}

// A role document of megabytes is refused before it is decoded; one of
// the most kept is read as it came.
void TestSessionController::hugeRoleDocumentIsNotRead()
{
    const QString rule = QStringLiteral("<i s1=\"profile_view\" s2=\"15\" s3=\"0\"/>");
    // Padded with spaces to exactly RoleDocument characters. The text is ASCII, so characters and
    // bytes count the same, and the result must match with its padding.
    const QString within = QStringLiteral("<r><g>%1</g></r>").arg(rule).leftJustified(FieldBounds::RoleDocument, ' ');
    Packet reply(Command::Login);
    reply.addProperty(QStringLiteral("roleacexml"), within);
    QCOMPARE(SessionController::roleDocument(reply), within);

    // One byte over the limit, and 31 << 20, which is 32,505,856 bytes. leftJustified() appends x
    // after the valid document, so size is the one reason to refuse it.
    for (const int size : {FieldBounds::RoleDocument + 1, 31 << 20}) {
        Packet huge(Command::Login);
        huge.addProperty(QStringLiteral("roleacexml"), within.leftJustified(size, QLatin1Char('x')));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^role document of \\d+ bytes refused")));
        QCOMPARE(SessionController::roleDocument(huge), QString());
    }
}

void TestSessionController::loginKeysAndHostsAreChecked_data()
{
    QTest::addColumn<QString>("userId");
    QTest::addColumn<QByteArray>("secret");
    QTest::addColumn<QString>("fileServer"); // as the reply names it, and in the server map
    QTest::addColumn<bool>("kept");          // secret and file server taken as sent

    const QString longest(FieldBounds::LoginId, QLatin1Char('u'));
    QTest::newRow("as sent") << "U1" << QByteArray("s3cret") << "files.test" << true;
    // Both values sit exactly on their bounds and are still taken.
    QTest::newRow("longest") << longest << QByteArray(FieldBounds::SessionKey, 's') << "files.test" << true;
    // The user id stays good in the refused rows, since a bad one would stop the login itself.
    QTest::newRow("past the bounds") << "U1" << QByteArray(FieldBounds::SessionKey + 1, 's') << "files test/x" << false;
    QTest::newRow("a megabyte") << "U1" << QByteArray(1 << 20, 's') << QString(1 << 20, QLatin1Char('f')) << false;
}

// Keys and the token are taken whole or not at all, a file server only as a
// host; the login goes on either way.
void TestSessionController::loginKeysAndHostsAreChecked()
{
    QFETCH(QString, userId);
    QFETCH(QByteArray, secret);
    QFETCH(QString, fileServer);
    QFETCH(bool, kept);

    for (const bool mapped : {false, true}) {
        auto reply = loginReply(userId, QStringLiteral("S1"), QStringLiteral("K1"));
        reply->addProperty(QStringLiteral("appsecret"), secret);
        if (mapped) {
            const QJsonArray map{QJsonObject{{QStringLiteral("login_server"), m_settings->serverAddress()},
                                             {QStringLiteral("web_server"), QStringLiteral("http://web.test")},
                                             {QStringLiteral("file_server"), fileServer + QStringLiteral(":6667")}}};
            reply->addProperty(QStringLiteral("servermapinfo"),
                               QUrl::toPercentEncoding(QString::fromUtf8(QJsonDocument(map).toJson())));
        } else {
            reply->addProperty(QStringLiteral("fileserveraddr"), fileServer);
        }
        if (!kept) {
            // The pattern is anchored at both ends: the line gives the length of the secret and
            // has no room for its content.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^login value appsecret of \\d+ bytes not taken$")));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^file server .* refused")));
        }
        m_session->handleLoginPacket(reply.get(), nullptr);
        QCOMPARE(m_session->loginState(), int(SessionController::LoggedIn));
        // A refused secret or file server must not cost the user the login, so state and user id
        // are checked in the refused rows too.
        QCOMPARE(m_login.userId, userId);
        QCOMPARE(m_login.appSecret.toUtf8(), kept ? secret : QByteArray());
        // A refused host has two outcomes: from the plain property the configured server address
        // takes its place, from the map the host stays empty. A kept host is compared without the
        // ":6667" the map adds.
        const QString host = kept ? fileServer : (mapped ? QString() : m_settings->serverAddress());
        QCOMPARE(m_login.fileServerHost, host);
        // Looks for the first eight characters, "files te" for instance, so that a shortened copy
        // of a refused name in the list is caught as well.
        for (const QString &server : qAsConst(m_login.fileServers))
            QVERIFY(kept || !server.contains(fileServer.left(8)));
    }
}

// Runs with a QCoreApplication, so no display is needed. The moc output is included below because
// the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestSessionController)

#include "tst_sessioncontroller.moc"
