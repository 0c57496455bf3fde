#ifndef GROUPROLEDELEGATE_H
#define GROUPROLEDELEGATE_H

#include <QImage>
#include <QStyledItemDelegate>

// Draws a member row: avatar, name, and the owner's or an administrator's
// badge left of the avatar.
class GroupRoleDelegate : public QStyledItemDelegate
{
public:
    explicit GroupRoleDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QImage m_ownerBadge;
    QImage m_adminBadge;
};

#endif // GROUPROLEDELEGATE_H
