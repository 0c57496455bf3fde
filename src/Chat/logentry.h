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
};

#endif // LOGENTRY_H
