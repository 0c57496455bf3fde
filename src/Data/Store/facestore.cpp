/*
 * Records where a face's picture was saved, over a uniquely named SQLite connection that each
 * store opens and removes itself. A caller asks opener() for a factory, hands it to a worker and
 * runs it there; the recorder it returns writes through a store built on that thread.
 */
#include "facestore.h"

#include "datalog.h"
#include "userdatabase.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <memory>

FaceStore::FaceStore(const QString &path)
    : m_connection(QStringLiteral("faces-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(path);
    // The GUI thread may hold a write batch for a moment.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    // SQLite takes an empty name for a temporary database, so such a store stays closed and
    // setFilePath() returns false.
    if (!path.isEmpty() && !db.open())
        qCWarning(lcData).noquote() << "faces: cannot open the database:" << db.lastError().text();
}

FaceStore::~FaceStore()
{
    // The handle is a temporary that ends with this statement, since removeDatabase() needs the
    // connection free of users.
    QSqlDatabase::database(m_connection, false).close();
    QSqlDatabase::removeDatabase(m_connection);
}

bool FaceStore::setFilePath(const QString &faceGuid, const QString &filePath)
{
    const QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!db.isOpen())
        return false;
    QSqlQuery query(db);
    query.prepare(QStringLiteral("UPDATE vel_User_Face SET File_Path = ? WHERE Face_Guid = ?"));
    return UserDatabase::bindAndRun(query, {filePath, faceGuid});
}

std::function<FaceStore::Recorder()> FaceStore::opener(QString path)
{
    if (path.isEmpty())
        path = UserDatabase::connection(false).databaseName();
    // The path is captured as a plain string, so the factory itself touches no connection. Copies
    // of one recorder share the store, and the last to go closes it, which has to happen on the
    // worker too.
    return [path] {
        auto store = std::make_shared<FaceStore>(path);
        return Recorder([store](const QString &faceGuid, const QString &filePath) {
            return store->setFilePath(faceGuid, filePath);
        });
    };
}
