#include "picturesavejob.h"

#include "Data/Store/datalog.h"
#include "Data/picturedecoder.h"
#include "Network/privatefiles.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>
#include <QSet>
#include <QThreadPool>

namespace {

constexpr qint64 CopyChunkBytes = 1 << 20;

// Saves take their turns, one at a time in the program: a conversion holds
// a whole picture of up to 256 MB while it runs.
QThreadPool &savePool()
{
    static QThreadPool pool;
    static const bool sized = [] {
        pool.setMaxThreadCount(1);
        pool.setExpiryTimeout(5000);
        return true;
    }();
    Q_UNUSED(sized)
    return pool;
}

// Targets being written or waiting: two writers to one name would race to
// replace it.
QMutex targetsMutex;
QSet<QString> &targets()
{
    static QSet<QString> busy;
    return busy;
}

QString targetKey(const QString &target)
{
    return QFileInfo(target).absoluteFilePath();
}

QByteArray readerFormat(const QByteArray &suffix)
{
    if (suffix == "jpg")
        return QByteArrayLiteral("jpeg");
    if (suffix == "tif")
        return QByteArrayLiteral("tiff");
    return suffix;
}

bool saveOriginal(const QString &path, const QString &target, const QByteArray &format)
{
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    const QByteArray wanted = readerFormat(format);
    // The user confirmed replacing a file of that name: it is replaced whole
    // or not at all.
    QSaveFile saved(target);
    if (!saved.open(QIODevice::WriteOnly))
        return false;
    if (QImageReader(&source).format() == wanted) {
        source.seek(0);
        QByteArray chunk;
        while (!(chunk = source.read(CopyChunkBytes)).isEmpty()) {
            if (saved.write(chunk) != chunk.size())
                return false;
        }
        if (source.error() != QFileDevice::NoError)
            return false;
    } else {
        source.seek(0);
        const QImage whole = PictureDecoder::read(&source, QSize());
        if (whole.isNull() || !whole.save(&saved, wanted.constData()))
            return false;
    }
    return saved.commit();
}

bool saveImage(const QImage &image, const QString &target, const QByteArray &format)
{
    if (image.isNull())
        return false;
    QSaveFile saved(target);
    return saved.open(QIODevice::WriteOnly) && image.save(&saved, readerFormat(format).constData())
        && saved.commit();
}

} // namespace

bool PictureSaveJob::start(Request request, QObject *receiver, std::function<void(bool saved)> done)
{
    const QString key = targetKey(request.target);
    {
        QMutexLocker lock(&targetsMutex);
        if (targets().contains(key))
            return false;
        targets().insert(key);
    }
    // Lives on this thread, so its signal reaches the receiver queued.
    auto *job = new PictureSaveJob;
    connect(job, &PictureSaveJob::done, receiver, std::move(done));
    savePool().start([job, key, request = std::move(request)] {
        const bool saved = save(request);
        {
            QMutexLocker lock(&targetsMutex);
            targets().remove(key);
        }
        emit job->done(saved);
        job->deleteLater();
    });
    return true;
}

int PictureSaveJob::running()
{
    QMutexLocker lock(&targetsMutex);
    return targets().size();
}

bool PictureSaveJob::save(const Request &request)
{
    const bool saved = (!request.source.isEmpty() && saveOriginal(request.source, request.target, request.format))
        || saveImage(request.fallback, request.target, request.format);
    // Saved for the user: his own umask, not the program's owner-only one.
    if (saved)
        PrivateFiles::giveToUser(request.target);
    else
        qCWarning(lcData, "picture not saved as %s", request.format.constData());
    return saved;
}
