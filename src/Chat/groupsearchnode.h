#ifndef GROUPSEARCHNODE_H
#define GROUPSEARCHNODE_H

#include "Chat/groupmembernode.h"

// A candidate of the @-completion: another member.
class GroupSearchNode : public GroupMemberNode
{
public:
    GroupSearchNode(const QString &id, const QString &name, BaseModel *model);
    ~GroupSearchNode() override;
};

#endif // GROUPSEARCHNODE_H
