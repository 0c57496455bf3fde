/*
 * Creates chat file transfers aimed at a file server and looks after those whose view has closed
 * until their threads end. A view obtains a transfer from a create function and gives it up
 * through the matching release function, which passes it to adopt() when there is a keeper.
 * Adopted threads become the keeper's children. A chat transfer then ends in finishAdopted(),
 * which announces a completed download, while a view's own download only deletes itself.
 */
#include "chattransferkeeper.h"

#include "Network/filesocketforchat.h"
#include "Network/filesocketthreadfordownload.h"
#include "Network/loginvalues.h"
#include "Network/chatfileinfo.h"

// Only a reference to login is kept, so it must outlive the keeper.
ChatTransferKeeper::ChatTransferKeeper(const LoginValues &login, QObject *parent)
    : QObject(parent)
    , m_login(login)
{
}

void ChatTransferKeeper::setEndpoint(const QString &host, quint16 port, const QString &siteId)
{
    // The flag decides, not the values: an empty host set here still replaces the login's.
    m_endpointSet = true;
    m_host = host;
    m_port = port;
    m_siteId = siteId;
}

QString ChatTransferKeeper::host() const
{
    if (m_endpointSet)
        return m_host;
    return m_login.fileServerHost;
}

quint16 ChatTransferKeeper::port() const
{
    if (m_endpointSet)
        return m_port;
    return m_login.fileServerPort;
}

QString ChatTransferKeeper::siteId() const
{
    if (m_endpointSet)
        return m_siteId;
    return m_login.siteId;
}

MessageFileServer ChatTransferKeeper::serverFor(const QString &fshost) const
{
    MessageFileServer own;
    own.host = host();
    own.port = port();
    return MessageFileServer::choose(fshost, own, m_login.fileServers);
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
    // Uploads and downloads that did not end in Done are passed over without a signal.
    if (transfer->mode != FileSocketForChat::Download || transfer->transferState != FileSocketForChat::Done)
        return;
    emit fileReceived(transfer->fileName, transfer->totalBytes, transfer->transferId, transfer->localPath);
}

void ChatTransferKeeper::adopt(FileSocketForChat *transfer)
{
    transfer->disconnect(this);
    transfer->cancelRequested = true;
    // Takes the transfer from its view, whose destruction would delete it with its thread running.
    // The parent is also the mark finishAdopted() checks.
    transfer->setParent(this);
    connect(transfer, &QThread::finished, this, [this, transfer] { finishAdopted(transfer); });
    // Checked after connecting, so a thread ending in between is not missed; one that never
    // started sends no finished() at all.
    if (transfer->isFinished() || !transfer->isRunning())
        finishAdopted(transfer);
}

void ChatTransferKeeper::adopt(SignallingTransferThread *download)
{
    download->cancelRequested = true;
    // A child until it is gone: a keeper that goes first ends it with itself.
    download->setParent(this);
    // createViewDownload() may have made this very connection already; the unique type refuses a
    // second one.
    connect(download, &QThread::finished, download, &QObject::deleteLater, Qt::UniqueConnection);
    if (download->isFinished() || !download->isRunning())
        download->deleteLater();
}

void ChatTransferKeeper::finishAdopted(FileSocketForChat *transfer)
{
    // finished() may arrive once queued and once more from a direct check.
    if (transfer->parent() != this)
        return;
    // Clearing the parent first makes a second call return at the check above.
    transfer->setParent(nullptr);
    transfer->disconnect(this);
    recordReceived(transfer);
    transfer->deleteLater();
}

FileSocketForChat *createChatTransfer(const ChatTransferKeeper *keeper, const QString &id, QObject *parent)
{
    if (keeper)
        return keeper->createTransfer(id, parent);
    // An empty host and port 0 stay until the caller fills them in, as createCardDownload() does.
    auto *transfer = new FileSocketForChat(id, QString(), 0);
    transfer->setParent(parent);
    return transfer;
}

FileSocketForChat *createCardDownload(const ChatTransferKeeper *keeper, const struct_DownInfo &info,
                                      QObject *parent)
{
    FileSocketForChat *transfer = createChatTransfer(keeper, info.msgId, parent);
    const MessageFileServer server =
        keeper ? keeper->serverFor(QStringLiteral("%1:%2").arg(info.ip).arg(info.port)) : MessageFileServer();
    transfer->hostName = server.host;
    transfer->port = server.port;
    // A folder or a size of 0 leaves expectedBytes at its default.
    if (!info.isFolder && info.size > 0)
        transfer->expectedBytes = qint64(info.size);
    return transfer;
}

void releaseChatTransfer(ChatTransferKeeper *keeper, FileSocketForChat *transfer)
{
    if (keeper) {
        keeper->adopt(transfer);
        return;
    }
    transfer->cancelRequested = true;
    // Without this the closing view would delete its child while the thread runs.
    transfer->setParent(nullptr);
    QObject::connect(transfer, &QThread::finished, transfer, &QObject::deleteLater);
    if (transfer->isFinished() || !transfer->isRunning())
        transfer->deleteLater();
}

FileSocketThreadForDownload *createViewDownload(const QString &host, quint16 port, const QString &siteId)
{
    auto *download = new FileSocketThreadForDownload(host, port);
    download->siteId = siteId;
    QObject::connect(download, &QThread::finished, download, &QObject::deleteLater, Qt::UniqueConnection);
    return download;
}

void releaseViewDownload(ChatTransferKeeper *keeper, SignallingTransferThread *download)
{
    if (keeper) {
        keeper->adopt(download);
        return;
    }
    download->cancelRequested = true;
    // A running download is deleted through the connection from createViewDownload(); only one
    // that is not running needs it here.
    if (download->isFinished() || !download->isRunning())
        download->deleteLater();
}

int ChatTransferKeeper::adoptedCount() const
{
    // A finished chat transfer leaves the count at once, a view's download only when it is
    // actually deleted.
    return findChildren<QThread *>(QString(), Qt::FindDirectChildrenOnly).size();
}
