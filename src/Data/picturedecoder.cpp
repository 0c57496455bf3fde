/*
 * Decodes PNG, JPEG, GIF and BMP pictures within pixel limits, and measures them without decoding.
 * The format comes from the leading bytes: nameFormat() pins the reader to it before a size is
 * asked for. decodeSize() then holds the picture against the limit and fits it into the bounds,
 * and read() decodes at that size, through PngReducer when a PNG has to shrink. movieFromData()
 * takes the same steps for a GIF and adds limits on its frames as a whole. The counters are shared
 * by all threads.
 */
#include "picturedecoder.h"

#include "Data/pngreducer.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QThread>
#include <QIODevice>
#include <QImageReader>
#include <QtMath>

#include <atomic>

namespace {

// Atomic because decodes run on worker threads as well as on the GUI thread. Each counter is
// updated by itself, so a reader may see one already raised and a related one not yet.
std::atomic<qint64> decodeCount{0};
std::atomic<qint64> pixelCount{0};
std::atomic<qint64> guiDecodeCount{0};
std::atomic<qint64> elsewhereCount{0};
std::atomic<qint64> pngCount{0};
std::atomic<qint64> guiPngCount{0};
std::atomic<qint64> headerCount{0};

// Bytes of a GIF read for its first frame delay; it comes before the first
// frame's pixels, after at most a full colour table and a few extensions.
constexpr qint64 GifHeadBytes = 4096;

// The delay a GIF's first graphic control extension gives, in milliseconds;
// the device is left where it was.
int gifFrameDelay(QIODevice *device)
{
    const qint64 at = device->pos();
    if (!device->seek(0))
        return 0;
    const QByteArray head = device->read(GifHeadBytes);
    device->seek(at);
    const int found = head.indexOf(QByteArray("\x21\xF9\x04", 3));
    // The delay is the two bytes after the flags byte, low byte first, in hundredths of a second:
    // 0A 00 gives 10 and so 100 ms. A block cut off by the end of head counts as no delay.
    if (found < 0 || found + 6 > head.size())
        return 0;
    return (uchar(head.at(found + 4)) | uchar(head.at(found + 5)) << 8) * 10;
}

bool onGuiThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

// The first bytes of device, wherever the reader left it.
QByteArray headOf(QIODevice *device, int length)
{
    if (!device || (!device->isOpen() && !device->open(QIODevice::ReadOnly)))
        return QByteArray();
    // A sequential device cannot go back, so its bytes are peeked at and stay there for the
    // reader.
    if (device->isSequential())
        return device->peek(length);
    const qint64 at = device->pos();
    if (!device->seek(0))
        return QByteArray();
    const QByteArray head = device->read(length);
    device->seek(at);
    return head;
}

// The pixels a decode takes. A GIF tells the size of its first frame, yet
// every frame is drawn on the whole canvas its header declares.
QSize decodedSize(QImageReader &reader)
{
    if (!PictureDecoder::nameFormat(reader))
        return QSize();
    const QSize size = reader.size();
    if (reader.format() != "gif")
        return size;
    const QByteArray header = headOf(reader.device(), 10);
    if (header.size() < 10 || !header.startsWith("GIF8"))
        return size;
    auto word = [&header](int at) { return uchar(header.at(at)) | uchar(header.at(at + 1)) << 8; };
    // Width and height are stored low byte first: 40 01 is 320. A 50 by 50 first frame on a 320 by
    // 200 canvas therefore counts as 320 by 200.
    return size.expandedTo(QSize(word(6), word(8)));
}

void count(qint64 decodes, qint64 pixels)
{
    decodeCount += decodes;
    pixelCount += pixels;
    if (onGuiThread())
        guiDecodeCount += decodes;
}

} // namespace

QByteArray PictureDecoder::formatOf(const QByteArray &head)
{
    if (head.startsWith(QByteArrayLiteral("\x89PNG\r\n\x1a\n")))
        return QByteArrayLiteral("png");
    if (head.startsWith(QByteArrayLiteral("\xff\xd8\xff")))
        return QByteArrayLiteral("jpeg");
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a"))
        return QByteArrayLiteral("gif");
    // The file header, then an info header of a size Qt's reader knows.
    if (head.size() >= 18 && head.startsWith("BM")) {
        // The top byte is widened before the shift, since a value of 128 or more moved up by 24
        // bits does not fit a signed int.
        const quint32 info = uchar(head.at(14)) | uchar(head.at(15)) << 8 | uchar(head.at(16)) << 16
                             | quint32(uchar(head.at(17))) << 24;
        if (info == 12 || info == 40 || info == 52 || info == 56 || info == 64 || info == 108 || info == 124)
            return QByteArrayLiteral("bmp");
    }
    return QByteArray();
}

bool PictureDecoder::nameFormat(QImageReader &reader)
{
    const QByteArray format = formatOf(headOf(reader.device(), 18));
    if (format.isEmpty()) {
        // Nothing left for a plugin to guess from.
        reader.setDevice(nullptr);
        return false;
    }
    // The size functions each call this again on the same reader; once it is pinned to the format
    // they leave it as it is.
    if (!reader.autoDetectImageFormat() && reader.format() == format)
        return true;
    // A reader already made by guessing (an earlier canRead()) is dropped,
    // whichever plugin it was.
    if (auto *file = qobject_cast<QFile *>(reader.device()))
        reader.setFileName(file->fileName());
    else if (QIODevice *device = reader.device()) {
        // The new plugin has to start at the picture's first byte, while the dropped one may have
        // read on. A sequential device stays where it is.
        if (!device->isSequential())
            device->seek(0);
        reader.setDevice(device);
    }
    // With both kinds of detection off, Qt uses the plugin for the format set here and tries no
    // other.
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    reader.setFormat(format);
    return true;
}

int PictureDecoder::jpegScans(QIODevice *device, int limit)
{
    if (!device || device->isSequential())
        return 0;
    const qint64 at = device->pos();
    if (!device->seek(0))
        return 0;
    // Inside a scan's data a 0xff byte is always followed by 0 or a restart
    // marker, so every 0xff 0xda is a scan's start (a thumbnail's too, which
    // only counts against the picture).
    int scans = 0;
    char last = 0;
    // The limit is tested between blocks, so the result can pass it by more than one. It tells
    // whether there are more scans than limit, not how many a long file has.
    while (scans <= limit && !device->atEnd()) {
        const QByteArray chunk = device->read(64 * 1024);
        if (chunk.isEmpty())
            break;
        for (const char c : chunk) {
            if (last == '\xff' && c == '\xda')
                ++scans;
            // Kept across blocks, so a marker whose two bytes fall into different blocks is still
            // found.
            last = c;
        }
    }
    device->seek(at);
    return scans;
}

bool PictureDecoder::fits(QImageReader &reader, qint64 maxPixels)
{
    const QSize size = decodedSize(reader);
    // Multiplied in 64 bits: 100000 by 100000 pixels would overflow an int and could pass for a
    // small picture.
    return size.width() > 0 && size.height() > 0 && qint64(size.width()) * size.height() <= maxPixels;
}

bool PictureDecoder::playable(QImageReader &reader)
{
    // The order matters: fits() pins the format first, and for an unknown one the reader has no
    // device left to ask about animation.
    return fits(reader, MaxMoviePixels) && reader.supportsAnimation();
}

QSize PictureDecoder::decodeSize(QImageReader &reader, const QSize &bounds, qint64 maxPixels)
{
    if (!nameFormat(reader) || !reader.canRead() || !fits(reader, maxPixels))
        return QSize();
    const QSize size = decodedSize(reader);
    // Empty bounds set no limit, and a picture that already fits is not enlarged. 4000 by 2 into
    // 100 by 100 scales to 100 by 0, which is then raised to 100 by 1.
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

PictureHeader PictureDecoder::header(QIODevice *device, const QSize &bounds, qint64 maxPixels)
{
    PictureHeader header;
    if (!device || device->isSequential())
        return header;
    ++headerCount;
    QImageReader reader(device);
    header.size = decodeSize(reader, bounds, maxPixels);
    if (header.size.isEmpty())
        return header;
    // A fresh header is returned because this one already carries a size, and an empty size is how
    // a refused picture shows.
    if (reader.format() == "jpeg" && jpegScans(device) > MaxJpegScans)
        return PictureHeader();
    header.pixels = headerPixels(reader);
    header.playable = playable(reader);
    if (header.playable && reader.format() == "gif")
        header.frameDelay = gifFrameDelay(device);
    return header;
}

PictureHeader PictureDecoder::headerFromData(const QByteArray &bytes, const QSize &bounds, qint64 maxPixels)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return header(&buffer, bounds, maxPixels);
}

QImage PictureDecoder::read(QImageReader &reader, const QSize &bounds, qint64 maxPixels)
{
    const QSize target = decodeSize(reader, bounds, maxPixels);
    // Has to come before the device is used: an unknown format has taken it from the reader.
    if (target.isEmpty())
        return QImage();
    const QSize size = decodedSize(reader);
    if (target != size)
        reader.setScaledSize(target);
    QIODevice *device = reader.device();
    if (reader.format() == "jpeg" && jpegScans(device) > MaxJpegScans)
        return QImage();
    // A scaled size may also have been set by the caller, so the reader is asked. The count is
    // raised before decoding and includes decodes that fail.
    const QSize asked = reader.scaledSize().isValid() ? reader.scaledSize() : size;
    count(1, qint64(asked.width()) * asked.height());
    // What disagrees with the header is no picture of it.
    auto checked = [&target](const QImage &image) {
        return image.width() > target.width() || image.height() > target.height() ? QImage() : image;
    };
    // Qt reads a PNG whole before it scales it: reduced row by row instead.
    if (target != size && reader.format() == "png" && device && !device->isSequential()) {
        const qint64 at = device->pos();
        if (device->seek(0)) {
            PngReducer::Outcome outcome;
            const QImage reduced = PngReducer::read(device, target, &outcome);
            // Any other outcome is final, even with a null image; the reader does not get a second
            // try.
            if (outcome != PngReducer::Outcome::NotHandled)
                return checked(reduced);
        }
        // The reducer has moved the device, and the reader expects it where it was.
        device->seek(at);
    }
    return checked(reader.read());
}

QImage PictureDecoder::read(const QString &path, const QSize &bounds, qint64 maxPixels)
{
    if (path.isEmpty())
        return QImage();
    // Opened here, so that the file's name cannot choose the reader.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QImage();
    return read(&file, bounds, maxPixels);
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

DecodedMovie PictureDecoder::movieFromData(const QByteArray &bytes, const QSize &bounds, qint64 framePixels)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (!nameFormat(reader) || reader.format() != "gif" || !reader.supportsAnimation())
        return {};
    const QSize target = decodeSize(reader, bounds, MaxMoviePixels);
    if (target.isEmpty())
        return {};
    // Counting frames walks the blocks without decoding them.
    const int frames = reader.imageCount();
    const qint64 shownPixels = qint64(target.width()) * target.height();
    // The work limit uses the full canvas, since each frame is drawn on it before scaling; the
    // other two use the shown size at 4 bytes a pixel. 50 frames of 400 by 200 shown at 200 by 100
    // are 4,000,000 pixels of work, 1,000,000 shown and 4,000,000 bytes.
    if (frames < 1 || frames > MaxMovieFrames || frames * headerPixels(reader) > MaxMovieWorkPixels
        || frames * shownPixels * 4 > MaxMovieBytes || frames * shownPixels > framePixels)
        return {};
    if (target != decodedSize(reader))
        reader.setScaledSize(target);
    DecodedMovie movie;
    qint64 playMs = 0;
    for (int i = 0; i < frames; ++i) {
        const QImage frame = reader.read();
        // A GIF broken off midway keeps the frames read so far.
        if (frame.isNull())
            break;
        count(1, shownPixels);
        if (frame.width() > target.width() || frame.height() > target.height())
            return {};
        const int delay = qMax(reader.nextImageDelay(), 0);
        movie.frames.append(frame);
        movie.delaysMs.append(delay);
        // Only the sum uses the minimum delay; delaysMs keeps what the file says, with negative
        // values as 0.
        playMs += qMax(delay, MinMovieDelayMs);
    }
    // Ten frames of 100 by 100 counted at 50 ms each are 100,000 pixels in 500 ms, or 200,000 a
    // second. A single frame has no rate to keep.
    if (movie.frames.isEmpty()
        || (movie.frames.size() > 1 && movie.frames.size() * shownPixels * 1000 / playMs > MaxMoviePixelsPerSecond))
        return {};
    return movie;
}

qint64 PictureDecoder::decodes()
{
    return decodeCount;
}

qint64 PictureDecoder::decodedPixels()
{
    return pixelCount;
}

qint64 PictureDecoder::headerReads()
{
    return headerCount;
}

qint64 PictureDecoder::guiThreadDecodes()
{
    return guiDecodeCount;
}

void PictureDecoder::countElsewhere(qint64 decodes, qint64 pixels)
{
    // Part of the totals, but left out of the GUI thread's count whichever thread calls this.
    decodeCount += decodes;
    elsewhereCount += decodes;
    pixelCount += pixels;
}

qint64 PictureDecoder::elsewhereDecodes()
{
    return elsewhereCount;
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
    // Rounded up, so a fractional ratio does not leave the avatar short of pixels: 85 at 1.25 is
    // 106.25 and becomes 107.
    const int side = qCeil(AvatarSide * ratio);
    return QSize(side, side);
}
