/*
 * Paints each row by hand in layers: the style's panel, the icon, the elided name, then the remove
 * mark if the mouse is over the row. Painting also records where the mark went in m_removeRect,
 * and editorEvent() tests presses against that rectangle, so a mark must have been drawn before a
 * press can emit itemClicked(). The delegate itself changes nothing in the model.
 */
#include "groupmemberlistdelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>

GroupMemberListDelegate::GroupMemberListDelegate(QObject *parent, bool showRemove)
    : QStyledItemDelegate(parent)
    , m_showRemove(showRemove)
{
}

void GroupMemberListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    const QWidget *widget = option.widget;
    // The steps below need the view's style, font and width, so without a widget the default
    // painting is used.
    if (!widget) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyle *style = widget->style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, widget);

    QStyleOptionViewItem item(option);
    item.icon = qvariant_cast<QIcon>(index.data(Qt::DecorationRole));
    item.backgroundBrush = qvariant_cast<QBrush>(index.data(Qt::BackgroundRole));
    item.index = index;
    item.decorationPosition = QStyleOptionViewItem::Left;
    // Set to the decoration alone, so the style works out the icon's place without regard to text
    // or a check box.
    item.features = QStyleOptionViewItem::HasDecoration;
    const QRect decoration = style->subElementRect(QStyle::SE_ItemViewItemDecoration, &item, widget);
    painter->drawPixmap(decoration.translated(6, 0), item.icon.pixmap(option.decorationSize));

    const QFontMetrics metrics = widget->fontMetrics();
    // The text starts 16 pixels after the icon and ends at least 10 before the widget's edge: with
    // a width of 200 and an icon ending at 24, it starts at 40 and gets at most 150.
    const QString text = metrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                            widget->width() - decoration.right() - 26);
    const int width = painter->fontMetrics().horizontalAdvance(text);
    const QRect box(decoration.right() + 16, decoration.top(), width, decoration.height());
    // Disabled is tested first, so it wins over an active window.
    const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
        : option.state & QStyle::State_Active                                  ? QPalette::Active
                                                                               : QPalette::Inactive;
    painter->save();
    painter->setPen(option.palette.color(group, QPalette::Text));
    painter->drawText(box, Qt::AlignLeft | Qt::AlignVCenter, text);
    painter->restore();

    if ((option.state & QStyle::State_MouseOver) && m_showRemove) {
        const QRect row = option.rect;
        const QPixmap mark = QPixmap(QStringLiteral(":/images/Main/remove_item.png"))
                                 .scaled(14, 14, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        painter->drawPixmap(row.right() - 25, row.top() + 5, mark);
        // Both corners are inclusive, so this covers the same 14 by 14 pixels as the mark: right -
        // 25 to right - 12, top + 5 to top + 18.
        m_removeRect = QRect(QPoint(row.right() - 25, row.top() + 5), QPoint(row.right() - 12, row.top() + 18));
    }
}

QSize GroupMemberListDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return QSize(24, 24);
}

bool GroupMemberListDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                          const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() == QEvent::MouseButtonPress) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // The rectangle stays null when showRemove is false, and a null one contains no point.
        if (m_removeRect.contains(mouse->localPos().toPoint()))
            emit itemClicked(index);
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
