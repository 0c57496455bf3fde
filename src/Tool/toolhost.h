#ifndef TOOLHOST_H
#define TOOLHOST_H

#include "Tool/SystemSetting/settingssession.h"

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
// object, tests a stub; the session's side of it is what the settings window
// takes. Every service lives longer than any tool window.
class ToolHost : public SettingsSession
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

    // Whether text is the password logged in with.
    virtual bool checkPassword(const QString &text) const = 0;

    // Asks for a fresh web token; ready runs once it is there, unless
    // receiver is gone by then.
    virtual void requestWebToken(QObject *receiver, std::function<void()> ready) = 0;

protected:
    ~ToolHost() = default;
};

#endif // TOOLHOST_H
