/*
 * Supplies category and user ids for rows on top of BaseModel. The constructor makes the root a
 * ContactsDep, which the cast in rootCategory relies on.
 */
#include "contactsmodel.h"

#include "contactsdep.h"
#include "personnode.h"

ContactsModel::ContactsModel(DataManager *directory, QObject *parent)
    : BaseModel(new ContactsDep(QStringLiteral("root"), QString(), nullptr), directory, parent)
{
}

ContactsDep *ContactsModel::rootCategory() const
{
    return static_cast<ContactsDep *>(m_root.get());
}

QVariant ContactsModel::data(const QModelIndex &index, int role) const
{
    if (role == IdRole) {
        BaseNode *node = getNodeByIndex(index);
        if (!node)
            return QVariant();
        if (node->nodeType() == BaseNode::Person)
            return static_cast<PersonNode *>(node)->id();
        // A node that is neither a person nor a ContactsDep falls through to BaseModel.
        if (const auto *category = dynamic_cast<ContactsDep *>(node))
            return category->id();
    }
    return BaseModel::data(index, role);
}
