/*
 * Paints a ring just inside a button's edge, but only if the widget has focus that came from the
 * keyboard.
 */
#include "focusmark.h"

#include <QPainter>
#include <QStyleOption>
#include <QWidget>

namespace FocusMark {

void draw(QPainter *painter, const QWidget *button)
{
    QStyleOption option;
    option.initFrom(button);
    if (!(option.state & QStyle::State_HasFocus) || !(option.state & QStyle::State_KeyboardFocusChange))
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(QColor(0x00, 0xae, 0xff), 2));
    painter->setBrush(Qt::NoBrush);
    // The 2-pixel pen is centred on the path, so moving it in by 1 keeps the stroke inside the
    // button.
    painter->drawRoundedRect(QRectF(button->rect()).adjusted(1, 1, -1, -1), 4, 4, Qt::AbsoluteSize);
    painter->restore();
}

} // namespace FocusMark
