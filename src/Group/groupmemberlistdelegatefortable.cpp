/*
 * Paints the cells of the member table: first the style's item panel, then on top of it a badge or
 * one line of text, chosen by column. The texts come from the model's own roles, since its display
 * role gives the card name in every column.
 */
#include "groupmemberlistdelegatefortable.h"

#include "grouplistmodelfortable.h"
#include "Network/memberrole.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

GroupMemberListDelegateForTable::GroupMemberListDelegateForTable(QObject *parent)
    : QStyledItemDelegate(parent)
{
    // One picture holds both badges side by side.
    const QPixmap badges(QStringLiteral(":/images/Chat/group_manager.png"));
    // The left part is the owner's badge and the part beside it the administrator's.
    m_ownerBadge = badges.copy(0, 0, BadgeWidth, BadgeHeight);
    m_adminBadge = badges.copy(BadgeWidth, 0, BadgeWidth, BadgeHeight);
}

void GroupMemberListDelegateForTable::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                            const QModelIndex &index) const
{
    // The panel below is drawn by the widget's style, so without a widget the base class paints
    // the cell.
    if (!option.widget) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    option.widget->style()->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, option.widget);

    const QRect cell = option.rect;
    // One line per cell: what does not fit before the gap is elided.
    auto drawText = [painter, &option, cell](const QString &text) {
        const QRect box = cell.adjusted(0, 0, -ColumnGap, 0);
        // A column no wider than the gap has no room for text, not even for the ellipsis.
        if (box.width() <= 0)
            return;
        const QString shown = option.fontMetrics.elidedText(text, Qt::ElideRight, box.width());
        painter->drawText(box, int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine), shown);
    };
    switch (index.column()) {
    case GroupListModelForTable::BadgeColumn: {
        const int role = index.data(MemberRoleRole).toInt();
        const QPixmap *badge = role == MemberRole::Owner ? &m_ownerBadge
                             : role == MemberRole::Admin ? &m_adminBadge
                                                          : nullptr;
        if (badge) {
            // Centred by whole pixels: with 9 to spare, 4 go to the left and 5 to the right. A
            // cell smaller than the badge gives a negative offset, and the badge reaches over both
            // edges.
            const QRect target(cell.left() + (cell.width() - BadgeWidth) / 2,
                               cell.top() + (cell.height() - BadgeHeight) / 2, BadgeWidth, BadgeHeight);
            painter->drawPixmap(target, *badge);
        }
        break;
    }
    case GroupListModelForTable::NameColumn:
        drawText(index.data(GroupListModelForTable::MemberNameRole).toString());
        break;
    case GroupListModelForTable::CardNameColumn:
        drawText(index.data(Qt::DisplayRole).toString());
        break;
    case GroupListModelForTable::DepartmentColumn:
        drawText(index.data(GroupListModelForTable::MemberDepartmentRole).toString());
        break;
    case GroupListModelForTable::TitleColumn: {
        const QString title = index.data(GroupListModelForTable::MemberTitleRole).toString();
        // A title of blanks alone is shown as a dash, by the same test that makes the model's
        // accessible text say "No title". Other titles are drawn as stored.
        drawText(title.simplified().isEmpty() ? QStringLiteral("-") : title);
        break;
    }
    default:
        break;
    }
}
