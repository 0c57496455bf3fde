/*
 * Squeezes a picture into a small square, writes it as PNG to a temporary file and posts it as a
 * multipart form, then takes a picture reference from the JSON answer. start() sets m_reply, which
 * marks the upload as running until onReplyFinished() or onTimeout() clears it. Whichever of the
 * two comes first shuts out the other and emits the result, after which the object can be started
 * again.
 */
#include "pictureupload.h"

#include "Data/webapplicationservice.h"
#include "Network/boundedreply.h"
#include "Network/httpuploadfile.h"
#include "Network/fieldbounds.h"
#include "Network/loginvalues.h"
#include "Tool/toollog.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryFile>
#include <QTimer>
#include <QUrl>

#include <memory>

const char PictureUpload::UploadPath[] = "/api/Common/upload.html";

// Keeps references, not copies: web and login must outlive this object, and the server address is
// read afresh at each start().
PictureUpload::PictureUpload(WebApplicationService &web, const LoginValues &login, QObject *parent)
    : QObject(parent)
    , m_web(web)
    , m_login(login)
    , m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &PictureUpload::onTimeout);
}

PictureUpload::~PictureUpload()
{
    if (m_reply) {
        // Disconnected first, because abort() emits finished() and onReplyFinished() would then
        // emit a result from an object being destroyed.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

QImage PictureUpload::square(const QImage &picture)
{
    // A 400x300 picture becomes 170x170, a 100x60 one 60x60.
    const int side = qMin(qMin(picture.width(), picture.height()), MaxSide);
    return picture.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QByteArray PictureUpload::head(const QByteArray &boundary, const QList<QPair<QByteArray, QByteArray>> &fields,
                               const QDateTime &utcNow)
{
    QByteArray head = WebApplicationService::formBody(boundary, fields);
    head += "\n--" + boundary + "\r\n";
    // The hour goes without its leading zero, as the server has always had it.
    const QByteArray name = utcNow.toUTC().toString(QStringLiteral("yyyyMMddhmmss")).toLatin1();
    head += "Content-Disposition: form-data; name=\"file\"; filename=\"" + name + ".png\"\r\n";
    head += "Content-Type: image/png\r\n\r\n";
    return head;
}

QByteArray PictureUpload::tail(const QByteArray &boundary)
{
    return "\r\n--" + boundary + "--\r\n";
}

QString PictureUpload::referenceOf(const QByteArray &reply)
{
    const QJsonValue data = QJsonDocument::fromJson(reply).object().value(QStringLiteral("data"));
    if (data.isString())
        return data.toString();
    // Seventeen significant digits keep a numeric reference whole: 1234567 stays "1234567", where
    // the default six would give "1.23457e+06".
    if (data.isDouble())
        return QString::number(data.toDouble(), 'g', 17);
    return QString();
}

bool PictureUpload::start(const QImage &picture)
{
    if (m_reply || picture.isNull())
        return false;
    WebApplicationService *web = &m_web;
    const QUrl url(m_login.webServer + QLatin1String(UploadPath));
    if (!WebApplicationService::isWebUrl(url))
        return false;

    m_sent = square(picture);
    // The body goes from disk, as every upload of the client does.
    auto file = std::make_unique<QTemporaryFile>();
    // The body is given only the file's name, so the whole PNG must be on disk before the body
    // opens it.
    if (!file->open() || !m_sent.save(file.get(), "PNG", 100) || !file->flush()) {
        qCWarning(lcTool) << "picture upload: cannot write the picture:" << file->errorString();
        return false;
    }
    // Closing leaves the file on disk; it goes when the QTemporaryFile object is destroyed, so
    // that object must last as long as the request.
    file->close();

    const QByteArray boundary = WebApplicationService::formBoundary(quint32(QDateTime::currentSecsSinceEpoch()));
    auto body = std::make_unique<HttpUploadFile>(head(boundary, web->formFields(), QDateTime::currentDateTimeUtc()),
                                                 tail(boundary), file->fileName());
    if (!body->open(QIODevice::ReadOnly))
        return false;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("multipart/form-data; boundary=") + boundary);
    request.setHeader(QNetworkRequest::ContentLengthHeader, body->size());
    m_reply = BoundedReply::cap(web->networkAccessManager()->post(request, body.get()), FieldBounds::WebAnswerBytes);
    // Both go with the reply that reads them.
    body.release()->setParent(m_reply);
    file.release()->setParent(m_reply);
    connect(m_reply, &QNetworkReply::finished, this, &PictureUpload::onReplyFinished);
    m_timer->start(m_timeoutMsecs);
    return true;
}

void PictureUpload::onReplyFinished()
{
    QNetworkReply *reply = m_reply;
    if (!reply || sender() != reply)
        return;
    m_timer->stop();
    // Cleared before a signal goes out, so a slot may call start() again at once. The reply itself
    // stays readable, as deleteLater() waits for the event loop.
    m_reply = nullptr;
    reply->deleteLater();
    const QString reference = referenceOf(FieldBounds::readReply(reply, FieldBounds::WebAnswerBytes));
    // An answer that is not a JSON object, or whose "data" is missing or an empty text, ends here
    // as refused.
    if (reference.isEmpty()) {
        qCWarning(lcTool) << "picture upload refused, HTTP status"
                             << reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() << reply->error();
        emit failed(Refused);
        return;
    }
    emit finished(reference);
}

void PictureUpload::onTimeout()
{
    QNetworkReply *reply = m_reply;
    if (!reply)
        return;
    m_reply = nullptr;
    // abort() emits finished() too; cut off here, it cannot be taken for an answer, and TimedOut
    // is the one result reported.
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
    qCWarning(lcTool) << "picture upload: no answer within" << m_timeoutMsecs << "ms";
    emit failed(TimedOut);
}
