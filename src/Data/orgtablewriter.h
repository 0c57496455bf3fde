#ifndef ORGTABLEWRITER_H
#define ORGTABLEWRITER_H

#include <QElapsedTimer>
#include <QHash>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QVector>

#include "Data/Store/organizationstore.h"
#include "Data/Store/personrowstore.h"

class DataManager;
class DepNode;
class OrgDepNode;

// Writes departments, memberships and member names to vel_Org,
// vel_User_Relation and vel_User, as many rows per call as time allows, all
// in one transaction that the last call commits. The first calls take the
// rows of the departments as they are then; the departments must live and
// keep their places until every row is taken.
class OrgTableWriter
{
public:
    // Writes in one transaction of the directory's database; nothing once the
    // directory is gone.
    explicit OrgTableWriter(DataManager *directory);
    ~OrgTableWriter();
    OrgTableWriter(const OrgTableWriter &) = delete;
    OrgTableWriter &operator=(const OrgTableWriter &) = delete;

    // The first call empties vel_Org and vel_User_Relation before it writes.
    void setReplacing(bool replacing) { m_replacing = replacing; }
    // The department's row and memberships, then those of each department
    // below it, depth first.
    void addDepartment(const OrgDepNode *department);
    // addDepartment() for each department of an organisation's level.
    void addDepartments(const QVector<DepNode *> &departments);
    // Each name with its spellings; a known user keeps his other columns.
    // The signed-in user gets a row when he is not among them.
    void addUsers(const QHash<QString, QString> &names, const QString &ownId, const QString &ownName);

    // Writes rows until all are written or msecs have passed; a negative
    // msecs writes all. True once everything is written and committed.
    bool write(int msecs = -1);
    bool isDone() const { return m_done; }

private:
    void takeRows(const OrgDepNode *department);
    void writeUser(const PersonRowStore &users, const QString &id, const QString &name);
    OrganizationStore organizationStore() const;
    PersonRowStore personRowStore() const;

    QPointer<DataManager> m_directory;
    bool m_replacing = false;
    bool m_started = false;
    bool m_transaction = false;
    bool m_done = false;
    QVector<const OrgDepNode *> m_tops;
    // Departments whose rows are still to take, the next one last.
    QVector<const OrgDepNode *> m_toTake;
    QHash<QString, QString> m_names;
    // By id, so rows go into the table's index in its order.
    QVector<QPair<QString, QString>> m_users;
    QVector<OrganizationStore::Department> m_departments;
    QVector<OrganizationStore::Member> m_members;
    QString m_ownId;
    QString m_ownName;
    int m_nextDepartment = 0;
    int m_nextMember = 0;
    int m_nextUser = 0;
    // Names repeat across a company; each is spelled once.
    QHash<QString, QPair<QString, QString>> m_spellings;
};

#endif // ORGTABLEWRITER_H
