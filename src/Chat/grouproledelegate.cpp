/*
 * Paints a member row in layers: the style draws the background, then avatar, name and role badge
 * go on top. The constructor cuts both badges out of one strip image, and paint() picks one by the
 * row's role. Avatar and name move right by the decoration's width plus 4, and the badge takes the
 * place this frees. Rows that are not persons get the background alone.
 */
#include "grouproledelegate.h"

#include "Data/basemodel.h"
#include "Data/basenode.h"
#include "Network/memberrole.h"

#include <QIcon>
#include <QPainter>
#include <QStyle>
#include <QWidget>

namespace {

constexpr int BadgeWidth = 11;
constexpr int BadgeHeight = 15;

} // namespace

GroupRoleDelegate::GroupRoleDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
    const QImage strip(QStringLiteral(":/images/Chat/group_manager.png"));
    m_ownerBadge = strip.copy(0, 0, BadgeWidth, BadgeHeight);
    m_adminBadge = strip.copy(BadgeWidth, 0, BadgeWidth, BadgeHeight);
}

void GroupRoleDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QWidget *widget = option.widget;
    if (!widget)
        return;
    QStyle *style = widget->style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, widget);
    if (index.data(NodeTypeRole).toInt() != BaseNode::Person)
        return;

    QStyleOptionViewItem item(option);
    item.icon = qvariant_cast<QIcon>(index.data(Qt::DecorationRole));
    // Both Has flags must be set, or the style reserves no room for icon and text in the
    // rectangles asked for below.
    item.features = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration
        | QStyleOptionViewItem::Alternate;
    const QRect decoration = style->subElementRect(QStyle::SE_ItemViewItemDecoration, &item, widget);
    QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget);
    const int shift = item.decorationSize.width() + 4;

    // The pixmap is asked for at twice the size and scaled into the rectangle, which keeps detail
    // on dense screens.
    const QSize doubled(qRound(item.decorationSize.width() * 2.0), qRound(item.decorationSize.height() * 2.0));
    const QPixmap avatar = item.icon.pixmap(doubled, QIcon::Normal, QIcon::Off);
    painter->drawPixmap(decoration.translated(shift, 0), avatar);

    QPalette::ColorGroup group = QPalette::Disabled;
    if (item.state & QStyle::State_Enabled)
        group = (item.state & QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
    painter->save();
    painter->setPen(item.palette.color(group, QPalette::Text));
    text.setLeft(text.left() + shift);
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, index.data(Qt::DisplayRole).toString());
    painter->restore();

    const int role = index.data(MemberRoleRole).toInt();
    const QImage *badge = role == MemberRole::Admin ? &m_adminBadge : role == MemberRole::Owner ? &m_ownerBadge : nullptr;
    if (badge) {
        // With a decoration from x 0 to 15, cx is 7 and the 11 pixel badge covers 2 to 12.
        const int cx = (decoration.left() + decoration.right()) / 2;
        const int cy = (decoration.top() + decoration.bottom()) / 2;
        painter->drawImage(QRect(cx - 5, cy - 7, BadgeWidth, BadgeHeight), *badge);
    }
}
