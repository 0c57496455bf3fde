#include "filesocketthreadforupload.h"

#include "fileupload.h"
#include "transferpaths.h"

#include <QAbstractSocket>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QUuid>

namespace {

constexpr int ChunkBytes = 8192;

} // namespace

FileSocketThreadForUpLoad::FileSocketThreadForUpLoad(const QString &host, quint16 port, QObject *owner)
    : m_hostName(host)
    , m_port(port)
{
    FileServerLink::followOwner(this, owner, &cancelRequested);
}

FileSocketThreadForUpLoad::~FileSocketThreadForUpLoad()
{
    cancelRequested = true;
    wait();
}

QString FileSocketThreadForUpLoad::offerName(const QString &path)
{
    QString clean = QDir::fromNativeSeparators(path);
    while (clean.size() > 1 && clean.endsWith(QLatin1Char('/')))
        clean.chop(1);
    return QFileInfo(clean).fileName();
}

void FileSocketThreadForUpLoad::upload(const QString &path)
{
    m_localPath = path;
    if (offeredId.isEmpty())
        offeredId = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    start(QThread::InheritPriority);
}

void FileSocketThreadForUpLoad::socketError()
{
    if (auto *socket = qobject_cast<QAbstractSocket *>(sender()))
        emit error(m_localPath, socket->errorString());
}

void FileSocketThreadForUpLoad::fail(const QString &text)
{
    state = Failed;
    emit error(m_localPath, text);
}

void FileSocketThreadForUpLoad::run()
{
    FileServerLink link(&cancelRequested, timeouts);
    if (!link.connectTo(m_hostName, m_port)) {
        fail(link.errorString());
        return;
    }
    if (cancelRequested) {
        state = Cancelled;
        emit sgncancel();
        return;
    }

    const bool folder = QFileInfo(m_localPath).isDir();
    QString zipPath;
    if (folder) {
        zipPath = TransferPaths::stampedZipPath(m_localPath, QDateTime::currentDateTime(),
                                                QStringLiteral("hhmmsszzz"));
        if (!TransferPaths::zipFolder(m_localPath, zipPath)) {
            fail(tr("Compression failure"));
            return;
        }
    }
    const auto dropZip = qScopeGuard([&zipPath] {
        if (!zipPath.isEmpty())
            QFile::remove(zipPath);
    });
    QFile file(folder ? zipPath : m_localPath);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(file.errorString());
        return;
    }

    FileUpload upload(link, siteId, QStringLiteral("%1:%2").arg(m_hostName).arg(m_port));
    upload.chunkSize = ChunkBytes;
    upload.progress = &doneBytes;
    totalBytes = file.size();
    switch (upload.run(&file, offerName(m_localPath), offeredId, folder)) {
    case FileUpload::Stored:
    case FileUpload::AlreadyStored:
        serverGuid = upload.serverId();
        state = Done;
        emit down(m_localPath, serverGuid);
        break;
    case FileUpload::Cancelled:
        state = Cancelled;
        emit sgncancel();
        break;
    case FileUpload::NoReply:
    case FileUpload::ReadFailed:
        fail(upload.errorText());
        break;
    case FileUpload::Refused:
        fail(tr("CMD_FILE_FUPLOAD error code %0").arg(upload.refusalCode()));
        break;
    case FileUpload::ServerCancelled:
        fail(tr("The service side to cancel"));
        break;
    case FileUpload::Unexpected:
        fail(tr("Unknow error"));
        break;
    }
}
