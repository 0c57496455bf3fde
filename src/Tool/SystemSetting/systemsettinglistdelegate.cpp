/*
 * Draws item view rows with the style's item panel laid down first and the stock delegate's
 * painting over it, and gives a fixed size hint of 40 by 40 whatever the content.
 */
#include "systemsettinglistdelegate.h"

#include <QPainter>
#include <QWidget>

SystemSettingListDelegate::~SystemSettingListDelegate() = default;

void SystemSettingListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                      const QModelIndex &index) const
{
    if (const QWidget *widget = option.widget)
        widget->style()->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, widget);
    QStyledItemDelegate::paint(painter, option, index);
}

QSize SystemSettingListDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return QSize(40, 40);
}
