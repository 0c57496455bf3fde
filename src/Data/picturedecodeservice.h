#ifndef PICTUREDECODESERVICE_H
#define PICTUREDECODESERVICE_H

#include "Data/picturedecoder.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QVariant>

#include <atomic>
#include <functional>
#include <memory>

// Decodes pictures from outside on a worker, so that no picture holds up the
// window however long it takes: PictureDecoder's rules (header first, display
// size, pixel cap) on a thread shared by the whole program. The
// picture comes back on this object's thread; a caller that died meanwhile
// (its context object) never hears of it, and its decodes not yet begun are
// not made at all.
class PictureDecodeService : public QObject
{
    Q_OBJECT

public:
    using Done = std::function<void(const QImage &image)>;

    // Decodes run at most this many at once in the program, the rest queue:
    // a picture at its bound holds tens of megabytes while it is decoded.
    static constexpr int Threads = 1;

    explicit PictureDecodeService(QObject *parent = nullptr);
    // Queued decodes of this service are dropped; running ones end unheard.
    ~PictureDecodeService() override;

    // The file, or the bytes, decoded as PictureDecoder::read does; done runs
    // later, never inside the call, while context lives (a null picture when
    // it could not be read). Returns the ticket decoded() reports.
    quint64 decodeFile(const QString &path, const QSize &bounds, QObject *context, Done done,
                       qint64 maxPixels = PictureDecoder::MaxPixels);
    quint64 decodeData(const QByteArray &bytes, const QSize &bounds, QObject *context, Done done,
                       qint64 maxPixels = PictureDecoder::MaxPixels);

    // Other work on a picture (an encode, a write of its bytes) run on the
    // same worker and under the same rules: done gets what work returned.
    using Work = std::function<QVariant()>;
    using WorkDone = std::function<void(const QVariant &result)>;
    quint64 run(Work work, QObject *context, WorkDone done);

    // Decodes and work asked for and not yet handed back.
    int pending() const { return m_requests.size(); }

signals:
    // Each decode ticket's picture, once, before its done runs; none for one
    // whose context went first.
    void decoded(quint64 ticket, const QImage &image);

private:
    struct Request
    {
        QPointer<QObject> context;
        bool hasContext = false;
        WorkDone done;
        bool decode = false;
        // Set when the context goes: the job then skips its decode.
        std::shared_ptr<std::atomic<bool>> dropped;
        QMetaObject::Connection watch;
    };
    struct Mailbox;

    quint64 start(Work work, QObject *context, WorkDone done, bool decode);
    void deliver(quint64 ticket, const QVariant &result);
    void drop(quint64 ticket);

    std::shared_ptr<Mailbox> m_mailbox;
    QHash<quint64, Request> m_requests;
    quint64 m_nextTicket = 0;
};

#endif // PICTUREDECODESERVICE_H
