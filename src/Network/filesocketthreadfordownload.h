#ifndef FILESOCKETTHREADFORDOWNLOAD_H
#define FILESOCKETTHREADFORDOWNLOAD_H

#include "signallingtransferthread.h"

#include <QString>
#include <QStringList>

// Fetches one stored file (or a zipped folder, unpacked on arrival) from the
// file server into a path, in its own thread, and says how it went through
// exactly one of down(), error() or sgncancel().
class FileSocketThreadForDownload : public SignallingTransferThread
{
    Q_OBJECT

public:
    FileSocketThreadForDownload(const QString &host, quint16 port, QObject *owner = nullptr);

    void download(const QString &fileId, const QString &savePath);

    // Set by the owner before download().
    qint64 expectedSize = -1; // the size the message announced, -1 when unknown
    qint64 maximumSize = -1;  // a larger file is refused before its data, -1 for any size
    bool isFolder = false;

    // Owner data, carried for the owner's slots and never read here.
    QString fileName;
    quint64 fileSize = 0;
    QString messageId;
    int ownerKind = 0;
    QStringList ownerTexts;

protected:
    void run() override;

private:
    QString m_fileId;
    QString m_savePath;
};

#endif // FILESOCKETTHREADFORDOWNLOAD_H
