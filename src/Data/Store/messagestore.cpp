#include "messagestore.h"

#include "userdatabase.h"

#include <QSqlDatabase>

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
    return m_database ? m_database() : nullptr;
}

ConversationTable &MessageStore::conversation(Conversation::Kind kind)
{
    if (kind == Conversation::Group)
        return m_groups;
    return m_persons;
}

void MessageStore::open(const QStringList &awaited)
{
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
    m_tops.removeGroupTop(groupId, msgId);
}

void MessageStore::saveSentBulk(const QString &userId, const QString &msgId, const QDateTime &time,
                                const QString &content, const QString &subject, const QString &receivers,
                                const QString &attachments)
{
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
    bool placeholder = false;
    if (m_persons.receivedRow(msgId, &placeholder)
        || (msgType == MessageKind::Bulk && m_bulk.receivedRow(msgId, &placeholder)))
        return placeholder ? Received::Placeholder : Received::Stored;
    const bool elsewhere =
        msgType == MessageKind::Application ? m_notices.contains(msgId) : m_multiDevice.contains(msgId);
    return elsewhere ? Received::Stored : Received::Absent;
}
