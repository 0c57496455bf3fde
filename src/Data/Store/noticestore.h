#ifndef NOTICESTORE_H
#define NOTICESTORE_H

#include "listedmessage.h"
#include "tablestatements.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVector>

#include <functional>

// A board's notice as its page reads it.
struct NoticeRecord
{
    QString msgId;
    // As stored (StoredTime::text).
    QString sendTime;
    QString content;
    QString subject;
    QString userId;
    int state = 0;
    // Orders notices of one send time.
    qint64 rowNumber = 0;
};

// The boards' notices of the applications (vel_Msg_App).
class NoticeStore : public TableStatements
{
public:
    void addApplicationLog(const QString &senderId, const QString &msgId, const QDateTime &time, const QString &body,
                           const QString &subject, const QString &receivers, const QString &appKey);
    // A board's notices, newest first, at most rows of them. Notices of one
    // time come in the order they were stored. With a boundary only those
    // after it in that order (send time, then the row number in beforeId).
    QList<NoticeRecord> applicationPage(const QString &appKey, int rows, const QString &beforeTime = QString(),
                                        const QString &beforeId = QString());
    // Unread notices marked read; how many rows changed.
    int markApplicationRead(const QString &msgId);
    int markBoardRead(const QString &appKey);
    bool contains(const QString &msgId);
    int unreadCount(const QString &appKey);
    // The newest unread notice of each application that wanted accepts (the
    // application key as its conversation).
    QVector<ListedMessage> newestUnread(const std::function<bool(const QString &appKey)> &wanted);
};

#endif // NOTICESTORE_H
