/*
 * Draws the tiles of an attachment list and reports presses on them. The view calls paint() for a
 * tile and editorEvent() for its mouse events; both tell the add tile from a file tile with
 * isAddTile() and work from option.rect, so no tile positions are stored. Hover comes from the
 * option's state flags, and a press leaves as itemClicked(), with the model untouched here.
 */
#include "addfiledelegate.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

namespace {

constexpr int IconSize = 32;
// The add tile's image and its source rectangle.
constexpr int AddImageSize = 54;
constexpr int AddTileInset = 10;
constexpr int CornerRadius = 3;
const QColor HoverColour(212, 226, 239);
constexpr int HoverAlpha = 200;
const QColor TextColour(51, 51, 51);

// A row with nothing under Qt::UserRole gives an invalid variant, which reads as false, so it
// counts as a file tile.
bool isAddTile(const QModelIndex &index)
{
    return index.data(Qt::UserRole).toBool();
}

QRect addArea(const QRect &tile)
{
    // Both corner points belong to the rectangle: a tile from x 0 to 79 gives 10 to 69, the same
    // 60 pixels paint() fills with the add image.
    return QRect(QPoint(tile.left() + AddTileInset, tile.top()), QPoint(tile.right() - AddTileInset, tile.bottom()));
}

QRect deleteCorner(const QRect &tile)
{
    // For a tile from x 0 to 79 this spans 59 to 78. Painting and hit testing both use it, which
    // keeps the delete image and the spot that reacts together.
    return QRect(tile.right() - addFileDelegate::CornerSize, tile.top(), addFileDelegate::CornerSize,
                 addFileDelegate::CornerSize);
}

} // namespace

addFileDelegate::addFileDelegate(QObject *parent, bool editable)
    : QStyledItemDelegate(parent)
    , m_editable(editable)
{
}

QSize addFileDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return QSize(TileWidth, TileHeight);
}

void addFileDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QRect tile = option.rect;
    const bool hovered = option.state & QStyle::State_MouseOver;
    // The pen, brush and antialiasing set below must not leak into the next tile, so the early
    // return needs its own restore().
    painter->save();
    if (m_editable && isAddTile(index)) {
        const QPixmap image(hovered ? QStringLiteral(":/images/Chat/attach_listadd_m.png")
                                    : QStringLiteral(":/images/Chat/attach_listadd_n.png"));
        painter->drawPixmap(QRect(tile.left() + AddTileInset, tile.top(), tile.width() - 2 * AddTileInset, tile.height()),
                            image, QRect(0, 0, AddImageSize, AddImageSize));
        painter->restore();
        return;
    }
    if (hovered) {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(HoverColour);
        QColor fill = HoverColour;
        fill.setAlpha(HoverAlpha);
        painter->setBrush(fill);
        // One pixel less each way than the tile, because the outline is drawn one pixel beyond the
        // rectangle's right and bottom.
        painter->drawRoundedRect(QRect(tile.left(), tile.top(), tile.right() - tile.left(), tile.bottom() - tile.top()),
                                 CornerRadius, CornerRadius);
    }
    const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
    const QPixmap pixmap = icon.pixmap(IconSize, IconSize, QIcon::Normal, QIcon::Off);

    QStyleOptionViewItem item(option);
    item.decorationSize = QSize(IconSize, IconSize);
    item.features = QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasDisplay
        | QStyleOptionViewItem::Alternate;
    item.icon = icon;
    item.text = index.data(Qt::DisplayRole).toString();
    const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    // The style works out both rectangles from the copied option, so its features, icon and text
    // have to be filled in first.
    const QRect decoration = style->subElementRect(QStyle::SE_ItemViewItemDecoration, &item, option.widget);
    const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &item, option.widget);

    painter->drawPixmap(decoration, pixmap, QRect(0, 0, IconSize, IconSize));
    const QString elided = painter->fontMetrics().elidedText(item.text, Qt::ElideRight, text.width(),
                                                             Qt::TextSingleLine | Qt::TextShowMnemonic);
    painter->setPen(TextColour);
    painter->drawText(text, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, elided);
    if (hovered && m_editable)
        painter->drawPixmap(deleteCorner(tile), QPixmap(QStringLiteral(":/images/Tool/delete.png")));
    painter->restore();
}

bool addFileDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                  const QModelIndex &index)
{
    if (event->type() == QEvent::MouseButtonPress) {
        const QPoint at = static_cast<QMouseEvent *>(event)->localPos().toPoint();
        const QRect area = isAddTile(index) ? addArea(option.rect) : deleteCorner(option.rect);
        if (area.contains(at))
            emit itemClicked(index);
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
