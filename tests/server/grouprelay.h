#ifndef GROUPRELAY_H
#define GROUPRELAY_H

#include "company.h"
#include "pushoutbox.h"
#include "Network/packet.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class MessageConnection;
class MessageServer;

// Group traffic between the members: a group message (419) is acknowledged
// with the server time and pushed to every other member as a notice (804)
// that the member acknowledges (449) and fetches (420); its read receipt is
// 448. Every group change the directory answers becomes a group event (803)
// to the members concerned, acknowledged with 449 too. Pushes for a member
// who is away, or not yet acknowledged, wait for the member's next login.
class GroupRelay : public QObject
{
    Q_OBJECT

public:
    struct Message
    {
        QString id;
        QString groupId;
        QString senderId;
        QByteArray subject;
        QByteArray body;
        int flags = 0;
        int type = 0;
        quint64 sendTime = 0; // microseconds since the epoch
        bool withdrawn = false;
        QSet<QString> pushedTo;
        QSet<QString> readBy;
    };

    GroupRelay(MessageServer *server, Company *company, QObject *parent = nullptr);

    // What the directory reports of a group change it answered.
    void groupChanged(quint16 command, const QString &actorId, const Company::Group &before, const QString &groupId);
    // A withdrawal (640) of a group message.
    void withdraw(MessageConnection *c, const Packet &request);
    // Announces a new file among the group's shared files (818) to the members
    // but the uploader.
    void announceSharedFile(const QString &groupId, const QString &uploaderId);

    const Message *message(const QString &id) const;
    // The next `times` sends of this message id are relayed (once) but not acknowledged.
    void withholdAck(const QString &messageId, int times = 1) { m_withheld[messageId] += times; }
    // Group events (803) written, by kind, repeats after a login included.
    int eventCount(const QString &kind) const { return m_eventCounts.value(kind); }
    // Pushes the account has yet to acknowledge.
    int pendingFor(const QString &userId) const { return m_outbox.pending(userId).size(); }

signals:
    void messageAccepted(const QString &messageId);
    void messageFetched(const QString &messageId, const QString &memberId);
    void messageRead(const QString &messageId, const QString &readerId);

private:
    using Push = PushOutbox::Push;

    void handleSend(MessageConnection *c, const Packet &request);
    void handleFetch(MessageConnection *c, const Packet &request);
    void handleRead(MessageConnection *c, const Packet &request);
    void handleAcknowledge(MessageConnection *c, const Packet &request);

    void refuse(MessageConnection *c, const Packet &request, int code, const QString &why);
    // An event to each of the users; the acknowledgement echoes the group id.
    void event(const QStringList &userIds, const QString &groupId, Packet packet);
    Packet eventPacket(const QString &kind, const Company::Group &group, const QStringList &rest) const;
    static QStringList memberIds(const Company::Group &group);
    QString nameOf(const QString &userId) const;
    // Whether this send of the id goes unacknowledged; counts it down.
    bool withhold(const QString &messageId);
    quint64 now() const;

    MessageServer *m_server;
    Company *m_company;
    QHash<QString, Message> m_messages;
    PushOutbox m_outbox;
    QHash<QString, int> m_eventCounts;
    quint64 m_nextAck = 1;
    QHash<QString, int> m_withheld;
};

#endif // GROUPRELAY_H
