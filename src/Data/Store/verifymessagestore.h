#ifndef VERIFYMESSAGESTORE_H
#define VERIFYMESSAGESTORE_H

#include "tablestatements.h"

#include <QList>
#include <QString>

// Friend and group verification entries (vel_Msg_Verify).
class VerifyMessageStore : public TableStatements
{
public:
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
    // Requests of that kind still new.
    int unreadCount(int kind);
};

#endif // VERIFYMESSAGESTORE_H
