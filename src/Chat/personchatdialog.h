#ifndef PERSONCHATDIALOG_H
#define PERSONCHATDIALOG_H

#include "Chat/basechatwidget.h"
#include "Chat/Engine/chatmanager.h"
#include "Network/chatfileinfo.h"
#include "Tool/basetoolbutton.h"

#include <QDateTime>
#include <QUrl>
#include <QPointer>

class BaseToolButton;
class PersonData;
class ChatComposer;
class QAction;
class QFrame;
class QLabel;
class QPushButton;
class QSplitter;
class QTextCursor;
class QTimer;
class QToolButton;
class StyleTextBrowser;

// The one-to-one chat page. The chat engine hands it messages directly.
class PersonChatDialog : public BaseChatWidget
{
    Q_OBJECT

public:
    PersonChatDialog(QString userId, ChatManager &engine, QWidget *parent = nullptr);
    ~PersonChatDialog() override;

    QToolButton *signButton() const { return m_signButton; }
    QToolButton *addContactButton() const { return m_addContactButton; }
    QToolButton *discussButton() const { return m_discussButton; }
    QToolButton *emoticonButton() const { return m_emoticonButton; }
    QToolButton *chatLogButton() const { return m_chatLogButton; }
    QLabel *typingLabel() const { return m_typingLabel; }
    QLabel *nameLabel() const { return m_nameLabel; }
    QToolButton *voiceButton() const { return m_voiceButton; }

    // Marks the peer's unread messages read, each with a read receipt.
    void cleanUnread() override;
    void setInputFocus() override;

    void displayReceivedMessage(const QString &msgId, const QDateTime &time, const QString &body,
                                ChatManager::msg_state state, bool alreadyRead, int msgflag, bool appCard);
    void displaySendMessage(int platform, const QString &msgId, const QDateTime &time,
                            const QString &body, ChatManager::msg_state state, bool alreadyRead,
                            int msgflag, bool appCard);
    // An id the page does not show changes nothing.
    void commitSendedMessage(const QString &msgId, const QDateTime &time);
    void setMsgWithdraw(const QString &msgId, const QString &text);
    // The own message shows as read by the peer.
    void setMsgReaded(const QString &msgId);
    void displayShake();

    // The peer is typing: shown for TypingMsecs from the last notice.
    void setInput();
    bool isPeerTyping() const;
    const QTimer *typingTimer() const { return m_typingTimer; }
    static constexpr int TypingMsecs = 5000;

    void loadLog();
    void loadMore() override;

    // Sends what the input box holds.
    void SendMessage(bool needSign);
    // The chat log web page of this conversation, with the current web token.
    QUrl chatLogUrl() const;
    void inPutChange(bool typing);

public slots:
    void onSendMessageButtonClicked() override;
    void onResend(QString msgId);
    void addCollectionMsg(QString msgId);
    void onChatlogPressed();
    void openPMsgManager();
    void onAddtoContactBtnPressed();
    void onAddToContact();
    void onCreateDiscussPressed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    SendingStore sendingStore(const QString &msgId, const QString &subject, int flag) const override;
    PacketSender packetSender(const QString &msgId, const QString &subject, int flag) const override;

private:
    void buildLayout();
    void showPeerName();
    QFrame *buildHeader();
    QWidget *buildToolbar();
    void showRow(const QString &msgId, const QDateTime &time, const QString &body, bool own, int state,
                 int flags, QTextCursor *cursor, QDateTime *previous);

    QString m_peerName;
    QPointer<PersonData> m_peer;
    QLabel *m_nameLabel = nullptr;
    QLabel *m_typingLabel = nullptr;
    QToolButton *m_addContactButton = nullptr;
    QToolButton *m_discussButton = nullptr;
    QToolButton *m_emoticonButton = nullptr;
    QToolButton *m_chatLogButton = nullptr;
    QToolButton *m_signButton = nullptr;
    QTimer *m_typingTimer = nullptr;
};

#endif // PERSONCHATDIALOG_H
