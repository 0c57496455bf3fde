/*
 * Carries the upload conversation with the file server over a link the caller has connected. run()
 * hashes the source, offers it with its size and MD5, and either stops at the server's answer or
 * sends the rest from the offset the server names. Once the last chunk has drained, the server's
 * result decides the outcome. The steps share m_serverId, which starts as the offered id and gives
 * way to one the server names, and m_error, which ending() passes on for a failed link or an
 * unreadable source.
 */
#include "fileupload.h"

#include "fieldbounds.h"
#include "fileserverlink.h"
#include "fpacket.h"
#include "packet.h"
#include "transferlog.h"

#include <QCryptographicHash>
#include <QIODevice>

namespace {

constexpr qint64 QueuedLimit = 2048;
constexpr int HashBlock = 1 << 20;
// The source is read this many chunks at a time: a read per chunk costs more
// than sending it.
constexpr int ReadAheadChunks = 32;

// The id the file server gives the file is kept whole or not at all: a cut
// one names another file.
bool idFits(const Packet &answer)
{
    // An empty id passes; the callers then keep the id they already have.
    return answer.property(QStringLiteral("fguid")).size() <= FieldBounds::FileServerId;
}

} // namespace

FileUpload::FileUpload(FileServerLink &link, const QString &siteId, const QString &fileServer)
    : m_link(link)
    , m_siteId(siteId)
    , m_fileServer(fileServer)
{
}

FileUpload::Outcome FileUpload::run(QIODevice *source, const QString &name, const QString &fileId, bool folder)
{
    m_serverId = fileId;
    const qint64 size = source->size();
    if (total)
        *total = quint64(size);
    const QByteArray md5 = hashSource(source, size);
    // Even an empty source has an MD5 of 32 hex digits, so an empty result can only mean that
    // reading failed.
    if (md5.isEmpty())
        return ReadFailed;
    qint64 offset = 0;
    // Not only refusals come back here: AlreadyStored does too, and then no chunk is sent.
    if (const std::optional<Outcome> refused = offer(name, fileId, folder, size, md5, &offset))
        return *refused;
    // Needed even for offset 0, because hashing has left the source at its end.
    if (!source->seek(offset)) {
        m_error = source->errorString();
        return ReadFailed;
    }
    // A resumed upload starts its progress at the offset: 8192 when the server already holds the
    // first 8192 bytes.
    if (progress)
        *progress = quint64(offset);
    return sendChunks(source, offset, size);
}

QByteArray FileUpload::hashSource(QIODevice *source, qint64 size)
{
    QCryptographicHash md5(QCryptographicHash::Md5);
    // Large reads: hashing through the device's own small steps costs more
    // than the transfer itself.
    QByteArray block(HashBlock, Qt::Uninitialized);
    qint64 hashed = 0;
    qint64 got = 0;
    if (source->seek(0)) {
        while ((got = source->read(block.data(), block.size())) > 0) {
            md5.addData(block.constData(), int(got));
            hashed += got;
        }
    }
    // The count must match exactly: the offer announces size and this hash together, so a source
    // that shrank or grew since size() was taken must not be offered.
    if (got < 0 || hashed != size) {
        m_error = source->errorString();
        return QByteArray();
    }
    return md5.result().toHex();
}

std::optional<FileUpload::Outcome> FileUpload::offer(const QString &name, const QString &fileId, bool folder,
                                                     qint64 size, const QByteArray &md5, qint64 *offset)
{
    Packet offer(FileServerLink::OfferCommand);
    offer.addProperty(QStringLiteral("fname"), name);
    if (folder)
        offer.addProperty(QStringLiteral("ffolder"), QString());
    offer.addProperty(QStringLiteral("fguid"), fileId);
    offer.addProperty(QStringLiteral("fsize"), QString::number(size));
    offer.addProperty(QStringLiteral("fmd5"), QString::fromLatin1(md5));
    offer.addProperty(QStringLiteral("fshost"), m_fileServer);
    offer.addProperty(QStringLiteral("_ssid_"), m_siteId);
    m_link.send(offer);

    Packet answer;
    // A failed wait or read may be the user's cancel or a broken link; the link's cancelled state
    // tells the two apart.
    if (!m_link.waitForData() || !m_link.read(&answer)) {
        m_error = m_link.errorString();
        return m_link.cancelled() ? Cancelled : NoReply;
    }
    // Recorded before the answer is judged, so it is also set when the answer turns out to be a
    // good one.
    m_unexpectedCommand = answer.command();
    switch (answer.command()) {
    case FileServerLink::AcceptCommand:
        break;
    case FileServerLink::ResultCommand:
        // Before any data has been sent only code 1 is accepted; readResult() takes 0 as well.
        if (answer.property(QStringLiteral("ferror")) != "1" || !idFits(answer))
            return Unexpected;
        if (answer.hasProperty(QStringLiteral("fguid")) && !answer.property(QStringLiteral("fguid")).isEmpty())
            m_serverId = QString::fromUtf8(answer.property(QStringLiteral("fguid")));
        return AlreadyStored;
    case FileServerLink::OfferCommand:
        m_refusalCode = answer.parameterAt(0);
        return Refused;
    case FileServerLink::CancelCommand:
        return ServerCancelled;
    default:
        return Unexpected;
    }

    // Checked before m_serverId changes, because every chunk is sent under that id.
    if (!idFits(answer))
        return Unexpected;
    const QString acceptedId = QString::fromUtf8(answer.property(QStringLiteral("fguid")));
    if (!acceptedId.isEmpty())
        m_serverId = acceptedId;
    bool ok = false;
    *offset = answer.property(QStringLiteral("fpointer")).toLongLong(&ok);
    // An offset equal to size is valid: sendChunks() then skips its loop and goes on to wait for
    // the result. For a size of 10000, 10000 passes and 10001 does not.
    if (!ok || *offset < 0 || *offset > size)
        return Unexpected;
    return std::nullopt;
}

FileUpload::Outcome FileUpload::sendChunks(QIODevice *source, qint64 offset, qint64 size)
{
    QByteArray ahead;
    ahead.reserve(chunkSize * ReadAheadChunks); // so that emptying keeps the room
    // Throughout the loop, offset is the position in the source of the byte at ahead[aheadPos],
    // and the source itself stands just behind the last byte held in ahead. Both move together by
    // the length of each chunk.
    int aheadPos = 0;
    while (offset < size) {
        if (m_link.cancelled())
            return Cancelled;
        // The server answers once it holds the whole file: an answer while
        // chunks are still to go is no result, whatever it says.
        if (m_link.answerWaiting())
            return readEarlyAnswer();
        if (backPressure) {
            const FileServerLink::Drained drained = m_link.drainUnlessAnswered(QueuedLimit);
            if (drained == FileServerLink::Drained::Answered)
                return readEarlyAnswer();
            if (drained == FileServerLink::Drained::Failed) {
                m_error = m_link.errorString();
                return m_link.cancelled() ? Cancelled : NoReply;
            }
        }
        // Only what is left is wanted at the end: 20000 bytes in chunks of 8192 go out as 8192,
        // 8192 and 3616.
        const int wanted = int(qMin<qint64>(chunkSize, size - offset));
        if (ahead.size() - aheadPos < wanted) {
            // What is left stays in front, so that every chunk but the last is whole.
            ahead.remove(0, aheadPos);
            aheadPos = 0;
            const int held = ahead.size();
            // The remainder counts from offset, so it includes the bytes already held. With
            // 8192-byte chunks the buffer grows to at most 262144 bytes and never reaches past
            // size.
            ahead.resize(int(qMin<qint64>(qint64(chunkSize) * ReadAheadChunks, size - offset)));
            const qint64 got = source->read(ahead.data() + held, ahead.size() - held);
            // Zero counts as a failure too: the source ended before the size that was offered.
            if (got <= 0) {
                m_error = source->errorString();
                return ReadFailed;
            }
            ahead.resize(held + int(got));
        }
        // After a short read fewer bytes than wanted may be held. The chunk then shrinks to what
        // is there, which is at least one byte, so the loop still advances.
        const int length = qMin(wanted, ahead.size() - aheadPos);
        FPacket packet(FileServerLink::DataCommand);
        packet.addProperty(QStringLiteral("charset"), QStringLiteral("UTF-8"));
        packet.addProperty(QStringLiteral("fguid"), m_serverId);
        // The position in the whole source, not in this session: an upload resumed at 8192 sends
        // 8192 with its first chunk.
        packet.addProperty(QStringLiteral("fpointer"), QString::number(offset));
        packet.addProperty(QStringLiteral("_ssid_"), m_siteId);
        // A view of the read-ahead: the socket copies it before the next read.
        packet.setData(QByteArray::fromRawData(ahead.constData() + aheadPos, length));
        m_link.send(packet);
        aheadPos += length;
        offset += length;
        // Counts bytes handed to the link, some of which may still be queued.
        if (progress)
            *progress = quint64(offset);
        if (chunkSent)
            chunkSent(length);
    }
    // Nor is one that comes while the last chunks still wait in the queue.
    switch (m_link.drainUnlessAnswered(0)) {
    case FileServerLink::Drained::Done:
        return readResult();
    case FileServerLink::Drained::Answered:
        return readEarlyAnswer();
    case FileServerLink::Drained::Failed:
        break;
    }
    m_error = m_link.errorString();
    return m_link.cancelled() ? Cancelled : NoReply;
}

// Reads the answer that interrupted the sending. Only a cancel keeps its meaning; even a result
// that says stored ends as Unexpected, because the server cannot have had every byte.
FileUpload::Outcome FileUpload::readEarlyAnswer()
{
    Packet answer;
    if (!m_link.read(&answer)) {
        m_error = m_link.errorString();
        return m_link.cancelled() ? Cancelled : NoReply;
    }
    m_unexpectedCommand = answer.command();
    if (answer.command() == FileServerLink::CancelCommand)
        return ServerCancelled;
    qCWarning(lcTransfer) << "the file server answered" << answer.command() << "before it had the whole file";
    return Unexpected;
}

FileUpload::Outcome FileUpload::readResult()
{
    Packet result;
    if (!m_link.waitForData() || !m_link.read(&result)) {
        m_error = m_link.errorString();
        return m_link.cancelled() ? Cancelled : NoReply;
    }
    m_unexpectedCommand = result.command();
    if (result.command() == FileServerLink::CancelCommand)
        return ServerCancelled;
    const QByteArray code = result.property(QStringLiteral("ferror"));
    // With all data sent, "0" and "1" both mean stored; another code, a missing one, another
    // command or an id that is too long does not.
    if (result.command() != FileServerLink::ResultCommand || (code != "0" && code != "1") || !idFits(result))
        return Unexpected;
    const QString stored = QString::fromUtf8(result.property(QStringLiteral("fguid")));
    if (!stored.isEmpty())
        m_serverId = stored;
    return Stored;
}

TransferEnding FileUpload::ending(Outcome outcome, const Texts &texts) const
{
    // Successes and the user's own cancel are not logged as failures.
    if (outcome != Stored && outcome != AlreadyStored && outcome != Cancelled)
        qCWarning(lcTransfer).noquote() << "upload of" << m_serverId << "failed: outcome" << int(outcome)
                                        << "server code" << m_refusalCode << m_error;
    // There is no default, so the compiler can warn when a new outcome has no case. Unexpected
    // leaves the switch for the return below it.
    switch (outcome) {
    case Stored:
    case AlreadyStored:
        return {TransferEnding::Succeeded, QString()};
    case Cancelled:
        return {TransferEnding::Cancelled, QString()};
    case NoReply:
    case ReadFailed:
        return {TransferEnding::Failed, m_error};
    case Refused:
        return {TransferEnding::Failed, texts.refused};
    case ServerCancelled:
        return {TransferEnding::Failed, texts.serverCancelled};
    case Unexpected:
        break;
    }
    return {TransferEnding::Failed, texts.unexpected};
}
