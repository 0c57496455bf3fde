#include "picturedecoder.h"

#include "Data/pngreducer.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QThread>
#include <QIODevice>
#include <QImageReader>
#include <QtMath>

#include <atomic>

namespace {

std::atomic<qint64> decodeCount{0};
std::atomic<qint64> pixelCount{0};
std::atomic<qint64> guiDecodeCount{0};
std::atomic<qint64> pngCount{0};
std::atomic<qint64> guiPngCount{0};

bool onGuiThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

// The pixels a decode takes. A GIF tells the size of its first frame, yet
// every frame is drawn on the whole canvas its header declares.
QSize decodedSize(QImageReader &reader)
{
    const QSize size = reader.size();
    if (reader.format() != "gif" || !reader.device())
        return size;
    const QByteArray header = reader.device()->peek(10);
    if (header.size() < 10 || !header.startsWith("GIF8"))
        return size;
    auto word = [&header](int at) { return uchar(header.at(at)) | uchar(header.at(at + 1)) << 8; };
    return size.expandedTo(QSize(word(6), word(8)));
}

} // namespace

bool PictureDecoder::fits(QImageReader &reader, qint64 maxPixels)
{
    const QSize size = decodedSize(reader);
    return size.width() > 0 && size.height() > 0 && qint64(size.width()) * size.height() <= maxPixels;
}

bool PictureDecoder::playable(QImageReader &reader)
{
    return reader.supportsAnimation() && fits(reader, MaxMoviePixels);
}

QSize PictureDecoder::decodeSize(QImageReader &reader, const QSize &bounds, qint64 maxPixels)
{
    if (!reader.canRead() || !fits(reader, maxPixels))
        return QSize();
    const QSize size = decodedSize(reader);
    if (!bounds.isEmpty() && (size.width() > bounds.width() || size.height() > bounds.height()))
        // At least one pixel each way, however narrow the picture.
        return size.scaled(bounds, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    return size;
}

qint64 PictureDecoder::headerPixels(QImageReader &reader)
{
    const QSize size = decodedSize(reader);
    return size.isValid() ? qint64(size.width()) * size.height() : 0;
}

QImage PictureDecoder::read(QImageReader &reader, const QSize &bounds, qint64 maxPixels)
{
    const QSize target = decodeSize(reader, bounds, maxPixels);
    if (target.isEmpty())
        return QImage();
    const QSize size = decodedSize(reader);
    if (target != size)
        reader.setScaledSize(target);
    const QSize asked = reader.scaledSize().isValid() ? reader.scaledSize() : size;
    ++decodeCount;
    pixelCount += qint64(asked.width()) * asked.height();
    if (onGuiThread())
        ++guiDecodeCount;
    // Qt reads a PNG whole before it scales it: reduced row by row instead.
    QIODevice *device = reader.device();
    if (target != size && reader.format() == "png" && device && !device->isSequential()) {
        const qint64 at = device->pos();
        if (device->seek(0)) {
            PngReducer::Outcome outcome;
            const QImage reduced = PngReducer::read(device, target, &outcome);
            if (outcome != PngReducer::Outcome::NotHandled)
                return reduced;
        }
        device->seek(at);
    }
    return reader.read();
}

QImage PictureDecoder::read(const QString &path, const QSize &bounds, qint64 maxPixels)
{
    if (path.isEmpty())
        return QImage();
    QImageReader reader(path);
    return read(reader, bounds, maxPixels);
}

QImage PictureDecoder::read(QIODevice *device, const QSize &bounds, qint64 maxPixels)
{
    QImageReader reader(device);
    return read(reader, bounds, maxPixels);
}

QImage PictureDecoder::fromData(const QByteArray &bytes, const QSize &bounds, qint64 maxPixels)
{
    if (bytes.isEmpty())
        return QImage();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return read(&buffer, bounds, maxPixels);
}

qint64 PictureDecoder::decodes()
{
    return decodeCount;
}

qint64 PictureDecoder::decodedPixels()
{
    return pixelCount;
}

qint64 PictureDecoder::guiThreadDecodes()
{
    return guiDecodeCount;
}

QByteArray PictureDecoder::png(const QImage &image)
{
    QByteArray bytes;
    if (image.isNull())
        return bytes;
    ++pngCount;
    if (onGuiThread())
        ++guiPngCount;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

qint64 PictureDecoder::pngEncodes()
{
    return pngCount;
}

qint64 PictureDecoder::guiThreadPngEncodes()
{
    return guiPngCount;
}

QSize PictureDecoder::avatarBounds()
{
    constexpr int AvatarSide = 85;
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    const int side = qCeil(AvatarSide * ratio);
    return QSize(side, side);
}
