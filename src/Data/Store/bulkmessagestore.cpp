#include "bulkmessagestore.h"

#include "storedtime.h"

#include <QSqlQuery>
#include <QVariant>

void BulkMessageStore::addBulkLog(const QString &userId, const QString &msgId, const QDateTime &time,
                                  const QString &content, const QString &subject, bool own, MessageState::State state,
                                  const QString &receivers, const QString &attachments, int msgFlag,
                                  const QString &dataPath)
{
    batch();
    write(QStringLiteral("INSERT INTO vel_Msg_Bulk (User_ID, Msg_ID, Send_Time, Msg_Content, "
                         "Msg_Subject, Msg_Sender, Msg_State, Msg_Flag, Receive_Id, Attachments, DataPath) "
                         "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
          {userId, msgId, StoredTime::text(time), content, subject, boolText(own), int(state), msgFlag, receivers,
           attachments, dataPath});
}

void BulkMessageStore::fillBulkRow(const QString &msgId, const QString &body, const QString &receivers,
                                   const QString &attachments)
{
    write(QStringLiteral("UPDATE vel_Msg_Bulk SET Msg_Content = ?, Receive_Id = ?, Attachments = ? WHERE Msg_ID = ?"),
          {body, receivers, attachments, msgId});
}

BulkRow BulkMessageStore::readRow(const QSqlQuery &query)
{
    BulkRow row;
    row.time = StoredTime::parse(query.value(0).toString());
    row.content = query.value(1).toString();
    row.subject = query.value(2).toString();
    row.senderId = query.value(3).toString();
    row.receivers = query.value(4).toString();
    row.attachments = query.value(5).toString();
    row.dataPath = query.value(6).toString();
    row.state = query.value(7).toInt();
    return row;
}

bool BulkMessageStore::bulkRow(const QString &msgId, BulkRow *row)
{
    bool found = false;
    run(QStringLiteral("SELECT Send_Time, Msg_Content, Msg_Subject, User_ID, Receive_Id, Attachments, DataPath, "
                       "Msg_State FROM vel_Msg_Bulk WHERE Msg_ID = ? LIMIT 1"),
        {msgId}, [&](QSqlQuery &query) {
            if ((found = query.next()))
                *row = readRow(query);
        });
    return found;
}

bool BulkMessageStore::receivedRow(const QString &msgId, bool *placeholder)
{
    bool found = false;
    run(QStringLiteral("SELECT Msg_Content FROM vel_Msg_Bulk WHERE Msg_ID = ? LIMIT 1"), {msgId},
        [&](QSqlQuery &query) {
            if ((found = query.next()))
                *placeholder = query.value(0).toString().isEmpty();
        });
    return found;
}

void BulkMessageStore::markRead(const QString &msgId)
{
    batch();
    write(QStringLiteral("UPDATE vel_Msg_Bulk SET Msg_State = ? WHERE Msg_ID = ?"), {int(MessageState::Read), msgId});
}

void BulkMessageStore::removeOwn(const QString &msgId)
{
    batch();
    write(QStringLiteral("DELETE FROM vel_Msg_Bulk WHERE Msg_ID = ? AND Msg_Sender = 'true'"), {msgId});
}
