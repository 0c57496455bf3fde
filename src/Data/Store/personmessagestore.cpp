/*
 * Keeps one-to-one messages as rows of vel_Msg and reads them back through the run, write and
 * chunk helpers of ConversationTable. A message can reach the table in full through addLog, or
 * exist first as a row in state Read without content that fillNoticedRow completes later; the
 * received lookups tell these two cases apart. Lookups go by Msg_ID, which several rows may share,
 * so many take the first row or narrow by User_ID or Msg_Sender. Results come back through
 * reference captures or out parameters, and an out parameter is left as it was when no row is
 * found. Msg_Sender holds the words 'true' and 'false' as text, so comparisons have to use exactly
 * those.
 */
#include "personmessagestore.h"

#include "storedprefix.h"
#include "storedtime.h"

#include <QSqlQuery>

PersonMessageStore::PersonMessageStore()
    : ConversationTable(Conversation::Person)
{
}

void PersonMessageStore::addLog(const LogEntry &entry)
{
    // The values below are bound by position: their order has to follow the column list, and a new
    // column needs a name, a mark and a value at the same place in each.
    batch();
    write(QStringLiteral("INSERT INTO vel_Msg (User_ID, Msg_ID, Send_Time, Msg_Content, Msg_Subject, "
                         "Msg_Sender, Msg_State, Msg_Flag, Msg_Type, Receive_Id, Attachments, DataPath, "
                         "PlatForm) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
          {entry.userId, entry.msgId, StoredTime::text(entry.time), entry.content, entry.subject, boolText(entry.own),
           int(entry.state), entry.msgFlag, entry.msgType, entry.receivers, entry.attachments, entry.dataPath,
           entry.platform});
}

QString PersonMessageStore::noticedRowOwner(const QString &msgId)
{
    // Stays null unless a row turns up, which is how the caller tells "no such row" from a row
    // without an owner.
    QString owner;
    run(QStringLiteral("SELECT User_ID FROM vel_Msg WHERE Msg_State = ? AND Msg_ID = ? LIMIT 1"),
        {int(MessageState::Read), msgId}, [&owner](QSqlQuery &query) {
            // A NULL User_ID reads as a null string, so it is turned into an empty one. A row with
            // User_ID 'a' gives "a", one with NULL gives "" and no row gives null.
            if (query.next())
                owner = query.value(0).toString().isNull() ? QStringLiteral("") : query.value(0).toString();
        });
    return owner;
}

void PersonMessageStore::fillNoticedRow(const QString &msgId, const QString &body, bool own,
                                        const QString &conversation)
{
    // A received message keeps the conversation its row already has. Both branches match on state
    // Read, so a row that has since gone to another state, such as Withdrawn, is not overwritten.
    if (!own) {
        write(QStringLiteral("UPDATE vel_Msg SET Msg_Content = ? WHERE Msg_State = ? AND Msg_ID = ?"),
              {body, int(MessageState::Read), msgId});
    } else {
        // The notice row may be filed under someone else, so an own message also gets the
        // conversation and the own mark along with the body; doing it in one statement leaves no
        // moment with only half of that.
        write(QStringLiteral("UPDATE vel_Msg SET Msg_Content = ?, User_ID = ?, Msg_Sender = 'true' "
                             "WHERE Msg_State = ? AND Msg_ID = ?"),
              {body, conversation, int(MessageState::Read), msgId});
    }
}

namespace {

// Whether a message still waits for its body, given one more of its rows:
// a row with a body outweighs any without, else the first one tells.
bool stillWaiting(bool first, bool waiting, int state, bool hasBody)
{
    // Once a body has been seen the answer stays false: later rows without one fall through to the
    // line below and hand back the false they were given.
    if (hasBody)
        return false;
    // For rows without bodies the first decides: Read then Unread gives true, Unread then Read
    // gives false.
    return first ? state == int(MessageState::Read) : waiting;
}

} // namespace

bool PersonMessageStore::receivedRow(const QString &msgId, bool *placeholder)
{
    // Neither sorted nor the bodies read: a sort costs a temporary table
    // per notice, and a body can be megabytes.
    bool found = false;
    // Comparing NULL content with '' yields NULL, which COALESCE turns into 0, so NULL and empty
    // content both count as no body.
    run(QStringLiteral("SELECT Msg_State, COALESCE(Msg_Content <> '', 0) FROM vel_Msg WHERE Msg_ID = ?"), {msgId},
        [&](QSqlQuery &query) {
            while (query.next()) {
                *placeholder = stillWaiting(!found, *placeholder, query.value(0).toInt(), query.value(1).toBool());
                // Has to be set after stillWaiting, which takes !found as "this is the first row"
                // and ignores the incoming placeholder value only then.
                found = true;
            }
        });
    return found;
}

QHash<QString, bool> PersonMessageStore::receivedRows(const QStringList &msgIds)
{
    // Built once, since the number of marks depends on the chunk size and not on the ids asked
    // for.
    static const QString statement = QStringLiteral("SELECT Msg_ID, Msg_State, COALESCE(Msg_Content <> '', 0) "
                                                    "FROM vel_Msg WHERE Msg_ID IN (%1)")
                                         .arg(chunkOf(QStringLiteral("?")));
    // Shared by all chunks. Should an id be read again in a later chunk, its result does not
    // change: a body still gives false, and without one the first answer is kept.
    QHash<QString, bool> found;
    runChunks(statement, msgIds, [&found](QSqlQuery &query) {
        while (query.next()) {
            const QString msgId = query.value(0).toString();
            const auto known = found.constFind(msgId);
            const bool first = known == found.constEnd();
            // The iterator may be the end one, so its value is read only when the id is known, and
            // before insert can make the iterator invalid.
            found.insert(msgId, stillWaiting(first, !first && known.value(), query.value(1).toInt(),
                                             query.value(2).toBool()));
        }
    });
    return found;
}

void PersonMessageStore::markRead(const QString &msgId)
{
    batch();
    write(QStringLiteral("UPDATE vel_Msg SET Msg_State = ? WHERE Msg_ID = ?"), {int(MessageState::Read), msgId});
}

bool PersonMessageStore::bulkRow(const QString &msgId, BulkRow *row)
{
    bool found = false;
    qint64 rowId = -1;
    // The rowid is passed on only for content stored as text or blob; NULL or a number gives -1
    // instead. readRow gets nothing but the query, so the select list has to keep the column
    // positions it reads.
    run(QStringLiteral("SELECT Send_Time, CASE WHEN typeof(Msg_Content) IN ('text', 'blob') THEN rowid ELSE -1 END, "
                       "Msg_Subject, User_ID, Receive_Id, Attachments, DataPath, Msg_State "
                       "FROM vel_Msg WHERE Msg_ID = ? LIMIT 1"),
        {msgId}, [&](QSqlQuery &query) {
            if ((found = query.next())) {
                *row = BulkMessageStore::readRow(query);
                rowId = query.value(1).toLongLong();
            }
        });
    // The body is fetched by rowid after the row query is through, so the query itself never
    // carries the content. That changed is set is of no interest here, as this method only reads.
    if (found) {
        bool changed = false;
        const BulkBody::Kept body = BulkMessageStore::storedBody(*prefixReader(), rowId, &changed);
        row->content = body.body;
        row->droppedFiles = body.droppedFiles;
    }
    return found;
}

void PersonMessageStore::removeOwnBulk(const QString &msgId)
{
    batch();
    // The id alone is not enough: a received copy, or a message of another type under the same id,
    // has to stay.
    write(QStringLiteral("DELETE FROM vel_Msg WHERE Msg_ID = ? AND Msg_Type = ? AND Msg_Sender = 'true'"),
          {msgId, int(MessageKind::Bulk)});
}

bool PersonMessageStore::messageBody(const QString &userId, const QString &msgId, QString *body)
{
    bool found = false;
    qint64 row = 0;
    QString storage;
    int type = 0;
    // Fetches only where the body is and how it is stored; storedContent then turns rowid, storage
    // class and message type into the text.
    run(QStringLiteral("SELECT rowid, typeof(Msg_Content), Msg_Type FROM vel_Msg WHERE User_ID = ? AND Msg_ID = ? "
                       "LIMIT 1"),
        {userId, msgId}, [&](QSqlQuery &query) {
            if (!(found = query.next()))
                return;
            row = query.value(0).toLongLong();
            storage = query.value(1).toString();
            type = query.value(2).toInt();
        });
    if (found)
        *body = storedContent(row, storage, msgId, type);
    return found;
}

int PersonMessageStore::messageState(const QString &msgId, int fallback)
{
    // The fallback stands for a missing row only. A row whose Msg_State is NULL gives 0, because
    // that is what toInt makes of it.
    int state = fallback;
    run(QStringLiteral("SELECT Msg_State FROM vel_Msg WHERE Msg_ID = ?"), {msgId}, [&state](QSqlQuery &query) {
        if (query.next())
            state = query.value(0).toInt();
    });
    return state;
}

QString PersonMessageStore::subject(const QString &msgId)
{
    // Null also comes back for a row whose subject is NULL, so null does not prove that the
    // message is absent.
    QString found;
    run(QStringLiteral("SELECT Msg_Subject FROM vel_Msg WHERE Msg_ID = ? LIMIT 1"), {msgId},
        [&found](QSqlQuery &query) {
            if (query.next())
                found = query.value(0).toString();
        });
    return found;
}

void PersonMessageStore::setSendTime(const QString &msgId, const QDateTime &time)
{
    // The time goes through StoredTime::text as in addLog. newestPlain sorts by this column, so
    // both writers have to use the same form.
    batchedChange(QStringLiteral("UPDATE vel_Msg SET Send_Time = ? WHERE Msg_ID = ?"), {StoredTime::text(time), msgId});
}

bool PersonMessageStore::receiptRow(const QString &msgId, ReceiptRow *row)
{
    bool found = false;
    run(QStringLiteral("SELECT Msg_Type, User_ID, Msg_Sender FROM vel_Msg WHERE Msg_ID = ? LIMIT 1"), {msgId},
        [&](QSqlQuery &query) {
            // On success all three fields are replaced; a Msg_Sender other than 'true', NULL
            // included, counts as not own.
            if ((found = query.next())) {
                *row = {query.value(0).toInt(), query.value(1).toString(),
                        query.value(2).toString() == QLatin1String("true")};
            }
        });
    return found;
}

QHash<QString, PersonMessageStore::ReceiptRow> PersonMessageStore::receiptRows(const QStringList &msgIds)
{
    static const QString statement =
        QStringLiteral("SELECT Msg_ID, Msg_Type, User_ID, Msg_Sender FROM vel_Msg WHERE Msg_ID IN (%1)")
            .arg(chunkOf(QStringLiteral("?")));
    QHash<QString, ReceiptRow> rows;
    runChunks(statement, msgIds, [&rows](QSqlQuery &query) {
        while (query.next()) {
            // The first row of an id, as receiptRow takes it.
            const QString msgId = query.value(0).toString();
            // QHash::insert would replace the entry, so without this check the last row of an id
            // would win.
            if (!rows.contains(msgId))
                rows.insert(msgId, {query.value(1).toInt(), query.value(2).toString(),
                                    query.value(3).toString() == QLatin1String("true")});
        }
    });
    return rows;
}

void PersonMessageStore::markOwnRead(const QString &msgId)
{
    // Restricted to own rows: without the last condition, a received message with this id would
    // turn read as well.
    batchedChange(QStringLiteral("UPDATE vel_Msg SET Msg_State = ? WHERE Msg_ID = ? AND Msg_Sender = 'true'"),
                  {int(MessageState::Read), msgId});
}

QList<ConversationTable::UnreadRow> PersonMessageStore::unreadFrom(const QString &userId)
{
    QList<UnreadRow> unread;
    // These conditions have to match those of unreadCount, or the list and the number shown for a
    // person would differ.
    run(QStringLiteral("SELECT Msg_ID, Send_Time, Msg_Subject FROM vel_Msg WHERE User_ID = ? "
                       "AND Msg_State = ? AND Msg_Type = ? AND Msg_Sender = 'false'"),
        {userId, int(MessageState::Unread), int(MessageType::Plain)}, [&](QSqlQuery &query) {
            while (query.next()) {
                unread.append(
                    {query.value(0).toString(), query.value(1).toString(), query.value(2).toString(), userId});
            }
        });
    return unread;
}

int PersonMessageStore::unreadCount(const QString &userId)
{
    // Counts in the database, so no rows have to be fetched just to be counted.
    return count(QStringLiteral("SELECT COUNT(*) FROM vel_Msg WHERE User_ID = ? AND Msg_State = ? "
                                "AND Msg_Type = ? AND Msg_Sender = 'false'"),
                 {userId, int(MessageState::Unread), int(MessageType::Plain)});
}

bool PersonMessageStore::newestPlain(const QString &userId, ListedMessage *message)
{
    bool found = false;
    run(QStringLiteral("SELECT Msg_ID, Msg_Subject, Send_Time FROM vel_Msg "
                       "WHERE User_ID = ? AND Msg_Type = ? ORDER BY Send_Time DESC LIMIT 1"),
        {userId, int(MessageType::Plain)}, [&](QSqlQuery &query) {
            // The last field, the sender, is left empty here, while bulkMessage fills it.
            if ((found = query.next()))
                *message = {userId, query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                            QString()};
        });
    return found;
}

bool PersonMessageStore::bulkMessage(const QString &msgId, ListedMessage *message)
{
    bool found = false;
    run(QStringLiteral("SELECT Msg_ID, Msg_Subject, Send_Time, User_ID FROM vel_Msg WHERE Msg_ID = ?"), {msgId},
        [&](QSqlQuery &query) {
            // User_ID goes in twice, as the conversation and as the sender.
            if ((found = query.next()))
                *message = {query.value(3).toString(), query.value(0).toString(), query.value(1).toString(),
                            query.value(2).toString(), query.value(3).toString()};
        });
    return found;
}

bool PersonMessageStore::bulkReceivers(const QString &msgId, QString *receivers)
{
    bool found = false;
    run(QStringLiteral("SELECT Receive_Id FROM vel_Msg WHERE Msg_ID = ? LIMIT 1"), {msgId}, [&](QSqlQuery &query) {
        if ((found = query.next()))
            *receivers = query.value(0).toString();
    });
    return found;
}

bool PersonMessageStore::ownRowOwner(const QString &msgId, QString *userId)
{
    bool found = false;
    // Received rows with the same id are passed over, since their User_ID would name another
    // conversation.
    run(QStringLiteral("SELECT User_ID FROM vel_Msg WHERE Msg_ID = ? AND Msg_Sender = 'true' LIMIT 1"), {msgId},
        [&](QSqlQuery &query) {
            if ((found = query.next()))
                *userId = query.value(0).toString();
        });
    return found;
}

bool PersonMessageStore::rowSender(const QString &msgId, const QString &userId, bool *own)
{
    bool found = false;
    run(QStringLiteral("SELECT Msg_Sender FROM vel_Msg WHERE Msg_ID = ? AND User_ID = ? LIMIT 1"), {msgId, userId},
        [&](QSqlQuery &query) {
            // Tells only whose row it is; the return value tells whether there is one. The pair
            // can then be handed to withdrawInConversation, which matches on both.
            if ((found = query.next()))
                *own = query.value(0).toString() == QLatin1String("true");
        });
    return found;
}

void PersonMessageStore::withdrawInConversation(const QString &msgId, const QString &userId, bool own,
                                                const QString &notice)
{
    // WHERE still sees the old id, and emptying it in the same update means later lookups by that
    // id miss the row, so a second withdrawal changes nothing. The notice replaces both content
    // and subject, so neither keeps the withdrawn text. As the state is no longer Unread, the row
    // also leaves unreadFrom and unreadCount.
    batchedChange(QStringLiteral("UPDATE vel_Msg SET Msg_State = ?, Msg_Content = ?, Msg_Subject = ?, Msg_ID = '' "
                                 "WHERE Msg_ID = ? AND User_ID = ? AND Msg_Sender = ?"),
                  {int(MessageState::Withdrawn), notice, notice, msgId, userId, boolText(own)});
}
