#ifndef READSTATEHANDLER_H
#define READSTATEHANDLER_H

#include "Data/basenode.h"
#include "Data/pacedqueue.h"
#include "Data/Store/messagestore.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>

#include <optional>

class ChatManager;
class Packet;

// Read states of stored messages: a colleague opened an own message (801,
// with the read toast), the user read messages on another device (811
// one-to-one, 812 group), and the server's replies about bulk messages
// (605 taken, 606 readers). A receipt changes rows only in the conversation
// it names, and only for a message the user sent. A burst of receipts is
// taken a bounded number per turn, and its toasts shown one per turn, the
// newest.
class ReadStateHandler
{
public:
    explicit ReadStateHandler(ChatManager *chat);

    void handleReceipt(Packet *receipt);
    void handlePersonReadElsewhere(Packet *notice);
    void handleGroupReadElsewhere(Packet *notice);
    void handleBulkSent(Packet *reply);
    void handleBulkReaders(Packet *reply);

    // Receipts read from their packets and not yet taken.
    int waitingReceipts() const { return m_waiting.waiting(); }
    // What may wait for later turns: a login's backlog of a hundred thousand
    // fits, in tens of MiB. Past it a receipt is left unacknowledged, so the
    // server sends it again.
    static constexpr int ReceiptsWaiting = 200000;
    static constexpr qint64 ReceiptBytesWaiting = 32 * 1024 * 1024;

private:
    struct Receipt
    {
        QString msgId;
        QString readerId;
        QString subject;
        QDateTime opened;
        QString ack;
        QString ackParam;
    };
    struct Toast
    {
        BaseNode::Type type;
        QString readerId;
        QString subject;
        QDateTime opened;
    };

    void acknowledge(Packet *push);
    void lookUp(const QList<Receipt> &turn);
    void take(const Receipt &receipt);
    void toast(const Toast &toast);
    void showHeldToast();

    ChatManager *m_chat;
    PacedQueue<Receipt> m_waiting;
    // The rows of the receipts the running turn takes, looked up together.
    QSet<QString> m_lookedUp;
    QHash<QString, MessageStore::ReceiptRow> m_rows;
    std::optional<Toast> m_heldToast;
    int m_toastsThisTurn = 0;
};

#endif // READSTATEHANDLER_H
