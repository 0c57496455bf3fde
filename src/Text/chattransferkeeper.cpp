/*
 * Builds chat file transfers for the current file server and keeps those whose view has gone until
 * they end. host(), port() and siteId() feed createTransfer(). adopt() takes ownership and asks
 * for a cancel; finishAdopted() then runs from the thread's finished() signal or at once, hands
 * the transfer to recordReceived() and deletes it. A download that completed despite the cancel is
 * thus still logged and announced.
 */
#include "chattransferkeeper.h"

#include "Chat/chatmanager.h"
#include "Network/filesocketforchat.h"
#include "velapplication.h"

#include <QCoreApplication>
#include <QPointer>

ChatTransferKeeper::ChatTransferKeeper(QObject *parent)
    : QObject(parent)
{
}

ChatTransferKeeper *ChatTransferKeeper::instance()
{
    // The application object owns the keeper. Once it has deleted it, the QPointer reads null and
    // a later call makes a new keeper instead of returning a dangling pointer.
    static QPointer<ChatTransferKeeper> keeper;
    if (!keeper)
        keeper = new ChatTransferKeeper(QCoreApplication::instance());
    return keeper;
}

void ChatTransferKeeper::setEndpoint(const QString &host, quint16 port, const QString &siteId)
{
    m_endpointSet = true;
    m_host = host;
    m_port = port;
    m_siteId = siteId;
}

QString ChatTransferKeeper::host() const
{
    if (m_endpointSet || !VelApplication::instance())
        return m_host;
    return VelApplication::instance()->loginValues().fileServerHost;
}

quint16 ChatTransferKeeper::port() const
{
    if (m_endpointSet || !VelApplication::instance())
        return m_port;
    return VelApplication::instance()->loginValues().fileServerPort;
}

QString ChatTransferKeeper::siteId() const
{
    if (m_endpointSet || !VelApplication::instance())
        return m_siteId;
    return VelApplication::instance()->loginValues().siteId;
}

FileSocketForChat *ChatTransferKeeper::createTransfer(const QString &id, QObject *parent) const
{
    auto *transfer = new FileSocketForChat(id, host(), port());
    transfer->siteId = siteId();
    transfer->setParent(parent);
    return transfer;
}

void ChatTransferKeeper::recordReceived(const FileSocketForChat *transfer)
{
    // Uploads and downloads that were cancelled or failed leave no record.
    if (transfer->mode != FileSocketForChat::Download || transfer->transferState != FileSocketForChat::Done)
        return;
    const quint64 size = transfer->totalBytes;
    if (VelApplication *app = VelApplication::instance()) {
        if (ChatManager *chat = app->chatManager())
            chat->addFileLog(transfer->fileName, size, transfer->transferId, transfer->localPath, false);
    }
    emit fileReceived(transfer->fileName, size, transfer->transferId, transfer->localPath);
}

void ChatTransferKeeper::adopt(FileSocketForChat *transfer)
{
    // Dropping earlier connections first keeps a second adopt() of the same transfer from
    // connecting twice.
    transfer->disconnect(this);
    transfer->cancelRequested = true;
    transfer->setParent(this);
    connect(transfer, &QThread::finished, this, [this, transfer] { finishAdopted(transfer); });
    // A thread that ended before the connect, or was never started, sends no further finished(),
    // so it is settled here.
    if (transfer->isFinished() || !transfer->isRunning())
        finishAdopted(transfer);
}

void ChatTransferKeeper::finishAdopted(FileSocketForChat *transfer)
{
    // finished() may arrive once queued and once more from a direct check.
    if (transfer->parent() != this)
        return;
    // Without this parent a repeated call returns above, and adoptedCount() drops at once although
    // the deletion waits for the event loop.
    transfer->setParent(nullptr);
    transfer->disconnect(this);
    recordReceived(transfer);
    transfer->deleteLater();
}

int ChatTransferKeeper::adoptedCount() const
{
    return findChildren<FileSocketForChat *>(QString(), Qt::FindDirectChildrenOnly).size();
}
