/*
 * Serves HTTP on the loopback interface from the Qt event loop. Bytes of a connection gather in
 * its own buffer until a complete request is there; the request is then routed by method and path
 * to a function that builds a reply, recorded, answered and announced by a signal. Paths set up to
 * misbehave leave that route early: upload faults act as soon as the head is parsed, hostile
 * answers once the body is in, and neither is recorded. Form requests are checked against the
 * company's data before they change any state. Large and endless bodies are fed to the socket as
 * its queue drains.
 */
#include "webserver.h"

#include "Network/cdataencrypt.h"
#include "multipartform.h"
#include "serverlog.h"

#include <QBuffer>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

#include <sys/socket.h>
#include <zlib.h>

namespace {

// Applies while the blank line ending the head has not come: 65537 buffered bytes without it are
// answered with 400.
constexpr int MaxHead = 64 * 1024;
// Compared with the declared length before the body is awaited, so an oversized upload is refused
// from its head alone. Exactly 32 MiB still passes.
constexpr int MaxBody = 32 * 1024 * 1024;
// A body larger than this goes out in pieces as the socket drains: queued
// whole, its copy would count in the memory of a client sharing the process.
constexpr int PiecewiseBody = 1024 * 1024;
constexpr int BodyPiece = 64 * 1024;
// Tested before a piece is queued, so the queue can overshoot this by up to one piece.
constexpr qint64 QueuedBytes = 256 * 1024;

// Zeros compressed as format's stream (zlib's windowBits: 15 deflate, 31
// gzip): the stream's head with its first block, and a block that may follow
// it and itself any number of times, each 1 MiB of zeros.
struct ZeroStream
{
    // Carries the format's header, so it goes out once and first.
    QByteArray head;
    // Has no header and no end marker; repeating it lengthens the stream without finishing it.
    QByteArray block;
};

// Runs one deflate state twice over the same zeros. The first output starts with the format's
// header, the second is a bare block, which is what makes it repeatable.
ZeroStream zeroStream(int windowBits)
{
    // Zeroed allocator fields make zlib use its own default allocation functions.
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY);
    const QByteArray zeros(1 << 20, '\0');
    const auto next = [&] {
        // 1 MiB of zeros shrinks about a thousandfold, to roughly 1 KiB, so this room lets a
        // single deflate call take all the input and complete the flush.
        QByteArray out(64 * 1024, Qt::Uninitialized);
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.constData()));
        z.avail_in = uInt(zeros.size());
        z.next_out = reinterpret_cast<Bytef *>(out.data());
        z.avail_out = uInt(out.size());
        // A full flush leaves no reference behind the block: it can repeat.
        deflate(&z, Z_FULL_FLUSH);
        // avail_out is the room left over: with 64500 of 65536 bytes unused, 1036 are kept.
        out.truncate(out.size() - int(z.avail_out));
        return out;
    };
    ZeroStream stream;
    stream.head = next();
    stream.block = next();
    // Z_FINISH was not used, so neither output holds a final block or checksum, and a decoder goes
    // on expecting data.
    deflateEnd(&z);
    return stream;
}

// A status outside this list, such as a 503 set by a test, gets the neutral word "Status"; clients
// go by the number.
QByteArray reasonOf(int status)
{
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    default: return "Status";
    }
}

// A plain square in a colour of its own per name, so avatars tell people apart.
QByteArray picture(const QString &name, int side)
{
    // One hash gives both hues: 1000 yields 1000 % 360 = 280 for the background and 1000 / 360 = 2
    // for the figure.
    const uint hash = qHash(name);
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(int(hash % 360), 120, 210));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromHsv(int((hash / 360) % 360), 90, 250));
    painter.drawEllipse(QRectF(side * 0.3, side * 0.18, side * 0.4, side * 0.4));
    // The shoulders run past the lower edge and are clipped there: at side 120 the ellipse starts
    // at 74.4 and is 72 high, ending at 146.4.
    painter.drawEllipse(QRectF(side * 0.15, side * 0.62, side * 0.7, side * 0.6));
    // Painting has to end before the image is encoded below.
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// An application's icon: four tiles on a rounded square in its own colour,
// nothing like a person's picture.
QByteArray applicationPicture(const QString &name, int side)
{
    const uint hash = qHash(name);
    QImage image(side, side, QImage::Format_ARGB32);
    // A new QImage has undefined pixels; clearing them also leaves the corners outside the rounded
    // square transparent, which is why this format has an alpha channel.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromHsv(int(hash % 360), 160, 190));
    painter.drawRoundedRect(QRectF(0, 0, side, side), side * 0.2, side * 0.2);
    painter.setBrush(QColor(255, 255, 255, 230));
    // Tiles span 0.2 to 0.46 and 0.54 to 0.8 of the side, leaving equal outer margins of 0.2 and a
    // gap of 0.08.
    const qreal tile = side * 0.26;
    for (const qreal x : {side * 0.2, side * 0.54}) {
        for (const qreal y : {side * 0.2, side * 0.54})
            painter.drawRoundedRect(QRectF(x, y, tile, tile), tile * 0.25, tile * 0.25);
    }
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

} // namespace

// The company is kept as a plain pointer and not owned; requests read it, so it must outlive the
// server. The listening socket is a child object and goes with this one.
WebServer::WebServer(Company *company, QObject *parent)
    : QObject(parent)
    , m_company(company)
    , m_server(new QTcpServer(this))
    , m_groupFiles(company)
{
    connect(m_server, &QTcpServer::newConnection, this, &WebServer::onNewConnection);
}

WebServer::~WebServer() = default;

// Port 0 lets the system choose a free port, which port() then reports. The error string is
// written on failure alone, and its pointer must be valid then.
bool WebServer::listen(quint16 port, QString *error)
{
    if (m_server->listen(QHostAddress::LocalHost, port))
        return true;
    *error = m_server->errorString();
    return false;
}

quint16 WebServer::port() const
{
    return m_server->serverPort();
}

// Reads the port at the time of the call, so it makes a usable address after listen() has
// succeeded.
QString WebServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

void WebServer::onNewConnection()
{
    // One signal may stand for several waiting connections, so the queue is emptied.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        // The buffer exists before readyRead is connected, and its presence later tells whether
        // the socket is still connected.
        m_buffers.insert(socket, QByteArray());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            // Deletion is deferred because the signal can arise inside a call still using the
            // socket, such as the abort() in takeFaulty().
            socket->deleteLater();
        });
    }
}

// Parses from the start of the buffer each time data arrives, and loops so that several requests
// sent together are answered in order. An incomplete request stays buffered for the next call.
void WebServer::onReadyRead(QTcpSocket *socket)
{
    // This reference points into the hash and dies with the entry when the socket disconnects.
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    while (socket->state() == QAbstractSocket::ConnectedState) {
        const int headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0) {
            if (buffer.size() > MaxHead) {
                write(socket, Reply{400, "text/plain", "header too large\n"}, false);
                buffer.clear();
            }
            return;
        }
        // Every line of the head ends with CR LF; a bare LF is no HTTP.
        const QList<QByteArray> lines = (buffer.left(headEnd) + '\r').split('\n');
        // The cut at the blank line took the last line's CR, so one was added back above. Each
        // line must then hold exactly one CR, at its end; a stray CR inside a line fails as well.
        bool wellFormed = true;
        for (const QByteArray &line : lines)
            wellFormed = wellFormed && line.endsWith('\r') && line.indexOf('\r') == line.size() - 1;
        // Exactly three parts are wanted, so a doubled space is malformed too.
        const QList<QByteArray> requestLine = lines.first().chopped(1).split(' ');
        wellFormed = wellFormed && requestLine.size() == 3 && requestLine.at(2).startsWith("HTTP/1.");
        QHash<QByteArray, QByteArray> headers;
        for (int i = 1; i < lines.size() && wellFormed; ++i) {
            // A colon at position 0 means an empty name, and -1 none at all; both fail. Names are
            // lowered for lookup and trimming drops the CR: "Content-Length: 5" is stored as
            // "content-length" with "5". A repeated header keeps its last value.
            const int colon = lines.at(i).indexOf(':');
            wellFormed = colon > 0;
            headers.insert(lines.at(i).left(colon).trimmed().toLower(), lines.at(i).mid(colon + 1).trimmed());
        }
        // Refusals made here, before handle() runs, close the connection and are neither recorded
        // nor announced by requestHandled.
        if (!wellFormed) {
            qCWarning(lcTestServer).noquote() << "web: malformed request head:" << QString::fromLatin1(buffer.left(headEnd));
            write(socket, Reply{400, "text/plain", "malformed request\n"}, false);
            buffer.clear();
            return;
        }
        // Chunked bodies are not decoded, so the end of this request, and the start of a next one,
        // could not be found.
        if (headers.contains("transfer-encoding")) {
            write(socket, Reply{411, "text/plain", "send a Content-Length\n"}, false);
            buffer.clear();
            return;
        }
        bool ok = true;
        // A missing header counts as 0, which suits a GET; handle() refuses a POST without one. A
        // number too large for int clears ok and ends in the 413 below.
        const int length = headers.value("content-length", "0").toInt(&ok);
        if (!ok || length < 0 || length > MaxBody) {
            write(socket, Reply{413, "text/plain", "bad Content-Length\n"}, false);
            buffer.clear();
            return;
        }
        // The query is cut off before percent-decoding, so an encoded question mark stays in the
        // path: "/a%3Fb?c=1" becomes "/a?b".
        const QByteArray target = requestLine.at(1);
        const QString path = QString::fromUtf8(
            QByteArray::fromPercentEncoding(target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?'))));
        // Comes before the wait for the body, since an early answer needs the head alone. Until
        // the body is complete the request stays buffered and its head is parsed again on each
        // arrival.
        if (requestLine.at(0) == "POST" && m_uploadFaults.contains(path)) {
            // Taking it may close the socket, and forget its buffer.
            if (takeFaulty(socket, path, buffer.size() >= headEnd + 4 + length) && m_buffers.contains(socket))
                m_buffers[socket].clear();
            // Leaves in either case: the reference to the buffer may no longer be valid.
            return;
        }
        // The 4 is the blank line's CR LF CR LF, which headEnd does not include.
        if (buffer.size() < headEnd + 4 + length)
            return;
        const QByteArray body = buffer.mid(headEnd + 4, length);
        // Taken out before the answer, so the next request starts at 0: with headEnd 100 and a
        // 20-byte body, 124 bytes go.
        buffer.remove(0, headEnd + 4 + length);
        if (m_hostile.contains(path)) {
            qCDebug(lcTestServer).noquote() << "web: hostile answer to" << path;
            buffer.clear();
            answerHostile(socket, m_hostile.value(path));
            return;
        }

        Request log;
        const Reply reply = handle(requestLine.at(0), requestLine.at(1), headers, body, &log);
        log.status = reply.status;
        // Recorded before the reply and the signal, so a slot on requestHandled already finds the
        // request in requests().
        m_requests.append(log);
        qCDebug(lcTestServer).noquote() << "web:" << log.method << log.path << reply.status;
        // HTTP/1.1 keeps the connection unless told to close; an older version closes it unless
        // asked to keep it.
        const bool keepAlive = requestLine.at(2) == "HTTP/1.1"
            ? headers.value("connection").toLower() != "close"
            : headers.value("connection").toLower() == "keep-alive";
        write(socket, reply, keepAlive);
        // The reply has been handed to the socket by now, but its bytes may still be queued.
        emit requestHandled(log.method, log.path, reply.status);
    }
}

// Returns true once the fault is done with the request, and false while the body is still
// arriving. The caller then drops the buffer, if the socket still has one.
bool WebServer::takeFaulty(QTcpSocket *socket, const QString &path, bool bodyComplete)
{
    // The same head comes here on every arrival of data; the entry makes it count once.
    if (!m_faultyHeads.contains(socket)) {
        m_faultyHeads.insert(socket, path);
        ++m_heads[path];
        // Qt may reuse the address for a later socket, which a stale entry would make look already
        // counted.
        connect(socket, &QObject::destroyed, this, [this, socket] { m_faultyHeads.remove(socket); });
    }
    const UploadFault fault = m_uploadFaults.value(path);
    // The socket's entry is kept here, and m_bodies is left alone even if the whole body happened
    // to be in.
    if (fault == UploadFault::EarlyAnswer) {
        qCDebug(lcTestServer).noquote() << "web: early answer to" << path;
        const QJsonObject data{{QStringLiteral("file_name"), QStringLiteral("early.bin")},
                               {QStringLiteral("file_size"), 1},
                               {QStringLiteral("url_address"), QStringLiteral("/files/early.bin")},
                               {QStringLiteral("file_id"), QStringLiteral("EARLY")},
                               {QStringLiteral("create_user_name"), QStringLiteral("early")},
                               {QStringLiteral("create_time"), 1500000000000000LL}};
        write(socket, json(200, QJsonObject{{QStringLiteral("err_code"), 0}, {QStringLiteral("data"), data}}), false);
        return true;
    }
    if (!bodyComplete)
        return false;
    ++m_bodies[path];
    // Lets a further request on this connection count as a new head, which can happen after
    // Silent.
    m_faultyHeads.remove(socket);
    if (fault == UploadFault::Reset) {
        qCDebug(lcTestServer).noquote() << "web: reset after the body of" << path;
        // A reset, not an orderly close.
        const linger reset{1, 0};
        ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        // Lingering for zero seconds makes the close discard unsent data and send a reset, so the
        // option is set while the descriptor is still open. abort() emits disconnected, which
        // removes the socket's buffer.
        socket->abort();
    }
    // Silent gets here having written nothing, and its connection stays open.
    return true;
}

// Fills the log before any check, so a refused request still shows its method, path and body. The
// caller adds the status.
WebServer::Reply WebServer::handle(const QByteArray &method, const QByteArray &target,
                                   const QHash<QByteArray, QByteArray> &headers,
                                   const QByteArray &body, Request *log)
{
    const QByteArray rawPath = target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?'));
    log->method = QString::fromLatin1(method);
    log->path = QString::fromUtf8(QByteArray::fromPercentEncoding(rawPath));
    log->contentType = headers.value("content-type");
    log->body = body;

    // GETs branch off before the simulated API failure and are not affected by it.
    if (method == "GET")
        return handleGet(log->path);
    if (method != "POST")
        return Reply{405, "text/plain", "GET or POST\n"};
    // The caller read the absent header as length 0, so the body is empty here.
    if (!headers.contains("content-length"))
        return Reply{411, "text/plain", "send a Content-Length\n"};

    MultipartForm form;
    QString error;
    if (!form.parse(headers.value("content-type"), body, &error)) {
        qCWarning(lcTestServer).noquote() << "web: malformed form for" << log->path << "-" << error;
        return json(400, QJsonObject{{QStringLiteral("code"), 400}, {QStringLiteral("msg"), error}});
    }
    // File parts stay out of the fields, though log->body still holds them. Of two text parts with
    // one name the later remains.
    for (const MultipartForm::Part &p : form.parts()) {
        if (!p.hasFileName)
            log->fields.insert(p.name, p.data);
    }
    // Follows the parsing, so a malformed form still gets 400 and the fields are logged, but
    // precedes the check of ids and digest.
    if (m_apiFailure != 0)
        return json(m_apiFailure, QJsonObject{{QStringLiteral("code"), m_apiFailure},
                                              {QStringLiteral("msg"), QStringLiteral("failing as the test asked")}});
    if (log->path.startsWith(QLatin1String("/api/pan/")))
        return handleGroupFiles(log->path, form);
    return handleApi(log->path, form);
}

// Stops at the first mismatch and puts its reason in both the warning and the 403 reply. The
// refusal is left untouched when the form passes.
bool WebServer::checkForm(const MultipartForm &form, const QStringList &own, Reply *refusal) const
{
    const QStringList expected = QStringList{QStringLiteral("ssid"), QStringLiteral("uid"), QStringLiteral("uname"),
                                             QStringLiteral("app_id"), QStringLiteral("authen")}
        + own;
    const QByteArray ssid = form.value(QStringLiteral("ssid"));
    const QByteArray uid = form.value(QStringLiteral("uid"));
    const QByteArray appId = form.value(QStringLiteral("app_id"));
    // The four values are joined without separators: app "a1", secret "s", ssid "9" and uid "7"
    // hash as "a1s97". The result is compared as hex text.
    const QByteArray expectedAuthen = CDataEncrypt::sha256Hex(
        m_company->appId().toUtf8() + m_company->appSecret().toUtf8() + ssid + uid);

    QString why;
    // Compared as lists, so a missing, extra, repeated or reordered field fails.
    if (form.names() != expected)
        why = QStringLiteral("fields %1, expected %2").arg(form.names().join(QLatin1Char(',')),
                                                           expected.join(QLatin1Char(',')));
    else if (ssid != m_company->siteId().toUtf8())
        why = QStringLiteral("ssid %1").arg(QString::fromUtf8(ssid));
    else if (appId != m_company->appId().toUtf8())
        why = QStringLiteral("app_id %1").arg(QString::fromUtf8(appId));
    else if (!m_company->person(QString::fromUtf8(uid)))
        why = QStringLiteral("uid %1").arg(QString::fromUtf8(uid));
    else if (form.value(QStringLiteral("authen")) != expectedAuthen)
        why = QStringLiteral("authen %1, expected %2")
                  .arg(QString::fromLatin1(form.value(QStringLiteral("authen"))),
                       QString::fromLatin1(expectedAuthen));
    if (why.isEmpty())
        return true;
    qCWarning(lcTestServer).noquote() << "web: refused form:" << why;
    *refusal = json(403, QJsonObject{{QStringLiteral("code"), 403}, {QStringLiteral("msg"), why}});
    return false;
}

// Matches whole paths, and each known one checks the form before it reads or changes stored data.
WebServer::Reply WebServer::handleApi(const QString &path, const MultipartForm &form)
{
    Reply refusal;
    const QString uid = QString::fromUtf8(form.value(QStringLiteral("uid")));
    if (path == QLatin1String("/api/oauth/create_token.html")) {
        if (!checkForm(form, {}, &refusal))
            return refusal;
        // Hashes the user and the number of tokens issued so far, "7|0" and then "7|1", so one
        // user gets a different token each time. The first 32 hex digits are kept.
        const QString token = QString::fromLatin1(
            CDataEncrypt::sha256Hex(uid.toUtf8() + '|' + QByteArray::number(m_tokens.size())).left(32));
        m_tokens.append(token);
        return json(200, QJsonObject{{QStringLiteral("code"), 0},
                                     {QStringLiteral("msg"), QStringLiteral("ok")},
                                     {QStringLiteral("data"), QJsonObject{{QStringLiteral("token_id"), token}}}});
    }
    if (path == QLatin1String("/api/board/get_unread_count.html")) {
        if (!checkForm(form, {}, &refusal))
            return refusal;
        // The count travels as a JSON string, "3" rather than 3; a user with none set gets "0".
        return json(200, QJsonObject{{QStringLiteral("code"), 0},
                                     {QStringLiteral("data"), QString::number(m_noticeCounts.value(uid))}});
    }
    if (path == QLatin1String("/api/Common/upload.html")) {
        if (!checkForm(form, {QStringLiteral("file")}, &refusal))
            return refusal;
        // checkForm() has required a field of this name, so the part is used below without a null
        // test.
        const MultipartForm::Part *file = form.part(QStringLiteral("file"));
        QImage image;
        if (!form.closed()) {
            qCWarning(lcTestServer).noquote() << "web: picture upload without its closing boundary";
            return json(400, QJsonObject{{QStringLiteral("code"), 400},
                                         {QStringLiteral("msg"), QStringLiteral("no closing boundary")}});
        }
        // The name and type are tested first, so the data is decoded as PNG only when both fit.
        // The suffix is case-sensitive.
        if (!file->fileName.endsWith(QLatin1String(".png")) || file->contentType != QLatin1String("image/png")
            || !image.loadFromData(file->data, "PNG")) {
            qCWarning(lcTestServer).noquote() << "web: upload that is no PNG:" << file->fileName << file->contentType;
            return json(400, QJsonObject{{QStringLiteral("code"), 400},
                                         {QStringLiteral("msg"), QStringLiteral("not a PNG picture")}});
        }
        // Uploads are not removed, so the growing count makes the reference unique: user 7 sending
        // the third picture gets "/upload/head/7_3.png". handleGet() serves the data under that
        // same path.
        const QString reference = QStringLiteral("/upload/head/%1_%2.png").arg(uid).arg(m_uploads.size() + 1);
        m_uploads.insert(reference, file->data);
        return json(200, QJsonObject{{QStringLiteral("code"), 0}, {QStringLiteral("data"), reference}});
    }
    return json(404, QJsonObject{{QStringLiteral("code"), 404}, {QStringLiteral("msg"), QStringLiteral("no such API")}});
}

WebServer::Reply WebServer::handleGroupFiles(const QString &path, const MultipartForm &form)
{
    // The list is both the route and the fields checkForm() expects; an empty one marks an unknown
    // path.
    const QStringList own = path == QLatin1String("/api/pan/list_by_group.html")
        ? QStringList{QStringLiteral("group_id")}
        : path == QLatin1String("/api/pan/upload_by_group.html")
        ? QStringList{QStringLiteral("group_id"), QStringLiteral("file")}
        : path == QLatin1String("/api/pan/del_file.html") ? QStringList{QStringLiteral("file_id")} : QStringList();
    if (own.isEmpty())
        return json(404, QJsonObject{{QStringLiteral("code"), 404}, {QStringLiteral("msg"), QStringLiteral("no such API")}});
    Reply refusal;
    if (!checkForm(form, own, &refusal))
        return refusal;
    // Null for listing and deleting, whose field lists have no file; this later tells an upload
    // from a listing.
    const MultipartForm::Part *file = form.part(QStringLiteral("file"));
    QString why;
    if (!form.closed())
        why = QStringLiteral("no closing boundary");
    else if (file && (file->contentType != QLatin1String("application/octet-stream") || file->fileName.isEmpty()))
        why = QStringLiteral("file part \"%1\" of type %2").arg(file->fileName, file->contentType);
    if (!why.isEmpty()) {
        qCWarning(lcTestServer).noquote() << "web: refused form:" << why;
        return json(400, QJsonObject{{QStringLiteral("code"), 400}, {QStringLiteral("msg"), why}});
    }
    // Placed after the checks, so a bad form is still refused, and before the store, so a prepared
    // answer changes no group files.
    if (m_rawAnswers.contains(path))
        return Reply{m_rawAnswers.value(path).status, "application/json; charset=utf-8", m_rawAnswers.value(path).body};

    const QString uid = QString::fromUtf8(form.value(QStringLiteral("uid")));
    // Of the three field lists, only the one for deleting begins with file_id.
    if (own.first() == QLatin1String("file_id"))
        return json(200, m_groupFiles.remove(uid, QString::fromUtf8(form.value(QStringLiteral("file_id")))));
    const QString groupId = QString::fromUtf8(form.value(QStringLiteral("group_id")));
    if (!file)
        return json(200, m_groupFiles.list(uid, groupId));
    return json(200, m_groupFiles.upload(uid, groupId, file->fileName, file->data));
}

// The first match answers: group files, then files set by tests, then redirects and empty answers,
// then pictures. A file set for an avatar's path therefore hides the generated avatar.
WebServer::Reply WebServer::handleGet(const QString &path)
{
    QByteArray shared;
    if (m_groupFiles.fetch(path, &shared))
        return Reply{200, "application/octet-stream", shared};
    if (m_files.contains(path))
        return Reply{200, "application/octet-stream", m_files.value(path)};
    if (m_redirects.contains(path))
        return Reply{302, "text/plain", QByteArray(), m_redirects.value(path)};
    if (m_emptyAnswers.contains(path))
        return Reply{m_emptyAnswers.value(path), "application/octet-stream", QByteArray()};
    if (m_uploads.contains(path))
        return Reply{200, "image/png", m_uploads.value(path)};
    // Avatars and icons drawn further down are kept here, so each path is drawn once.
    if (m_pictures.contains(path))
        return Reply{200, "image/png", m_pictures.value(path)};

    // Avatars of the people who have one.
    if (path.startsWith(QLatin1String("/avatar/")) && path.endsWith(QLatin1String(".png"))) {
        // Drops the 8 characters of "/avatar/" and the 4 of ".png": "/avatar/42.png" gives "42".
        const Company::Person *p = m_company->person(path.mid(8).chopped(4));
        // A known person whose avatar is absent or lies elsewhere falls through to the lookups
        // below.
        if (p && p->avatarPath == path)
            return Reply{200, "image/png", m_pictures.insert(path, picture(p->id, 120)).value()};
    }
    // Application icons, small and large.
    for (const Company::WebApp &app : m_company->webApps()) {
        // An icon "/i/mail_s.png" has the large form "/i/mail_b.png". Without "_s." both paths are
        // equal, and the size below is then 64.
        QString large = app.iconPath;
        large.replace(QLatin1String("_s."), QLatin1String("_b."));
        if (path == app.iconPath || path == large) {
            const int side = path == large ? 64 : 32;
            return Reply{200, "image/png", m_pictures.insert(path, applicationPicture(app.name, side)).value()};
        }
        // The page is built anew for each request. The name is escaped since it goes into markup,
        // and one arg() fills both the title and the heading.
        if (path == QStringLiteral("/app/%1.html").arg(app.windowKey)) {
            const QString page = QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                                                "<title>%1</title></head><body><h1>%1</h1>"
                                                "<p>Velmor test server</p></body></html>")
                                     .arg(app.name.toHtmlEscaped());
            return Reply{200, "text/html; charset=utf-8", page.toUtf8()};
        }
    }
    return Reply{404, "text/plain", "not found\n"};
}

// Sends a head, then repeats one prepared piece until the client leaves. The kinds differ in the
// head, the piece and what triggers the next piece: a timer or the draining of the socket.
void WebServer::answerHostile(QTcpSocket *socket, const HostileAnswer &answer)
{
    ++m_hostileStarted;
    // These two never send the blank line that ends a head, so their pieces are still header text.
    const bool headless = answer.how == Hostile::HeaderEndless || answer.how == Hostile::HeaderLineEndless;
    const bool chunked = answer.how != Hostile::HugeLength && answer.how != Hostile::DeflateBomb && !headless;
    QByteArray head = "HTTP/1.1 200 OK\r\n";
    QByteArray data;
    if (answer.how == Hostile::HeaderEndless) {
        // One complete field per piece: 7 + 1016 + 2 = 1025 bytes.
        data = "X-Pad: " + QByteArray(1016, 'h') + "\r\n";
    } else if (answer.how == Hostile::HeaderLineEndless) {
        // The field's name goes out once with the head; the pieces hold no CR LF, so the line
        // stays open.
        head += "X-Pad: ";
        data = QByteArray(1024, 'h');
    } else if (answer.how == Hostile::DeflateBomb || answer.how == Hostile::GzipEndless) {
        const bool gzip = answer.how == Hostile::GzipEndless;
        // Both streams are built at the first compressed answer and reused after that.
        static const ZeroStream deflated = zeroStream(15);
        static const ZeroStream gzipped = zeroStream(31);
        const ZeroStream &stream = gzip ? gzipped : deflated;
        head += "Content-Type: application/octet-stream\r\nContent-Encoding: ";
        head += gzip ? "gzip\r\n" : "deflate\r\n";
        // The head holds the first MiB and 10239 blocks the rest, 10240 MiB once inflated; the
        // length counts the compressed bytes.
        if (!gzip) // 10 GiB of zeros
            head += "Content-Length: " + QByteArray::number(stream.head.size() + 10239LL * stream.block.size()) + "\r\n";
        head += chunked ? "Transfer-Encoding: chunked\r\n\r\n" : "\r\n";
        // The stream's head forms a chunk of its own, since the repeated piece consists of blocks
        // alone.
        const QByteArray first = chunked ? QByteArray::number(stream.head.size(), 16) + "\r\n" + stream.head + "\r\n"
                                         : stream.head;
        // Pieces as large as the plain endless answer's: Qt reads a chunk's
        // size a byte per system call, and tiny chunks that come faster than
        // that hold its network thread in one loop, compressed or not.
        for (int i = 0; i < 64; ++i)
            data += stream.block;
        head += first;
    } else {
        head += "Content-Type: application/octet-stream\r\n";
        // The LL makes the shift 64 bits wide: 10 GiB is 10737418240, beyond a 32-bit int.
        head += chunked ? QByteArray("Transfer-Encoding: chunked\r\n")
                        : "Content-Length: " + QByteArray::number(10LL << 30) + "\r\n";
    }
    // Says whether the blank line is still to be added: the compressed kinds already have it, and
    // the endless heads must not get it.
    const bool bodyFollows = !headless && answer.how != Hostile::DeflateBomb && answer.how != Hostile::GzipEndless;
    socket->write(bodyFollows ? head + "\r\n" : head);
    // Fast answers keep the socket's queue short and refill it as it drains;
    // the slow one writes a small piece each millisecond.
    const int pieceSize = !data.isEmpty() ? data.size()
        : answer.how == Hostile::Trickle  ? 1
        : answer.how == Hostile::Slow     ? 4096
                                          : 64 * 1024;
    // The pattern must not be empty or this would not end; setHostile() puts "x" in its place.
    // "abc" grows to 4098 bytes for a 4096-byte piece and is cut, so each piece starts the pattern
    // afresh. Data built above already has the full size.
    while (data.size() < pieceSize)
        data += answer.pattern;
    data.truncate(pieceSize);
    // Chunk sizes are hexadecimal, 4096 being "1000". The zero-sized chunk that would end the body
    // is not sent.
    const QByteArray piece = chunked ? QByteArray::number(pieceSize, 16) + "\r\n" + data + "\r\n" : data;
    // Queues up to the given number of pieces, stopping when 256 KiB wait, so a client that does
    // not read cannot make the queue grow without end. The count leaves out the chunk framing.
    const auto feed = [this, socket, piece, pieceSize](int most) {
        for (int i = 0; i < most && socket->state() == QAbstractSocket::ConnectedState
             && socket->bytesToWrite() < 256 * 1024;
             ++i) {
            socket->write(piece);
            m_hostileSent += pieceSize;
        }
    };
    connect(socket, &QTcpSocket::disconnected, this, [this] { ++m_hostileClosed; });
    if (answer.how == Hostile::Slow || answer.how == Hostile::Trickle || headless) {
        // A child of the socket, so the timer ends with it.
        auto *timer = new QTimer(socket);
        if (headless)
            timer->setTimerType(Qt::PreciseTimer);
        connect(timer, &QTimer::timeout, socket, [feed] { feed(1); });
        timer->start(answer.how == Hostile::Trickle ? 1000 : headless ? 20 : 1);
        // Sends the first byte now rather than after the first second.
        if (answer.how == Hostile::Trickle)
            feed(1);
    } else {
        connect(socket, &QTcpSocket::bytesWritten, socket, [feed] { feed(8); });
        // Fills the queue at once; with 64 KiB pieces the queue limit stops this after four of the
        // eight.
        feed(8);
    }
}

WebServer::Reply WebServer::json(int status, const QJsonObject &object)
{
    return Reply{status, "application/json; charset=utf-8", QJsonDocument(object).toJson(QJsonDocument::Compact)};
}

// Closes after the reply unless the connection is kept. The length is stated even for an empty
// body, as a client on a kept connection needs it to find the end.
void WebServer::write(QTcpSocket *socket, const Reply &reply, bool keepAlive)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonOf(reply.status) + "\r\n";
    head += "Content-Type: " + reply.contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    if (!reply.location.isEmpty())
        head += "Location: " + reply.location + "\r\n";
    head += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    head += "\r\n";
    // disconnectFromHost() lets queued bytes go out before it closes, so it can follow the write
    // directly.
    if (reply.body.size() <= PiecewiseBody) {
        socket->write(head + reply.body);
        if (!keepAlive)
            socket->disconnectFromHost();
        return;
    }
    socket->write(head);
    // The connection stores a copy of the lambda; sharing the offset keeps that copy and the
    // direct call below at the same place.
    auto sent = std::make_shared<int>(0);
    // Shared because the lambda must hold the handle before connect() has returned it.
    auto feeding = std::make_shared<QMetaObject::Connection>();
    // Capturing the body keeps its data alive after the caller's reply is gone; QByteArray shares
    // the bytes rather than copying them.
    const auto feed = [socket, body = reply.body, sent, feeding, keepAlive] {
        // A 3 MiB body makes 48 pieces: four are queued by the first call, the others as
        // bytesWritten reports progress.
        while (*sent < body.size() && socket->bytesToWrite() < QueuedBytes) {
            const int piece = qMin(BodyPiece, body.size() - *sent);
            socket->write(body.constData() + *sent, piece);
            *sent += piece;
        }
        if (*sent < body.size())
            return;
        // bytesWritten still fires while the last pieces drain; without this the end would be
        // handled again each time.
        QObject::disconnect(*feeding);
        if (!keepAlive)
            socket->disconnectFromHost();
    };
    *feeding = connect(socket, &QTcpSocket::bytesWritten, socket, feed);
    feed();
}
