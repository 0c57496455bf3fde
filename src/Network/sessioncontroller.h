#ifndef SESSIONCONTROLLER_H
#define SESSIONCONTROLLER_H

#include <QAbstractSocket>
#include <QBasicTimer>
#include <QDateTime>
#include <QNetworkConfiguration>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class SessionSettings;
class CommonSocket;
class Packet;
class QNetworkConfigurationManager;
class QTimer;
struct LoginValues;

// The bearer classes are deprecated in Qt 5.15 but remain the only portable
// source of network changes.
QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED

// The session with the messaging server: logs in, keeps the login alive
// (idleness, presence, the watchdog against sleep) and logs in again after a
// drop on a schedule. It knows no widgets; what the rest of the client has to
// do on the way it announces through signals, emitted at the point where the
// work has to happen.
class SessionController : public QObject
{
    Q_OBJECT

public:
    enum LoginState { LoginFailed = 0, LoggedIn = 1, LoggingIn = 2 };
    enum UserState {
        StateOffline = 0,
        StateOnline = 1,
        StateAway = 2,
        StateBusy = 3,
        StateIdle = 4, // away by idleness
        StateDoNotDisturb = 5
    };

    // Intervals of the session timers, used when a timer next starts.
    struct Timing
    {
        int idleMsecs = 10000;       // one idle tick counts as 10 s of idleness
        int reloginTickMsecs = 1000; // one relogin countdown step
        int watchdogMsecs = 5000;
        int loginReplyMsecs = 30000; // a connected login must be answered by then
    };

    // None is owned; all outlive the controller.
    SessionController(CommonSocket *socket, SessionSettings *settings, LoginValues *login,
                      QNetworkConfigurationManager *networkWatcher, QObject *parent = nullptr);
    ~SessionController() override;

    void login(const QString &account, const QString &password, bool savePassword);
    void reLogin(int state);
    void beginTryRelogin();
    void stopTryRelogin();
    // The user chose a presence.
    void changeStatus(int state);
    void setUserState(int state);
    void setLoginState(int state);
    // The user did something: idleness starts again.
    void userActivity();

    int loginState() const { return m_loginState; }
    int userState() const { return m_userState; }
    int stateBeforeDrop() const { return m_stateBeforeDrop; }
    bool isFirstLogin() const { return m_firstLogin; }
    QString account() const { return m_account; }
    bool savePassword() const { return m_savePassword; }
    // In time independent of where the texts differ.
    bool checkPassword(const QString &text) const;
    // After a change the server accepted; the next relogin sends it.
    void setPassword(const QString &password) { m_password = password; }
    QString lastLoginError() const { return m_lastLoginError; }
    QString networkConfigurationId() const { return m_networkConfigurationId; }
    bool isReloginRunning() const { return m_reloginTimer.isActive(); }
    int reloginCountdown() const { return m_reloginCountdown; }
    int reloginAttempts() const { return m_reloginAttempts; }

    // Packets of the session.
    void handleLoginPacket(Packet *reply, Packet *request);
    // The role rules' document of a login reply; empty, with a line in the
    // log, when it is longer than any real one: a document of megabytes is
    // neither decoded nor parsed, and the rules stay as they were.
    static QString roleDocument(const Packet &reply);
    // The web server's base address as a login reply names it, or empty,
    // with a line in the log, when it is longer than any address, not http
    // or https, or its host is not a host name: nothing is asked of it then.
    static QString webServerAddress(const QString &address);
    void handleChangeStatusPacket(Packet *packet);
    void handleLoggedInElsewherePacket(Packet *packet);

    // Reactions to the connection and the network.
    void onConfigurationChanged(const QNetworkConfiguration &config);
    void onNetworkStateChange(bool online);
    void onError(QAbstractSocket::SocketError error);
    void onDisconnected();
    void onLoginFailed(const QString &text);
    void onLoginReplyTimeout();

    // One tick of each session timer.
    void idleTick();
    void reloginTick();
    void watchdogTick();

    // Seams.
    void setTiming(const Timing &timing) { m_timing = timing; }
    Timing timing() const { return m_timing; }
    void setClock(std::function<QDateTime()> clock);
    // Whether the system is online; by default the network watcher, counting
    // "cannot tell" as online.
    void setOnlineCheck(std::function<bool()> check);
    // The departments the stored organisation holds, which the first login
    // sends so the server answers with changes only; none when unset.
    void setStoredDepartments(std::function<QStringList()> departments)
    {
        m_storedDepartments = std::move(departments);
    }
    bool isSystemOnline() const;

signals:
    void userStateChanged(int state);
    // Whole-desktop activity must be watched (online or idle) or not.
    void activityWatchNeeded(bool on);
    void loginStateChanged(int state);
    // The login reply was taken: the login values and the user's settings are
    // loaded; the directory and the chat engine open the user's data now.
    void loginAccepted(Packet *reply, Packet *request);
    // The first login's requests went out.
    void firstLoginDone();
    // A relogin's requests are going out; the directory asks for presence again.
    void reloggedIn();
    // The session is gone: nobody is known online any more.
    void sessionLost();
    // The server ended the session because the account logged in elsewhere.
    void loggedInElsewhere();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    QStringList loginParameters(const QString &account, const QString &password) const;
    void restartIdleTimer();
    void startWatchdog();
    void continueTryRelogin();
    void watchLoginReply();
    QString folderNameProblem(Packet *reply) const;
    void refuseLogin(const QString &text);
    void readLoginValues(Packet *reply);
    void sendFirstLoginRequests();
    void sendReloginRequests();
    void dropByServer();
    // Sends a presence the user already has locally, ahead of the server.
    void askAhead(int state);

    CommonSocket *m_socket;
    SessionSettings *m_settings;
    LoginValues *m_login;
    QNetworkConfigurationManager *m_networkWatcher;

    int m_loginState = LoginFailed;
    int m_userState = StateOffline;
    int m_stateBeforeDrop = StateOffline;
    int m_stateToRestore = StateOffline;
    bool m_firstLogin = true;
    bool m_reloginInProgress = false;
    QTimer *m_loginReplyTimer = nullptr;
    QString m_account;
    QString m_password;
    bool m_savePassword = false;
    QString m_lastLoginError;
    QString m_networkConfigurationId;

    Timing m_timing;
    std::function<QDateTime()> m_clock;
    std::function<bool()> m_onlineCheck;
    std::function<QStringList()> m_storedDepartments;
    QBasicTimer m_idleTimer;
    int m_idleSeconds = 0;
    // At least this many presence requests sent ahead of the server are
    // unanswered; the answers to requests sent before them are stale.
    int m_asksAheadInFlight = 0;
    QBasicTimer m_reloginTimer;
    int m_reloginCountdown = 0;
    int m_reloginAttempts = 0;
    QBasicTimer m_watchdogTimer;
    QDateTime m_lastWatchdogTick;
};

QT_WARNING_POP

#endif // SESSIONCONTROLLER_H
