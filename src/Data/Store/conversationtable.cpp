#include "conversationtable.h"

#include "datalog.h"
#include "localdatabase.h"
#include "storedprefix.h"
#include "storedtime.h"
#include "userdatabase.h"

#include "Network/boundedbody.h"
#include "Network/fieldbounds.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <sqlite3.h>

#include <utility>

namespace {

bool isGroup(Conversation::Kind kind)
{
    return kind == Conversation::Group;
}

QString messageTable(Conversation::Kind kind)
{
    return isGroup(kind) ? QStringLiteral("vel_Msg_Group") : QStringLiteral("vel_Msg");
}

QString ownerColumn(Conversation::Kind kind)
{
    return isGroup(kind) ? QStringLiteral("Group_ID") : QStringLiteral("User_ID");
}

// Group tip lines have no id, so the row number orders them there.
QString tieColumn(Conversation::Kind kind)
{
    return isGroup(kind) ? QStringLiteral("rowid") : QStringLiteral("Msg_ID");
}

// The columns of a MessageRecord, in its order, the tie, then the row. In
// place of the body its type: the body itself is read through StoredPrefix.
QString recordColumns(Conversation::Kind kind)
{
    return QStringLiteral("Msg_ID, Send_Time, typeof(Msg_Content), Msg_Subject, Msg_Sender, Msg_State, Msg_Flag, "
                          "Msg_Type, PlatForm, %1, %2, rowid")
        .arg(isGroup(kind) ? QStringLiteral("Sender_ID, Sender_Name") : QStringLiteral("'', ''"), tieColumn(kind));
}

constexpr int RewriteDelayMsecs = 200;
constexpr int OlderBodyRead = 256 * 1024;

} // namespace

ConversationTable::ConversationTable(Conversation::Kind kind)
    : m_kind(kind)
{
}

QSet<QString> ConversationTable::containing(const QStringList &msgIds)
{
    return heldIds(table(), msgIds);
}

QString ConversationTable::table() const
{
    return messageTable(m_kind);
}

void ConversationTable::failUnfinished(const QStringList &awaited)
{
    // A message still on the wire at a relogin may yet be acknowledged; only
    // sends that nobody waits for any more have failed.
    QStringList marks;
    QVariantList values{int(MessageState::Failed), int(MessageState::Sending)};
    for (const QString &msgId : awaited) {
        marks.append(QStringLiteral("?"));
        values.append(msgId);
    }
    const QString exempt =
        marks.isEmpty()
            ? QString()
            : QStringLiteral(" AND (Msg_ID IS NULL OR Msg_ID NOT IN (%1))").arg(marks.join(QLatin1Char(',')));
    write(QStringLiteral("UPDATE %1 SET Msg_State = ? WHERE Msg_State = ?").arg(table()) + exempt, values);
}

void ConversationTable::updateState(const QString &msgId, MessageState::State state)
{
    batch();
    // Exact comparison: the column's declared type gives it no collation.
    write(QStringLiteral("UPDATE %1 SET Msg_State = ? WHERE Msg_ID = ?").arg(table()), {int(state), msgId});
}

void ConversationTable::withdraw(const QString &msgId, const QString &notice)
{
    batch();
    write(QStringLiteral("UPDATE %1 SET Msg_State = ?, Msg_Content = ?, Msg_Subject = ?, Msg_ID = '' "
                         "WHERE Msg_ID = ?")
              .arg(table()),
          {int(MessageState::Withdrawn), notice, notice, msgId});
}

bool ConversationTable::findSent(const QString &msgId, QString *chatId, QString *storedTime)
{
    bool found = false;
    // Bound as given: a null id finds nothing.
    run(QStringLiteral("SELECT %1, Send_Time FROM %2 WHERE Msg_ID = ? LIMIT 1").arg(ownerColumn(m_kind), table()),
        {msgId}, [&](QSqlQuery &query) {
            if (!query.next())
                return;
            found = true;
            *chatId = query.value(0).toString();
            *storedTime = query.value(1).toString();
        });
    return found;
}

void ConversationTable::acknowledge(const QString &msgId, MessageState::State state, const QDateTime &serverTime)
{
    batch();
    if (serverTime.isValid()) {
        write(QStringLiteral("UPDATE %1 SET Send_Time = ?, Msg_State = ? WHERE Msg_ID = ?").arg(table()),
              {StoredTime::text(serverTime), int(state), msgId});
    } else {
        write(QStringLiteral("UPDATE %1 SET Msg_State = ? WHERE Msg_ID = ?").arg(table()), {int(state), msgId});
    }
}

void ConversationTable::setContent(const QString &msgId, const QString &content)
{
    batchedChange(QStringLiteral("UPDATE %1 SET Msg_Content = ? WHERE Msg_ID = ?").arg(table()), {content, msgId});
    // The body written now stands: the one read cut before does not come back over it.
    for (auto it = m_rewrites->begin(); it != m_rewrites->end();)
        it = it->msgId == msgId ? m_rewrites->erase(it) : std::next(it);
}

void ConversationTable::markReadElsewhere(const QString &msgId, const QString &chatId)
{
    batchedChange(
        QStringLiteral("UPDATE %1 SET Msg_State = ? WHERE Msg_ID = ? AND %2 = ?").arg(table(), ownerColumn(m_kind)),
        {int(MessageState::ReadElsewhere), msgId, chatId});
}

QString ConversationTable::storedBody(const QString &start, qint64 unitsBeyond, bool message)
{
    // A tip line is the client's own text, not a body.
    if (!message)
        return FieldBounds::cut(start, FieldBounds::MessageChars);
    if (unitsBeyond > 0)
        return BoundedBody::cutStart(start, unitsBeyond);
    return BoundedBody::cut(start);
}

bool ConversationTable::authorAndContent(const QString &msgId, QString *authorId, QString *content)
{
    bool found = false;
    qint64 row = 0;
    QString storage;
    int type = 0;
    run(QStringLiteral("SELECT %1, typeof(Msg_Content), Msg_Type, rowid FROM %2 WHERE Msg_ID = ? LIMIT 1")
            .arg(isGroup(m_kind) ? QStringLiteral("Sender_ID") : QStringLiteral("User_ID"), table()),
        {msgId}, [&](QSqlQuery &query) {
            if (!(found = query.next()))
                return;
            *authorId = query.value(0).toString();
            storage = query.value(1).toString();
            type = query.value(2).toInt();
            row = query.value(3).toLongLong();
        });
    if (found)
        *content = storedContent(row, storage, msgId, type);
    return found;
}

bool ConversationTable::isBody(int type) const
{
    return BoundedBody::cuts(m_kind, type);
}

void ConversationTable::clearConversation(const QString &chatId)
{
    batchedChange(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(table(), ownerColumn(m_kind)), {chatId});
}

QVector<ListedMessage> ConversationTable::newestUnread(int limit)
{
    const bool group = isGroup(m_kind);
    const QString newest =
        group ? QStringLiteral("SELECT Group_ID, MAX(rowid) FROM vel_Msg_Group WHERE Msg_State = ? "
                               "AND Msg_Sender = 'false' AND Msg_ID <> '' GROUP BY Group_ID "
                               "ORDER BY MAX(rowid) DESC LIMIT ?")
              : QStringLiteral("SELECT User_ID, MAX(rowid) FROM vel_Msg WHERE Msg_State = ? AND Msg_Type = ? "
                               "AND Msg_Sender = 'false' GROUP BY User_ID "
                               "ORDER BY MAX(rowid) DESC LIMIT ?");
    const QString row =
        group ? QStringLiteral("SELECT Msg_ID, Sender_Name || ': ' || Msg_Subject, Send_Time FROM vel_Msg_Group "
                               "WHERE rowid = ?")
              : QStringLiteral("SELECT Msg_ID, Msg_Subject, Send_Time FROM vel_Msg WHERE rowid = ?");
    QVariantList values{int(MessageState::Unread)};
    if (!group)
        values.append(int(MessageType::Plain));
    values.append(limit);
    QVector<QPair<QString, QVariant>> newestRows;
    run(newest, values, [&newestRows](QSqlQuery &query) {
        while (query.next())
            newestRows.append({query.value(0).toString(), query.value(1)});
    });
    QVector<ListedMessage> found;
    for (const auto &entry : qAsConst(newestRows)) {
        if (entry.first.isEmpty())
            continue;
        run(row, {entry.second}, [&](QSqlQuery &query) {
            if (query.next()) {
                found.append({entry.first, query.value(0).toString(), query.value(1).toString(),
                              query.value(2).toString(), QString()});
            }
        });
    }
    return found;
}

ConversationTable::HistoryQuery ConversationTable::historyQuery(Conversation::Kind kind, const QString &chatId,
                                                                const HistoryWindow &window)
{
    // The conversation index holds the owner, the send time and the tie in
    // this order, so a page is read off it newest first without a sort.
    const QString tie = tieColumn(kind);
    HistoryQuery query;
    query.statement = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                          .arg(recordColumns(kind), messageTable(kind), ownerColumn(kind));
    query.values = {chatId};
    if (window.before) {
        query.statement += QStringLiteral(" AND (Send_Time < ? OR (Send_Time = ? AND %1 < ?))").arg(tie);
        query.values << window.beforeTime << window.beforeTime << window.beforeTie;
    }
    if (window.since.isValid()) {
        query.statement += QStringLiteral(" AND Send_Time >= ?");
        query.values << StoredTime::text(window.since);
    }
    query.statement += QStringLiteral(" ORDER BY Send_Time DESC, %1 DESC").arg(tie);
    if (window.limit > 0) {
        query.statement += QStringLiteral(" LIMIT ?");
        query.values << window.limit;
    }
    return query;
}

std::unique_ptr<StoredPrefix> ConversationTable::prefixReader() const
{
    const QSqlDatabase connection = database() ? database()->database() : UserDatabase::connection();
    return std::make_unique<StoredPrefix>(connection, isGroup(m_kind) ? "vel_Msg_Group" : "vel_Msg", "Msg_Content");
}

// The start of a row's body and how many units lie beyond it.
QString ConversationTable::bodyStart(StoredPrefix &reader, qint64 row, const QString &storageType,
                                     qint64 *beyond, qint64 *bytes) const
{
    *beyond = 0;
    *bytes = 0;
    if (storageType != QLatin1String("text") && storageType != QLatin1String("blob"))
        return QString();
    QString start;
    // Longer than this version writes it: an older version's, read no further
    // than its text can be kept, the rest counted by its bytes.
    if (!reader.read(row, FieldBounds::StoredMessageRead, OlderBodyRead, &start, bytes)) {
        // Never read whole instead: SQL's own functions load all of a value.
        qCWarning(lcData) << "a stored body of" << table() << "could not be read in part";
        return QString();
    }
    if (*bytes > FieldBounds::StoredMessageRead)
        *beyond = (*bytes - OlderBodyRead) / reader.unitBytes();
    return start;
}

QString ConversationTable::content(StoredPrefix &reader, qint64 row, const QString &storageType,
                                   const QString &msgId, int type, QList<Rewrite> *cut) const
{
    qint64 beyond = 0;
    qint64 bytes = 0;
    const QString start = bodyStart(reader, row, storageType, &beyond, &bytes);
    const bool message = !msgId.isEmpty() && isBody(type);
    const QString kept = storedBody(start, beyond, message);
    // Kept cut from now on, so it is read whole this once.
    if (message && (beyond > 0 || kept != start))
        cut->append({row, msgId, kept, bytes});
    return kept;
}

QString ConversationTable::storedContent(qint64 row, const QString &storageType, const QString &msgId, int type)
{
    QList<Rewrite> cut;
    const QString kept = content(*prefixReader(), row, storageType, msgId, type, &cut);
    rewrite(cut);
    return kept;
}

QList<MessageRecord> ConversationTable::records(QSqlQuery &query, QList<Rewrite> *cut) const
{
    const std::unique_ptr<StoredPrefix> reader = prefixReader();
    QList<MessageRecord> found;
    while (query.next()) {
        MessageRecord record;
        record.msgId = query.value(0).toString();
        record.sendTime = query.value(1).toString();
        record.type = query.value(7).toInt();
        record.content = content(*reader, query.value(12).toLongLong(), query.value(2).toString(), record.msgId,
                                 record.type, cut);
        record.subject = query.value(3).toString();
        record.own = query.value(4).toString() == QLatin1String("true");
        record.state = query.value(5).toInt();
        record.flag = query.value(6).toInt();
        record.platform = query.value(8).toInt();
        record.senderId = query.value(9).toString();
        record.senderName = query.value(10).toString();
        record.tie = query.value(11);
        found.append(record);
    }
    return found;
}

QList<MessageRecord> ConversationTable::history(const QString &chatId, const HistoryWindow &window)
{
    const HistoryQuery query = historyQuery(m_kind, chatId, window);
    QList<MessageRecord> found;
    QList<Rewrite> cut;
    run(query.statement, query.values, [&](QSqlQuery &rows) { found = records(rows, &cut); });
    rewrite(cut);
    return found;
}

bool ConversationTable::record(const QString &chatId, const QString &msgId, MessageRecord *record)
{
    QList<MessageRecord> found;
    QList<Rewrite> cut;
    run(QStringLiteral("SELECT %1 FROM %2 WHERE Msg_ID = ? AND %3 = ? LIMIT 1")
            .arg(recordColumns(m_kind), table(), ownerColumn(m_kind)),
        {msgId, chatId}, [&](QSqlQuery &rows) { found = records(rows, &cut); });
    rewrite(cut);
    if (found.isEmpty())
        return false;
    *record = found.first();
    return true;
}

void ConversationTable::rewrite(const QList<Rewrite> &cut)
{
    if (cut.isEmpty())
        return;
    const bool queued = !m_rewrites->isEmpty();
    for (const Rewrite &row : cut)
        m_rewrites->insert(row.row, row);
    if (!QCoreApplication::instance()) {
        writeRewrites();
        return;
    }
    if (queued)
        return;
    // Freeing the pages of 30 MB takes a turn of its own, once the page
    // that read the row is shown.
    QTimer::singleShot(RewriteDelayMsecs, QCoreApplication::instance(),
                       [this, pending = std::weak_ptr<Rewrites>(m_rewrites)] {
                           if (!pending.expired())
                               writeRewrites();
                       });
}

void ConversationTable::writeRewrites()
{
    const Rewrites pending = std::exchange(*m_rewrites, Rewrites());
    const QSqlDatabase connection = database() ? database()->database() : UserDatabase::connection();
    const QString path = connection.databaseName();
    // SQLite's secure delete zeroes every page a 30 MB body frees, one
    // write each: a tenth of a second, kept off this thread.
    if (QCoreApplication::instance() && QFileInfo(path).isFile()) {
        LocalDatabase::writeApart(path, [table = table().toUtf8(), pending](sqlite3 *worker) {
            writeCut(worker, table, pending);
        });
        return;
    }
    // Meanwhile the row may have been withdrawn (it lost its id), or deleted
    // and its number given to another message.
    for (const Rewrite &row : pending) {
        TableStatements::write(
            QStringLiteral("UPDATE %1 SET Msg_Content = ? WHERE rowid = ? AND Msg_ID = ?").arg(table()),
            {row.body, row.row, row.msgId});
    }
}

void ConversationTable::writeCut(sqlite3 *connection, const QByteArray &table, const Rewrites &rows)
{
    // Taken before the rows are looked at: no write of the window's thread
    // comes between the look and the change.
    if (sqlite3_exec(connection, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        qCWarning(lcData) << "bodies read cut were not written back:" << sqlite3_errmsg(connection);
        return;
    }
    const QByteArray statement = "UPDATE " + table + " SET Msg_Content = ?1 WHERE rowid = ?2 AND Msg_ID = ?3";
    sqlite3_stmt *update = nullptr;
    sqlite3_prepare_v2(connection, statement.constData(), statement.size(), &update, nullptr);
    for (const Rewrite &row : rows) {
        // Withdrawn, deleted (its number given to another message) or given
        // a new body meanwhile, the row keeps what it holds now.
        sqlite3_blob *blob = nullptr;
        const bool open = sqlite3_blob_open(connection, "main", table.constData(), "Msg_Content", row.row, 0, &blob)
            == SQLITE_OK;
        const bool same = open && sqlite3_blob_bytes(blob) == row.bytes;
        sqlite3_blob_close(blob);
        if (!same || !update)
            continue;
        sqlite3_bind_text16(update, 1, row.body.utf16(), row.body.size() * 2, SQLITE_TRANSIENT);
        sqlite3_bind_int64(update, 2, row.row);
        sqlite3_bind_text16(update, 3, row.msgId.utf16(), row.msgId.size() * 2, SQLITE_TRANSIENT);
        if (sqlite3_step(update) != SQLITE_DONE)
            qCWarning(lcData) << "a body read cut was not written back:" << sqlite3_errmsg(connection);
        sqlite3_reset(update);
    }
    sqlite3_finalize(update);
    if (sqlite3_exec(connection, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        sqlite3_exec(connection, "ROLLBACK", nullptr, nullptr, nullptr);
}
