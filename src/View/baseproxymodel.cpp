/*
 * Decides what a view learns of a row's height and whether it can be expanded; other data comes
 * from the source model.
 */
#include "baseproxymodel.h"

#include "Data/basemodel.h"

#include <QSize>

baseProxyModel::baseProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
}

bool baseProxyModel::hasChildren(const QModelIndex &parent) const
{
    // The root has no node type, and a tree view lays out nothing when the root reports no
    // children.
    if (!parent.isValid())
        return true;
    return parent.data(NodeTypeRole).toInt() == 1;
}

QVariant baseProxyModel::data(const QModelIndex &index, int role) const
{
    if (role == Qt::SizeHintRole) {
        const bool department = index.data(NodeTypeRole).toInt() == 1;
        return !department && m_rowMode == 1 ? QSize(50, 60) : QSize(50, 28);
    }
    return QSortFilterProxyModel::data(index, role);
}

bool baseProxyModel::filterAcceptsRow(int, const QModelIndex &) const
{
    return true;
}

bool baseProxyModel::filterAcceptsColumn(int, const QModelIndex &) const
{
    return true;
}
