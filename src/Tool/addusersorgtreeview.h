#ifndef ADDUSERSORGTREEVIEW_H
#define ADDUSERSORGTREEVIEW_H

#include "View/orgtreeview.h"

#include <QModelIndex>

// A picker source tree: a press anywhere on a person or group row reports
// it; on a department row only the add mark does, elsewhere the press opens
// or closes the department.
class AddUsersOrgTreeView : public OrgTreeView
{
    Q_OBJECT

public:
    explicit AddUsersOrgTreeView(QWidget *parent = nullptr);

signals:
    void sgnPersonItemClicked(QModelIndex index);
    void sgnAddDepItemClicked(QModelIndex index);

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

#endif // ADDUSERSORGTREEVIEW_H
