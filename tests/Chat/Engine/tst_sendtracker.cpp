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
    void blockedLineHoldsTheLimit();
    void lostLineWaitsForTheNextOne();
    void awaitingLineIsBounded_data();
    void awaitingLineIsBounded();

private:
    // Runs one check at the clock's time.
    void check();

    std::unique_ptr<SendTracker> m_tracker;
    QDateTime m_now;
    bool m_lineUp = true;
    bool m_lineBlocked = false;
};

void TestSendTracker::init()
{
    m_now = QDateTime(QDate(2024, 3, 1), QTime(9, 0));
    m_lineUp = true;
    m_tracker.reset(new SendTracker);
    m_tracker->setClock([this] { return m_now; });
    m_tracker->setInterval(1);
    m_tracker->setLineCheck([this] { return m_lineUp; });
    m_lineBlocked = false;
    m_tracker->setLineBlockedCheck([this] { return m_lineBlocked; });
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

// A frame holding the line keeps every answer away: no send fails then, and
// the limit counts again from the last check that found the line held.
void TestSendTracker::blockedLineHoldsTheLimit()
{
    QSignalSpy expired(m_tracker.get(), &SendTracker::sendExpired);
    const QDateTime sent = m_now;
    m_tracker->track("M1", PendingSend{sent, "Peer", "b", "s", "u1", false});
    m_lineBlocked = true;
    for (int secs = 5; secs <= 40; secs += 5) {
        m_now = sent.addSecs(secs);
        m_tracker->checkNow();
    }
    QCOMPARE(expired.count(), 0);
    m_lineBlocked = false;
    m_now = sent.addSecs(40 + SendTracker::SendLimitSecs - 1);
    m_tracker->checkNow();
    QCOMPARE(expired.count(), 0);
    QVERIFY(m_tracker->isPending("M1"));
    m_now = sent.addSecs(40 + SendTracker::SendLimitSecs);
    m_tracker->checkNow();
    QCOMPARE(expired.count(), 1);

    // A send after the line was free again has its plain limit.
    m_tracker->track("M2", PendingSend{m_now, "Peer", "b", "s", "u1", false});
    m_now = m_now.addSecs(SendTracker::SendLimitSecs);
    m_tracker->checkNow();
    QCOMPARE(expired.count(), 2);
}

// A send whose line went is not failed: it waits for the relogin, which
// takes it back whole to send again, in the order the line lost them;
// without one it fails once the wait is over.
void TestSendTracker::lostLineWaitsForTheNextOne()
{
    QSignalSpy expired(m_tracker.get(), &SendTracker::sendExpired);
    const QDateTime sent = m_now;
    m_tracker->track("B", PendingSend{sent.addSecs(1), QString(), "group body", "s", "g1", true, 4});
    m_tracker->track("A", PendingSend{sent, "Peer", "body", "s", "u1", false, 1});
    m_tracker->track("C", PendingSend{sent, "Peer", "c", "s", "u1", false});
    m_tracker->lineLost("A");
    m_tracker->lineLost("B");
    m_tracker->lineLost("unknown");
    QCOMPARE(m_tracker->awaitingLineCount(), 2);
    QVERIFY(m_tracker->isPending("A"));
    QCOMPARE(m_tracker->pendingIds().size(), 3);

    m_now = sent.addSecs(SendTracker::LineWaitSecs - 1);
    m_tracker->checkNow();
    QCOMPARE(expired.count(), 1);
    QCOMPARE(expired.at(0).at(0).toString(), QStringLiteral("C"));

    const QList<QPair<QString, PendingSend>> again = m_tracker->takeAwaitingLine();
    QCOMPARE(again.size(), 2);
    QCOMPARE(again.at(0).first, QStringLiteral("A"));
    QCOMPARE(again.at(0).second.msgFlag, 1);
    QCOMPARE(again.at(1).first, QStringLiteral("B"));
    QCOMPARE(again.at(1).second.body, QStringLiteral("group body"));
    QVERIFY(again.at(1).second.isGroup);
    QVERIFY(!m_tracker->isPending("A"));
    QVERIFY(m_tracker->takeAwaitingLine().isEmpty());

    // No relogin in time: failed.
    m_tracker->track("D", PendingSend{m_now, "Peer", "d", "s", "u1", false});
    m_tracker->lineLost("D");
    m_now = m_now.addSecs(SendTracker::LineWaitSecs);
    m_tracker->checkNow();
    QCOMPARE(expired.count(), 2);
    QCOMPARE(expired.at(1).at(0).toString(), QStringLiteral("D"));
    QCOMPARE(m_tracker->awaitingLineCount(), 0);
}

void TestSendTracker::awaitingLineIsBounded_data()
{
    QTest::addColumn<int>("sends");
    QTest::addColumn<int>("bodyChars");
    QTest::addColumn<int>("kept");

    // A user leaves a handful unsent when a line goes; a thousand times that.
    QTest::newRow("5,000 short messages") << 5000 << 10 << SendTracker::MaxAwaitingLine;
    QTest::newRow("500 long messages") << 500 << 100 * 1024 << SendTracker::MaxAwaitingChars / (100 * 1024);
}

void TestSendTracker::awaitingLineIsBounded()
{
    QFETCH(int, sends);
    QFETCH(int, bodyChars);
    QFETCH(int, kept);
    QSignalSpy expired(m_tracker.get(), &SendTracker::sendExpired);
    const QString body(bodyChars, QLatin1Char('x'));
    for (int i = 0; i < sends; ++i) {
        const QString id = QString::number(i);
        m_tracker->track(id, PendingSend{m_now.addMSecs(i), "Peer", body, "s", "u1", false});
        m_tracker->lineLost(id);
    }
    QCOMPARE(m_tracker->awaitingLineCount(), kept);
    QCOMPARE(expired.count(), sends - kept);
    // The oldest went; the newest wait.
    QCOMPARE(expired.first().at(0).toString(), QStringLiteral("0"));
    QVERIFY(m_tracker->isAwaitingLine(QString::number(sends - 1)));
}

QTEST_GUILESS_MAIN(TestSendTracker)
#include "tst_sendtracker.moc"
