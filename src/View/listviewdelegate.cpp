/*
 * Draws a row in one of two layouts, chosen by the node type, over a panel the style paints first.
 * Type 1 gets a single line of text and leaves early; other types get an icon with a name and a
 * fainter note beside it, each half the icon's height. Both layouts share one text colour taken
 * from the item's flags and the option's state. Nothing is kept between calls, and the painter
 * goes back as it came.
 */
#include "listviewdelegate.h"

#include "Data/basemodel.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

listViewDelegate::listViewDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

void listViewDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    const QWidget *widget = option.widget;
    // Style and text width both come from the widget, so without one the stock painting takes
    // over.
    if (!widget) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyle *style = widget->style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, widget);

    // Starts from the disabled colour: a row the model does not report as selectable looks greyed
    // even while the widget is active.
    QPalette::ColorGroup group = QPalette::Disabled;
    if (index.model() && (index.model()->flags(index) & Qt::ItemIsSelectable))
        group = option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
    const QColor color = option.palette.color(group, QPalette::Text);

    painter->save();
    painter->setPen(color);
    if (index.data(NodeTypeRole).toInt() == 1) {
        const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &option, widget);
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          index.data(Qt::DisplayRole).toString());
        // This branch leaves early, so it has to balance save() itself.
        painter->restore();
        return;
    }

    QStyleOptionViewItem copy(option);
    copy.icon = qvariant_cast<QIcon>(index.data(Qt::DecorationRole));
    copy.index = index;
    // 26 is 16 + 8 + 2: HasDecoration, HasDisplay and Alternate. Without the decoration bit the
    // style would reserve no room for the icon.
    copy.features = QStyleOptionViewItem::ViewItemFeatures(26);
    const QRect iconRect = style->subElementRect(QStyle::SE_ItemViewItemDecoration, &copy, widget);
    const qreal ratio = qApp->devicePixelRatio();
    const QSize pixmapSize(qRound(copy.decorationSize.width() * ratio), qRound(copy.decorationSize.height() * ratio));
    painter->drawPixmap(iconRect, copy.icon.pixmap(pixmapSize, QIcon::Normal, QIcon::Off));

    // In a widget 300 wide with the icon ending at 50, text starts at 60 and gets 230 pixels. It
    // ends at 289, the same edge as the note's width() - 11.
    const int available = widget->width() - iconRect.right() - 20;
    const QFontMetrics widgetMetrics(widget->font());
    const QFontMetrics painterMetrics(painter->font());
    const int left = iconRect.right() + 10;
    const int half = iconRect.height() / 2;

    const QString name = widgetMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, available);
    painter->drawText(QRect(left, iconRect.top(), painterMetrics.horizontalAdvance(name), half),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);

    const QString note = widgetMetrics.elidedText(index.data(NoteRole).toString(), Qt::ElideRight, available);
    QColor faint = color;
    faint.setAlpha(120);
    painter->setPen(faint);
    // Corner points are inclusive, hence the - 1: with the icon's top at 4 and half at 20 the name
    // covers 4 to 23 and the note 24 to 43.
    painter->drawText(QRect(QPoint(left, iconRect.top() + half), QPoint(widget->width() - 11, iconRect.top() + 2 * half - 1)),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, note);
    painter->restore();
}
