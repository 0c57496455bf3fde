#include "expressiondownthread.h"
#include "workerdispatcher.h"

#include "filedownload.h"
#include "transferpaths.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QtDebug>

expressionDownThread::expressionDownThread(const QString &host, int port, QObject *owner)
    : hostName(host)
    , port(port)
{
    FileServerLink::followOwner(this, owner, &cancelRequested);
}

expressionDownThread::~expressionDownThread()
{
    cancelRequested = true;
    wait();
}

void expressionDownThread::download(const QStringList &faceIds)
{
    m_guids = faceIds;
    if (databasePath.isEmpty())
        databasePath = QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false).databaseName();
    WorkerDispatcher::start(this);
}

void expressionDownThread::run()
{
    if (faceFolder.isEmpty())
        return;
    FileServerLink link(&cancelRequested, timeouts);
    if (!link.connectTo(hostName, quint16(port)))
        return;
    const QString connection = QStringLiteral("faces-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(databasePath);
        // The GUI thread may hold a write batch for a moment.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (!databasePath.isEmpty() && !db.open())
            qWarning() << "faces: cannot open the database:" << db.lastError().text();

        for (const QString &id : qAsConst(m_guids)) {
            currentGuid = id;
            FileDownload download(link, siteId);
            const FileDownload::Outcome info = download.requestInformation(id);
            if (info == FileDownload::NoReply || info == FileDownload::Cancelled)
                break;
            if (info != FileDownload::Done)
                continue;
            QString name = TransferPaths::safeFileName(download.name());
            if (name.isEmpty())
                name = TransferPaths::safeFileName(id);
            if (name.isEmpty())
                continue;
            const QString target = TransferPaths::freePath(faceFolder, name);
            const FileDownload::Outcome outcome = download.receive(target, false, QStringLiteral(".tmp"));
            if (outcome == FileDownload::Cancelled)
                break;
            if (outcome != FileDownload::Done)
                continue;
            if (!db.isOpen())
                continue;
            QSqlQuery query(db);
            query.prepare(QStringLiteral("UPDATE vel_User_Face SET File_Path = ? WHERE Face_Guid = ?"));
            query.addBindValue(target);
            query.addBindValue(id);
            if (!query.exec())
                qWarning() << "faces: cannot record" << id << query.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
}
