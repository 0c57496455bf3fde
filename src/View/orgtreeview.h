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

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

#endif // ORGTREEVIEW_H
