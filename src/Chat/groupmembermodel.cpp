/*
 * Answers name, tooltip, id and role from the member node, then asks the derived model through
 * memberData(), and turns to BaseModel last. A rename goes through the shared lookup and signals
 * the display role.
 */
#include "groupmembermodel.h"

#include "View/plaintooltip.h"
#include "groupmemberlookup.h"
#include "groupmembernode.h"

GroupMemberModel::GroupMemberModel(DataManager &directory, QObject *parent)
    : BaseModel(new DepNode(QStringLiteral("root"), nullptr), directory, parent)
{
}

QVariant GroupMemberModel::data(const QModelIndex &index, int role) const
{
    BaseNode *node = getNodeByIndex(index);
    // Indexes without a node, or with a node of another model, get an invalid value.
    if (!node || node->model() != this)
        return QVariant();
    const auto *member = dynamic_cast<const GroupMemberNode *>(node);
    if (!member)
        return BaseModel::data(index, role);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return member->shownName();
    case Qt::ToolTipRole:
        return plainToolTip(member->shownName());
    case IdRole:
        return member->id();
    case MemberRoleRole:
        return member->role();
    default:
        break;
    }
    const QVariant own = memberData(*member, role);
    return own.isValid() ? own : BaseModel::data(index, role);
}

void GroupMemberModel::modifyName(const QString &id, const QString &name, DepNode *dep)
{
    // GroupMemberNode is the base of the row types, so one call serves each derived model.
    renameGroupMember<GroupMemberNode>(this, dep ? dep : root(), id, name);
}
