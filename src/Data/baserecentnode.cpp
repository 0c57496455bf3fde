#include "baserecentnode.h"

BaseRecentNode::BaseRecentNode(QString msgId, QString lastText, QDateTime time)
    : m_time(std::move(time))
    , m_msgId(std::move(msgId))
    , m_lastText(std::move(lastText))
{
}
