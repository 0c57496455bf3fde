/*
 * Answers a panel's questions from public fields that a test fills in. The getters read those
 * fields on each call, so a later change shows at the next one. Notifications are dropped, except
 * a password change, which later password checks compare against.
 */
#ifndef STUBPANELHOST_H
#define STUBPANELHOST_H

#include "Data/webapplicationservice.h"
#include "Network/loginvalues.h"
#include "Network/webgate.h"
#include "Workstation/panelhost.h"

// A panel host with only what a test plants and no web applications; the
// rest stays null.
class StubPanelHost : public PanelHost
{
public:
    DataManager *dataManager() const override { return directory; }
    ChatManager *chatManager() const override { return chat; }
    CommonSocket *socket() const override { return connection; }
    AppSettings *settings() const override { return appSettings; }
    SessionController *session() const override { return sessionController; }
    WebApplicationService *webApplications() const override { return &m_webApplications; }
    const LoginValues &loginValues() const override { return login; }
    QSystemTrayIcon *trayIcon() const override { return nullptr; }
    MainDialog *mainDialog() const override { return mainPanel; }
    QStringList onlineReminderList() const override { return {}; }
    int onlineReminderFlag() const override { return 0; }
    void addContact(const QString &, const QString &, QWidget *) override {}
    QNetworkAccessManager *networkAccessManager() const override { return network; }
    QWidget *panelWindow() const override { return panel; }
    QString account() const override { return accountName; }
    bool savePassword() const override { return false; }
    // An empty password refuses every text, the empty one included; with "abc" planted, only "abc"
    // passes.
    bool checkPassword(const QString &text) const override { return !password.isEmpty() && text == password; }
    void notePasswordChanged(const QString &changed) override { password = changed; }
    void noteOnlineReminderList(const QStringList &) override {}
    void holdPackets(bool) override {}
    // Calls ready before returning, so the caller's continuation runs inside this call.
    void requestWebToken(QObject *, std::function<void()> ready) override { ready(); }

    // The host deletes none of these pointers; whoever plants one keeps it alive while the host is
    // in use.
    DataManager *directory = nullptr;
    ChatManager *chat = nullptr;
    CommonSocket *connection = nullptr;
    SessionController *sessionController = nullptr;
    MainDialog *mainPanel = nullptr;
    AppSettings *appSettings = nullptr;
    LoginValues login;
    QNetworkAccessManager *network = nullptr;
    QWidget *panel = nullptr;
    QString password;
    QString accountName;

private:
    // Of nobody logged in, so it reaches no web server.
    LoginValues m_webLogin;
    WebGate m_webNetwork;
    // Built from the two members above, so they must stay declared before it. Mutable because the
    // const getter hands out a non-const pointer.
    mutable WebApplicationService m_webApplications{m_webLogin, m_webNetwork, [] { return QString(); }};
};

#endif // STUBPANELHOST_H
