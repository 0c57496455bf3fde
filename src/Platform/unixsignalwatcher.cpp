/*
 * Carries signals from a handler into the event loop through a socket pair shared by the whole
 * process. The constructor sets up the pair and its notifier before the handlers, so an early
 * signal waits there to be read. The destructor restores the default actions first, then closes
 * the pair.
 */
#include "unixsignalwatcher.h"

#include <QSocketNotifier>

#include <csignal>
#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// [0] written by the handler, [1] read by the notifier.
int s_pipe[2] = {-1, -1};

void onSignal(int number)
{
    // write() can change errno under the code that the signal interrupted.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    // A full pipe drops the byte: the signals still waiting are enough.
    const ssize_t written = ::write(s_pipe[0], &byte, 1);
    Q_UNUSED(written)
    errno = saved;
}

} // namespace

UnixSignalWatcher::UnixSignalWatcher(const QVector<int> &numbers, QObject *parent)
    : QObject(parent)
    , m_numbers(numbers)
{
    // While another watcher holds the pair, this one gets no notifier, so its destructor leaves
    // that pair alone.
    if (s_pipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, s_pipe) != 0)
        return;
    ::fcntl(s_pipe[0], F_SETFL, ::fcntl(s_pipe[0], F_GETFL) | O_NONBLOCK);
    ::fcntl(s_pipe[1], F_SETFL, ::fcntl(s_pipe[1], F_GETFL) | O_NONBLOCK);
    m_notifier = std::make_unique<QSocketNotifier>(s_pipe[1], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &UnixSignalWatcher::readPipe);

    m_watching = true;
    for (int number : qAsConst(m_numbers)) {
        struct sigaction action = {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        if (::sigaction(number, &action, nullptr) != 0)
            m_watching = false;
    }
}

UnixSignalWatcher::~UnixSignalWatcher()
{
    if (!m_notifier)
        return;
    for (int number : qAsConst(m_numbers))
        std::signal(number, SIG_DFL);
    // The notifier goes before the descriptor it watches.
    m_notifier.reset();
    ::close(s_pipe[0]);
    ::close(s_pipe[1]);
    s_pipe[0] = s_pipe[1] = -1;
}

void UnixSignalWatcher::readPipe()
{
    unsigned char byte = 0;
    // The non-blocking read ends the loop once the pair is empty; three waiting bytes give three
    // emissions in one call.
    while (::read(s_pipe[1], &byte, 1) == 1)
        emit signalled(byte);
}
