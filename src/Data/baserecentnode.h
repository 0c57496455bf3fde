#ifndef BASERECENTNODE_H
#define BASERECENTNODE_H

#include <QDateTime>
#include <QString>

// What every row of the conversation list carries besides its directory
// node: the newest message, its time, the unread count and the pinned flag.
struct BaseRecentNode
{
    BaseRecentNode(QString msgId, const QString &lastText, QDateTime time);

    // The preview as the row shows it: one line, bounded, without direction
    // controls, whatever it was read from.
    void setLastText(const QString &text);

    int unreadCount = 0;
    bool alwaysTop = false;
    // Null while the conversation has no message.
    QDateTime time;
    // The newest message; for a bulk conversation the bulk message id.
    QString msgId;
    QString lastText;
};

#endif // BASERECENTNODE_H
