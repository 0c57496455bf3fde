#ifndef GROUPCHATDIALOG_H
#define GROUPCHATDIALOG_H

#include "Chat/basechatwidget.h"
#include "Chat/chatmanager.h"

// The group chat page. The chat engine hands it messages and member lists
// directly.
class GroupChatDialog : public BaseChatWidget
{
    Q_OBJECT

public:
    explicit GroupChatDialog(QString groupId, QWidget *parent = nullptr);
    ~GroupChatDialog() override;

    // The last flag has no visible effect.
    void displaySendMessage(int platform, const QDateTime &time, const QString &msgId,
                            const QString &body, ChatManager::msg_state state, bool alreadyRead,
                            bool flag);
    void commitSendedMessage(const QString &msgId, const QDateTime &time);
    void setSendFiled(QString &msgId);
    void setMsgWithdraw(const QString &msgId, const QString &text);
    // Fills the member lists from a member list document.
    void populateModel(const QString &memberListXml);

    const QString &memberListXml() const { return m_memberListXml; }

private:
    QString m_memberListXml;
};

#endif // GROUPCHATDIALOG_H
