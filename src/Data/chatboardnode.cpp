/*
 * Builds a Board node that is also a conversation row: the preview is converted by BaseRecentNode,
 * the application name stored unchanged.
 */
#include "chatboardnode.h"

ChatBoardNode::ChatBoardNode(QString appKey, QString appName, QString msgId, QString lastText,
                             QDateTime time, BaseModel *model)
    : BaseNode(BaseNode::Board, model)
    , BaseRecentNode(std::move(msgId), std::move(lastText), std::move(time))
    , m_appKey(std::move(appKey))
    , m_appName(std::move(appName))
{
}

ChatBoardNode::~ChatBoardNode() = default;
