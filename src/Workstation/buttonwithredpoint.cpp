/*
 * Lets the style paint only the button's frame, then places icon, dot and number itself, measured
 * from the icon's rectangle. The count affects both size and painting, so a new one adjusts the
 * minimum size where the number is shown and then asks for a repaint.
 */
#include "buttonwithredpoint.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOptionToolButton>
#include <QStylePainter>

ButtonWithRedPoint::ButtonWithRedPoint(QWidget *parent, bool showNumber)
    : QToolButton(parent)
    , m_showNumber(showNumber)
{
}

QFont ButtonWithRedPoint::numberFont() const
{
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.91);
    return small;
}

void ButtonWithRedPoint::setNum(int n)
{
    if (n == m_count)
        return;
    m_count = n;
    // The size hint grows with the digits; without the number it does not depend on the count.
    if (m_showNumber)
        setMinimumSize(sizeHint());
    update();
}

QSize ButtonWithRedPoint::sizeHint() const
{
    QSize size = QToolButton::sizeHint();
    if (m_showNumber && m_count != 0)
        size.rwidth() += QFontMetrics(numberFont()).horizontalAdvance(QString::number(m_count));
    return size;
}

void ButtonWithRedPoint::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // Icon and text are removed from the option, or the style would draw them as well, at places
    // of its own.
    option.icon = QIcon();
    option.text.clear();
    painter.drawComplexControl(QStyle::CC_ToolButton, option);

    const QSize icon = iconSize();
    // Used as the inset from the left and from the top: height 28 with an 18 pixel icon gives 5.
    // Extra width thus stays at the right, for the number.
    const int e = (height() - icon.height()) / 2;
    const qreal ratio = devicePixelRatioF();
    const QPixmap pixmap = this->icon().pixmap(QSize(qRound(icon.width() * ratio), qRound(icon.height() * ratio)),
                                               QIcon::Normal, QIcon::Off);
    const QRect iconRect(QPoint(e, e), icon);
    painter.drawPixmap(iconRect, pixmap);

    if (m_count <= 0)
        return;
    const int cx = iconRect.right();
    const int cy = iconRect.top();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(232, 90, 90));
    painter.setBrush(QColor(232, 90, 90));
    painter.drawEllipse(QRect(QPoint(cx - 2, cy - 2), QPoint(cx + 2, cy + 2)));
    if (m_showNumber) {
        painter.setFont(numberFont());
        painter.setPen(QColor(0, 0, 0, 200));
        painter.drawText(QRect(QPoint(cx + 2, 0), rect().bottomRight()), Qt::AlignLeft | Qt::AlignVCenter,
                         QString::number(m_count));
    }
}
