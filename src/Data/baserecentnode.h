#ifndef BASERECENTNODE_H
#define BASERECENTNODE_H

#include <QDateTime>
#include <QString>

// What every row of the conversation list carries besides its directory
// node: the newest message, its time, the unread count and the pinned flag.
struct BaseRecentNode
{
    BaseRecentNode(QString msgId, QString lastText, QDateTime time);

    int unreadCount = 0;
    bool alwaysTop = false;
    // Null while the conversation has no message.
    QDateTime time;
    // The newest message; for a bulk conversation the bulk message id.
    QString msgId;
    QString lastText;
};

#endif // BASERECENTNODE_H
