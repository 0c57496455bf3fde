#include "userfacestore.h"

#include "userdatabase.h"

#include <QSqlQuery>
#include <QVariant>

UserFaceStore::UserFaceStore(UserDatabase *database)
    : m_database(database)
{
}

QList<UserFaceStore::Face> UserFaceStore::faces() const
{
    QList<Face> found;
    UserDatabase::runStatement(m_database, QStringLiteral("select * from vel_User_Face order by Add_Time"), {},
                               [&found](QSqlQuery &query) {
                                   while (query.next()) {
                                       found.append({query.value(0).toString(), query.value(1).toString(),
                                                     query.value(2).toString()});
                                   }
                               });
    return found;
}

QStringList UserFaceStore::waiting() const
{
    QStringList found;
    UserDatabase::runStatement(
        m_database,
        QStringLiteral("SELECT Face_Guid FROM vel_User_Face WHERE File_Path = '' OR File_Path IS NULL ORDER BY rowid"),
        {}, [&found](QSqlQuery &query) {
            while (query.next())
                found.append(query.value(0).toString());
        });
    return found;
}

bool UserFaceStore::filePath(const QString &faceGuid, QString *path) const
{
    bool found = false;
    UserDatabase::runStatement(m_database,
                               QStringLiteral("SELECT File_Path FROM vel_User_Face WHERE Face_Guid = ? LIMIT 1"),
                               {faceGuid}, [&](QSqlQuery &query) {
                                   if ((found = query.next()))
                                       *path = query.value(0).toString();
                               });
    return found;
}

bool UserFaceStore::faceId(const QString &faceGuid, QString *faceId) const
{
    bool found = false;
    UserDatabase::runStatement(m_database, QStringLiteral("SELECT Face_Id FROM vel_User_Face WHERE Face_Guid = ?"),
                               {faceGuid}, [&](QSqlQuery &query) {
                                   if ((found = query.next()))
                                       *faceId = query.value(0).toString();
                               });
    return found;
}

bool UserFaceStore::add(const QString &faceGuid, const QString &filePath)
{
    return write(QStringLiteral("INSERT INTO vel_User_Face (Face_Guid, Face_Id, File_Path, Add_Time) "
                                "VALUES (?, '', ?, '')"),
                 {faceGuid, filePath});
}

void UserFaceStore::addUnlessKnown(const QString &faceGuid, const QString &filePath)
{
    write(QStringLiteral("INSERT OR IGNORE INTO vel_User_Face (Face_Guid, Face_Id, File_Path, Add_Time) "
                         "VALUES (?, '', ?, '')"),
          {faceGuid, filePath});
}

void UserFaceStore::clearFilePath(const QString &faceGuid)
{
    write(QStringLiteral("UPDATE vel_User_Face SET File_Path = '' WHERE Face_Guid = ?"), {faceGuid});
}

void UserFaceStore::setServerId(const QString &faceGuid, const QString &faceId, const QString &addTime)
{
    write(QStringLiteral("UPDATE vel_User_Face SET Face_Id = ?, Add_Time = ? WHERE Face_Guid = ?"),
          {faceId, addTime, faceGuid});
}

void UserFaceStore::remove(const QString &faceGuid)
{
    write(QStringLiteral("DELETE FROM vel_User_Face WHERE Face_Guid = ?"), {faceGuid});
}

bool UserFaceStore::write(const QString &statement, QVariantList values) const
{
    if (m_database)
        m_database->batchWrites();
    // NULL would never match "= ?" again.
    for (QVariant &value : values) {
        if (value.userType() == QMetaType::QString && value.toString().isNull())
            value = QStringLiteral("");
    }
    return UserDatabase::runStatement(m_database, statement, values);
}
