/*
 * Reports a row only for a press inside its mark square.
 */
#include "addusersorglistview.h"

#include "addgroupfromorgdelegate.h"

#include <QMouseEvent>

AddUsersOrgListView::AddUsersOrgListView(QWidget *parent)
    : QListView(parent)
{
}

void AddUsersOrgListView::mousePressEvent(QMouseEvent *event)
{
    const QPoint position = event->localPos().toPoint();
    const QModelIndex index = indexAt(position);
    // The receiver may remove the row, so index is not used after the signal.
    if (index.isValid() && AddGroupFromOrgDelegate::pressSquare(visualRect(index)).contains(position))
        emit sgnItemClicked(index);
    QListView::mousePressEvent(event);
}
