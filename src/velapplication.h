#ifndef VELAPPLICATION_H
#define VELAPPLICATION_H

#include "Network/loginvalues.h"

#include <QAbstractSocket>
#include <QApplication>
#include <QDateTime>
#include <QImage>
#include <QNetworkConfiguration>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QVector>

#include <functional>
#include <memory>

class AppSettings;
class ChatManager;
class CommonSocket;
class DataManager;
class MainDialog;
class MouseEventListener;
class Packet;
class QAction;
class QActionGroup;
class QMenu;
class QNetworkAccessManager;
class QNetworkConfigurationManager;
class QTimer;
class QTimerEvent;
class QxtGlobalShortcut;
class WebApplicationService;

// The bearer classes are deprecated in Qt 5.15 but remain the only portable
// source of network changes.
QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED

// The application object: owns the long-lived services of the client, holds
// the values of the current login, logs in and keeps the session alive, and
// routes every server packet. Other parts reach it with instance().
class VelApplication : public QApplication
{
    Q_OBJECT

public:
    enum login_state { LoginFailed = 0, LoggedIn = 1, LoggingIn = 2 };
    enum user_state {
        StateOffline = 0,
        StateOnline = 1,
        StateAway = 2,
        StateBusy = 3,
        StateIdle = 4, // away by idleness
        StateDoNotDisturb = 5
    };

    // Intervals of the session timers, used when a timer next starts; tests
    // shrink them.
    struct Timing
    {
        int idleMsecs = 10000;       // one idle tick counts as 10 s of idleness
        int reloginTickMsecs = 1000; // one relogin countdown step
        int watchdogMsecs = 5000;
        int loginReplyMsecs = 30000; // a connected login must be answered by then
    };

    VelApplication(int &argc, char **argv);
    ~VelApplication() override;

    static VelApplication *instance();

    // Owned services.
    QNetworkConfigurationManager *networkWatcher() const { return m_networkWatcher; }
    QNetworkAccessManager *networkAccessManager() const { return m_networkAccessManager; }
    QSystemTrayIcon *trayIcon() const { return m_trayIcon; }
    QMenu *trayMenu() const { return m_trayMenu.get(); }
    DataManager *dataManager() const { return m_dataManager; }
    // The web-application list (PluginInfo by name), web token and notice counts.
    WebApplicationService *webApplications() const { return m_webApplications; }
    CommonSocket *socket() const { return m_socket.get(); }
    ChatManager *chatManager() const { return m_chatManager; }
    AppSettings *settings() const { return m_settings; }
    MainDialog *mainDialog() const { return m_mainDialog; }

    // Values of the current login.
    const LoginValues &loginValues() const { return m_login; }
    void setWebToken(const QString &token) { m_login.webToken = token; }
    int cipherType() const;
    QByteArray messageToken() const;
    int loginState() const { return m_loginState; }
    int userState() const { return m_userState; }
    int stateBeforeDrop() const { return m_stateBeforeDrop; }
    QString account() const { return m_account; }
    bool savePassword() const { return m_savePassword; }
    QString lastLoginError() const { return m_lastLoginError; }
    QString networkConfigurationId() const { return m_networkConfigurationId; }
    QStringList onlineReminderList() const { return m_onlineReminderList; }
    int onlineReminderFlag() const { return m_onlineReminderFlag; }
    bool isFirstLogin() const { return m_firstLogin; }

    // Start-up.
    void loadData(int);
    void setStatusOfTrayIcon(int user_state);
    void initShortCut();
    // A second start of the client asks for this one: the main panel once it
    // exists, the login window before.
    void bringToFront(QWidget *loginWindow);

    // Login, relogin, presence.
    void login(const QString &account, const QString &password, bool savePassword);
    void reLogin(int state);
    void beginTryRelogin();
    void stopTryRelogin();
    bool isReloginRunning() const { return m_reloginTimer != 0; }
    int reloginCountdown() const { return m_reloginCountdown; }
    int reloginAttempts() const { return m_reloginAttempts; }
    void setUserState(int state);
    void setLoginState(int state);
    bool checkPassword(const QString &text) const;
    static QString createUuid();

    // Packet handlers.
    void handleLoginPacket(Packet *reply, Packet *request);
    void handle0x032FPacket(Packet *packet);
    void handle0x0330Packet(Packet *packet);
    void handleGroupListPacket(Packet *packet);
    void handleCmdChangeStatusPacket(Packet *packet);
    void handleCmdGetUserConfigPacket(Packet *packet);
    void handleCmdSetUserConfigPacket(Packet *packet);
    void handle0x32AFpacket(Packet *packet);
    void handle0x0332Fpacket(Packet *packet);
    void handleCmdGetPlugins(Packet *packet);

    void addContact(const QString &userId, const QString &categoryId, QWidget *parent);

    // Web token and notice counts; the web requests come with the web applications.
    void getToken();
    void getUnreadCount(const QString &name);
    void praseNotice(QString xml, QDateTime time, QByteArray icon);

    // Seams.
    void setTiming(const Timing &timing);
    Timing timing() const { return m_timing; }
    void setClock(std::function<QDateTime()> clock);
    // Whether the system is online; by default the network watcher, counting
    // "cannot tell" as online.
    void setOnlineCheck(std::function<bool()> check);
    bool isSystemOnline() const;

signals:
    void getTokenFinished();
    void pluginListChanged();
    void pluginImageChanged(QString name);
    void pluginNumChanged(QString name, int count);
    void user_state_changed(int state);
    void login_state_changed(int state);
    void currentUserDataChanged(QVector<int> roles);
    void sgnGrabFinished();

public slots:
    void updateMouseFlag();
    void showMainDialog();
    void onAbout();
    void onGrabScreen();
    void onRegisterFail(QString text);
    // Shows the user a problem of the local files.
    void onStorageProblem(const QString &message);
    void onHotkeyChanged(QString viewMsg, QString showMainWnd, QString screenShot);
    void onConfigurationChanged(const QNetworkConfiguration &config);
    void onError(QAbstractSocket::SocketError error);
    void onChangeUser();
    void onGetPacket(Packet *packet, Packet *request);
    void onNetWorkStateChange(bool online);
    void onDownloadPixmap();
    void onDisconnected();
    void changeStatus(QAction *action);
    void onUserStateChanged(int state);
    void onNoticeCountReplyFinished();
    void onLoginFailed(const QString &text);
    void onReplyFinished();
    void onTrayIconActivated(QSystemTrayIcon::ActivationReason reason);
    void onApplicationStateChanged(Qt::ApplicationState state);

protected:
    void timerEvent(QTimerEvent *event) override;
    // One tick of each session timer.
    void idleTick();
    void reloginTick();
    void watchdogTick();

private:
    void installTranslations();
    void createTray();
    QStringList loginParameters(const QString &account, const QString &password) const;
    void restartIdleTimer();
    void stopIdleTimer();
    void startWatchdog();
    void stopWatchdog();
    void continueTryRelogin();
    void watchLoginReply();
    void onLoginReplyTimeout();
    void onRequestFailed(Packet *request);
    QString folderNameProblem(Packet *reply) const;
    void refuseLogin(const QString &text);
    void sendFirstLoginRequests();
    void sendReloginRequests();

    // Owned services.
    QNetworkConfigurationManager *m_networkWatcher = nullptr;
    QNetworkAccessManager *m_networkAccessManager = nullptr;
    QSystemTrayIcon *m_trayIcon = nullptr;
    QActionGroup *m_statusGroup = nullptr;
    std::unique_ptr<QMenu> m_trayMenu;
    DataManager *m_dataManager = nullptr;
    WebApplicationService *m_webApplications = nullptr;
    std::unique_ptr<CommonSocket> m_socket;
    ChatManager *m_chatManager = nullptr;
    AppSettings *m_settings = nullptr;
    std::unique_ptr<MouseEventListener> m_mouseListener;
    std::unique_ptr<QxtGlobalShortcut> m_showMainShortcut;
    std::unique_ptr<QxtGlobalShortcut> m_screenShotShortcut;
    MainDialog *m_mainDialog = nullptr;
    QImage m_logo;

    // Login values and session state.
    LoginValues m_login;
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
    QStringList m_onlineReminderList;
    int m_onlineReminderFlag = 0;

    // Timers.
    Timing m_timing;
    std::function<QDateTime()> m_clock;
    std::function<bool()> m_onlineCheck;
    int m_idleTimer = 0;
    int m_idleSeconds = 0;
    int m_reloginTimer = 0;
    int m_reloginCountdown = 0;
    int m_reloginAttempts = 0;
    int m_watchdogTimer = 0;
    QDateTime m_lastWatchdogTick;
};

QT_WARNING_POP

#endif // VELAPPLICATION_H
