/*
 * Adds row heights, ids and the department picture to what BaseModel shows for search results.
 * data() finds the node, answers these roles by node type and leaves the rest to
 * BaseModel::data(). The heights are read at each request, so a changed height counts once the
 * view asks again.
 */
#include "searchmodel.h"

#include "searchdepnode.h"
#include "Data/personnode.h"

#include <QIcon>
#include <QSize>

searchModel::searchModel(DataManager &directory, QObject *parent)
    : BaseModel(new search_DepNode(QString(), QString(), nullptr), directory, parent)
    , m_departmentIcon(QStringLiteral(":/images/Work/search_deptment.png"))
{
}

QVariant searchModel::data(const QModelIndex &index, int role) const
{
    BaseNode *node = getNodeByIndex(index);
    if (!node)
        return QVariant();

    switch (node->nodeType()) {
    case BaseNode::Person:
        if (role == Qt::SizeHintRole)
            return QSize(50, m_itemHeight);
        if (role == IdRole)
            return static_cast<PersonNode *>(node)->id();
        break;
    case BaseNode::Department: {
        // A department node of another class gets an empty id and is thus treated as a heading:
        // category height and no department picture.
        const auto *department = dynamic_cast<search_DepNode *>(node);
        const QString id = department ? department->id() : QString();
        if (role == Qt::DecorationRole && !id.isEmpty())
            return m_departmentIcon;
        if (role == Qt::SizeHintRole)
            return QSize(50, id.isEmpty() ? m_categoryHeight : m_itemHeight);
        if (role == IdRole)
            return id;
        break;
    }
    default:
        if (role == Qt::SizeHintRole)
            return QSize(50, m_itemHeight);
        break;
    }
    return BaseModel::data(index, role);
}
