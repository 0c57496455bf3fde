#ifndef MESSAGESTORE_H
#define MESSAGESTORE_H

#include "Chat/logentry.h"
#include "Data/favouriterow.h"
#include "Network/messagestate.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <limits>

class QSqlQuery;
class UserDatabase;

// The message tables of the per-user database: their schema, the rows the
// chat engine writes and the state changes of a message's life, and what
// the pages and handlers read and change in them. Knows no page; states are
// bound as values.
class MessageStore
{
public:
    // The user's database of the moment, asked at every statement. Without
    // one the statements run on the user's connection, each prepared afresh,
    // outside any batch.
    using DatabaseSource = std::function<UserDatabase *()>;

    // How far a received message got into the tables.
    enum class Received { Absent, Placeholder, Stored };

    void setDatabase(DatabaseSource database);

    // Empties the group tops and marks as failed the sends that did not
    // finish, except those still awaited. The tables are the schema's
    // (Data/schema.h), made when the database opened.
    void open(const QStringList &awaited);

    void addLog(const LogEntry &entry);
    void addGroupLog(const QString &groupId, const QString &groupName, const QString &msgId,
                     const QDateTime &time, const QString &content, const QString &subject, bool own,
                     MessageState::State state, const QString &senderId, const QString &senderName,
                     int msgFlag, int msgType, int platform);
    void addBulkLog(const QString &userId, const QString &msgId, const QDateTime &time, const QString &content,
                    const QString &subject, bool own, MessageState::State state, const QString &receivers,
                    const QString &attachments, int msgFlag, const QString &dataPath);
    void addFileLog(const QString &fileName, quint64 size, const QString &msgId, const QString &localPath,
                    bool sentByUser);
    // A group keeps at most 5 tops and one pinned (type 1) among them.
    void addGroupTop(const QString &groupId, const QString &msgId, const QString &content,
                     const QDateTime &time, int type);
    void addFaceLog(const QString &faceGuid, const QString &faceId, const QString &filePath,
                    const QDateTime &addTime);
    void addMultiDeviceLog(const QString &msgId, int platform, const QDateTime &time, const QString &content,
                           const QString &dataPath, bool own, const QString &folderName);
    // Keeps an existing favourite of that id (compared without case).
    void addCollectionMsgLog(const QString &msgId, const QString &senderId, const QString &senderName,
                             const QString &source, const QDateTime &createTime, int msgFlag, int msgType,
                             const QString &content, const QString &savePath);
    using CollectionRow = FavouriteRow;
    // The ids of every favourite kept here.
    QStringList collectionIds();
    // Adds a favourite of the server's list; one of that id (compared without
    // case) stays as it is.
    void addCollectionRow(const CollectionRow &row);
    // Every favourite, oldest first, each body cut to at most contentChars.
    QList<CollectionRow> collectionRows(int contentChars = std::numeric_limits<int>::max());
    // False when no favourite has that id; the body cut to at most contentChars.
    bool collectionContent(const QString &id, QString *content,
                           int contentChars = std::numeric_limits<int>::max());
    QString collectionSavePath(const QString &id);
    void setCollectionSavePath(const QString &id, const QString &path);
    void removeCollection(const QString &id);
    void addApplicationLog(const QString &senderId, const QString &msgId, const QDateTime &time,
                           const QString &body, const QString &subject, const QString &receivers,
                           const QString &appKey);

    // A board's notices, newest first: Msg_ID, Send_Time, Msg_Content,
    // Msg_Subject, User_ID, Msg_State and the row number; at most rows of
    // them. Notices of one time come in the order they were stored. With a
    // boundary only those after it in that order (send time, then the row
    // number in beforeId).
    QList<QVariantList> applicationPage(const QString &appKey, int rows, const QString &beforeTime = QString(),
                                        const QString &beforeId = QString());
    // Unread notices marked read; how many rows changed.
    int markApplicationRead(const QString &msgId);
    int markBoardRead(const QString &appKey);

    void updateState(const QString &msgId, MessageState::State state, bool group);
    // The row keeps only the notice and loses its message id; a group's
    // withdrawn message stops being one of its tops.
    void withdraw(const QString &msgId, const QString &notice, bool group);

    // The conversation and stored send time of an own message; false when
    // no row has that id.
    bool findSent(const QString &msgId, bool group, QString *chatId, QString *storedTime);
    // The server took the message: its state and, when known, the server's time.
    void acknowledge(const QString &msgId, bool group, MessageState::State state, const QDateTime &serverTime);
    // The conversation list's row of that message shows the given time.
    void touchRecentContact(const QString &msgId, const QDateTime &time);

    // The conversation of a one-to-one row stored from a notice and still
    // without its body; null when there is none.
    QString noticedRowOwner(const QString &msgId);
    // Gives the noticed row its body; an own one moves to the conversation.
    void fillNoticedRow(const QString &msgId, const QString &body, bool own, const QString &conversation);
    void fillBulkRow(const QString &msgId, const QString &body, const QString &receivers,
                     const QString &attachments);
    // A bulk message's stored fields, from vel_Msg_Bulk or from vel_Msg.
    struct BulkRow
    {
        QDateTime time;
        QString content;
        QString subject;
        QString senderId;
        QString receivers;
        QString attachments;
        QString dataPath;
        int state = 0;
    };
    // False when the table has no row of that id.
    bool bulkRow(const QString &msgId, bool bulkTable, BulkRow *row);
    // The user's own bulk message in both tables, as sending; a second send
    // of the same id replaces its rows rather than adding more.
    void saveSentBulk(const QString &userId, const QString &msgId, const QDateTime &time, const QString &content,
                      const QString &subject, const QString &receivers, const QString &attachments);
    // Read in both tables, so a page built later does not send the receipt again.
    void markBulkRead(const QString &msgId);
    // Whether a received one-to-one message is stored: a row still waiting
    // for its body (read elsewhere, or a bulk message) is only a placeholder.
    // The kind ("msgtype") names the tables to look in.
    Received received(const QString &msgId, int msgType);
    // Commits the batched writes; true once they are in the file, false
    // while a transaction of someone else still holds them.
    bool flush();

    // The local file last recorded for a message; empty when there is none.
    QString attachmentPath(const QString &msgId);

    // What the message views read: the body of a one-to-one message (false
    // when no row has that id), its state (fallback when none), and
    // Local_Path of its first attachment row (of that name, when one is
    // given; empty when none).
    bool messageBody(const QString &userId, const QString &msgId, QString *body);
    int messageState(const QString &msgId, int fallback);
    QString firstAttachmentPath(const QString &msgId, const QString &fileName = QString());

    // --- conversation pages (messagestore_pages.cpp) ---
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
    // The `columns` (`width` of them) of a conversation's rows, then each
    // row's tie (Msg_ID, rowid for groups: their tip lines have no id).
    QList<QVariantList> history(bool group, const QString &chatId, const QString &columns, int width,
                                const HistoryWindow &window);
    // The statement history() runs, with its bound values.
    struct HistoryQuery
    {
        QString statement;
        QVariantList values;
    };
    static HistoryQuery historyQuery(bool group, const QString &chatId, const QString &columns,
                                     const HistoryWindow &window);
    // The `columns` of one message of the conversation; empty when absent.
    QVariantList conversationRow(bool group, const QString &chatId, const QString &msgId, const QString &columns,
                                 int width);
    // Send time and tie of a message of the conversation; false when absent.
    bool historyPosition(bool group, const QString &chatId, const QString &msgId, QString *sendTime,
                         QVariant *tie);
    void clearConversation(bool group, const QString &chatId);
    void setContent(const QString &msgId, const QString &content, bool group);
    // Local_Path and File_Name of a message's first attachment row; false
    // when there is none.
    bool attachmentFile(const QString &msgId, QString *localPath, QString *fileName);
    // Who wrote a message (the partner's id for one-to-one rows) and its body.
    bool authorAndContent(const QString &msgId, bool group, QString *authorId, QString *content);

    // A message unread on a page: its id, stored send time and subject, and
    // for groups the sender.
    struct UnreadRow
    {
        QString msgId;
        QString sendTime;
        QString subject;
        QString senderId;
    };
    // The partner's plain unread messages.
    QList<UnreadRow> unreadFrom(const QString &userId);
    // The other members' unread messages, and marking them read here.
    QList<UnreadRow> unreadInGroup(const QString &groupId);
    void markGroupReadHere(const QString &groupId);

    // A group's tops, oldest first.
    struct TopRow
    {
        QString msgId;
        QString content;
        int type = 0;
        QString sendTime;
    };
    QList<TopRow> groupTops(const QString &groupId);
    void removeGroupTop(const QString &msgId);
    void clearGroupTops(const QString &groupId);
    // The subject and sender of a group message (own: Msg_Sender 'true').
    struct GroupOrigin
    {
        QString subject;
        QString senderId;
        bool own = false;
    };
    bool groupOrigin(const QString &msgId, GroupOrigin *origin);

    // --- handlers (messagestore_handlers.cpp) ---
    // A one-to-one row that a receipt may turn read.
    struct ReceiptRow
    {
        int type = 0;
        QString userId;
        bool own = false;
    };
    bool receiptRow(const QString &msgId, ReceiptRow *row);
    void markOwnRead(const QString &msgId);
    void markReadElsewhere(const QString &msgId, bool group, const QString &chatId);
    void setSendTime(const QString &msgId, const QDateTime &time);
    // Subject of a one-to-one row; null when absent.
    QString subject(const QString &msgId);

    // A group row that holds the message itself, not the empty one a read
    // notice leaves; and that empty one.
    bool groupMessageStored(const QString &groupId, const QString &msgId);
    bool groupPlaceholder(const QString &groupId, const QString &msgId);
    void fillGroupPlaceholder(const QString &groupId, const QString &msgId, const QString &body);

    // Withdrawals of a conversation's row: the row keeps only the notice.
    // The group row's sender (own: Msg_Sender 'true'); false when absent.
    bool groupSender(const QString &groupId, const QString &msgId, QString *senderId, bool *own);
    void withdrawInGroup(const QString &groupId, const QString &msgId, const QString &notice);
    // The conversation an own one-to-one row is kept under; false when absent.
    bool ownRowOwner(const QString &msgId, QString *userId);
    // Whether the row of that conversation is own; false when absent.
    bool rowSender(const QString &msgId, const QString &userId, bool *own);
    void withdrawInConversation(const QString &msgId, const QString &userId, bool own, const QString &notice);

    // Friend verification entries (vel_Msg_Verify).
    struct VerifyRow
    {
        QString userId;
        QString userName;
        QString msgId;
        QString sendTime;
        QString content;
        QString groupId;
        int state = 0;
        int sender = 0;
    };
    // Newest first, at most rows; with a boundary only those after it.
    QList<VerifyRow> verifications(int kind, int rows, const QString &beforeTime, const QString &beforeId);
    bool isVerificationKnown(const QString &msgId);
    void addVerification(const VerifyRow &row, int kind);
    // Moves rows in state `from` to `to`; how many rows changed.
    int changeVerificationState(const QString &msgId, int from, int to);
    int changeVerificationStates(int kind, int sender, int from, int to);
    void setVerificationState(const QString &msgId, int state);

private:
    bool run(const QString &statement, const QVariantList &values,
             const std::function<void(QSqlQuery &)> &read = {});
    // Null texts are bound empty: NULL would never match "= ?" again.
    bool write(const QString &statement, QVariantList values);
    // Rows changed; 0 when the statement failed.
    int change(const QString &statement, const QVariantList &values);
    // A write that joins the batch, null texts bound empty; rows changed.
    int batchedChange(const QString &statement, QVariantList values);
    // The `width` columns of each row a read finds.
    QList<QVariantList> rows(const QString &statement, const QVariantList &values, int width);
    void batch();
    UserDatabase *database() const;

    DatabaseSource m_database;
};

#endif // MESSAGESTORE_H
