#ifndef ATTACHMENTSTORE_H
#define ATTACHMENTSTORE_H

#include "tablestatements.h"

#include <QString>

// The files of messages (vel_Msg_Attach).
class AttachmentStore : public TableStatements
{
public:
    void addFileLog(const QString &fileName, quint64 size, const QString &msgId, const QString &localPath,
                    bool sentByUser);
    // The local file last recorded for a message; empty when there is none.
    QString attachmentPath(const QString &msgId);
    // Local_Path of a message's first row (of that name, when one is given);
    // empty when none.
    QString firstAttachmentPath(const QString &msgId, const QString &fileName = QString());
    // Local_Path and File_Name of a message's first row; false when none.
    bool attachmentFile(const QString &msgId, QString *localPath, QString *fileName);
};

#endif // ATTACHMENTSTORE_H
