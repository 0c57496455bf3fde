/*
 * Reads and changes the verification entries of one table, told apart by Type. The methods build a
 * statement and its values in placeholder order, and the inherited run, count, exists and
 * batchedChange execute it. Entries are read in pages, and their state moves either from a given
 * old state or outright.
 */
#include "verifymessagestore.h"

#include "Network/messagestate.h"

#include <QSqlQuery>
#include <QVariant>

QList<VerifyMessageStore::VerifyRow> VerifyMessageStore::verifications(int kind, int rows, const QString &beforeTime,
                                                                       const QString &beforeId)
{
    QString statement = QStringLiteral("SELECT User_ID, User_Name, Msg_ID, Send_Time, Msg_Content, Group_ID, "
                                       "Msg_State, Msg_Sender FROM vel_Msg_Verify WHERE Type = ?");
    QVariantList values{kind};
    // Null, not empty, asks for the first page. A later page passes the time and id of the last
    // row shown: with boundary T and "5", a row at T with id "4" is taken and one with "6" is not.
    // Without the id, rows sharing a time could be lost between pages.
    if (!beforeTime.isNull()) {
        statement += QStringLiteral(" AND (Send_Time < ? OR (Send_Time = ? AND Msg_ID < ?))");
        values << beforeTime << beforeTime << beforeId;
    }
    statement += QStringLiteral(" ORDER BY Send_Time DESC, Msg_ID DESC LIMIT ?");
    values << rows;
    QList<VerifyRow> found;
    run(statement, values, [&found](QSqlQuery &query) {
        while (query.next()) {
            // Filled by position, so the SELECT's columns have to keep the order of VerifyRow's
            // fields.
            found.append({query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                          query.value(3).toString(), query.value(4).toString(), query.value(5).toString(),
                          query.value(6).toInt(), query.value(7).toInt()});
        }
    });
    return found;
}

int VerifyMessageStore::unreadCount(int kind)
{
    return count(QStringLiteral("SELECT COUNT(*) FROM vel_Msg_Verify WHERE Msg_State = ? AND Type = ?"),
                 {int(VerifyState::New), kind});
}

bool VerifyMessageStore::isVerificationKnown(const QString &msgId)
{
    return exists(QStringLiteral("SELECT 1 FROM vel_Msg_Verify WHERE Msg_ID = ? LIMIT 1"), {msgId});
}

void VerifyMessageStore::addVerification(const VerifyRow &row, int kind)
{
    // Msg_State stands before Group_ID here, unlike in VerifyRow; the values follow the column
    // list.
    batchedChange(
        QStringLiteral("INSERT INTO vel_Msg_Verify (User_ID, User_Name, Msg_ID, Send_Time, "
                       "Msg_Content, Msg_State, Group_ID, Type, Msg_Sender) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {row.userId, row.userName, row.msgId, row.sendTime, row.content, row.state, row.groupId, kind, row.sender});
}

int VerifyMessageStore::changeVerificationState(const QString &msgId, int from, int to)
{
    // A row no longer in state from is left alone, so repeating a call with differing states
    // returns 0.
    return batchedChange(QStringLiteral("UPDATE vel_Msg_Verify SET Msg_State = ? WHERE Msg_ID = ? AND Msg_State = ?"),
                         {to, msgId, from});
}

int VerifyMessageStore::changeVerificationStates(int kind, int sender, int from, int to)
{
    return batchedChange(QStringLiteral("UPDATE vel_Msg_Verify SET Msg_State = ? WHERE Type = ? AND Msg_Sender = ? "
                                        "AND Msg_State = ?"),
                         {to, kind, sender, from});
}

void VerifyMessageStore::setVerificationState(const QString &msgId, int state)
{
    batchedChange(QStringLiteral("UPDATE vel_Msg_Verify SET Msg_State = ? WHERE Msg_ID = ?"), {state, msgId});
}
