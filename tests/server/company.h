#ifndef COMPANY_H
#define COMPANY_H

#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

class QJsonObject;

// Everything the test server knows about one company: the site, its people,
// departments, groups, and the login accounts with their personal data
// (contact categories, reminder list, custom emoticons). Built from a fixture
// and a deterministic generator, then edited by the server as clients send
// contact and group commands. User and group ids are upper case because the
// client upper-cases ids in several documents.
class Company
{
public:
    struct Terminal
    {
        int type = 1;  // 1-3 desktop, 4-5 other terminals
        int state = 0; // wire state: 0 offline, 1 online, 2 away, 3 busy, 4 idle, 5 do not disturb
    };

    struct Person
    {
        QString id;
        QString name;
        QString fullSpell; // full pinyin (or the Latin name in lower case)
        QString initials;
        QString position;
        QString tel;
        QString mobile;
        QString shortNumber;
        QString email;
        QString room;
        QString avatarPath; // path on the web server, empty for none
        QString signature;
        qint64 birthday = 0; // microseconds since the epoch
        int sex = 0;
        int accountState = 1;
        QString brandId;
        QStringList departments;
        // Presence of people nobody logs in as; accounts take theirs from their connection.
        QList<Terminal> terminals;
    };

    struct Department
    {
        QString id;
        QString parentId; // empty for a top-level department
        QString name;
        int order = 1000;
        QStringList children;                 // sub-department ids in order
        QList<QPair<QString, int>> members;   // user id and order index
    };

    struct GroupMember
    {
        QString userId;
        QString card; // name in the group, may be empty
        int role = 0; // 1 administrator
    };

    struct Group
    {
        QString id;
        QString name;
        int kind = 0; // 0 group, 1 team, 2 discussion
        QString ownerId;
        QString description;
        QString notice;
        QString picture;
        qint64 created = 0; // microseconds since the epoch
        int number = 0;     // "n13" of the group list
        int flag1 = 0;      // the two numbers of a group-information edit
        int flag2 = 0;
        QList<GroupMember> members;

        int memberIndex(const QString &userId) const;
    };

    struct Category
    {
        QString id; // empty for the default category
        QString name;
        QStringList userIds;
    };

    struct Face
    {
        QString id;
        QString guid;
        qint64 added = 0;
    };

    struct Account
    {
        QString account;
        QString password;
        QString userId;
        QString accountKey;
        int cipherType = 1; // "msgencrypt"
        int featureFlags = 0;
        QString roleXml;
        QList<Category> categories;
        QByteArray reminderConfig; // the stored "contact" user configuration
        QList<Face> faces;
    };

    struct WebApp
    {
        QString name;
        int kind = 1;
        QString address; // template with [webserver], [ssid], [uid], [uname], [token]
        int openMode = 1;
        QString iconPath; // small icon; the client asks for the "_b." variant
        int width = 800;
        int height = 600;
        QString windowKey;
        qint64 time = 0; // microseconds since the epoch
    };

    // Reads the site and the accounts from a JSON fixture (see fixtures/accounts.json)
    // and generates a company of at least that many people around them.
    static bool fromFixture(const QString &path, int people, Company *out, QString *error);
    static bool fromFixture(const QJsonObject &fixture, int people, Company *out, QString *error);

    QString domain() const { return m_domain; }
    QString siteId() const { return m_siteId; }
    QString companyName() const { return m_companyName; }
    // What the next logins name the company (a hostile name, say).
    void setCompanyName(const QString &name) { m_companyName = name; }
    QString appId() const { return m_appId; }
    QString appSecret() const { return m_appSecret; }

    // People in id order; lookups return null for unknown ids.
    const QStringList &personIds() const { return m_personOrder; }
    const Person *person(const QString &id) const;
    Person *person(const QString &id);
    int personCount() const { return m_personOrder.size(); }

    const QStringList &topDepartments() const { return m_topDepartments; }
    const Department *department(const QString &id) const;
    int departmentCount() const { return m_departments.size(); }

    const QStringList &groupIds() const { return m_groupOrder; }
    const Group *group(const QString &id) const;
    Group *group(const QString &id);
    QStringList groupsOf(const QString &userId) const;
    Group &addGroup(const Group &group); // gives it a new id
    void removeGroup(const QString &id);

    const QList<Account> &accounts() const { return m_accounts; }
    const Account *account(const QString &name) const;
    Account *account(const QString &name);
    Account *accountOfUser(const QString &userId);

    Category *category(Account &account, const QString &id);
    QString newCategoryId();

    const QList<WebApp> &webApps() const { return m_webApps; }
    // For tests that change what the list names (an icon's path, say).
    QList<WebApp> &webApps() { return m_webApps; }

    // Organisation edits. Each one bumps the organisation sync id and is kept as
    // an operation of the incremental document; false for unknown ids.
    QString addDepartment(const QString &parentId, const QString &name, int order);
    bool renameDepartment(const QString &id, const QString &name, int order);
    bool removeDepartment(const QString &id);
    bool addMember(const QString &departmentId, const QString &userId, int order);
    bool removeMember(const QString &departmentId, const QString &userId);

    // Sync ids of the organisation and of the user list; they change with every edit.
    QString orgSyncId() const { return QString::number(m_orgRevision); }
    QString userSyncId() const { return QString::number(m_userRevision); }
    void touchUsers() { ++m_userRevision; }
    // The incremental document that brings a copy at the given sync id up to date
    // (no operations when it is current); false when this company never handed
    // out that id, so the copy needs the full document.
    bool orgChangesSince(const QString &syncId, QByteArray *document) const;

private:
    void generate(int people, quint64 seed);
    void logOrgChange(const QString &operation);
    // Files a new department under its parent (or at the top) and returns its id.
    QString insertDepartment(const QString &parentId, const QString &name, int order);
    void dropDepartment(const QString &id);

    QString m_domain;
    QString m_siteId;
    QString m_companyName;
    QString m_appId;
    QString m_appSecret;

    QHash<QString, Person> m_people;
    QStringList m_personOrder;
    QHash<QString, Department> m_departments;
    QStringList m_topDepartments;
    QHash<QString, Group> m_groups;
    QStringList m_groupOrder;
    QList<Account> m_accounts;
    QList<WebApp> m_webApps;

    int m_nextGroup = 1;
    int m_nextCategory = 1;
    int m_nextDepartment = 1;
    int m_orgRevision = 1;
    int m_userRevision = 1;
    QList<QPair<int, QString>> m_orgChanges; // revision reached, operation element
};

#endif // COMPANY_H
