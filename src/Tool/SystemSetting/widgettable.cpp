/*
 * Makes a table with controls in its cells readable to a screen reader. The factory hands Qt a
 * table interface whose children are numbered row by row, and each child comes from
 * cellAccessible(): the control's own interface, or a small one made on first request for a cell
 * without a control. Those small ones are kept by id in m_itemCells and deleted with the table.
 * Focus and selection changes are reported through tellReader() with the same numbering, so an
 * event and a child lookup agree on the cell.
 */
#include "widgettable.h"

#include <QAccessibleWidget>
#include <QPointer>

namespace {

// A cell that holds an item, not a control: read by the item's text.
class ItemCellAccessible : public QAccessibleInterface
{
public:
    ItemCellAccessible(WidgetTable *table, int row, int column)
        : m_table(table)
        , m_row(row)
        , m_column(column)
    {
    }

    bool isValid() const override
    {
        // A reader may hold this interface after the table has gone or shrunk; the QPointer is
        // null in the first case and the counts catch the second.
        return m_table && m_row < m_table->rowCount() && m_column < m_table->columnCount();
    }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_table ? m_table->window()->windowHandle() : nullptr; }
    QVector<QPair<QAccessibleInterface *, QAccessible::Relation>>
    relations(QAccessible::Relation) const override
    {
        return {};
    }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_table.data()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }

    QString text(QAccessible::Text t) const override
    {
        // A valid cell can still have no item, and then there is no text to read.
        const QTableWidgetItem *item = isValid() ? m_table->item(m_row, m_column) : nullptr;
        if (!item)
            return QString();
        if (t == QAccessible::Name) {
            const QString name = item->data(Qt::AccessibleTextRole).toString();
            return name.isEmpty() ? item->text() : name;
        }
        if (t == QAccessible::Description)
            return item->data(Qt::AccessibleDescriptionRole).toString();
        return QString();
    }
    void setText(QAccessible::Text, const QString &) override {}

    QRect rect() const override
    {
        if (!isValid() || !m_table->item(m_row, m_column))
            return QRect();
        // The item's rectangle is relative to the viewport, while a reader expects screen
        // coordinates.
        const QRect cell = m_table->visualItemRect(m_table->item(m_row, m_column));
        return QRect(m_table->viewport()->mapToGlobal(cell.topLeft()), cell.size());
    }
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!m_table || !m_table->isVisible())
            state.invisible = true;
        state.readOnly = true;
        return state;
    }

private:
    QPointer<WidgetTable> m_table;
    int m_row;
    int m_column;
};

// The table's children in reading order: each cell's control where it has
// one, else the cell itself, so a reader meets every cell and every control.
class WidgetTableAccessible : public QAccessibleWidget
{
public:
    explicit WidgetTableAccessible(WidgetTable *table)
        : QAccessibleWidget(table, QAccessible::Table)
    {
    }

    int childCount() const override { return table()->rowCount() * table()->columnCount(); }
    QAccessibleInterface *child(int index) const override
    {
        const int columns = table()->columnCount();
        if (index < 0 || columns == 0 || index >= childCount())
            return nullptr;
        // With 3 columns, index 7 is row 2, column 1.
        return table()->cellAccessible(index / columns, index % columns);
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // Comparing pointers works because cellAccessible() returns the same interface for a cell
        // on repeated calls. A null child skips the loop and gives -1.
        for (int i = 0; child && i < childCount(); ++i) {
            if (this->child(i) == child)
                return i;
        }
        return -1;
    }

private:
    WidgetTable *table() const { return static_cast<WidgetTable *>(widget()); }
};

} // namespace

QAccessibleInterface *WidgetTable::accessibleFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("WidgetTable"))
        return new WidgetTableAccessible(static_cast<WidgetTable *>(object));
    // Null tells Qt to go on looking for another interface.
    return nullptr;
}

WidgetTable::WidgetTable(int rows, int columns, QWidget *parent)
    : QTableWidget(rows, columns, parent)
{
    // Tab would move the current cell, never leaving the table.
    setTabKeyNavigation(false);
    // A reader already running asked for the table while its base class was
    // being made and got Qt's own interface, items only: drop that one.
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(this);
    // Deleting takes it out of Qt's cache, so the next query asks the factory again, now with the
    // class name of the finished object.
    if (iface && !dynamic_cast<WidgetTableAccessible *>(iface))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
}

WidgetTable::~WidgetTable()
{
    // These interfaces have no QObject behind them, so Qt does not drop them when the table dies.
    for (QAccessible::Id id : qAsConst(m_itemCells))
        QAccessible::deleteAccessibleInterface(id);
}

QList<QWidget *> WidgetTable::cellWidgets() const
{
    QList<QWidget *> widgets;
    for (int row = 0; row < rowCount(); ++row) {
        for (int column = 0; column < columnCount(); ++column) {
            if (QWidget *cell = cellWidget(row, column))
                widgets << cell;
        }
    }
    return widgets;
}

QAccessibleInterface *WidgetTable::cellAccessible(int row, int column) const
{
    // The control is looked up first, so a cell that gets one later stops being read through its
    // cached item interface.
    if (QWidget *control = cellWidget(row, column))
        return QAccessible::queryAccessibleInterface(control);
    const int key = row * columnCount() + column;
    auto it = m_itemCells.constFind(key);
    if (it == m_itemCells.constEnd())
        it = m_itemCells.insert(key, QAccessible::registerAccessibleInterface(
                                         new ItemCellAccessible(const_cast<WidgetTable *>(this), row, column)));
    return QAccessible::accessibleInterface(*it);
}

void WidgetTable::tellReader(QAccessible::Event kind, const QModelIndex &index)
{
    // The invalid index also covers a selection change with nothing added or nothing removed,
    // where value(0) of an empty list is passed in.
    if (!QAccessible::isActive() || !index.isValid())
        return;
    QAccessibleEvent event(this, kind);
    event.setChild(index.row() * columnCount() + index.column());
    QAccessible::updateAccessibility(&event);
}

void WidgetTable::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // A cell's control tells of its own focus.
    if (hasFocus())
        tellReader(QAccessible::Focus, current);
    // Goes past QTableView, whose own version would send another event with the headers counted
    // in. selectionChanged() does the same.
    QAbstractItemView::currentChanged(current, previous);
}

void WidgetTable::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    // One event is sent per change, for the first index: selecting a row of five cells reports one
    // of them.
    tellReader(QAccessible::SelectionAdd, selected.indexes().value(0));
    tellReader(QAccessible::SelectionRemove, deselected.indexes().value(0));
    QAbstractItemView::selectionChanged(selected, deselected);
}
