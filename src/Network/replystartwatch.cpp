#include "replystartwatch.h"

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
using Ticket = std::shared_ptr<std::atomic<int>>;

// Names inside Qt 5.15's network module: the object that carries a request
// to the network thread, the reply it makes there once the request has
// begun, and the carrier's slot that takes a read buffer.
const char *const CarrierClass = "QHttpThreadDelegate";
const char *const NetworkReplyClass = "QHttpNetworkReply";
const char *const BufferSlot = "readBufferSizeChanged";

void setBuffer(QObject *carrier, qint64 bytes)
{
    if (!QMetaObject::invokeMethod(carrier, BufferSlot, Qt::DirectConnection, Q_ARG(qint64, bytes)))
        qCWarning(lcNetwork) << "no read buffer could be set where the request begins";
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
            m_bounded = m_ticket->load() != Uncapped;
            if (m_bounded)
                setBuffer(carrier, ReplyStartWatch::StartBytes);
            poll();
            if (m_ticket->load() == Undecided)
                m_poll->start();
        }
        return true;
    }

private:
    void poll()
    {
        const int state = m_ticket->load();
        if (state == Undecided)
            return;
        m_poll->stop();
        if (state == Uncapped && m_bounded)
            setBuffer(parent(), 0);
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
        Ticket ticket = std::make_shared<std::atomic<int>>(Undecided);
        new StartWatch(object, ticket);
        latest = ticket;
        // Unclaimed by the end of the turn: not ours to bound.
        QTimer::singleShot(0, this, [ticket] {
            int undecided = Undecided;
            ticket->compare_exchange_strong(undecided, Uncapped);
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
    using QObject::QObject;

public slots:
    void claim() { ReplyStartWatch::claimLatest(); }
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

void claimLatest()
{
    if (!latest)
        return;
    int undecided = Undecided;
    latest->compare_exchange_strong(undecided, Capped);
    latest.reset();
}

void claimStarts(QNetworkReply *reply)
{
    // Qt's own signal to the carrier that begins the request.
    if (reply->metaObject()->indexOfSignal("startHttpRequest()") < 0)
        return;
    auto *claim = new StartClaim(reply);
    QObject::connect(reply, SIGNAL(startHttpRequest()), claim, SLOT(claim()), Qt::DirectConnection);
}

} // namespace ReplyStartWatch

namespace {
// Before any request: the first one is watched too.
void installAtStart()
{
    ReplyStartWatch::install();
}
} // namespace
Q_COREAPP_STARTUP_FUNCTION(installAtStart)

#include "replystartwatch.moc"
