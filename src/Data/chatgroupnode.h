/*
 * Joins a group's tree node with the last-message data of a conversation row, so that one object
 * serves as both.
 */
#ifndef CHATGROUPNODE_H
#define CHATGROUPNODE_H

#include "baserecentnode.h"
#include "groupnode.h"

// A group, team or discussion conversation.
class ChatGroupNode : public GroupNode, public BaseRecentNode
{
public:
    ChatGroupNode(int kind, QString msgId, QString lastText, QString groupName, QString groupId,
                  QDateTime time, BaseModel *model, GroupRegistry *groups);
    ~ChatGroupNode() override;
};

#endif // CHATGROUPNODE_H
