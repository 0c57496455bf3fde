#ifndef CHATTRANSFERKEEPER_H
#define CHATTRANSFERKEEPER_H

#include "Network/messagefileserver.h"

#include <QObject>
#include <QString>

class FileSocketForChat;
class FileSocketThreadForDownload;
class SignallingTransferThread;
struct LoginValues;
struct struct_DownInfo;

// Where the chat file transfers of the message views go, and who looks after
// a transfer once its view has gone: a closing view must neither abort a
// running thread nor leave it without an owner, and a download that still
// completes is recorded like any other. The chat side owns the one keeper
// and hands it to its views.
class ChatTransferKeeper : public QObject
{
    Q_OBJECT

public:
    // The file server is the login's (read at each use), unless one is set here.
    explicit ChatTransferKeeper(const LoginValues &login, QObject *parent = nullptr);

    void setEndpoint(const QString &host, quint16 port, const QString &siteId);
    QString host() const;
    quint16 port() const;
    QString siteId() const;
    // The file server of a message's "fshost": one the login announced, or
    // the keeper's own.
    MessageFileServer serverFor(const QString &fshost) const;

    // A new transfer to the file server, not started.
    FileSocketForChat *createTransfer(const QString &id, QObject *parent) const;

    // Announces the file of a download that ended done, so that it is
    // recorded as a received attachment.
    void recordReceived(const FileSocketForChat *transfer);

    // Cancels the transfer, keeps it until its thread is over, records a
    // completed download and deletes it.
    void adopt(FileSocketForChat *transfer);
    // Cancels a view's own download and keeps it until its thread is over;
    // it then deletes itself.
    void adopt(SignallingTransferThread *download);
    int adoptedCount() const;

signals:
    void fileReceived(const QString &fileName, quint64 size, const QString &msgId, const QString &localPath);

private:
    void finishAdopted(FileSocketForChat *transfer);

    const LoginValues &m_login;
    bool m_endpointSet = false;
    QString m_host;
    quint16 m_port = 0;
    QString m_siteId;
};

// A transfer to the keeper's file server, or to none without a keeper.
FileSocketForChat *createChatTransfer(const ChatTransferKeeper *keeper, const QString &id, QObject *parent);
// The same for a file card's download, not started: the card's server goes
// through the keeper's rule (a link is no better than a message), and a
// file's size is what the card promised.
FileSocketForChat *createCardDownload(const ChatTransferKeeper *keeper, const struct_DownInfo &info,
                                      QObject *parent);
// Hands a transfer its view leaves to the keeper; without one the transfer
// is cancelled and deletes itself once its thread is over.
void releaseChatTransfer(ChatTransferKeeper *keeper, FileSocketForChat *transfer);

// A view's own download (a clip, a picture), not started. It deletes itself
// once its thread is over, so its view never waits for it; a view that goes
// first hands it on with releaseViewDownload().
FileSocketThreadForDownload *createViewDownload(const QString &host, quint16 port, const QString &siteId);
// Hands a download its view leaves to the keeper; without one it is
// cancelled and deletes itself once its thread is over.
void releaseViewDownload(ChatTransferKeeper *keeper, SignallingTransferThread *download);

#endif // CHATTRANSFERKEEPER_H
