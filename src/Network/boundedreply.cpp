#include "boundedreply.h"

#include "fieldbounds.h"
#include "networklog.h"
#include "replystartwatch.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

#include <atomic>

namespace {

const char *const TooLargeProperty = "velTooLarge";
const char *const TimedOutProperty = "velTimedOut";
const char *const BoundProperty = "velBound";

std::atomic<BoundedReply::Clock> clockOverride{nullptr};

qint64 now()
{
    const BoundedReply::Clock clock = clockOverride.load();
    return clock ? clock() : QDeadlineTimer::current().deadline();
}

class Bound;
// The capped replies of a thread, for checkTimes().
thread_local QList<Bound *> liveBounds;

// Lives as the reply's child and checks it on every sign of new bytes. It is
// connected before anyone else, so it sees what arrived before a reader
// takes it.
class Bound : public QObject
{
public:
    Bound(QNetworkReply *reply, qint64 most, qint64 buffer)
        : QObject(reply)
        , m_reply(reply)
        , m_most(most)
        , m_buffer(buffer)
        , m_windowStart(now())
    {
        // What a request sends counts towards its time as what it brings.
        const qint64 sending = qMax<qint64>(0, reply->request().header(QNetworkRequest::ContentLengthHeader).toLongLong());
        m_deadline = m_windowStart + FieldBounds::webDeadlineMsecs(most + sending);
        connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
            firstSign();
            check();
        });
        connect(reply, &QIODevice::readyRead, this, [this] {
            firstSign();
            check();
            moved(m_arrived = qMax(m_arrived, received()));
        });
        connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
            firstSign();
            if (received > m_most || total > m_most)
                stop();
            else
                check();
            moved(m_arrived = qMax(m_arrived, received));
        });
        connect(reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64) {
            m_sent = qMax(m_sent, sent);
            moved(m_arrived);
        });
        connect(reply, &QNetworkReply::finished, this, [this] { m_clock.stop(); });
        m_clock.setInterval(BoundedReply::TimeCheckMsecs);
        connect(&m_clock, &QTimer::timeout, this, &Bound::checkTime);
        m_clock.start();
        liveBounds.append(this);
    }

    ~Bound() override { liveBounds.removeOne(this); }

    // The read buffer reaches Qt's network thread only once that thread has
    // begun the request; a sign from it proves it has. A size it took late
    // holds from then on.
    void firstSign()
    {
        if (m_signed)
            return;
        m_signed = true;
        ReplyStartWatch::setReadBuffer(m_reply, m_buffer);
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
        if (at >= m_deadline)
            stopForTime("its deadline passed");
        else if (at - m_windowStart >= FieldBounds::WebStallMsecs)
            stopForTime("it brought too little in time");
    }

    void check()
    {
        if (m_stopped)
            return;
        const QVariant announced = m_reply->header(QNetworkRequest::ContentLengthHeader);
        if ((announced.isValid() && announced.toLongLong() > m_most) || received() > m_most)
            stop();
    }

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
        m_stopped = true;
        m_reply->setProperty(TooLargeProperty, true);
        qCWarning(lcNetwork).noquote() << "web reply stopped past its bound of" << m_most << "bytes:"
                                       << m_reply->url().toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
        abort();
    }

    void stopForTime(const char *why)
    {
        m_stopped = true;
        m_reply->setProperty(TimedOutProperty, true);
        qCWarning(lcNetwork).noquote() << "web reply stopped:" << why << "-"
                                       << m_reply->url().toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
        abort();
    }

private:
    void abort()
    {
        m_clock.stop();
        if (m_reply->isRunning())
            m_reply->abort();
    }

    QNetworkReply *m_reply;
    const qint64 m_most;
    const qint64 m_buffer;
    qint64 m_taken = 0;
    bool m_stopped = false;
    bool m_signed = false;
    QTimer m_clock;
    qint64 m_deadline = 0;
    qint64 m_windowStart = 0;
    qint64 m_windowBytes = 0;
    qint64 m_arrived = 0;
    qint64 m_sent = 0;
};

Bound *boundOf(const QNetworkReply *reply)
{
    return reply ? static_cast<Bound *>(reply->property(BoundProperty).value<QObject *>()) : nullptr;
}

} // namespace

namespace BoundedReply {

QNetworkReply *cap(QNetworkReply *reply, qint64 most, qint64 buffer)
{
    if (!reply || boundOf(reply))
        return reply;
    // A request without a body began in the call that made it; one with a
    // body, or one redirected, begins later.
    ReplyStartWatch::install();
    const qint64 size = buffer > 0 ? buffer : most + 1 + ReadRoom;
    const QNetworkAccessManager::Operation operation = reply->operation();
    if (operation == QNetworkAccessManager::GetOperation || operation == QNetworkAccessManager::HeadOperation)
        ReplyStartWatch::claimLatest(size);
    ReplyStartWatch::claimStarts(reply, size);
    ReplyStartWatch::setReadBuffer(reply, size);
    auto *bound = new Bound(reply, most, size);
    // Qt starts a request with a body a turn later, and a size set before
    // that never reaches its network thread: the reply would then read on
    // unbounded, past the reader's sight. Set again once it has started.
    QMetaObject::invokeMethod(
        bound, [reply, size] { ReplyStartWatch::setReadBuffer(reply, size); }, Qt::QueuedConnection);
    reply->setProperty(BoundProperty, QVariant::fromValue<QObject *>(bound));
    // A reply that failed at once has already said all it will.
    bound->check();
    return reply;
}

bool isTooLarge(const QNetworkReply *reply)
{
    return reply && reply->property(TooLargeProperty).toBool();
}

bool isTimedOut(const QNetworkReply *reply)
{
    return reply && reply->property(TimedOutProperty).toBool();
}

QNetworkReply::NetworkError errorOf(const QNetworkReply *reply)
{
    if (!reply)
        return QNetworkReply::NoError;
    return isTimedOut(reply) ? QNetworkReply::TimeoutError : reply->error();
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
    if (!bound) {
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
