#include "groupchatdialog.h"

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
    appendSentMessage(platform, msgId, time, body, state, alreadyRead ? 1 : 0);
}

void GroupChatDialog::commitSendedMessage(const QString &msgId, const QDateTime &time)
{
    markMessageSent(msgId, time, ChatManager::ReadElsewhere);
}

void GroupChatDialog::setSendFiled(QString &msgId)
{
    markMessageFailed(msgId);
}

void GroupChatDialog::setMsgWithdraw(const QString &msgId, const QString &text)
{
    markMessageWithdrawn(msgId, text);
}

void GroupChatDialog::populateModel(const QString &memberListXml)
{
    m_memberListXml = memberListXml;
}
