#ifndef ADDFILEDELEGATE_H
#define ADDFILEDELEGATE_H

#include <QStyledItemDelegate>

// Paints the tiles of a bulk message's attachment list: file tiles with
// their icon and name and, in an editable list, an add tile and a delete
// corner on the hovered file tile. Qt::UserRole true marks the add tile.
class addFileDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static constexpr int TileWidth = 80;
    static constexpr int TileHeight = 60;
    static constexpr int CornerSize = 20;

    addFileDelegate(QObject *parent, bool editable);

    bool isEditable() const { return m_editable; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

signals:
    // A press on the add tile, or on a file tile's delete corner.
    void itemClicked(const QModelIndex &index);

private:
    bool m_editable;
};

#endif // ADDFILEDELEGATE_H
