/*
 * Hands the group's identity to the GroupNode base and moves the last message's id, text and time
 * into the BaseRecentNode base.
 */
#include "chatgroupnode.h"

ChatGroupNode::ChatGroupNode(int kind, QString msgId, QString lastText, QString groupName,
                             QString groupId, QDateTime time, BaseModel *model,
                             GroupRegistry *groups)
    : GroupNode(kind, groupName, groupId, model, groups)
    , BaseRecentNode(std::move(msgId), std::move(lastText), std::move(time))
{
}

ChatGroupNode::~ChatGroupNode() = default;
