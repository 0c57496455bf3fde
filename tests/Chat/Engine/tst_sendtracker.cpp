// The watch over messages on the wire and unanswered fetches, on a clock the
// test moves.
#include "Chat/Engine/sendtracker.h"

#include <QEventLoop>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

class TestSendTracker : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void oldSendsExpireAndTheCheckStops();
    void takenSendIsNotFailed();
    void fetchRetriesAreCountedAndRestarted();
    void noRetryWithoutTheLine();
    void lateAnswerAfterRetryIsRefused();
    void noRetryWhileAnswersFlow();

private:
    // Runs one check at the clock's time.
    void check();

    std::unique_ptr<SendTracker> m_tracker;
    QDateTime m_now;
    bool m_lineUp = true;
};

void TestSendTracker::init()
{
    m_now = QDateTime(QDate(2024, 3, 1), QTime(9, 0));
    m_lineUp = true;
    m_tracker.reset(new SendTracker);
    m_tracker->setClock([this] { return m_now; });
    m_tracker->setInterval(1);
    m_tracker->setLineCheck([this] { return m_lineUp; });
}

void TestSendTracker::check()
{
    // The check runs every millisecond; at a clock that stands still the
    // second and later runs change nothing.
    QEventLoop loop;
    QTimer::singleShot(15, &loop, &QEventLoop::quit);
    loop.exec();
}

void TestSendTracker::oldSendsExpireAndTheCheckStops()
{
    QSignalSpy expired(m_tracker.get(), &SendTracker::sendExpired);
    m_tracker->track("OLD", PendingSend{m_now, "Peer", "b", "s", "u1", false});
    m_now = m_now.addSecs(5);
    m_tracker->track("NEW", PendingSend{m_now, QString(), "b", "s", "g1", true});
    QVERIFY(m_tracker->isRunning());

    m_now = m_now.addSecs(SendTracker::SendLimitSecs - 5);
    check();
    QCOMPARE(expired.count(), 1);
    QCOMPARE(expired.at(0).at(0).toString(), QStringLiteral("OLD"));
    QCOMPARE(expired.at(0).at(1).value<PendingSend>().chatId, QStringLiteral("u1"));
    QVERIFY(!m_tracker->isPending("OLD"));
    QVERIFY(m_tracker->isPending("NEW"));

    m_now = m_now.addSecs(5);
    check();
    QCOMPARE(expired.count(), 2);
    QVERIFY(expired.at(1).at(1).value<PendingSend>().isGroup);
    QTRY_VERIFY(!m_tracker->isRunning());
}

void TestSendTracker::takenSendIsNotFailed()
{
    QSignalSpy expired(m_tracker.get(), &SendTracker::sendExpired);
    m_tracker->track("M1", PendingSend{m_now, "Peer", "body", "s", "u1", false});
    PendingSend send;
    QVERIFY(m_tracker->take("M1", &send));
    QCOMPARE(send.body, QStringLiteral("body"));
    QVERIFY(!m_tracker->take("M1", &send));
    m_now = m_now.addSecs(60);
    check();
    QCOMPARE(expired.count(), 0);
    QTRY_VERIFY(!m_tracker->isRunning());
}

void TestSendTracker::fetchRetriesAreCountedAndRestarted()
{
    QSignalSpy due(m_tracker.get(), &SendTracker::fetchDue);
    m_tracker->startFetch("M1", "path", "123");
    check();
    QCOMPARE(due.count(), 0);

    for (int i = 1; i <= SendTracker::MaxFetchRetries; ++i) {
        m_now = m_now.addSecs(SendTracker::FetchRetrySecs);
        if (i == SendTracker::MaxFetchRetries) {
            QTest::ignoreMessage(QtWarningMsg,
                                 "SendTracker: message M1 still not fetched; asking a last time before the next login");
        }
        check();
        QCOMPARE(due.count(), i);
    }
    QCOMPARE(due.last(), (QList<QVariant>{"M1", "path", "123"}));
    // Out of retries: the check has nothing left to do.
    m_now = m_now.addSecs(SendTracker::FetchRetrySecs);
    check();
    QCOMPARE(due.count(), SendTracker::MaxFetchRetries);
    QTRY_VERIFY(!m_tracker->isRunning());
    QCOMPARE(m_tracker->pendingFetches(), QStringList{"M1"});

    // A new connection asks at once and counts afresh.
    m_tracker->restartFetches();
    QVERIFY(m_tracker->isRunning());
    check();
    QCOMPARE(due.count(), SendTracker::MaxFetchRetries + 1);
}

void TestSendTracker::noRetryWithoutTheLine()
{
    QSignalSpy due(m_tracker.get(), &SendTracker::fetchDue);
    m_tracker->startFetch("M1", "path", "123");
    m_lineUp = false;
    for (int i = 0; i < SendTracker::MaxFetchRetries + 1; ++i) {
        m_now = m_now.addSecs(SendTracker::FetchRetrySecs);
        check();
    }
    QCOMPARE(due.count(), 0);
    // No retry was spent while the line was down.
    m_lineUp = true;
    check();
    QCOMPARE(due.count(), 1);
    check();
    QCOMPARE(due.count(), 1);
    // An ask lost with the connection goes again at the next check, not a period later.
    m_tracker->fetchLost("M1");
    check();
    QCOMPARE(due.count(), 2);
    QVERIFY(m_tracker->isRunning());
}

void TestSendTracker::lateAnswerAfterRetryIsRefused()
{
    m_tracker->startFetch("ONCE", "p", "1");
    QVERIFY(m_tracker->settleFetch("ONCE"));
    // An answer nobody asked for is taken: it may be the only one.
    QVERIFY(m_tracker->settleFetch("ONCE"));

    m_tracker->startFetch("TWICE", "p", "1");
    m_now = m_now.addSecs(SendTracker::FetchRetrySecs);
    check();
    QVERIFY(m_tracker->isFetching("TWICE"));
    QVERIFY(m_tracker->settleFetch("TWICE"));
    QVERIFY(!m_tracker->settleFetch("TWICE"));
    QVERIFY(m_tracker->settleFetch("TWICE"));

    m_tracker->startFetch("DROPPED", "p", "1");
    m_tracker->dropFetch("DROPPED");
    QVERIFY(!m_tracker->isFetching("DROPPED"));
}

void TestSendTracker::noRetryWhileAnswersFlow()
{
    // A long burst: the server answers in order, only slower than asked.
    QSignalSpy due(m_tracker.get(), &SendTracker::fetchDue);
    m_tracker->startFetch("A", "p", "1", SendTracker::Notice{"ackA", "A", 1});
    m_tracker->startFetch("B", "p", "2");
    m_now = m_now.addSecs(SendTracker::FetchRetrySecs - 1);
    SendTracker::Notice notice;
    QVERIFY(m_tracker->settleFetch("A", &notice));
    QCOMPARE(notice.ack, QStringLiteral("ackA"));
    QCOMPARE(notice.order, quint64(1));
    m_now = m_now.addSecs(2);
    check();
    QCOMPARE(due.count(), 0);
    // Quiet for a whole period: asked again.
    m_now = m_now.addSecs(SendTracker::FetchRetrySecs);
    check();
    QCOMPARE(due.count(), 1);
    QCOMPARE(due.last().first().toString(), QStringLiteral("B"));
}

QTEST_GUILESS_MAIN(TestSendTracker)
#include "tst_sendtracker.moc"
