/*
 * Builds a Bulk node that keeps bulkId only as the inherited msgId, so overwriting msgId would
 * lose the conversation's id.
 */
#include "chatbulknode.h"

ChatBulkNode::ChatBulkNode(QString name, QString bulkId, QString lastText, QString senderId,
                           QDateTime time, BaseModel *model)
    : BaseNode(BaseNode::Bulk, model)
    , BaseRecentNode(std::move(bulkId), std::move(lastText), std::move(time))
    , m_name(std::move(name))
    , m_senderId(std::move(senderId))
{
}

ChatBulkNode::~ChatBulkNode() = default;
