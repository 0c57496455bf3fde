#ifndef BULKMESSAGESTORE_H
#define BULKMESSAGESTORE_H

#include "Network/bulkbody.h"
#include "tablestatements.h"
#include "Network/messagestate.h"

#include <QDateTime>
#include <QString>

#include <memory>

class QSqlQuery;
class StoredPrefix;

// A bulk message's stored fields.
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
    int droppedFiles = 0; // files the body named past those it keeps
};

// Bulk messages (vel_Msg_Bulk).
class BulkMessageStore : public TableStatements
{
public:
    void addBulkLog(const QString &userId, const QString &msgId, const QDateTime &time, const QString &content,
                    const QString &subject, bool own, MessageState::State state, const QString &receivers,
                    const QString &attachments, int msgFlag, const QString &dataPath);
    // droppedFiles: files cut from the body before it came here.
    void fillBulkRow(const QString &msgId, const QString &body, const QString &receivers, const QString &attachments,
                     int droppedFiles);
    // False when the table has no row of that id.
    bool bulkRow(const QString &msgId, BulkRow *row);
    // Whether a row of that id is there, and still without its body.
    bool receivedRow(const QString &msgId, bool *placeholder);
    void markRead(const QString &msgId);
    void removeOwn(const QString &msgId);

    // A message's attachment list ('|'-separated) and receiver list (';'- or
    // '|'-separated) as kept: the first entries up to their bounds, an entry
    // longer than any of ours left out. Stored and read back through here.
    static QString boundedAttachments(const QString &text);
    static QString boundedReceivers(const QString &text);

    // A body as kept: its first files and pictures (BulkBody::firstFiles),
    // then its text and the rest as any body's (BoundedBody, bulk shape).
    static BulkBody::Kept boundedBody(const QString &content);
    // The body stored in that row of the reader's table, read no further
    // than FieldBounds::StoredBulkRead and cut as it is kept; *changed when
    // that is not what is stored and the row is one to write back (not one
    // longer than the bound). Empty for a row of -1.
    static BulkBody::Kept storedBody(StoredPrefix &reader, qint64 row, bool *changed);

    // The fields but the body from a query that selected Send_Time, the
    // body's row (unused here), Msg_Subject, User_ID, Receive_Id,
    // Attachments, DataPath, Msg_State.
    static BulkRow readRow(const QSqlQuery &query);
    // The row the statement finds for msgId (its columns as above, the
    // body's rowid second, -1 for a body that is no text, and Dropped_Files
    // ninth), its body read from table through storedBody.
    bool readRow(const QString &statement, const QString &msgId, const char *table, BulkRow *row, bool *changed);

private:
    std::unique_ptr<StoredPrefix> prefixReader(const char *table) const;
};

#endif // BULKMESSAGESTORE_H
