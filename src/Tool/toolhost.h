#ifndef TOOLHOST_H
#define TOOLHOST_H

#include <QStringList>

#include <functional>

class AppSettings;
class CommonSocket;
class DataManager;
class QNetworkAccessManager;
class QObject;
class QWidget;
struct LoginValues;

// What the tool windows (settings, profile, favourites, notices, pickers)
// work with, handed to them by whoever owns the services: the application
// object, tests a stub. Every service lives longer than any tool window.
class ToolHost
{
public:
    virtual DataManager *dataManager() const = 0;
    virtual CommonSocket *socket() const = 0;
    virtual AppSettings *settings() const = 0;
    virtual const LoginValues &loginValues() const = 0;
    virtual QNetworkAccessManager *networkAccessManager() const = 0;
    // The main panel, which the tool windows sit on; null before the first
    // login.
    virtual QWidget *panelWindow() const = 0;

    // The account logged in with, and whether its password is kept.
    virtual QString account() const = 0;
    virtual bool savePassword() const = 0;
    virtual bool checkPassword(const QString &text) const = 0;
    // The server took a new password: relogins use it from now on.
    virtual void notePasswordChanged(const QString &password) = 0;

    // Whom the user is reminded of when they come online, and whether the
    // reminders are on (0).
    virtual QStringList onlineReminderList() const = 0;
    virtual int onlineReminderFlag() const = 0;
    // A list just sent to the server, kept until its answer replaces it.
    virtual void noteOnlineReminderList(const QStringList &list) = 0;

    // While the local files are closed the server's packets wait unhandled.
    virtual void holdPackets(bool hold) = 0;

    // Asks for a fresh web token; ready runs once it is there, unless
    // receiver is gone by then.
    virtual void requestWebToken(QObject *receiver, std::function<void()> ready) = 0;

protected:
    ~ToolHost() = default;
};

#endif // TOOLHOST_H
