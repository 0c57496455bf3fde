#ifndef BULKMESSAGESTORE_H
#define BULKMESSAGESTORE_H

#include "bulkbody.h"
#include "tablestatements.h"
#include "Network/messagestate.h"

#include <QDateTime>
#include <QString>

class QSqlQuery;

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

    // A body as kept: its first files and pictures (BulkBody::firstFiles).
    static BulkBody::Kept boundedBody(const QString &content);

    // The row's fields from a query that selected Send_Time, Msg_Content (as
    // text or as its bytes), Msg_Subject, User_ID, Receive_Id, Attachments,
    // DataPath, Msg_State; the body cut as it is kept.
    static BulkRow readRow(const QSqlQuery &query);
};

#endif // BULKMESSAGESTORE_H
