/*
 * Plays a client over one socket to the local host. connectTo comes first, then login, which
 * stores the cipher type and token that send and read use from then on. Incoming bytes gather in
 * m_buffer, from which read takes one packet at a time; readUntil and receiveMessage build on it.
 * Packets of other commands met on the way are lost, so the order in which a test waits for
 * commands matters.
 */
#include "rawclient.h"

#include "Network/cdataencrypt.h"
#include "version.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QTimer>

namespace {

const QByteArray DefaultTokenKey = "C3025fa7d18b0c9e72d5B6e3a8c07d41";

} // namespace

bool RawClient::connectTo(quint16 port, int timeoutMsecs)
{
    m_socket.connectToHost(QHostAddress::LocalHost, port);
    if (!m_socket.waitForConnected(timeoutMsecs))
        return false;
    // Small packets go out at once instead of being held back to be joined, which keeps round
    // trips short.
    m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    return true;
}

bool RawClient::login(const QString &account, const QString &password, const QString &domain,
                      Packet *reply)
{
    Packet request(8);
    request.setParameters({account, domain, QStringLiteral("1"), password, QStringLiteral("0"),
                           QStringLiteral("0"), QStringLiteral(VEL_CLIENT_VERSION), QStringLiteral("4")});
    request.addProperty(QStringLiteral("macaddr"), QStringLiteral("52-54-00-12-34-56"));
    send(request);
    Packet answer;
    // Fails on a timeout, a broken stream or an error flag; the caller still gets the answer, and
    // the session values stay as they were.
    if (!readUntil(8, &answer) || answer.errorFlag() != 0) {
        if (reply)
            *reply = answer;
        return false;
    }
    m_cipherType = answer.property(QStringLiteral("msgencrypt")).toInt();
    const QByteArray token = CDataEncrypt::decrypt(
        QByteArray::fromBase64(answer.property(QStringLiteral("msgtoken"))), DefaultTokenKey,
        CDataEncrypt::Aes256);
    // Keeps the bytes before the first zero byte, or the whole token when it has none.
    m_token = token.left(int(qstrnlen(token.constData(), uint(token.size()))));
    if (reply)
        *reply = answer;
    return true;
}

// The packet is taken by value, so the id, flags and cipher type set here do not reach the
// caller's copy. Ids start at 1 and rise by one per send.
quint32 RawClient::send(Packet packet)
{
    const quint32 id = m_nextId++;
    packet.setRequestId(id);
    packet.setFlags(1, 1);
    packet.setCipherType(qint8(m_cipherType));
    m_socket.write(packet.encode(m_token));
    return id;
}

bool RawClient::read(Packet *packet, int timeoutMsecs)
{
    const QDeadlineTimer deadline(timeoutMsecs);
    while (true) {
        // The buffer outlives the call, so a packet that arrives in pieces can be completed by a
        // later read.
        m_buffer += m_socket.readAll();
        const Packet::ReadStatus status = Packet::take(m_buffer, *packet, m_token);
        if (status != Packet::NeedMore)
            return status == Packet::Complete;
        // Tested only after the buffer was tried, so a packet already received is returned even
        // with no time left or after a disconnect.
        if (deadline.hasExpired() || m_socket.state() != QAbstractSocket::ConnectedState)
            return false;
        // Waits on the event loop rather than sleeping, so a server in this
        // thread answers at once and round trips stay measurable.
        QEventLoop loop;
        QTimer::singleShot(int(qMax<qint64>(0, deadline.remainingTime())), &loop, &QEventLoop::quit);
        QObject::connect(&m_socket, &QIODevice::readyRead, &loop, &QEventLoop::quit);
        QObject::connect(&m_socket, &QAbstractSocket::disconnected, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

bool RawClient::readUntil(quint16 command, Packet *packet, int timeoutMsecs)
{
    // One deadline covers all reads: if dropped packets use up 2000 of 5000 ms, the next read gets
    // 3000.
    const QDeadlineTimer deadline(timeoutMsecs);
    while (read(packet, int(qMax<qint64>(0, deadline.remainingTime())))) {
        if (packet->command() == command)
            return true;
    }
    return false;
}

Packet RawClient::receiveMessage()
{
    Packet notice;
    // This wait and the one for the fetch reply each have their own default timeout, so the call
    // can take about ten seconds.
    if (!readUntil(commandNumber(Command::MessageNotice), &notice))
        return Packet();
    Packet ack(Command::MessageAcknowledge);
    ack.setParameters({QString::fromUtf8(notice.property(QStringLiteral("ack"))),
                       QString::fromUtf8(notice.property(QStringLiteral("ackparam")))});
    send(ack);
    Packet fetch(Command::MessageFetch);
    fetch.setParameters({notice.parameterAt(0), QStringLiteral("0"), notice.parameterAt(4)});
    fetch.addProperty(QStringLiteral("datapath"), notice.property(QStringLiteral("datapath")));
    send(fetch);
    Packet message;
    if (!readUntil(commandNumber(Command::MessageFetch), &message))
        return Packet();
    return message;
}
