/*
 * Joins the message tables of one user's database behind a single object and does the work that
 * touches several of them. setDatabase hands one database source to every table store, so they all
 * write through the same database and a transaction begun here covers their statements. Received
 * messages are looked up table by table, with the person table first, while withdrawals, sent bulk
 * messages and read marks are passed to each table that may hold the row.
 */
#include "messagestore.h"

#include "userdatabase.h"

#include <QSqlDatabase>

QHash<QString, MessageStore::Received> MessageStore::received(const QList<QPair<QString, int>> &messages)
{
    QStringList ids;
    ids.reserve(messages.size());
    for (const auto &message : messages)
        ids << message.first;
    // One look-up covers all the ids in the person table; the value is true for a row that is
    // still a placeholder.
    const QHash<QString, bool> rows = m_persons.receivedRows(ids);
    QHash<QString, Received> found;
    QStringList elsewhere;
    for (const auto &message : messages) {
        const QString &msgId = message.first;
        const auto row = rows.constFind(msgId);
        bool placeholder = false;
        // The person table wins over the others. A bulk message found in neither the person nor
        // the bulk table falls through to the last branch, while a notice is settled here and is
        // not looked up among the multi-device messages.
        if (row != rows.constEnd())
            found.insert(msgId, row.value() ? Received::Placeholder : Received::Stored);
        else if (message.second == MessageKind::Bulk && m_bulk.receivedRow(msgId, &placeholder))
            found.insert(msgId, placeholder ? Received::Placeholder : Received::Stored);
        else if (message.second == MessageKind::Application)
            found.insert(msgId, m_notices.contains(msgId) ? Received::Stored : Received::Absent);
        else
            elsewhere << msgId;
    }
    // The ids left over are asked for together, so every id passed in ends up with an entry,
    // Absent if nothing else.
    const QSet<QString> multiDevice = m_multiDevice.containing(elsewhere);
    for (const QString &msgId : qAsConst(elsewhere))
        found.insert(msgId, multiDevice.contains(msgId) ? Received::Stored : Received::Absent);
    return found;
}

void MessageStore::setDatabase(DatabaseSource database)
{
    m_database = database;
    for (TableStatements *table :
         std::initializer_list<TableStatements *>{&m_persons, &m_groups, &m_tops, &m_bulk, &m_attachments,
                                                  &m_multiDevice, &m_collection, &m_notices, &m_verify})
        table->setDatabase(database);
}

UserDatabase *MessageStore::database() const
{
    // Null until a source is set, and whenever the source itself gives null; callers here check
    // before using it.
    return m_database ? m_database() : nullptr;
}

ConversationTable &MessageStore::conversation(Conversation::Kind kind)
{
    if (kind == Conversation::Group)
        return m_groups;
    // Every kind other than Group lands in the person table.
    return m_persons;
}

void MessageStore::open(const QStringList &awaited)
{
    // One transaction holds the clearing and both updates, so they take effect together.
    UserDatabase *db = database();
    if (db)
        db->transaction();
    // Tops are the server's to tell again at every login.
    m_tops.clearAll();
    m_persons.failUnfinished(awaited);
    m_groups.failUnfinished(awaited);
    if (db)
        db->commit();
}

bool MessageStore::flush()
{
    if (UserDatabase *db = database())
        db->commitWrites();
    // Only a connection outside any transaction has its writes in the file:
    // a transaction can then begin, and is left at once.
    QSqlDatabase database = UserDatabase::connection(false);
    // SQLite does not nest transactions, so beginning one fails while another is open on this
    // connection; a closed connection also gives false.
    if (!database.isOpen() || !database.transaction())
        return false;
    database.rollback();
    return true;
}

void MessageStore::withdraw(const QString &msgId, const QString &notice, Conversation::Kind kind)
{
    conversation(kind).withdraw(msgId, notice);
    if (kind == Conversation::Group)
        m_tops.removeGroupTop(msgId);
}

void MessageStore::withdrawInGroup(const QString &groupId, const QString &msgId, const QString &notice)
{
    m_groups.withdrawInGroup(groupId, msgId, notice);
    // Limited to the group, unlike withdraw, which removes the top by message id alone.
    m_tops.removeGroupTop(groupId, msgId);
}

void MessageStore::saveSentBulk(const QString &userId, const QString &msgId, const QDateTime &time,
                                const QString &content, const QString &subject, const QString &receivers,
                                const QString &attachments)
{
    // The old rows go from both tables before the new ones are added, so sending the same id twice
    // leaves one row in each.
    m_persons.removeOwnBulk(msgId);
    m_bulk.removeOwn(msgId);
    m_persons.addLog({userId, msgId, time, content, subject, true, MessageState::Read, MessageKind::Bulk, receivers,
                      attachments, 0, QString(), 0});
    m_bulk.addBulkLog(userId, msgId, time, content, subject, true, MessageState::Read, receivers, attachments, 0,
                      QString());
}

bool MessageStore::bulkRow(const QString &msgId, bool bulkTable, BulkRow *row)
{
    return bulkTable ? m_bulk.bulkRow(msgId, row) : m_persons.bulkRow(msgId, row);
}

void MessageStore::markBulkRead(const QString &msgId)
{
    m_persons.markRead(msgId);
    m_bulk.markRead(msgId);
}

MessageStore::Received MessageStore::received(const QString &msgId, int msgType)
{
    // Notices come by the thousand: their look-ups share the write batch's
    // transaction, which their messages join, instead of locking the file
    // each.
    if (UserDatabase *db = database())
        db->batchWrites();
    bool placeholder = false;
    // The search stops at the first table that has the row, so the bulk table is asked only for a
    // bulk message the person table lacks.
    if (m_persons.receivedRow(msgId, &placeholder)
        || (msgType == MessageKind::Bulk && m_bulk.receivedRow(msgId, &placeholder)))
        return placeholder ? Received::Placeholder : Received::Stored;
    const bool elsewhere =
        msgType == MessageKind::Application ? m_notices.contains(msgId) : m_multiDevice.contains(msgId);
    return elsewhere ? Received::Stored : Received::Absent;
}
