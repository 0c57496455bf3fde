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
    // Joined to the ids as asked: the table compares them without case.
    static const QString statement = QStringLiteral("SELECT asked.column1 FROM (VALUES %1) AS asked WHERE EXISTS "
                                                    "(SELECT 1 FROM vel_Msg_MultiDevice WHERE Msg_ID = asked.column1)")
                                         .arg(chunkOf(QStringLiteral("(?)")));
    QSet<QString> found;
    for (int from = 0; from < msgIds.size(); from += LookupChunk) {
        run(statement, chunkValues(msgIds, from), [&found](QSqlQuery &query) {
            while (query.next())
                found.insert(query.value(0).toString());
        });
    }
    return found;
}
