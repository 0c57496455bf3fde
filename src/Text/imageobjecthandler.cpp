/*
 * Layout calls intrinsicSize and painting calls drawObject; both look a picture up by its format's
 * name and, when no decoded image is there, queue a decode. The finished image replaces the
 * resource under the same name and the picture's position is marked dirty, so the layout comes
 * round again and finds it.
 */
#include "imageobjecthandler.h"

#include "Data/picturedecodeservice.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTextDocument>
#include <QTextFormat>
#include <QUrl>

namespace {

// One given side sets the other from the natural ratio: 200x100 with only a width of 50 gives
// 50x25.
QSizeF shownSize(const QSizeF &natural, const QTextImageFormat &format)
{
    const bool hasWidth = format.hasProperty(QTextFormat::ImageWidth);
    const bool hasHeight = format.hasProperty(QTextFormat::ImageHeight);
    const qreal width = format.width();
    const qreal height = format.height();
    if (hasWidth && hasHeight)
        return QSizeF(width, height);
    // Guards the divisions below. A side left at 0 makes the size empty, which decodeLater reads
    // as no bounds.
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

ImageObjectHandler::ImageObjectHandler(PictureDecodeService &pictures, QObject *parent)
    : QObject(parent)
    , m_pictures(&pictures)
{
}

QImage ImageObjectHandler::image(QTextDocument *doc, const QTextImageFormat &format)
{
    const QString name = format.name();
    if (name.isEmpty())
        return QImage();
    const QVariant resource = doc->resource(QTextDocument::ImageResource, QUrl(name));
    if (resource.type() == QVariant::Image)
        return resource.value<QImage>();
    if (resource.type() == QVariant::Pixmap)
        return resource.value<QPixmap>().toImage();
    return QImage();
}

void ImageObjectHandler::decodeLater(QTextDocument *doc, int position, const QTextImageFormat &format)
{
    const QString name = format.name();
    if (!m_pictures || name.isEmpty() || m_decoding.contains(name))
        return;
    const QVariant resource = doc->resource(QTextDocument::ImageResource, QUrl(name));
    const bool bytes = resource.type() == QVariant::ByteArray;
    if (!bytes && !QFileInfo::exists(name))
        return;
    // Within twice the size shown, when the format tells it.
    const QSizeF shown = shownSize(QSizeF(), format);
    // A picture shown at 100x50 is decoded within 200x100.
    const QSize bounds = shown.isEmpty() ? QSize() : (shown * 2).toSize();
    // Entered before the request goes out, so that done finds the name to remove however soon it
    // runs.
    m_decoding.insert(name);
    // The document can be deleted while the worker runs; the guarded pointer is null by then.
    const QPointer<QTextDocument> document(doc);
    const auto done = [this, document, name, position](const QImage &image) {
        m_decoding.remove(name);
        if (!document || image.isNull())
            return;
        document->addResource(QTextDocument::ImageResource, QUrl(name), image);
        // Its size may come from its pixels: laid out again.
        if (position < document->characterCount())
            document->markContentsDirty(position, 1);
    };
    if (bytes)
        m_pictures->decodeData(resource.toByteArray(), bounds, this, done);
    else
        m_pictures->decodeFile(name, bounds, this, done);
}

QSizeF ImageObjectHandler::displaySize(const QImage &image, const QTextImageFormat &format)
{
    // Pixels become layout units here: 300x200 pixels at a ratio of 2 count as 150x100.
    return shownSize(image.isNull() ? QSizeF() : QSizeF(image.size()) / image.devicePixelRatio(), format);
}

QSizeF ImageObjectHandler::intrinsicSize(QTextDocument *doc, int posInDocument, const QTextFormat &format)
{
    const QTextImageFormat imageFormat = format.toImageFormat();
    // With both sides given the layout needs no resource and starts no decode; the first
    // drawObject asks for it.
    if (imageFormat.hasProperty(QTextFormat::ImageWidth) && imageFormat.hasProperty(QTextFormat::ImageHeight))
        return QSizeF(imageFormat.width(), imageFormat.height());
    const QImage picture = image(doc, imageFormat);
    if (picture.isNull())
        decodeLater(doc, posInDocument, imageFormat);
    return displaySize(picture, imageFormat);
}

void ImageObjectHandler::drawObject(QPainter *painter, const QRectF &rect, QTextDocument *doc, int posInDocument,
                                    const QTextFormat &format)
{
    const QImage picture = image(doc, format.toImageFormat());
    if (!picture.isNull())
        painter->drawImage(rect, picture);
    else
        decodeLater(doc, posInDocument, format.toImageFormat());
}
