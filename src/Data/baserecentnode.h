#ifndef BASERECENTNODE_H
#define BASERECENTNODE_H

#include <QDateTime>
#include <QString>

// What every row of the conversation list carries besides its directory
// node: the newest message, its time, the unread count and the pinned flag.
class BaseRecentNode
{
public:
    BaseRecentNode(QString msgId, QString lastText, QDateTime time);

    int m_unreadCount = 0;
    bool m_alwaysTop = false;
    // Null while the conversation has no message.
    QDateTime m_time;
    // The newest message; for a bulk conversation the bulk message id.
    QString m_msgId;
    QString m_lastText;
};

#endif // BASERECENTNODE_H
