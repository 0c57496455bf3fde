/*
 * Keeps the rows of vel_User_Face over two routes. The store's own methods go through
 * UserDatabase::runStatement on the user's connection, with changes passing through write() to
 * join the batch. Saved pictures are recorded by a function from opener(), which owns a separate
 * connection to the same file. An empty File_Path links the two: it marks a face as waiting, and
 * recording a path ends that.
 */
#include "userfacestore.h"

#include "storedtime.h"
#include "userdatabase.h"
#include "datalog.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

#include <memory>

namespace {

// The table on a connection of the download thread's own to the user's file.
class ThreadConnection
{
public:
    // Opens path (nothing when empty) for this thread.
    explicit ThreadConnection(const QString &path)
        : m_connection(QStringLiteral("faces-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        // This handle is local, so once the constructor returns only Qt's registry holds the
        // connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        db.setDatabaseName(path);
        // The GUI thread may hold a write batch for a moment.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        // With an empty path the connection stays registered but closed, and setFilePath() returns
        // false.
        if (!path.isEmpty() && !db.open())
            qCWarning(lcData).noquote() << "faces: cannot open the database:" << db.lastError().text();
    }
    ~ThreadConnection()
    {
        // The temporary handle is gone by the end of this statement, before removeDatabase(),
        // which warns about a connection still in use.
        QSqlDatabase::database(m_connection, false).close();
        QSqlDatabase::removeDatabase(m_connection);
    }
    ThreadConnection(const ThreadConnection &) = delete;
    ThreadConnection &operator=(const ThreadConnection &) = delete;

    bool setFilePath(const QString &faceGuid, const QString &filePath)
    {
        // Looked up without opening, so a connection that failed to open is not tried again for
        // each picture.
        const QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (!db.isOpen())
            return false;
        QSqlQuery query(db);
        query.prepare(QStringLiteral("UPDATE vel_User_Face SET File_Path = ? WHERE Face_Guid = ?"));
        // True means the statement ran, even if no row had that id, for instance because the face
        // was removed in the meantime.
        return UserDatabase::bindAndRun(query, {filePath, faceGuid});
    }

private:
    // Only the name is kept, since a QSqlDatabase member would still be in use when the destructor
    // removes the connection. The UUID in it keeps recorders that live at the same time apart.
    QString m_connection;
};

} // namespace

UserFaceStore::UserFaceStore(UserDatabase &database)
    : m_database(database)
{
}

QList<UserFaceStore::Face> UserFaceStore::faces() const
{
    QList<Face> found;
    UserDatabase::runStatement(&m_database, QStringLiteral("select * from vel_User_Face order by Add_Time"), {},
                               [&found](QSqlQuery &query) {
                                   while (query.next()) {
                                       // The columns are read by position from "select *", so the
                                       // table must begin with the id, the server's id and the
                                       // path, in the order of Face's fields.
                                       found.append({query.value(0).toString(), query.value(1).toString(),
                                                     query.value(2).toString()});
                                   }
                               });
    return found;
}

QStringList UserFaceStore::waiting() const
{
    // An empty and a NULL path both count as waiting, so rows stored either way are found.
    QStringList found;
    UserDatabase::runStatement(
        &m_database,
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
    UserDatabase::runStatement(&m_database,
                               QStringLiteral("SELECT File_Path FROM vel_User_Face WHERE Face_Guid = ? LIMIT 1"),
                               {faceGuid}, [&](QSqlQuery &query) {
                                   // The assignment in the condition is meant: found and *path are
                                   // set together, and *path keeps its old value when there is no
                                   // row. True with an empty path is a known face without a
                                   // picture.
                                   if ((found = query.next()))
                                       *path = query.value(0).toString();
                               });
    return found;
}

bool UserFaceStore::faceId(const QString &faceGuid, QString *faceId) const
{
    bool found = false;
    UserDatabase::runStatement(&m_database, QStringLiteral("SELECT Face_Id FROM vel_User_Face WHERE Face_Guid = ?"),
                               {faceGuid}, [&](QSqlQuery &query) {
                                   // As in filePath(), true with an empty id is possible: add()
                                   // stores a face that way until setServerId() runs.
                                   if ((found = query.next()))
                                       *faceId = query.value(0).toString();
                               });
    return found;
}

bool UserFaceStore::add(const QString &faceGuid, const QString &filePath)
{
    // Face_Id and Add_Time start empty and are filled by setServerId(). A row that breaks a
    // constraint makes this false, whereas addUnlessKnown() skips such a row quietly.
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
    // Puts the face back among those waiting() lists.
    write(QStringLiteral("UPDATE vel_User_Face SET File_Path = '' WHERE Face_Guid = ?"), {faceGuid});
}

void UserFaceStore::setServerId(const QString &faceGuid, const QString &faceId, const QString &addTime)
{
    // The values follow the placeholders, not the parameters, so the guid comes last.
    write(QStringLiteral("UPDATE vel_User_Face SET Face_Id = ?, Add_Time = ? WHERE Face_Guid = ?"),
          {faceId, addTime, faceGuid});
}

void UserFaceStore::remove(const QString &faceGuid)
{
    write(QStringLiteral("DELETE FROM vel_User_Face WHERE Face_Guid = ?"), {faceGuid});
}

void UserFaceStore::addFromServer(const QString &faceGuid, const QString &faceId, const QString &filePath,
                                  const QDateTime &addTime)
{
    // An invalid time becomes a null text, which write() then stores as empty.
    write(QStringLiteral("INSERT INTO vel_User_Face (Face_Guid, Face_Id, File_Path, Add_Time) VALUES (?, ?, ?, ?)"),
          {faceGuid, faceId, filePath, StoredTime::text(addTime)});
}

std::function<UserFaceStore::Recorder()> UserFaceStore::opener(QString path)
{
    // Asks for the connection without opening it, as only its file name is wanted.
    if (path.isEmpty())
        path = UserDatabase::connection(false).databaseName();
    // Two steps keep the threads apart: the path is captured by value now, and the connection is
    // made when the returned function is called on the thread that will record.
    return [path] {
        // Shared because std::function copies what it holds and ThreadConnection cannot be copied.
        // The last copy of the recorder closes the connection, so it should be dropped on the same
        // thread.
        auto connection = std::make_shared<ThreadConnection>(path);
        return Recorder([connection](const QString &faceGuid, const QString &filePath) {
            return connection->setFilePath(faceGuid, filePath);
        });
    };
}

bool UserFaceStore::write(const QString &statement, QVariantList values) const
{
    // Comes before the statement so that the change falls inside the batch's transaction.
    m_database.batchWrites();
    // NULL would never match "= ?" again.
    for (QVariant &value : values) {
        if (value.userType() == QMetaType::QString && value.toString().isNull())
            value = QStringLiteral("");
    }
    return UserDatabase::runStatement(&m_database, statement, values);
}
