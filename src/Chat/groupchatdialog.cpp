#include "groupchatdialog.h"

#include "velapplication.h"
#include "Chat/chatatwidget.h"
#include "Chat/chatcomposer.h"
#include "Chat/groupmemberpanel.h"
#include "Data/datamanager.h"
#include "Data/groupdata.h"
#include "Group/groupfileview.h"
#include "Group/groupmanager.h"
#include "Text/inputtextbrowser.h"

#include <QVBoxLayout>

GroupChatDialog::GroupChatDialog(QString groupId, QWidget *parent)
    : BaseChatWidget(BaseChatWidget::Group, std::move(groupId), parent)
{
    m_composer = new ChatComposer(this);
    setUpMembers();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_messageArea, 1);
    layout->addWidget(m_memberPanel);
    layout->addWidget(m_composer);
}

GroupChatDialog::~GroupChatDialog() = default;

void GroupChatDialog::displaySendMessage(int platform, const QDateTime &time, const QString &msgId,
                                         const QString &body, ChatManager::msg_state state,
                                         bool alreadyRead, bool flag)
{
    Q_UNUSED(flag)
    appendSentMessage(platform, msgId, time, body, state, alreadyRead ? 1 : 0);
}

void GroupChatDialog::displayReceivedMessage(const QDateTime &time, const QString &senderId,
                                             const QString &msgId, const QString &body,
                                             ChatManager::msg_state state, bool alreadyRead, bool flag)
{
    Q_UNUSED(flag)
    PageMessage message;
    message.msgId = msgId;
    message.senderId = senderId;
    message.time = time;
    message.body = body;
    message.state = state;
    message.flags = alreadyRead ? 1 : 0;
    if (msgId.isEmpty())
        message.tip = body;
    m_messages.append(message);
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
    for (ChatAtWidget *bar : qAsConst(m_bars)) {
        if (bar->msgId() == msgId) {
            dropBar(bar);
            break;
        }
    }
}

void GroupChatDialog::cancelMessage(const QString &fileIds, const QString &msgId)
{
    Q_UNUSED(fileIds)
    Q_UNUSED(msgId)
}

void GroupChatDialog::setTitle(const QString &name)
{
    m_title = name;
}

void GroupChatDialog::onShareFile()
{
    VelApplication *app = VelApplication::instance();
    const GroupData *group = app->dataManager() ? app->dataManager()->groupManager()->groupData(chatId()) : nullptr;
    GroupFileView::openGroupShare(ownRole() > 0, chatId(), group ? group->name() : chatId());
}
