#include "bulkmessagestore.h"

#include "storedtime.h"

#include "Network/fieldbounds.h"

#include <QSqlQuery>
#include <QVariant>

namespace {

// The first most entries of text between separators, without walking or
// splitting what lies beyond them.
QString boundedEntries(const QString &text, QChar separator, int most)
{
    if (text.size() <= FieldBounds::BulkEntry)
        return text;
    QString kept;
    int entries = 0;
    int from = 0;
    while (from <= text.size() && entries < most) {
        int end = text.indexOf(separator, from);
        if (end < 0)
            end = text.size();
        const int length = end - from;
        if (length > 0 && length <= FieldBounds::BulkEntry) {
            if (!kept.isEmpty())
                kept += separator;
            kept += text.midRef(from, length);
            ++entries;
        }
        from = end + 1;
    }
    return kept;
}

} // namespace

QString BulkMessageStore::boundedAttachments(const QString &text)
{
    return boundedEntries(text, QLatin1Char('|'), FieldBounds::BulkAttachments);
}

QString BulkMessageStore::boundedReceivers(const QString &text)
{
    // A received list's entries hold ';' between their fields.
    const QChar separator = text.contains(QLatin1Char('|')) ? QLatin1Char('|') : QLatin1Char(';');
    return boundedEntries(text, separator, FieldBounds::BulkReceivers);
}

BulkBody::Kept BulkMessageStore::boundedBody(const QString &content)
{
    return BulkBody::firstFiles(content, FieldBounds::BulkAttachments);
}

void BulkMessageStore::addBulkLog(const QString &userId, const QString &msgId, const QDateTime &time,
                                  const QString &content, const QString &subject, bool own, MessageState::State state,
                                  const QString &receivers, const QString &attachments, int msgFlag,
                                  const QString &dataPath)
{
    const BulkBody::Kept body = boundedBody(content);
    batch();
    write(QStringLiteral("INSERT INTO vel_Msg_Bulk (User_ID, Msg_ID, Send_Time, Msg_Content, "
                         "Msg_Subject, Msg_Sender, Msg_State, Msg_Flag, Receive_Id, Attachments, DataPath, "
                         "Dropped_Files) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
          {userId, msgId, StoredTime::text(time), body.body, subject, boolText(own), int(state), msgFlag,
           boundedReceivers(receivers), boundedAttachments(attachments), dataPath, body.droppedFiles});
}

void BulkMessageStore::fillBulkRow(const QString &msgId, const QString &body, const QString &receivers,
                                   const QString &attachments, int droppedFiles)
{
    // Cut before it is written: a body naming 100,000 files is kept as one
    // naming the first thousand, with the count of the others.
    const BulkBody::Kept kept = boundedBody(body);
    write(QStringLiteral("UPDATE vel_Msg_Bulk SET Msg_Content = ?, Receive_Id = ?, Attachments = ?, "
                         "Dropped_Files = ? WHERE Msg_ID = ?"),
          {kept.body, boundedReceivers(receivers), boundedAttachments(attachments),
           droppedFiles + kept.droppedFiles, msgId});
}

BulkRow BulkMessageStore::readRow(const QSqlQuery &query)
{
    BulkRow row;
    row.time = StoredTime::parse(query.value(0).toString());
    // A body an older version kept whole is cut here as a new one was; read
    // as its bytes, it is cut before any of it is decoded.
    const QVariant content = query.value(1);
    if (content.type() == QVariant::ByteArray) {
        const BulkBody::Cut<QByteArray> body =
            BulkBody::firstFiles(content.toByteArray(), FieldBounds::BulkAttachments);
        row.content = QString::fromUtf8(body.body.constData(), body.body.size());
        row.droppedFiles = body.droppedFiles;
    } else {
        const BulkBody::Kept body = boundedBody(content.toString());
        row.content = body.body;
        row.droppedFiles = body.droppedFiles;
    }
    row.subject = query.value(2).toString();
    row.senderId = query.value(3).toString();
    row.receivers = boundedReceivers(query.value(4).toString());
    row.attachments = boundedAttachments(query.value(5).toString());
    row.dataPath = query.value(6).toString();
    row.state = query.value(7).toInt();
    return row;
}

bool BulkMessageStore::bulkRow(const QString &msgId, BulkRow *row)
{
    bool found = false;
    int storedSize = 0;
    run(QStringLiteral("SELECT Send_Time, CAST(Msg_Content AS BLOB), Msg_Subject, User_ID, Receive_Id, Attachments, "
                       "DataPath, Msg_State, Dropped_Files FROM vel_Msg_Bulk WHERE Msg_ID = ? LIMIT 1"),
        {msgId}, [&](QSqlQuery &query) {
            if ((found = query.next())) {
                *row = readRow(query);
                storedSize = query.value(1).toByteArray().size();
                row->droppedFiles += query.value(8).toInt();
            }
        });
    // A body an older version kept whole is kept cut from now on, so it is
    // read whole once.
    if (found && row->content.toUtf8().size() != storedSize) {
        write(QStringLiteral("UPDATE vel_Msg_Bulk SET Msg_Content = ?, Dropped_Files = ? WHERE Msg_ID = ?"),
              {row->content, row->droppedFiles, msgId});
    }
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
