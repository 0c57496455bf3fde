#ifndef STREAMDIGEST_H
#define STREAMDIGEST_H

#include <QByteArray>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

// The MD5 digest of a stream of pieces, worked out on a thread of its own so
// that checking an upload runs beside receiving it. A few pieces may wait;
// beyond that add() waits, so memory stays small however fast data comes.
class StreamDigest
{
public:
    StreamDigest();
    ~StreamDigest();
    StreamDigest(const StreamDigest &) = delete;
    StreamDigest &operator=(const StreamDigest &) = delete;

    // Starts a new digest once the pieces given so far are done.
    void reset();
    void add(const QByteArray &piece);
    // Lower-case hexadecimal, once every piece given is in.
    QByteArray hexResult();

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<QByteArray> m_pieces;
    bool m_stop = false;
    bool m_restart = false;
    bool m_wantResult = false;
    QByteArray m_result;
    std::thread m_thread;
};

#endif // STREAMDIGEST_H
