#ifndef SESSIONSETTINGS_H
#define SESSIONSETTINGS_H

#include <QString>

// The settings a session reads and writes while it logs in and watches
// idleness; the settings object of the data layer provides them.
class SessionSettings
{
public:
    virtual QString companyCode() const = 0;
    virtual QString serverAddress() const = 0;
    virtual int serverPort() const = 0;
    virtual QString orgSyncId() const = 0;
    // Minutes without input before the user shows as away.
    virtual int autoLeaveMinutes() const = 0;
    virtual QString msgTokenKey() const = 0;
    virtual void setUserNameAndPassword(const QString &name, const QString &password, bool savePassword) = 0;
    // Reads the per-user settings of the user now logged in.
    virtual void loadDataSetting() = 0;

protected:
    ~SessionSettings() = default;
};

#endif // SESSIONSETTINGS_H
