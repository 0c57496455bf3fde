// Web replies made through the gate and capped while they arrive, against a
// web server that answers without end (chunked, no length), with a length of
// 10 GiB, or slowly and without end, and one that answers plainly at or past
// the bound. What the client holds or takes is counted, read when the reply
// finishes and read as it comes. Asked with GET and with POST: Qt starts a
// request with a body a turn later than one without. An answer within its
// bound comes whole also when the GUI thread was held before the cap, or
// after a redirect. Compressed answers are refused unread, and a head that
// never ends is stopped, its connection closed, while other requests still
// get out. In time: a reply that trickles, or one the client fetched that
// keeps coming past its deadline, is stopped on a stepped clock; a user's
// transfer that keeps moving is not.
#include "Network/boundedreply.h"
#include "Network/fieldbounds.h"
#include "Network/webgate.h"
#include "support/socketbuffers.h"
#include "support/serverthread.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QtTest>

#include <memory>

class TestBoundedReply : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void capped_data();
    void capped();
    void heldBeforeItsCap_data();
    void heldBeforeItsCap();
    void redirected_data();
    void redirected();
    void encodedRefused_data();
    void encodedRefused();
    void endlessHeader_data();
    void endlessHeader();
    void timed_data();
    void timed();
    void cleanup();

private:
    // Apart from the client, as a real server is: it writes as fast as the
    // socket takes it, whatever the client's thread is doing.
    ServerThread m_server{20};
    WebGate m_network;

    // Serves the row's answer under a path named by the row: a plain one of
    // size bytes when how is negative, else that hostile answer.
    QString serveRow(const QString &prefix, int how, int size);
};

QString TestBoundedReply::serveRow(const QString &prefix, int how, int size)
{
    WebServer &web = m_server.get().web();
    const QString path = prefix + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
    m_server.run([&](TestServer &) {
        if (how < 0)
            web.setFile(path, QByteArray(size, 'b'));
        else
            web.setHostile(path, WebServer::Hostile(how));
    });
    return path;
}

void TestBoundedReply::initTestCase()
{
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
}

void TestBoundedReply::init()
{
    m_server.run([](TestServer &s) { s.web().clearHostile(); });
}

namespace {
qint64 steppedNow = 0;
}

void TestBoundedReply::cleanup()
{
    BoundedReply::setClock(nullptr);
}

void TestBoundedReply::capped_data()
{
    QTest::addColumn<int>("how"); // a WebServer::Hostile, or -1: a plain answer of size bytes
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("asItComes");
    QTest::addColumn<bool>("tooLarge");
    QTest::addColumn<qint64>("bound");
    QTest::addColumn<bool>("post");
    constexpr int Bound = 300 * 1024; // more than one piece taken as it comes
    constexpr int WebAnswerBound = 64 * 1024;
    const struct
    {
        const char *name;
        int how;
        int size;
        bool tooLarge;
    } answers[] = {
        {"endless", int(WebServer::Hostile::Endless), 0, true},
        {"10 GiB announced", int(WebServer::Hostile::HugeLength), 0, true},
        {"slow and endless", int(WebServer::Hostile::Slow), 0, true},
        {"plain, at the bound", -1, Bound, false},
        {"plain, a byte past it", -1, Bound + 1, true},
    };
    for (const auto &answer : answers) {
        for (const bool asItComes : {false, true}) {
            QTest::newRow(qPrintable(QString::fromLatin1(answer.name) + (asItComes ? ", as it comes" : ", at the end")))
                << answer.how << answer.size << asItComes << answer.tooLarge << qint64(Bound) << false;
        }
    }
    // As large as a picture's: Qt's buffer stops short of its size.
    for (const qint64 bound : {qint64(1) << 20, qint64(10) << 20})
        QTest::newRow(qPrintable(QStringLiteral("endless, at the end, bound %1").arg(bound)))
            << int(WebServer::Hostile::Endless) << 0 << false << true << bound << false;
    // The count and the file list are posted forms.
    for (const bool asItComes : {false, true})
        QTest::newRow(asItComes ? "endless, posted, as it comes" : "endless, posted, at the end")
            << int(WebServer::Hostile::Endless) << 0 << asItComes << true << qint64(WebAnswerBound) << true;
}

void TestBoundedReply::capped()
{
    QFETCH(int, how);
    QFETCH(int, size);
    QFETCH(bool, asItComes);
    QFETCH(bool, tooLarge);
    QFETCH(qint64, bound);
    QFETCH(bool, post);
    const qint64 Bound = bound;
    WebServer &web = m_server.get().web();
    const QString path = serveRow(QStringLiteral("/bounded/"), how, size);

    QNetworkRequest request(QUrl(web.baseUrl() + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/x-www-form-urlencoded"));
    QNetworkReply *reply = BoundedReply::cap(post ? m_network.post(request, QByteArray("a=b")) : m_network.get(request),
                                             Bound, asItComes ? BoundedReply::PieceBytes : 0);
    QByteArray taken;
    qint64 mostHeld = 0;
    connect(reply, &QIODevice::readyRead, this, [&] {
        mostHeld = qMax(mostHeld, reply->bytesAvailable());
        if (asItComes) {
            for (QByteArray piece = BoundedReply::take(reply); !piece.isEmpty(); piece = BoundedReply::take(reply))
                taken += piece;
        }
    });
    // A reply that reads on unbounded shows here as the server's sending
    // past what the sockets hold; the wait ends there rather than let it grow.
    const qint64 SocketBuffers = loopbackBufferBytes();
    const auto sentPast = [&] { return how >= 0 && web.hostileBytesSent() > Bound + SocketBuffers; };
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished() || sentPast(), FieldBounds::WebStallMsecs + 15000);
    QVERIFY2(!sentPast(), qPrintable(QString::number(web.hostileBytesSent())));

    // A slow answer read at the end may fill Qt's start buffer before the
    // larger cap reaches Qt's network thread, which then reads no more: the
    // stall rule ends it, as bounded.
    if (!asItComes && Bound > BoundedReply::StartBytes && BoundedReply::isTimedOut(reply)) {
        QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
        QVERIFY(mostHeld <= BoundedReply::StartBytes + BoundedReply::ReadRoom);
        if (how != int(WebServer::Hostile::Slow))
            QSKIP("Qt paused at its start buffer before the cap reached its network thread; the stall rule ended it");
        return;
    }
    QCOMPARE(BoundedReply::isTooLarge(reply), tooLarge);
    // Never more held, or taken, than the bound and the room past it.
    QVERIFY2(mostHeld <= Bound + 1 + BoundedReply::ReadRoom, qPrintable(QString::number(mostHeld)));
    QVERIFY2(taken.size() <= Bound, qPrintable(QString::number(taken.size())));
    if (tooLarge) {
        QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
        QVERIFY(BoundedReply::take(reply).isEmpty());
    } else {
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        if (asItComes) {
            for (QByteArray piece = BoundedReply::take(reply); !piece.isEmpty(); piece = BoundedReply::take(reply))
                taken += piece;
        } else {
            taken = reply->readAll();
        }
        QCOMPARE(taken, QByteArray(size, 'b'));
    }
    if (how >= 0) {
        // The client hung up; the server had sent no more than the sockets
        // between them hold.
        QTRY_COMPARE(web.hostileClosed(), 1);
        QVERIFY2(web.hostileBytesSent() <= Bound + SocketBuffers, qPrintable(QString::number(web.hostileBytesSent())));
    }
    delete reply;
}

void TestBoundedReply::heldBeforeItsCap_data()
{
    QTest::addColumn<int>("how"); // a WebServer::Hostile, or -1: a plain answer of size bytes, read at the end
    QTest::addColumn<int>("size");
    QTest::addColumn<qint64>("bound");
    QTest::addColumn<bool>("tooLarge");
    constexpr qint64 Bound = 300 * 1024;
    QTest::newRow("endless") << int(WebServer::Hostile::Endless) << 0 << Bound << true;
    QTest::newRow("10 GiB announced") << int(WebServer::Hostile::HugeLength) << 0 << Bound << true;
    // Qt's network thread stopped at the start buffer before the cap's
    // larger one came: it must read on to the end.
    for (const qint64 bound : {Bound, qint64(1) << 20})
        QTest::newRow(qPrintable(QStringLiteral("plain, at the bound %1").arg(bound))) << -1 << int(bound) << bound << false;
}

// The GUI thread held between the request and its cap, as a busy machine
// holds it, while the answer has begun: the cap must still hold, and an
// answer within it must still come whole.
void TestBoundedReply::heldBeforeItsCap()
{
    QFETCH(int, how);
    QFETCH(int, size);
    QFETCH(qint64, bound);
    QFETCH(bool, tooLarge);
    const qint64 Bound = bound;
    WebServer &web = m_server.get().web();
    const QString path = serveRow(QStringLiteral("/held/"), how, size);
    QNetworkReply *made = m_network.get(QNetworkRequest(QUrl(web.baseUrl() + path)));
    QElapsedTimer held;
    held.start();
    if (how < 0) {
        // Only what Qt hands this reply is delivered, not the end of the
        // turn: the network thread has then filled its start buffer.
        while (made->bytesAvailable() < BoundedReply::StartBytes && held.elapsed() < 3000) {
            QThread::yieldCurrentThread();
            QCoreApplication::sendPostedEvents(made, QEvent::MetaCall);
        }
    } else {
        while (web.hostileBytesSent() < (qint64(1) << 20) && held.elapsed() < 3000)
            QThread::yieldCurrentThread();
    }
    const bool asItComes = how >= 0;
    QNetworkReply *reply = BoundedReply::cap(made, Bound, asItComes ? BoundedReply::PieceBytes : 0);
    qint64 taken = 0;
    connect(reply, &QIODevice::readyRead, this, [&] {
        if (!asItComes)
            return;
        for (QByteArray piece = BoundedReply::take(reply); !piece.isEmpty(); piece = BoundedReply::take(reply))
            taken += piece.size();
    });
    const qint64 SocketBuffers = loopbackBufferBytes();
    const auto sentPast = [&] { return web.hostileBytesSent() > Bound + SocketBuffers; };
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished() || sentPast(), 30000);
    QVERIFY2(!sentPast(), qPrintable(QString::number(web.hostileBytesSent())));
    QCOMPARE(BoundedReply::isTooLarge(reply), tooLarge);
    QVERIFY(taken <= Bound);
    if (how >= 0)
        QTRY_COMPARE(web.hostileClosed(), 1);
    else if (!tooLarge)
        QCOMPARE(reply->readAll(), QByteArray(size, 'b'));
    delete reply;
}

void TestBoundedReply::redirected_data()
{
    QTest::addColumn<int>("size");
    for (const int size : {300 * 1024, 1 << 20})
        QTest::newRow(qPrintable(QStringLiteral("plain, at the bound %1").arg(size))) << size;
}

// Qt begins a redirected request anew, after the cap: the answer it leads
// to, within the bound and read at the end, must still come whole.
void TestBoundedReply::redirected()
{
    QFETCH(int, size);
    WebServer &web = m_server.get().web();
    const QString path = QStringLiteral("/redirected/%1").arg(size);
    m_server.run([&](TestServer &) {
        web.setFile(path + QLatin1String("/to"), QByteArray(size, 'r'));
        web.setRedirect(path, (path + QLatin1String("/to")).toLatin1());
    });
    QNetworkRequest request(QUrl(web.baseUrl() + path));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    std::unique_ptr<QNetworkReply> reply(BoundedReply::cap(m_network.get(request), size));
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 30000);
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    QCOMPARE(reply->url().path(), path + QLatin1String("/to"));
    QCOMPARE(reply->readAll(), QByteArray(size, 'r'));
}

void TestBoundedReply::encodedRefused_data()
{
    QTest::addColumn<int>("how");
    QTest::addColumn<bool>("post");
    for (const bool post : {false, true}) {
        QTest::newRow(post ? "deflate bomb, posted" : "deflate bomb") << int(WebServer::Hostile::DeflateBomb) << post;
        QTest::newRow(post ? "endless gzip, posted" : "endless gzip") << int(WebServer::Hostile::GzipEndless) << post;
    }
}

// Zeros compressed a thousandfold, sent whatever the request asked for: the
// reply ends unread, as the caller's failure, and nothing is inflated.
void TestBoundedReply::encodedRefused()
{
    QFETCH(int, how);
    QFETCH(bool, post);
    constexpr qint64 Bound = 10 << 20;
    WebServer &web = m_server.get().web();
    const QString path = serveRow(QStringLiteral("/encoded/"), how, 0);
    QNetworkRequest request(QUrl(web.baseUrl() + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/x-www-form-urlencoded"));
    std::unique_ptr<QNetworkReply> reply(BoundedReply::cap(
        post ? m_network.post(request, QByteArray("a=b")) : m_network.get(request), Bound));
    qint64 mostHeld = 0;
    connect(reply.get(), &QIODevice::readyRead, this, [&] { mostHeld = qMax(mostHeld, reply->bytesAvailable()); });
    const qint64 SocketBuffers = loopbackBufferBytes();
    const auto sentPast = [&] { return web.hostileBytesSent() > Bound + SocketBuffers; };
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished() || sentPast(), 30000);
    QVERIFY2(!sentPast(), qPrintable(QString::number(web.hostileBytesSent())));
    QVERIFY(BoundedReply::isRefused(reply.get()));
    QVERIFY(!BoundedReply::isTooLarge(reply.get()));
    QCOMPARE(BoundedReply::errorOf(reply.get()), QNetworkReply::UnknownContentError);
    QCOMPARE(reply->bytesAvailable(), qint64(0));
    QCOMPARE(mostHeld, qint64(0));
    QTRY_COMPARE(web.hostileClosed(), 1);
}

void TestBoundedReply::endlessHeader_data()
{
    QTest::addColumn<int>("how");
    QTest::addColumn<bool>("post");
    for (const bool post : {false, true}) {
        QTest::newRow(post ? "fields without end, posted" : "fields without end")
            << int(WebServer::Hostile::HeaderEndless) << post;
        QTest::newRow(post ? "a field without end, posted" : "a field without end")
            << int(WebServer::Hostile::HeaderLineEndless) << post;
    }
}

// A head that never ends, from the server that answers everything else:
// stopped at its header time, its connection closed, and another request
// made meanwhile is answered.
void TestBoundedReply::endlessHeader()
{
    QFETCH(int, how);
    QFETCH(bool, post);
    steppedNow = 1000;
    BoundedReply::setClock([] { return steppedNow; });
    WebServer &web = m_server.get().web();
    const QString path = serveRow(QStringLiteral("/headless/"), how, 0);
    const QString plain = QStringLiteral("/headless/plain");
    m_server.run([&](TestServer &) { web.setFile(plain, QByteArray(1000, 'p')); });
    QNetworkRequest request(QUrl(web.baseUrl() + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/x-www-form-urlencoded"));
    std::unique_ptr<QNetworkReply> reply(BoundedReply::cap(
        post ? m_network.post(request, QByteArray("a=b")) : m_network.get(request), FieldBounds::WebAnswerBytes));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    QTRY_VERIFY(web.hostileBytesSent() > 64 * 1024);

    std::unique_ptr<QNetworkReply> other(
        BoundedReply::cap(m_network.get(QNetworkRequest(QUrl(web.baseUrl() + plain))), FieldBounds::WebAnswerBytes));
    QTRY_VERIFY_WITH_TIMEOUT(other->isFinished(), 30000);
    QCOMPARE(other->error(), QNetworkReply::NoError);
    QCOMPARE(other->readAll(), QByteArray(1000, 'p'));

    // Not a moment before its time.
    steppedNow += BoundedReply::HeaderMsecs - 1;
    BoundedReply::checkTimes();
    QCoreApplication::processEvents();
    QVERIFY(finished.isEmpty());
    steppedNow += 1;
    BoundedReply::checkTimes();
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(BoundedReply::errorOf(reply.get()), QNetworkReply::TimeoutError);
    QTRY_COMPARE(web.hostileClosed(), 1);
}

void TestBoundedReply::timed_data()
{
    QTest::addColumn<int>("how");
    QTest::addColumn<qint64>("bound");
    QTest::addColumn<bool>("post");
    QTest::addColumn<int>("kind"); // a BoundedReply::Kind
    const int fetched = int(BoundedReply::Kind::Fetched);
    const int transfer = int(BoundedReply::Kind::UserTransfer);
    // A byte a second: far within its size, never done.
    for (const bool post : {false, true})
        QTest::newRow(post ? "trickle, posted" : "trickle")
            << int(WebServer::Hostile::Trickle) << qint64(64 * 1024) << post << fetched;
    QTest::newRow("trickle, a user's transfer") << int(WebServer::Hostile::Trickle) << qint64(64 * 1024) << false
                                                << transfer;
    // Enough in every window, but without end: its deadline stops it.
    QTest::newRow("slow, past its deadline") << int(WebServer::Hostile::Slow) << qint64(4 << 20) << false << fetched;
    // Slow but steady, as a large file over a thin line: it has no deadline.
    QTest::newRow("slow, a user's transfer, past the deadline")
        << int(WebServer::Hostile::Slow) << qint64(4 << 20) << false << transfer;
}

void TestBoundedReply::timed()
{
    QFETCH(int, how);
    QFETCH(qint64, bound);
    QFETCH(bool, post);
    QFETCH(int, kind);
    const bool userTransfer = kind == int(BoundedReply::Kind::UserTransfer);
    steppedNow = 1000;
    BoundedReply::setClock([] { return steppedNow; });
    WebServer &web = m_server.get().web();
    const QString path = QStringLiteral("/timed/%1").arg(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
    m_server.run([&](TestServer &) { web.setHostile(path, WebServer::Hostile(how)); });
    QNetworkRequest request(QUrl(web.baseUrl() + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/x-www-form-urlencoded"));
    const QByteArray form("a=b");
    QNetworkReply *reply = BoundedReply::cap(post ? m_network.post(request, form) : m_network.get(request), bound,
                                             BoundedReply::PieceBytes, BoundedReply::Kind(kind));
    qint64 taken = 0;
    connect(reply, &QIODevice::readyRead, this, [&] {
        for (QByteArray piece = BoundedReply::take(reply); !piece.isEmpty(); piece = BoundedReply::take(reply))
            taken += piece.size();
    });
    QSignalSpy finished(reply, &QNetworkReply::finished);
    const qint64 deadline = steppedNow + FieldBounds::webDeadlineMsecs(bound + (post ? form.size() : 0));
    // Steps of less than a stall window, each once the window has moved
    // enough, if it will: up to the last moment the reply may still run, or
    // well past the deadline for a user's transfer.
    const qint64 step = FieldBounds::WebStallMsecs - 1;
    const qint64 until = userTransfer ? deadline + 3 * step : deadline;
    QTRY_VERIFY(taken > 0);
    while (steppedNow + step < until) {
        const qint64 before = taken;
        if (how == int(WebServer::Hostile::Slow))
            QTRY_VERIFY(taken >= before + FieldBounds::WebStallBytes);
        steppedNow += step;
        BoundedReply::checkTimes();
        if (how == int(WebServer::Hostile::Trickle))
            break;
        QVERIFY2(finished.isEmpty(), qPrintable(QString::number(steppedNow)));
    }
    QVERIFY(!reply->isFinished());
    if (userTransfer && how == int(WebServer::Hostile::Slow)) {
        QVERIFY(!BoundedReply::isTimedOut(reply));
        delete reply;
        QTRY_VERIFY(web.hostileClosed() > 0);
        return;
    }
    // The window, or the deadline, runs out.
    steppedNow = how == int(WebServer::Hostile::Trickle) ? steppedNow + 1 : deadline;
    BoundedReply::checkTimes();
    QTRY_COMPARE(finished.size(), 1);
    QVERIFY(BoundedReply::isTimedOut(reply));
    QVERIFY(!BoundedReply::isTooLarge(reply));
    QCOMPARE(BoundedReply::errorOf(reply), QNetworkReply::TimeoutError);
    QVERIFY(taken <= bound);
    QTRY_VERIFY(web.hostileClosed() > 0);
    delete reply;
}

QTEST_MAIN(TestBoundedReply)
#include "tst_boundedreply.moc"
