/*
 * Orders the rows of a group by one key after another, going on to the next only when two rows are
 * equal in the last: node type, then for persons role, state and sort text.
 */
#include "groupproxymodel.h"

#include "Data/basemodel.h"
#include "Data/basenode.h"

groupProxyModel::groupProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
}

bool groupProxyModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const int leftType = left.data(NodeTypeRole).toInt();
    const int rightType = right.data(NodeTypeRole).toInt();
    // Persons (2) before departments (1).
    if (leftType != rightType)
        return leftType > rightType;
    if (leftType == BaseNode::Department)
        return !(right.data(Qt::DisplayRole).toString() < left.data(Qt::DisplayRole).toString());
    const int leftRole = left.data(MemberRoleRole).toInt();
    const int rightRole = right.data(MemberRoleRole).toInt();
    // Higher roles come first, but lower states: role 1 with state 5 precedes role 0 with state 0.
    if (leftRole != rightRole)
        return leftRole > rightRole;
    const int leftState = left.data(StateRole).toInt();
    const int rightState = right.data(StateRole).toInt();
    if (leftState != rightState)
        return leftState < rightState;
    return left.data(MemberSortRole).toString() < right.data(MemberSortRole).toString();
}
