/*
 * Keeps the user's groups in vel_Group, running each statement on the database it was given by
 * reference, which has to outlive the store. Flags are stored as the texts "true" and "false" and
 * turned into bool on reading. A group's row and its messages are removed by separate calls, the
 * latter through a short-lived GroupMessageStore on the same database.
 */
#include "groupstore.h"

#include "groupmessagestore.h"
#include "userdatabase.h"

#include <QSqlQuery>
#include <QVariant>

GroupStore::GroupStore(UserDatabase &database)
    : m_database(database)
{
}

// Fills only name, kind and shield; without a matching row it returns false and leaves the struct
// as it was.
bool GroupStore::group(const QString &id, Group *row) const
{
    bool found = false;
    UserDatabase::runStatement(
        &m_database, QStringLiteral("SELECT Group_Name, Type, ShieldFlag FROM vel_Group WHERE Group_ID = ?"), {id},
        [&](QSqlQuery &query) {
            if (!(found = query.next()))
                return;
            row->name = query.value(0).toString();
            row->kind = query.value(1).toInt();
            row->shield = query.value(2).toString() == QLatin1String("true");
        });
    return found;
}

// A new group starts unshielded. The kind is bound as text and group() converts it back, so 2 is
// written as "2" and read as 2.
void GroupStore::addGroup(const QString &id, const QString &name, const QString &description,
                          const QString &ownerId, const QString &ownerName, const QString &createDate, int kind)
{
    UserDatabase::runStatement(&m_database,
                               QStringLiteral("INSERT INTO vel_Group (Group_ID, Group_Name, Group_Desc, Owner_ID, "
                                              "Owner_Name, Create_Date, Type, ShieldFlag) "
                                              "VALUES (?, ?, ?, ?, ?, ?, ?, 'false')"),
                               {id, name, description, ownerId, ownerName, createDate, QString::number(kind)});
}

void GroupStore::setShieldFlag(const QString &id, bool flag)
{
    UserDatabase::runStatement(&m_database, QStringLiteral("UPDATE vel_Group SET ShieldFlag = ? WHERE Group_ID = ?"),
                               {flag ? QStringLiteral("true") : QStringLiteral("false"), id});
}

// The query sets no order, so callers should not rely on one.
QStringList GroupStore::groupIds() const
{
    QStringList ids;
    UserDatabase::runStatement(&m_database, QStringLiteral("SELECT Group_ID FROM vel_Group"), {},
                               [&ids](QSqlQuery &query) {
                                   while (query.next())
                                       ids.append(query.value(0).toString());
                               });
    return ids;
}

// Reads the flags of all groups in one statement, sparing a group() call for each. Any stored text
// other than "true" gives false.
QHash<QString, bool> GroupStore::shieldFlags() const
{
    QHash<QString, bool> flags;
    UserDatabase::runStatement(&m_database, QStringLiteral("SELECT Group_ID, ShieldFlag FROM vel_Group"), {},
                               [&flags](QSqlQuery &query) {
                                   while (query.next())
                                       flags.insert(query.value(0).toString(),
                                                    query.value(1).toString() == QLatin1String("true"));
                               });
    return flags;
}

// Deletes the group's own row only; its messages stay until removeGroupMessages() is called.
void GroupStore::removeGroup(const QString &id)
{
    UserDatabase::runStatement(&m_database, QStringLiteral("DELETE FROM vel_Group WHERE Group_ID = ?"), {id});
}

void GroupStore::removeGroupMessages(const QString &id)
{
    GroupMessageStore messages;
    UserDatabase *database = &m_database;
    // The message store gets its database through a callback, which has to be set before
    // removeGroup() runs a statement. The callback holds a plain pointer, good enough because the
    // store ends with this method.
    messages.setDatabase([database] { return database; });
    messages.removeGroup(id);
}
