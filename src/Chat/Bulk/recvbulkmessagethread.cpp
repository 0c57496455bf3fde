#include "recvbulkmessagethread.h"

#include "Chat/Bulk/partialdownloads.h"

#include "Network/filedownload.h"
#include "Network/transferpaths.h"
#include "Network/workerdispatcher.h"

#include <QFile>

#include <memory>

namespace {

constexpr auto FileTemporarySuffix = ".tmp";
constexpr auto FolderTemporarySuffix = ".zip";

// After these the exchange is still in step and the next item can be asked for.
bool goesOn(FileDownload::Outcome outcome)
{
    switch (outcome) {
    case FileDownload::Refused:
    case FileDownload::InfoFailed:
    case FileDownload::ReplaceFailed:
    case FileDownload::ExtractFailed:
    case FileDownload::TooLarge:
        return true;
    default:
        return false;
    }
}

} // namespace

RecvBulkMessageThread::RecvBulkMessageThread(const QString &host, quint16 port, const QString &siteId,
                                             QObject *parent)
    : BulkTransferThread(host, port, siteId, parent)
{
}

RecvBulkMessageThread::~RecvBulkMessageThread()
{
    stop();
}

void RecvBulkMessageThread::download(const QList<struct_DownInfo> &items, const QString &saveDir)
{
    if (items.isEmpty() || isRunning())
        return;
    m_items = items;
    m_saveDir = saveDir;
    m_totalSize = getTotalsize();
    WorkerDispatcher::start(this);
}

quint64 RecvBulkMessageThread::getTotalsize() const
{
    quint64 total = 0;
    for (const struct_DownInfo &item : m_items)
        total += item.size;
    return total;
}

void RecvBulkMessageThread::checkProgress()
{
    reportProgress(m_doneSize);
}

bool RecvBulkMessageThread::unZipDir(const QString &path)
{
    const QString zip = path + QLatin1String(".zip");
    const bool extracted = TransferPaths::extractZip(zip, path);
    QFile::remove(zip);
    return extracted;
}

void RecvBulkMessageThread::run()
{
    m_doneSize = 0;
    m_lastPermille = 0;

    // A server may go on sending blocks of a file that is already whole, so
    // the next file is asked for on a new connection; refusals and file
    // descriptions are single answers and leave the connection in step.
    std::unique_ptr<FileServerLink> link;
    const QList<struct_DownInfo> items = m_items;
    for (const struct_DownInfo &item : items) {
        if (m_cancel)
            return;
        if (!link) {
            link = std::make_unique<FileServerLink>(&m_cancel, m_timeouts);
            if (!link->connectTo(m_host, m_port)) {
                m_state = Failed;
                emit error(m_saveDir, link->errorString());
                return;
            }
        }
        m_currentGuid = item.fileId;
        m_received = 0;
        // A name from the sender is only ever a name inside the chosen folder.
        QString name = TransferPaths::safeFileName(item.fileName);
        if (name.isEmpty())
            name = TransferPaths::safeFileName(item.fileId);
        if (name.isEmpty() || item.fileId.isEmpty()) {
            m_state = Failed;
            emit error(m_saveDir, tr("The attachment names no file that can be fetched"));
            continue;
        }
        m_targetPath = TransferPaths::freePath(m_saveDir, name);

        FileDownload::Outcome outcome = FileDownload::Done;
        QString failure;
        bool received = false;
        {
            FileDownload download(*link, m_siteId);
            download.forUser = true;
            download.advanced = [this](quint64 end) {
                m_doneSize += end - m_received;
                m_received = end;
                checkProgress();
            };
            // Listed while written: a partial file the program did not live
            // to move or remove goes at the next start.
            QString temporary;
            download.temporaryMade = [&temporary](const QString &path) {
                temporary = path;
                PartialDownloads::begin(path);
            };
            outcome = download.requestInformation(item.fileId);
            if (outcome == FileDownload::Done) {
                outcome = download.receive(m_targetPath, m_folderMode,
                                           QLatin1String(m_folderMode ? FolderTemporarySuffix : FileTemporarySuffix));
                received = true;
            }
            if (!temporary.isEmpty())
                PartialDownloads::end(temporary);
            failure = download.ending(outcome, {tr("Error code:%0").arg(download.refusalParameter()),
                                                QStringLiteral("0x0276packet ferror = %0").arg(download.refusalCode()),
                                                tr("error")})
                          .text;
        }
        if (received)
            link.reset();
        if (outcome == FileDownload::Done) {
            m_state = ItemDone;
            emit down(m_targetPath, m_currentGuid);
            continue;
        }
        if (outcome == FileDownload::Cancelled)
            return;
        m_state = Failed;
        emit error(m_targetPath, failure);
        if (!goesOn(outcome))
            return;
    }
}
