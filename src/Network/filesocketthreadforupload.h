#ifndef FILESOCKETTHREADFORUPLOAD_H
#define FILESOCKETTHREADFORUPLOAD_H

#include "signallingtransferthread.h"

#include <QString>

#include <atomic>

// Uploads one file or one zipped folder to the file server in its own
// thread and says how it went through exactly one of down(), error() or
// sgncancel().
class FileSocketThreadForUpLoad : public SignallingTransferThread
{
    Q_OBJECT

public:
    FileSocketThreadForUpLoad(const QString &host, quint16 port, QObject *owner = nullptr);

    // Set by the owner before upload(): the id offered for the file; a new
    // one when empty.
    QString offeredId;
    QString serverGuid;
    std::atomic<qint64> totalBytes{-1};

    // The name the file is offered under: the file's whole name, or the
    // folder's own name.
    static QString offerName(const QString &path);

public slots:
    void upload(const QString &path);
    void socketError();

protected:
    void run() override;

private:
    QString m_localPath;
};

#endif // FILESOCKETTHREADFORUPLOAD_H
