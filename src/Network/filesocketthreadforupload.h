#ifndef FILESOCKETTHREADFORUPLOAD_H
#define FILESOCKETTHREADFORUPLOAD_H

#include "fileserverlink.h"

#include <QString>
#include <QThread>

#include <atomic>

// Uploads one file or one zipped folder to the file server in its own
// thread and says how it went through exactly one of down(), error() or
// sgncancel().
class FileSocketThreadForUpLoad : public QThread
{
    Q_OBJECT

public:
    enum State { Cancelled = 0, Done = 1, Failed = 2 };

    // The owner's end cancels the upload; the object then deletes itself
    // once its run is over.
    FileSocketThreadForUpLoad(const QString &host, quint16 port, QObject *owner = nullptr);
    ~FileSocketThreadForUpLoad() override;

    // Set by the owner before upload().
    QString siteId;
    // The id offered for the file; a new one when empty.
    QString offeredId;
    FileTransferTimeouts timeouts;
    std::atomic<bool> cancelRequested{false};

    int state = Failed;
    QString serverGuid;
    std::atomic<qint64> totalBytes{-1};
    std::atomic<quint64> doneBytes{0};

    // The name the file is offered under: the file's whole name, or the
    // folder's own name.
    static QString offerName(const QString &path);

public slots:
    void upload(const QString &path);
    void socketError();

signals:
    void sgncancel();
    void error(const QString &localPath, const QString &text);
    void down(const QString &localPath, const QString &fileId);

protected:
    void run() override;

private:
    void fail(const QString &text);

    QString m_hostName;
    quint16 m_port;
    QString m_localPath;
};

#endif // FILESOCKETTHREADFORUPLOAD_H
