#include "bulkmessagestore.h"

#include "storedprefix.h"
#include "storedtime.h"
#include "userdatabase.h"

#include "Network/boundedbody.h"
#include "Network/fieldbounds.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

namespace {

// Of a stored body longer than this version writes one (an older version's,
// kept whole), only this much is read; the rest counts as text left out.
constexpr int OlderBodyRead = 256 * 1024;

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
    BulkBody::Kept kept = BulkBody::firstFiles(content, FieldBounds::BulkAttachments);
    kept.body = BoundedBody::cut(kept.body, BoundedBody::Shape::Bulk);
    return kept;
}

BulkBody::Kept BulkMessageStore::storedBody(StoredPrefix &reader, qint64 row, bool *changed)
{
    *changed = false;
    QString start;
    qint64 bytes = 0;
    // Never read whole instead: SQL's own functions load all of a value.
    if (row < 0 || !reader.read(row, FieldBounds::StoredBulkRead, OlderBodyRead, &start, &bytes))
        return BulkBody::Kept();
    const qint64 beyond = bytes > FieldBounds::StoredBulkRead ? (bytes - OlderBodyRead) / reader.unitBytes() : 0;
    BulkBody::Kept kept = BulkBody::firstFiles(start, FieldBounds::BulkAttachments);
    kept.body = BoundedBody::cutStart(kept.body, beyond, BoundedBody::Shape::Bulk);
    // A row longer than any this version writes is left as it is: writing
    // over it walks all its pages (30 MB) in the window's turn, and only its
    // start is ever read.
    *changed = beyond == 0 && kept.body != start;
    return kept;
}

std::unique_ptr<StoredPrefix> BulkMessageStore::prefixReader(const char *table) const
{
    const QSqlDatabase connection = database() ? database()->database() : UserDatabase::connection();
    return std::make_unique<StoredPrefix>(connection, table, "Msg_Content");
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
    row.subject = query.value(2).toString();
    row.senderId = query.value(3).toString();
    row.receivers = boundedReceivers(query.value(4).toString());
    row.attachments = boundedAttachments(query.value(5).toString());
    row.dataPath = query.value(6).toString();
    row.state = query.value(7).toInt();
    return row;
}

bool BulkMessageStore::readRow(const QString &statement, const QString &msgId, const char *table, BulkRow *row,
                               bool *changed)
{
    bool found = false;
    qint64 rowId = -1;
    run(statement, {msgId}, [&](QSqlQuery &query) {
        if ((found = query.next())) {
            *row = readRow(query);
            rowId = query.value(1).toLongLong();
            row->droppedFiles = query.value(8).toInt();
        }
    });
    if (!found)
        return false;
    // The body on its own, read no further than a kept one reaches: a body
    // an older version kept whole (30 MB of text) costs what its start does.
    const BulkBody::Kept body = storedBody(*prefixReader(table), rowId, changed);
    row->content = body.body;
    row->droppedFiles += body.droppedFiles;
    return true;
}

bool BulkMessageStore::bulkRow(const QString &msgId, BulkRow *row)
{
    bool changed = false;
    const bool found = readRow(
        QStringLiteral("SELECT Send_Time, CASE WHEN typeof(Msg_Content) IN ('text', 'blob') THEN rowid ELSE -1 END, "
                       "Msg_Subject, User_ID, Receive_Id, Attachments, DataPath, Msg_State, Dropped_Files "
                       "FROM vel_Msg_Bulk WHERE Msg_ID = ? LIMIT 1"),
        msgId, "vel_Msg_Bulk", row, &changed);
    // Kept cut from now on, so it is read in full this once.
    if (found && changed) {
        write(QStringLiteral("UPDATE vel_Msg_Bulk SET Msg_Content = ?, Dropped_Files = ? WHERE Msg_ID = ?"),
              {row->content, row->droppedFiles, msgId});
    }
    return found;
}

bool BulkMessageStore::receivedRow(const QString &msgId, bool *placeholder)
{
    bool found = false;
    qint64 row = -1;
    run(QStringLiteral("SELECT CASE WHEN typeof(Msg_Content) IN ('text', 'blob') THEN rowid ELSE -1 END "
                       "FROM vel_Msg_Bulk WHERE Msg_ID = ? LIMIT 1"),
        {msgId}, [&](QSqlQuery &query) {
            if ((found = query.next()))
                row = query.value(0).toLongLong();
        });
    // Only the body's size: an older version's may be megabytes.
    QString none;
    qint64 bytes = 0;
    if (found)
        *placeholder = row < 0 || (prefixReader("vel_Msg_Bulk")->read(row, 0, 0, &none, &bytes) && bytes == 0);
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
