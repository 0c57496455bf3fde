/*
 * Builds the multipart bodies of a group's shared-file requests and sends them through the web
 * service's network manager. Each POST makes a boundary, joins its own field to the common ones
 * and names the same boundary in its Content-Type header. Listing and removal go through post()
 * with the body in memory, while an upload streams the file between a head and a tail. Replies
 * pass through BoundedReply::cap before they are returned, and a null reply means nothing was
 * sent, so callers must test for it.
 */
#include "groupfilerequests.h"

#include "Network/boundedreply.h"
#include "Network/fieldbounds.h"
#include "Network/httpuploadfile.h"
#include "groupfileservices.h"
#include "Network/loginvalues.h"
#include "Network/webpath.h"

#include <QDateTime>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <limits>
#include <memory>

namespace {

// The upload's body is read once: a connection that closes under it fails
// the upload instead of letting the network layer send the file again.
class UploadBody : public HttpUploadFile
{
public:
    using HttpUploadFile::HttpUploadFile;

    // A rewind succeeds only while nothing has been read; later it returns false, which tells the
    // network layer that the body cannot be sent again.
    bool reset() override { return pos() == 0 && HttpUploadFile::reset(); }
};

QByteArray closing(const QByteArray &boundary)
{
    // The leading line break ends the last part's data, and the two dashes after the boundary mark
    // the end of the whole body.
    return "\r\n--" + boundary + "--\r\n";
}

} // namespace

GroupFileRequests GroupFileRequests::of(const GroupFileServices &services)
{
    return GroupFileRequests(services.web, services.login.webServer);
}

// The service is held by reference and must outlive this object; the server's address is copied.
GroupFileRequests::GroupFileRequests(WebApplicationService &service, const QString &webServer)
    : m_service(service)
    , m_webServer(webServer)
{
}

QByteArray GroupFileRequests::newBoundary()
{
    // Requests made within the same second pass the same number; each body is still read with the
    // boundary of its own header.
    return WebApplicationService::formBoundary(quint32(QDateTime::currentSecsSinceEpoch()));
}

QByteArray GroupFileRequests::listBody(const QByteArray &boundary, const WebApplicationService::FormFields &common,
                                       const QString &groupId)
{
    return WebApplicationService::formBody(boundary, common + WebApplicationService::FormFields{{"group_id", groupId.toUtf8()}})
        + closing(boundary);
}

QByteArray GroupFileRequests::removeBody(const QByteArray &boundary, const WebApplicationService::FormFields &common,
                                         const QString &fileId)
{
    return WebApplicationService::formBody(boundary, common + WebApplicationService::FormFields{{"file_id", fileId.toUtf8()}})
        + closing(boundary);
}

QByteArray GroupFileRequests::escapedFileName(const QString &fileName)
{
    // As browsers write it: the quote and line breaks would end the header.
    QByteArray name = fileName.toUtf8();
    // A file named a"b.txt is sent as a%22b.txt, which leaves the header's closing quote where it
    // belongs.
    name.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    return name;
}

QByteArray GroupFileRequests::uploadHead(const QByteArray &boundary, const WebApplicationService::FormFields &common,
                                         const QString &groupId, const QString &fileName)
{
    QByteArray head = WebApplicationService::formBody(
        boundary, common + WebApplicationService::FormFields{{"group_id", groupId.toUtf8()}});
    head += "\n--" + boundary + "\r\n";
    head += "Content-Disposition: form-data; name=\"file\"; filename=\"" + escapedFileName(fileName) + "\"\r\n";
    // The empty line ends the part's headers: the file's bytes must follow directly, and
    // uploadTail() closes the part after them.
    head += "Content-Type: application/octet-stream\r\n\r\n";
    return head;
}

QByteArray GroupFileRequests::uploadTail(const QByteArray &boundary)
{
    return closing(boundary);
}

QUrl GroupFileRequests::downloadUrl(const QString &webServer, const QString &url)
{
    return WebPath::resolve(webServer, url);
}

QNetworkReply *GroupFileRequests::post(const char *path, const QByteArray &boundary, const QByteArray &body,
                                       qint64 most, qint64 buffer) const
{
    const QUrl url(m_webServer + QLatin1String(path));
    if (!WebApplicationService::isWebUrl(url))
        return nullptr;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("multipart/form-data; boundary=") + boundary);
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    // The network manager keeps the bytes for as long as it sends them, so the caller's body may
    // go out of scope.
    return BoundedReply::cap(m_service.networkAccessManager()->post(request, body), most, buffer);
}

QNetworkReply *GroupFileRequests::list(const QString &groupId) const
{
    const QByteArray boundary = newBoundary();
    // Read as it comes, a piece at a time.
    return post(ListPath, boundary, listBody(boundary, m_service.formFields(), groupId),
                FieldBounds::SharedFilesReplyBytes, BoundedReply::PieceBytes);
}

QNetworkReply *GroupFileRequests::remove(const QString &fileId) const
{
    const QByteArray boundary = newBoundary();
    return post(RemovePath, boundary, removeBody(boundary, m_service.formFields(), fileId),
                FieldBounds::WebAnswerBytes);
}

QNetworkReply *GroupFileRequests::upload(const QString &groupId, const QString &path) const
{
    const QUrl url(m_webServer + QLatin1String(UploadPath));
    if (!WebApplicationService::isWebUrl(url))
        return nullptr;
    const QByteArray boundary = newBoundary();
    // Only the last component of the path is sent as the name, not the user's folders.
    auto body = std::make_unique<UploadBody>(
        uploadHead(boundary, m_service.formFields(), groupId, QFileInfo(path).fileName()), uploadTail(boundary), path);
    // A body that cannot be read is not sent at all.
    if (!body->open(QIODevice::ReadOnly))
        return nullptr;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("multipart/form-data; boundary=") + boundary);
    request.setHeader(QNetworkRequest::ContentLengthHeader, body->size());
    // Without this attribute Qt drops progress signals that follow each other closely, and a count
    // of the bytes sent would lag behind.
    request.setAttribute(QNetworkRequest::EmitAllUploadProgressSignalsAttribute, true);
    // The network manager does not take ownership of the device, so the unique_ptr keeps it until
    // there is a reply to be its parent.
    QNetworkReply *reply =
        BoundedReply::cap(m_service.networkAccessManager()->post(request, body.get()), FieldBounds::WebAnswerBytes, 0,
                          BoundedReply::Kind::UserTransfer);
    // The reply reads the body as long as it lives.
    body.release()->setParent(reply);
    return reply;
}

// The listed size is an unsigned number from outside. It is cut to half the qint64 range before
// the slack is added, which leaves room for the sum in the signed cap.
QNetworkReply *GroupFileRequests::download(const QString &url, quint64 listedSize) const
{
    const QUrl address = downloadUrl(m_webServer, url);
    if (!address.isValid())
        return nullptr;
    // A listing's size is what the user agreed to fetch; a server that
    // sends on past it is stopped, whatever it announces.
    const quint64 most = qMin<quint64>(listedSize, quint64(std::numeric_limits<qint64>::max()) / 2)
        + FieldBounds::SharedFileSlack;
    // The listed address is the file's; a redirect is an answer that fails.
    QNetworkRequest request(address);
    // A 302 then comes back as a finished reply without an error, and GroupFileDownload reports it
    // as Failure::Status.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // A reply that runs over by less than the slack is not stopped here; GroupFileDownload rejects
    // it when it compares the exact sizes.
    return BoundedReply::cap(m_service.networkAccessManager()->get(request), qint64(most), BoundedReply::PieceBytes,
                             BoundedReply::Kind::UserTransfer);
}
