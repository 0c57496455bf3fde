/*
 * Draws the cell's icon itself, without the base class, so no text, selection or focus mark
 * appears.
 */
#include "expressiondelegate.h"

#include <QIcon>
#include <QPainter>

ExpressionDelegate::ExpressionDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

void ExpressionDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
    QSize size = index.data(FaceSizeRole).toSize();
    if (!size.isValid())
        size = option.decorationSize;
    const QPixmap pixmap = icon.pixmap(size, QIcon::Normal, QIcon::Off);
    if (pixmap.isNull())
        return;
    const QRect cell = option.rect;
    // In a cell 50 wide a face 30 wide starts 10 pixels in. The whole pixmap is stretched to this
    // rectangle when the icon supplies a smaller one.
    const QRect target(cell.left() + (cell.width() - size.width()) / 2,
                       cell.top() + (cell.height() - size.height()) / 2, size.width(), size.height());
    painter->drawPixmap(target, pixmap, pixmap.rect());
}
