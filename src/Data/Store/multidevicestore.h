#ifndef MULTIDEVICESTORE_H
#define MULTIDEVICESTORE_H

#include "tablestatements.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

// What the user's other devices sent (vel_Msg_MultiDevice).
class MultiDeviceStore : public TableStatements
{
public:
    void addMultiDeviceLog(const QString &msgId, int platform, const QDateTime &time, const QString &content,
                           const QString &dataPath, bool own, const QString &folderName);
    bool contains(const QString &msgId);
    // Of msgIds, those the table holds (as asked), a statement per LookupChunk.
    QSet<QString> containing(const QStringList &msgIds);
};

#endif // MULTIDEVICESTORE_H
