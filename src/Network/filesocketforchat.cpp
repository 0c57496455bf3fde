#include "filesocketforchat.h"

#include "filedownload.h"
#include "fileupload.h"
#include "transferpaths.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTimerEvent>

namespace {

constexpr int ChunkBytes = 8200;

} // namespace

FileSocketForChat::FileSocketForChat(const QString &transferId, const QString &host, quint16 port,
                                     QObject *owner)
    : transferId(transferId)
    , hostName(host)
    , port(port)
{
    FileServerLink::followOwner(this, owner, &cancelRequested);
}

FileSocketForChat::~FileSocketForChat()
{
    cancelRequested = true;
    wait();
}

void FileSocketForChat::begin(bool progress)
{
    if (progress && !progressTimerId)
        progressTimerId = startTimer(1000, Qt::CoarseTimer);
    start(QThread::InheritPriority);
}

void FileSocketForChat::upload(const QString &localPath, const QString &fileName, const QString &guid,
                               bool progress)
{
    this->localPath = localPath;
    this->fileName = fileName;
    fguid = guid;
    mode = Upload;
    begin(progress);
}

void FileSocketForChat::download(const QString &guid, const QString &fileName, const QString &localPath,
                                 bool folder, bool progress)
{
    fguid = guid;
    this->fileName = fileName;
    this->localPath = localPath;
    isFolder = folder;
    mode = Download;
    begin(progress);
}

void FileSocketForChat::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != progressTimerId) {
        QThread::timerEvent(event);
        return;
    }
    const quint64 total = totalBytes;
    if (total > 0)
        emit valueChange(uint(doneBytes * 1000 / total));
}

void FileSocketForChat::fail(const QString &text)
{
    errorText = text;
    transferState = Failed;
}

void FileSocketForChat::run()
{
    FileServerLink link(&cancelRequested, timeouts);
    if (!link.connectTo(hostName, port)) {
        fail(link.errorString());
        return;
    }
    if (cancelRequested) {
        transferState = Cancelled;
        return;
    }
    if (mode == Upload)
        runUpload(link);
    else
        runDownload(link);
}

void FileSocketForChat::runUpload(FileServerLink &link)
{
    QString source = localPath;
    QString zipPath;
    isFolder = QFileInfo(localPath).isDir();
    if (isFolder) {
        zipPath = TransferPaths::stampedZipPath(localPath, QDateTime::currentDateTime(),
                                                QStringLiteral("yyMMddhhmmsszzz"));
        if (!TransferPaths::zipFolder(localPath, zipPath)) {
            fail(tr("Compression failed"));
            return;
        }
        source = zipPath;
    }
    const auto dropZip = qScopeGuard([&zipPath] {
        if (!zipPath.isEmpty())
            QFile::remove(zipPath);
    });

    QFile file(source);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(file.errorString());
        return;
    }
    FileUpload upload(link, siteId, QStringLiteral("%1:%2").arg(hostName).arg(port));
    upload.chunkSize = ChunkBytes;
    upload.progress = &doneBytes;
    upload.total = &totalBytes;
    switch (upload.run(&file, fileName, fguid, isFolder)) {
    case FileUpload::AlreadyStored:
        doneBytes = quint64(totalBytes);
        Q_FALLTHROUGH();
    case FileUpload::Stored:
        fguid = upload.serverId();
        transferState = Done;
        break;
    case FileUpload::Cancelled:
        transferState = Cancelled;
        break;
    case FileUpload::NoReply:
    case FileUpload::ReadFailed:
        fail(upload.errorText());
        break;
    case FileUpload::Refused:
        fail(tr("CMD_FILE_UPLOAD error code %1").arg(upload.refusalCode()));
        break;
    case FileUpload::ServerCancelled:
        fail(tr("The services side to cancel"));
        break;
    case FileUpload::Unexpected:
        fail(tr("Unknow error"));
        break;
    }
}

void FileSocketForChat::runDownload(FileServerLink &link)
{
    FileDownload download(link, siteId);
    download.expectedSize = expectedBytes;
    download.progress = &doneBytes;
    download.total = &totalBytes;
    FileDownload::Outcome outcome = download.requestInformation(fguid);
    if (outcome == FileDownload::Done) {
        fguid = download.serverId();
        outcome = download.receive(localPath, isFolder,
                                   isFolder ? QStringLiteral(".zip.tmp") : QStringLiteral(".tmp"));
    }
    switch (outcome) {
    case FileDownload::Done:
        transferState = Done;
        break;
    case FileDownload::Cancelled:
        transferState = Cancelled;
        break;
    case FileDownload::NoReply:
    case FileDownload::TemporaryFailed:
        fail(download.errorText());
        break;
    case FileDownload::Refused:
    case FileDownload::InfoFailed:
        fail(tr("Error code = %1").arg(download.refusalCode()));
        break;
    case FileDownload::ServerCancelled:
        fail(tr("The service side to cancel."));
        break;
    case FileDownload::ReplaceFailed:
        fail(tr("The original file can not be overwritten"));
        break;
    case FileDownload::ExtractFailed:
        fail(tr("The folder could not be unpacked: the archive is damaged or unsafe"));
        break;
    case FileDownload::Unexpected:
    case FileDownload::BadInformation:
    case FileDownload::NotData:
    case FileDownload::BadData:
        fail(tr("Unknow error"));
        break;
    }
}
