#include "fileserverlink.h"

#include "fpacket.h"
#include "packet.h"
#include "packetframing.h"

#include <QDeadlineTimer>
#include <QThread>

namespace {

// Longest single blocking wait, so that a cancel is seen quickly.
constexpr int SliceMsecs = 50;
constexpr qint64 ReadQueueBytes = 256 * 1024;
// Header byte that names the cipher of a command packet.
constexpr int CipherTypeByte = 13;

std::atomic<int> expiredWaitCount{0};
std::atomic<TransferClock> clockOverride{nullptr};

constexpr qint64 Never = std::numeric_limits<qint64>::max();

qint64 later(qint64 msecs)
{
    return FileServerLink::now() + msecs;
}

// The next blocking wait: a slice, never past the deadline.
int sliceUntil(qint64 deadline)
{
    return int(qBound<qint64>(0, deadline - FileServerLink::now(), SliceMsecs));
}

} // namespace

void FileServerLink::setClock(TransferClock now)
{
    clockOverride = now;
}

qint64 FileServerLink::now()
{
    const TransferClock clock = clockOverride.load();
    return clock ? clock() : QDeadlineTimer::current().deadline();
}

FileServerLink::FileServerLink(const std::atomic<bool> *cancel, const FileTransferTimeouts &timeouts)
    : m_cancel(cancel)
    , m_timeouts(timeouts)
{
    // A small queue of received bytes is taken from memory in use, where an
    // unbounded one takes fresh memory for every large arrival.
    m_socket.setReadBufferSize(ReadQueueBytes);
}

bool FileServerLink::connectTo(const QString &host, quint16 port)
{
    m_socket.connectToHost(host, port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
    if (m_socket.waitForConnected(m_timeouts.connectMsecs))
        return true;
    m_error = m_socket.errorString();
    return false;
}

void FileServerLink::send(Packet &packet)
{
    // The file server reads offers in clear, whatever the login chose.
    packet.setRequestId(Packet::recordCmdid());
    packet.setFlags(1, 1);
    packet.setCipherType(0);
    m_socket.write(packet.encode(QByteArray()));
}

void FileServerLink::send(FPacket &packet)
{
    packet.setRequestId(FPacket::recordCmdid());
    // Head and data go into the socket's queue apart, which saves joining
    // them first; the queue is handed to the system at once.
    m_socket.write(packet.encodeHead());
    const QByteArray data = packet.payload();
    if (!data.isEmpty())
        m_socket.write(data);
    m_socket.flush();
}

bool FileServerLink::hasData() const
{
    return m_socket.bytesAvailable() > 0;
}

bool FileServerLink::waitForData()
{
    return hasData() || waitReadable(m_timeouts.replyMsecs);
}

void FileServerLink::startStallClock()
{
    m_stallAt = later(m_timeouts.stallMsecs);
}

void FileServerLink::stopStallClock()
{
    m_stallAt = Never;
}

bool FileServerLink::stalled()
{
    if (now() < m_stallAt)
        return false;
    m_error = stallText();
    return true;
}

bool FileServerLink::waitReadable(int msecs)
{
    const qint64 deadline = qMin(later(msecs), m_stallAt);
    while (true) {
        if (cancelled()) {
            m_error.clear();
            return false;
        }
        if (m_socket.state() != QAbstractSocket::ConnectedState && m_socket.bytesAvailable() == 0) {
            m_error = m_socket.errorString();
            return false;
        }
        if (m_socket.waitForReadyRead(sliceUntil(deadline)))
            return true;
        // A wait that merely ran out leaves the socket's error as it was; the
        // state tells a closed connection from a slow one.
        if (m_socket.state() != QAbstractSocket::ConnectedState && m_socket.bytesAvailable() == 0) {
            m_error = m_socket.errorString();
            return false;
        }
        if (now() >= deadline) {
            ++expiredWaitCount;
            m_error = stallText();
            return false;
        }
    }
}

int FileServerLink::expiredWaits()
{
    return expiredWaitCount;
}

bool FileServerLink::readExactly(char *out, int size)
{
    int have = 0;
    while (have < size) {
        const qint64 got = m_socket.read(out + have, size - have);
        if (got < 0) {
            m_error = m_socket.errorString();
            return false;
        }
        have += int(got);
        if (have < size && got == 0 && !waitReadable(m_timeouts.replyMsecs))
            return false;
    }
    return true;
}

bool FileServerLink::readFrame()
{
    m_frame.resize(PacketFraming::HeaderSize);
    if (!readExactly(m_frame.data(), PacketFraming::HeaderSize))
        return false;
    quint32 length = 0;
    if (PacketFraming::peek(m_frame, &length, nullptr) == PacketFraming::Frame::Malformed) {
        m_error = tr("The file server sent a broken packet");
        m_socket.abort();
        return false;
    }
    m_frame.resize(int(length));
    return readExactly(m_frame.data() + PacketFraming::HeaderSize, int(length) - PacketFraming::HeaderSize);
}

bool FileServerLink::read(Packet *packet)
{
    if (!readFrame())
        return false;
    QByteArray frame = m_frame;
    frame[CipherTypeByte] = 0;
    if (Packet::take(frame, *packet, QByteArray()) != Packet::Complete) {
        m_error = tr("The file server sent a broken packet");
        return false;
    }
    return true;
}

bool FileServerLink::read(FPacket *packet)
{
    if (!readFrame())
        return false;
    packet->parse(m_frame.constData(), m_frame.size());
    return true;
}

bool FileServerLink::drain(qint64 limit)
{
    return waitQueued(limit, false) == Drained::Done;
}

bool FileServerLink::answerWaiting()
{
    // A wait of no time takes in what has arrived.
    return hasData() || m_socket.waitForReadyRead(0) || hasData();
}

FileServerLink::Drained FileServerLink::drainUnlessAnswered(qint64 limit)
{
    return waitQueued(limit, true);
}

FileServerLink::Drained FileServerLink::waitQueued(qint64 limit, bool watchAnswers)
{
    const qint64 deadline = later(m_timeouts.writeMsecs);
    while (true) {
        if (m_socket.bytesToWrite() <= limit)
            return Drained::Done;
        // Bytes of ours are still queued: the server cannot have them yet.
        if (watchAnswers && answerWaiting())
            return Drained::Answered;
        if (cancelled()) {
            m_error.clear();
            return Drained::Failed;
        }
        if (m_socket.flush())
            continue;
        if (m_socket.waitForBytesWritten(sliceUntil(deadline)))
            continue;
        if (m_socket.state() != QAbstractSocket::ConnectedState) {
            m_error = m_socket.errorString();
            return Drained::Failed;
        }
        if (now() >= deadline) {
            ++expiredWaitCount;
            m_error = stallText();
            return Drained::Failed;
        }
    }
}

void FileServerLink::followOwner(QThread *thread, QObject *owner, std::atomic<bool> *cancel)
{
    if (!owner)
        return;
    QObject::connect(owner, &QObject::destroyed, thread, [thread, cancel] {
        *cancel = true;
        QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        if (!thread->isRunning())
            thread->deleteLater();
    });
}
