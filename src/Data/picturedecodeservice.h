#ifndef PICTUREDECODESERVICE_H
#define PICTUREDECODESERVICE_H

#include "Data/picturedecoder.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <atomic>
#include <functional>
#include <memory>

class QProcess;
class QTimer;

// Decodes pictures so that no picture holds up the window, and no picture from
// outside can end the program: those are decoded in a helper process under
// kernel limits (address space, processor time) and a deadline per picture,
// which is started when first needed, started again after it ends, and
// killed with this service. It hands back pictures at the size they are
// shown; whatever it sends is checked against what was asked.
//
// Pictures of the user's own (a file they picked, a screen grab) take their
// own lane, decoded on a worker thread of this process, so they never wait
// behind pictures from outside. The picture comes back on this object's
// thread; a caller that died meanwhile (its context object) never hears of
// it, and its decodes not yet begun are not made at all.
//
// Outside requests wait in one queue of at most QueueEntries requests and
// QueueBytes bytes. Past either, the oldest waiting requests are dropped and
// hear a null picture: what arrived last is what the user is looking at. A
// request with the key of one still waiting replaces it; the replaced one
// hears nothing (its caller asked again, and hears the newer).
class PictureDecodeService : public QObject
{
    Q_OBJECT

public:
    using Done = std::function<void(const QImage &image)>;
    using MovieDone = std::function<void(const DecodedMovie &movie)>;
    using HeaderDone = std::function<void(const PictureHeader &header)>;

    // In-process work (own pictures, encodes) runs at most this many at once:
    // a picture at its bound holds tens of megabytes while it is decoded.
    static constexpr int Threads = 1;

    // Outside requests waiting for the helper, by count and by bytes.
    static constexpr int QueueEntries = 256;
    static constexpr qint64 QueueBytes = 64LL << 20;
    // A picture not back within this is given up and the helper killed.
    static constexpr int DeadlineMs = 5000;

    enum class Lane {
        // From outside (peers, the server): decoded in the helper process.
        Outside,
        // From outside, opened by the user (the viewer): the helper process,
        // ahead of every Outside request still waiting.
        Viewer,
        // The user's own file or picture: this process's worker.
        Own
    };

    struct Options
    {
        Lane lane = Lane::Outside;
        // A group, person or path: a newer waiting request for the same key
        // replaces the older. Empty: no replacing.
        QString key;
        qint64 maxPixels = PictureDecoder::MaxPixels;
    };

    // What a service needs to run its helper; tests choose their own.
    struct Helper
    {
        // The helper program and its arguments; empty: found beside the
        // program or in the build tree (helperProgram()).
        QString program;
        QStringList arguments;
        int deadlineMs = DeadlineMs;
    };

    explicit PictureDecodeService(QObject *parent = nullptr);
    PictureDecodeService(const Helper &helper, QObject *parent = nullptr);
    // Queued decodes are dropped, the helper killed without waiting for it;
    // running in-process work ends unheard.
    ~PictureDecodeService() override;

    // The file, or the bytes, decoded as PictureDecoder::read does; done runs
    // later, never inside the call, while context lives (a null picture when
    // it could not be read). Returns the ticket decoded() reports. Without
    // options the picture is taken as one from outside.
    quint64 decodeFile(const QString &path, const QSize &bounds, QObject *context, Done done,
                       qint64 maxPixels = PictureDecoder::MaxPixels);
    quint64 decodeFile(const QString &path, const QSize &bounds, QObject *context, Done done,
                       const Options &options);
    quint64 decodeData(const QByteArray &bytes, const QSize &bounds, QObject *context, Done done,
                       qint64 maxPixels = PictureDecoder::MaxPixels);
    quint64 decodeData(const QByteArray &bytes, const QSize &bounds, QObject *context, Done done,
                       const Options &options);

    // An animation's frames within bounds, with their delays: the views play
    // these instead of decoding outside bytes themselves. Null when it is no
    // animation, or its frames or their rate pass the movie bounds; the
    // options' maxPixels bounds the pixels of all its frames together.
    quint64 decodeMovie(const QString &path, const QSize &bounds, QObject *context, MovieDone done);
    quint64 decodeMovie(const QString &path, const QSize &bounds, QObject *context, MovieDone done,
                        const Options &options);
    quint64 decodeMovieData(const QByteArray &bytes, const QSize &bounds, QObject *context, MovieDone done);
    quint64 decodeMovieData(const QByteArray &bytes, const QSize &bounds, QObject *context, MovieDone done,
                            const Options &options);

    // What the picture file's header tells within bounds (PictureDecoder::
    // header), read where its lane decodes: an empty size when it is no
    // picture, or could not be read in time.
    quint64 readHeader(const QString &path, const QSize &bounds, QObject *context, HeaderDone done);
    quint64 readHeader(const QString &path, const QSize &bounds, QObject *context, HeaderDone done,
                       const Options &options);

    // Other work on a picture of the user's own (an encode, a write of its
    // bytes) on the in-process worker: done gets what work returned.
    using Work = std::function<QVariant()>;
    using WorkDone = std::function<void(const QVariant &result)>;
    quint64 run(Work work, QObject *context, WorkDone done);

    // Decodes and work asked for and not yet handed back.
    int pending() const { return m_requests.size(); }

    // For tests: outside requests waiting (not yet sent) and their bytes; the
    // requests sent to a helper; helpers started and helpers killed.
    int queued() const { return m_queue.size(); }
    qint64 queuedBytes() const { return m_queuedBytes; }
    qint64 helperRequests() const { return m_helperRequests; }
    int helperStarts() const { return m_helperStarts; }
    int helperKills() const { return m_helperKills; }

    // The helper program the build made: beside the program, else the build
    // tree's.
    static QString helperProgram();

signals:
    // Each decode ticket's picture, once, before its done runs; none for one
    // whose context went first, nor for a replaced one.
    void decoded(quint64 ticket, const QImage &image);
    void movieDecoded(quint64 ticket, const DecodedMovie &movie);

private:
    enum class Result { Work, Still, Movie, Header };
    struct Request
    {
        QPointer<QObject> context;
        bool hasContext = false;
        WorkDone done;
        Result result = Result::Work;
        // Set when the context goes: the job then skips its decode.
        std::shared_ptr<std::atomic<bool>> dropped;
        QMetaObject::Connection watch;
    };
    // An outside request waiting for, or at, the helper.
    struct Outside
    {
        quint64 ticket = 0;
        Lane lane = Lane::Outside;
        QString key;
        QString path;
        QByteArray bytes;
        QSize bounds;
        qint64 maxPixels = 0;
        Result result = Result::Still;
        qint64 cost() const;
    };
    struct Mailbox;

    quint64 start(Work work, QObject *context, WorkDone done, Result result);
    // The one place a request takes its lane: own work on this process's
    // worker, anything else to the helper's queue.
    quint64 submit(const Options &options, Work own, const QString &path, const QByteArray &bytes,
                   const QSize &bounds, QObject *context, WorkDone done, Result result);
    quint64 enqueue(Outside outside, QObject *context, WorkDone done);
    void deliver(quint64 ticket, const QVariant &result);
    void drop(quint64 ticket);
    void forget(quint64 ticket);

    // The helper process.
    void postSendNext();
    void sendNext();
    bool ensureHelper();
    void writeMore();
    void readHelper();
    void helperEnded();
    void giveUpRunning();
    void killHelper();

    Helper m_helper;
    std::shared_ptr<Mailbox> m_mailbox;
    QHash<quint64, Request> m_requests;
    quint64 m_nextTicket = 0;

    QVector<Outside> m_queue;
    qint64 m_queuedBytes = 0;
    QProcess *m_process = nullptr;
    QTimer *m_deadline = nullptr;
    Outside m_running;
    bool m_busy = false;
    bool m_sendPosted = false;
    QByteArray m_reply;
    // The running picture's bytes still to be written, from m_sent on.
    QByteArray m_sending;
    qint64 m_sent = 0;
    bool m_helperMissing = false;
    qint64 m_helperRequests = 0;
    int m_helperStarts = 0;
    int m_helperKills = 0;
};

#endif // PICTUREDECODESERVICE_H
