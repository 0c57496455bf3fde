#ifndef MESSAGEEVENTS_H
#define MESSAGEEVENTS_H

#include <QByteArray>
#include <QDateTime>
#include <QString>

// What happened to one-to-one, board and bulk messages the pages show.
class MessageEvents
{
public:
    virtual ~MessageEvents() = default;

    virtual void messageAcknowledged(bool group, const QString &chatId, const QString &msgId,
                                     const QDateTime &time) = 0;
    virtual void messageFailed(bool group, const QString &chatId, const QString &msgId) = 0;
    virtual void messageWithdrawn(bool group, const QString &chatId, const QString &msgId, const QString &notice) = 0;
    // The peer opened the user's message.
    virtual void messageRead(const QString &userId, const QString &msgId) = 0;
    // A message the user sends: shown as on its way.
    virtual void messageSending(bool group, const QString &chatId, const QString &msgId, const QDateTime &time,
                                const QString &body) = 0;
    // The user's message from another device.
    virtual void ownMessageArrived(const QString &userId, const QString &msgId, const QDateTime &time,
                                   const QString &body, int msgFlag, bool voice) = 0;
    virtual void messageArrived(const QString &userId, const QString &msgId, const QDateTime &time, const QString &body,
                                int msgFlag, bool voice) = 0;
    virtual void shaken(const QString &userId) = 0;
    virtual void boardMessage(const QString &appKey, const QDateTime &time, const QString &msgId,
                              const QString &subject, const QString &body, const QString &senderId) = 0;
    virtual void peerTyping(const QString &userId) = 0;

    virtual void bulkRead(const QString &bulkId, const QString &readerId, const QString &readerName) = 0;
    // The server took the bulk message: its page leaves editing.
    virtual void bulkSent(const QString &bulkId) = 0;
    // The server's list of who read it, as it came (read apart by the page:
    // it may be megabytes long).
    virtual void bulkReadersListed(const QString &bulkId, int kind, const QByteArray &readers) = 0;
};

#endif // MESSAGEEVENTS_H
