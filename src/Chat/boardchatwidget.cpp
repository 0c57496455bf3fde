#include "boardchatwidget.h"

BoardChatWidget::BoardChatWidget(QString appId, QWidget *parent)
    : BaseChatWidget(BaseChatWidget::Board, std::move(appId), parent)
{
}

BoardChatWidget::~BoardChatWidget() = default;
