#ifndef WIDGETTABLE_H
#define WIDGETTABLE_H

#include <QTableWidget>

// A table whose cells hold controls. Qt's accessible table offers its items
// only, so a screen reader would never reach the controls in the cells: this
// one offers them, row by row, and Tab moves through them instead of moving
// the current cell.
class WidgetTable : public QTableWidget
{
    Q_OBJECT

public:
    WidgetTable(int rows, int columns, QWidget *parent = nullptr);

    // The cell widgets in reading order: by row, then by column.
    QList<QWidget *> cellWidgets() const;
};

#endif // WIDGETTABLE_H
