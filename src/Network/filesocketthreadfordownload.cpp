#include "filesocketthreadfordownload.h"

#include "filedownload.h"
#include "transferpaths.h"

#include <QFile>

FileSocketThreadForDownload::FileSocketThreadForDownload(const QString &host, quint16 port, QObject *owner)
    : m_hostName(host)
    , m_port(port)
{
    FileServerLink::followOwner(this, owner, &cancelRequested);
}

FileSocketThreadForDownload::~FileSocketThreadForDownload()
{
    cancelRequested = true;
    wait();
}

void FileSocketThreadForDownload::download(const QString &fileId, const QString &savePath)
{
    m_fileId = fileId;
    m_savePath = savePath;
    start(QThread::InheritPriority);
}

bool FileSocketThreadForDownload::unZipDir(const QString &path)
{
    const QString zip = path + QStringLiteral(".zip");
    const bool ok = TransferPaths::extractZip(zip, path);
    QFile::remove(zip);
    return ok;
}

void FileSocketThreadForDownload::fail(const QString &text)
{
    state = Failed;
    emit error(m_savePath, text);
}

void FileSocketThreadForDownload::run()
{
    FileServerLink link(&cancelRequested, timeouts);
    if (!link.connectTo(m_hostName, m_port)) {
        fail(link.errorString());
        return;
    }
    FileDownload download(link, siteId);
    download.expectedSize = expectedSize;
    download.progress = &doneBytes;
    FileDownload::Outcome outcome = FileDownload::Cancelled;
    if (!cancelRequested)
        outcome = download.requestInformation(m_fileId);
    if (outcome == FileDownload::Done)
        outcome = download.receive(m_savePath, isFolder,
                                   isFolder ? QStringLiteral(".zip") : QStringLiteral(".tmp"));
    switch (outcome) {
    case FileDownload::Done:
        state = Done;
        emit down(m_savePath, m_fileId);
        break;
    case FileDownload::Cancelled:
        state = Cancelled;
        emit sgncancel();
        break;
    case FileDownload::NoReply:
    case FileDownload::TemporaryFailed:
        fail(download.errorText());
        break;
    case FileDownload::Refused:
        fail(tr("Error code:%0").arg(download.refusalParameter()));
        break;
    case FileDownload::InfoFailed:
        fail(QStringLiteral("0x0276packet ferror = %0").arg(download.refusalCode()));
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
        fail(tr("error"));
        break;
    }
}
