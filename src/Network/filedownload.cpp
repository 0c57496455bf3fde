#include "filedownload.h"

#include "privatefiles.h"
#include "fieldbounds.h"
#include "fileserverlink.h"
#include "fpacket.h"
#include "transferlog.h"
#include "transferpaths.h"

namespace {

// Packets that bring no new byte of the file (an empty or repeated block,
// anything else that has the data asked for again) a download takes: a few,
// and one more for each block the file has at the protocol's chunk size,
// so a server may send each block twice.
constexpr int FruitlessFloor = 64;
constexpr qint64 BlockBytes = 8192;
// What the data of a download may cost in all, in bytes received, each
// packet counted at a share for its handling besides its data: three times
// the file in blocks of a few hundred bytes. A server that sends the file
// a byte a packet, or overlapping blocks, spends it long before the file.
constexpr qint64 PacketCost = 512;
constexpr qint64 WorkSlack = 4 * 1024 * 1024;
// The file must grow by this much (or to its end) within each stall wait:
// one new byte now and then does not hold a download open.
constexpr qint64 ProgressPerWindow = 64 * 1024;
// Gathered block data written at once: one write per block costs more than
// the transfer.
constexpr int PendingBytes = 512 * 1024;

bool readOffset(const QString &text, qint64 *value)
{
    bool ok = false;
    *value = text.toLongLong(&ok);
    return ok && *value >= 0 && !text.startsWith(QLatin1Char('+'));
}

} // namespace

FileDownload::FileDownload(FileServerLink &link, const QString &siteId)
    : m_link(link)
    , m_siteId(siteId)
{
}

FileDownload::Outcome FileDownload::requestInformation(const QString &fileId)
{
    FPacket request(FileServerLink::DownloadCommand);
    request.addProperty(QStringLiteral("fguid"), fileId);
    request.addProperty(QStringLiteral("_ssid_"), m_siteId);
    // A reply trickled in a byte at a time is a stall too.
    m_link.startStallClock();
    m_link.send(request);

    FPacket answer;
    if (!m_link.waitForData() || !m_link.read(&answer)) {
        m_error = m_link.errorString();
        return m_link.cancelled() ? Cancelled : NoReply;
    }
    if (answer.command() == FileServerLink::DownloadCommand) {
        m_refusalParameter = answer.parameterAt(0);
        m_refusalCode = answer.property(QStringLiteral("ferror"));
        return Refused;
    }
    if (answer.command() != FileServerLink::InformationCommand)
        return Unexpected;
    m_refusalCode = answer.property(QStringLiteral("ferror"));
    if (m_refusalCode != QLatin1String("0"))
        return InfoFailed;
    // An id is kept whole or not at all: a cut one names another file.
    m_serverId = answer.property(QStringLiteral("fguid"));
    if (m_serverId.size() > FieldBounds::FileServerId)
        return BadInformation;
    if (m_serverId.isEmpty())
        m_serverId = fileId;
    m_name = TransferPaths::safeFileName(answer.property(QStringLiteral("fname")));
    if (!readOffset(answer.property(QStringLiteral("fsize")), &m_size)
        || (expectedSize >= 0 && m_size != expectedSize))
        return BadInformation;
    return Done;
}

void FileDownload::requestData(qint64 offset)
{
    FPacket request(FileServerLink::DataRequestCommand);
    request.addProperty(QStringLiteral("fguid"), m_serverId);
    request.addProperty(QStringLiteral("fpointer"), QString::number(offset));
    request.addProperty(QStringLiteral("_ssid_"), m_siteId);
    m_link.send(request);
}

FileDownload::Outcome FileDownload::fail(Outcome outcome)
{
    if (outcome == NoReply || outcome == Cancelled)
        m_error = m_link.errorString();
    m_link.stopStallClock();
    m_temporary.close();
    m_temporary.remove();
    return outcome;
}

FileDownload::Outcome FileDownload::writeFailed()
{
    return TransferPaths::isOutOfSpace(m_temporary) ? NoSpace : BadData;
}

FileDownload::Outcome FileDownload::takeBlock(const FPacket &block, bool *gained)
{
    qint64 offset = 0;
    const QByteArray data = block.body();
    if (!readOffset(block.property(QStringLiteral("fpointer")), &offset) || offset > m_size
        || data.size() > m_size - offset)
        return BadData;
    if (data.isEmpty())
        return Done;
    if (offset != m_pendingAt + m_pending.size() && !writePending())
        return writeFailed();
    if (m_pending.isEmpty())
        m_pendingAt = offset;
    m_pending.append(data);
    if (m_pending.size() >= PendingBytes && !writePending())
        return writeFailed();
    const qint64 blockEnd = offset + data.size();
    const qint64 before = m_contiguous;
    if (offset > m_contiguous) {
        qint64 &ahead = m_ahead[offset];
        *gained = blockEnd > ahead;
        ahead = qMax(ahead, blockEnd);
    } else {
        m_contiguous = qMax(m_contiguous, blockEnd);
    }
    while (!m_ahead.isEmpty() && m_ahead.firstKey() <= m_contiguous) {
        m_contiguous = qMax(m_contiguous, m_ahead.first());
        m_ahead.erase(m_ahead.begin());
    }
    if (m_contiguous != before)
        *gained = true;
    if (progress)
        *progress = quint64(m_contiguous);
    if (advanced && m_contiguous != before)
        advanced(quint64(m_contiguous));
    return Done;
}

bool FileDownload::writePending()
{
    if (m_pending.isEmpty())
        return true;
    if (!m_temporary.seek(m_pendingAt) || m_temporary.write(m_pending) != m_pending.size()) {
        m_error = m_temporary.errorString();
        return false;
    }
    m_pendingAt += m_pending.size();
    m_pending.resize(0);
    return true;
}

FileDownload::Outcome FileDownload::receive(const QString &target, bool folder, const QString &temporarySuffix)
{
    Outcome outcome = prepareTemporary(target, temporarySuffix);
    if (outcome == Done)
        outcome = receiveBlocks();
    return outcome == Done ? place(target, folder) : outcome;
}

FileDownload::Outcome FileDownload::prepareTemporary(const QString &target, const QString &temporarySuffix)
{
    // The pre-sized file takes its room only as blocks land: a file that
    // cannot fit is refused before the first byte.
    const qint64 free = TransferPaths::freeSpace(target);
    if (free >= 0 && m_size > free)
        return NoSpace;
    if (!TransferPaths::createTemporary(target, temporarySuffix, &m_temporary, &m_error))
        return TemporaryFailed;
    if (temporaryMade)
        temporaryMade(m_temporary.fileName());
    if (!m_temporary.resize(m_size)) {
        m_error = m_temporary.errorString();
        return fail(TransferPaths::isOutOfSpace(m_temporary) ? NoSpace : TemporaryFailed);
    }
    if (total)
        *total = quint64(m_size);
    m_contiguous = 0;
    m_ahead.clear();
    m_pending.resize(0);
    m_pending.reserve(PendingBytes + 64 * 1024); // so that emptying keeps the room
    m_pendingAt = 0;
    return Done;
}

FileDownload::Outcome FileDownload::receiveBlocks()
{
    m_link.startStallClock();
    requestData(0);
    FPacket packet;
    if (!m_link.waitForData() || !m_link.read(&packet))
        return fail(m_link.cancelled() ? Cancelled : NoReply);
    if (packet.command() == FileServerLink::CancelCommand)
        return fail(ServerCancelled);
    if (packet.command() != FileServerLink::DataCommand)
        return fail(NotData);

    // Only enough new bytes of the file hold the stall off: empty, repeated
    // or trickled blocks keep the connection busy but the download no
    // further, and what they cost is counted against the file's size.
    const qint64 fruitlessMost = FruitlessFloor + m_size / BlockBytes;
    const qint64 workMost = 3 * m_size + WorkSlack;
    qint64 fruitless = 0;
    qint64 work = 0;
    qint64 windowStart = 0;
    bool first = true;
    while (true) {
        if (!first) {
            if (m_link.cancelled())
                return fail(Cancelled);
            if (m_contiguous >= m_size)
                break;
            if (!m_link.waitForData() || !m_link.read(&packet))
                return fail(m_link.cancelled() ? Cancelled : NoReply);
        }
        first = false;
        work += PacketCost + packet.body().size();
        bool gained = false;
        if (packet.command() == FileServerLink::DataCommand) {
            const Outcome taken = takeBlock(packet, &gained);
            if (taken != Done)
                return fail(taken);
        } else if (packet.command() == FileServerLink::CancelCommand) {
            return fail(ServerCancelled);
        } else {
            // The server is to send again from where the data is whole.
            requestData(m_contiguous);
        }
        if (!gained && ++fruitless > fruitlessMost)
            return fail(NoProgress);
        if (work > workMost)
            return fail(NoProgress);
        if (m_contiguous >= qMin(m_size, windowStart + ProgressPerWindow)) {
            windowStart = m_contiguous;
            m_link.startStallClock();
        } else if (m_link.stalled()) {
            return fail(NoReply);
        }
    }
    return Done;
}

FileDownload::Outcome FileDownload::place(const QString &target, bool folder)
{
    m_link.stopStallClock();
    if (!writePending() || !m_temporary.flush()) {
        m_error = m_temporary.errorString();
        return fail(writeFailed());
    }
    m_temporary.close();
    if (folder) {
        TransferPaths::Unpacked why = TransferPaths::Unpacked::Done;
        TransferPaths::UnpackOptions options;
        options.forUser = forUser;
        // The owner's destructor waits for this thread: unpacking stops too.
        options.cancelled = [this] { return m_link.cancelled(); };
        const bool extracted = TransferPaths::extractZip(m_temporary.fileName(), target, &why, options);
        m_temporary.remove();
        switch (why) {
        case TransferPaths::Unpacked::Done:
            return extracted ? Done : ExtractFailed;
        case TransferPaths::Unpacked::TooLarge:
            return TooLarge;
        case TransferPaths::Unpacked::NoSpace:
            return NoSpace;
        case TransferPaths::Unpacked::Cancelled:
            return Cancelled;
        case TransferPaths::Unpacked::Damaged:
            break;
        }
        return ExtractFailed;
    }
    // A failed swap keeps both the old file and the data beside it.
    if (!TransferPaths::replaceFile(m_temporary.fileName(), target))
        return ReplaceFailed;
    if (forUser)
        PrivateFiles::giveToUser(target);
    return Done;
}

TransferEnding FileDownload::ending(Outcome outcome, const Texts &texts) const
{
    if (outcome != Done && outcome != Cancelled)
        qCWarning(lcTransfer).noquote() << "download of" << m_serverId << "failed: outcome" << int(outcome)
                                        << "server code" << m_refusalCode << m_error;
    switch (outcome) {
    case Done:
        return {TransferEnding::Succeeded, QString()};
    case Cancelled:
        return {TransferEnding::Cancelled, QString()};
    case NoReply:
    case TemporaryFailed:
        return {TransferEnding::Failed, m_error};
    case NoProgress:
        return {TransferEnding::Failed, FileServerLink::stallText()};
    case Refused:
        return {TransferEnding::Failed, texts.refused};
    case InfoFailed:
        return {TransferEnding::Failed, texts.informationFailed};
    case ServerCancelled:
        return {TransferEnding::Failed, tr("The service side to cancel.")};
    case ReplaceFailed:
        return {TransferEnding::Failed, tr("The original file can not be overwritten")};
    case ExtractFailed:
        return {TransferEnding::Failed, tr("The folder could not be unpacked: the archive is damaged or unsafe")};
    case TooLarge:
        return {TransferEnding::Failed, tr("The folder could not be unpacked: the archive expands too much")};
    case NoSpace:
        return {TransferEnding::Failed, tr("There is not enough disk space")};
    case Unexpected:
    case BadInformation:
    case NotData:
    case BadData:
        break;
    }
    return {TransferEnding::Failed, texts.unexpected};
}
