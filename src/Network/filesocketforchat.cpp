/*
 * Moves one chat file or folder to or from the file server, with blocking socket work on a thread
 * of its own. The public calls store the job in plain fields and then start the thread, whose
 * run() connects and branches on the mode. The byte counters and the cancel flag are atomic
 * because both threads use them while the transfer runs. The state, error text and server id are
 * plain fields written by the worker, so they may be read only after the thread has finished.
 */
#include "filesocketforchat.h"
#include "workerdispatcher.h"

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
    // The owner is not made the QObject parent, since a parent would delete this object while its
    // thread may still be running.
    FileServerLink::followOwner(this, owner, &cancelRequested);
}

FileSocketForChat::~FileSocketForChat()
{
    // The link in run() polls this flag and holds a pointer to it, so the thread must have ended
    // before the members go.
    cancelRequested = true;
    wait();
}

void FileSocketForChat::begin(bool progress)
{
    // The timer belongs to the thread this object lives in, not to the worker, so ticks arrive
    // while run() blocks.
    if (progress && !progressTimerId)
        progressTimerId = startTimer(1000, Qt::CoarseTimer);
    WorkerDispatcher::start(this);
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
    // Read once, so that the zero check and the division see the same value although the worker
    // may change it. With 2050 of 8200 bytes done the signal carries 250.
    const quint64 total = totalBytes;
    if (total > 0)
        emit valueChange(uint(doneBytes * 1000 / total));
}

void FileSocketForChat::fail(const QString &text)
{
    errorText = text;
    transferState = Failed;
}

void FileSocketForChat::end(const TransferEnding &ending)
{
    switch (ending.kind) {
    case TransferEnding::Succeeded:
        transferState = Done;
        break;
    case TransferEnding::Cancelled:
        transferState = Cancelled;
        break;
    case TransferEnding::Failed:
        fail(ending.text);
        break;
    }
}

void FileSocketForChat::run()
{
    FileServerLink link(&cancelRequested, timeouts);
    if (!link.connectTo(hostName, port)) {
        fail(link.errorString());
        return;
    }
    // Connecting does not look at the flag, so a cancel made meanwhile is caught here.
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
    // For an upload the disk decides, whatever the field held before.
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
    // Declared before the file, so on return the file is closed first and the zip removed after
    // it.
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
    const FileUpload::Outcome outcome = upload.run(&file, fileName, fguid, isFolder);
    // Brings the progress to its end when the server already has the content.
    if (outcome == FileUpload::AlreadyStored)
        doneBytes = quint64(totalBytes);
    if (outcome == FileUpload::Stored || outcome == FileUpload::AlreadyStored)
        fguid = upload.serverId();
    end(upload.ending(outcome, {tr("CMD_FILE_UPLOAD error code %1").arg(upload.refusalCode()),
                                tr("The services side to cancel"), tr("Unknow error")}));
}

void FileSocketForChat::runDownload(FileServerLink &link)
{
    FileDownload download(link, siteId);
    download.expectedSize = expectedBytes;
    // Chat files are fetched only where the user asked for them.
    download.forUser = true;
    download.progress = &doneBytes;
    download.total = &totalBytes;
    // The answer supplies the server id and the size that receive() works with, so the data is
    // fetched only after Done.
    FileDownload::Outcome outcome = download.requestInformation(fguid);
    if (outcome == FileDownload::Done) {
        fguid = download.serverId();
        outcome = download.receive(localPath, isFolder,
                                   isFolder ? QStringLiteral(".zip.tmp") : QStringLiteral(".tmp"));
    }
    // The refusal code is read only now, because the calls above fill it in.
    end(download.ending(outcome, {tr("Error code = %1").arg(download.refusalCode()),
                                  tr("Error code = %1").arg(download.refusalCode()), tr("Unknow error")}));
}
