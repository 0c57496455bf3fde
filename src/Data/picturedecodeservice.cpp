#include "picturedecodeservice.h"

#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QThreadPool>

#include <atomic>

namespace {

// One pool for every picture of the program: a burst of pictures takes its
// turns on it, one picture's memory at a time, never on the GUI thread.
QThreadPool &decodePool()
{
    static QThreadPool pool;
    static const bool sized = [] {
        pool.setMaxThreadCount(PictureDecodeService::Threads);
        pool.setExpiryTimeout(5000);
        return true;
    }();
    Q_UNUSED(sized)
    return pool;
}

PictureDecodeService::WorkDone picture(PictureDecodeService::Done done)
{
    return [done = std::move(done)](const QVariant &result) {
        if (done)
            done(result.value<QImage>());
    };
}

} // namespace

// What a job reaches of its service: the service, until it goes. A job posts
// under the lock, so the service cannot go while the post is made.
struct PictureDecodeService::Mailbox
{
    QMutex mutex;
    PictureDecodeService *service = nullptr;
    std::atomic<bool> closed{false};
};

PictureDecodeService::PictureDecodeService(QObject *parent)
    : QObject(parent)
    , m_mailbox(std::make_shared<Mailbox>())
{
    m_mailbox->service = this;
}

PictureDecodeService::~PictureDecodeService()
{
    m_mailbox->closed = true;
    QMutexLocker lock(&m_mailbox->mutex);
    m_mailbox->service = nullptr;
}

quint64 PictureDecodeService::decodeFile(const QString &path, const QSize &bounds, QObject *context, Done done,
                                         qint64 maxPixels)
{
    return start([path, bounds, maxPixels] { return QVariant(PictureDecoder::read(path, bounds, maxPixels)); },
                 context, picture(std::move(done)), true);
}

quint64 PictureDecodeService::decodeData(const QByteArray &bytes, const QSize &bounds, QObject *context, Done done,
                                         qint64 maxPixels)
{
    return start([bytes, bounds, maxPixels] { return QVariant(PictureDecoder::fromData(bytes, bounds, maxPixels)); },
                 context, picture(std::move(done)), true);
}

quint64 PictureDecodeService::run(Work work, QObject *context, WorkDone done)
{
    return start(std::move(work), context, std::move(done), false);
}

quint64 PictureDecodeService::start(Work work, QObject *context, WorkDone done, bool decode)
{
    const quint64 ticket = ++m_nextTicket;
    auto dropped = std::make_shared<std::atomic<bool>>(false);
    Request request{context, context != nullptr, std::move(done), decode, dropped, {}};
    // A closed picker or page leaves its queued pictures undecoded.
    if (context)
        request.watch = connect(context, &QObject::destroyed, this, [this, ticket] { drop(ticket); });
    m_requests.insert(ticket, std::move(request));
    std::shared_ptr<Mailbox> mailbox = m_mailbox;
    decodePool().start([mailbox, dropped, ticket, work = std::move(work)] {
        // A service or caller gone before its turn came costs no decode.
        if (mailbox->closed || *dropped)
            return;
        const QVariant result = work();
        QMutexLocker lock(&mailbox->mutex);
        if (PictureDecodeService *service = mailbox->service)
            QMetaObject::invokeMethod(
                service, [service, ticket, result] { service->deliver(ticket, result); }, Qt::QueuedConnection);
    });
    return ticket;
}

void PictureDecodeService::deliver(quint64 ticket, const QVariant &result)
{
    const auto it = m_requests.find(ticket);
    if (it == m_requests.end())
        return;
    const Request request = it.value();
    m_requests.erase(it);
    disconnect(request.watch);
    if (request.decode)
        emit decoded(ticket, result.value<QImage>());
    if (request.hasContext && !request.context)
        return;
    if (request.done)
        request.done(result);
}

void PictureDecodeService::drop(quint64 ticket)
{
    const auto it = m_requests.find(ticket);
    if (it == m_requests.end())
        return;
    *it->dropped = true;
    m_requests.erase(it);
}
