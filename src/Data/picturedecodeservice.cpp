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
    return start(path, QByteArray(), bounds, context, std::move(done), maxPixels);
}

quint64 PictureDecodeService::decodeData(const QByteArray &bytes, const QSize &bounds, QObject *context, Done done,
                                         qint64 maxPixels)
{
    return start(QString(), bytes, bounds, context, std::move(done), maxPixels);
}

quint64 PictureDecodeService::start(const QString &path, const QByteArray &bytes, const QSize &bounds,
                                    QObject *context, Done done, qint64 maxPixels)
{
    const quint64 ticket = ++m_nextTicket;
    auto dropped = std::make_shared<std::atomic<bool>>(false);
    Request request{context, context != nullptr, std::move(done), dropped, {}};
    // A closed picker or page leaves its queued pictures undecoded.
    if (context)
        request.watch = connect(context, &QObject::destroyed, this, [this, ticket] { drop(ticket); });
    m_requests.insert(ticket, std::move(request));
    std::shared_ptr<Mailbox> mailbox = m_mailbox;
    decodePool().start([mailbox, dropped, ticket, path, bytes, bounds, maxPixels] {
        // A service or caller gone before its turn came costs no decode.
        if (mailbox->closed || *dropped)
            return;
        const QImage image = path.isEmpty() ? PictureDecoder::fromData(bytes, bounds, maxPixels)
                                            : PictureDecoder::read(path, bounds, maxPixels);
        QMutexLocker lock(&mailbox->mutex);
        if (PictureDecodeService *service = mailbox->service)
            QMetaObject::invokeMethod(
                service, [service, ticket, image] { service->deliver(ticket, image); }, Qt::QueuedConnection);
    });
    return ticket;
}

void PictureDecodeService::deliver(quint64 ticket, const QImage &image)
{
    const auto it = m_requests.find(ticket);
    if (it == m_requests.end())
        return;
    const Request request = it.value();
    m_requests.erase(it);
    disconnect(request.watch);
    emit decoded(ticket, image);
    if (request.hasContext && !request.context)
        return;
    if (request.done)
        request.done(image);
}

void PictureDecodeService::drop(quint64 ticket)
{
    const auto it = m_requests.find(ticket);
    if (it == m_requests.end())
        return;
    *it->dropped = true;
    m_requests.erase(it);
}
