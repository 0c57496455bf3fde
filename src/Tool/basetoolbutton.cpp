/*
 * Paints the whole button by hand: the centred icon, the focus mark, then the count. The style
 * supplies just the state and the rectangle, so no frame or button text is drawn. setNum() stores
 * the count and schedules a repaint when it changed.
 */
#include "basetoolbutton.h"

#include "Tool/focusmark.h"

#include <QPainter>
#include <QStyleOptionToolButton>

BaseToolButton::BaseToolButton(QWidget *parent)
    : QToolButton(parent)
{
}

void BaseToolButton::setNum(int n)
{
    if (n == m_num)
        return;
    m_num = n;
    update();
}

void BaseToolButton::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);

    QIcon::Mode mode = QIcon::Normal;
    // Sunken is tested first, since a button pressed with the mouse is hovered as well.
    if (option.state & QStyle::State_Sunken)
        mode = QIcon::Selected;
    else if (option.state & QStyle::State_MouseOver)
        mode = QIcon::Active;
    const QIcon::State state = isChecked() ? QIcon::On : QIcon::Off;

    const QSize size = iconSize();
    const qreal ratio = devicePixelRatioF();
    // Asks for device pixels but draws into a logical rectangle, which keeps the icon sharp: size
    // 24 at ratio 1.5 asks for 36.
    const QPixmap pixmap = icon().pixmap(
        QSize(qRound(size.width() * ratio), qRound(size.height() * ratio)), mode, state);
    const QRect &r = option.rect;
    const QRect iconRect(r.x() + (r.width() - size.width()) / 2,
                         r.y() + (r.height() - size.height()) / 2, size.width(), size.height());
    painter.drawPixmap(iconRect, pixmap, pixmap.rect());
    FocusMark::draw(&painter, this);

    if (m_num <= 0)
        return;
    if (m_num >= 1000)
        m_num = 999;

    const QString text = QString::number(m_num);
    const QFontMetrics metrics = painter.fontMetrics();
    const int tw = metrics.horizontalAdvance(text);
    const int th = metrics.height();
    const int iconRight = iconRect.left() + iconRect.width() - 1;
    const int iconTop = iconRect.top();

    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(243, 106, 9, 150));
    painter.setBrush(QColor(243, 106, 9));
    const int radius = (th + 2) / 2;
    painter.drawRoundedRect(QRect(iconRight - 6 - tw, iconTop, tw + 8, th - 2), radius, radius,
                            Qt::AbsoluteSize);
    painter.setPen(Qt::white);
    // Extends two pixels past the badge on both sides, so the two share a centre: iconRight 40 and
    // tw 14 give the badge x 20 to 41 and the text 18 to 43.
    painter.drawText(QRect(QPoint(iconRight - 8 - tw, iconTop - 2), QPoint(iconRight + 3, iconTop + th - 1)),
                     Qt::AlignCenter, text);
}
