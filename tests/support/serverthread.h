#ifndef SERVERTHREAD_H
#define SERVERTHREAD_H

#include "testserver.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <ctime>
#include <functional>
#include <memory>

// For measuring the client against the test server: the server on a thread
// of its own, the longest event-loop gap, and a wait that never sleeps.

// The test server on a thread of its own, as a server runs apart from its
// clients: the client under test does not pay for the server's work.
class ServerThread
{
public:
    explicit ServerThread(int companySize = 300)
        : m_companySize(companySize)
    {
    }

    ~ServerThread()
    {
        if (m_server)
            run([this](TestServer &) { m_server.reset(); });
        m_thread.quit();
        m_thread.wait();
    }

    bool start(QString *error)
    {
        m_thread.start();
        m_context.moveToThread(&m_thread);
        bool started = false;
        QMetaObject::invokeMethod(&m_context, [&] {
            m_server = std::make_unique<TestServer>(TestServer::Options{QString(), m_companySize});
            started = m_server->start(error);
            m_port = m_server->messagingPort();
        }, Qt::BlockingQueuedConnection);
        return started;
    }

    // Runs on the server's thread and waits for it.
    void run(const std::function<void(TestServer &)> &task)
    {
        QMetaObject::invokeMethod(&m_context, [&] { task(*m_server); }, Qt::BlockingQueuedConnection);
    }

    quint16 port() const { return m_port; }
    // Only for connecting to its signals.
    TestServer &get() { return *m_server; }

private:
    QThread m_thread;
    QObject m_context;
    std::unique_ptr<TestServer> m_server;
    quint16 m_port = 0;
    int m_companySize = 300;
};

// The longest time between two ticks of a 5 ms timer: how long the event
// loop was kept from running. Also the most processor time the thread used
// between two ticks, which other programs on a busy machine do not inflate.
class LoopGap : public QObject
{
public:
    LoopGap()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longest = qMax(m_longest, now - m_last);
            m_last = now;
            const qint64 cpu = threadCpuNsecs();
            m_longestCpu = qMax(m_longestCpu, cpu - m_lastCpu);
            m_lastCpu = cpu;
        });
    }
    void start()
    {
        m_clock.start();
        m_last = 0;
        m_longest = 0;
        m_lastCpu = threadCpuNsecs();
        m_longestCpu = 0;
        m_timer.start();
    }
    double longestMsecs() const { return m_longest / 1e6; }
    double longestCpuMsecs() const { return m_longestCpu / 1e6; }

private:
    static qint64 threadCpuNsecs()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    qint64 m_lastCpu = 0;
    qint64 m_longestCpu = 0;
};

// Runs the event loop until the condition holds; unlike QTest::qWaitFor it
// never sleeps between passes, so it measures what the loop can do. A long
// wait whose processor time is measured checks less often: each check wakes
// the loop, and its cost would count as the client's.
inline bool waitUntil(const std::function<bool()> &condition, int timeoutMsecs, int checkMsecs = 1)
{
    if (condition())
        return true;
    QEventLoop loop;
    QTimer check;
    check.setInterval(checkMsecs);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    QTimer::singleShot(timeoutMsecs, &loop, &QEventLoop::quit);
    check.start();
    loop.exec();
    return condition();
}

#endif // SERVERTHREAD_H
