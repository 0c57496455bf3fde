/*
 * Builds a Verify node whatever kind says; verifyId stays apart from msgId, so a newer message can
 * replace msgId alone.
 */
#include "chatfriendnode.h"

ChatFriendNode::ChatFriendNode(int kind, QString verifyId, QString name, QString msgId,
                               QString lastText, QDateTime time, BaseModel *model)
    : BaseNode(BaseNode::Verify, model)
    , BaseRecentNode(std::move(msgId), std::move(lastText), std::move(time))
    , m_kind(kind)
    , m_verifyId(std::move(verifyId))
    , m_name(std::move(name))
{
}

ChatFriendNode::~ChatFriendNode() = default;
