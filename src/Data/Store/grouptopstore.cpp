/*
 * Keeps the top messages of groups in vel_Group_Top, keyed by group and message id. Adding one
 * first reads the group's rows from oldest to newest, decides from that list which must make room,
 * then deletes and inserts in one transaction. Reading back uses the same time order, and rows can
 * be removed by message, by message within a group, by group or all at once.
 */
#include "grouptopstore.h"

#include "storedtime.h"
#include "userdatabase.h"
#include "Network/grouptopkind.h"

#include <QPair>
#include <QSqlQuery>

void GroupTopStore::addGroupTop(const QString &groupId, const QString &msgId, const QString &content,
                                const QDateTime &time, int type)
{
    QList<QPair<QString, int>> rows;
    run(QStringLiteral("SELECT Msg_ID, Type FROM vel_Group_Top WHERE Group_ID = ? ORDER BY Send_Time ASC"), {groupId},
        [&rows](QSqlQuery &query) {
            while (query.next())
                rows.append(qMakePair(query.value(0).toString(), query.value(1).toInt()));
        });

    UserDatabase *db = database();
    if (db)
        db->transaction();
    const QString remove = QStringLiteral("DELETE FROM vel_Group_Top WHERE Msg_ID = ?");
    // The first entry is the oldest by Send_Time. With 5 rows it goes, 4 stay and the insert makes
    // 5 again. takeFirst also takes it off the list, so the loop below sees only rows that remain.
    if (rows.size() >= 5)
        write(remove, {rows.takeFirst().first});
    if (type == GroupTopKind::Pinned) {
        // A new pinned message replaces the previous one.
        for (const auto &row : qAsConst(rows)) {
            if (row.second == GroupTopKind::Pinned) {
                // With 5 rows and a pinned one among the later 4, both deletes run and the group
                // ends with 4.
                write(remove, {row.first});
                break;
            }
        }
    }
    write(QStringLiteral("INSERT INTO vel_Group_Top (Group_ID, Msg_ID, Send_Time, Msg_Content, Type) "
                         "VALUES (?, ?, ?, ?, ?)"),
          {groupId, msgId, StoredTime::text(time), content, type});
    if (db)
        db->commit();
}

QList<GroupTopStore::TopRow> GroupTopStore::groupTops(const QString &groupId)
{
    QList<TopRow> tops;
    run(QStringLiteral("SELECT Msg_ID, Msg_Content, Type, Send_Time FROM vel_Group_Top WHERE Group_ID = ? "
                       "ORDER BY Send_Time"),
        {groupId}, [&tops](QSqlQuery &query) {
            while (query.next()) {
                tops.append({query.value(0).toString(), query.value(1).toString(), query.value(2).toInt(),
                             query.value(3).toString()});
            }
        });
    return tops;
}

void GroupTopStore::removeGroupTop(const QString &msgId)
{
    batchedChange(QStringLiteral("DELETE FROM vel_Group_Top WHERE Msg_ID = ?"), {msgId});
}

void GroupTopStore::removeGroupTop(const QString &groupId, const QString &msgId)
{
    batchedChange(QStringLiteral("DELETE FROM vel_Group_Top WHERE Msg_ID = ? AND Group_ID = ?"), {msgId, groupId});
}

void GroupTopStore::clearGroupTops(const QString &groupId)
{
    batchedChange(QStringLiteral("DELETE FROM vel_Group_Top WHERE Group_ID = ?"), {groupId});
}

void GroupTopStore::clearAll()
{
    write(QStringLiteral("DELETE FROM vel_Group_Top"), {});
}
