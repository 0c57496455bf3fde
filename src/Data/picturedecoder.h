#ifndef PICTUREDECODER_H
#define PICTUREDECODER_H

#include "Network/fieldbounds.h"

#include <QImage>
#include <QSize>

class QIODevice;
class QImageReader;

// Decodes pictures that come from outside at most at the size they are
// shown. A few kilobytes can name a picture of gigapixels: the header is read
// first and a picture of more than MaxPixels is not decoded at all, since most
// formats decode in full before they scale.
class PictureDecoder
{
public:
    // 8192 x 8192: any camera's photo; at most 256 MB while it is decoded.
    static constexpr qint64 MaxPixels = FieldBounds::Pixels;
    // An animation keeps whole frames while it plays: 16 MB a frame.
    static constexpr qint64 MaxMoviePixels = FieldBounds::MoviePixels;

    // The picture scaled to fit within bounds (never enlarged, aspect kept;
    // an empty bound leaves the size alone). Null when it cannot be read,
    // its header gives no size, or it has more than maxPixels.
    static QImage read(QImageReader &reader, const QSize &bounds, qint64 maxPixels = MaxPixels);
    static QImage read(const QString &path, const QSize &bounds, qint64 maxPixels = MaxPixels);
    static QImage read(QIODevice *device, const QSize &bounds, qint64 maxPixels = MaxPixels);
    static QImage fromData(const QByteArray &bytes, const QSize &bounds, qint64 maxPixels = MaxPixels);

    // Pixel size within which avatars and group pictures are decoded: the
    // largest any view shows them (85 logical pixels) at the screen's density.
    static QSize avatarBounds();

    // From the header alone: the size read() would give within bounds, empty
    // when it would give none; and the pixels its decoder goes through.
    static QSize decodeSize(QImageReader &reader, const QSize &bounds, qint64 maxPixels = MaxPixels);
    static qint64 headerPixels(QImageReader &reader);

    // Whether the header tells a size of at most maxPixels.
    static bool fits(QImageReader &reader, qint64 maxPixels = MaxPixels);
    // Whether it may play as a movie: animated and its frames within
    // MaxMoviePixels.
    static bool playable(QImageReader &reader);

    // Work done so far in this process, for tests: the pictures decoded and
    // the pixels their decoders were asked for.
    static qint64 decodes();
    static qint64 decodedPixels();
    // Of them, those decoded on the application's own (GUI) thread.
    static qint64 guiThreadDecodes();

    // The picture as PNG, as a picture of the user's own is sent; empty for
    // a null one. Counted as decodes are: those made and those made on the
    // GUI thread.
    static QByteArray png(const QImage &image);
    static qint64 pngEncodes();
    static qint64 guiThreadPngEncodes();
};

#endif // PICTUREDECODER_H
