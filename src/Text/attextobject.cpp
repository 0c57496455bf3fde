/*
 * Measures and paints a mention as one inline object in a text document. Both steps take the font
 * and the first anchor name from the character format, so a change to one needs the same change in
 * the other.
 */
#include "attextobject.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextCharFormat>

AtTextObject::AtTextObject(QObject *parent)
    : QObject(parent)
{
}

QString AtTextObject::displayText(const QString &elementText)
{
    return QLatin1Char('@') + elementText.section(QLatin1Char(';'), 1, 1);
}

QSizeF AtTextObject::intrinsicSize(QTextDocument *, int, const QTextFormat &format)
{
    const QTextCharFormat charFormat = format.toCharFormat();
    const QFontMetrics metrics(charFormat.font());
    // Without an anchor name the text is empty and the width is just the 2 extra pixels.
    return QSizeF(metrics.horizontalAdvance(charFormat.anchorNames().value(0)) + 2, metrics.height());
}

void AtTextObject::drawObject(QPainter *painter, const QRectF &rect, QTextDocument *, int,
                              const QTextFormat &format)
{
    const QTextCharFormat charFormat = format.toCharFormat();
    painter->save();
    painter->setFont(charFormat.font());
    painter->setPen(Qt::blue);
    painter->drawText(rect, Qt::AlignHCenter | Qt::AlignBottom, charFormat.anchorNames().value(0));
    painter->restore();
}
