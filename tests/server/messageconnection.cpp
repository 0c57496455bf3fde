/*
 * Carries one client's packets over a TCP socket, on the server's side. Incoming bytes gather in
 * m_buffer, are cut into frames, checked against the session's cipher, deciphered and passed on
 * with packetReceived; a bad frame is kept in m_malformed and answered with error 201. Outgoing
 * packets pass through writeWire, which applies the delays and stalls set for a test, while the
 * trickle writes past it straight to the socket. startSession sets the token and cipher type that
 * both directions use from then on.
 */
#include "messageconnection.h"

#include "Network/cdataencrypt.h"
#include "Network/packetframing.h"
#include "wiredump.h"

#include <QDebug>
#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>

#include <atomic>

namespace {

// Far above any client's request ids, so a push never pairs with a kept request by chance.
constexpr quint32 g_nextPushIdStart = 0x80000000u;
// Shared by the connections of the process, so two of them don't hand out the same push id;
// atomic, so that taking one is a single step.
std::atomic<quint32> g_nextPushId{g_nextPushIdStart};

} // namespace

MessageConnection::MessageConnection(int id, QTcpSocket *socket, TokenFinder finder,
                                     QObject *parent)
    : QObject(parent)
    , m_id(id)
    , m_socket(socket)
    , m_findToken(std::move(finder))
{
    socket->setParent(this);
    // A reply followed at once by a push must not wait for the peer's delayed ACK.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(socket, &QTcpSocket::readyRead, this, &MessageConnection::onReadyRead);
    connect(socket, &QTcpSocket::disconnected, this, [this] {
        // close() sets the same flag, so closed is emitted once, whichever side hangs up first.
        if (!m_closing) {
            m_closing = true;
            emit closed(this);
        }
    });
}

MessageConnection::~MessageConnection() = default;

bool MessageConnection::isOpen() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState && !m_closing;
}

// Takes effect for the next packet in either direction. A reply that has to stay in clear text
// after this call must go through sendClear.
void MessageConnection::startSession(const QString &account, const QString &userId,
                                     int cipherType, const QByteArray &token)
{
    m_account = account;
    m_userId = userId;
    m_cipherType = cipherType;
    m_token = token;
    m_userState = 1;
}

void MessageConnection::onReadyRead()
{
    m_buffer += m_socket->readAll();
    // One read may hold several frames or part of one. The flag is tested each round because a
    // receiver of packetReceived may close the connection; an incomplete frame stays in the buffer
    // for the next read.
    while (!m_closing) {
        quint32 length = 0;
        const PacketFraming::Frame frame = PacketFraming::peek(m_buffer, &length, nullptr);
        if (frame == PacketFraming::Frame::NeedMore)
            return;
        if (frame == PacketFraming::Frame::Malformed) {
            // The stream cannot be cut any more: answer what the header names and hang up.
            reject(m_buffer.left(Packet::HeaderSize), QStringLiteral("bad length %1").arg(length));
            close();
            return;
        }

        // Points into m_buffer, so the header bytes must be read before the frame is removed from
        // it. The length stands at offset 0, the request id at 4, the flags at 8 and 9, the
        // command at 10, the error flag at 12 and the cipher type at 13.
        const char *head = m_buffer.constData();
        const QByteArray wire = m_buffer.left(int(length));
        const QByteArray text = wire.mid(Packet::HeaderSize);
        const qint8 flag1 = qint8(head[8]);
        const qint8 flag2 = qint8(head[9]);
        const quint16 command = qFromBigEndian<quint16>(head + 10);
        const int cipher = qint8(head[13]);

        QString why;
        // Session values are read afresh for each frame, since handling the previous one may have
        // started a session.
        QByteArray token = m_token;
        if (cipher < 0 || cipher > 2) {
            why = QStringLiteral("unknown cipher type %1").arg(cipher);
        } else if (isLoggedIn()) {
            // In an enciphered session, clear text passes if it is shorter than 10 bytes or
            // belongs to command 200; 9 bytes pass, 10 don't. Command 200 itself must come in
            // clear, as the next branch enforces.
            if (cipher == 0 && m_cipherType != 0 && text.size() >= 10 && command != 200)
                why = QStringLiteral("clear text although the session enciphers with type %1")
                          .arg(m_cipherType);
            else if (cipher != 0 && (cipher != m_cipherType || command == 200))
                why = QStringLiteral("cipher type %1 where the session uses %2")
                          .arg(cipher)
                          .arg(command == 200 ? 0 : m_cipherType);
        } else if (cipher != 0) {
            // Before a login there is no session token, so the finder gets the whole frame to look
            // one up. No finder or an empty result means refusal.
            token = m_findToken ? m_findToken(wire) : QByteArray();
            if (token.isEmpty())
                why = QStringLiteral("enciphered before a login, with no token this server issued");
        }
        // Checked before deciphering, which works on blocks of 16 bytes: 48 bytes pass, 40 leave a
        // rest of 8 and are refused.
        if (why.isEmpty() && cipher != 0 && text.size() % 16 != 0)
            why = QStringLiteral("cipher text of %1 bytes is not whole blocks").arg(text.size());
        QByteArray plain;
        if (why.isEmpty()) {
            plain = cipher == 0
                ? text
                : CDataEncrypt::decrypt(text, Packet::packetKey(flag1, flag2, token), cipher);
            if (!plain.contains("\n\n"))
                why = QStringLiteral("text without the empty line that ends its head");
        }
        if (flag1 != 1 || flag2 != 1)
            why = QStringLiteral("flag bytes %1 %2 instead of 1 1").arg(flag1).arg(flag2);
        if (head[12] != 0 || head[14] != 0 || head[15] != 0)
            why = QStringLiteral("error or reserved bytes set");

        if (!why.isEmpty()) {
            // The frame's length was sound, so just this frame is dropped and reading goes on with
            // the next. wire is a copy and outlives the removal.
            m_buffer.remove(0, int(length));
            reject(wire, why);
            continue;
        }

        // The text is deciphered once, above: the packet is split from it.
        Packet packet(command);
        packet.setRequestId(qFromBigEndian<quint32>(head + 4));
        packet.setFlags(flag1, flag2);
        packet.setErrorFlag(qint8(head[12]));
        // Type 0 keeps paddingData from deciphering the clear text again. The real type is put
        // back afterwards, so receivers see how the packet arrived.
        packet.setCipherType(0);
        const bool inflated = packet.paddingData(plain, QByteArray());
        packet.setCipherType(qint8(cipher));
        // Removed before the signal, so the buffer begins with the next frame whatever a receiver
        // does.
        m_buffer.remove(0, int(length));
        if (!inflated) {
            reject(wire, QStringLiteral("content of command %1 inflates past the limit").arg(command));
            close();
            return;
        }
        m_received.append(packet);
        emit packetReceived(this, packet);
    }
}

void MessageConnection::reject(const QByteArray &wire, const QString &why)
{
    m_malformed.append(wire);
    // Needs at least the first 12 bytes of a frame. The request id and command are echoed so the
    // client can match the error to its request.
    const quint32 requestId = qFromBigEndian<quint32>(wire.constData() + 4);
    const quint16 command = qFromBigEndian<quint16>(wire.constData() + 10);
    qWarning().noquote() << QStringLiteral("messaging #%1: malformed packet (%2), command %3, request %4: %5")
                                .arg(m_id)
                                .arg(why)
                                .arg(command)
                                .arg(requestId)
                                .arg(wireDump(wire));
    Packet reply(command);
    reply.setRequestId(requestId);
    reply.setErrorFlag(1);
    reply.setParameters({QStringLiteral("201")});
    send(reply);
}

void MessageConnection::send(Packet packet)
{
    // Replies carry the client's own ids, which lie below the start of the push ids, so this holds
    // back replies and lets pushes through.
    if (m_swallowReplies && packet.requestId() < g_nextPushIdStart)
        return;
    packet.setFlags(1, 1);
    packet.setCipherType(qint8(isLoggedIn() ? m_cipherType : 0));
    writeWire(packet.encode(m_token));
}

void MessageConnection::sendClear(Packet packet)
{
    packet.setFlags(1, 1);
    packet.setCipherType(0);
    writeWire(packet.encode(QByteArray()));
}

void MessageConnection::push(Packet packet)
{
    // The id must be set before send(), which tells pushes from replies by it.
    packet.setRequestId(g_nextPushId.fetch_add(1));
    send(packet);
}

void MessageConnection::writeWire(const QByteArray &whole)
{
    QByteArray wire = whole;
    if (m_stall == Stall::Silent)
        return;
    // Cuts one frame in half but keeps the header and at least one byte more, then falls silent:
    // 400 bytes become 200 if the header is shorter than that. A frame too short to cut goes out
    // whole, and the next one is tried.
    if (m_stall == Stall::MidFrame && wire.size() > Packet::HeaderSize + 1) {
        wire.truncate(qMax(Packet::HeaderSize + 1, wire.size() / 2));
        m_stall = Stall::Silent;
    }
    if (m_sendDelay <= 0) {
        if (m_socket)
            m_socket->write(wire);
        return;
    }
    // The socket may be gone when the timer fires, which the guarded pointer shows. Stalling is
    // decided above, so a frame already waiting here still goes out if a stall begins meanwhile.
    QPointer<QTcpSocket> socket = m_socket;
    QTimer::singleShot(m_sendDelay, this, [socket, wire] {
        if (socket)
            socket->write(wire);
    });
}

void MessageConnection::startTrickle(int intervalMsecs)
{
    // A real packet's head with the largest length a frame may announce.
    Packet notice(Command::ServerNotice);
    notice.setRequestId(g_nextPushId.fetch_add(1));
    notice.setFlags(1, 1);
    notice.setCipherType(0);
    QByteArray head = notice.encode(QByteArray()).left(Packet::HeaderSize);
    qToBigEndian(TrickleAnnouncedBytes, head.data());
    if (m_socket)
        m_socket->write(head);
    // Ordinary packets would otherwise land inside the announced frame. The pieces still flow
    // because trickleOnce writes to the socket directly.
    m_stall = Stall::Silent;
    trickleOnce();
    // Without a positive interval, the single piece just sent is all that follows the header.
    if (intervalMsecs <= 0)
        return;
    if (!m_trickle) {
        m_trickle = new QTimer(this);
        connect(m_trickle, &QTimer::timeout, this, &MessageConnection::trickleOnce);
    }
    m_trickle->start(intervalMsecs);
}

// Stops one piece early. With pieces of 10 bytes and an announced length of 100, the eighth would
// be the last, at 80 bytes, so the client keeps waiting for the rest.
void MessageConnection::trickleOnce()
{
    // Never the whole announced length.
    if (!m_socket || quint64(m_tricklePieces + 2) * TricklePieceBytes >= TrickleAnnouncedBytes)
        return;
    ++m_tricklePieces;
    m_socket->write(QByteArray(TricklePieceBytes, 'x'));
}

void MessageConnection::close()
{
    if (!m_socket || m_closing)
        return;
    // Set before disconnecting, because the socket may report disconnected at once and the handler
    // from the constructor would then emit closed a second time.
    m_closing = true;
    m_socket->disconnectFromHost();
    emit closed(this);
}
