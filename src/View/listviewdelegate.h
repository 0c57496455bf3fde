#ifndef LISTVIEWDELEGATE_H
#define LISTVIEWDELEGATE_H

#include <QStyledItemDelegate>

// Paints a group list row: folders as a plain name, groups with their
// picture, the name on the upper half and the description, fainter, below.
class listViewDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit listViewDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
};

#endif // LISTVIEWDELEGATE_H
