#ifndef DATAMANAGER_H
#define DATAMANAGER_H

#include <QMap>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include <memory>

class AppSettings;
class CommonSocket;
class ContactsManager;
class GroupManager;
class OrganizationManager;
class PersonData;
class PersonNode;
class RecentManager;
struct LoginValues;

// The per-user hub of the directory: owns the organisation, contacts,
// conversation and group managers, opens the per-user database and keeps
// exactly one shared PersonData per user id.
class DataManager : public QObject
{
    Q_OBJECT

public:
    explicit DataManager(QObject *parent = nullptr);
    ~DataManager() override;

    // The directory manager of the run; nodes and records reach it here.
    static DataManager *instance();

    // What the application object hands over; none is owned.
    void setAppSettings(AppSettings *settings);
    void setLoginValues(const LoginValues *values);
    void setSocket(CommonSocket *socket);

    OrganizationManager *organizationManager() const { return m_organizationManager; }
    ContactsManager *contactsManager() const { return m_contactsManager; }
    GroupManager *groupManager() const { return m_groupManager; }
    RecentManager *recentManager() const { return m_recentManager; }

    // Builds the folders and opens "data.db" of the logged-in user on Qt's
    // default connection, creating the directory tables that are missing.
    void openDatabase();
    bool reOpenDatabase();
    void closeDatabase();
    bool isDatabaseOpen() const { return m_database.isOpen(); }
    bool dbtransaction();
    bool dbcommit();

    // The prepared row lookup of new person records; null while the database
    // is closed. Records are made by the thousand when a department opens.
    QSqlQuery *personQuery();

    QString avatarPath() const { return m_avatarPath; }
    QString appImagePath() const { return m_appImagePath; }
    QString brandImagePath() const { return m_brandImagePath; }

    // Renews the signed-in user's model-less node after a login reply.
    void resetOwnNode(const QString &userId, const QString &displayName);
    PersonNode *ownNode() const { return m_ownNode; }
    // The signed-in user's id; empty before the first login reply.
    QString ownUserId() const;

    // Person registry.
    void AddPersonData(const QString &id, PersonData *data);
    void CleanPersonData(const QString &id);
    // Never null: an unknown user gets a record at once and a profile request.
    PersonData *getPersonData(const QString &id);
    // The registered record, or null; creates nothing.
    PersonData *findPersonData(const QString &id) const;
    const QMap<QString, PersonData *> &personRegistry() const { return m_persons; }

    // Department map: the organisation departments that list each user.
    void getOnlineInfo(const QString &departmentId, const QStringList &userIds);
    // The organisation manager empties the map before it reports the
    // departments of a full synchronisation, so moved users lose old entries.
    void clearDepartmentMap();
    QStringList departmentsOf(const QString &userId) const;
    void loadPersonInOrg(const QString &id);
    QString getOrgName(const QString &id) const;

    void signPersonName(const QString &id, const QString &name, const QString &ssid);

    // Presence kept for users without a record; a new record takes its code.
    void setPresenceCode(const QString &id, int code);
    bool takePresenceCode(const QString &id, int *code);
    bool presenceCode(const QString &id, int *code) const;
    void addOnlineCheck(const QStringList &ids);

    // Shows the cached copy of a user's picture when asked to and there is
    // one; false when none was used and there is no path to fetch.
    bool updatePixmap(PersonData *record, const QString &path, bool useCache);

    // Role rules, read directly by the windows that apply them.
    bool m_profileView[4] = {true, true, true, true};
    bool m_profileEdit[4] = {true, true, true, true};
    bool m_fileSendDisabled = false;
    QString m_attachSizeLimit = QStringLiteral("-1");
    int m_batchPersonLimit = -1;

signals:
    void sgnCreateGroupFinished();
    void sgnCreateDiscussionFinished();

private:
    QString siteFolder() const;
    void buildFolders();
    void createTables();

    static DataManager *s_instance;

    PersonNode *m_ownNode = nullptr;
    OrganizationManager *m_organizationManager = nullptr;
    ContactsManager *m_contactsManager = nullptr;
    GroupManager *m_groupManager = nullptr;
    RecentManager *m_recentManager = nullptr;
    QStringList m_onlineQueue;
    QMap<QString, QString> m_departmentMap;
    QMap<QString, int> m_presenceCodes;
    QMap<QString, PersonData *> m_persons;
    QMap<QString, PersonNode *> m_holders;
    QString m_avatarPath;
    QString m_appImagePath;
    QString m_brandImagePath;
    QString m_userFolder;
    QSqlDatabase m_database;
    std::unique_ptr<QSqlQuery> m_personQuery;

    AppSettings *m_settings = nullptr;
    const LoginValues *m_loginValues = nullptr;
    CommonSocket *m_socket = nullptr;
};

#endif // DATAMANAGER_H
