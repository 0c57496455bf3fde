#ifndef LISTEDMESSAGE_H
#define LISTEDMESSAGE_H

#include <QString>

// A stored message as the conversation list shows it.
struct ListedMessage
{
    // The conversation (person, group or application) it belongs to.
    QString chatId;
    QString msgId;
    QString subject;
    // As stored (StoredTime::text).
    QString time;
    // Groups: the sender's name; bulk: the sender's id.
    QString sender;
};

#endif // LISTEDMESSAGE_H
