#ifndef ITEMDELEGATEFORSEARCHMODEL_H
#define ITEMDELEGATEFORSEARCHMODEL_H

#include <QPointer>
#include <QStyledItemDelegate>

class DataManager;

// Paints a row of a search list: grey category headings, and found items
// with their icon; a colleague's department follows the name in brackets.
class ItemDelegateForSearchModel : public QStyledItemDelegate
{
    Q_OBJECT

public:
    // The directory names a colleague's department.
    explicit ItemDelegateForSearchModel(const DataManager *directory, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

private:
    QPointer<const DataManager> m_directory;
};

#endif // ITEMDELEGATEFORSEARCHMODEL_H
