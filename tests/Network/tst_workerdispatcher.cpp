#include "Network/workerdispatcher.h"
#include "support/testtime.h"

#include <QSemaphore>
#include <QThread>
#include <QtTest>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace {

// Runs until released, as a cancelled transfer runs until its socket gives up.
class HeldThread : public QThread
{
public:
    QSemaphore release;

protected:
    void run() override { release.acquire(); }
};

} // namespace

class TestWorkerDispatcher : public QObject
{
    Q_OBJECT

private slots:
    void exitWaitsForRunningThreads();
};

void TestWorkerDispatcher::exitWaitsForRunningThreads()
{
    QVERIFY(WorkerDispatcher::waitForRunning(0));

    HeldThread held;
    auto gone = std::make_unique<HeldThread>();
    WorkerDispatcher::start(&held);
    WorkerDispatcher::start(gone.get());
    gone->release.release();
    QVERIFY(gone->wait(5000));
    gone.reset();

    // Still running at the deadline: said so, without waiting for the thread.
    std::future<bool> answer = std::async(std::launch::async, [] { return WorkerDispatcher::waitForRunning(100); });
    const bool answered = answer.wait_for(std::chrono::milliseconds(scaledMsecs(5000))) == std::future_status::ready;
    if (!answered)
        held.release.release(); // lets an unbounded wait end
    QVERIFY2(answered, "the wait outlasted its deadline");
    QVERIFY(!answer.get());

    // A thread that ends within the time is waited for, not abandoned.
    std::thread releaser([&held] {
        QThread::msleep(50);
        held.release.release();
    });
    QVERIFY(WorkerDispatcher::waitForRunning(5000));
    QVERIFY(held.isFinished());
    releaser.join();

    // Started again, it is waited for again.
    WorkerDispatcher::start(&held);
    QVERIFY(!WorkerDispatcher::waitForRunning(20));
    held.release.release();
    QVERIFY(WorkerDispatcher::waitForRunning(5000));
}

QTEST_GUILESS_MAIN(TestWorkerDispatcher)
#include "tst_workerdispatcher.moc"
