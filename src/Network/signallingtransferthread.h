#ifndef SIGNALLINGTRANSFERTHREAD_H
#define SIGNALLINGTRANSFERTHREAD_H

#include "fileserverlink.h"
#include "transferending.h"

#include <QString>
#include <QThread>

#include <atomic>

// The base of the transfer threads that say how a run went through exactly
// one of down(), error() or sgncancel(), emitted from the thread.
class SignallingTransferThread : public QThread
{
    Q_OBJECT

public:
    enum State { Cancelled = 0, Done = 1, Failed = 2 };

    ~SignallingTransferThread() override;

    QString hostName() const { return m_hostName; }
    quint16 port() const { return m_port; }

    // Set by the owner before the run.
    QString siteId;
    FileTransferTimeouts timeouts;
    std::atomic<bool> cancelRequested{false};
    int state = Cancelled;
    std::atomic<quint64> doneBytes{0};

signals:
    void sgncancel();
    void error(const QString &path, const QString &text);
    void down(const QString &path, const QString &fileId);

protected:
    // The owner's end cancels the transfer; the object then deletes itself
    // once its run is over.
    SignallingTransferThread(const QString &host, quint16 port, QObject *owner, State initial);

    void fail(const QString &path, const QString &text);
    void cancel();
    void end(const TransferEnding &ending, const QString &path, const QString &fileId);

    QString m_hostName;
    quint16 m_port;
};

#endif // SIGNALLINGTRANSFERTHREAD_H
