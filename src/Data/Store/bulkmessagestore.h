#ifndef BULKMESSAGESTORE_H
#define BULKMESSAGESTORE_H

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
};

// Bulk messages (vel_Msg_Bulk).
class BulkMessageStore : public TableStatements
{
public:
    void addBulkLog(const QString &userId, const QString &msgId, const QDateTime &time, const QString &content,
                    const QString &subject, bool own, MessageState::State state, const QString &receivers,
                    const QString &attachments, int msgFlag, const QString &dataPath);
    void fillBulkRow(const QString &msgId, const QString &body, const QString &receivers, const QString &attachments);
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

    // The row's fields from a query that selected Send_Time, Msg_Content,
    // Msg_Subject, User_ID, Receive_Id, Attachments, DataPath, Msg_State.
    static BulkRow readRow(const QSqlQuery &query);
};

#endif // BULKMESSAGESTORE_H
