#include "boundedreply.h"

#include "fieldbounds.h"
#include "networklog.h"
#include "replystartwatch.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QList>
#include <QMetaMethod>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <limits>

namespace {

const char *const TooLargeProperty = "velTooLarge";
const char *const TimedOutProperty = "velTimedOut";
const char *const RefusedProperty = "velRefused";
const char *const BoundProperty = "velBound";

// Qt's web reply tells its network thread that room was freed in its
// buffer through this signal; nothing else makes that thread read on once it
// stopped at a full buffer that then grew.
const char *const ReadOnSignal = "readBufferFreed(qint64)";

std::atomic<BoundedReply::Clock> clockOverride{nullptr};

qint64 now()
{
    const BoundedReply::Clock clock = clockOverride.load();
    return clock ? clock() : QDeadlineTimer::current().deadline();
}

bool isWeb(const QNetworkReply *reply)
{
    const QString scheme = reply->url().scheme();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// Sets the reply's read buffer and has Qt's network thread read on into it:
// a buffer that grows after that thread stopped at a smaller one would not,
// and a reply read when it finishes would never finish.
void setReadBuffer(QNetworkReply *reply, qint64 bytes)
{
    if (reply->isFinished())
        return;
    reply->setReadBufferSize(bytes);
    if (!isWeb(reply))
        return;
    const int readOn = reply->metaObject()->indexOfSignal(ReadOnSignal);
    if (readOn < 0) {
        static bool warned = false;
        if (!warned)
            qCWarning(lcNetwork) << "web replies cannot be told to read on into a larger buffer;"
                                    " one capped late may wait at its first buffer";
        warned = true;
        return;
    }
    // Queued behind the size, so the network thread reads on with it;
    // nothing was freed.
    reply->metaObject()->method(readOn).invoke(reply, Qt::DirectConnection, Q_ARG(qint64, 0));
}

class Bound;
// The bounded replies of a thread, for checkTimes().
thread_local QList<Bound *> liveBounds;

// Lives as the reply's child and checks it on every sign of new bytes. It is
// connected before anyone else, so it sees what arrived before a reader
// takes it.
class Bound : public QObject
{
public:
    Bound(QNetworkReply *reply, bool startsLater)
        : QObject(reply)
        , m_reply(reply)
        , m_start(now())
        , m_windowStart(m_start)
        , m_lastSent(m_start)
    {
        reply->setProperty(BoundProperty, QVariant::fromValue<QObject *>(this));
        m_headerSeen = reply->isFinished();
        connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
            refuseEncoded();
            headerSeen();
            check();
        });
        connect(reply, &QIODevice::readyRead, this, [this] {
            headerSeen();
            check();
            moved(m_arrived = qMax(m_arrived, received()));
        });
        connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
            if (m_most >= 0 && (received > m_most || total > m_most))
                stop();
            else
                check();
            moved(m_arrived = qMax(m_arrived, received));
        });
        connect(reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64) {
            if (sent > m_sent)
                m_lastSent = now();
            m_sent = qMax(m_sent, sent);
            moved(m_arrived);
        });
        // Qt begins a redirected request anew, with a carrier that knows no
        // buffer: it is given one as the new request begins.
        connect(reply, &QNetworkReply::redirected, this, [this] {
            m_headerSeen = false;
            m_lastSent = now();
            giveBufferOnStart();
        });
        connect(reply, &QNetworkReply::finished, this, [this] { m_clock.stop(); });
        m_clock.setInterval(BoundedReply::TimeCheckMsecs);
        connect(&m_clock, &QTimer::timeout, this, &Bound::checkTime);
        m_clock.start();
        liveBounds.append(this);
        setBuffer(BoundedReply::StartBytes);
        if (startsLater)
            giveBufferOnStart();
    }

    ~Bound() override { liveBounds.removeOne(this); }

    void headerSeen() { m_headerSeen = true; }

    void setCap(qint64 most, qint64 buffer, BoundedReply::Kind kind)
    {
        m_most = most;
        m_kind = kind;
        // What a request sends counts towards its time as what it brings.
        const qint64 sending = qMax<qint64>(0, m_reply->request().header(QNetworkRequest::ContentLengthHeader).toLongLong());
        m_deadline = kind == BoundedReply::Kind::Fetched ? m_start + FieldBounds::webDeadlineMsecs(most + sending)
                                                         : std::numeric_limits<qint64>::max();
        setBuffer(buffer);
        // A reply that failed at once has already said all it will.
        check();
    }

    void setBuffer(qint64 bytes)
    {
        m_buffer = bytes;
        setReadBuffer(m_reply, bytes);
    }

    // Qt hands a read buffer to its network thread only once that thread has
    // begun the request, and begins one with a body, or a redirected one, in
    // a queued call made just before: this one follows it at once.
    void giveBufferOnStart()
    {
        QMetaObject::invokeMethod(this, [this] { setReadBuffer(m_reply, m_buffer); }, Qt::QueuedConnection);
    }

    // Bytes moved either way; a window that moved enough starts again.
    void moved(qint64 arrived)
    {
        const qint64 total = arrived + m_sent;
        if (total - m_windowBytes >= FieldBounds::WebStallBytes) {
            m_windowBytes = total;
            m_windowStart = now();
        }
    }

    void checkTime()
    {
        if (m_stopped || m_reply->isFinished())
            return;
        moved(m_arrived = qMax(m_arrived, received()));
        const qint64 at = now();
        const int headerMsecs =
            m_kind == BoundedReply::Kind::Fetched ? BoundedReply::HeaderMsecs : BoundedReply::TransferHeaderMsecs;
        if (!m_headerSeen && at - m_lastSent >= headerMsecs && sentAll())
            stopForTime("its header did not end in time");
        else if (at >= m_deadline)
            stopForTime("its deadline passed");
        else if (at - m_windowStart >= FieldBounds::WebStallMsecs)
            stopForTime("it brought too little in time");
    }

    void check()
    {
        if (m_stopped || m_most < 0)
            return;
        const QVariant announced = m_reply->header(QNetworkRequest::ContentLengthHeader);
        if ((announced.isValid() && announced.toLongLong() > m_most) || received() > m_most)
            stop();
    }

    bool capped() const { return m_most >= 0; }

    qint64 received() const { return m_taken + m_reply->bytesAvailable(); }

    QByteArray take()
    {
        check();
        if (m_stopped)
            return QByteArray();
        QByteArray piece = m_reply->read(BoundedReply::PieceBytes);
        m_taken += piece.size();
        return piece;
    }

    void stop()
    {
        if (m_stopped)
            return;
        m_reply->setProperty(TooLargeProperty, true);
        qCWarning(lcNetwork).noquote() << "web reply stopped past its bound of" << m_most << "bytes:" << where();
        abort();
    }

    void stopForTime(const char *why)
    {
        m_reply->setProperty(TimedOutProperty, true);
        qCWarning(lcNetwork).noquote() << "web reply stopped:" << why << "-" << where();
        abort();
    }

private:
    // Asked for as it is, the answer may still come compressed: its bytes are
    // what the cap counts, and nothing inflates them.
    void refuseEncoded()
    {
        if (m_stopped)
            return;
        const QByteArray encoding = m_reply->rawHeader("Content-Encoding").trimmed().toLower();
        if (encoding.isEmpty() || encoding == "identity")
            return;
        m_reply->setProperty(RefusedProperty, true);
        qCWarning(lcNetwork).noquote() << "web reply refused: it came encoded as" << encoding.left(32) << "-" << where();
        abort();
    }

    // Until its last byte left, a request waits for no header.
    bool sentAll() const
    {
        const qint64 length = m_reply->request().header(QNetworkRequest::ContentLengthHeader).toLongLong();
        return m_sent >= length;
    }

    QString where() const { return m_reply->url().toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery); }

    void abort()
    {
        m_stopped = true;
        m_clock.stop();
        if (m_reply->isRunning())
            m_reply->abort();
    }

    QNetworkReply *m_reply;
    qint64 m_most = -1; // not capped yet
    qint64 m_buffer = 0;
    BoundedReply::Kind m_kind = BoundedReply::Kind::Fetched;
    qint64 m_taken = 0;
    bool m_stopped = false;
    bool m_headerSeen = false;
    QTimer m_clock;
    const qint64 m_start;
    qint64 m_deadline = m_start + FieldBounds::webDeadlineMsecs(BoundedReply::StartBytes);
    qint64 m_windowStart;
    qint64 m_windowBytes = 0;
    qint64 m_lastSent;
    qint64 m_arrived = 0;
    qint64 m_sent = 0;
};

Bound *boundOf(const QNetworkReply *reply)
{
    return reply ? static_cast<Bound *>(reply->property(BoundProperty).value<QObject *>()) : nullptr;
}

} // namespace

namespace BoundedReply {

void admit(QNetworkReply *reply, bool startsLater)
{
    if (reply && !boundOf(reply))
        new Bound(reply, startsLater);
}

QNetworkReply *cap(QNetworkReply *reply, qint64 most, qint64 buffer, Kind kind)
{
    if (!reply)
        return reply;
    Bound *bound = boundOf(reply);
    if (bound && bound->capped())
        return reply;
    // A reply made past the gate: bounded from here on.
    if (!bound) {
        ReplyStartWatch::install();
        const qint64 size = buffer > 0 ? buffer : most + 1 + ReadRoom;
        if (reply->operation() == QNetworkAccessManager::GetOperation
            || reply->operation() == QNetworkAccessManager::HeadOperation)
            ReplyStartWatch::claimLatest(size);
        ReplyStartWatch::claimStarts(reply, size);
        const QNetworkAccessManager::Operation operation = reply->operation();
        bound = new Bound(reply, operation != QNetworkAccessManager::GetOperation
                                     && operation != QNetworkAccessManager::HeadOperation);
    }
    bound->setCap(most, buffer > 0 ? buffer : most + 1 + ReadRoom, kind);
    return reply;
}

bool isTooLarge(const QNetworkReply *reply)
{
    return reply && reply->property(TooLargeProperty).toBool();
}

bool isRefused(const QNetworkReply *reply)
{
    return reply && reply->property(RefusedProperty).toBool();
}

bool isTimedOut(const QNetworkReply *reply)
{
    return reply && reply->property(TimedOutProperty).toBool();
}

QNetworkReply::NetworkError errorOf(const QNetworkReply *reply)
{
    if (!reply)
        return QNetworkReply::NoError;
    if (isTimedOut(reply))
        return QNetworkReply::TimeoutError;
    return isRefused(reply) ? QNetworkReply::UnknownContentError : reply->error();
}

QString timedOutText()
{
    return QCoreApplication::translate("BoundedReply", "The web server did not answer in time");
}

void setClock(Clock clock)
{
    clockOverride = clock;
}

void checkTimes()
{
    QList<QPointer<Bound>> bounds;
    for (Bound *bound : qAsConst(liveBounds))
        bounds.append(bound);
    // Stopping one may delete others with their replies.
    for (const QPointer<Bound> &bound : qAsConst(bounds)) {
        if (bound)
            bound->checkTime();
    }
}

QByteArray take(QNetworkReply *reply)
{
    Bound *bound = boundOf(reply);
    if (!bound || !bound->capped()) {
        // Uncapped: nothing is taken of it.
        qCWarning(lcNetwork) << "web reply read as it comes without a bound";
        return QByteArray();
    }
    return bound->take();
}

qint64 received(const QNetworkReply *reply)
{
    const Bound *bound = boundOf(reply);
    return bound ? bound->received() : 0;
}

} // namespace BoundedReply
