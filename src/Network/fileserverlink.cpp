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

} // namespace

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
    m_stall.setRemainingTime(m_timeouts.stallMsecs);
}

void FileServerLink::stopStallClock()
{
    m_stall = QDeadlineTimer(QDeadlineTimer::Forever);
}

bool FileServerLink::stalled()
{
    if (!m_stall.hasExpired())
        return false;
    m_error = tr("The file server did not answer in time");
    return true;
}

bool FileServerLink::waitReadable(int msecs)
{
    QDeadlineTimer deadline(msecs);
    if (m_stall < deadline)
        deadline = m_stall;
    while (true) {
        if (cancelled()) {
            m_error.clear();
            return false;
        }
        if (m_socket.state() != QAbstractSocket::ConnectedState && m_socket.bytesAvailable() == 0) {
            m_error = m_socket.errorString();
            return false;
        }
        const int slice = int(qMin<qint64>(SliceMsecs, qMax<qint64>(0, deadline.remainingTime())));
        if (m_socket.waitForReadyRead(slice))
            return true;
        // A wait that merely ran out leaves the socket's error as it was; the
        // state tells a closed connection from a slow one.
        if (m_socket.state() != QAbstractSocket::ConnectedState && m_socket.bytesAvailable() == 0) {
            m_error = m_socket.errorString();
            return false;
        }
        if (deadline.hasExpired()) {
            ++expiredWaitCount;
            m_error = tr("The file server did not answer in time");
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
    QDeadlineTimer deadline(m_timeouts.writeMsecs);
    while (m_socket.bytesToWrite() > limit) {
        if (cancelled()) {
            m_error.clear();
            return false;
        }
        if (m_socket.flush())
            continue;
        const int slice = int(qMin<qint64>(SliceMsecs, qMax<qint64>(0, deadline.remainingTime())));
        if (m_socket.waitForBytesWritten(slice))
            continue;
        if (m_socket.state() != QAbstractSocket::ConnectedState) {
            m_error = m_socket.errorString();
            return false;
        }
        if (deadline.hasExpired()) {
            ++expiredWaitCount;
            m_error = tr("The file server did not answer in time");
            return false;
        }
    }
    return true;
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
