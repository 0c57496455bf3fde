#ifndef CONVERSATIONTABLE_H
#define CONVERSATIONTABLE_H

#include "listedmessage.h"
#include "tablestatements.h"
#include "Network/conversationkind.h"
#include "Network/messagestate.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <memory>

class StoredPrefix;
struct sqlite3;

// A stored message of a conversation as the pages read it. One-to-one rows
// have no sender columns: they stay empty there.
struct MessageRecord
{
    QString msgId;
    // As stored (StoredTime::text).
    QString sendTime;
    QString content;
    QString subject;
    bool own = false;
    int state = 0;
    int flag = 0;
    int type = 0;
    int platform = 0;
    QString senderId;
    QString senderName;
    // Orders rows of one send time: Msg_ID, the row number for groups
    // (their tip lines have no id).
    QVariant tie;
};

// What the one-to-one table (vel_Msg) and the group table (vel_Msg_Group)
// share: the pages' history and the life of a message, on the table of the
// conversation's kind.
class ConversationTable : public TableStatements
{
public:
    explicit ConversationTable(Conversation::Kind kind);

    Conversation::Kind kind() const { return m_kind; }

    // Marks as failed the sends that did not finish, except those awaited.
    void failUnfinished(const QStringList &awaited);
    void updateState(const QString &msgId, MessageState::State state);
    // The row keeps only the notice and loses its message id.
    void withdraw(const QString &msgId, const QString &notice);
    // The conversation and stored send time of a message; false when no row
    // has that id.
    bool findSent(const QString &msgId, QString *chatId, QString *storedTime);
    // Its state and, when known, the server's time.
    void acknowledge(const QString &msgId, MessageState::State state, const QDateTime &serverTime);
    void setContent(const QString &msgId, const QString &content);
    void markReadElsewhere(const QString &msgId, const QString &chatId);
    // Who wrote a message (the partner's id for one-to-one rows) and its body.
    bool authorAndContent(const QString &msgId, QString *authorId, QString *content);
    void clearConversation(const QString &chatId);
    // Of msgIds, those some row of the table holds, a statement per
    // LookupChunk: a burst of pushes for ids never stored is sorted out
    // without a statement each.
    QSet<QString> containing(const QStringList &msgIds);

    // The conversation list's reads: the newest unread received message of
    // the most recent conversations, at most `limit` (groups: the subject
    // behind the sender's name).
    QVector<ListedMessage> newestUnread(int limit);

    // Which rows of a conversation a page reads, newest first.
    struct HistoryWindow
    {
        // Only rows before this one (send time, then tie) when set.
        bool before = false;
        QString beforeTime;
        QVariant beforeTie;
        // Only rows sent since then, when valid.
        QDateTime since;
        // At most this many; 0 for all.
        int limit = 0;
    };
    QList<MessageRecord> history(const QString &chatId, const HistoryWindow &window);
    // The statement history() runs, with its bound values.
    struct HistoryQuery
    {
        QString statement;
        QVariantList values;
    };
    static HistoryQuery historyQuery(Conversation::Kind kind, const QString &chatId, const HistoryWindow &window);
    // One message of the conversation; false when absent.
    bool record(const QString &chatId, const QString &msgId, MessageRecord *record);

    // A message unread on a page: its id, stored send time and subject, and
    // for groups the sender.
    struct UnreadRow
    {
        QString msgId;
        QString sendTime;
        QString subject;
        QString senderId;
    };

    // A stored body as it is shown: cut as a received one is, from the
    // start read of it (at most FieldBounds::MessageRead) and the units
    // that lie beyond; a tip line (not a message) only to the text's bound.
    static QString storedBody(const QString &start, qint64 unitsBeyond, bool message);

protected:
    QString table() const;
    // Whether a row of that type holds a message body BoundedBody cuts.
    bool isBody(int type) const;
    // The body of one row as the pages read it (see content()): the row
    // number, typeof() of Msg_Content, the message's id and Msg_Type.
    QString storedContent(qint64 row, const QString &storageType, const QString &msgId, int type);
    // Reads the start of the table's bodies, one row after another.
    std::unique_ptr<StoredPrefix> prefixReader() const;

private:
    // A body read cut, written back so in a later turn: to the row of that
    // number only while it still holds that message.
    struct Rewrite
    {
        qint64 row;
        QString msgId;
        QString body;
        // Bytes the row's body had when it was read.
        qint64 bytes;
    };
    using Rewrites = QHash<qint64, Rewrite>;

    // The rows read; those whose body was cut go into cut.
    QList<MessageRecord> records(QSqlQuery &query, QList<Rewrite> *cut) const;
    // A row's body read through reader no further than a cut one reaches,
    // cut as a received one is; a message's body read cut goes into cut.
    QString content(StoredPrefix &reader, qint64 row, const QString &storageType, const QString &msgId, int type,
                    QList<Rewrite> *cut) const;
    QString bodyStart(StoredPrefix &reader, qint64 row, const QString &storageType, qint64 *beyond,
                      qint64 *bytes) const;
    void rewrite(const QList<Rewrite> &cut);
    void writeRewrites();
    // On a connection of a worker: each row only while it holds the body read.
    static void writeCut(sqlite3 *connection, const QByteArray &table, const Rewrites &rows);

    Conversation::Kind m_kind;
    // Rewrites waiting for their turn, by row; a timer holds them only
    // weakly, so they go with the table.
    std::shared_ptr<Rewrites> m_rewrites = std::make_shared<Rewrites>();
};

#endif // CONVERSATIONTABLE_H
