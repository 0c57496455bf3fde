#ifndef ITEMDELEGATEFORSEARCHMODEL_H
#define ITEMDELEGATEFORSEARCHMODEL_H

#include <QStyledItemDelegate>

class PersonDirectory;

// Paints a row of a search list: grey category headings, and found items
// with their icon; a colleague's department follows the name in brackets.
// A widget the view lays over a row (the hovered row's buttons) ends its
// text short of it.
class ItemDelegateForSearchModel : public QStyledItemDelegate
{
    Q_OBJECT

public:
    // People name a colleague's department.
    explicit ItemDelegateForSearchModel(const PersonDirectory &people, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

private:
    const PersonDirectory &m_people;
};

#endif // ITEMDELEGATEFORSEARCHMODEL_H
