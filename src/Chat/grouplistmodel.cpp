#include "grouplistmodel.h"

#include "grouplistnode.h"
#include "groupmemberlookup.h"

#include <QSize>

GroupListModel::GroupListModel(QObject *parent, DataManager *directory)
    : BaseModel(new DepNode(QStringLiteral("root"), nullptr), parent, directory)
{
    // A presence change repaints only the avatar; naming the presence too lets
    // the sorted member view move the row.
    connect(this, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &first, const QModelIndex &last, const QVector<int> &roles) {
                if (roles.contains(Qt::DecorationRole) && !roles.contains(StateRole))
                    emit dataChanged(first, last, {StateRole});
            });
}

QVariant GroupListModel::data(const QModelIndex &index, int role) const
{
    BaseNode *node = getNodeByIndex(index);
    if (!node || node->model() != this)
        return QVariant();
    const auto *member = dynamic_cast<const GroupListNode *>(node);
    if (!member)
        return BaseModel::data(index, role);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::ToolTipRole:
        return member->shownName();
    case Qt::SizeHintRole:
        return QSize(50, 28);
    case IdRole:
        return member->id();
    case MemberSearchRole:
        // The person's own name too, so a card name does not hide it.
        return QStringLiteral("%1|%2|%3").arg(member->name(), member->initials(), member->pinyin());
    case MemberRoleRole:
        return member->role();
    case MemberSortRole:
        return member->initials();
    default:
        return BaseModel::data(index, role);
    }
}

GroupListNode *GroupListModel::member(const QString &id) const
{
    return findGroupMember<GroupListNode>(root(), id);
}

void GroupListModel::modifyName(const QString &id, const QString &name, DepNode *dep)
{
    renameGroupMember<GroupListNode>(this, dep ? dep : root(), id, name);
}
