#ifndef PANELHOST_H
#define PANELHOST_H

#include "Tool/toolhost.h"

#include <QStringList>

class AppSettings;
class ChatManager;
class CommonSocket;
class DataManager;
class MainDialog;
class QSystemTrayIcon;
class QWidget;
class SessionController;
class WebApplicationService;
struct LoginValues;

// What the main panel, its tabs and their pop-ups work with, handed to them
// by whoever owns the services (the application object; tests the same).
// Every service lives longer than any widget of the panel.
class PanelHost : public ToolHost
{
public:
    virtual DataManager *dataManager() const = 0;
    virtual ChatManager *chatManager() const = 0;
    virtual CommonSocket *socket() const = 0;
    virtual AppSettings *settings() const = 0;
    virtual SessionController *session() const = 0;
    // The web applications, the web token and the notice counts.
    virtual WebApplicationService *webApplications() const = 0;
    virtual const LoginValues &loginValues() const = 0;
    // Null without a system tray.
    virtual QSystemTrayIcon *trayIcon() const = 0;
    // Null before the first login.
    virtual MainDialog *mainDialog() const = 0;
    // Whom the user is reminded of when they come online, and whether the
    // reminders are on (0).
    virtual QStringList onlineReminderList() const = 0;
    virtual int onlineReminderFlag() const = 0;
    // Adds the user to a contact category, asking first for the invitation
    // text where the server wants one.
    virtual void addContact(const QString &userId, const QString &categoryId, QWidget *parent) = 0;

protected:
    ~PanelHost() = default;
};

#endif // PANELHOST_H
