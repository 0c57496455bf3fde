#ifndef WIDGETTABLE_H
#define WIDGETTABLE_H

#include <QAccessible>
#include <QHash>
#include <QTableWidget>

// A table whose cells hold controls. Qt's accessible table offers its items
// only, so a screen reader would never reach the controls in the cells: this
// one offers every cell row by row, as its control where it has one, and Tab
// moves through the controls instead of moving the current cell.
class WidgetTable : public QTableWidget
{
    Q_OBJECT

public:
    WidgetTable(int rows, int columns, QWidget *parent = nullptr);
    ~WidgetTable() override;

    // Offers the cells as above; installed at start.
    static QAccessibleInterface *accessibleFactory(const QString &className, QObject *object);

    // The cell widgets in reading order: by row, then by column.
    QList<QWidget *> cellWidgets() const;
    // What a screen reader reaches at a cell: its control, or the cell
    // itself read by its item's text.
    QAccessibleInterface *cellAccessible(int row, int column) const;

protected:
    // Qt's table numbers its cells for a reader as if headers were cells
    // too, past the children this table offers: these tell of a cell by
    // the table's own numbering.
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;

private:
    void tellReader(QAccessible::Event kind, const QModelIndex &index);

    // Row * columns + column -> the interface of a cell without a control.
    mutable QHash<int, QAccessible::Id> m_itemCells;
};

#endif // WIDGETTABLE_H
