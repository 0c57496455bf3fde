#ifndef GROUPMEMBERLISTDELEGATEFORTABLE_H
#define GROUPMEMBERLISTDELEGATEFORTABLE_H

#include <QPixmap>
#include <QStyledItemDelegate>

// Paints the group member table: the role badge (owner or administrator)
// centred in the first column, then name, card name, department and title,
// an empty title as "-".
class GroupMemberListDelegateForTable : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static constexpr int BadgeWidth = 11;
    static constexpr int BadgeHeight = 15;

    explicit GroupMemberListDelegateForTable(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    const QPixmap &ownerBadge() const { return m_ownerBadge; }
    const QPixmap &adminBadge() const { return m_adminBadge; }

private:
    QPixmap m_ownerBadge;
    QPixmap m_adminBadge;
};

#endif // GROUPMEMBERLISTDELEGATEFORTABLE_H
