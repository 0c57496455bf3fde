#ifndef PENDINGSEND_H
#define PENDINGSEND_H

#include <QDateTime>
#include <QMetaType>
#include <QString>

// A one-to-one or group message on the wire that the server has not yet
// acknowledged.
struct PendingSend
{
    QDateTime sentAt;
    QString peerName; // empty for a group message
    QString body;
    QString subject;
    QString chatId; // the receiving user or the group
    bool isGroup = false;
    int msgFlag = 0; // as sent, for a send again after a lost line
};

Q_DECLARE_METATYPE(PendingSend)

#endif // PENDINGSEND_H
