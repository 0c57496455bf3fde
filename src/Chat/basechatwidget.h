#ifndef BASECHATWIDGET_H
#define BASECHATWIDGET_H

#include "Chat/pagemessage.h"
#include "Network/conversationkind.h"

#include <QFrame>
#include <QList>
#include <QString>

// A chat page of the conversations tab: one conversation of a kind and id.
class BaseChatWidget : public QFrame
{
    Q_OBJECT

public:
    using ChatType = Conversation::Kind;
    static constexpr ChatType Person = Conversation::Person;
    static constexpr ChatType Group = Conversation::Group;
    static constexpr ChatType Bulk = Conversation::Bulk;
    static constexpr ChatType Board = Conversation::Board;
    static constexpr ChatType Verify = Conversation::Verify;

    BaseChatWidget(BaseChatWidget::ChatType type, QString chatId, QWidget *parent = nullptr);
    ~BaseChatWidget() override;

    BaseChatWidget::ChatType chatType() const { return m_chatType; }
    const QString &chatId() const { return m_chatId; }

    // Marks the page's unread messages read.
    virtual void cleanUnread();
    virtual void setInputFocus();

    const QList<PageMessage> &messages() const { return m_messages; }

signals:
    // The page asks to be closed.
    void sgnCLose();

public slots:
    // Turns the stored picture of a received message into a custom face.
    void addFaceFile(QString msgId);
    // Asks the server to delete a custom face; the first text is ignored.
    void onDeleteFaceSlot(QString ignored, QString faceGuid);
    void onAddQuickReply();

protected:
    // The entries shown so far, for the pages that show messages.
    PageMessage *findMessage(const QString &msgId);
    // Appends the user's own message; flags are the display flags besides
    // "own" and "other device".
    void appendSentMessage(int platform, const QString &msgId, const QDateTime &time,
                           const QString &body, int state, int flags);
    // An id the page does not show changes nothing.
    void markMessageSent(const QString &msgId, const QDateTime &time, int state);
    void markMessageFailed(const QString &msgId);
    void markMessageWithdrawn(const QString &msgId, const QString &text);

    BaseChatWidget::ChatType m_chatType;
    QString m_chatId;
    QList<PageMessage> m_messages;
};

#endif // BASECHATWIDGET_H
