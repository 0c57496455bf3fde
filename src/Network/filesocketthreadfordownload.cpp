/*
 * Runs one download from the file server on a worker thread: download() stores the request and
 * hands the object to the dispatcher, then run() connects, asks for the file's information and
 * receives the data. Each step runs only while the outcome so far allows it, and what stopped the
 * transfer is carried through to end().
 */
#include "filesocketthreadfordownload.h"
#include "workerdispatcher.h"

#include "filedownload.h"

FileSocketThreadForDownload::FileSocketThreadForDownload(const QString &host, quint16 port, QObject *owner)
    : SignallingTransferThread(host, port, owner, Cancelled)
{
}

void FileSocketThreadForDownload::download(const QString &fileId, const QString &savePath)
{
    m_fileId = fileId;
    m_savePath = savePath;
    WorkerDispatcher::start(this);
}

void FileSocketThreadForDownload::run()
{
    FileServerLink link(&cancelRequested, timeouts);
    if (!link.connectTo(m_hostName, m_port)) {
        fail(m_savePath, link.errorString());
        return;
    }
    FileDownload download(link, siteId);
    download.expectedSize = expectedSize;
    download.progress = &doneBytes;
    // Starts as Cancelled so that a cancel raised while connecting skips both requests below and
    // still reaches end().
    FileDownload::Outcome outcome = FileDownload::Cancelled;
    if (!cancelRequested)
        outcome = download.requestInformation(m_fileId);
    // With maximumSize 100, a reported size of 101 is turned down here, before receive() is
    // called.
    if (outcome == FileDownload::Done && maximumSize >= 0 && download.size() > maximumSize)
        outcome = FileDownload::BadInformation;
    if (outcome == FileDownload::Done)
        outcome = download.receive(m_savePath, isFolder,
                                   isFolder ? QStringLiteral(".zip") : QStringLiteral(".tmp"));
    const TransferEnding ending =
        download.ending(outcome, {tr("Error code:%0").arg(download.refusalParameter()),
                                  QStringLiteral("0x0276packet ferror = %0").arg(download.refusalCode()),
                                  tr("error")});
    end(ending, m_savePath, m_fileId);
}
