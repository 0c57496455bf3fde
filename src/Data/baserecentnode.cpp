/*
 * Keeps a conversation row's preview displayable by passing it through one chain of conversions,
 * at construction and on every setLastText.
 */
#include "baserecentnode.h"

#include "Data/summarywords.h"
#include "Data/withdrawalnotice.h"
#include "Network/fieldbounds.h"

BaseRecentNode::BaseRecentNode(QString msgId, const QString &lastText, QDateTime time)
    : time(std::move(time))
    , msgId(std::move(msgId))
    , lastText(FieldBounds::line(SummaryWords::shown(WithdrawalNotice::shown(lastText)), FieldBounds::Subject))
{
}

void BaseRecentNode::setLastText(const QString &text)
{
    // The bound is applied last, so it limits the converted text.
    lastText = FieldBounds::line(SummaryWords::shown(WithdrawalNotice::shown(text)), FieldBounds::Subject);
}
