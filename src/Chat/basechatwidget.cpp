#include "basechatwidget.h"

BaseChatWidget::BaseChatWidget(BaseChatWidget::ChatType type, QString chatId, QWidget *parent)
    : QFrame(parent)
    , m_chatType(type)
    , m_chatId(std::move(chatId))
{
}

BaseChatWidget::~BaseChatWidget() = default;

void BaseChatWidget::cleanUnread()
{
}

void BaseChatWidget::setInputFocus()
{
}
