/*
 * Logs messages of the user's other devices in vel_Msg_MultiDevice and answers which message ids
 * are already there. Adding calls batch() before its write and doesn't look for the same id, so
 * where duplicates matter contains, or containing for a whole list, must be asked first.
 */
#include "multidevicestore.h"

#include "storedtime.h"

#include <QSqlQuery>
#include <QVariant>

void MultiDeviceStore::addMultiDeviceLog(const QString &msgId, int platform, const QDateTime &time,
                                         const QString &content, const QString &dataPath, bool own,
                                         const QString &folderName)
{
    batch();
    write(QStringLiteral("INSERT INTO vel_Msg_MultiDevice (Msg_ID, PlatForm, Send_Time, Msg_Content, "
                         "DataPath, Msg_Sender, Folder_Name) VALUES (?, ?, ?, ?, ?, ?, ?)"),
          {msgId, platform, StoredTime::text(time), content, dataPath, boolText(own), folderName});
}

bool MultiDeviceStore::contains(const QString &msgId)
{
    return exists(QStringLiteral("SELECT 1 FROM vel_Msg_MultiDevice WHERE Msg_ID = ? LIMIT 1"), {msgId});
}

QSet<QString> MultiDeviceStore::containing(const QStringList &msgIds)
{
    return heldIds(QStringLiteral("vel_Msg_MultiDevice"), msgIds);
}
