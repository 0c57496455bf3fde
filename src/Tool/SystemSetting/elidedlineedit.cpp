/*
 * Paints the unfocused field itself so that a long text loses its beginning instead of its end,
 * and leaves the focused or empty field, with its cursor, selection or placeholder, to QLineEdit.
 */
#include "elidedlineedit.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace {

// QLineEdit keeps this much room on each side of its text.
const int SideMargin = 2;

} // namespace

ElidedLineEdit::ElidedLineEdit(QWidget *parent)
    : QLineEdit(parent)
{
}

void ElidedLineEdit::paintEvent(QPaintEvent *event)
{
    if (hasFocus() || text().isEmpty()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOptionFrame option;
    initStyleOption(&option);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
    QRect area = style()->subElementRect(QStyle::SE_LineEditContents, &option, this).marginsRemoved(textMargins());
    // Keeps the text from jumping sideways when the focus changes; an area 100 pixels wide leaves
    // 96 for the text.
    area.adjust(SideMargin, 0, -SideMargin, 0);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    painter.drawText(area, int(QStyle::visualAlignment(layoutDirection(), alignment())) | Qt::TextSingleLine,
                     fontMetrics().elidedText(text(), Qt::ElideLeft, area.width()));
}
