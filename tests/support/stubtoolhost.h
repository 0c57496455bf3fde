/*
 * Serves tool code under test from a few public fields and gives fixed empty answers for the rest.
 * Password checks and password changes share one field, so a change made through the host decides
 * the next check.
 */
#ifndef STUBTOOLHOST_H
#define STUBTOOLHOST_H

#include "Network/loginvalues.h"
#include "Tool/toolhost.h"

// A tool host with only what a test plants; the rest stays null and no
// password is right until one is planted.
class StubToolHost : public ToolHost
{
public:
    DataManager *dataManager() const override { return directory; }
    CommonSocket *socket() const override { return nullptr; }
    AppSettings *settings() const override { return appSettings; }
    const LoginValues &loginValues() const override { return login; }
    QNetworkAccessManager *networkAccessManager() const override { return nullptr; }
    QWidget *panelWindow() const override { return panel; }
    QString account() const override { return {}; }
    bool savePassword() const override { return false; }
    bool checkPassword(const QString &text) const override { return !password.isEmpty() && text == password; }
    // The old password stops passing at once; changing to an empty one makes every check fail.
    void notePasswordChanged(const QString &changed) override { password = changed; }
    QStringList onlineReminderList() const override { return {}; }
    int onlineReminderFlag() const override { return 0; }
    void noteOnlineReminderList(const QStringList &) override {}
    void holdPackets(bool) override {}
    // Runs ready synchronously, with no token fetched and no event loop needed.
    void requestWebToken(QObject *, std::function<void()> ready) override { ready(); }

    DataManager *directory = nullptr;
    AppSettings *appSettings = nullptr;
    LoginValues login;
    QWidget *panel = nullptr;
    QString password;
};

#endif // STUBTOOLHOST_H
