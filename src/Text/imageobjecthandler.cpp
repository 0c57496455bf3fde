#include "imageobjecthandler.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTextDocument>
#include <QTextFormat>
#include <QUrl>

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
    else if (resource.type() == QVariant::ByteArray)
        image.loadFromData(resource.toByteArray());
    if (!image.isNull())
        return image;
    if (!QFileInfo::exists(name) || !image.load(name))
        return QImage();
    // Keep no more than twice the shown size; the file stays the original.
    const QSizeF shown = displaySize(image, format);
    if (shown.width() > 0 && shown.height() > 0 && (image.width() > 2 * shown.width() || image.height() > 2 * shown.height()))
        image = image.scaled((shown * 2).toSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    doc->addResource(QTextDocument::ImageResource, url, image);
    return image;
}

QSizeF ImageObjectHandler::displaySize(const QImage &image, const QTextImageFormat &format)
{
    const bool hasWidth = format.hasProperty(QTextFormat::ImageWidth);
    const bool hasHeight = format.hasProperty(QTextFormat::ImageHeight);
    const qreal width = format.width();
    const qreal height = format.height();
    if (hasWidth && hasHeight)
        return QSizeF(width, height);
    if (image.isNull())
        return QSizeF(hasWidth ? width : 0, hasHeight ? height : 0);
    const QSizeF natural = QSizeF(image.size()) / image.devicePixelRatio();
    if (hasWidth)
        return QSizeF(width, natural.width() > 0 ? natural.height() * width / natural.width() : 0);
    if (hasHeight)
        return QSizeF(natural.height() > 0 ? natural.width() * height / natural.height() : 0, height);
    return natural;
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
