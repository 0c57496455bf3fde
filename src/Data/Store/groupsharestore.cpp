/*
 * Remembers the local path of each downloaded group file, keyed by file id together with group id.
 * A caller first asks localPath() and passes its result on to setLocalPath(), which picks an
 * update or an insert by it.
 */
#include "groupsharestore.h"

#include "userdatabase.h"

#include <QSqlQuery>
#include <QVariant>

GroupShareStore::GroupShareStore(UserDatabase &database)
    : m_database(database)
{
}

// True means that a row exists, even if its path is empty; on false, path keeps its earlier value.
bool GroupShareStore::localPath(const QString &fileId, const QString &groupId, QString *path) const
{
    bool found = false;
    UserDatabase::runStatement(
        &m_database, QStringLiteral("SELECT Local_Path FROM vel_GroupShare WHERE File_Web_ID = ? AND Group_ID = ?"),
        {fileId, groupId}, [&found, path](QSqlQuery &query) {
            found = query.next();
            if (found)
                *path = query.value(0).toString();
        });
    return found;
}

// No check is made of recorded: true without a row updates nothing, and false goes straight to an
// insert.
void GroupShareStore::setLocalPath(const QString &fileId, const QString &groupId, const QString &path,
                                   bool recorded)
{
    if (recorded) {
        UserDatabase::runStatement(
            &m_database,
            QStringLiteral("UPDATE vel_GroupShare SET Local_Path = ? WHERE File_Web_ID = ? AND Group_ID = ?"),
            {path, fileId, groupId});
    } else {
        UserDatabase::runStatement(
            &m_database,
            QStringLiteral("INSERT INTO vel_GroupShare (File_Web_ID, Group_ID, Local_Path) VALUES (?, ?, ?)"),
            {fileId, groupId, path});
    }
}
