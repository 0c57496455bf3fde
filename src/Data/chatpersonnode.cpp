/*
 * Passes the user id to the PersonNode base and moves the last-message values into BaseRecentNode.
 */
#include "chatpersonnode.h"

ChatPersonNode::ChatPersonNode(QString msgId, QString lastText, QString userId, QDateTime time,
                               BaseModel *model)
    : PersonNode(userId, model)
    , BaseRecentNode(std::move(msgId), std::move(lastText), std::move(time))
{
}

ChatPersonNode::~ChatPersonNode() = default;
