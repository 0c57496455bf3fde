/*
 * Keeps the organisation tree in two tables: vel_Org for departments, each naming its parent, and
 * vel_User_Relation for the people in them. Reads turn rows into plain structs by column position,
 * and writes go row by row through UserDatabase::runStatement. To write a whole tree, clear comes
 * first and the departments and members are added after it. The tables are changed independently,
 * so a caller that alters one has to care for the other.
 */
#include "organizationstore.h"

#include "personrowstore.h"
#include "userdatabase.h"

#include <QSqlQuery>
#include <QVariant>

// Only a reference is kept, so the database object must outlive the store.
OrganizationStore::OrganizationStore(UserDatabase &database)
    : m_database(database)
{
}

QStringList OrganizationStore::departmentIds() const
{
    // A closed file is not opened again for this.
    const QSqlDatabase db = m_database.database();
    QStringList ids;
    if (!db.isOpen())
        return ids;
    // This goes straight to the connection, so the closed state seen above is respected. A failed
    // query gives an empty list, the same as an empty table.
    QSqlQuery query(db);
    if (UserDatabase::exec(query, QStringLiteral("SELECT Org_ID FROM vel_Org"))) {
        while (query.next())
            ids.append(query.value(0).toString());
    }
    return ids;
}

QVector<OrganizationStore::Department> OrganizationStore::departments() const
{
    QVector<Department> rows;
    // The reference member lets a const method hand out a non-const pointer to the database.
    // Should no rows be delivered, the vector simply stays empty.
    UserDatabase::runStatement(&m_database,
                               QStringLiteral("SELECT Org_ID, Name, Parent_ID, Item_Index, Simple_Spell FROM vel_Org"),
                               {}, [&rows](QSqlQuery &query) {
                                   while (query.next()) {
                                       rows.append({query.value(0).toString(), query.value(1).toString(),
                                                    query.value(2).toString(), query.value(3).toInt(),
                                                    query.value(4).toString()});
                                   }
                               });
    return rows;
}

// Reads the whole relation at once; a user listed in two departments appears twice. The overload
// below reads the same rows in portions.
QVector<OrganizationStore::Member> OrganizationStore::members() const
{
    QVector<Member> rows;
    UserDatabase::runStatement(&m_database,
                               QStringLiteral("SELECT Parent_ID, Child_ID, Item_Index FROM vel_User_Relation"), {},
                               [&rows](QSqlQuery &query) {
                                   while (query.next()) {
                                       rows.append({query.value(0).toString(), query.value(1).toString(),
                                                    query.value(2).toInt()});
                                   }
                               });
    return rows;
}

// Start with afterRow 0 and pass lastRow back in. With rows 1, 3 and 4 and a limit of 2, the first
// call returns 1 and 3 and sets lastRow to 3, and the next returns 4. Gaps left by deleted rows do
// no harm, since the search goes by row number and not by offset. When nothing is read, *lastRow
// is unchanged, so the empty result must end the loop.
QVector<OrganizationStore::Member> OrganizationStore::members(qint64 afterRow, int limit, qint64 *lastRow) const
{
    QVector<Member> rows;
    UserDatabase::runStatement(&m_database,
                               QStringLiteral("SELECT rowid, Parent_ID, Child_ID, Item_Index FROM vel_User_Relation "
                                              "WHERE rowid > ? ORDER BY rowid LIMIT ?"),
                               {afterRow, limit}, [&rows, lastRow](QSqlQuery &query) {
                                   while (query.next()) {
                                       *lastRow = query.value(0).toLongLong();
                                       rows.append({query.value(1).toString(), query.value(2).toString(),
                                                    query.value(3).toInt()});
                                   }
                               });
    return rows;
}

QString OrganizationStore::departmentOf(const QString &userId) const
{
    QString id;
    UserDatabase::runStatement(&m_database,
                               QStringLiteral("SELECT Parent_ID FROM vel_User_Relation WHERE Child_ID = ?"), {userId},
                               [&id](QSqlQuery &query) {
                                   // One row is enough even if the user is in several departments;
                                   // the query sets no order among them.
                                   if (query.next())
                                       id = query.value(0).toString();
                               });
    return id;
}

// REPLACE removes the old row and inserts a new one, so all five columns come from department, and
// a field left empty there overwrites what was stored. It depends on Org_ID being unique in the
// table.
void OrganizationStore::saveDepartment(const Department &department)
{
    UserDatabase::runStatement(&m_database,
                               QStringLiteral("INSERT OR REPLACE INTO vel_Org (Org_ID, Name, Parent_ID, Item_Index, "
                                              "Simple_Spell) VALUES (?, ?, ?, ?, ?)"),
                               {department.id, department.name, department.parentId, department.index,
                                department.initials});
}

// With IGNORE the first of two departments with the same id wins, where saveDepartment would keep
// the last.
void OrganizationStore::addDepartmentUnlessKnown(const Department &department)
{
    UserDatabase::runStatement(&m_database,
                               QStringLiteral("INSERT OR IGNORE INTO vel_Org (Org_ID, Name, Parent_ID, Item_Index, "
                                              "Simple_Spell) VALUES (?, ?, ?, ?, ?)"),
                               {department.id, department.name, department.parentId, department.index,
                                department.initials});
}

// Both tables are emptied so that no membership of the old tree survives into the new one. Rows
// written through addUser are not part of this.
void OrganizationStore::clear()
{
    UserDatabase::runStatement(&m_database, QStringLiteral("DELETE FROM vel_Org"), {});
    UserDatabase::runStatement(&m_database, QStringLiteral("DELETE FROM vel_User_Relation"), {});
}

// Changes the name and position only; the parent and the initials stay. An unknown id changes
// nothing, as no row is created here.
void OrganizationStore::updateDepartment(const QString &id, const QString &name, int index)
{
    UserDatabase::runStatement(&m_database,
                               QStringLiteral("UPDATE vel_Org SET Name = ?, Item_Index = ? WHERE Org_ID = ?"),
                               {name, index, id});
}

// Removes the department's own row. Its members and child departments keep their rows and need
// removeMember and removeDepartment calls of their own.
void OrganizationStore::removeDepartment(const QString &id)
{
    UserDatabase::runStatement(&m_database, QStringLiteral("DELETE FROM vel_Org WHERE Org_ID = ?"), {id});
}

// Adds a row for this pair and leaves the user's other departments alone, so moving someone also
// takes a removeMember for the old one.
void OrganizationStore::addMember(const Member &member)
{
    UserDatabase::runStatement(&m_database,
                               QStringLiteral("INSERT INTO vel_User_Relation (Parent_ID, Child_ID, Item_Index) "
                                              "VALUES (?, ?, ?)"),
                               {member.departmentId, member.userId, member.index});
}

// The index belongs to the pair of department and user, so a person can stand at a different place
// in each department.
void OrganizationStore::setMemberIndex(const Member &member)
{
    UserDatabase::runStatement(&m_database,
                               QStringLiteral("UPDATE vel_User_Relation SET Item_Index = ? "
                                              "WHERE Parent_ID = ? AND Child_ID = ?"),
                               {member.index, member.departmentId, member.userId});
}

// Takes the user out of this department only; rows under other departments remain.
void OrganizationStore::removeMember(const QString &departmentId, const QString &userId)
{
    UserDatabase::runStatement(&m_database,
                               QStringLiteral("DELETE FROM vel_User_Relation WHERE Parent_ID = ? AND Child_ID = ?"),
                               {departmentId, userId});
}

void OrganizationStore::addUser(const QString &userId, const QString &name, const QString &initials,
                                const QString &spelling)
{
    // A short-lived PersonRowStore on the same database does the write, so the rule for rows that
    // already exist is kept there.
    PersonRowStore(m_database).addNamed(userId, name, initials, spelling);
}
