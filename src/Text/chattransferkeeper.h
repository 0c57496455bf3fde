#ifndef CHATTRANSFERKEEPER_H
#define CHATTRANSFERKEEPER_H

#include <QObject>
#include <QString>

class FileSocketForChat;

// Where the chat file transfers of the message views go, and who looks after
// a transfer once its view has gone: a closing view must neither abort a
// running thread nor leave it without an owner, and a download that still
// completes is recorded like any other.
class ChatTransferKeeper : public QObject
{
    Q_OBJECT

public:
    static ChatTransferKeeper *instance();

    // The file server of the login, unless one is set here.
    void setEndpoint(const QString &host, quint16 port, const QString &siteId);
    QString host() const;
    quint16 port() const;
    QString siteId() const;

    // A new transfer to the file server, not started.
    FileSocketForChat *createTransfer(const QString &id, QObject *parent) const;

    // Records the file of a download that ended done as a received attachment.
    void recordReceived(const FileSocketForChat *transfer);

    // Cancels the transfer, keeps it until its thread is over, records a
    // completed download and deletes it.
    void adopt(FileSocketForChat *transfer);
    int adoptedCount() const;

signals:
    void fileReceived(const QString &fileName, quint64 size, const QString &msgId, const QString &localPath);

private:
    explicit ChatTransferKeeper(QObject *parent);
    void finishAdopted(FileSocketForChat *transfer);

    bool m_endpointSet = false;
    QString m_host;
    quint16 m_port = 0;
    QString m_siteId;
};

#endif // CHATTRANSFERKEEPER_H
