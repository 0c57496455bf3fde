#ifndef SYSTEMSETTINGLISTDELEGATE_H
#define SYSTEMSETTINGLISTDELEGATE_H

#include <QStyledItemDelegate>

// The settings window's page list rows: the style's item panel under the
// usual item.
class SystemSettingListDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    ~SystemSettingListDelegate() override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

#endif // SYSTEMSETTINGLISTDELEGATE_H
