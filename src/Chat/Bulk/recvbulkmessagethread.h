#ifndef RECVBULKMESSAGETHREAD_H
#define RECVBULKMESSAGETHREAD_H

#include "Chat/Bulk/bulktransferthread.h"
#include "Network/fileserverlink.h"
#include "Network/chatfileinfo.h"

#include <QList>
#include <QString>

// Fetches the attachments of a bulk message from the login's file server
// into a folder, one after another. Every failure comes as error(), every
// stored file as down(); finished() ends each run. A refused file goes on
// with the next; a fault of the exchange or the disk stops the run.
class RecvBulkMessageThread : public BulkTransferThread
{
    Q_OBJECT

public:
    enum State { NotStarted = 0, ItemDone = 1, Failed = 2 };

    // The login's file server and site: the items' own server fields are
    // never contacted.
    RecvBulkMessageThread(const QString &host, quint16 port, const QString &siteId,
                          QObject *parent = nullptr);
    // A run still under way is cancelled and waited for.
    ~RecvBulkMessageThread() override;

    // Fetches the items into the folder saveDir (a trailing "/" or not);
    // each lands under its own base name, or a free variant of it. Nothing
    // starts for an empty list.
    void download(const QList<struct_DownInfo> &items, const QString &saveDir);

    quint64 getTotalsize() const;
    // Reports the per mille of m_doneSize against m_totalSize when it changed.
    void checkProgress();

    // Unpacks "<path>.zip" into the folder path, entry by entry checked,
    // and removes the zip; false when it is damaged or unsafe.
    static bool unZipDir(const QString &path);

    QList<struct_DownInfo> m_items;
    QString m_saveDir;
    QString m_targetPath; // of the current item
    QString m_currentGuid;
    quint64 m_received = 0; // data of the current item without a gap
    quint64 m_doneSize = 0;
    int m_state = NotStarted;
    bool m_folderMode = false; // every item is a zipped folder

    FileTransferTimeouts m_timeouts;

signals:
    void error(const QString &path, const QString &text);
    void down(const QString &path, const QString &fileId);

protected:
    void run() override;
};

#endif // RECVBULKMESSAGETHREAD_H
