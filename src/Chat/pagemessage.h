#ifndef PAGEMESSAGE_H
#define PAGEMESSAGE_H

#include <QDateTime>
#include <QString>

// One entry a chat page shows: a message bubble or, with an empty message
// id, a tip. The message view proper draws these; until it does, the pages
// keep the entries in order.
struct PageMessage
{
    QString msgId;
    QString senderId;
    QDateTime time;
    QString body;
    int state = 0; // ChatManager::msg_state
    int flags = 0; // MessageDisplayFlags: 1 read, 2 own, 4 other device, 8 sign, 16 app card
    QString tip;   // a withdrawal notice or a tip in place of the bubble
    bool spinning = false;
};

#endif // PAGEMESSAGE_H
