/*
 * Holds the cancelling and progress reporting common to bulk transfer threads.
 */
#include "bulktransferthread.h"

#include "Network/transferpermille.h"

BulkTransferThread::BulkTransferThread(const QString &host, quint16 port, const QString &siteId,
                                       QObject *parent)
    : QThread(parent)
    , m_host(host)
    , m_port(port)
    , m_siteId(siteId)
{
}

void BulkTransferThread::stop()
{
    // The flag must be set before wait(), which would otherwise sit out the whole transfer.
    m_cancel = true;
    wait();
}

void BulkTransferThread::reportProgress(quint64 done)
{
    if (advancePermille(done, m_totalSize, m_lastPermille))
        emit fileUploaded(m_lastPermille);
}
