#ifndef MESSAGERELAY_H
#define MESSAGERELAY_H

#include "pushoutbox.h"
#include "Network/packet.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class Company;
class MessageConnection;
class MessageServer;

// One-to-one and bulk messages between the accounts, with the favourites and
// withdrawals that belong to them. A sender gets its acknowledgement with the
// server time, each receiver a notice (800) it acknowledges (604) and then
// fetches (602); its read receipt (603) becomes a notice to the sender (801).
// Pushes for an account that is away wait for its next login, and pushes it
// did not acknowledge are pushed again then. That one side types reaches the
// other's live sessions (128 to 805). Requests that do not fit the
// conversation they name are logged with their bytes and refused.
class MessageRelay : public QObject
{
    Q_OBJECT

public:
    // How far one receiver's copy of a message got.
    enum class Stage { Queued, Pushed, Acknowledged, Fetched, Read };

    struct Message
    {
        QString id;
        QString senderId;
        QStringList receiverIds; // without the sender
        bool bulk = false;
        int type = 0;  // "msgtype"
        int flags = 0; // "msgflag"
        QByteArray extType;
        QByteArray subject;
        QByteArray attachments;
        QByteArray body;
        quint64 sendTime = 0; // microseconds since the epoch
        QString receiveUsers; // what the receivers' fetch answers carry
        bool withdrawn = false;
        QHash<QString, Stage> stages; // per receiver
    };

    struct Favourite
    {
        QString id;
        QString senderId;
        QString senderName;
        QString source;
        quint64 created = 0; // microseconds since the epoch
        QByteArray content;
    };

    MessageRelay(MessageServer *server, Company *company, QObject *parent = nullptr);

    // --- knobs (the server's reply rules cover delays, "220", missing answers and errors) ---
    // The next `count` one-to-one messages are relayed but get no acknowledgement.
    void withholdAcks(int count);
    // The next `times` sends of this message id are relayed (once) but not acknowledged.
    void withholdAck(const QString &messageId, int times = 1);
    // The next `times` fetches of this message get no answer, so the receiver must ask again.
    void dropFetch(const QString &messageId, int times = 1);
    // After the next `answered` fetches, fetches of any message get no answer
    // until this is called with -1: a receiver killed meanwhile has had its
    // notices but not its messages.
    void withholdFetches(int answered);
    // Fetches left unanswered by withholdFetches.
    int withheldFetches() const { return m_withheldFetches; }
    // The server's clock, microseconds since the epoch; the system clock by default.
    void setClock(std::function<quint64()> clock);
    // Who handles the withdrawal of a group message.
    void setGroupWithdrawal(std::function<void(MessageConnection *, const Packet &)> handler)
    {
        m_groupWithdrawal = std::move(handler);
    }
    // 606 is answered with this list as its body, however long or forged,
    // instead of who read; an empty one goes back to who read.
    void answerBulkReaders(const QByteArray &readers) { m_bulkReaders = readers; }

    // --- pushes of other parts that are acknowledged with 604 ---
    // Adds "ack" and "ackparam" (the key) and delivers to the user, now or at
    // the next login, until acknowledged.
    void pushAcknowledged(const QString &userId, Packet packet, const QString &key);
    // An application notice (msgtype 3, a notice document as its body) from
    // senderId to the user, delivered as a message is: now, or at the user's
    // next login. The client files it on the board of the application named.
    // Returns the message id.
    QString postApplicationNotice(const QString &senderId, const QString &userId, const QString &application,
                                  const QString &title, const QString &description, const QString &link);
    // The account read a received message on another of its devices: its
    // session hears of it (811, or 812 for a group message with its group id).
    void readOnOtherDevice(const QString &account, const QString &messageId, const QString &groupId = QString());

    // --- inspection ---
    // Messages taken from senders (a resend of a known id does not count).
    int acceptedCount() const { return m_accepted; }
    // Packets of a push command (800, 801, 805, 820) written, repeats after a login included.
    int pushCount(quint16 command) const { return m_pushCounts.value(command); }
    const Message *message(const QString &id) const;
    // Ids of messages the account has yet to acknowledge (queued or pushed), oldest first.
    QStringList pendingFor(const QString &account) const;
    QList<Favourite> favourites(const QString &account) const;

signals:
    // Each comes last in its handler, so a slot may send or inspect at once.
    void messageAccepted(const QString &messageId);
    void messageFetched(const QString &messageId, const QString &receiverId);
    void messageRead(const QString &messageId, const QString &readerId);

private:
    using Push = PushOutbox::Push; // the ack parameter is the message id

    void handleSend(MessageConnection *c, const Packet &request);
    void handleBulkSend(MessageConnection *c, const Packet &request);
    void handleFetch(MessageConnection *c, const Packet &request);
    void handleRead(MessageConnection *c, const Packet &request);
    void handleAcknowledge(MessageConnection *c, const Packet &request);
    void handleWithdraw(MessageConnection *c, const Packet &request);
    void handleBulkReaders(MessageConnection *c, const Packet &request);
    void handleCollect(MessageConnection *c, const Packet &request);
    void handleCollectionList(MessageConnection *c, const Packet &request);
    void handleDeleteCollection(MessageConnection *c, const Packet &request);
    void handleTyping(MessageConnection *c, const Packet &request);

    void refuse(MessageConnection *c, const Packet &request, int code, const QString &why);
    // Stores a new message or recognises a resend; null after a refusal.
    Message *take(MessageConnection *c, const Packet &request, const QStringList &receivers, bool bulk,
                  bool *fresh);
    bool expandReceivers(const QString &text, const QString &senderId, QStringList *ids, QString *why) const;
    void relay(Message &message);
    void deliver(const QString &userId, const QString &ack, const QString &messageId, const Packet &packet);
    void pushed(const QString &userId, const Push &push);
    Message *receivedMessage(MessageConnection *c, const Packet &request, const QString &id);
    QString dataPath(const Message &message, const QString &receiverId) const;
    QString nameOf(const QString &userId) const;

    MessageServer *m_server;
    Company *m_company;
    std::function<quint64()> m_clock;
    std::function<void(MessageConnection *, const Packet &)> m_groupWithdrawal;
    QHash<QString, Message> m_messages;
    PushOutbox m_outbox;
    QHash<QString, QList<Favourite>> m_favourites; // per account
    QHash<quint16, int> m_pushCounts;
    quint64 m_nextAck = 1;
    int m_accepted = 0;

    int m_withholdCount = 0;
    QHash<QString, int> m_withheld;
    QHash<QString, int> m_droppedFetches;
    int m_fetchesToAnswer = -1; // -1: every fetch is answered
    int m_withheldFetches = 0;
    QByteArray m_bulkReaders; // set by tests
};

#endif // MESSAGERELAY_H
