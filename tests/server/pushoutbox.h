#ifndef PUSHOUTBOX_H
#define PUSHOUTBOX_H

#include "Network/packet.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>

class MessageServer;

// Pushes to accounts: each is written at once to every connection of the
// account; it is kept for the account's next login while the account is
// away, and kept until it is acknowledged when it asks for that. At a login
// everything kept goes again, and what needs no acknowledgement goes once.
class PushOutbox
{
public:
    struct Push
    {
        QString ack;      // empty: the push expects no acknowledgement
        QString groupId;  // the group it belongs to; empty for one-to-one traffic
        QString ackParam; // what the acknowledgement names besides the ack
        Packet packet;
    };

    // written is told of every push written to an account's connections.
    using Written = std::function<void(const QString &userId, const Push &push)>;

    PushOutbox(MessageServer *server, Written written = {});

    void deliver(const QString &userId, const Push &push);
    // Writes what waits for the account of a connection that has just logged in.
    void flush(int connectionId);
    // Takes the first push waiting for the ack, when it also names the group
    // and the ack parameter; false when there is none or it names others.
    bool acknowledge(const QString &userId, const QString &ack, const QString &groupId,
                     const QString &ackParam, Push *taken = nullptr);
    // Drops the pushes of an account that match; returns how many.
    int remove(const QString &userId, const std::function<bool(const Push &)> &matches);

    QList<Push> pending(const QString &userId) const { return m_boxes.value(userId); }

private:
    MessageServer *m_server;
    Written m_written;
    QHash<QString, QList<Push>> m_boxes; // per user id, in push order
};

#endif // PUSHOUTBOX_H
