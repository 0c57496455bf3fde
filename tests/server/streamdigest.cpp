/*
 * Feeds pieces to an MD5 hash on a worker thread. Callers queue pieces or raise a flag under
 * m_mutex, and run answers by emptying the queue or clearing the flag. Both sides wait on the one
 * condition variable, so each change wakes all waiters, and each waiter checks its own condition
 * again.
 */
#include "streamdigest.h"

#include <QCryptographicHash>

namespace {

constexpr size_t MaxWaiting = 8;

} // namespace

// The thread may run before the constructor ends; m_thread is declared last so that everything run
// uses already exists.
StreamDigest::StreamDigest()
    : m_thread([this] { run(); })
{
}

// Pieces still waiting are dropped, and the join keeps the members alive until run has returned.
StreamDigest::~StreamDigest()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void StreamDigest::reset()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_restart = true;
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return !m_restart; });
}

void StreamDigest::add(const QByteArray &piece)
{
    if (piece.isEmpty())
        return;
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_pieces.size() < MaxWaiting; });
    m_pieces.push_back(piece);
    m_changed.notify_all();
}

QByteArray StreamDigest::hexResult()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_wantResult = true;
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return !m_wantResult; });
    return m_result;
}

void StreamDigest::run()
{
    QCryptographicHash hash(QCryptographicHash::Md5);
    std::unique_lock<std::mutex> lock(m_mutex);
    while (true) {
        m_changed.wait(lock, [this] { return m_stop || m_restart || m_wantResult || !m_pieces.empty(); });
        if (m_stop)
            return;
        // Pieces first: a reset or a result covers everything given before it.
        if (!m_pieces.empty()) {
            // The piece is copied out so that hashing can run unlocked while add queues more.
            const QByteArray piece = m_pieces.front();
            m_pieces.pop_front();
            m_changed.notify_all();
            lock.unlock();
            hash.addData(piece);
            lock.lock();
            continue;
        }
        // With both flags set, the restart goes first and the result is that of an empty stream.
        if (m_restart) {
            hash.reset();
            m_restart = false;
        }
        if (m_wantResult) {
            m_result = hash.result().toHex();
            m_wantResult = false;
        }
        m_changed.notify_all();
    }
}
