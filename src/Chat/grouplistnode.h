#ifndef GROUPLISTNODE_H
#define GROUPLISTNODE_H

#include "Chat/groupmembernode.h"

// A row of the member list.
class GroupListNode : public GroupMemberNode
{
public:
    GroupListNode(const QString &id, const QString &name, BaseModel *model);
    ~GroupListNode() override;
};

#endif // GROUPLISTNODE_H
