/*
 * Serves one client connection of the test file server: it cuts the received bytes into packets,
 * takes uploads into a store file and sends stored files back in blocks. An upload runs from an
 * offer (624) through data (625) to a result (628); a download from a request (626) through file
 * information (630) and a data request (627) to blocks (625). m_uploadId and m_source keep two
 * transfers from running at once, and both directions count into m_moved. The server's knobs bend
 * this course with refusals, drops, cancels, delays and scripted block orders. Blocks are driven
 * by bytesWritten and timers, so nothing here waits for the socket.
 */
#include "fileconnection.h"

#include "fileserver.h"
#include "Network/fpacket.h"
#include "Network/packet.h"
#include "Network/packetframing.h"
#include "serverlog.h"
#include "streamdigest.h"
#include "wiredump.h"

#include <QCryptographicHash>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>

namespace {

constexpr int BlockSize = 8192;
// Enough queued on the socket; more blocks follow as it drains.
constexpr qint64 QueueLimit = 1024 * 1024;
// Received data is written, and sent data read, in pieces of this size:
// a system call per block costs more than the transfer.
constexpr int DiskPiece = 512 * 1024;

// Digits only, at most 19 of them: no sign, space or other notation.
bool isDecimal(const QString &text, qint64 *value)
{
    // The largest qint64, 9223372036854775807, has 19 digits. Longer texts cannot fit, and
    // toLongLong below catches the 19-digit ones that are still too large. Leading zeros pass:
    // "007" gives 7.
    if (text.isEmpty() || text.size() > 19)
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    bool ok = false;
    *value = text.toLongLong(&ok);
    return ok;
}

} // namespace

FileConnection::FileConnection(int id, QTcpSocket *socket, FileServer *server)
    : QObject(server)
    , m_id(id)
    , m_socket(socket)
    , m_server(server)
{
    // As a child, the socket is deleted together with this object.
    socket->setParent(this);
    m_buffer.reserve(DiskPiece); // so that emptying keeps the room
    connect(socket, &QTcpSocket::readyRead, this, &FileConnection::onReadyRead);
    // Takes up sending again after sendNextBlock stopped at a full queue. With m_blockPending set,
    // a block is already on its way, and a second call would send two for one delay.
    connect(socket, &QTcpSocket::bytesWritten, this, [this] {
        if (m_source && !m_blockPending)
            sendNextBlock();
    });
    connect(server, &FileServer::trickleStep, this, &FileConnection::sendTrickle);
    // Deleted later, not here: abort() in hangUp can emit this signal while methods of this object
    // are still on the stack.
    connect(socket, &QTcpSocket::disconnected, this, [this] {
        m_closing = true;
        deleteLater();
    });
    qCDebug(lcTestServer) << "file #" << m_id << "connected";
}

FileConnection::~FileConnection()
{
    // The download file has no parent object, so it has to be deleted by hand; the upload's sink
    // and the digest look after themselves.
    delete m_source;
}

void FileConnection::onReadyRead()
{
    if (m_deaf)
        return;
    // The bytes are taken off the socket and only counted; no packet is parsed and nothing is
    // answered.
    if (m_server->knobs().silent) {
        qCDebug(lcTestServer) << "file #" << m_id << "stays silent, as the test asked";
        m_server->countSilentBytes(m_socket->readAll().size());
        return;
    }
    // Read straight behind what is left, into room that is kept.
    const qint64 available = m_socket->bytesAvailable();
    if (available > 0) {
        const int held = m_buffer.size();
        m_buffer.resize(held + int(available));
        const qint64 got = m_socket->read(m_buffer.data() + held, available);
        // Cuts the buffer to what was really read; an error (-1) counts as zero bytes, so no unset
        // bytes are parsed.
        m_buffer.resize(held + int(qMax<qint64>(0, got)));
    }
    // Packets are cut off at a running offset and the buffer is trimmed once:
    // trimming per packet moves the whole rest each time. The store file is
    // up to date whenever the event loop runs.
    int consumed = 0;
    // Runs at each return below, the early ones included, and sees the final offset because
    // consumed is captured by reference. After hangUp the write is skipped, as that has already
    // tried it.
    const auto trim = qScopeGuard([this, &consumed] {
        m_buffer.remove(0, consumed);
        if (!writePending() && !m_closing)
            hangUp();
    });
    while (!m_closing && !m_deaf) {
        // No copy is made, so rest and wire stay valid only while m_buffer is neither resized nor
        // trimmed. Handlers called from this loop must leave it alone.
        const QByteArray rest =
            QByteArray::fromRawData(m_buffer.constData() + consumed, m_buffer.size() - consumed);
        quint32 length = 0;
        const PacketFraming::Frame frame = PacketFraming::peek(rest, &length, nullptr);
        // The unfinished tail waits for the next readyRead. With packets of 100 and 60 bytes and
        // 30 bytes of a third, consumed is 160 and 30 bytes stay.
        if (frame == PacketFraming::Frame::NeedMore)
            return;
        // Without a usable length the start of the next packet is unknown, so the connection ends
        // here. Errors inside a well-framed packet only cost that packet.
        if (frame == PacketFraming::Frame::Malformed) {
            malformed(rest.left(FPacket::HeaderSize), QStringLiteral("bad length %1").arg(length));
            hangUp();
            return;
        }
        const char *head = rest.constData();
        // A view: the buffer is not touched until the batch is done.
        const QByteArray wire = QByteArray::fromRawData(head, int(length));
        // Counted before the packet is handled, so a refused packet is skipped as well and the
        // loop cannot meet it again.
        consumed += int(length);
        // The command is two bytes, high byte first: 0x02 0x70 is 624.
        const quint16 command = qFromBigEndian<quint16>(head + 10);
        const qint8 flag1 = qint8(head[8]);
        const qint8 flag2 = qint8(head[9]);

        if (flag1 == 1 && flag2 == 1) {
            Packet packet;
            if (head[12] != 0 || head[13] != 0 || head[14] != 0 || head[15] != 0) {
                malformed(wire, QStringLiteral("error, cipher or reserved bytes set on the file connection"));
                continue;
            }
            QByteArray one(head, int(length));
            Packet::take(one, packet, QByteArray());
            if (!wire.mid(Packet::HeaderSize).contains("\n\n"))
                malformed(wire, QStringLiteral("text without the empty line that ends its head"));
            else if (command == 624)
                handleOffer(packet, wire);
            else
                malformed(wire, QStringLiteral("command packet %1 where only offers (624) are sent").arg(command));
        } else if (flag1 == 16 && flag2 == 0) {
            FPacket packet;
            packet.parse(head, int(length));
            const QByteArray text = QByteArray::fromRawData(head + FPacket::HeaderSize, int(length) - FPacket::HeaderSize);
            const int blank = text.indexOf("\n\n");
            // Stays 0 without a content-length, so such a packet may carry no data. Otherwise the
            // bytes behind the empty line must match exactly: 10 bytes of text with the empty line
            // at 3 leave 10 - 3 - 2 = 5.
            qint64 announced = 0;
            const QString lengthText = packet.property(QStringLiteral("content-length"));
            const bool hasLength = packet.hasProperty(QStringLiteral("content-length"));
            if (head[12] != 0 || head[13] != 0 || head[14] != 0 || head[15] != 0)
                malformed(wire, QStringLiteral("reserved bytes set"));
            else if (blank < 0)
                malformed(wire, QStringLiteral("text without the empty line that ends its head"));
            else if (hasLength && !isDecimal(lengthText, &announced))
                malformed(wire, QStringLiteral("content-length \"%1\"").arg(lengthText));
            else if (text.size() - blank - 2 != announced)
                malformed(wire, QStringLiteral("%1 data bytes for content-length %2")
                                    .arg(text.size() - blank - 2)
                                    .arg(announced));
            else if (command == 625)
                handleChunk(packet, wire);
            else if (command == 626)
                handleDownloadRequest(packet, wire);
            else if (command == 627)
                handleDataRequest(packet, wire);
            else
                malformed(wire, QStringLiteral("file packet %1 that the server does not take").arg(command));
        } else {
            malformed(wire, QStringLiteral("flag bytes %1 %2 name no packet kind").arg(flag1).arg(flag2));
            hangUp();
            return;
        }
    }
}

// Logs the packet and sends one error reply. The connection stays open; callers that cannot go on
// hang up themselves. The wire must hold at least 12 bytes, as the command is read from offset 10.
void FileConnection::malformed(const QByteArray &wire, const QString &why)
{
    const quint16 command = qFromBigEndian<quint16>(wire.constData() + 10);
    qWarning().noquote() << QStringLiteral("file #%1: malformed packet (%2), command %3: %4")
                                .arg(m_id)
                                .arg(why)
                                .arg(command)
                                .arg(wireDump(wire));
    // Answered in the kind of packet the client waits for at that step.
    if (command == 624 || (command == 625 && !m_uploadId.isEmpty())) {
        Packet reply(command == 624 ? 624 : 628);
        if (command == 624) {
            reply.setParameters({QStringLiteral("201")});
        } else {
            reply.addProperty(QStringLiteral("ferror"), QStringLiteral("201"));
            reply.addProperty(QStringLiteral("fguid"), m_uploadId);
            // Ends the upload, so that handleOffer, which wants an empty id, takes a new offer.
            // The reply needs the id first.
            m_uploadId.clear();
        }
        sendPacket(reply);
    } else {
        FPacket reply(626);
        reply.addParameter(QStringLiteral("201"));
        reply.addProperty(QStringLiteral("ferror"), QStringLiteral("201"));
        sendFPacket(reply);
    }
}

// Sends the error reply itself, so a caller just returns on false. Callers run it after their own
// checks, which keeps it to one reply for a bad packet.
bool FileConnection::checkSite(const QString &site, const QByteArray &wire)
{
    if (site == m_server->siteId())
        return true;
    malformed(wire, QStringLiteral("_ssid_ \"%1\"").arg(site));
    return false;
}

// Answers an offer in one of four ways: an error, the refusal a knob asks for, "already held" (628
// with ferror 1), or an accept (627) with the offset to send from. Only the accept sets m_uploadId
// and so opens the way for handleChunk.
void FileConnection::handleOffer(const Packet &offer, const QByteArray &wire)
{
    auto text = [&](const char *key) { return QString::fromUtf8(offer.property(QLatin1String(key))); };
    qint64 size = 0;
    const QByteArray md5 = text("fmd5").toLatin1();
    static const QRegularExpression md5Pattern(QStringLiteral("^[0-9a-f]{32}$"));
    const QString expectedHost = QStringLiteral("127.0.0.1:%1").arg(m_server->port());
    // The first failed check gives the reason. The chain also fills size through isDecimal, so
    // size may be used only once why is known to be empty.
    QString why;
    if (!offer.parameterLine().isEmpty())
        why = QStringLiteral("parameters in an offer");
    else if (!isDecimal(text("fsize"), &size))
        why = QStringLiteral("fsize \"%1\"").arg(text("fsize"));
    else if (!md5Pattern.match(text("fmd5")).hasMatch())
        why = QStringLiteral("fmd5 \"%1\"").arg(text("fmd5"));
    else if (text("fname").isEmpty() || text("fguid").isEmpty())
        why = QStringLiteral("no fname or fguid");
    else if (text("fshost") != expectedHost)
        why = QStringLiteral("fshost \"%1\" instead of %2").arg(text("fshost"), expectedHost);
    else if (offer.hasProperty(QStringLiteral("ffolder")) && !offer.property(QStringLiteral("ffolder")).isEmpty())
        why = QStringLiteral("ffolder with a value");
    else if (!m_uploadId.isEmpty() || m_source)
        why = QStringLiteral("offer while another transfer runs");
    if (!why.isEmpty()) {
        malformed(wire, why);
        return;
    }
    if (!checkSite(text("_ssid_"), wire))
        return;

    const FileServer::Knobs knobs = m_server->knobs();
    if (knobs.refuseUploadCode != 0) {
        Packet refusal(624);
        refusal.setParameters({QString::number(knobs.refuseUploadCode)});
        sendPacket(refusal);
        return;
    }
    if (const FileServer::StoredFile *same = m_server->findComplete(size, md5)) {
        Packet held(628);
        held.addProperty(QStringLiteral("ferror"), QStringLiteral("1"));
        held.addProperty(QStringLiteral("fguid"), same->id);
        sendPacket(held);
        return;
    }
    // A partly received file is continued, otherwise a new one is made. From here on f->id counts,
    // which need not be the offered fguid: the accept names it and handleChunk compares each chunk
    // with it.
    FileServer::StoredFile *f = m_server->findPartial(text("fguid"), size, md5);
    if (!f)
        f = &m_server->create(knobs.ownFileIds ? QString() : text("fguid"), text("fname"), size, md5);
    m_uploadId = f->id;
    // Counts the bytes of this transfer only; what a resumed file already holds does not move it
    // towards the drop and cancel limits.
    m_moved = 0;
    // The digest runs along with the data; a resumed file's held part first.
    if (!m_digest)
        m_digest = std::make_unique<StreamDigest>();
    m_digest->reset();
    if (f->held > 0) {
        QFile held(f->path);
        if (held.open(QIODevice::ReadOnly)) {
            // An empty piece ends the loop, as a file shorter than f->held would otherwise keep it
            // running forever. The digest then lacks those bytes, and finishUpload finds the
            // mismatch.
            for (qint64 left = f->held; left > 0;) {
                const QByteArray piece = held.read(qMin<qint64>(left, DiskPiece));
                if (piece.isEmpty())
                    break;
                m_digest->add(piece);
                left -= piece.size();
            }
        }
    }
    Packet accept(627);
    // acceptOffset changes only what the client is told. handleChunk still measures against
    // f->held, so a client that follows a different offset gets an error.
    accept.addProperty(QStringLiteral("fpointer"),
                       QString::number(knobs.acceptOffset >= 0 ? knobs.acceptOffset : f->held));
    accept.addProperty(QStringLiteral("fguid"), f->id);
    sendPacket(accept);
    // No chunk will follow for a file that is already complete, so the result has to be started
    // from here.
    if (f->isComplete())
        finishUpload();
}

// Takes chunks strictly in order, without gaps or overlaps: with 8192 bytes held, only fpointer
// 8192 is accepted, not 0 or 16384. Data gathers in m_pending and reaches the disk in larger
// pieces through writePending.
void FileConnection::handleChunk(const FPacket &chunk, const QByteArray &wire)
{
    FileServer::StoredFile *f = m_server->storedFile(m_uploadId);
    qint64 offset = -1;
    const QByteArray data = chunk.body();
    QString why;
    if (!f)
        why = QStringLiteral("data without an accepted offer");
    else if (chunk.property(QStringLiteral("fguid")) != f->id)
        why = QStringLiteral("fguid %1 instead of %2").arg(chunk.property(QStringLiteral("fguid")), f->id);
    else if (chunk.property(QStringLiteral("charset")) != QLatin1String("UTF-8"))
        why = QStringLiteral("charset \"%1\"").arg(chunk.property(QStringLiteral("charset")));
    else if (!isDecimal(chunk.property(QStringLiteral("fpointer")), &offset) || offset != f->held)
        why = QStringLiteral("fpointer \"%1\" where %2 bytes are held")
                  .arg(chunk.property(QStringLiteral("fpointer")))
                  .arg(f->held);
    else if (f->held + data.size() > f->size)
        why = QStringLiteral("data past the offered size %1").arg(f->size);
    if (!why.isEmpty()) {
        malformed(wire, why);
        return;
    }
    if (!checkSite(chunk.property(QStringLiteral("_ssid_")), wire))
        return;

    // The store file stays open for the whole upload.
    if (!m_sink || m_sink->fileName() != f->path) {
        // What is pending belongs to the file open until now and has to be written before the sink
        // changes.
        if (!writePending()) {
            hangUp();
            return;
        }
        m_sink.reset(new QFile(f->path));
        // ReadWrite keeps the bytes of a resumed file, where WriteOnly alone would truncate it.
        // Unbuffered, as the pieces are already gathered in m_pending.
        if (!m_sink->open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
            qWarning() << "file #" << m_id << "cannot open the store:" << m_sink->errorString();
            hangUp();
            return;
        }
    }
    // The file position of the piece is taken before f->held moves on. The extra block of room
    // lets a chunk run past DiskPiece without a reallocation.
    if (m_pending.isEmpty()) {
        m_pendingAt = f->held;
        m_pending.reserve(DiskPiece + BlockSize);
    }
    m_pending.append(data);
    // Held includes bytes still in memory, which the offset check of the next chunk relies on.
    // With chunks of 8192 bytes the 64th fills a piece of 524288 and starts a write.
    f->held += data.size();
    if (m_pending.size() >= DiskPiece && !writePending()) {
        hangUp();
        return;
    }
    // On false the connection is closing or the upload was cancelled, so it must not be finished
    // below.
    if (!countBytes(data.size(), true))
        return;
    if (m_server->knobs().doneAfterFirstChunk && !f->isComplete()) {
        qCInfo(lcTestServer) << "file #" << m_id << "says stored after one chunk and reads no more, as the test asked";
        Packet result(628);
        result.addProperty(QStringLiteral("ferror"), QStringLiteral("0"));
        result.addProperty(QStringLiteral("fguid"), f->id);
        sendPacket(result);
        // What the client still sends stays in the system's queues.
        m_deaf = true;
        // Keeps Qt from reading ahead into its own buffer; 0 would mean no limit.
        m_socket->setReadBufferSize(1);
        return;
    }
    if (f->isComplete())
        finishUpload();
}

// Writes the gathered piece at its own position and feeds it to the digest, in file order. True
// when there was nothing to write. A failed seek or a short write gives false, and callers then
// hang up or report the upload as damaged.
bool FileConnection::writePending()
{
    if (m_pending.isEmpty())
        return true;
    if (!m_sink || !m_sink->seek(m_pendingAt) || m_sink->write(m_pending) != m_pending.size()) {
        qWarning() << "file #" << m_id << "cannot write the store:" << (m_sink ? m_sink->errorString() : QString());
        // Dropped on failure, so that the call in hangUp finds nothing pending and does not fail a
        // second time.
        m_pending = QByteArray();
        return false;
    }
    m_pendingAt += m_pending.size();
    // The piece goes to the digest as it is; the next one gets room of its own.
    if (m_digest)
        m_digest->add(m_pending);
    m_pending = QByteArray();
    return true;
}

// Writes the last piece first, since the digest sees data only once it is written, then compares
// the MD5 with the offered one. The id is cleared at once, so the next offer may come before a
// delayed result has gone out.
void FileConnection::finishUpload()
{
    const bool written = writePending();
    m_sink.reset();
    FileServer::StoredFile *f = m_server->storedFile(m_uploadId);
    m_uploadId.clear();
    if (!f)
        return;
    const bool intact = written && m_digest && m_digest->hexResult() == f->md5;
    Packet result(628);
    result.addProperty(QStringLiteral("ferror"), intact ? QStringLiteral("0") : QStringLiteral("510"));
    result.addProperty(QStringLiteral("fguid"), f->id);
    if (!intact) {
        qWarning().noquote() << QStringLiteral("file #%1: %2 arrived with another MD5 than offered").arg(m_id).arg(f->id);
        // The accept of a later offer that resumes this file starts from f->held, so the damaged
        // data is sent again from byte 0.
        f->held = 0;
    }
    // The timer works on copies, as the stored file may be gone when it fires. With this as its
    // context it does not fire after the connection is deleted. The lambda is mutable because
    // sendPacket writes into the packet.
    const QString id = f->id;
    const int delay = m_server->knobs().blockDelayMsecs;
    QTimer::singleShot(delay, this, [this, result, id, intact]() mutable {
        sendPacket(result);
        if (intact)
            m_server->notifyUploaded(id);
    });
}

// Answers with name and size only. The file is opened later, in handleDataRequest, which finds it
// through m_downloadId.
void FileConnection::handleDownloadRequest(const FPacket &request, const QByteArray &wire)
{
    if (!request.parameterLine().isEmpty() || !m_uploadId.isEmpty() || m_source) {
        malformed(wire, QStringLiteral("download request with parameters or during a transfer"));
        return;
    }
    if (!checkSite(request.property(QStringLiteral("_ssid_")), wire))
        return;
    const int refuse = m_server->knobs().refuseDownloadCode;
    const FileServer::StoredFile *f = m_server->storedFile(request.property(QStringLiteral("fguid")));
    // A knob's code goes before the lookup; an unknown or unfinished file gives 404. The code is
    // sent both as parameter and as ferror.
    if (refuse != 0 || !f || !f->isComplete()) {
        const QString code = QString::number(refuse != 0 ? refuse : 404);
        FPacket refusal(626);
        refusal.addParameter(code);
        refusal.addProperty(QStringLiteral("ferror"), code);
        sendFPacket(refusal);
        return;
    }
    const FileServer::Knobs knobs = m_server->knobs();
    FPacket info(630);
    // Answered before m_downloadId is set, so this request starts no download.
    if (f->id == knobs.failedInformationId) {
        info.addProperty(QStringLiteral("ferror"), QStringLiteral("513"));
        info.addProperty(QStringLiteral("fname"), f->name);
        sendFPacket(info);
        return;
    }
    m_downloadId = f->id;
    info.addProperty(QStringLiteral("ferror"), QStringLiteral("0"));
    // isNull tells an unset knob from an empty one: a name that is empty but not null is announced
    // as it is.
    info.addProperty(QStringLiteral("fname"), knobs.announcedName.isNull() ? f->name : knobs.announcedName);
    info.addProperty(QStringLiteral("fsize"),
                     knobs.announcedSize.isNull() ? QString::number(f->size) : knobs.announcedSize);
    info.addProperty(QStringLiteral("fguid"), f->id);
    sendFPacket(info);
}

// Starts a download or moves a running one to another offset. An offset equal to the size is
// allowed: sent in order, it gives one empty block and ends the download.
void FileConnection::handleDataRequest(const FPacket &request, const QByteArray &wire)
{
    const FileServer::StoredFile *f = m_server->storedFile(m_downloadId);
    qint64 offset = -1;
    if (!f || request.property(QStringLiteral("fguid")) != f->id
        || !isDecimal(request.property(QStringLiteral("fpointer")), &offset) || offset > f->size) {
        malformed(wire, QStringLiteral("data request for %1 at \"%2\"")
                            .arg(request.property(QStringLiteral("fguid")),
                                 request.property(QStringLiteral("fpointer"))));
        return;
    }
    if (!checkSite(request.property(QStringLiteral("_ssid_")), wire))
        return;
    if (!m_source) {
        // sourceBytes knows its read-ahead by offset only, so bytes left from an earlier file
        // would be sent as this one's.
        m_readAhead.clear();
        m_readAheadAt = 0;
        m_source = new QFile(f->path);
        if (!m_source->open(QIODevice::ReadOnly)) {
            delete m_source;
            m_source = nullptr;
            hangUp();
            return;
        }
        m_moved = 0;
        // With a limit of 0 the download is cancelled before the first block; larger limits are
        // checked after each counted block.
        if (m_server->knobs().cancelAfterBytes == 0 && !countBytes(0, false))
            return;
    }
    // A repeated request restarts the data where the client says.
    m_sendOffset = offset;
    // The script applies to the first request only. A repeated one drops the rest of it and sends
    // in order from the offset: after WithGap left out the block at 8192, a request for 8192 gets
    // everything from there to the end.
    if (!m_planned) {
        m_planned = true;
        planBlocks(f->size);
    } else {
        m_plan.clear();
        m_strayPending = false;
        m_loopsLeft = 0;
        m_sequential = true;
    }
    // A block that is already scheduled reads the new state when its timer fires.
    if (!m_blockPending)
        sendNextBlock();
}

void FileConnection::sendNextBlock()
{
    // sendBlock asks for the next block through here: while the loop below
    // runs, that only notes the wish, so thousands of small blocks in a row
    // go out iteratively rather than as deep recursion.
    if (m_inSendLoop) {
        m_nextWanted = true;
        return;
    }
    m_inSendLoop = true;
    // sendBlock can reach code outside this class, so the object may be gone when it returns; no
    // member may be touched then.
    const QPointer<FileConnection> alive(this);
    do {
        m_nextWanted = false;
        // Also the resting state of a script that has run out with the file still open:
        // bytesWritten calls in here and finds nothing to do.
        if (!m_source || m_closing || (m_plan.isEmpty() && !m_strayPending && !m_sequential && m_loopsLeft == 0))
            break;
        const int delay = m_server->knobs().blockDelayMsecs;
        // Has to come before m_blockPending is set, or the bytesWritten handler would not call
        // again and the download would stall.
        if (m_socket->bytesToWrite() > QueueLimit)
            break; // bytesWritten brings us back
        m_blockPending = true;
        // Without a delay the blocks go out at once, until the queue is full.
        if (delay != 0) {
            QTimer::singleShot(delay, this, [this] { sendBlock(); });
            break;
        }
        sendBlock();
    } while (alive && m_nextWanted);
    if (alive)
        m_inSendLoop = false;
}

// Sends one packet, choosing in this order: the planned blocks, the stray packet, the looped
// blocks, then data in sequence from m_sendOffset. It asks for the next through sendNextBlock or
// ends the download.
void FileConnection::sendBlock()
{
    m_blockPending = false;
    // A delayed block may find its transfer ended in the meantime.
    if (!m_source || m_closing)
        return;
    const FileServer::StoredFile *f = m_server->storedFile(m_downloadId);
    if (m_plan.isEmpty() && m_strayPending) {
        // Not data: the client is to ask again where its data is whole.
        m_strayPending = false;
        FPacket stray(630);
        stray.addProperty(QStringLiteral("ferror"), QStringLiteral("0"));
        sendFPacket(stray);
        return;
    }
    // Looped blocks bypass countBytes, so they trigger neither the drop nor the cancel limit.
    // After the last one the file stays open.
    if (m_plan.isEmpty() && m_loopsLeft > 0) {
        --m_loopsLeft;
        FPacket block(625);
        block.addProperty(QStringLiteral("fpointer"), QString::number(m_loopBlock.first));
        block.setData(sourceBytes(m_loopBlock.first, m_loopBlock.second));
        sendFPacket(block);
        m_server->countDataBlock();
        sendNextBlock();
        return;
    }
    const bool planned = !m_plan.isEmpty();
    const QPair<qint64, qint64> next = planned ? m_plan.takeFirst() : qMakePair(m_sendOffset, qint64(BlockSize));
    QByteArray data = sourceBytes(next.first, next.second);
    // The file has no bytes behind its end, so the block is filled up to the length the plan gives
    // it.
    if (planned && m_server->knobs().dataScript == FileServer::DataScript::PastEnd)
        data = QByteArray(int(next.second), 'x');
    FPacket block(625);
    block.addProperty(QStringLiteral("fpointer"), QString::number(next.first));
    block.setData(data);
    sendFPacket(block);
    m_server->countDataBlock();
    if (planned) {
        if (!countBytes(data.size(), false))
            return;
        // WithGap and Trickle keep the file open when the plan is done: the first waits for a
        // repeated request, the second goes on in sendTrickle.
        if (!m_plan.isEmpty() || m_strayPending || m_loopsLeft > 0) {
            sendNextBlock();
        } else if (m_server->knobs().dataScript != FileServer::DataScript::WithGap
                   && m_server->knobs().dataScript != FileServer::DataScript::Trickle) {
            endDownload();
        }
        return;
    }
    // Moves by what was read, not by BlockSize, as the last block is usually shorter. An empty
    // file ends here after one empty block.
    m_sendOffset += data.size();
    if (!countBytes(data.size(), false))
        return;
    if (!f || m_sendOffset >= f->size) {
        endDownload();
        return;
    }
    sendNextBlock();
}

// Answers from a window of up to DiskPiece bytes and reads a new one when the range is not wholly
// inside. In a file of 20000 bytes the request for 8192 at 16384 reaches past the end, so the
// window is read anew from 16384 and gives 3616 bytes.
QByteArray FileConnection::sourceBytes(qint64 offset, qint64 length)
{
    const qint64 end = m_readAheadAt + m_readAhead.size();
    if (offset < m_readAheadAt || offset + length > end) {
        m_readAheadAt = qMin(offset, m_source->size());
        // Emptied first, so that a failed seek gives no data instead of old bytes under a new
        // offset.
        m_readAhead.clear();
        if (m_source->seek(m_readAheadAt))
            m_readAhead = m_source->read(qMax<qint64>(length, DiskPiece));
    }
    return m_readAhead.mid(int(offset - m_readAheadAt), int(length));
}

// Sends a single byte for each trickleStep of the server, from the end of the first block up to
// the file's size. Connections without a trickle running return at once. These bytes are not
// counted by countBytes.
void FileConnection::sendTrickle()
{
    const FileServer::StoredFile *f = m_server->storedFile(m_downloadId);
    if (!m_source || m_closing || !f || m_trickleAt < 0 || m_trickleAt >= f->size)
        return;
    FPacket block(625);
    block.addProperty(QStringLiteral("fpointer"), QString::number(m_trickleAt));
    block.setData(sourceBytes(m_trickleAt, 1));
    sendFPacket(block);
    m_server->countDataBlock();
    ++m_trickleAt;
}

void FileConnection::endDownload()
{
    // The id is kept aside and all state reset before the notification, so whoever reacts to it
    // finds the connection idle.
    const QString id = m_downloadId;
    delete m_source;
    m_source = nullptr;
    m_downloadId.clear();
    m_planned = m_sequential = m_strayPending = false;
    m_plan.clear();
    m_loopsLeft = 0;
    m_trickleAt = -1;
    if (m_server->storedFile(id))
        m_server->notifyDownloaded(id);
}

// Turns the data script into a list of offset and length pairs for sendBlock. A size of 20000
// gives blocks at 0, 8192 and 16384, the last 3616 long.
void FileConnection::planBlocks(qint64 size)
{
    m_plan.clear();
    QList<QPair<qint64, qint64>> blocks;
    for (qint64 offset = 0; offset < size; offset += BlockSize)
        blocks.append(qMakePair(offset, qMin<qint64>(BlockSize, size - offset)));
    m_sequential = false;
    switch (m_server->knobs().dataScript) {
    case FileServer::DataScript::InOrder:
        // No plan is needed: sendBlock runs on from m_sendOffset. The scripts below ignore the
        // offset of the first request instead.
        m_sequential = true;
        return;
    case FileServer::DataScript::Reversed:
        for (int i = blocks.size() - 1; i >= 0; --i)
            m_plan.append(blocks.at(i));
        break;
    case FileServer::DataScript::WithDuplicates:
        // An empty block at the end comes first, then each block twice with an empty one at 0
        // between. For 100 bytes: (100, 0), (0, 100), (0, 0), (0, 100).
        m_plan.append(qMakePair(size, qint64(0)));
        for (const auto &block : qAsConst(blocks)) {
            m_plan.append(block);
            m_plan.append(qMakePair(qint64(0), qint64(0)));
            m_plan.append(block);
        }
        break;
    case FileServer::DataScript::WithGap:
        for (int i = 0; i < blocks.size(); ++i) {
            if (i != 1)
                m_plan.append(blocks.at(i));
        }
        // Sent even when the file has just one block and nothing was left out.
        m_strayPending = true;
        break;
    case FileServer::DataScript::PastEnd:
        // For 20000 bytes this is offset 19990 with 8192 bytes, of which 10 lie inside the file.
        m_plan.append(qMakePair(qMax<qint64>(0, size - 10), qint64(BlockSize)));
        break;
    case FileServer::DataScript::Trickle:
        m_plan.append(blocks.value(0, qMakePair(qint64(0), qint64(0))));
        m_trickleAt = m_plan.first().second;
        break;
    case FileServer::DataScript::EmptyBlocks:
    case FileServer::DataScript::RepeatedBlocks: {
        const QPair<qint64, qint64> first = blocks.value(0, qMakePair(qint64(0), qint64(0)));
        m_plan.append(first);
        // Either an empty block right behind the first one or the first one again, so the client
        // gets packets but no new data.
        m_loopBlock = m_server->knobs().dataScript == FileServer::DataScript::EmptyBlocks
            ? qMakePair(first.second, qint64(0))
            : first;
        m_loopsLeft = FileServer::LoopBlocks;
        break;
    }
    }
    // An empty file still gets one empty block, for example under Reversed, as otherwise nothing
    // would be sent and the download would not end.
    if (m_plan.isEmpty() && !m_strayPending)
        m_plan.append(qMakePair(qint64(0), qint64(0)));
}

// Adds to the transfer's count and applies the limits; a negative limit is off. Limits act between
// blocks: 10000 trips at 16384 with blocks of 8192. On false the transfer is over, and the caller
// must return without going on with it.
bool FileConnection::countBytes(qint64 bytes, bool uploading)
{
    m_moved += bytes;
    const FileServer::Knobs knobs = m_server->knobs();
    if (knobs.dropAfterBytes >= 0 && m_moved >= knobs.dropAfterBytes) {
        qCInfo(lcTestServer) << "file #" << m_id << "hangs up after" << m_moved << "bytes, as the test asked";
        hangUp();
        return false;
    }
    if (knobs.cancelAfterBytes >= 0 && m_moved >= knobs.cancelAfterBytes) {
        qCInfo(lcTestServer) << "file #" << m_id << "cancels after" << m_moved << "bytes, as the test asked";
        if (uploading) {
            Packet cancel(629);
            sendPacket(cancel);
            m_uploadId.clear();
            // Needs the sink, so it comes before the reset. The bytes received so far stay in the
            // store.
            writePending();
            m_sink.reset();
        } else {
            FPacket cancel(629);
            sendFPacket(cancel);
            delete m_source;
            m_source = nullptr;
            m_downloadId.clear();
            m_planned = m_sequential = m_strayPending = false;
            m_plan.clear();
            m_loopsLeft = 0;
        }
        return false;
    }
    return true;
}

// Writes id, flags and cipher type into the caller's packet, hence the plain reference. Both kinds
// of packet draw their ids from the same counter.
void FileConnection::sendPacket(Packet &packet)
{
    if (!m_socket || m_closing)
        return;
    packet.setRequestId(m_nextId++);
    packet.setFlags(1, 1);
    packet.setCipherType(0);
    m_socket->write(packet.encode(QByteArray()));
}

void FileConnection::sendFPacket(FPacket &packet)
{
    if (!m_socket || m_closing)
        return;
    packet.setRequestId(m_nextId++);
    // Head and data are written one after the other, which saves joining them in a further buffer.
    m_socket->write(packet.encodeHead());
    const QByteArray data = packet.payload();
    if (!data.isEmpty())
        m_socket->write(data);
}

// Keeps the upload data received so far, then drops the connection along with whatever is still
// queued for sending. Deletion waits for the event loop, so callers can still read m_closing on
// their way out.
void FileConnection::hangUp()
{
    writePending();
    m_closing = true;
    delete m_source;
    m_source = nullptr;
    if (m_socket)
        m_socket->abort();
    deleteLater();
}
