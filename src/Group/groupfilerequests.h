#ifndef GROUPFILEREQUESTS_H
#define GROUPFILEREQUESTS_H

#include "Data/webapplicationservice.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

struct GroupFileServices;
class QNetworkReply;

// The web requests of a group's shared files: list, upload, remove as
// multipart POSTs made of the common form fields, and the plain download.
// Every request returns its running reply, capped while it arrives, or none
// when it cannot be made (no web server, or a file to upload that cannot be
// opened).
class GroupFileRequests
{
public:
    static constexpr const char *ListPath = "/api/pan/list_by_group.html";
    static constexpr const char *UploadPath = "/api/pan/upload_by_group.html";
    static constexpr const char *RemovePath = "/api/pan/del_file.html";

    // The web service and the login's web server.
    static GroupFileRequests of(const GroupFileServices &services);
    GroupFileRequests(WebApplicationService &service, const QString &webServer);

    QNetworkReply *list(const QString &groupId) const;
    QNetworkReply *upload(const QString &groupId, const QString &path) const;
    QNetworkReply *remove(const QString &fileId) const;
    // Capped at the listed size and FieldBounds::SharedFileSlack more, read
    // as it comes.
    QNetworkReply *download(const QString &url, quint64 listedSize) const;

    // The bodies, for a boundary and the common fields.
    static QByteArray listBody(const QByteArray &boundary, const WebApplicationService::FormFields &common,
                               const QString &groupId);
    static QByteArray removeBody(const QByteArray &boundary, const WebApplicationService::FormFields &common,
                                 const QString &fileId);
    static QByteArray uploadHead(const QByteArray &boundary, const WebApplicationService::FormFields &common,
                                 const QString &groupId, const QString &fileName);
    static QByteArray uploadTail(const QByteArray &boundary);
    // A file name as it may stand between the quotes of a part header.
    static QByteArray escapedFileName(const QString &fileName);
    // base + "/" + url; invalid unless it stays on the web server.
    static QUrl downloadUrl(const QString &webServer, const QString &url);
    static QByteArray newBoundary();

private:
    QNetworkReply *post(const char *path, const QByteArray &boundary, const QByteArray &body, qint64 most,
                        qint64 buffer = 0) const;

    WebApplicationService &m_service;
    QString m_webServer;
};

#endif // GROUPFILEREQUESTS_H
