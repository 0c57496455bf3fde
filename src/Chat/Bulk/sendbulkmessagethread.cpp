/*
 * Uploads the pictures first and then the files of one bulk message, over a single connection
 * opened by run(). setItems() fixes the work and the total beforehand; run() then goes through the
 * items on its own thread and adds the sent bytes to m_sentSize. m_uploadedGuids carries over
 * between runs, so a repeated run offers only what is still lacking. m_success turns true only at
 * the end of a run that stored everything.
 */
#include "sendbulkmessagethread.h"

#include "Network/fileupload.h"
#include "Network/workerdispatcher.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

SendBulkMessageThread::SendBulkMessageThread(const QString &host, quint16 port, const QString &siteId,
                                             QObject *parent)
    : BulkTransferThread(host, port, siteId, parent)
{
}

SendBulkMessageThread::~SendBulkMessageThread()
{
    // run() uses members of this class, which are already gone when the base destructor starts, so
    // the run has to end here.
    stop();
}

void SendBulkMessageThread::setItems(const QStringList &filePaths, const QStringList &fileGuids,
                                     const QList<ImageInfo> &images)
{
    m_filePaths = filePaths;
    m_fileGuids = fileGuids;
    m_images = images;
    // Taken last, as it reads the lists just set. Guids in m_uploadedGuids count nothing: with a
    // picture of 1000 bytes already stored and a file of 3000, the total is 3000.
    m_totalSize = getTotalsize();
}

quint64 SendBulkMessageThread::getTotalsize() const
{
    quint64 total = 0;
    for (const ImageInfo &image : m_images) {
        if (!m_uploadedGuids.contains(image.fileId))
            total += quint64(image.data.size());
    }
    for (int i = 0; i < m_filePaths.size(); ++i) {
        if (m_uploadedGuids.contains(m_fileGuids.value(i)))
            continue;
        const QFileInfo info(m_filePaths.at(i));
        if (info.isFile())
            total += quint64(info.size());
    }
    return total;
}

void SendBulkMessageThread::checkProgress()
{
    reportProgress(m_sentSize);
}

void SendBulkMessageThread::upload()
{
    WorkerDispatcher::start(this);
}

void SendBulkMessageThread::run()
{
    // Only the results are reset, so one object can run again; m_uploadedGuids stays.
    m_sentSize = 0;
    m_lastPermille = 0;
    m_success = false;
    m_error.clear();

    FileServerLink link(&m_cancel, m_timeouts);
    if (!link.connectTo(m_host, m_port)) {
        m_error = link.errorString();
        return;
    }
    const QString fileServer = QStringLiteral("%1:%2").arg(m_host).arg(m_port);
    // Cleared by a failed item, even when the loop goes on to the next one. An early return skips
    // the last line and leaves m_success false from the reset above.
    bool allStored = true;

    // Whether the run can go on with the next item on this connection.
    auto offer = [&](QIODevice *source, const QString &name, const QString &guid) {
        FileUpload upload(link, m_siteId, fileServer);
        upload.chunkSize = m_chunkSize;
        upload.chunkSent = [this](qint64 bytes) {
            m_sentSize += quint64(bytes);
            checkProgress();
        };
        switch (upload.run(source, name, guid, false)) {
        case FileUpload::Stored:
        case FileUpload::AlreadyStored:
            if (!m_uploadedGuids.contains(guid))
                m_uploadedGuids.append(guid);
            return true;
        case FileUpload::ReadFailed:
            allStored = false;
            m_error = upload.errorText();
            // Unread before the offer, the exchange is still in step.
            return upload.unexpectedCommand() == 0;
        case FileUpload::Unexpected:
            allStored = false;
            m_error = tr("The file server gave an unknown answer (%1)").arg(upload.unexpectedCommand());
            // Accepted at an offset outside the item: the server waits for data that never comes.
            return upload.unexpectedCommand() != FileServerLink::AcceptCommand;
        case FileUpload::Refused:
            m_error = tr("The file server refused the file, code %1").arg(upload.refusalCode());
            break;
        case FileUpload::ServerCancelled:
            m_error = tr("The file server cancelled the upload");
            break;
        case FileUpload::NoReply:
        case FileUpload::Cancelled:
            m_error = upload.errorText();
            break;
        }
        // The breaks above land here: false makes the loops below return, so nothing more is
        // offered on this connection.
        allStored = false;
        return false;
    };

    for (const ImageInfo &image : qAsConst(m_images)) {
        if (m_uploadedGuids.contains(image.fileId))
            continue;
        QBuffer buffer;
        buffer.setData(image.data);
        buffer.open(QIODevice::ReadOnly);
        if (!offer(&buffer, image.fileName, image.fileId))
            return;
    }
    for (int i = 0; i < m_filePaths.size(); ++i) {
        const QString guid = m_fileGuids.value(i);
        if (m_uploadedGuids.contains(guid))
            continue;
        const QString path = m_filePaths.at(i);
        QFile file(path);
        // A missing guid, which value() gives as an empty string, fails the item like an
        // unreadable file. The items after it are still offered, but the run as a whole does not
        // succeed.
        if (guid.isEmpty() || !QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
            allStored = false;
            m_error = tr("The file %1 cannot be read").arg(path);
            continue;
        }
        // The whole name: "report.final.pdf" stays whole.
        if (!offer(&file, QFileInfo(path).fileName(), guid))
            return;
    }
    m_success = allStored;
}
