#ifndef SENDBULKMESSAGETHREAD_H
#define SENDBULKMESSAGETHREAD_H

#include "Chat/Bulk/bulktransferthread.h"
#include "Network/fileserverlink.h"
#include "Network/imageinfo.h"

#include <QList>
#include <QString>
#include <QStringList>

// Puts the pictures and attached files of one bulk message on the login's
// file server, one connection per run, before the message itself is sent.
// The owner fills the inputs, connects fileUploaded() and finished(), calls
// upload() (or start()) and reads succeeded() once finished() has come.
class SendBulkMessageThread : public BulkTransferThread
{
    Q_OBJECT

public:
    // The login's file server and site: the only server this thread talks to.
    SendBulkMessageThread(const QString &host, quint16 port, const QString &siteId,
                          QObject *parent = nullptr);
    // A run still under way is cancelled and waited for.
    ~SendBulkMessageThread() override;

    // Bytes the next run sends, for m_totalSize: every item whose guid is
    // not yet uploaded; a missing file or a folder counts 0.
    quint64 getTotalsize() const;
    // Reports the per mille of m_sentSize against m_totalSize when it changed.
    void checkProgress();
    // The next run's items, with the total it reports progress against.
    void setItems(const QStringList &filePaths, const QStringList &fileGuids, const QList<ImageInfo> &images);
    bool succeeded() const { return m_success; }
    const QString &error() const { return m_error; }

    // Inputs, set before the start.
    QList<ImageInfo> m_images;
    QStringList m_filePaths;
    QStringList m_fileGuids; // same index as m_filePaths
    // Guids the server holds; kept from run to run, never offered again.
    QStringList m_uploadedGuids;

    // Results, read after finished().
    quint64 m_sentSize = 0;
    // True only when every item is stored on the server.
    bool m_success = false;
    // Why the run failed (connection, refusal, unreadable file), for the log.
    QString m_error;

    // A busy file server may take long to take the connection; a bulk send
    // fails whole without it, so the thread waits as long as for a reply.
    FileTransferTimeouts m_timeouts{30000, 30000, 30000, 30000};
    int m_chunkSize = 8192;

public slots:
    // Starts the run on a dispatcher that does not wake per packet.
    void upload();

protected:
    void run() override;
};

#endif // SENDBULKMESSAGETHREAD_H
