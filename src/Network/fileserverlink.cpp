#include "fileserverlink.h"

#include "fpacket.h"
#include "packet.h"
#include "packetframing.h"

#include <QDeadlineTimer>
#include <QThread>

namespace {

// Longest single blocking wait, so that a cancel is seen quickly.
constexpr int SliceMsecs = 50;
// Header byte that names the cipher of a command packet.
constexpr int CipherTypeByte = 13;

} // namespace

FileServerLink::FileServerLink(const std::atomic<bool> *cancel, const FileTransferTimeouts &timeouts)
    : m_cancel(cancel)
    , m_timeouts(timeouts)
{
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
    m_socket.write(packet.encode());
}

bool FileServerLink::hasData() const
{
    return m_socket.bytesAvailable() > 0;
}

bool FileServerLink::waitForData()
{
    return hasData() || waitReadable(m_timeouts.replyMsecs);
}

bool FileServerLink::waitReadable(int msecs)
{
    QDeadlineTimer deadline(msecs);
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
            m_error = tr("The file server did not answer in time");
            return false;
        }
    }
}

bool FileServerLink::readExactly(int size, QByteArray *out)
{
    out->resize(size);
    int have = 0;
    while (have < size) {
        const qint64 got = m_socket.read(out->data() + have, size - have);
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

bool FileServerLink::readFrame(QByteArray *frame)
{
    QByteArray header;
    if (!readExactly(PacketFraming::HeaderSize, &header))
        return false;
    quint32 length = 0;
    if (PacketFraming::peek(header, &length, nullptr) == PacketFraming::Frame::Malformed) {
        m_error = tr("The file server sent a broken packet");
        m_socket.abort();
        return false;
    }
    QByteArray text;
    if (!readExactly(int(length) - PacketFraming::HeaderSize, &text))
        return false;
    *frame = header + text;
    return true;
}

bool FileServerLink::read(Packet *packet)
{
    QByteArray frame;
    if (!readFrame(&frame))
        return false;
    frame[CipherTypeByte] = 0;
    if (Packet::take(frame, *packet, QByteArray()) != Packet::Complete) {
        m_error = tr("The file server sent a broken packet");
        return false;
    }
    return true;
}

bool FileServerLink::read(FPacket *packet)
{
    QByteArray frame;
    if (!readFrame(&frame))
        return false;
    if (FPacket::take(frame, *packet) != FPacket::Complete) {
        m_error = tr("The file server sent a broken packet");
        return false;
    }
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
        const int slice = int(qMin<qint64>(SliceMsecs, qMax<qint64>(0, deadline.remainingTime())));
        if (m_socket.waitForBytesWritten(slice))
            continue;
        if (m_socket.state() != QAbstractSocket::ConnectedState) {
            m_error = m_socket.errorString();
            return false;
        }
        if (deadline.hasExpired()) {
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
