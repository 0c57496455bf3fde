/*
 * Paints rows of persons, groups and departments with an icon, a shortened name and a small add or
 * remove mark at the right edge. The node's kind and id, read from the model, decide whether the
 * icon and the mark appear. The mark is painted in markRect(), and pressSquare() gives the
 * slightly larger square around it, both worked out from the row's rectangle.
 */
#include "addgroupfromorgdelegate.h"

#include "Data/basemodel.h"
#include "Data/basenode.h"

#include <QApplication>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

namespace {

const int AvatarSide = 20;
const int TextMargin = 20;

// Disabled wins over the window's state, so a disabled row looks the same in an active window.
QPalette::ColorGroup colourGroup(const QStyleOptionViewItem &option)
{
    if (!(option.state & QStyle::State_Enabled))
        return QPalette::Disabled;
    return option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
}

} // namespace

AddGroupFromOrgDelegate::AddGroupFromOrgDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

QRect AddGroupFromOrgDelegate::markRect(const QRect &row)
{
    return QRect(row.right() - 25, row.top() + 5, 14, 14);
}

// One pixel larger than the mark on every side. For a row at 0, 0 that is 200 wide, right() is
// 199: the mark covers x 174 to 187 and y 5 to 18, this square x 173 to 188 and y 4 to 19.
QRect AddGroupFromOrgDelegate::pressSquare(const QRect &row)
{
    return QRect(QPoint(row.right() - 26, row.top() + 4), QPoint(row.right() - 11, row.top() + 19));
}

void AddGroupFromOrgDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    if (widget)
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, widget);

    const int kind = index.data(NodeTypeRole).toInt();
    const QString id = index.data(IdRole).toString();
    // Other kinds of node show the bare panel.
    if (kind != BaseNode::Person && kind != BaseNode::Group && kind != BaseNode::Department)
        return;

    QStyleOptionViewItem item(option);
    item.features |= QStyleOptionViewItem::HasDisplay;
    bool drawIcon = true;
    if (kind == BaseNode::Department) {
        drawIcon = false;
        // With department icons on, a department with an id gets an icon 4 pixels smaller than its
        // height hint, so 26 for a hint of 30; one without an id gets a grey bar instead.
        if (m_departmentIcon && !id.isEmpty()) {
            const int side = index.data(Qt::SizeHintRole).toSize().height() - 4;
            item.decorationSize = QSize(side, side);
            drawIcon = true;
        } else if (m_departmentIcon) {
            painter->fillRect(option.rect, QColor(220, 220, 220));
        }
    } else {
        item.decorationSize = QSize(AvatarSide, AvatarSide);
    }
    if (drawIcon) {
        item.icon = qvariant_cast<QIcon>(index.data(Qt::DecorationRole));
        item.features |= QStyleOptionViewItem::HasDecoration;
    }
    // The style lays out text and icon by the feature flags, so those and the icon size must be
    // set before this.
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget);
    if (drawIcon) {
        const QRect iconRect = style->subElementRect(QStyle::SE_ItemViewItemDecoration, &item, widget);
        // The icon is fetched in device pixels, 40 for a side of 20 at ratio 2, and drawn into the
        // logical rectangle.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const QPixmap pixmap = item.icon.pixmap(item.decorationSize * ratio, QIcon::Normal, QIcon::Off);
        painter->drawPixmap(iconRect, pixmap);
    }
    const QFontMetrics metrics = widget ? widget->fontMetrics() : option.fontMetrics;
    const QString text = metrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                            textRect.width() - TextMargin);
    painter->save();
    painter->setPen(option.palette.color(colourGroup(option), QPalette::Text));
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    painter->restore();

    const QString personKey = QStringLiteral("Person@") + id;
    QString mark;
    if (m_removeMode) {
        // A person listed in m_fixedKeys gets no remove mark.
        if (!(kind == BaseNode::Person && m_fixedKeys.contains(personKey)))
            mark = QStringLiteral(":/images/Main/remove_item.png");
    } else if (!(kind == BaseNode::Person && !m_selfAddable && !m_ownId.isEmpty() && id == m_ownId)) {
        // In add mode the user's own row goes unmarked unless m_selfAddable is set; with an empty
        // m_ownId no row is taken for the user's own.
        mark = QStringLiteral(":/images/Work/addcontact_btn_normal.png");
    }
    if (!mark.isEmpty()) {
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawPixmap(markRect(option.rect), QPixmap(mark));
        painter->restore();
    }
}
