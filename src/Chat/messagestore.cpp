/*
 * Reads and writes the message tables of the user's database, along with attachments, favourites
 * and group tops. Statements go through run(), which binds values as given; write() and
 * batchedChange() first turn null strings into empty ones. Many writers call batch() first to join
 * the connection's write batch, and flush() commits that batch and tells whether the writes are in
 * the file. open() settles what the last session left: old tops and sends nobody waits for. The
 * database is asked of a callable at each use, so no connection is held here.
 */
#include "messagestore.h"

#include "Data/storedtime.h"
#include "Data/userdatabase.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSet>
#include <QSqlQuery>
#include <QVariant>

namespace {

// Msg_Sender holds this text, not a number; statements below compare it with the literal 'true'.
QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString messageTable(bool group)
{
    return group ? QStringLiteral("vel_Msg_Group") : QStringLiteral("vel_Msg");
}

} // namespace

void MessageStore::setDatabase(DatabaseSource database)
{
    m_database = std::move(database);
}

// Null when no source was set or the source returns null, so methods that use the pointer
// themselves test it first.
UserDatabase *MessageStore::database() const
{
    return m_database ? m_database() : nullptr;
}

bool MessageStore::run(const QString &statement, const QVariantList &values,
                       const std::function<void(QSqlQuery &)> &read)
{
    return UserDatabase::runStatement(database(), statement, values, read);
}

// Qt binds a null QString as NULL, which no = or <> comparison matches. Storing and comparing ''
// instead lets missing and empty text behave alike. The list is taken by value, so the caller's
// stays as it was.
bool MessageStore::write(const QString &statement, QVariantList values)
{
    for (QVariant &value : values) {
        if (value.userType() == QMetaType::QString && value.toString().isNull())
            value = QStringLiteral("");
    }
    return run(statement, values);
}

// Same conversion as write(), but through change(), which joins the batch and returns how many
// rows were affected.
int MessageStore::batchedChange(const QString &statement, QVariantList values)
{
    for (QVariant &value : values) {
        if (value.userType() == QMetaType::QString && value.toString().isNull())
            value = QStringLiteral("");
    }
    return change(statement, values);
}

// Copies the first width columns of each row, so the result outlives the query. width should not
// exceed the columns selected: beyond them the variants are invalid.
QList<QVariantList> MessageStore::rows(const QString &statement, const QVariantList &values, int width)
{
    QList<QVariantList> found;
    run(statement, values, [&](QSqlQuery &query) {
        while (query.next()) {
            QVariantList row;
            for (int i = 0; i < width; ++i)
                row.append(query.value(i));
            found.append(row);
        }
    });
    return found;
}

// Message writes come in bursts; they share the connection's write batch.
void MessageStore::batch()
{
    if (UserDatabase *db = database())
        db->batchWrites();
}

void MessageStore::open(const QStringList &awaited)
{
    UserDatabase *db = database();
    if (db)
        db->transaction();
    // Tops are the server's to tell again at every login.
    write(QStringLiteral("DELETE FROM vel_Group_Top"), {});

    // A message still on the wire at a relogin may yet be acknowledged; only
    // sends that nobody waits for any more have failed.
    QStringList marks;
    // The order is positional: new state, state to match, then one value per awaited id. Two
    // awaited ids give NOT IN (?,?) and four values.
    QVariantList values{int(MessageState::Failed), int(MessageState::Sending)};
    for (const QString &msgId : awaited) {
        marks.append(QStringLiteral("?"));
        values.append(msgId);
    }
    // The IS NULL test is needed because NULL NOT IN (...) is NULL in SQL, which would leave rows
    // without an id in Sending. A null id in awaited becomes '' in write(), as one NULL in the
    // list would keep NOT IN from ever being true. With nothing awaited, every Sending row fails.
    const QString exempt = marks.isEmpty()
        ? QString()
        : QStringLiteral(" AND (Msg_ID IS NULL OR Msg_ID NOT IN (%1))").arg(marks.join(QLatin1Char(',')));
    for (bool group : {false, true}) {
        write(QStringLiteral("UPDATE %1 SET Msg_State = ? WHERE Msg_State = ?").arg(messageTable(group)) + exempt,
              values);
    }
    if (db)
        db->commit();
}

// Values are bound by position, so their order must follow the column list; a new column needs its
// place in all three lists.
void MessageStore::addLog(const LogEntry &entry)
{
    batch();
    write(QStringLiteral("INSERT INTO vel_Msg (User_ID, Msg_ID, Send_Time, Msg_Content, Msg_Subject, "
                         "Msg_Sender, Msg_State, Msg_Flag, Msg_Type, Receive_Id, Attachments, DataPath, "
                         "PlatForm) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
          {entry.userId, entry.msgId, StoredTime::text(entry.time), entry.content, entry.subject,
           boolText(entry.own), int(entry.state), entry.msgFlag, entry.msgType, entry.receivers, entry.attachments,
           entry.dataPath, entry.platform});
}

void MessageStore::addGroupLog(const QString &groupId, const QString &groupName, const QString &msgId,
                               const QDateTime &time, const QString &content, const QString &subject, bool own,
                               MessageState::State state, const QString &senderId, const QString &senderName,
                               int msgFlag, int msgType, int platform)
{
    batch();
    write(QStringLiteral("INSERT INTO vel_Msg_Group (Group_ID, Group_Name, Msg_ID, Send_Time, "
                         "Msg_Content, Msg_Subject, Msg_Sender, Msg_State, Msg_Flag, Sender_ID, "
                         "Sender_Name, Msg_Type, PlatForm) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
          {groupId, groupName, msgId, StoredTime::text(time), content, subject, boolText(own), int(state), msgFlag,
           senderId, senderName, msgType, platform});
}

// Writes the bulk table alone; saveSentBulk() pairs it with an addLog() row.
void MessageStore::addBulkLog(const QString &userId, const QString &msgId, const QDateTime &time,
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

void MessageStore::addFileLog(const QString &fileName, quint64 size, const QString &msgId,
                              const QString &localPath, bool sentByUser)
{
    batch();
    // The size is bound as qint64 because SQLite integers are signed 64-bit. File_Source is 0 for
    // a file the user sent, else 1.
    write(QStringLiteral("INSERT INTO vel_Msg_Attach (File_Name, File_Size, MSG_ID, Local_Path, "
                         "File_Source) VALUES (?, ?, ?, ?, ?)"),
          {fileName, qint64(size), msgId, localPath, sentByUser ? 0 : 1});
}

// A group that already holds five tops loses its oldest before the new one goes in, so it does not
// grow past five. The removals and the insert share one transaction, so a top is not lost without
// its successor.
void MessageStore::addGroupTop(const QString &groupId, const QString &msgId, const QString &content,
                               const QDateTime &time, int type)
{
    QList<QPair<QString, int>> rows;
    run(QStringLiteral("SELECT Msg_ID, Type FROM vel_Group_Top WHERE Group_ID = ? ORDER BY Send_Time ASC"),
        {groupId}, [&rows](QSqlQuery &query) {
            while (query.next())
                rows.append(qMakePair(query.value(0).toString(), query.value(1).toInt()));
        });

    UserDatabase *db = database();
    if (db)
        db->transaction();
    const QString remove = QStringLiteral("DELETE FROM vel_Group_Top WHERE Msg_ID = ?");
    // takeFirst() also takes the oldest out of rows, so the loop below does not meet it again.
    // Example: five tops with a type 1 among the newer four, and a new type 1 arrives; the oldest
    // and the former type 1 go, leaving four with the new one.
    if (rows.size() >= 5)
        write(remove, {rows.takeFirst().first});
    if (type == 1) {
        // A new pinned message replaces the previous one.
        for (const auto &row : qAsConst(rows)) {
            if (row.second == 1) {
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

void MessageStore::addFaceLog(const QString &faceGuid, const QString &faceId, const QString &filePath,
                              const QDateTime &addTime)
{
    batch();
    write(QStringLiteral("INSERT INTO vel_User_Face (Face_Guid, Face_Id, File_Path, Add_Time) VALUES (?, ?, ?, ?)"),
          {faceGuid, faceId, filePath, StoredTime::text(addTime)});
}

void MessageStore::addMultiDeviceLog(const QString &msgId, int platform, const QDateTime &time,
                                     const QString &content, const QString &dataPath, bool own,
                                     const QString &folderName)
{
    batch();
    write(QStringLiteral("INSERT INTO vel_Msg_MultiDevice (Msg_ID, PlatForm, Send_Time, Msg_Content, "
                         "DataPath, Msg_Sender, Folder_Name) VALUES (?, ?, ?, ?, ?, ?, ?)"),
          {msgId, platform, StoredTime::text(time), content, dataPath, boolText(own), folderName});
}

void MessageStore::addCollectionMsgLog(const QString &msgId, const QString &senderId, const QString &senderName,
                                       const QString &source, const QDateTime &createTime, int msgFlag,
                                       int msgType, const QString &content, const QString &savePath)
{
    batch();
    bool known = false;
    run(QStringLiteral("SELECT 1 FROM vel_Collection_Msg WHERE Msg_ID = ?"), {msgId},
        [&known](QSqlQuery &query) { known = query.next(); });
    // Leaving here keeps the stored row and any Save_path set since, which a replacing insert
    // could overwrite.
    if (known)
        return;
    write(QStringLiteral("INSERT OR REPLACE INTO vel_Collection_Msg (Msg_ID, Sender_ID, Sender_Name, "
                         "Source, Create_Time, Msg_Flag, Msg_Type, Msg_Content, Save_path) "
                         "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
          {msgId, senderId, senderName, source, StoredTime::text(createTime), msgFlag, msgType, content, savePath});
}

// Notices start as Unread, the state that markApplicationRead() and markBoardRead() look for.
void MessageStore::addApplicationLog(const QString &senderId, const QString &msgId, const QDateTime &time,
                                     const QString &body, const QString &subject, const QString &receivers,
                                     const QString &appKey)
{
    write(QStringLiteral("INSERT INTO vel_Msg_App (User_ID, Msg_ID, Send_Time, Msg_Content, Msg_Subject, "
                         "Msg_State, Receive_Id, App_ID) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
          {senderId, msgId, StoredTime::text(time), body, subject, int(MessageState::Unread), receivers, appKey});
}

// Returns at most rows entries, newest first. A null beforeTime gives the first page; for the
// next, pass Send_Time and rowid (columns 1 and 6) of the last row received.
QList<QVariantList> MessageStore::applicationPage(const QString &appKey, int rows, const QString &beforeTime,
                                                  const QString &beforeId)
{
    // A burst of notices shares its send time to the second: the row number
    // keeps them in the order they came.
    QString statement = QStringLiteral("SELECT Msg_ID, Send_Time, Msg_Content, Msg_Subject, User_ID, Msg_State, "
                                       "rowid FROM vel_Msg_App WHERE App_ID = ?");
    QVariantList values{appKey};
    if (!beforeTime.isNull()) {
        // After a page ending at 10:00:05 with rowid 42, the next one takes earlier times, plus
        // rows of that same second with a rowid below 42. Comparing the time alone would skip or
        // repeat rows within the second.
        statement += QStringLiteral(" AND (Send_Time < ? OR (Send_Time = ? AND rowid < ?))");
        values << beforeTime << beforeTime << beforeId.toLongLong();
    }
    statement += QStringLiteral(" ORDER BY Send_Time DESC, rowid DESC LIMIT ?");
    values << rows;
    QList<QVariantList> found;
    run(statement, values, [&found](QSqlQuery &query) {
        while (query.next()) {
            QVariantList row;
            // Seven matches the columns selected above; the two must change together.
            for (int i = 0; i < 7; ++i)
                row.append(query.value(i));
            found.append(row);
        }
    });
    return found;
}

// Only Unread rows are touched, so a repeated call returns 0 and the result counts real changes.
int MessageStore::markApplicationRead(const QString &msgId)
{
    return change(QStringLiteral("UPDATE vel_Msg_App SET Msg_State = ? WHERE Msg_ID = ? AND Msg_State = ?"),
                  {int(MessageState::Read), msgId, int(MessageState::Unread)});
}

int MessageStore::markBoardRead(const QString &appKey)
{
    return change(QStringLiteral("UPDATE vel_Msg_App SET Msg_State = ? WHERE App_ID = ? AND Msg_State = ?"),
                  {int(MessageState::Read), appKey, int(MessageState::Unread)});
}

// The count is read inside the callback, while the query is at hand; it stays 0 if the callback
// does not run.
int MessageStore::change(const QString &statement, const QVariantList &values)
{
    batch();
    int changed = 0;
    run(statement, values, [&changed](QSqlQuery &query) { changed = query.numRowsAffected(); });
    return changed;
}

void MessageStore::updateState(const QString &msgId, MessageState::State state, bool group)
{
    batch();
    // Exact comparison: the column's declared type gives it no collation.
    write(QStringLiteral("UPDATE %1 SET Msg_State = ? WHERE Msg_ID = ?").arg(messageTable(group)),
          {int(state), msgId});
}

// The row stays in the conversation as a notice, but its id is emptied, so later updates and
// lookups by msgId no longer reach it. A group message also leaves the tops, which are still
// matched by the original id.
void MessageStore::withdraw(const QString &msgId, const QString &notice, bool group)
{
    batch();
    write(QStringLiteral("UPDATE %1 SET Msg_State = ?, Msg_Content = ?, Msg_Subject = ?, Msg_ID = '' "
                         "WHERE Msg_ID = ?")
              .arg(messageTable(group)),
          {int(MessageState::Withdrawn), notice, notice, msgId});
    if (group)
        write(QStringLiteral("DELETE FROM vel_Group_Top WHERE Msg_ID = ?"), {msgId});
}

// chatId and storedTime are written only when a row is found and must point to strings. chatId
// receives the group's id for a group message, else the peer's.
bool MessageStore::findSent(const QString &msgId, bool group, QString *chatId, QString *storedTime)
{
    bool found = false;
    // Bound as given: a null id finds nothing.
    run(QStringLiteral("SELECT %1, Send_Time FROM %2 WHERE Msg_ID = ? LIMIT 1")
            .arg(group ? QStringLiteral("Group_ID") : QStringLiteral("User_ID"), messageTable(group)),
        {msgId}, [&](QSqlQuery &query) {
            if (!query.next())
                return;
            found = true;
            *chatId = query.value(0).toString();
            *storedTime = query.value(1).toString();
        });
    return found;
}

// A valid server time replaces the stored Send_Time; without one the time stays and only the state
// changes.
void MessageStore::acknowledge(const QString &msgId, bool group, MessageState::State state,
                               const QDateTime &serverTime)
{
    batch();
    if (serverTime.isValid()) {
        write(QStringLiteral("UPDATE %1 SET Send_Time = ?, Msg_State = ? WHERE Msg_ID = ?").arg(messageTable(group)),
              {StoredTime::text(serverTime), int(state), msgId});
    } else {
        write(QStringLiteral("UPDATE %1 SET Msg_State = ? WHERE Msg_ID = ?").arg(messageTable(group)),
              {int(state), msgId});
    }
}

// The contact is found by the message its row names, so one that already names another message
// keeps its date.
void MessageStore::touchRecentContact(const QString &msgId, const QDateTime &time)
{
    write(QStringLiteral("UPDATE vel_Recent_Contact SET Contact_Date = ? WHERE Msg_ID = ?"),
          {StoredTime::text(time), msgId});
}

// A null result means no Read row has this id; an empty one means the row exists but names nobody.
// Hence a NULL column is turned into '', and callers have to test isNull(), not isEmpty().
QString MessageStore::noticedRowOwner(const QString &msgId)
{
    QString owner;
    run(QStringLiteral("SELECT User_ID FROM vel_Msg WHERE Msg_State = ? AND Msg_ID = ? LIMIT 1"),
        {int(MessageState::Read), msgId}, [&owner](QSqlQuery &query) {
            if (query.next())
                owner = query.value(0).toString().isNull() ? QStringLiteral("") : query.value(0).toString();
        });
    return owner;
}

// The Read condition is the one noticedRowOwner() uses, so a row in another state is left alone.
// An own message also moves to conversation and is marked as sent by the user; otherwise
// conversation is not used.
void MessageStore::fillNoticedRow(const QString &msgId, const QString &body, bool own,
                                  const QString &conversation)
{
    if (!own) {
        write(QStringLiteral("UPDATE vel_Msg SET Msg_Content = ? WHERE Msg_State = ? AND Msg_ID = ?"),
              {body, int(MessageState::Read), msgId});
    } else {
        write(QStringLiteral("UPDATE vel_Msg SET Msg_Content = ?, User_ID = ?, Msg_Sender = 'true' "
                             "WHERE Msg_State = ? AND Msg_ID = ?"),
              {body, conversation, int(MessageState::Read), msgId});
    }
}

void MessageStore::fillBulkRow(const QString &msgId, const QString &body, const QString &receivers,
                               const QString &attachments)
{
    write(QStringLiteral("UPDATE vel_Msg_Bulk SET Msg_Content = ?, Receive_Id = ?, Attachments = ? WHERE Msg_ID = ?"),
          {body, receivers, attachments, msgId});
}

// Both tables have these columns, so one SELECT serves either. row is filled only when the result
// is true, and the value indexes follow the SELECT's order.
bool MessageStore::bulkRow(const QString &msgId, bool bulkTable, BulkRow *row)
{
    bool found = false;
    const QString statement = QStringLiteral("SELECT Send_Time, Msg_Content, Msg_Subject, User_ID, Receive_Id, "
                                             "Attachments, DataPath, Msg_State FROM %1 WHERE Msg_ID = ? LIMIT 1")
                                  .arg(bulkTable ? QStringLiteral("vel_Msg_Bulk") : QStringLiteral("vel_Msg"));
    run(statement, {msgId}, [&](QSqlQuery &query) {
        if (!query.next())
            return;
        found = true;
        row->time = StoredTime::parse(query.value(0).toString());
        row->content = query.value(1).toString();
        row->subject = query.value(2).toString();
        row->senderId = query.value(3).toString();
        row->receivers = query.value(4).toString();
        row->attachments = query.value(5).toString();
        row->dataPath = query.value(6).toString();
        row->state = query.value(7).toInt();
    });
    return found;
}

// Deletes before it inserts, so saving the same message again leaves one row per table, not two.
// Only rows marked as the user's own go; a received copy with the same id stays.
void MessageStore::saveSentBulk(const QString &userId, const QString &msgId, const QDateTime &time,
                                const QString &content, const QString &subject, const QString &receivers,
                                const QString &attachments)
{
    batch();
    write(QStringLiteral("DELETE FROM vel_Msg WHERE Msg_ID = ? AND Msg_Type = ? AND Msg_Sender = 'true'"),
          {msgId, int(MessageKind::Bulk)});
    write(QStringLiteral("DELETE FROM vel_Msg_Bulk WHERE Msg_ID = ? AND Msg_Sender = 'true'"), {msgId});
    // The braces fill LogEntry by position: own, state, type, receivers, attachments, flag, data
    // path, platform. Reordering the struct's fields would change what is stored here or stop it
    // compiling.
    addLog({userId, msgId, time, content, subject, true, MessageState::Read, MessageKind::Bulk, receivers,
            attachments, 0, QString(), 0});
    addBulkLog(userId, msgId, time, content, subject, true, MessageState::Read, receivers, attachments, 0,
               QString());
}

// A bulk message can have a row in each table, so both are marked.
void MessageStore::markBulkRead(const QString &msgId)
{
    batch();
    write(QStringLiteral("UPDATE vel_Msg SET Msg_State = ? WHERE Msg_ID = ?"), {int(MessageState::Read), msgId});
    write(QStringLiteral("UPDATE vel_Msg_Bulk SET Msg_State = ? WHERE Msg_ID = ?"),
          {int(MessageState::Read), msgId});
}

// Searches table by table until a row turns up: vel_Msg, then vel_Msg_Bulk for bulk messages, then
// one last table chosen by type. Placeholder means a row exists but its content is still empty.
MessageStore::Received MessageStore::received(const QString &msgId, int msgType)
{
    Received found = Received::Absent;
    const auto contentRow = [&found](bool placeholder) {
        found = placeholder ? Received::Placeholder : Received::Stored;
    };
    // The comparison yields 1 for a row with content and 0 for an empty one, so DESC puts content
    // first. An id with both an empty and a filled row therefore counts as Stored.
    run(QStringLiteral("SELECT Msg_State, Msg_Content FROM vel_Msg WHERE Msg_ID = ? ORDER BY Msg_Content <> '' DESC "
                       "LIMIT 1"),
        {msgId}, [&](QSqlQuery &query) {
            // Read and empty together make a placeholder, the kind of row fillNoticedRow() can
            // fill. An empty Unread row counts as Stored.
            if (query.next())
                contentRow(query.value(0).toInt() == int(MessageState::Read) && query.value(1).toString().isEmpty());
        });
    if (found == Received::Absent && msgType == MessageKind::Bulk) {
        // Content alone decides here, as fillBulkRow() fills a row whatever its state.
        run(QStringLiteral("SELECT Msg_Content FROM vel_Msg_Bulk WHERE Msg_ID = ? LIMIT 1"), {msgId},
            [&](QSqlQuery &query) {
                if (query.next())
                    contentRow(query.value(0).toString().isEmpty());
            });
    }
    // Every type but Application ends in the multi-device table, bulk included. The row's
    // existence is enough; its content is not looked at.
    if (found == Received::Absent) {
        const QString table = msgType == MessageKind::Application ? QStringLiteral("vel_Msg_App")
                                                         : QStringLiteral("vel_Msg_MultiDevice");
        run(QStringLiteral("SELECT 1 FROM %1 WHERE Msg_ID = ? LIMIT 1").arg(table), {msgId},
            [&](QSqlQuery &query) {
                if (query.next())
                    found = Received::Stored;
            });
    }
    return found;
}

// False means the connection is not open or could not begin a transaction, so the caller cannot
// count on the writes being in the file.
bool MessageStore::flush()
{
    if (UserDatabase *db = database())
        db->commitWrites();
    // Only a connection outside any transaction has its writes in the file:
    // a transaction can then begin, and is left at once.
    QSqlDatabase database = UserDatabase::connection(false);
    if (!database.isOpen() || !database.transaction())
        return false;
    database.rollback();
    return true;
}

// Rows without a path are passed over and the highest rowid wins, so a file logged twice gives its
// later path. The result is empty when there is none.
QString MessageStore::attachmentPath(const QString &msgId)
{
    QString path;
    run(QStringLiteral("SELECT Local_Path FROM vel_Msg_Attach WHERE MSG_ID = ? AND Local_Path <> '' "
                       "ORDER BY rowid DESC LIMIT 1"),
        {msgId}, [&path](QSqlQuery &query) {
            if (query.next())
                path = query.value(0).toString();
        });
    return path;
}

// --- favourites ------------------------------------------------------------------

QStringList MessageStore::collectionIds()
{
    QStringList ids;
    run(QStringLiteral("SELECT Msg_ID FROM vel_Collection_Msg"), {}, [&](QSqlQuery &query) {
        while (query.next())
            ids.append(query.value(0).toString());
    });
    return ids;
}

// With OR IGNORE, a row that breaks a uniqueness rule of the table is dropped and the stored one
// stays. New rows get flag and type 0 and an empty Save_path.
void MessageStore::addCollectionRow(const CollectionRow &row)
{
    write(QStringLiteral("INSERT OR IGNORE INTO vel_Collection_Msg (Msg_ID, Sender_ID, Sender_Name, "
                         "Source, Create_Time, Msg_Flag, Msg_Type, Msg_Content, Save_path) "
                         "VALUES (?, ?, ?, ?, ?, 0, 0, ?, '')"),
          {row.id, row.senderId, row.senderName, row.source, StoredTime::text(row.created), row.content});
}

// Oldest first. substr() cuts inside SQLite, so long texts are not loaded whole: with contentChars
// 200, a text of 5000 characters yields its first 200.
QList<MessageStore::CollectionRow> MessageStore::collectionRows(int contentChars)
{
    QList<CollectionRow> rows;
    run(QStringLiteral("SELECT Msg_ID, Sender_ID, Sender_Name, Source, Create_Time, substr(Msg_Content, 1, ?) "
                       "FROM vel_Collection_Msg ORDER BY Create_Time"),
        {contentChars}, [&rows](QSqlQuery &query) {
            while (query.next()) {
                rows.append({query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                             query.value(3).toString(), StoredTime::parse(query.value(4).toString()),
                             query.value(5).toString()});
            }
        });
    return rows;
}

// content is untouched when the id is unknown. A text longer than contentChars comes back cut,
// with nothing to tell so.
bool MessageStore::collectionContent(const QString &id, QString *content, int contentChars)
{
    bool found = false;
    run(QStringLiteral("SELECT substr(Msg_Content, 1, ?) FROM vel_Collection_Msg WHERE Msg_ID = ?"), {contentChars, id},
        [&](QSqlQuery &query) {
            found = query.next();
            if (found)
                *content = query.value(0).toString();
        });
    return found;
}

// An empty result covers both an unknown id and a favourite without a saved path.
QString MessageStore::collectionSavePath(const QString &id)
{
    QString path;
    run(QStringLiteral("SELECT Save_path FROM vel_Collection_Msg WHERE Msg_ID = ?"), {id},
        [&path](QSqlQuery &query) {
            if (query.next())
                path = query.value(0).toString();
        });
    return path;
}

void MessageStore::setCollectionSavePath(const QString &id, const QString &path)
{
    write(QStringLiteral("UPDATE vel_Collection_Msg SET Save_path = ? WHERE Msg_ID = ?"), {path, id});
}

// Deletes the row alone. A caller that also wants the file at Save_path gone has to read
// collectionSavePath() first.
void MessageStore::removeCollection(const QString &id)
{
    write(QStringLiteral("DELETE FROM vel_Collection_Msg WHERE Msg_ID = ?"), {id});
}

// --- the message views -------------------------------------------------------------

bool MessageStore::messageBody(const QString &userId, const QString &msgId, QString *body)
{
    // Peer and id must both match; body is written only when a row is found.
    bool found = false;
    run(QStringLiteral("SELECT Msg_Content FROM vel_Msg WHERE User_ID = ? AND Msg_ID = ?"), {userId, msgId},
        [&](QSqlQuery &query) {
            if ((found = query.next()))
                *body = query.value(0).toString();
        });
    return found;
}

// Searches vel_Msg only, so the id of a group message normally gives fallback.
int MessageStore::messageState(const QString &msgId, int fallback)
{
    int state = fallback;
    run(QStringLiteral("SELECT Msg_State FROM vel_Msg WHERE Msg_ID = ?"), {msgId}, [&state](QSqlQuery &query) {
        if (query.next())
            state = query.value(0).toInt();
    });
    return state;
}

// An empty fileName accepts any attachment of the message. Unlike attachmentPath(), this neither
// skips empty paths nor sets an order, so among several matches SQLite decides which comes first.
QString MessageStore::firstAttachmentPath(const QString &msgId, const QString &fileName)
{
    QString path;
    const auto read = [&path](QSqlQuery &query) {
        if (query.next())
            path = query.value(0).toString();
    };
    if (fileName.isEmpty())
        run(QStringLiteral("SELECT Local_Path FROM vel_Msg_Attach WHERE MSG_ID = ?"), {msgId}, read);
    else
        run(QStringLiteral("SELECT Local_Path FROM vel_Msg_Attach WHERE MSG_ID = ? AND File_Name = ?"),
            {msgId, fileName}, read);
    return path;
}
