#include "basechatwidget.h"

#include "velapplication.h"
#include "Chat/chatmanager.h"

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

PageMessage *BaseChatWidget::findMessage(const QString &msgId)
{
    for (PageMessage &message : m_messages) {
        if (!msgId.isEmpty() && message.msgId == msgId)
            return &message;
    }
    return nullptr;
}

void BaseChatWidget::appendSentMessage(int platform, const QString &msgId, const QDateTime &time,
                                       const QString &body, int state, int flags)
{
    PageMessage message;
    message.msgId = msgId;
    if (VelApplication *app = VelApplication::instance())
        message.senderId = app->loginValues().userId;
    message.time = time;
    message.body = body;
    message.state = state;
    message.flags = flags | 2 | (platform == 1 ? 4 : 0);
    message.spinning = state == ChatManager::Sending;
    m_messages.append(message);
}

void BaseChatWidget::markMessageSent(const QString &msgId, const QDateTime &time, int state)
{
    if (PageMessage *message = findMessage(msgId)) {
        message->state = state;
        message->time = time;
        message->spinning = false;
    }
}

void BaseChatWidget::markMessageFailed(const QString &msgId)
{
    if (PageMessage *message = findMessage(msgId)) {
        message->state = ChatManager::Failed;
        message->spinning = false;
    }
}

void BaseChatWidget::markMessageWithdrawn(const QString &msgId, const QString &text)
{
    if (PageMessage *message = findMessage(msgId)) {
        message->body.clear();
        message->tip = text;
        message->state = ChatManager::Withdrawn;
    }
}
