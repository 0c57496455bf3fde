#ifndef CHATATTENTION_H
#define CHATATTENTION_H

#include "Data/basenode.h"

#include <QDateTime>
#include <QString>

// The user's attention: alerts, toasts and sounds.
class ChatAttention
{
public:
    virtual ~ChatAttention() = default;

    // The user works elsewhere: alerts are due.
    virtual bool inBackground() const = 0;
    virtual void alert() = 0;
    // The toast and alert of a new one-to-one, bulk or application message.
    virtual void announce(int msgType, const QString &senderId, const QString &senderName, const QString &msgId,
                          const QString &appKey, const QString &subject) = 0;
    virtual void playSound(const QString &path) = 0;
    // The toast that a colleague opened the user's message.
    virtual void readNotice(BaseNode::Type type, const QString &readerId, const QString &readerName,
                            const QString &subject, const QDateTime &opened) = 0;
};

#endif // CHATATTENTION_H
