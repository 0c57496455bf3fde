#ifndef PICTUREDECODER_H
#define PICTUREDECODER_H

#include "Network/fieldbounds.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QVector>

#include <QMetaType>

class QIODevice;
class QImageReader;

// The frames of an animation at the size it is shown, with how long each
// stays (milliseconds). Empty when it could not be played.
struct DecodedMovie
{
    QVector<QImage> frames;
    QVector<int> delaysMs;

    bool isNull() const { return frames.isEmpty(); }
};
Q_DECLARE_METATYPE(DecodedMovie)

// What a picture's header tells, read without decoding its pixels: enough to
// give the picture its place before its pixels come.
struct PictureHeader
{
    // The size decoded within the bounds asked; empty when it is no picture
    // to show.
    QSize size;
    // The pixels its decoder goes through.
    qint64 pixels = 0;
    bool playable = false;
    // Milliseconds between a movie's first frames, as its file tells.
    int frameDelay = 0;
};
Q_DECLARE_METATYPE(PictureHeader)

// Decodes pictures that come from outside at most at the size they are
// shown. A few kilobytes can name a picture of gigapixels: the header is read
// first and a picture of more than MaxPixels is not decoded at all, since most
// formats decode in full before they scale. Only PNG, JPEG, GIF and BMP are
// read, named from their first bytes: every other reader Qt has a plugin for
// (SVG, compressed SVG, ICO...) stays asleep, and such a file is no picture.
// A result larger than its header promised is thrown away.
class PictureDecoder
{
public:
    // 8192 x 8192: any camera's photo; at most 256 MB while it is decoded.
    static constexpr qint64 MaxPixels = FieldBounds::Pixels;
    // An animation keeps whole frames while it plays: 16 MB a frame.
    static constexpr qint64 MaxMoviePixels = FieldBounds::MoviePixels;
    // A progressive JPEG is decoded once per scan: a few kilobytes of
    // scans can take minutes. Cameras and encoders write about ten.
    static constexpr int MaxJpegScans = 100;
    // An animation handed over as frames: how many, their decode work (each
    // frame is drawn on the whole canvas), their bytes at the size shown, and
    // the pixels shown per second while it plays (a frame shorter than
    // MinMovieDelayMs counts as that long).
    static constexpr int MaxMovieFrames = 500;
    static constexpr qint64 MaxMovieWorkPixels = 512LL << 20;
    static constexpr qint64 MaxMovieBytes = 64LL << 20;
    static constexpr qint64 MaxMoviePixelsPerSecond = 1920LL * 1080 * 30;
    static constexpr int MinMovieDelayMs = 10;

    // The reader format of a picture from its first bytes ("png", "jpeg",
    // "gif", "bmp"); empty for anything else.
    static QByteArray formatOf(const QByteArray &head);
    // Names the reader's format from its device's first bytes and keeps it
    // from guessing; false (and the reader left unusable) for no picture.
    // Call it before anything else asks the reader.
    static bool nameFormat(QImageReader &reader);
    // The scans a JPEG on device holds (start-of-scan markers), reading at most
    // up to the first past limit; the device is left where it was.
    static int jpegScans(QIODevice *device, int limit = MaxJpegScans);

    // The picture scaled to fit within bounds (never enlarged, aspect kept;
    // an empty bound leaves the size alone). Null when it cannot be read,
    // its header gives no size, or it has more than maxPixels.
    static QImage read(QImageReader &reader, const QSize &bounds, qint64 maxPixels = MaxPixels);
    static QImage read(const QString &path, const QSize &bounds, qint64 maxPixels = MaxPixels);
    static QImage read(QIODevice *device, const QSize &bounds, qint64 maxPixels = MaxPixels);
    static QImage fromData(const QByteArray &bytes, const QSize &bounds, qint64 maxPixels = MaxPixels);

    // An animated GIF's frames within bounds with their delays, under the
    // movie bounds above and at most framePixels pixels over all its frames;
    // null otherwise.
    static DecodedMovie movieFromData(const QByteArray &bytes, const QSize &bounds,
                                      qint64 framePixels = MaxMovieBytes / 4);

    // Pixel size within which avatars and group pictures are decoded: the
    // largest any view shows them (85 logical pixels) at the screen's density.
    static QSize avatarBounds();

    // From the header alone: the size read() would give within bounds, empty
    // when it would give none; and the pixels its decoder goes through.
    static QSize decodeSize(QImageReader &reader, const QSize &bounds, qint64 maxPixels = MaxPixels);
    static qint64 headerPixels(QImageReader &reader);
    // What the header of the picture on device tells within bounds; an empty
    // size for no picture, or one read() would refuse before its pixels (a
    // JPEG of too many scans).
    static PictureHeader header(QIODevice *device, const QSize &bounds, qint64 maxPixels = MaxPixels);
    static PictureHeader headerFromData(const QByteArray &bytes, const QSize &bounds, qint64 maxPixels = MaxPixels);

    // Whether the header tells a size of at most maxPixels.
    static bool fits(QImageReader &reader, qint64 maxPixels = MaxPixels);
    // Whether it may play as a movie: animated and its frames within
    // MaxMoviePixels.
    static bool playable(QImageReader &reader);

    // Work done so far in this process, for tests: the pictures decoded and
    // the pixels their decoders were asked for.
    static qint64 decodes();
    static qint64 decodedPixels();
    // The headers header() read in this process.
    static qint64 headerReads();
    // Of the decodes, those made on the application's own (GUI) thread.
    static qint64 guiThreadDecodes();
    // Adds the work a helper process reports having done for this one; of
    // the decodes, those it made.
    static void countElsewhere(qint64 decodes, qint64 pixels);
    static qint64 elsewhereDecodes();

    // The picture as PNG, as a picture of the user's own is sent; empty for
    // a null one. Counted as decodes are: those made and those made on the
    // GUI thread.
    static QByteArray png(const QImage &image);
    static qint64 pngEncodes();
    static qint64 guiThreadPngEncodes();
};

#endif // PICTUREDECODER_H
