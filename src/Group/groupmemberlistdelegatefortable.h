#ifndef GROUPMEMBERLISTDELEGATEFORTABLE_H
#define GROUPMEMBERLISTDELEGATEFORTABLE_H

#include <QPixmap>
#include <QStyledItemDelegate>

// Paints the group member table: the role badge (owner or administrator)
// centred in the first column, then name, card name, department and title,
// an empty title as "-". Each text keeps a gap to the next column and ends
// with an ellipsis where it does not fit.
class GroupMemberListDelegateForTable : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static constexpr int BadgeWidth = 11;
    static constexpr int BadgeHeight = 15;
    // Kept free at the right of every text cell.
    static constexpr int ColumnGap = 8;

    explicit GroupMemberListDelegateForTable(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    const QPixmap &ownerBadge() const { return m_ownerBadge; }
    const QPixmap &adminBadge() const { return m_adminBadge; }

private:
    QPixmap m_ownerBadge;
    QPixmap m_adminBadge;
};

#endif // GROUPMEMBERLISTDELEGATEFORTABLE_H
