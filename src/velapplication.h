#ifndef VELAPPLICATION_H
#define VELAPPLICATION_H

#include "Network/loginvalues.h"
#include "Network/sessioncontroller.h"
#include "Workstation/panelhost.h"

#include <QPointer>
#include <QAbstractSocket>
#include <QApplication>
#include <QDateTime>
#include <QNetworkConfiguration>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QVector>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class AppSettings;
class ChatManager;
class ChatNavigator;
class CommonSocket;
class DataManager;
class MainDialog;
class MouseEventListener;
class Packet;
class PacketDispatcher;
class QAction;
class QMenu;
class QNetworkAccessManager;
class QNetworkConfigurationManager;
class ShortcutController;
class TrayController;
class UserIconProvider;
class WebApplicationService;

// The bearer classes are deprecated in Qt 5.15 but remain the only portable
// source of network changes.
QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED

// The application object: owns the long-lived services of the client and the
// values of the current login, and wires its parts together: the session
// (login, relogin, presence), the packet dispatcher, the tray and the hot
// keys. The parts are handed it as their panel host.
class VelApplication : public QApplication, public PanelHost
{
    Q_OBJECT

public:
    enum login_state {
        LoginFailed = SessionController::LoginFailed,
        LoggedIn = SessionController::LoggedIn,
        LoggingIn = SessionController::LoggingIn
    };
    enum user_state {
        StateOffline = SessionController::StateOffline,
        StateOnline = SessionController::StateOnline,
        StateAway = SessionController::StateAway,
        StateBusy = SessionController::StateBusy,
        StateIdle = SessionController::StateIdle,
        StateDoNotDisturb = SessionController::StateDoNotDisturb
    };

    // Intervals of the session timers, used when a timer next starts; tests
    // shrink them.
    using Timing = SessionController::Timing;

    VelApplication(int &argc, char **argv);
    ~VelApplication() override;

    // Owned services.
    QNetworkConfigurationManager *networkWatcher() const { return m_networkWatcher; }
    QNetworkAccessManager *networkAccessManager() const override { return m_networkAccessManager.get(); }
    QSystemTrayIcon *trayIcon() const override;
    QMenu *trayMenu() const;
    DataManager *dataManager() const override;
    // The web-application list (PluginInfo by name), web token and notice counts.
    WebApplicationService *webApplications() const override { return m_webApplications.get(); }
    CommonSocket *socket() const override { return m_socket.get(); }
    ChatManager *chatManager() const override { return m_chatManager.get(); }
    AppSettings *settings() const override { return m_settings.get(); }
    MainDialog *mainDialog() const override { return m_mainDialog.get(); }
    QWidget *panelWindow() const override;

    // Values of the current login.
    const LoginValues &loginValues() const override { return m_login; }
    void setWebToken(const QString &token) { m_login.webToken = token; }
    int cipherType() const;
    QByteArray messageToken() const;
    int loginState() const { return m_session->loginState(); }
    int userState() const { return m_session->userState(); }
    int stateBeforeDrop() const { return m_session->stateBeforeDrop(); }
    QString account() const override { return m_session->account(); }
    bool savePassword() const override { return m_session->savePassword(); }
    QString lastLoginError() const { return m_session->lastLoginError(); }
    QString networkConfigurationId() const { return m_session->networkConfigurationId(); }
    QStringList onlineReminderList() const override;
    int onlineReminderFlag() const override;
    // A list just sent to the server: kept until its own answer replaces it,
    // so a second change in the meantime does not undo the first.
    void noteOnlineReminderList(const QStringList &list) override;
    // The server took a new password: relogins use it from now on.
    void notePasswordChanged(const QString &password) override;
    // While the local files are closed (a data-folder move) the server's
    // packets wait, unhandled and unacknowledged; releasing runs them in order.
    void holdPackets(bool hold) override;
    bool isFirstLogin() const { return m_session->isFirstLogin(); }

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
    bool isReloginRunning() const { return m_session->isReloginRunning(); }
    int reloginCountdown() const { return m_session->reloginCountdown(); }
    int reloginAttempts() const { return m_session->reloginAttempts(); }
    void setUserState(int state);
    bool checkPassword(const QString &text) const override;
    static QString createUuid();

    // The user's configuration as the server sent it (the online-reminder list).
    void handleCmdGetUserConfigPacket(Packet *packet);

    void addContact(const QString &userId, const QString &categoryId, QWidget *parent) override;

    // Asks for a fresh web token; getTokenFinished tells when it is there.
    void getToken();
    void requestWebToken(QObject *receiver, std::function<void()> ready) override;

    // Seams.
    void setTiming(const Timing &timing);
    Timing timing() const { return m_session->timing(); }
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
    void onDisconnected();
    void changeStatus(QAction *action);
    void onUserStateChanged(int state);
    void onLoginFailed(const QString &text);
    void onTrayIconActivated(QSystemTrayIcon::ActivationReason reason);
    void onApplicationStateChanged(Qt::ApplicationState state);

    SessionController *session() const override { return m_session.get(); }

protected:
    // One tick of each session timer.
    void idleTick();
    void reloginTick();
    void watchdogTick();

private:
    void installTranslations();
    // Parts of the constructor, called in this order.
    void buildTray();
    void connectWebApplications();
    void buildSession();
    void connectSocket();
    void onLoginAccepted(Packet *reply, Packet *request);
    void onSessionLoginStateChanged(int state);
    void onActivityWatchNeeded(bool on);
    void onLoggedInElsewhere();
    void onRequestFailed(Packet *request);

    // Owned services.
    QNetworkConfigurationManager *m_networkWatcher = nullptr;
    TrayController *m_tray = nullptr;
    // The values of the current login; the parts keep references to them,
    // so they go after every part.
    LoginValues m_login;
    // Members go in reverse order, before the application core: the access
    // manager's own thread and replies need the core, so it is no child.
    // The settings outlive all that reads them; the connection goes after
    // the engines that send through it; the directory and the web
    // applications go before the access manager they fetch through; the
    // chat engine and its widget side go before the directory they read.
    // The avatar icons outlive the directory's models and the toasts that
    // draw with them.
    std::unique_ptr<UserIconProvider> m_icons;
    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<CommonSocket> m_socket;
    std::unique_ptr<QNetworkAccessManager> m_networkAccessManager;
    std::unique_ptr<WebApplicationService> m_webApplications;
    std::unique_ptr<DataManager> m_dataManager;
    std::unique_ptr<ChatManager> m_chatManager;
    std::unique_ptr<ChatNavigator> m_navigator;
    std::unique_ptr<MouseEventListener> m_mouseListener;
    ShortcutController *m_shortcuts = nullptr;
    std::unique_ptr<MainDialog> m_mainDialog;

    std::unique_ptr<SessionController> m_session;
    std::unique_ptr<PacketDispatcher> m_dispatcher;
    // Copies of the packets that came while the local files were closed.
    bool m_packetsHeld = false;
    std::vector<std::pair<std::unique_ptr<Packet>, std::unique_ptr<Packet>>> m_heldPackets;
};

QT_WARNING_POP

#endif // VELAPPLICATION_H
