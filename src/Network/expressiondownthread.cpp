/*
 * Downloads custom faces one after another on a worker thread, over a single file-server link. The
 * owner fills in the public fields, then download() stores the ids and has the thread started. For
 * each id, run() asks for size and name, checks the bounds, receives the file and records its
 * path. The cancel flag is shared with the link, so setting it ends both the loop and a waiting
 * transfer.
 */
#include "expressiondownthread.h"
#include "workerdispatcher.h"

#include "fieldbounds.h"
#include "filedownload.h"
#include "transferlog.h"
#include "transferpaths.h"

expressionDownThread::expressionDownThread(const QString &host, int port, QObject *owner)
    : hostName(host)
    , port(port)
{
    FileServerLink::followOwner(this, owner, &cancelRequested);
}

expressionDownThread::~expressionDownThread()
{
    // Set before wait(), so the wait does not last for the whole list; run() uses members that
    // must outlive it.
    cancelRequested = true;
    wait();
}

void expressionDownThread::download(const QStringList &faceIds)
{
    m_guids = faceIds;
    WorkerDispatcher::start(this);
}

void expressionDownThread::run()
{
    if (faceFolder.isEmpty())
        return;
    FileServerLink link(&cancelRequested, timeouts);
    if (!link.connectTo(hostName, quint16(port)))
        return;
    const Recorder record = openRecorder ? openRecorder() : Recorder();
    int asked = 0;
    for (const QString &id : qAsConst(m_guids)) {
        // Each face costs a request even when it is then refused.
        if (asked == FieldBounds::EmoticonsFetched || cancelRequested)
            break;
        ++asked;
        currentGuid = id;
        FileDownload download(link, siteId);
        const FileDownload::Outcome info = download.requestInformation(id);
        if (info == FileDownload::NoReply || info == FileDownload::Cancelled)
            break;
        if (info != FileDownload::Done)
            continue;
        if (download.size() > FieldBounds::EmoticonBytes) {
            qCWarning(lcTransfer) << "a custom emoticon of" << download.size() << "bytes is not downloaded";
            ++leftOut;
            continue;
        }
        // Skips this face but goes on: with 23.5 MiB fetched, a 1 MiB face is left out while a
        // later one of 0.4 MiB still fits.
        if (fetchedBytes + download.size() > FieldBounds::EmoticonsFetchedBytes) {
            ++leftOut;
            continue;
        }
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
        ++fetchedCount;
        fetchedBytes += download.size();
        if (record)
            record(id, target);
    }
    // Adds the ids never asked for: of 250, the loop stops after 200 and 50 are added here.
    leftOut += m_guids.size() - asked;
    if (leftOut > 0)
        qCWarning(lcTransfer) << leftOut << "custom emoticons are not downloaded in this run:"
                              << "past" << FieldBounds::EmoticonBytes << "bytes each or"
                              << FieldBounds::EmoticonsFetched << "faces and"
                              << FieldBounds::EmoticonsFetchedBytes << "bytes together";
}
