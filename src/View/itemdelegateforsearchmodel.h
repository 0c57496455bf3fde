#ifndef ITEMDELEGATEFORSEARCHMODEL_H
#define ITEMDELEGATEFORSEARCHMODEL_H

#include <QStyledItemDelegate>

// Paints a row of a search list: grey category headings, and found items
// with their icon; a colleague's department follows the name in brackets.
class ItemDelegateForSearchModel : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit ItemDelegateForSearchModel(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
};

#endif // ITEMDELEGATEFORSEARCHMODEL_H
