/*
 * Stores application notices in vel_Msg_App, pages through them and keeps track of which are
 * unread. Each notice enters as Unread and is moved to Read singly or for a whole board, which is
 * what the count and the list of newest notices look at. The application key ties a notice to its
 * board, while the row number settles the order within one send time.
 */
#include "noticestore.h"

#include "storedtime.h"
#include "Network/messagestate.h"

#include <QPair>
#include <QSqlQuery>
#include <QVariant>

void NoticeStore::addApplicationLog(const QString &senderId, const QString &msgId, const QDateTime &time,
                                    const QString &body, const QString &subject, const QString &receivers,
                                    const QString &appKey)
{
    write(QStringLiteral("INSERT INTO vel_Msg_App (User_ID, Msg_ID, Send_Time, Msg_Content, Msg_Subject, "
                         "Msg_State, Receive_Id, App_ID) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
          {senderId, msgId, StoredTime::text(time), body, subject, int(MessageState::Unread), receivers, appKey});
}

QList<NoticeRecord> NoticeStore::applicationPage(const QString &appKey, int rows, const QString &beforeTime,
                                                 const QString &beforeId)
{
    // A burst of notices shares its send time to the second: the row number
    // keeps them in the order they came.
    QString statement = QStringLiteral("SELECT Msg_ID, Send_Time, Msg_Content, Msg_Subject, User_ID, Msg_State, "
                                       "rowid FROM vel_Msg_App WHERE App_ID = ?");
    QVariantList values{appKey};
    // Only a null time means the first page. A beforeId that is not a number converts to 0, and
    // with the usual positive row numbers the boundary's own second is then left out entirely.
    if (!beforeTime.isNull()) {
        statement += QStringLiteral(" AND (Send_Time < ? OR (Send_Time = ? AND rowid < ?))");
        values << beforeTime << beforeTime << beforeId.toLongLong();
    }
    // Within one second the highest row number comes first, matching the rowid < ? test: after
    // time T and row 12, row 11 of time T follows.
    statement += QStringLiteral(" ORDER BY Send_Time DESC, rowid DESC LIMIT ?");
    values << rows;
    QList<NoticeRecord> found;
    run(statement, values, [&found](QSqlQuery &query) {
        while (query.next()) {
            found.append({query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                          query.value(3).toString(), query.value(4).toString(), query.value(5).toInt(),
                          query.value(6).toLongLong()});
        }
    });
    return found;
}

// Matching on Unread makes the result count real changes only: the first call for a stored notice
// gives 1, a repeat gives 0.
int NoticeStore::markApplicationRead(const QString &msgId)
{
    return change(QStringLiteral("UPDATE vel_Msg_App SET Msg_State = ? WHERE Msg_ID = ? AND Msg_State = ?"),
                  {int(MessageState::Read), msgId, int(MessageState::Unread)});
}

int NoticeStore::markBoardRead(const QString &appKey)
{
    return change(QStringLiteral("UPDATE vel_Msg_App SET Msg_State = ? WHERE App_ID = ? AND Msg_State = ?"),
                  {int(MessageState::Read), appKey, int(MessageState::Unread)});
}

int NoticeStore::unreadCount(const QString &appKey)
{
    return count(QStringLiteral("SELECT COUNT(*) FROM vel_Msg_App WHERE Msg_State = ? AND App_ID = ?"),
                 {int(MessageState::Unread), appKey});
}

QVector<ListedMessage> NoticeStore::newestUnread(const std::function<bool(const QString &appKey)> &wanted)
{
    // The pairs are gathered completely before wanted is called or another query runs, so neither
    // happens while this statement is still being stepped through.
    QVector<QPair<QString, QVariant>> newestRows;
    // Newest means the highest row number, not the latest send time: with unread rows 4 and 9 of
    // one application, row 9 is taken.
    run(QStringLiteral("SELECT App_ID, MAX(rowid) FROM vel_Msg_App WHERE Msg_State = ? GROUP BY App_ID"),
        {int(MessageState::Unread)}, [&newestRows](QSqlQuery &query) {
            while (query.next())
                newestRows.append({query.value(0).toString(), query.value(1)});
        });
    QVector<ListedMessage> found;
    for (const auto &entry : qAsConst(newestRows)) {
        // Notices without an application key belong to no board and are passed over before wanted
        // is asked.
        if (entry.first.isEmpty() || !wanted(entry.first))
            continue;
        run(QStringLiteral("SELECT Msg_ID, Msg_Subject, Send_Time FROM vel_Msg_App WHERE rowid = ?"), {entry.second},
            [&](QSqlQuery &query) {
                // A row that can't be read is left out, so the result may be shorter than the list
                // of accepted applications.
                if (query.next()) {
                    found.append({entry.first, query.value(0).toString(), query.value(1).toString(),
                                  query.value(2).toString(), QString()});
                }
            });
    }
    return found;
}

bool NoticeStore::contains(const QString &msgId)
{
    return exists(QStringLiteral("SELECT 1 FROM vel_Msg_App WHERE Msg_ID = ? LIMIT 1"), {msgId});
}
