#ifndef PERSONCHATDIALOG_H
#define PERSONCHATDIALOG_H

#include "Chat/basechatwidget.h"
#include "Chat/chatmanager.h"

class ChatComposer;

#include <QStringList>

class QTimer;

// The one-to-one chat page. The chat engine hands it messages directly.
class PersonChatDialog : public BaseChatWidget
{
    Q_OBJECT

public:
    explicit PersonChatDialog(QString userId, QWidget *parent = nullptr);
    ~PersonChatDialog() override;

    // Font bar, recorder bar and input box.
    ChatComposer *composer() const { return m_composer; }

    // Marks the peer's unread messages read, each with a read receipt.
    void cleanUnread() override;

    void displayReceivedMessage(const QString &msgId, const QDateTime &time, const QString &body,
                                ChatManager::msg_state state, bool alreadyRead, int msgflag, bool appCard);
    void displaySendMessage(int platform, const QString &msgId, const QDateTime &time,
                            const QString &body, ChatManager::msg_state state, bool alreadyRead,
                            int msgflag, bool appCard);
    // An id the page does not show changes nothing.
    void commitSendedMessage(const QString &msgId, const QDateTime &time);
    void setSendFiled(QString &msgId);
    void setMsgWithdraw(const QString &msgId, const QString &text);
    void cancelMessage(const QString &fileIds, const QString &msgId);
    // The own message shows as read by the peer.
    void setMsgReaded(const QString &msgId);
    void displayShake();

    // The peer is typing: shown for TypingMsecs from the last notice.
    void setInput();
    bool isPeerTyping() const;
    const QTimer *typingTimer() const { return m_typingTimer; }
    static constexpr int TypingMsecs = 5000;

    // Local files handed over for sending; the file cards send them.
    const QStringList &filesToSend() const { return m_filesToSend; }

public slots:
    void onSendFile(const QString &path);

private:
    ChatComposer *m_composer = nullptr;
    QStringList m_filesToSend;
    QTimer *m_typingTimer = nullptr;
};

#endif // PERSONCHATDIALOG_H
