/*
 * Records how a transfer run ended and announces it with one signal. A run hands its result to
 * end(), which picks the state and the signal; the destructor asks the run to stop and waits for
 * it.
 */
#include "signallingtransferthread.h"

SignallingTransferThread::SignallingTransferThread(const QString &host, quint16 port, QObject *owner,
                                                   State initial)
    : state(initial)
    , m_hostName(host)
    , m_port(port)
{
    FileServerLink::followOwner(this, owner, &cancelRequested);
}

SignallingTransferThread::~SignallingTransferThread()
{
    cancelRequested = true;
    wait();
}

void SignallingTransferThread::fail(const QString &path, const QString &text)
{
    // Stored before the signal, so a directly connected slot already reads the final state.
    state = Failed;
    emit error(path, text);
}

void SignallingTransferThread::cancel()
{
    state = Cancelled;
    emit sgncancel();
}

void SignallingTransferThread::end(const TransferEnding &ending, const QString &path, const QString &fileId)
{
    switch (ending.kind) {
    case TransferEnding::Succeeded:
        state = Done;
        emit down(path, fileId);
        break;
    case TransferEnding::Cancelled:
        cancel();
        break;
    case TransferEnding::Failed:
        fail(path, ending.text);
        break;
    }
}
