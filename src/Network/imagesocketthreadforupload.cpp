/*
 * Uploads a batch of pictures one after another over a single connection, on a thread of its own.
 * upload() resets the results and starts the thread, run() fills them in, and the owner reads them
 * after the thread has finished; no lock guards them in between.
 */
#include "imagesocketthreadforupload.h"
#include "workerdispatcher.h"

#include "fileupload.h"

#include <QBuffer>

namespace {

constexpr int ChunkBytes = 8192;

} // namespace

ImageSocketThreadForUpLoad::ImageSocketThreadForUpLoad(const QString &host, quint16 port, QObject *owner)
    : m_hostName(host)
    , m_port(port)
{
    FileServerLink::followOwner(this, owner, &cancelRequested);
}

ImageSocketThreadForUpLoad::~ImageSocketThreadForUpLoad()
{
    // Raised before the wait so that a running batch can end early; run() uses this object's
    // members, so it must be over before they go.
    cancelRequested = true;
    wait();
}

void ImageSocketThreadForUpLoad::upload(const QList<ImageInfo> &pictures)
{
    m_pictures = pictures;
    uploadedIndexes.clear();
    storedIds = QStringList();
    // One empty slot per picture lets run() assign by position: if only the second of three fails,
    // uploadedIndexes is 0, 2 and storedIds[1] stays empty.
    for (int i = 0; i < m_pictures.size(); ++i)
        storedIds.append(QString());
    WorkerDispatcher::start(this);
}

void ImageSocketThreadForUpLoad::run()
{
    FileServerLink link(&cancelRequested, timeouts);
    if (!link.connectTo(m_hostName, m_port))
        return;
    const QString fileServer = QStringLiteral("%1:%2").arg(m_hostName).arg(m_port);
    for (int i = 0; i < m_pictures.size(); ++i) {
        const ImageInfo &picture = m_pictures.at(i);
        QBuffer source;
        source.setData(picture.data);
        source.open(QIODevice::ReadOnly);
        FileUpload upload(link, siteId, fileServer);
        upload.chunkSize = ChunkBytes;
        // The pieces of a picture are queued at once; they leave while the
        // thread waits for the result.
        upload.backPressure = false;
        const FileUpload::Outcome outcome = upload.run(&source, picture.fileName, picture.fileId, false);
        if (outcome == FileUpload::Stored || outcome == FileUpload::AlreadyStored) {
            uploadedIndexes.append(i);
            storedIds[i] = upload.serverId();
        } else if (outcome == FileUpload::NoReply || outcome == FileUpload::Cancelled) {
            // These two outcomes end the batch, and the remaining pictures keep empty ids; another
            // failure skips just its own picture.
            return;
        }
    }
}
