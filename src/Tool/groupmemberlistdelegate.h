#ifndef GROUPMEMBERLISTDELEGATE_H
#define GROUPMEMBERLISTDELEGATE_H

#include <QRect>
#include <QStyledItemDelegate>

// Rows of a removable-member list: avatar and name, and a remove mark on the
// row under the mouse; a press on that mark reports the row.
class GroupMemberListDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    GroupMemberListDelegate(QObject *parent, bool showRemove);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Where the mark of the hovered row was drawn last; null before.
    QRect removeRect() const { return m_removeRect; }

signals:
    // The remove mark of that row was pressed; the owner removes the row.
    void itemClicked(QModelIndex index);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    // Follows painting, which is const.
    mutable QRect m_removeRect;
    bool m_showRemove;
};

#endif // GROUPMEMBERLISTDELEGATE_H
