/*
 * Gives each member row a fixed size, its search keys and its sort initials, and leaves other
 * roles to GroupMemberModel by returning an invalid value. It also listens to its own change
 * signal, so that avatar changes reach the sorting.
 */
#include "grouplistmodel.h"

#include "grouplistnode.h"
#include "groupmemberlookup.h"

#include <QSize>

GroupListModel::GroupListModel(DataManager &directory, QObject *parent)
    : GroupMemberModel(directory, parent)
{
    // A presence change repaints only the avatar; naming the presence too lets
    // the sorted member view move the row.
    connect(this, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &first, const QModelIndex &last, const QVector<int> &roles) {
                // The StateRole test ends the recursion: the second signal names StateRole alone,
                // so it does not set off a third.
                if (roles.contains(Qt::DecorationRole) && !roles.contains(StateRole))
                    emit dataChanged(first, last, {StateRole});
            });
}

QVariant GroupListModel::memberData(const GroupMemberNode &member, int role) const
{
    switch (role) {
    case Qt::SizeHintRole:
        return QSize(50, 28);
    case MemberSearchRole:
        return member.searchKeys();
    case MemberSortRole:
        return member.initials();
    default:
        return QVariant();
    }
}

GroupListNode *GroupListModel::member(const QString &id) const
{
    return findGroupMember<GroupListNode>(root(), id);
}
