#ifndef ORGTREEVIEW_H
#define ORGTREEVIEW_H

#include <QTreeView>

// A tree view of the directory that reports a plain left press on a row.
class OrgTreeView : public QTreeView
{
    Q_OBJECT

public:
    explicit OrgTreeView(QWidget *parent = nullptr);

signals:
    void click(QModelIndex index);
    // Return or Enter on the current row: the keyboard's way to open it.
    void returnPressed(QModelIndex index);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

#endif // ORGTREEVIEW_H
