#include "guitextobject.h"

#include "movieregistry.h"

#include <QMovie>

#include <QPainter>
#include <QTextDocument>
#include <QTextFormat>
#include <QUrl>

GuiTextObject::GuiTextObject(QObject *parent)
    : QObject(parent)
{
}

QSizeF GuiTextObject::intrinsicSize(QTextDocument *, int, const QTextFormat &format)
{
    return QSizeF(format.property(QTextFormat::ImageWidth).toInt(),
                  format.property(QTextFormat::ImageHeight).toInt());
}

void GuiTextObject::drawObject(QPainter *painter, const QRectF &rect, QTextDocument *document, int,
                               const QTextFormat &format)
{
    // An undone deletion can bring back a character whose movie is gone.
    QImage frame;
    if (!MovieRegistry::currentFrame(format.property(QTextFormat::UserProperty), &frame))
        return;
    // A movie not yet playing shows the first frame decoded for its place.
    if (frame.isNull() && document)
        frame = document->resource(QTextDocument::ImageResource, QUrl(format.toImageFormat().name())).value<QImage>();
    if (!frame.isNull())
        painter->drawImage(rect, frame, QRectF(frame.rect()));
}
