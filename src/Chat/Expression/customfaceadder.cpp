/*
 * Takes one picture through copy, upload, storing and registration, in that order, and reports the
 * result once through finish(). start() makes the copy and hands the bytes to an upload thread;
 * onUploaded() runs when that thread ends and settles the id and file name. m_copy names a file
 * only while this object is responsible for removing it, so each failure path and an early
 * destruction can clean up through dropCopy(). The object deletes itself after reporting, so
 * callers must not keep a plain pointer past finished().
 */
#include "customfaceadder.h"

#include "Chat/Expression/customexpressionwidget.h"
#include "Network/commonsocket.h"
#include "Network/imagesocketthreadforupload.h"
#include "Data/Store/userfacestore.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMovie>
#include <QVariant>

namespace {

QByteArray fileDigest(const QString &path)
{
    QFile file(path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
}

} // namespace

CustomFaceAdder::CustomFaceAdder(CommonSocket *socket, const FileServer &server, const QString &faceFolder,
                                 const UserFaceStore &faces, QObject *parent)
    : QObject(parent)
    , m_socket(socket)
    , m_server(server)
    , m_folder(faceFolder)
    , m_faces(faces)
{
}

CustomFaceAdder::~CustomFaceAdder()
{
    // Ended before the upload did (its page closed): nothing is kept.
    if (!m_done)
        dropCopy();
}

bool CustomFaceAdder::isPicGif(const QString &path)
{
    return path.endsWith(QLatin1String(".gif")) || path.endsWith(QLatin1String(".GIF"));
}

bool CustomFaceAdder::isFaceAlreadyEsixt(const UserFaceStore &faces, const QString &path)
{
    // The new file is hashed once; stored faces are then read and hashed whole, one by one, until
    // the first match.
    const QByteArray digest = fileDigest(path);
    for (const UserFaceStore::Face &face : faces.faces()) {
        if (fileDigest(face.filePath) == digest)
            return true;
    }
    return false;
}

QByteArray CustomFaceAdder::pictureBytes(const QString &path)
{
    if (isPicGif(path)) {
        QMovie movie(path);
        if (!movie.isValid() || !movie.device())
            return QByteArray();
        // Checking the movie has already read from its device, so the position goes back to the
        // start; otherwise the leading bytes would be missing from the upload.
        movie.device()->seek(0);
        return movie.device()->readAll();
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

void CustomFaceAdder::start(const QString &picturePath, const QString &faceGuid)
{
    // Kept for finish(), which reports it so that the page can find the face it is already
    // showing.
    m_shownGuid = faceGuid;
    const QString suffix = QFileInfo(picturePath).suffix();
    m_extension = suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
    const QString target = CustomExpressionWidget::faceFilePath(m_folder, faceGuid, m_extension);
    const QByteArray bytes = pictureBytes(picturePath);
    // A face with no picture behind it could never be shown anywhere.
    if (target.isEmpty() || bytes.isEmpty() || !QImageReader(picturePath).canRead()) {
        // Queued, so that finished() arrives after start() has returned, as it does for a real
        // upload; the call is dropped if this object is gone by then.
        QMetaObject::invokeMethod(this, [this] { finish(false); }, Qt::QueuedConnection);
        return;
    }
    // m_copy is set only when the file was made here. A file already under that name is used as it
    // is and is not deleted on failure.
    if (!QFile::exists(target) && QFile::copy(picturePath, target))
        m_copy = target;
    // Catches a copy that failed, for instance because the folder cannot be written.
    if (!QFile::exists(target)) {
        QMetaObject::invokeMethod(this, [this] { finish(false); }, Qt::QueuedConnection);
        return;
    }
    ImageInfo picture;
    picture.localPath = m_folder;
    picture.fileName = QFileInfo(target).fileName();
    picture.fileId = faceGuid;
    picture.data = bytes;
    m_upload = new ImageSocketThreadForUpLoad(m_server.host, m_server.port, this);
    m_upload->siteId = m_server.siteId;
    // Connected before the upload starts, so that its end cannot be missed.
    connect(m_upload, &QThread::finished, this, &CustomFaceAdder::onUploaded);
    m_upload->upload({picture});
}

void CustomFaceAdder::onUploaded()
{
    // One picture was sent, so its result is at index 0. The id is read before the thread object
    // is given up.
    const bool held = m_upload->uploadedIndexes.contains(0);
    QString faceGuid = m_upload->storedIds.value(0);
    m_upload->deleteLater();
    m_upload = nullptr;
    if (!held) {
        finish(false);
        return;
    }
    if (faceGuid.isEmpty())
        faceGuid = m_shownGuid;
    const QString shownPath = CustomExpressionWidget::faceFilePath(m_folder, m_shownGuid, m_extension);
    QString path = shownPath;
    if (faceGuid != m_shownGuid) {
        // The server already held these bytes under its own id; other devices
        // fetch the face by that id, so the copy is named after it too.
        path = CustomExpressionWidget::faceFilePath(m_folder, faceGuid, m_extension);
        if (path.isEmpty()) {
            finish(false);
            return;
        }
        // For example, shown id a1 and server id b7 turn a1.gif into b7.gif. If b7.gif is already
        // there, it is used and a1.gif stays until the face is stored.
        if (!QFile::exists(path)) {
            if (!QFile::rename(shownPath, path)) {
                finish(false);
                return;
            }
            // The duty to clean up moves with the file, so a failed add() below removes it under
            // its new name.
            if (m_copy == shownPath)
                m_copy = path;
        }
    }
    if (!m_faces.add(faceGuid, path)) {
        finish(false);
        return;
    }
    // Reached when a file under the server's id already existed: our own copy under the shown id
    // is now a duplicate.
    if (m_copy == shownPath && path != shownPath)
        QFile::remove(shownPath);
    // The file now belongs to the stored face and must outlive this object.
    m_copy.clear();
    if (m_socket)
        m_socket->addCreateCustomExpressionPacket(faceGuid);
    finish(true, faceGuid);
}

void CustomFaceAdder::finish(bool ok, const QString &faceGuid)
{
    if (!ok)
        dropCopy();
    // Set before the signal, so that the destructor leaves the files alone from here on.
    m_done = true;
    emit finished(ok, m_shownGuid, faceGuid);
    deleteLater();
}

void CustomFaceAdder::dropCopy()
{
    if (!m_copy.isEmpty())
        QFile::remove(m_copy);
    m_copy.clear();
}
