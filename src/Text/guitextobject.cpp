#include "guitextobject.h"

#include "movieregistry.h"

#include <QMovie>
#include <QPainter>
#include <QTextFormat>

GuiTextObject::GuiTextObject(QObject *parent)
    : QObject(parent)
{
}

QSizeF GuiTextObject::intrinsicSize(QTextDocument *, int, const QTextFormat &format)
{
    return QSizeF(format.property(QTextFormat::ImageWidth).toInt(),
                  format.property(QTextFormat::ImageHeight).toInt());
}

void GuiTextObject::drawObject(QPainter *painter, const QRectF &rect, QTextDocument *, int,
                               const QTextFormat &format)
{
    // An undone deletion can bring back a character whose movie is gone.
    if (QMovie *movie = MovieRegistry::liveMovie(format.property(QTextFormat::UserProperty))) {
        const QImage frame = movie->currentImage();
        painter->drawImage(rect, frame, QRectF(frame.rect()));
    }
}
