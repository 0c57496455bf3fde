#include "groupchatdialog.h"

#include "velapplication.h"

GroupChatDialog::GroupChatDialog(QString groupId, QWidget *parent)
    : BaseChatWidget(BaseChatWidget::Group, std::move(groupId), parent)
{
}

GroupChatDialog::~GroupChatDialog() = default;

void GroupChatDialog::displaySendMessage(int platform, const QDateTime &time, const QString &msgId,
                                         const QString &body, ChatManager::msg_state state,
                                         bool alreadyRead, bool flag)
{
    Q_UNUSED(flag)
    PageMessage message;
    message.msgId = msgId;
    if (VelApplication *app = VelApplication::instance())
        message.senderId = app->loginValues().userId;
    message.time = time;
    message.body = body;
    message.state = state;
    message.flags = (alreadyRead ? 1 : 0) | 2 | (platform == 1 ? 4 : 0);
    message.spinning = state == ChatManager::Sending;
    m_messages.append(message);
}

PageMessage *GroupChatDialog::find(const QString &msgId)
{
    for (PageMessage &message : m_messages) {
        if (!msgId.isEmpty() && message.msgId == msgId)
            return &message;
    }
    return nullptr;
}

void GroupChatDialog::commitSendedMessage(const QString &msgId, const QDateTime &time)
{
    if (PageMessage *message = find(msgId)) {
        message->state = ChatManager::ReadElsewhere;
        message->time = time;
        message->spinning = false;
    }
}

void GroupChatDialog::setSendFiled(QString &msgId)
{
    if (PageMessage *message = find(msgId)) {
        message->state = ChatManager::Failed;
        message->spinning = false;
    }
}

void GroupChatDialog::setMsgWithdraw(const QString &msgId, const QString &text)
{
    if (PageMessage *message = find(msgId)) {
        message->body.clear();
        message->tip = text;
        message->state = ChatManager::Withdrawn;
    }
}

void GroupChatDialog::populateModel(const QString &memberListXml)
{
    m_memberListXml = memberListXml;
}
