/*
 * Adds only a type of its own, which findGroupMember() can select by.
 */
#include "grouplistnode.h"

GroupListNode::GroupListNode(const QString &id, const QString &name, BaseModel *model)
    : GroupMemberNode(id, name, model)
{
}

GroupListNode::~GroupListNode() = default;
