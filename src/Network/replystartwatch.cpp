#include "replystartwatch.h"

#include "boundedreply.h"
#include "networklog.h"

#include <QCoreApplication>
#include <QNetworkReply>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>

namespace {

// Whether the cap claimed a request, decided on the GUI thread and read on
// the network thread.
enum State { Undecided, Capped, Uncapped };
struct Claim
{
    std::atomic<int> state{Undecided};
    // The cap's own buffer, written before the state says Capped.
    std::atomic<qint64> bytes{0};
};
using Ticket = std::shared_ptr<Claim>;

// What a claimed request reads into: its cap's buffer once known, the one
// every reply starts with until then.
qint64 claimedBytes(const Claim &claim)
{
    const qint64 bytes = claim.bytes.load();
    return bytes > 0 ? bytes : BoundedReply::StartBytes;
}

// Names inside Qt 5.15's network module: the object that carries a request
// to the network thread, the reply it makes there once the request has
// begun, and the carrier's slot that takes a read buffer.
const char *const CarrierClass = "QHttpThreadDelegate";
const char *const NetworkReplyClass = "QHttpNetworkReply";
const char *const BufferSlot = "readBufferSizeChanged";
// The carrier reads on only when told; a buffer grown after it stopped at
// the smaller one does not tell it. Its own slot, and the reply's signal
// that reaches it from the reply's thread.
const char *const ReadOnSlot = "readyReadSlot";
const char *const ReadOnSignal = "readBufferFreed";
const char *const WebReplyClass = "QNetworkReplyHttpImpl";

// On the network thread, with the carrier's request begun.
void setBuffer(QObject *carrier, qint64 bytes)
{
    if (!QMetaObject::invokeMethod(carrier, BufferSlot, Qt::DirectConnection, Q_ARG(qint64, bytes)))
        qCWarning(lcNetwork) << "no read buffer could be set where the request begins";
    else if (!QMetaObject::invokeMethod(carrier, ReadOnSlot, Qt::DirectConnection))
        qCWarning(lcNetwork) << "a request with a new read buffer could not be told to read on";
}

bool begun(const QObject *carrier)
{
    for (const QObject *child : carrier->children()) {
        if (child->inherits(NetworkReplyClass))
            return true;
    }
    return false;
}

// A child of the carrier, so it moves with it to the network thread and
// sees its messages there before the carrier does.
class StartWatch : public QObject
{
public:
    StartWatch(QObject *carrier, Ticket ticket)
        : QObject(carrier)
        , m_ticket(std::move(ticket))
        , m_poll(new QTimer(this))
    {
        m_poll->setInterval(5);
        connect(m_poll, &QTimer::timeout, this, &StartWatch::poll);
        carrier->installEventFilter(this);
    }

    bool eventFilter(QObject *carrier, QEvent *event) override
    {
        if (event->type() != QEvent::MetaCall)
            return false;
        // Taken here, so the buffer follows in the same step.
        carrier->event(event);
        if (begun(carrier)) {
            carrier->removeEventFilter(this);
            m_bounded = m_ticket->state.load() != Uncapped;
            if (m_bounded)
                setBuffer(carrier, claimedBytes(*m_ticket));
            poll();
            if (m_ticket->state.load() == Undecided)
                m_poll->start();
        }
        return true;
    }

private:
    void poll()
    {
        const int state = m_ticket->state.load();
        if (state == Undecided)
            return;
        m_poll->stop();
        // Decided: the cap's buffer, or none when no cap claimed it.
        if (m_bounded)
            setBuffer(parent(), state == Uncapped ? 0 : claimedBytes(*m_ticket));
        m_bounded = false;
    }

    Ticket m_ticket;
    QTimer *m_poll;
    bool m_bounded = false;
};

Ticket latest;

// On the application, in the main thread: sees each carrier as Qt moves it
// to the network thread, in the call that makes or starts the request.
class CarrierWatch : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() != QEvent::ThreadChange || !object->inherits(CarrierClass))
            return false;
        Ticket ticket = std::make_shared<Claim>();
        new StartWatch(object, ticket);
        latest = ticket;
        // Unclaimed by the end of the turn: not ours to bound.
        QTimer::singleShot(0, this, [ticket] {
            int undecided = Undecided;
            ticket->state.compare_exchange_strong(undecided, Uncapped);
        });
        return false;
    }
};

// Claims what the reply starts: connected to a signal the reply sends to the
// carrier right after moving it.
class StartClaim : public QObject
{
    Q_OBJECT

public:
    StartClaim(QNetworkReply *reply, qint64 bytes)
        : QObject(reply)
        , m_bytes(bytes)
    {
    }

public slots:
    void claim() { ReplyStartWatch::claimLatest(m_bytes); }

private:
    const qint64 m_bytes;
};

} // namespace

namespace ReplyStartWatch {

void install()
{
    static QPointer<CarrierWatch> watch;
    QCoreApplication *app = QCoreApplication::instance();
    if (watch || !app || QThread::currentThread() != app->thread())
        return;
    watch = new CarrierWatch(app);
    app->installEventFilter(watch);
}

void claimLatest(qint64 bytes)
{
    if (!latest) {
        // Qt's carrier was not seen: its name is gone, or the watch is not
        // installed. The buffer then holds only from the cap's, a moment late.
        static bool warned = false;
        if (!warned)
            qCWarning(lcNetwork) << "no web request was seen as it began; read buffers hold only from their caps";
        warned = true;
        return;
    }
    latest->bytes.store(bytes);
    int undecided = Undecided;
    latest->state.compare_exchange_strong(undecided, Capped);
    latest.reset();
}

void claimStarts(QNetworkReply *reply, qint64 bytes)
{
    // Qt's own signal to the carrier that begins the request.
    if (reply->metaObject()->indexOfSignal("startHttpRequest()") < 0)
        return;
    auto *claim = new StartClaim(reply, bytes);
    QObject::connect(reply, SIGNAL(startHttpRequest()), claim, SLOT(claim()), Qt::DirectConnection);
}

void setReadBuffer(QNetworkReply *reply, qint64 bytes)
{
    reply->setReadBufferSize(bytes);
    // Queued behind the size, so the carrier reads on with it; nothing was
    // freed. Only web replies have a carrier.
    if (!reply->inherits(WebReplyClass))
        return;
    if (!QMetaObject::invokeMethod(reply, ReadOnSignal, Qt::DirectConnection, Q_ARG(qint64, 0)))
        qCWarning(lcNetwork) << "a web reply with a new read buffer could not be told to read on";
}

} // namespace ReplyStartWatch

#include "replystartwatch.moc"
