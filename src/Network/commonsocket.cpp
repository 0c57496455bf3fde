#include "commonsocket.h"

#include "boundedbody.h"
#include "bulkbody.h"
#include "ciphercontext.h"
#include "commandroutes.h"
#include "fieldbounds.h"
#include "messagestate.h"
#include "networklog.h"
#include "packet.h"
#include "packetframing.h"

#include <QDataStream>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkInterface>
#include <QScopedValueRollback>
#include <QSharedPointer>
#include <QtDebug>

#include <utility>

const int waitForConnectedMsecs = 4000;

namespace {

// The server answers "220" while it cannot take a message yet; after this
// many resends the message counts as failed instead of looping forever.
constexpr int MaxResends = 5;

const QString ResendCode = QStringLiteral("220");

// The first non-loopback interface with a hardware address identifies the
// machine to the server.
QString machineAddress()
{
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        if (interface.flags().testFlag(QNetworkInterface::IsLoopBack))
            continue;
        QString address = interface.hardwareAddress();
        if (!address.isEmpty())
            return address.replace(QLatin1Char(':'), QLatin1Char('-'));
    }
    return QString();
}

// A message's body is cut where the frame is read apart, so the GUI thread
// never holds a large one; the handler's own cut then finds nothing to do.
// A bulk message's files are scanned out first, to their own bound, and its
// text cut like any body's; an application's notice keeps its own form.
void cutMessageBody(Packet &packet)
{
    const bool group = packet.command() == commandNumber(Command::GroupFetch);
    if (!group && packet.command() != commandNumber(Command::MessageFetch))
        return;
    const int kind = packet.property(QStringLiteral("msgtype")).trimmed().toInt();
    if (!group && kind == MessageKind::Bulk) {
        const BulkBody::Cut<QByteArray> files = BulkBody::firstFiles(packet.body(), FieldBounds::BulkAttachments);
        packet.setBody(BoundedBody::cut(files.body, BoundedBody::Shape::Bulk));
        packet.setBodyCut({true, files.droppedFiles});
        return;
    }
    if (!BoundedBody::cuts(group ? Conversation::Group : Conversation::Person, kind))
        return;
    packet.setBody(BoundedBody::cut(packet.body()));
    packet.setBodyCut({true, 0});
}

} // namespace

CommonSocket::CommonSocket()
    : QTcpSocket(nullptr)
    , m_connectTimeout(waitForConnectedMsecs)
{
    m_keepAlive.setInterval(keepAliveMsecs);
    m_decodePool.setMaxThreadCount(1);
    connect(&m_keepAlive, &QTimer::timeout, this, &CommonSocket::addServeCheckLivePacket);
    setReadBufferSize(readBufferBytes);
    m_monotonic.start();
    setClock({});
    m_liveness.setInterval(livenessCheckMsecs);
    connect(&m_liveness, &QTimer::timeout, this, &CommonSocket::checkLiveness);
    connect(this, &QIODevice::readyRead, this, [this] {
        // A burst cut short resumes on its timer: reading here as well would
        // hand on two slices of the burst in one turn of the event loop.
        if (!m_resumeReading.isActive())
            readPacket();
    });
    m_resumeReading.setSingleShot(true);
    m_resumeReading.setInterval(1);
    connect(&m_resumeReading, &QTimer::timeout, this, &CommonSocket::readPacket);
    connect(this, &QAbstractSocket::disconnected, this, &CommonSocket::onDisconnected);
}

CommonSocket::~CommonSocket()
{
    m_keepAlive.stop();
    m_liveness.stop();
    // The base class aborts the socket after this part is gone; none of our
    // slots may run then.
    disconnect(this, nullptr, this, nullptr);
    // The decoder reads its own copy of the frame and answers to this object.
    m_decodePool.waitForDone();
}

void CommonSocket::setUserId(const QString &userId)
{
    m_userId = userId;
}

void CommonSocket::setWriteDevice(QIODevice *device)
{
    m_writeDevice = device;
}

void CommonSocket::setKeepAliveInterval(int msecs)
{
    m_keepAlive.setInterval(msecs);
}

void CommonSocket::setConnectTimeout(int msecs)
{
    m_connectTimeout = msecs;
}

void CommonSocket::setClock(std::function<qint64()> msecs)
{
    m_clock = msecs ? std::move(msecs) : [this] { return m_monotonic.elapsed(); };
}

void CommonSocket::setLivenessCheckInterval(int msecs)
{
    m_liveness.setInterval(msecs);
}

void CommonSocket::startSclTimer()
{
    m_keepAlive.start();
}

void CommonSocket::stopSclTimer()
{
    m_keepAlive.stop();
}

void CommonSocket::startLivenessWatch()
{
    m_frameStart = -1;
    m_rateSamples.clear();
    markLive(m_clock());
    m_liveness.start();
}

void CommonSocket::stopLivenessWatch()
{
    m_liveness.stop();
}

void CommonSocket::markLive(qint64 now)
{
    m_windowStart = now;
    m_lastCheck = now;
    m_packetsAtWindow = m_packetsTaken;
    m_bytesAtWindow = m_bytesTaken;
}

bool CommonSocket::isLineBlocked() const
{
    if (m_decoding)
        return true;
    quint32 length = 0;
    return m_buffer.size() >= Packet::HeaderSize
        && PacketFraming::peek(m_buffer, &length, nullptr) == PacketFraming::Frame::NeedMore;
}

void CommonSocket::checkLiveness()
{
    if (state() != QAbstractSocket::ConnectedState)
        return;
    const qint64 now = m_clock();
    // Checks this far apart mean this program (or the machine) was held up,
    // not the line: what arrived meanwhile is not read yet. The window
    // starts again, and a frame under way loses none of its time.
    const qint64 gap = now - m_lastCheck;
    if (gap > silenceLimitMsecs / 3) {
        if (m_frameStart >= 0)
            m_frameStart += gap;
        m_rateSamples.clear();
        markLive(now);
        return;
    }
    // Bytes left in the socket while a burst or a large frame is taken
    // wait on this side, not on the server: no rate is judged.
    if (m_decoding || m_resumeReading.isActive() || bytesAvailable() > 0) {
        m_rateSamples.clear();
        markLive(now);
        return;
    }
    QString reason = frameStall(now);
    if (reason.isEmpty()) {
        m_lastCheck = now;
        const bool delivered = m_packetsTaken != m_packetsAtWindow
            || m_bytesTaken - m_bytesAtWindow >= quint64(livenessBytes);
        if (delivered) {
            markLive(now);
            return;
        }
        if (now - m_windowStart < silenceLimitMsecs)
            return;
        quint32 length = 0;
        PacketFraming::peek(m_buffer, &length, nullptr);
        reason = m_buffer.isEmpty()
            ? QStringLiteral("nothing received for %1 s").arg((now - m_windowStart) / 1000)
            : QStringLiteral("a packet stalled for %1 s with %2 of its %3 bytes")
                  .arg((now - m_windowStart) / 1000)
                  .arg(m_buffer.size())
                  .arg(length ? QString::number(length) : QStringLiteral("?"));
    }
    m_liveness.stop();
    dropConnection(reason);
}

QString CommonSocket::frameStall(qint64 now)
{
    if (m_rateSamples.isEmpty() || now - m_rateSamples.constLast().at >= livenessCheckMsecs / 2) {
        if (m_rateSamples.size() >= MaxRateSamples)
            m_rateSamples.removeFirst();
        m_rateSamples.append({now, m_bytesTaken});
    }
    quint32 length = 0;
    if (m_buffer.size() < Packet::HeaderSize
        || PacketFraming::peek(m_buffer, &length, nullptr) != PacketFraming::Frame::NeedMore) {
        m_frameStart = -1;
        return QString();
    }
    // Begun after the last check; a frame finished since then is another one.
    if (m_frameStart < 0 || m_packetsTaken != m_packetsAtFrame) {
        m_frameStart = m_lastCheck;
        m_packetsAtFrame = m_packetsTaken;
    }
    const qint64 age = now - m_frameStart;
    if (age < frameGraceMsecs)
        return QString();
    const auto stalled = [&](const QString &why) {
        return QStringLiteral("a packet of %1 bytes unfinished after %2 s with %3 of them: %4")
            .arg(length)
            .arg(age / 1000)
            .arg(m_buffer.size())
            .arg(why);
    };
    const qint64 deadline = frameGraceMsecs + qint64(length) * 1000 / frameMinBytesPerSec;
    if (age >= deadline)
        return stalled(QStringLiteral("slower than any real line"));
    for (int i = m_rateSamples.size() - 1; i >= 0; --i) {
        const RateSample &sample = m_rateSamples.at(i);
        if (now - sample.at < rateWindowMsecs)
            continue;
        const quint64 brought = m_bytesTaken - sample.bytes;
        if (brought < quint64(windowMinBytes))
            return stalled(QStringLiteral("%1 bytes in the last %2 s").arg(brought).arg((now - sample.at) / 1000));
        break;
    }
    return QString();
}

QByteArray CommonSocket::take(qint64 bytes)
{
    const QByteArray data = read(bytes);
    m_bytesTaken += quint64(data.size());
    return data;
}

bool CommonSocket::takeFramePiece(quint32 length)
{
    // Straight from the socket's buffer into the frame's own room, made once:
    // no piece is copied twice, nor what came before it again as it grows.
    // Asking for more than the buffer holds is what lets the socket fill it
    // again once it was full.
    const qint64 want = qMin(qint64(length) - m_buffer.size(), qint64(readBufferBytes));
    if (want <= 0)
        return false;
    if (m_buffer.capacity() < int(length))
        m_buffer.reserve(int(length));
    const int had = m_buffer.size();
    m_buffer.resize(had + int(want));
    const qint64 got = qMax(read(m_buffer.data() + had, want), qint64(0));
    m_buffer.resize(had + int(got));
    m_bytesTaken += quint64(got);
    return got > 0;
}

QIODevice *CommonSocket::writeDevice()
{
    if (m_writeDevice)
        return m_writeDevice.data();
    return this;
}

void CommonSocket::addLoginPacket(const QString &address, int port,
                                  const QStringList &parameters, bool relogin)
{
    abort();
    discardReceived();
    m_loginErrorCode = 0;
    // Whatever was held belongs to a connection that is gone.
    failHeldRequests();
    connectToHost(address, quint16(port), QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);

    // Bounded wait for the TCP connect only; the login reply arrives later
    // through readPacket.
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(this, &QAbstractSocket::stateChanged, &loop, &QEventLoop::quit);
    connect(&timer, &QTimer::timeout, &timer, &QTimer::stop);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    m_connectTimedOut = false;
    connect(&timer, &QTimer::timeout, this, [this] { m_connectTimedOut = true; });
    timer.start(m_connectTimeout);
    while ((state() == QAbstractSocket::HostLookupState
            || state() == QAbstractSocket::ConnectingState)
           && timer.isActive()) {
        loop.exec();
    }

    if (state() != QAbstractSocket::ConnectedState) {
        qCWarning(lcNetwork).noquote() << "cannot connect to" << QStringLiteral("%1:%2").arg(address).arg(port)
                                       << errorString();
        if (state() != QAbstractSocket::UnconnectedState)
            abort();
        emit loginFailed(tr("Connection failed"));
        return;
    }

    discardReceived();
    auto *packet = new Packet(relogin ? Command::Relogin : Command::Login);
    if (!parameters.isEmpty())
        packet->setParameters(parameters);
    packet->addProperty(QStringLiteral("macaddr"), machineAddress());
    sendPacket(packet);
    m_loginPending = state() == QAbstractSocket::ConnectedState;
}

Packet *CommonSocket::newPacket(ushort command, const QString &parameter)
{
    auto *packet = new Packet(command);
    if (!parameter.isEmpty())
        packet->setParameters(QStringList{parameter});
    return packet;
}

void CommonSocket::sendPacket(Packet *packet)
{
    emit requestMade(packet);
    writeRequest(packet, 0);
}

void CommonSocket::writeRequest(Packet *packet, int resends)
{
    QIODevice *device = writeDevice();
    if (device == this && state() != QAbstractSocket::ConnectedState) {
        // The socket refuses the write; tell the sender once it has finished
        // its own bookkeeping for this request.
        QSharedPointer<Packet> lost(packet);
        QTimer::singleShot(0, this, [this, lost] { emit requestFailed(lost.data()); });
        return;
    }
    if (m_loginPending) {
        // The server takes nothing but the login before it has answered it,
        // and the session's cipher is known only from that answer.
        m_afterLogin.emplace_back(std::unique_ptr<Packet>(packet), resends);
        return;
    }

    QDataStream stream(device);
    stream << *packet;
    const quint32 id = packet->requestId();
    m_requests[id].reset(packet);
    if (resends > 0)
        m_resendCounts.insert(id, resends);
    else
        m_resendCounts.remove(id);
}

std::unique_ptr<Packet> CommonSocket::takeRequest(quint32 requestId)
{
    m_resendCounts.remove(requestId);
    const auto it = m_requests.find(requestId);
    if (it == m_requests.end())
        return nullptr;
    std::unique_ptr<Packet> request = std::move(it->second);
    m_requests.erase(it);
    return request;
}

void CommonSocket::failHeldRequests()
{
    // Receivers may send new requests while they are told; those belong to
    // the next connection and stay out of this round.
    m_loginPending = false;
    std::vector<std::unique_ptr<Packet>> held;
    for (auto &waiting : std::exchange(m_requests, {}))
        held.push_back(std::move(waiting.second));
    for (auto &waiting : std::exchange(m_afterLogin, {}))
        held.push_back(std::move(waiting.first));
    m_resendCounts.clear();
    for (const std::unique_ptr<Packet> &request : held)
        emit requestFailed(request.get());
}

void CommonSocket::flushRequestsAfterLogin()
{
    m_loginPending = false;
    for (auto &waiting : std::exchange(m_afterLogin, {}))
        writeRequest(waiting.first.release(), waiting.second);
}

void CommonSocket::discardReceived()
{
    m_buffer.clear();
    ++m_connection;
}

void CommonSocket::onDisconnected()
{
    qCInfo(lcNetwork).noquote() << "connection closed:" << errorString();
    discardReceived();
    failHeldRequests();
}

void CommonSocket::dropConnection(const QString &reason)
{
    qCWarning(lcNetwork).noquote() << "dropping the connection:" << reason;
    discardReceived();
    // A connected socket reports disconnected() from abort(), which releases
    // the held requests; anything held otherwise is released here.
    abort();
    failHeldRequests();
}

void CommonSocket::addServeCheckLivePacket()
{
    if (state() != QAbstractSocket::ConnectedState)
        return;
    Packet packet(Command::KeepAlive);
    QDataStream stream(writeDevice());
    stream << packet;
}

void CommonSocket::readPacket()
{
    // A receiver running a nested event loop must not start a second pass;
    // the outer pass picks up whatever arrives meanwhile.
    if (m_reading || m_decoding)
        return;
    QScopedValueRollback<bool> reading(m_reading, true);
    m_resumeReading.stop();
    QElapsedTimer clock;
    clock.start();

    while (isReadable()) {
        if (clock.elapsed() >= burstMsecs) {
            m_resumeReading.start();
            break;
        }
        // One packet at a time from the socket's own buffer: cutting each
        // off the front of everything received would move the rest every
        // time, which grows with the square of a burst.
        if (m_buffer.size() < Packet::HeaderSize)
            m_buffer += take(Packet::HeaderSize - m_buffer.size());
        quint32 length = 0;
        if (PacketFraming::peek(m_buffer, &length, nullptr) == PacketFraming::Frame::NeedMore && length > 0) {
            if (!takeFramePiece(length))
                break;
            // The rest of a large frame in later pieces, the clock read between them.
            if (m_buffer.size() < int(length))
                continue;
        }
        if (length >= quint32(Packet::HeaderSize) && m_buffer.size() == int(length)
            && length >= quint32(decodeApartBytes)) {
            ++m_packetsTaken;
            decodeApart(std::exchange(m_buffer, QByteArray()));
            break;
        }
        auto packet = std::make_unique<Packet>(0);
        QString error;
        const Packet::ReadStatus status = Packet::take(m_buffer, *packet, &error);
        if (status == Packet::NeedMore)
            break;
        if (status == Packet::Malformed) {
            dropConnection(error);
            break;
        }
        ++m_packetsTaken;
        routePacket(packet.get());
    }
}

void CommonSocket::decodeApart(QByteArray frame)
{
    // The worker must not read the login's key while the next login sets it.
    const QByteArray token = CipherContext::token();
    const int connection = m_connection;
    m_decoding = true;
    ++m_framesApart;
    m_decodePool.start([this, frame = std::move(frame), token, connection]() mutable {
        auto packet = std::make_shared<Packet>(0);
        auto error = std::make_shared<QString>();
        const Packet::ReadStatus status = Packet::take(frame, *packet, token, error.get());
        frame.clear();
        if (status == Packet::Complete)
            cutMessageBody(*packet);
        // The socket waits for its pool before it goes, so it is still here.
        QMetaObject::invokeMethod(
            this,
            [this, packet, status, error, connection] {
                m_decoding = false;
                if (connection == m_connection) {
                    QScopedValueRollback<bool> reading(m_reading, true);
                    if (status == Packet::Complete)
                        routePacket(packet.get());
                    else
                        dropConnection(*error);
                }
                // What arrived meanwhile raised no readyRead that was heeded.
                m_resumeReading.start();
            },
            Qt::QueuedConnection);
    });
}

void CommonSocket::routePacket(Packet *packet)
{
    // Only on request: some refusals belong to normal use, a "resend" above all.
    if (packet->errorFlag() != 0)
        qCInfo(lcNetwork) << "command" << packet->command() << "answered with error" << packet->parameterAt(0);
    using CommandRoutes::Arrival;
    switch (CommandRoutes::route(*packet).arrival) {
    case Arrival::LoginReply:
        handleLoginPacket(packet);
        break;
    case Arrival::UserInfoReply:
        handleGetUserInfoPacket(packet);
        break;
    case Arrival::PasswordReply:
        handleSetUserPwdPacket(packet);
        break;
    case Arrival::SyncReply:
        handle0x032FPacket(packet);
        break;
    case Arrival::MessageReply:
        handleMessageReply(packet);
        break;
    case Arrival::CreateReply:
        if (std::unique_ptr<Packet> request = takeRequest(packet->requestId())) {
            // The reply does not repeat the description the creator typed.
            packet->addProperty(QStringLiteral("desc"), request->property(QStringLiteral("desc")));
            emit getPacket(packet, request.get());
        }
        break;
    case Arrival::Reply:
        if (std::unique_ptr<Packet> request = takeRequest(packet->requestId()))
            emit getPacket(packet, request.get());
        break;
    case Arrival::Release:
        takeRequest(packet->requestId());
        break;
    case Arrival::Push:
        emit getPacket(packet, nullptr);
        break;
    case Arrival::Ignore:
        break;
    }
}

void CommonSocket::handleMessageReply(Packet *packet)
{
    const quint32 id = packet->requestId();
    if (m_requests.find(id) == m_requests.end()) {
        emit getPacket(packet, nullptr);
        return;
    }
    const int resends = m_resendCounts.value(id);
    std::unique_ptr<Packet> request = takeRequest(id);
    if (packet->parameterAt(0) != ResendCode) {
        emit getPacket(packet, request.get());
        return;
    }
    if (resends >= MaxResends) {
        qCWarning(lcNetwork) << "command" << request->command() << "still refused after" << resends << "resends";
        emit requestFailed(request.get());
        return;
    }
    writeRequest(request.release(), resends + 1);
}

void CommonSocket::handleLoginPacket(Packet *packet)
{
    std::unique_ptr<Packet> request = takeRequest(packet->requestId());
    if (!request)
        return;
    if (packet->errorFlag() == 1) {
        // Set before closing: the drop is reported from close().
        m_loginErrorCode = packet->parameterAt(0).toInt();
        close();
        failHeldRequests();
        emit loginFailed(getErrorString(m_loginErrorCode));
        return;
    }
    // Receivers take the session's cipher from the answer before the
    // requests made meanwhile go out under it.
    emit getPacket(packet, nullptr);
    flushRequestsAfterLogin();
}

void CommonSocket::handleGetUserInfoPacket(Packet *packet)
{
    const bool resend = packet->parameterAt(0) == ResendCode;
    if (std::unique_ptr<Packet> request = takeRequest(packet->requestId())) {
        if (!resend)
            emit getPacket(packet, request.get());
        return;
    }
    if (!resend && !packet->body().isEmpty())
        emit getPacket(packet, nullptr);
}

void CommonSocket::handleSetUserPwdPacket(Packet *packet)
{
    if (std::unique_ptr<Packet> request = takeRequest(packet->requestId()))
        emit modifyPwdResult(packet->parameterAt(0));
}

void CommonSocket::handle0x032FPacket(Packet *packet)
{
    std::unique_ptr<Packet> request = takeRequest(packet->requestId());
    if (packet->parameterAt(0) != ResendCode) {
        if (!packet->body().isEmpty())
            emit getPacket(packet, nullptr);
        return;
    }
    if (request)
        emit getPacket(packet, nullptr);
}

QString CommonSocket::getErrorString(int code)
{
    switch (code) {
    case 27:
    case 203:
        return tr("Invalid MsgID");
    case 200: return tr("The service was disabled");
    case 201: return tr("Invalid parameter");
    case 204: return tr("Double Request");
    case 205: return tr("Invalid user");
    case 207: return tr("Invalid Msg");
    case 208: return tr("Invalid Password");
    case 215: return tr("User already there");
    case 216: return tr("User already on list");
    case 217: return tr("User not online");
    case 220: return tr("Invalid Command");
    case 221: return tr("Invalid Meeting ID");
    case 222: return tr("Command doesn't exist");
    case 225: return tr("Invalid Mac");
    case 226: return tr("unsupport client version");
    case 260: return tr("Invalid device");
    case 261: return tr("Invalid user account");
    case 262: return tr("Invalid saas id");
    case 263: return tr("Invalid lock user");
    case 264: return tr("Invalid disabledmob");
    case 265: return tr("Ldapauthen server");
    case 302: return tr("Not logged in");
    case 304: return tr("User already online");
    case 400: return tr("Old password error");
    case 401: return tr("Far server is down");
    case 402: return tr("Far server not support");
    case 403: return tr("Invalid receiver user");
    case 404: return tr("File Not found");
    case 405: return tr("Invalid JoinValidateMac");
    case 500: return tr("Internal server error");
    case 501: return tr("Database server error");
    case 502: return tr("Create message attachment failed");
    case 510: return tr("File operation failed");
    case 520: return tr("Memory allocation failed");
    case 521: return tr("Third party password authentication service call failed");
    case 711: return tr("Write is blocking");
    case 912: return tr("access denied");
    case 925: return tr("Send Disable");
    case 928: return tr("Group share space not sufficient capacity");
    case 10051:
    case 10065:
        return tr("Network is unreachable");
    case 10060: return tr("Connected Timeout");
    case 10061: return tr("Failed to Connect Server");
    case 11001: return tr("Server not found");
    default:
        return tr("unknown error");
    }
}
