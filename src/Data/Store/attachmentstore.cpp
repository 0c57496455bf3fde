/*
 * Logs a row for each file of a message and looks up where a file lies on disk. Adding never
 * checks for an earlier row, so one message may have several, and each lookup decides for itself
 * which of them counts.
 */
#include "attachmentstore.h"

#include <QSqlQuery>
#include <QVariant>

void AttachmentStore::addFileLog(const QString &fileName, quint64 size, const QString &msgId, const QString &localPath,
                                 bool sentByUser)
{
    batch();
    // SQLite integers are signed 64-bit, hence the cast of the size. File_Source is 0 for a file
    // the user sent, 1 for any other.
    write(QStringLiteral("INSERT INTO vel_Msg_Attach (File_Name, File_Size, MSG_ID, Local_Path, "
                         "File_Source) VALUES (?, ?, ?, ?, ?)"),
          {fileName, qint64(size), msgId, localPath, sentByUser ? 0 : 1});
}

QString AttachmentStore::attachmentPath(const QString &msgId)
{
    QString path;
    // Rows without a path are passed over: of rowids 3 '/a', 7 '/b' and 9 '', the result is '/b'.
    run(QStringLiteral("SELECT Local_Path FROM vel_Msg_Attach WHERE MSG_ID = ? AND Local_Path <> '' "
                       "ORDER BY rowid DESC LIMIT 1"),
        {msgId}, [&path](QSqlQuery &query) {
            if (query.next())
                path = query.value(0).toString();
        });
    return path;
}

QString AttachmentStore::firstAttachmentPath(const QString &msgId, const QString &fileName)
{
    QString path;
    const auto read = [&path](QSqlQuery &query) {
        if (query.next())
            path = query.value(0).toString();
    };
    // A row without a path counts here, unlike in attachmentPath, so an empty result does not
    // prove that no row exists.
    if (fileName.isEmpty())
        run(QStringLiteral("SELECT Local_Path FROM vel_Msg_Attach WHERE MSG_ID = ?"), {msgId}, read);
    else
        run(QStringLiteral("SELECT Local_Path FROM vel_Msg_Attach WHERE MSG_ID = ? AND File_Name = ?"),
            {msgId, fileName}, read);
    return path;
}

bool AttachmentStore::attachmentFile(const QString &msgId, QString *localPath, QString *fileName)
{
    bool found = false;
    run(QStringLiteral("SELECT Local_Path, File_Name FROM vel_Msg_Attach WHERE MSG_ID = ?"), {msgId},
        [&](QSqlQuery &query) {
            // Without a row both outputs keep what they held, so callers must go by the result.
            if (!(found = query.next()))
                return;
            *localPath = query.value(0).toString();
            *fileName = query.value(1).toString();
        });
    return found;
}
