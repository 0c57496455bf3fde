#ifndef PERSONMESSAGESTORE_H
#define PERSONMESSAGESTORE_H

#include "bulkmessagestore.h"
#include "conversationtable.h"
#include "logentry.h"

#include <QHash>
#include <QStringList>

// The one-to-one messages (vel_Msg), bulk messages' copies among them.
class PersonMessageStore : public ConversationTable
{
public:
    PersonMessageStore();

    void addLog(const LogEntry &entry);

    // The conversation of a row stored from a notice and still without its
    // body; null when there is none.
    QString noticedRowOwner(const QString &msgId);
    // Gives the noticed row its body; an own one moves to the conversation.
    void fillNoticedRow(const QString &msgId, const QString &body, bool own, const QString &conversation);
    // How far a received message got into the table: absent (false), or
    // present and with placeholder telling whether it still waits for its body.
    bool receivedRow(const QString &msgId, bool *placeholder);
    // The same for many messages, a statement per LookupChunk of them: the
    // ids found, each with whether it is a placeholder.
    QHash<QString, bool> receivedRows(const QStringList &msgIds);
    void markRead(const QString &msgId);
    // A bulk message's copy here; false when there is none.
    bool bulkRow(const QString &msgId, BulkRow *row);
    // The own copy of a bulk message goes, before it is saved again.
    void removeOwnBulk(const QString &msgId);

    // The body of a message of that conversation; false when no row has that id.
    bool messageBody(const QString &userId, const QString &msgId, QString *body);
    // Its state; fallback when none.
    int messageState(const QString &msgId, int fallback);
    // Subject of a row; null when absent.
    QString subject(const QString &msgId);
    void setSendTime(const QString &msgId, const QDateTime &time);

    // A row that a receipt may turn read.
    struct ReceiptRow
    {
        int type = 0;
        QString userId;
        bool own = false;
    };
    bool receiptRow(const QString &msgId, ReceiptRow *row);
    // The same for many ids, a statement per chunk; ids without a row are
    // not in it.
    QHash<QString, ReceiptRow> receiptRows(const QStringList &msgIds);
    void markOwnRead(const QString &msgId);

    // The partner's plain unread messages, and how many there are.
    QList<UnreadRow> unreadFrom(const QString &userId);
    int unreadCount(const QString &userId);
    // The newest plain message with a person (without sender), and a bulk
    // message by id (the sender's id); false when there is none.
    bool newestPlain(const QString &userId, ListedMessage *message);
    bool bulkMessage(const QString &msgId, ListedMessage *message);
    // The receivers a bulk message was stored with; false without the message.
    bool bulkReceivers(const QString &msgId, QString *receivers);

    // Withdrawals: the conversation an own row is kept under, whether the
    // row of that conversation is own (false when absent), and the row
    // keeping only the notice.
    bool ownRowOwner(const QString &msgId, QString *userId);
    bool rowSender(const QString &msgId, const QString &userId, bool *own);
    void withdrawInConversation(const QString &msgId, const QString &userId, bool own, const QString &notice);
};

#endif // PERSONMESSAGESTORE_H
