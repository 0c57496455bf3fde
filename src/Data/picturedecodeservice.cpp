/*
 * Answers requests for stills, movies, headers and general work, each known by a ticket kept in
 * m_requests until it is answered, dropped or replaced. Lane::Own requests and run() work go to a
 * thread pool, whose jobs post back through the Mailbox. Requests of other lanes wait in m_queue,
 * and sendNext() hands them one at a time to a helper process, whose framed replies readHelper()
 * checks before use. Both ways end in deliver(), which emits the signal of a still or movie and
 * runs the caller's callback. A helper that is late, ends early or answers wrongly costs the
 * running request an empty result, and a later request may start a new one.
 */
#include "picturedecodeservice.h"

#include "Data/Store/datalog.h"
#include "Data/picturewire.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <atomic>

namespace {

// The helper's file name, beside the program.
const char HelperName[] = "velmor-picture";
// How long a killed helper may take to be gone.
constexpr int EndWaitMs = 1000;
// Bytes handed to the helper's pipe at a time.
constexpr qint64 WriteSlice = 256 * 1024;

// One pool for the user's own pictures and work of the program: a burst takes
// its turns on it, one picture's memory at a time, never on the GUI thread.
QThreadPool &decodePool()
{
    // Both statics are initialised once, on the first call, even when several threads make it. The
    // second exists only to run the setup before the pool is first handed out. A thread idle for
    // 5000 ms ends.
    static QThreadPool pool;
    static const bool sized = [] {
        pool.setMaxThreadCount(PictureDecodeService::Threads);
        pool.setExpiryTimeout(5000);
        return true;
    }();
    Q_UNUSED(sized)
    return pool;
}

// Turns a typed callback into the QVariant one that every request stores. An invalid QVariant,
// which is how refusals and failures arrive, becomes a null QImage, so the caller has one kind of
// failure to test for.
PictureDecodeService::WorkDone picture(PictureDecodeService::Done done)
{
    return [done = std::move(done)](const QVariant &result) {
        if (done)
            done(result.value<QImage>());
    };
}

// As picture() does for stills: an invalid result becomes a DecodedMovie without frames, whose
// isNull() is true.
PictureDecodeService::WorkDone movie(PictureDecodeService::MovieDone done)
{
    return [done = std::move(done)](const QVariant &result) {
        if (done)
            done(result.value<DecodedMovie>());
    };
}

// A file's bytes, none past the most a picture may have.
QByteArray pictureBytes(const QString &path)
{
    QFile file(path);
    // A file over the limit gives nothing at all rather than its first part. No path, a file that
    // does not open and an oversized one all look the same to callers: empty bytes.
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly) || file.size() > PictureWire::PictureBytes)
        return QByteArray();
    // The limit is given again because the file can grow between the size check and this read.
    return file.read(PictureWire::PictureBytes);
}

// Registers both types while the program's statics are set up, so that queued connections can
// carry them. The sum only lets one constant run two registrations; its value means nothing.
const int registered = qRegisterMetaType<DecodedMovie>() + qRegisterMetaType<PictureHeader>();

// The header flag wins over the movie flag; neither of them means a still. sendNext() and
// readHelper() both use this mapping, so a reply is checked against the same kind that was asked.
PictureWire::Kind wireKind(bool movie, bool header)
{
    return header ? PictureWire::Kind::Header : movie ? PictureWire::Kind::Movie : PictureWire::Kind::Still;
}

} // namespace

// What a job reaches of its service: the service, until it goes. A job posts
// under the lock, so the service cannot go while the post is made.
struct PictureDecodeService::Mailbox
{
    // Guards service. A job holds it from reading the pointer until its post is made, and the
    // destructor takes it to clear the pointer.
    QMutex mutex;
    PictureDecodeService *service = nullptr;
    // Read without the lock, so that jobs still waiting in the pool can skip their work early. It
    // is only a shortcut: whether a result may be posted is decided by service under the lock.
    std::atomic<bool> closed{false};
};

// What a waiting request counts toward QueueBytes. A QString holds two bytes a character, so a
// path of 40 characters counts 80, however large its file. The value must stay the same while the
// request is queued, since it is added on entry and subtracted on leaving.
qint64 PictureDecodeService::Outside::cost() const
{
    // A path is read only when its turn comes.
    return bytes.size() + path.size() * 2;
}

PictureDecodeService::PictureDecodeService(QObject *parent)
    : PictureDecodeService(Helper(), parent)
{
}

PictureDecodeService::PictureDecodeService(const Helper &helper, QObject *parent)
    : QObject(parent)
    , m_helper(helper)
    , m_mailbox(std::make_shared<Mailbox>())
    , m_deadline(new QTimer(this))
{
    Q_UNUSED(registered)
    m_mailbox->service = this;
    // One timer is enough because at most one request is with the helper. sendNext() starts it
    // anew for each request.
    m_deadline->setSingleShot(true);
    connect(m_deadline, &QTimer::timeout, this, [this] {
        qCWarning(lcData) << "A picture took longer than its deadline; its decoder was ended";
        giveUpRunning();
    });
}

PictureDecodeService::~PictureDecodeService()
{
    // Set before the lock is taken, so that pool jobs which have not begun return without
    // decoding. Results already posted are discarded by Qt together with the service, so requests
    // still open get no callback.
    m_mailbox->closed = true;
    {
        QMutexLocker lock(&m_mailbox->mutex);
        m_mailbox->service = nullptr;
    }
    // Quitting waits for no picture: the helpers are killed, and only their
    // end is waited for, which the kernel makes at once.
    killHelper();
    // killHelper() has cleared m_process but left the process a child of the service. The search
    // finds it along with helpers killed earlier whose end has not been seen yet.
    const QList<QProcess *> helpers = findChildren<QProcess *>();
    for (QProcess *helper : helpers) {
        helper->kill();
        helper->waitForFinished(EndWaitMs);
        delete helper;
    }
}

// Chooses between the two ways. The own lane runs the closure, which carries its own copies of the
// input, and does not look at options.key. Other lanes ignore the closure and send path or bytes
// to the helper; a path that is not empty takes precedence over bytes.
quint64 PictureDecodeService::submit(const Options &options, Work own, const QString &path, const QByteArray &bytes,
                                     const QSize &bounds, QObject *context, WorkDone done, Result result)
{
    if (options.lane == Lane::Own)
        return start(std::move(own), context, std::move(done), result);
    Outside outside;
    outside.path = path;
    outside.bytes = bytes;
    outside.bounds = bounds;
    outside.lane = options.lane;
    outside.key = options.key;
    outside.result = result;
    // For a movie, the pixels of all its frames.
    outside.maxPixels = options.maxPixels;
    return enqueue(std::move(outside), context, std::move(done));
}

quint64 PictureDecodeService::decodeFile(const QString &path, const QSize &bounds, QObject *context, Done done,
                                         qint64 maxPixels)
{
    Options options;
    options.maxPixels = maxPixels;
    return decodeFile(path, bounds, context, std::move(done), options);
}

quint64 PictureDecodeService::decodeFile(const QString &path, const QSize &bounds, QObject *context, Done done,
                                         const Options &options)
{
    const qint64 maxPixels = options.maxPixels;
    return submit(
        options, [path, bounds, maxPixels] { return QVariant(PictureDecoder::read(path, bounds, maxPixels)); }, path,
        QByteArray(), bounds, context, picture(std::move(done)), Result::Still);
}

quint64 PictureDecodeService::decodeData(const QByteArray &bytes, const QSize &bounds, QObject *context, Done done,
                                         qint64 maxPixels)
{
    Options options;
    options.maxPixels = maxPixels;
    return decodeData(bytes, bounds, context, std::move(done), options);
}

quint64 PictureDecodeService::decodeData(const QByteArray &bytes, const QSize &bounds, QObject *context, Done done,
                                         const Options &options)
{
    const qint64 maxPixels = options.maxPixels;
    return submit(
        options, [bytes, bounds, maxPixels] { return QVariant(PictureDecoder::fromData(bytes, bounds, maxPixels)); },
        QString(), bytes, bounds, context, picture(std::move(done)), Result::Still);
}

quint64 PictureDecodeService::decodeMovie(const QString &path, const QSize &bounds, QObject *context, MovieDone done)
{
    return decodeMovie(path, bounds, context, std::move(done), Options());
}

quint64 PictureDecodeService::decodeMovieData(const QByteArray &bytes, const QSize &bounds, QObject *context,
                                              MovieDone done)
{
    return decodeMovieData(bytes, bounds, context, std::move(done), Options());
}

quint64 PictureDecodeService::decodeMovie(const QString &path, const QSize &bounds, QObject *context, MovieDone done,
                                          const Options &options)
{
    // The closure is for the own lane and reads the file on the pool thread. In the other lanes
    // the path is queued and sendNext() reads the file through the same size limit.
    return submit(
        options,
        [path, bounds, most = options.maxPixels] {
            return QVariant::fromValue(PictureDecoder::movieFromData(pictureBytes(path), bounds, most));
        },
        path, QByteArray(), bounds, context, movie(std::move(done)), Result::Movie);
}

quint64 PictureDecodeService::decodeMovieData(const QByteArray &bytes, const QSize &bounds, QObject *context,
                                              MovieDone done, const Options &options)
{
    return submit(
        options,
        [bytes, bounds, most = options.maxPixels] {
            return QVariant::fromValue(PictureDecoder::movieFromData(bytes, bounds, most));
        },
        QString(), bytes, bounds, context, movie(std::move(done)), Result::Movie);
}

quint64 PictureDecodeService::readHeader(const QString &path, const QSize &bounds, QObject *context, HeaderDone done)
{
    return readHeader(path, bounds, context, std::move(done), Options());
}

quint64 PictureDecodeService::readHeader(const QString &path, const QSize &bounds, QObject *context, HeaderDone done,
                                         const Options &options)
{
    const qint64 maxPixels = options.maxPixels;
    return submit(
        options,
        [path, bounds, maxPixels] {
            QFile file(path);
            // A missing or unreadable file gives a default PictureHeader, whose empty size means
            // no picture to show. The callback therefore runs in this case too.
            if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
                return QVariant::fromValue(PictureHeader());
            return QVariant::fromValue(PictureDecoder::header(&file, bounds, maxPixels));
        },
        path, QByteArray(), bounds, context,
        [done = std::move(done)](const QVariant &result) {
            if (done)
                done(result.value<PictureHeader>());
        },
        Result::Header);
}

quint64 PictureDecodeService::run(Work work, QObject *context, WorkDone done)
{
    return start(std::move(work), context, std::move(done), Result::Work);
}

// Must run on the service's thread, as m_requests has no lock. The job captures the mailbox and
// the dropped flag, not the service itself, because it can outlive both the service and the
// request.
quint64 PictureDecodeService::start(Work work, QObject *context, WorkDone done, Result result)
{
    const quint64 ticket = ++m_nextTicket;
    auto dropped = std::make_shared<std::atomic<bool>>(false);
    // The second field remembers whether a context was given at all, so that one destroyed since
    // is not taken for a request made without one.
    Request request{context, context != nullptr, std::move(done), result, dropped, {}};
    // A closed picker or page leaves its queued pictures undecoded.
    if (context)
        request.watch = connect(context, &QObject::destroyed, this, [this, ticket] { drop(ticket); });
    m_requests.insert(ticket, std::move(request));
    std::shared_ptr<Mailbox> mailbox = m_mailbox;
    decodePool().start([mailbox, dropped, ticket, work = std::move(work)] {
        // A service or caller gone before its turn came costs no decode.
        if (mailbox->closed || *dropped)
            return;
        // Runs without the lock, so a long decode holds up neither other jobs nor the destructor.
        // A request dropped from here on is still worked to its end, and deliver() then finds no
        // entry for its ticket.
        const QVariant result = work();
        QMutexLocker lock(&mailbox->mutex);
        if (PictureDecodeService *service = mailbox->service)
            QMetaObject::invokeMethod(
                service, [service, ticket, result] { service->deliver(ticket, result); }, Qt::QueuedConnection);
    });
    return ticket;
}

// Admits a request to the helper's queue and gives back its ticket. m_queuedBytes must equal the
// sum of cost() over m_queue, so each place that adds or removes an entry adjusts it too.
quint64 PictureDecodeService::enqueue(Outside outside, QObject *context, WorkDone done)
{
    const quint64 ticket = ++m_nextTicket;
    Request request{context, context != nullptr, std::move(done), outside.result, {}, {}};
    if (context)
        request.watch = connect(context, &QObject::destroyed, this, [this, ticket] { drop(ticket); });
    m_requests.insert(ticket, std::move(request));
    outside.ticket = ticket;

    // Answers with an empty result through the event loop, so the caller holds the ticket before
    // its callback runs.
    auto refuse = [this](quint64 refused) {
        QMetaObject::invokeMethod(
            this, [this, refused] { deliver(refused, QVariant()); }, Qt::QueuedConnection);
    };
    // More than the whole queue may hold is no picture to wait for.
    if (outside.bytes.size() > PictureWire::PictureBytes || outside.cost() > QueueBytes) {
        // Refused before the key is looked at, so an oversized request does not push out a waiting
        // one with the same key.
        refuse(ticket);
        return ticket;
    }
    if (!outside.key.isEmpty()) {
        // A newer request takes the place of waiting ones with its key, whatever their lane; those
        // get neither callback nor signal. One already with the helper is not in m_queue and still
        // answers. Going backwards keeps the indexes still to be visited valid after a removal.
        for (int i = m_queue.size() - 1; i >= 0; --i) {
            if (m_queue.at(i).key == outside.key) {
                const quint64 replaced = m_queue.at(i).ticket;
                m_queuedBytes -= m_queue.at(i).cost();
                m_queue.remove(i);
                forget(replaced);
            }
        }
    }
    m_queuedBytes += outside.cost();
    if (outside.lane == Lane::Viewer) {
        // After the viewer's earlier requests, before every other.
        const auto at = std::find_if(m_queue.begin(), m_queue.end(),
                                     [](const Outside &waiting) { return waiting.lane != Lane::Viewer; });
        // With V1, V2, P1 waiting, V1 and V2 being the viewer's, a new viewer request goes in at
        // index 2 and gives V1, V2, V3, P1. The viewer's requests thus stay together at the front,
        // in the order they came.
        m_queue.insert(at, std::move(outside));
    } else {
        m_queue.append(std::move(outside));
    }
    // Past the bound the oldest wait ends, the viewer's last.
    while (m_queue.size() > QueueEntries || m_queuedBytes > QueueBytes) {
        // As the viewer's requests stand in front, the first entry of another lane is the oldest
        // of those. It can be the request just added, when all the others are the viewer's.
        auto oldest = std::find_if(m_queue.begin(), m_queue.end(),
                                   [](const Outside &waiting) { return waiting.lane != Lane::Viewer; });
        if (oldest == m_queue.end())
            oldest = m_queue.begin();
        m_queuedBytes -= oldest->cost();
        refuse(oldest->ticket);
        m_queue.erase(oldest);
    }
    // From the event loop: done never runs inside the call, and a burst of
    // requests is queued (and merged) before the first is sent.
    postSendNext();
    return ticket;
}

// The one place where a request is answered. An unknown ticket was dropped, replaced or answered
// before, and is ignored, so a callback runs at most once.
void PictureDecodeService::deliver(quint64 ticket, const QVariant &result)
{
    const auto it = m_requests.find(ticket);
    if (it == m_requests.end())
        return;
    // Copied and removed before anything is called, since a slot or callback may submit again and
    // change m_requests under the iterator.
    const Request request = it.value();
    m_requests.erase(it);
    disconnect(request.watch);
    // Only stills and movies have a signal; headers and general work reach the caller through the
    // callback alone.
    if (request.result == Result::Still)
        emit decoded(ticket, result.value<QImage>());
    else if (request.result == Result::Movie)
        emit movieDecoded(ticket, result.value<DecodedMovie>());
    // Checked after the signals, because a slot may just have destroyed the context.
    if (request.hasContext && !request.context)
        return;
    if (request.done)
        request.done(result);
}

// Ends a request without an answer, when its context is destroyed. If the helper is already on it,
// the helper goes on and its reply finds no ticket. The watch needs no disconnecting here, as it
// goes with the context.
void PictureDecodeService::drop(quint64 ticket)
{
    const auto it = m_requests.find(ticket);
    if (it == m_requests.end())
        return;
    // Only pool requests have this flag; those for the helper leave it null and are taken out of
    // m_queue below.
    if (it->dropped)
        *it->dropped = true;
    m_requests.erase(it);
    for (int i = 0; i < m_queue.size(); ++i) {
        if (m_queue.at(i).ticket == ticket) {
            m_queuedBytes -= m_queue.at(i).cost();
            m_queue.remove(i);
            break;
        }
    }
}

// Ends a request whose context may live on, so the watch has to be cut. The caller takes the entry
// out of m_queue itself.
void PictureDecodeService::forget(quint64 ticket)
{
    const auto it = m_requests.find(ticket);
    if (it == m_requests.end())
        return;
    disconnect(it->watch);
    m_requests.erase(it);
}

// Asks for one sendNext() from the event loop, however often it is called before that runs: ten
// requests in a row post once.
void PictureDecodeService::postSendNext()
{
    if (m_sendPosted)
        return;
    m_sendPosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before sending, so that a request made by a callback inside sendNext() can
            // post a new turn.
            m_sendPosted = false;
            sendNext();
        },
        Qt::QueuedConnection);
}

// Takes requests from the front until one is with the helper or none is left. Those that cannot be
// sent are answered empty on the way, so without a helper the whole queue drains in one call.
void PictureDecodeService::sendNext()
{
    while (!m_busy && !m_queue.isEmpty()) {
        Outside next = m_queue.takeFirst();
        // Subtracted while the request still has its bytes, since cost() depends on them.
        m_queuedBytes -= next.cost();
        if (!m_requests.contains(next.ticket))
            continue;
        PictureWire::Request request;
        request.id = next.ticket;
        request.kind = wireKind(next.result == Result::Movie, next.result == Result::Header);
        request.bounds = next.bounds;
        request.maxPixels = next.maxPixels;
        request.bytes = next.path.isEmpty() ? next.bytes : pictureBytes(next.path);
        // Bytes that name no picture we read wake no process.
        if (PictureDecoder::formatOf(request.bytes.left(18)).isEmpty() || !ensureHelper()) {
            deliver(next.ticket, QVariant());
            continue;
        }
        // The reply is checked against ticket, kind, bounds and maxPixels only, so m_running need
        // not hold on to the picture's bytes.
        next.bytes.clear();
        m_running = std::move(next);
        m_busy = true;
        // Left over bytes of an earlier helper must not be read as the start of this reply.
        m_reply.clear();
        ++m_helperRequests;
        m_process->write(PictureWire::frameHead(request));
        m_sending = request.bytes;
        m_sent = 0;
        // If the head is still in the process's buffer this returns at once, and bytesWritten
        // calls it again when the head has gone.
        writeMore();
        // The time covers starting a new helper and sending the bytes as well as the decode.
        m_deadline->start(m_helper.deadlineMs);
    }
}

// Starts a helper unless one is there. False means the request cannot be sent. m_helperMissing is
// not cleared here, so after one failed start no further one is tried and the warning is not
// repeated for each picture.
bool PictureDecodeService::ensureHelper()
{
    if (m_process)
        return true;
    if (m_helperMissing)
        return false;
    const QString program = m_helper.program.isEmpty() ? helperProgram() : m_helper.program;
    if (program.isEmpty()) {
        m_helperMissing = true;
        qCWarning(lcData) << "No picture helper program was found; pictures from outside are not shown";
        return false;
    }
    m_process = new QProcess(this);
    m_process->setProgram(program);
    m_process->setArguments(m_helper.arguments);
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    // Standard output carries the replies, so what the helper prints as errors is kept apart and
    // thrown away.
    m_process->setStandardErrorFile(QProcess::nullDevice());
    connect(m_process, &QProcess::readyReadStandardOutput, this, &PictureDecodeService::readHelper);
    connect(m_process, &QProcess::bytesWritten, this, &PictureDecodeService::writeMore);
    connect(m_process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &PictureDecodeService::helperEnded);
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // Other errors are left to finished, which a crash also brings; a process that failed to
        // start sends no finished.
        if (error != QProcess::FailedToStart)
            return;
        m_helperMissing = true;
        qCWarning(lcData) << "The picture helper could not be started; pictures from outside are not shown:"
                          << m_process->errorString();
        helperEnded();
    });
    ++m_helperStarts;
    m_process->start();
    // A start that failed at once has ended the helper already.
    return m_process != nullptr;
}

// Feeds m_sending to the pipe, driven by bytesWritten. A picture of 614400 bytes goes as 262144,
// 262144 and 90112. It does nothing while earlier bytes wait or once all are handed over.
void PictureDecodeService::writeMore()
{
    // A slice at a time as the pipe drains: a picture of megabytes is
    // never copied whole into the process's buffer in one turn.
    if (!m_process || m_sending.isEmpty() || m_process->bytesToWrite() > 0)
        return;
    const qint64 slice = qMin<qint64>(WriteSlice, m_sending.size() - m_sent);
    m_process->write(m_sending.constData() + m_sent, slice);
    m_sent += slice;
    if (m_sent >= m_sending.size()) {
        m_sending.clear();
        m_sent = 0;
    }
}

void PictureDecodeService::readHelper()
{
    if (!m_process)
        return;
    // A reply can come in several pieces, so they are collected until its announced length is
    // complete.
    m_reply += m_process->readAllStandardOutput();
    if (!m_busy) {
        if (!m_reply.isEmpty())
            giveUpRunning(); // talks unasked
        return;
    }
    // Rebuilds what was asked, without the bytes, to tell how large the reply may be and which
    // content fits it.
    PictureWire::Request asked;
    asked.id = m_running.ticket;
    asked.kind = wireKind(m_running.result == Result::Movie, m_running.result == Result::Header);
    asked.bounds = m_running.bounds;
    asked.maxPixels = m_running.maxPixels;
    const qint64 length = PictureWire::announced(m_reply);
    // The length is not known yet; the next output calls this again.
    if (length < 0)
        return;
    const qint64 whole = PictureWire::LengthBytes + length;
    // Judged as soon as the length is known, so an oversized reply is not collected first. For an
    // announced 1000 bytes, whole is LengthBytes + 1000, and a single byte beyond that ends the
    // helper too, as one request has one reply.
    if (length > PictureWire::replyBytes(asked) || m_reply.size() > whole) {
        qCWarning(lcData) << "The picture helper answered more than was asked; it was ended";
        giveUpRunning();
        return;
    }
    if (m_reply.size() < whole)
        return;
    PictureWire::Reply reply;
    const bool wellFormed = PictureWire::decode(m_reply.mid(PictureWire::LengthBytes), asked, &reply);
    m_reply.clear();
    if (!wellFormed) {
        qCWarning(lcData) << "The picture helper answered what was not asked; it was ended";
        giveUpRunning();
        return;
    }
    m_deadline->stop();
    // The helper counts as free before the callback runs. What a callback submits is only queued
    // and posted, and the call to sendNext() below goes on with the queue.
    m_busy = false;
    // The helper's figures are clamped before they enter this process's counters: a report of 9000
    // decodes counts as 500, a negative one as 0.
    PictureDecoder::countElsewhere(qBound<qint64>(0, reply.decodes, PictureDecoder::MaxMovieFrames),
                                   qBound<qint64>(0, reply.pixels, PictureWire::replyBytes(asked) / 4));
    // Stays invalid for any status but Picture, which the callbacks turn into a null picture,
    // movie or header.
    QVariant result;
    if (reply.status == PictureWire::Status::Picture) {
        if (m_running.result == Result::Header)
            result = QVariant::fromValue(reply.header);
        else if (m_running.result == Result::Movie)
            result = QVariant::fromValue(DecodedMovie{reply.frames, reply.delaysMs});
        else
            result = QVariant(reply.frames.first());
    }
    const quint64 ticket = m_running.ticket;
    m_running = Outside();
    deliver(ticket, result);
    sendNext();
}

// Runs on finished and on a failed start. It clears what belongs to the process and answers the
// running request empty, so that no caller waits for a helper that is gone.
void PictureDecodeService::helperEnded()
{
    if (!m_process)
        return;
    // A helper may end right after its last answer.
    if (m_busy && m_process->bytesAvailable() > 0)
        readHelper();
    // Reading the last output may have ended the helper through giveUpRunning(), which clears
    // m_process.
    if (!m_process)
        return;
    m_process->disconnect(this);
    // Deleted later, as this runs inside one of the process's own signals.
    m_process->deleteLater();
    m_process = nullptr;
    m_sending.clear();
    m_sent = 0;
    if (m_busy) {
        // Past its limits: the picture it was on is no picture.
        m_busy = false;
        m_deadline->stop();
        const quint64 ticket = m_running.ticket;
        m_running = Outside();
        deliver(ticket, QVariant());
    }
    // Not from inside a start that failed at once.
    postSendNext();
}

// Ends the helper and answers the running request empty. With nothing running, as when the helper
// talks unasked, only the helper goes. The queue is kept, and its next request starts a new
// helper.
void PictureDecodeService::giveUpRunning()
{
    killHelper();
    ++m_helperKills;
    m_deadline->stop();
    if (m_busy) {
        // State is settled before deliver(), since the callback may call back into the service.
        m_busy = false;
        const quint64 ticket = m_running.ticket;
        m_running = Outside();
        deliver(ticket, QVariant());
    }
    m_reply.clear();
    // The next picture starts a new helper.
    sendNext();
}

// Lets go of the helper without waiting. m_process is cleared at once, so a new helper can start
// while the old one is still ending.
void PictureDecodeService::killHelper()
{
    m_sending.clear();
    m_sent = 0;
    if (!m_process)
        return;
    QProcess *process = m_process;
    m_process = nullptr;
    // Cuts only the connections to the service, so the late finished of this process cannot reach
    // helperEnded() and be taken for the end of its successor.
    process->disconnect(this);
    process->kill();
    // Reaped once the kernel has ended it; nothing here waits for a decode.
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), process, &QObject::deleteLater);
}

// Looks beside the program first, then at the path set at build time, if there is one. An empty
// result makes ensureHelper() give up on helpers.
QString PictureDecodeService::helperProgram()
{
    const QString beside = QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(HelperName);
    if (QFileInfo(beside).isExecutable())
        return beside;
#ifdef VEL_BUILD_PICTURE_HELPER
    const QString built = QStringLiteral(VEL_BUILD_PICTURE_HELPER);
    if (QFileInfo(built).isExecutable())
        return built;
#endif
    return QString();
}
