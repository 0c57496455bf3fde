/*
 * Paints the button itself, without the style's button look: a filled rounded frame, the icon
 * clipped to it, the border once more on top and the focus mark last, after clipping is off. The
 * border's colour depends on whether the mouse is over the widget.
 */
#include "userpixmapbutton.h"

#include "Tool/focusmark.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOption>

UserPixmapButton::UserPixmapButton(QWidget *parent)
    : QToolButton(parent)
{
}

QSize UserPixmapButton::sizeHint() const
{
    // One pixel on each side for the border: an icon of 40 by 40 gives 42 by 42.
    return iconSize() + QSize(2, 2);
}

void UserPixmapButton::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    QStyleOption option;
    option.initFrom(this);
    const QColor border = option.state & QStyle::State_MouseOver ? QColor(QStringLiteral("#EFEFEF"))
                                                                   : QColor(QStringLiteral("#9ACBF0"));
    const qreal w = width();
    const qreal h = height();
    const QRectF frame(0, 0, w - 1, h - 1);

    QPainterPath path;
    path.addRoundedRect(frame, 5, 5, Qt::AbsoluteSize);
    painter.setPen(border);
    painter.setBrush(QColor(QStringLiteral("#DFE1E2")));
    painter.drawPath(path);
    painter.setClipPath(path);

    const qreal ratio = devicePixelRatioF();
    // Asked for in device pixels, so the picture stays sharp on a scaled screen: 40 at a ratio of
    // 1.5 is 60.
    const QSize side(qRound(iconSize().width() * ratio), qRound(iconSize().height() * ratio));
    const QPixmap pixmap = icon().pixmap(side, QIcon::Normal, QIcon::Off);
    painter.drawPixmap(QRectF(1, 1, w - 2, h - 2), pixmap, QRectF(pixmap.rect()));

    // The border goes over the picture.
    painter.setBrush(QColor(255, 255, 255, 0));
    painter.setPen(border);
    painter.drawRoundedRect(frame, 5, 5, Qt::AbsoluteSize);
    painter.setClipping(false);
    FocusMark::draw(&painter, this);
}
