#include "widgettable.h"

#include <QAccessibleWidget>

namespace {

class WidgetTableAccessible : public QAccessibleWidget
{
public:
    explicit WidgetTableAccessible(WidgetTable *table)
        : QAccessibleWidget(table, QAccessible::Table)
    {
    }

    int childCount() const override { return table()->cellWidgets().size(); }
    QAccessibleInterface *child(int index) const override
    {
        return QAccessible::queryAccessibleInterface(table()->cellWidgets().value(index));
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child ? table()->cellWidgets().indexOf(qobject_cast<QWidget *>(child->object())) : -1;
    }

private:
    WidgetTable *table() const { return static_cast<WidgetTable *>(widget()); }
};

QAccessibleInterface *widgetTableAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("WidgetTable"))
        return new WidgetTableAccessible(static_cast<WidgetTable *>(object));
    return nullptr;
}

} // namespace

WidgetTable::WidgetTable(int rows, int columns, QWidget *parent)
    : QTableWidget(rows, columns, parent)
{
    static const bool installed = [] {
        QAccessible::installFactory(widgetTableAccessible);
        return true;
    }();
    Q_UNUSED(installed)
    // Tab would move the current cell, never leaving the table.
    setTabKeyNavigation(false);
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
