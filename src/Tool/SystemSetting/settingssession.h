#ifndef SETTINGSSESSION_H
#define SETTINGSSESSION_H

#include <QStringList>

// What the settings window reads of the login it runs in and tells it, beyond
// the services it is handed: the account, the login reminders the server
// keeps and the hold on the server's packets while the data folder moves.
class SettingsSession
{
public:
    // The account logged in with, and whether its password is kept.
    virtual QString account() const = 0;
    virtual bool savePassword() const = 0;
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

protected:
    ~SettingsSession() = default;
};

#endif // SETTINGSSESSION_H
