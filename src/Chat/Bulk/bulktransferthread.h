#ifndef BULKTRANSFERTHREAD_H
#define BULKTRANSFERTHREAD_H

#include <QString>
#include <QThread>

#include <atomic>

// What a bulk message's upload and download threads share: the login's file
// server and site they talk to, the cancel flag and the per mille they report.
class BulkTransferThread : public QThread
{
    Q_OBJECT

public:
    BulkTransferThread(const QString &host, quint16 port, const QString &siteId, QObject *parent = nullptr);

    QString host() const { return m_host; }
    quint16 port() const { return m_port; }

    quint64 m_totalSize = 0; // 0 reports no progress
    uint m_lastPermille = 0;

signals:
    void fileUploaded(uint permille);

protected:
    // Cancels a run still under way and waits for it; each thread's own
    // destructor calls it, while the members its run uses are still there.
    void stop();
    // Reports the per mille of done against m_totalSize when it changed.
    void reportProgress(quint64 done);

    const QString m_host;
    const quint16 m_port;
    const QString m_siteId;
    std::atomic<bool> m_cancel{false};
};

#endif // BULKTRANSFERTHREAD_H
