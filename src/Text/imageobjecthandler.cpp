#include "imageobjecthandler.h"

#include "Data/picturedecoder.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QTextDocument>
#include <QTextFormat>
#include <QUrl>

namespace {

QSizeF shownSize(const QSizeF &natural, const QTextImageFormat &format)
{
    const bool hasWidth = format.hasProperty(QTextFormat::ImageWidth);
    const bool hasHeight = format.hasProperty(QTextFormat::ImageHeight);
    const qreal width = format.width();
    const qreal height = format.height();
    if (hasWidth && hasHeight)
        return QSizeF(width, height);
    if (natural.isEmpty())
        return QSizeF(hasWidth ? width : 0, hasHeight ? height : 0);
    if (hasWidth)
        return QSizeF(width, natural.height() * width / natural.width());
    if (hasHeight)
        return QSizeF(natural.width() * height / natural.height(), height);
    return natural;
}

} // namespace

ImageObjectHandler::ImageObjectHandler(QObject *parent)
    : QObject(parent)
{
}

QImage ImageObjectHandler::image(QTextDocument *doc, const QTextImageFormat &format)
{
    const QString name = format.name();
    if (name.isEmpty())
        return QImage();
    const QUrl url(name);
    const QVariant resource = doc->resource(QTextDocument::ImageResource, url);
    QImage image;
    if (resource.type() == QVariant::Image)
        image = resource.value<QImage>();
    else if (resource.type() == QVariant::Pixmap)
        image = resource.value<QPixmap>().toImage();
    if (!image.isNull())
        return image;

    // Bytes or a file from elsewhere: decoded within twice the shown size,
    // nothing past the pixel cap; the file stays the original.
    const bool bytes = resource.type() == QVariant::ByteArray;
    QBuffer buffer;
    QImageReader reader;
    if (bytes) {
        buffer.setData(resource.toByteArray());
        buffer.open(QIODevice::ReadOnly);
        reader.setDevice(&buffer);
    } else if (QFileInfo::exists(name)) {
        reader.setFileName(name);
    } else {
        return QImage();
    }
    const QSizeF shown = shownSize(QSizeF(reader.size()), format);
    image = PictureDecoder::read(reader, shown.isEmpty() ? QSize() : (shown * 2).toSize());
    if (!image.isNull() && !bytes)
        doc->addResource(QTextDocument::ImageResource, url, image);
    return image;
}

QSizeF ImageObjectHandler::displaySize(const QImage &image, const QTextImageFormat &format)
{
    return shownSize(image.isNull() ? QSizeF() : QSizeF(image.size()) / image.devicePixelRatio(), format);
}

QSizeF ImageObjectHandler::intrinsicSize(QTextDocument *doc, int, const QTextFormat &format)
{
    const QTextImageFormat imageFormat = format.toImageFormat();
    if (imageFormat.hasProperty(QTextFormat::ImageWidth) && imageFormat.hasProperty(QTextFormat::ImageHeight))
        return QSizeF(imageFormat.width(), imageFormat.height());
    return displaySize(image(doc, imageFormat), imageFormat);
}

void ImageObjectHandler::drawObject(QPainter *painter, const QRectF &rect, QTextDocument *doc, int,
                                    const QTextFormat &format)
{
    const QImage picture = image(doc, format.toImageFormat());
    if (!picture.isNull())
        painter->drawImage(rect, picture);
}
