#ifndef ADDUSERSORGLISTVIEW_H
#define ADDUSERSORGLISTVIEW_H

#include <QListView>
#include <QModelIndex>

// The picker's list of picked entries: only a press on a row's mark reports
// the row.
class AddUsersOrgListView : public QListView
{
    Q_OBJECT

public:
    explicit AddUsersOrgListView(QWidget *parent = nullptr);

signals:
    void sgnItemClicked(QModelIndex index);

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

#endif // ADDUSERSORGLISTVIEW_H
