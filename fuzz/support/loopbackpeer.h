#ifndef LOOPBACKPEER_H
#define LOOPBACKPEER_H

#include <QByteArray>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace Fuzz {

// A server on 127.0.0.1 that answers the next connection with fixed bytes,
// ends its side, and reads whatever the client sends until the client closes.
// Lives as long as the process.
class LoopbackPeer
{
public:
    LoopbackPeer()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(m_listener, 4);
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
        // One thread for the whole run: a thread per input costs more than the input.
        m_thread = std::thread([this] { serve(); });
        m_thread.detach();
    }

    quint16 port() const { return m_port; }

    void answerNext(const QByteArray &bytes)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_answer = bytes;
        m_pending = true;
        m_changed.notify_all();
    }

    // After the client has closed its end.
    void finish()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_pending; });
    }

private:
    void serve()
    {
        for (;;) {
            QByteArray bytes;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_changed.wait(lock, [this] { return m_pending; });
                bytes = m_answer;
            }
            const int peer = ::accept(m_listener, nullptr, nullptr);
            if (peer >= 0) {
                for (int sent = 0; sent < bytes.size();) {
                    const ssize_t n =
                        ::send(peer, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
                    if (n <= 0)
                        break;
                    sent += int(n);
                }
                ::shutdown(peer, SHUT_WR);
                char sink[4096];
                while (::recv(peer, sink, sizeof sink, 0) > 0) {
                }
                ::close(peer);
            }
            std::lock_guard<std::mutex> lock(m_mutex);
            m_pending = false;
            m_changed.notify_all();
        }
    }

    int m_listener = -1;
    quint16 m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    QByteArray m_answer;
    bool m_pending = false;
};

} // namespace Fuzz

#endif // LOOPBACKPEER_H
