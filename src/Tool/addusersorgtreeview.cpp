/*
 * Sorts presses by row type before the base view handles them: a department is reported from its
 * mark square and folds or unfolds elsewhere.
 */
#include "addusersorgtreeview.h"

#include "addgroupfromorgdelegate.h"
#include "Data/basemodel.h"
#include "Data/basenode.h"

#include <QMouseEvent>

AddUsersOrgTreeView::AddUsersOrgTreeView(QWidget *parent)
    : OrgTreeView(parent)
{
    setAnimated(true);
}

void AddUsersOrgTreeView::mousePressEvent(QMouseEvent *event)
{
    const QPoint position = event->localPos().toPoint();
    const QModelIndex index = indexAt(position);
    if (index.isValid()) {
        const QRect square = AddGroupFromOrgDelegate::pressSquare(visualRect(index));
        switch (index.data(NodeTypeRole).toInt()) {
        case BaseNode::Department:
            if (square.contains(position))
                emit sgnAddDepItemClicked(index);
            else
                setExpanded(index, !isExpanded(index));
            break;
        // The whole row reacts here, not just the mark, and groups share the persons' signal; the
        // receiver tells them apart by the index's NodeTypeRole.
        case BaseNode::Person:
        case BaseNode::Group:
            emit sgnPersonItemClicked(index);
            break;
        default:
            break;
        }
    }
    OrgTreeView::mousePressEvent(event);
}
