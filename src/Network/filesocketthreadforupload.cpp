/*
 * Uploads one file, or a folder packed into a temporary zip, from a worker thread. upload() fixes
 * the path and the offered id before the dispatcher starts the object; run() then connects,
 * prepares the source, drives a FileUpload over the link and turns its outcome into one ending.
 */
#include "filesocketthreadforupload.h"
#include "workerdispatcher.h"

#include "fileupload.h"
#include "newuuid.h"
#include "transferpaths.h"

#include <QAbstractSocket>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

namespace {

constexpr int ChunkBytes = 8192;

} // namespace

FileSocketThreadForUpLoad::FileSocketThreadForUpLoad(const QString &host, quint16 port, QObject *owner)
    : SignallingTransferThread(host, port, owner, Failed)
{
}

QString FileSocketThreadForUpLoad::offerName(const QString &path)
{
    // Trailing slashes go first because QFileInfo::fileName() is empty for a path that ends in
    // one: "/a/docs/" becomes "/a/docs" and yields "docs".
    QString clean = QDir::fromNativeSeparators(path);
    while (clean.size() > 1 && clean.endsWith(QLatin1Char('/')))
        clean.chop(1);
    return QFileInfo(clean).fileName();
}

void FileSocketThreadForUpLoad::upload(const QString &path)
{
    m_localPath = path;
    if (offeredId.isEmpty())
        offeredId = newUuid();
    WorkerDispatcher::start(this);
}

void FileSocketThreadForUpLoad::socketError()
{
    // sender() is null on a direct call, so only a socket's own signal leads to an error here.
    if (auto *socket = qobject_cast<QAbstractSocket *>(sender()))
        emit error(m_localPath, socket->errorString());
}

void FileSocketThreadForUpLoad::run()
{
    FileServerLink link(&cancelRequested, timeouts);
    if (!link.connectTo(m_hostName, m_port)) {
        fail(m_localPath, link.errorString());
        return;
    }
    if (cancelRequested) {
        cancel();
        return;
    }

    const bool folder = QFileInfo(m_localPath).isDir();
    QString zipPath;
    if (folder) {
        zipPath = TransferPaths::stampedZipPath(m_localPath, QDateTime::currentDateTime(),
                                                QStringLiteral("hhmmsszzz"));
        if (!TransferPaths::zipFolder(m_localPath, zipPath)) {
            fail(m_localPath, tr("Compression failure"));
            return;
        }
    }
    // Declared before the QFile, so the file is closed first and the zip removed after it; Windows
    // would not remove a file that is still open. For a plain file zipPath is empty and the user's
    // file is left alone.
    const auto dropZip = qScopeGuard([&zipPath] {
        if (!zipPath.isEmpty())
            QFile::remove(zipPath);
    });
    QFile file(folder ? zipPath : m_localPath);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(m_localPath, file.errorString());
        return;
    }

    FileUpload upload(link, siteId, QStringLiteral("%1:%2").arg(m_hostName).arg(m_port));
    upload.chunkSize = ChunkBytes;
    upload.progress = &doneBytes;
    // For a folder this is the size of the zip, since the zip's bytes are what gets sent.
    totalBytes = file.size();
    const FileUpload::Outcome outcome = upload.run(&file, offerName(m_localPath), offeredId, folder);
    const TransferEnding ending =
        upload.ending(outcome, {tr("CMD_FILE_FUPLOAD error code %0").arg(upload.refusalCode()),
                                tr("The service side to cancel"), tr("Unknow error")});
    // Set before end(), so the id is in place when the ending is reported.
    if (ending.kind == TransferEnding::Succeeded)
        serverGuid = upload.serverId();
    end(ending, m_localPath, serverGuid);
}
