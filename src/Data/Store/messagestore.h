#ifndef MESSAGESTORE_H
#define MESSAGESTORE_H

#include "attachmentstore.h"
#include "bulkmessagestore.h"
#include "collectionstore.h"
#include "groupmessagestore.h"
#include "grouptopstore.h"
#include "multidevicestore.h"
#include "noticestore.h"
#include "personmessagestore.h"
#include "verifymessagestore.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QStringList>

// The message tables of the per-user database, one store per table, and
// what spans several of them: the tables' state at login, a message's way
// into the tables and the writes that change more than one. Knows no page;
// states are bound as values.
class MessageStore
{
public:
    using DatabaseSource = TableStatements::DatabaseSource;
    using HistoryWindow = ConversationTable::HistoryWindow;
    using HistoryQuery = ConversationTable::HistoryQuery;
    using UnreadRow = ConversationTable::UnreadRow;
    using ReceiptRow = PersonMessageStore::ReceiptRow;
    using GroupOrigin = GroupMessageStore::GroupOrigin;
    using TopRow = GroupTopStore::TopRow;
    using VerifyRow = VerifyMessageStore::VerifyRow;
    using CollectionRow = FavouriteRow;
    using BulkRow = ::BulkRow;

    // How far a received message got into the tables.
    enum class Received { Absent, Placeholder, Stored };

    void setDatabase(DatabaseSource database);

    PersonMessageStore &personMessages() { return m_persons; }
    GroupMessageStore &groupMessages() { return m_groups; }
    // The table of a one-to-one or group conversation.
    ConversationTable &conversation(Conversation::Kind kind);
    GroupTopStore &tops() { return m_tops; }
    BulkMessageStore &bulkMessages() { return m_bulk; }
    AttachmentStore &attachments() { return m_attachments; }
    MultiDeviceStore &multiDevice() { return m_multiDevice; }
    CollectionStore &collection() { return m_collection; }
    NoticeStore &notices() { return m_notices; }
    VerifyMessageStore &verifyMessages() { return m_verify; }

    // Empties the group tops and marks as failed the sends that did not
    // finish, except those still awaited. The tables are the schema's
    // (schema.h), made when the database opened.
    void open(const QStringList &awaited);
    // Commits the batched writes; true once they are in the file, false
    // while a transaction of someone else still holds them.
    bool flush();

    // The row keeps only the notice and loses its message id; a group's
    // withdrawn message stops being one of its tops.
    void withdraw(const QString &msgId, const QString &notice, Conversation::Kind kind);
    // The same for the row of that group only.
    void withdrawInGroup(const QString &groupId, const QString &msgId, const QString &notice);

    // The user's own bulk message in both tables, as sending; a second send
    // of the same id replaces its rows rather than adding more.
    void saveSentBulk(const QString &userId, const QString &msgId, const QDateTime &time, const QString &content,
                      const QString &subject, const QString &receivers, const QString &attachments);
    // A bulk message's stored fields, from vel_Msg_Bulk or from vel_Msg;
    // false when the table has no row of that id.
    bool bulkRow(const QString &msgId, bool bulkTable, BulkRow *row);
    // Read in both tables, so a page built later does not send the receipt again.
    void markBulkRead(const QString &msgId);
    // Whether a received one-to-one message is stored: a row still waiting
    // for its body (read elsewhere, or a bulk message) is only a placeholder.
    // The kind ("msgtype") names the tables to look in. Opens the write batch.
    Received received(const QString &msgId, int msgType);
    // The same for many messages (id and kind), in a few statements.
    QHash<QString, Received> received(const QList<QPair<QString, int>> &messages);

private:
    UserDatabase *database() const;

    DatabaseSource m_database;
    PersonMessageStore m_persons;
    GroupMessageStore m_groups;
    GroupTopStore m_tops;
    BulkMessageStore m_bulk;
    AttachmentStore m_attachments;
    MultiDeviceStore m_multiDevice;
    CollectionStore m_collection;
    NoticeStore m_notices;
    VerifyMessageStore m_verify;
};

#endif // MESSAGESTORE_H
