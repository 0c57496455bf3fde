#ifndef MESSAGESTORE_H
#define MESSAGESTORE_H

#include "Network/messagestate.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

class QSqlQuery;

// The message tables of the per-user database: their schema, the rows the
// chat engine writes and the state changes of a message's life. Knows no
// page and no connection; states are bound as values.
class MessageStore
{
public:
    // How the store reaches the database. Without it the statements run on
    // the user's connection, each prepared afresh, outside any batch.
    struct Access
    {
        std::function<bool(const QString &statement, const QVariantList &values,
                           const std::function<void(QSqlQuery &)> &read)>
            run;
        std::function<void()> batchWrites;
        std::function<void()> transaction;
        std::function<void()> commit;
        // Commits the open write batch at once.
        std::function<void()> flush;
    };

    // How far a received message got into the tables.
    enum class Received { Absent, Placeholder, Stored };

    void setAccess(Access access);

    // Empties the group tops and marks as failed the sends that did not
    // finish, except those still awaited. The tables are the schema's
    // (Data/schema.h), made when the database opened.
    void open(const QStringList &awaited);

    void addLog(const QString &userId, const QString &msgId, const QDateTime &time, const QString &content,
                const QString &subject, bool own, MessageState::State state, int msgType,
                const QString &receivers, const QString &attachments, int msgFlag, const QString &dataPath,
                int platform);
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
    // A favourite as the list shows it.
    struct CollectionRow
    {
        QString id;
        QString senderId;
        QString senderName;
        QString source;
        QDateTime created;
        QString content;
    };
    // The server's whole list: favourites it no longer names go, the others
    // keep their saved pictures.
    void replaceCollection(const QList<CollectionRow> &rows);
    // Every favourite, oldest first.
    QList<CollectionRow> collectionRows();
    // False when no favourite has that id.
    bool collectionContent(const QString &id, QString *content);
    QString collectionSavePath(const QString &id);
    void setCollectionSavePath(const QString &id, const QString &path);
    void removeCollection(const QString &id);
    void addApplicationLog(const QString &senderId, const QString &msgId, const QDateTime &time,
                           const QString &body, const QString &subject, const QString &receivers,
                           const QString &appKey);

    // A board's notices, newest first: Msg_ID, Send_Time, Msg_Content,
    // Msg_Subject, User_ID, Msg_State; at most rows of them. With a boundary
    // only those after it in that order (send time, then message id).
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

private:
    bool run(const QString &statement, const QVariantList &values,
             const std::function<void(QSqlQuery &)> &read = {});
    // Null texts are bound empty: NULL would never match "= ?" again.
    bool write(const QString &statement, QVariantList values);
    // Rows changed; 0 when the statement failed.
    int change(const QString &statement, const QVariantList &values);
    void batch();

    Access m_access;
};

#endif // MESSAGESTORE_H
