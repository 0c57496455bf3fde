#ifndef PICTUREBYTES_H
#define PICTUREBYTES_H

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>

// A picture's bytes as a file holds them (format as QImage::save names it;
// quality -1 for the writer's own).
inline QByteArray encodedPicture(const QImage &image, const char *format = "PNG", int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

// An opaque picture of one colour, as PNG bytes.
inline QByteArray pngBytes(const QColor &colour, const QSize &size = QSize(20, 20))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return encodedPicture(image);
}

#endif // PICTUREBYTES_H
