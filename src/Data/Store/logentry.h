#ifndef LOGENTRY_H
#define LOGENTRY_H

#include "Network/messagestate.h"

#include <QDateTime>
#include <QString>

// One row of the one-to-one message table as it is written.
struct LogEntry
{
    QString userId; // the peer
    QString msgId;
    QDateTime time;
    QString content;
    QString subject;
    bool own = false;
    MessageState::State state = MessageState::Read;
    int msgType = MessageKind::Chat;
    QString receivers;
    QString attachments;
    int msgFlag = 0;
    QString dataPath;
    int platform = 0;

    // The user's own message, stored while it is on its way to the peer.
    static LogEntry outgoing(const QString &peerId, const QString &msgId, const QDateTime &time,
                             const QString &content, const QString &subject, int msgFlag = 0)
    {
        LogEntry entry;
        entry.userId = peerId;
        entry.msgId = msgId;
        entry.time = time;
        entry.content = content;
        entry.subject = subject;
        entry.own = true;
        entry.state = MessageState::Sending;
        entry.msgFlag = msgFlag;
        return entry;
    }
};

#endif // LOGENTRY_H
