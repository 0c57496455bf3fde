#include "baserecentnode.h"

BaseRecentNode::BaseRecentNode(QString msgId, QString lastText, QDateTime time)
    : time(std::move(time))
    , msgId(std::move(msgId))
    , lastText(std::move(lastText))
{
}
