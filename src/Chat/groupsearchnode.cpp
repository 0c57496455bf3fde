/*
 * Passes id, name and model to GroupMemberNode, adding no state.
 */
#include "groupsearchnode.h"

GroupSearchNode::GroupSearchNode(const QString &id, const QString &name, BaseModel *model)
    : GroupMemberNode(id, name, model)
{
}

GroupSearchNode::~GroupSearchNode() = default;
