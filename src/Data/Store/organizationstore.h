#ifndef ORGANIZATIONSTORE_H
#define ORGANIZATIONSTORE_H

#include <QString>
#include <QStringList>
#include <QVector>

class UserDatabase;

// The organisation's rows in the per-user database as the session and the
// organisation tree read them.
class OrganizationStore
{
public:
    explicit OrganizationStore(UserDatabase &database);

    // Ids of the departments vel_Org holds; empty while the file is closed.
    QStringList departmentIds() const;

    struct Department
    {
        QString id;
        QString name;
        QString parentId;
        int index = 0;
        QString initials;
    };
    struct Member
    {
        QString departmentId;
        QString userId;
        int index = 0;
    };
    // Every row of vel_Org and of vel_User_Relation, in the tables' order.
    QVector<Department> departments() const;
    QVector<Member> members() const;
    // Up to limit rows of vel_User_Relation after the row afterRow, in the
    // same order; lastRow gets the last one read, for the next call.
    QVector<Member> members(qint64 afterRow, int limit, qint64 *lastRow) const;
    // The first department that lists the user; empty when none does.
    QString departmentOf(const QString &userId) const;

    // Writes a department's row, replacing one of the same id.
    void saveDepartment(const Department &department);
    // The same, keeping a row of the same id: the tree written whole.
    void addDepartmentUnlessKnown(const Department &department);
    // Empties vel_Org and vel_User_Relation before a tree is written whole.
    void clear();
    void updateDepartment(const QString &id, const QString &name, int index);
    void removeDepartment(const QString &id);
    void addMember(const Member &member);
    void setMemberIndex(const Member &member);
    void removeMember(const QString &departmentId, const QString &userId);
    // A user the table knows keeps his row.
    void addUser(const QString &userId, const QString &name, const QString &initials, const QString &spelling);

private:
    UserDatabase &m_database;
};

#endif // ORGANIZATIONSTORE_H
