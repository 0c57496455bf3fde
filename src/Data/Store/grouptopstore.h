#ifndef GROUPTOPSTORE_H
#define GROUPTOPSTORE_H

#include "tablestatements.h"

#include <QDateTime>
#include <QList>
#include <QString>

// The groups' top messages (vel_Group_Top), the server's to tell again at
// every login.
class GroupTopStore : public TableStatements
{
public:
    // A group keeps at most 5 tops and one pinned (type 1) among them.
    void addGroupTop(const QString &groupId, const QString &msgId, const QString &content, const QDateTime &time,
                     int type);

    // A group's tops, oldest first.
    struct TopRow
    {
        QString msgId;
        QString content;
        int type = 0;
        QString sendTime;
    };
    QList<TopRow> groupTops(const QString &groupId);
    void removeGroupTop(const QString &msgId);
    // Of that group only: a withdrawn message stops being one of its tops.
    void removeGroupTop(const QString &groupId, const QString &msgId);
    void clearGroupTops(const QString &groupId);
    void clearAll();
};

#endif // GROUPTOPSTORE_H
