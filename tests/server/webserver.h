#ifndef WEBSERVER_H
#define WEBSERVER_H

#include "company.h"
#include "groupfilestore.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>

#include <atomic>

class MultipartForm;
class QJsonObject;
class QTcpServer;
class QTcpSocket;

// The web endpoint: a small HTTP/1.1 server for the client's multipart API
// requests (web token, notice count, picture upload, the groups' shared
// files), each checked against its "authen" digest, and for plain GETs of
// avatars, application icons, uploaded pictures, shared files and the web
// applications' pages.
class WebServer : public QObject
{
    Q_OBJECT

public:
    struct Request
    {
        QString method;
        QString path; // without the query
        QMap<QString, QByteArray> fields; // text fields of a form
        QByteArray contentType;
        QByteArray body; // as received
        int status = 0; // of the answer
    };

    explicit WebServer(Company *company, QObject *parent = nullptr);
    ~WebServer() override;

    bool listen(quint16 port, QString *error);
    quint16 port() const;
    QString baseUrl() const; // "http://127.0.0.1:PORT", no trailing slash

    // Unread notices of the application "公告" for a user.
    void setNoticeCount(const QString &userId, int count) { m_noticeCounts.insert(userId, count); }
    // Answers every API request with this HTTP status and no data (0: normal).
    void setApiFailure(int httpStatus) { m_apiFailure = httpStatus; }
    // Serves these bytes for GETs of the path, ahead of everything else
    // (oversized or broken pictures, say).
    void setFile(const QString &path, const QByteArray &data) { m_files.insert(path, data); }
    // Answers GETs of the path with a redirect (302) to location.
    void setRedirect(const QString &path, const QByteArray &location) { m_redirects.insert(path, location); }
    void removeFile(const QString &path) { m_files.remove(path); }
    // Answers GETs of the path with this status and no body (204, say); 0
    // forgets it.
    void setEmptyAnswer(const QString &path, int status)
    {
        if (status == 0)
            m_emptyAnswers.remove(path);
        else
            m_emptyAnswers.insert(path, status);
    }
    // Answers POSTs of the path with this status and body, once checked.
    void setRawAnswer(const QString &path, int status, const QByteArray &body)
    {
        m_rawAnswers.insert(path, RawAnswer{status, body});
    }
    void clearRawAnswers() { m_rawAnswers.clear(); }
    void clearRequests() { m_requests.clear(); }

    GroupFileStore &groupFiles() { return m_groupFiles; }

    // A hostile web server's answers to a path, GET or POST, ahead of
    // everything else: chunked and never ending, with a length of 10 GiB and
    // never ending, or chunked and never ending in pieces a millisecond
    // apart, or chunked and never ending a byte a second (Trickle). The body
    // is the pattern the bytes repeat ("x" when empty).
    // Compressed whatever the request asked for, zeros that inflate a
    // thousandfold: 10 GiB as deflate under its Content-Length
    // (DeflateBomb), or gzip, chunked and never ending (GzipEndless). A head
    // that never ends, 1 KiB each 20 ms (faster, it would hold Qt's network
    // thread in its head loop, where no abort reaches it): 1 KiB fields for
    // ever (HeaderEndless), or one field that never ends (HeaderLineEndless).
    enum class Hostile { Endless, HugeLength, Slow, Trickle, DeflateBomb, GzipEndless, HeaderEndless, HeaderLineEndless };
    void setHostile(const QString &path, Hostile how, const QByteArray &pattern = QByteArray())
    {
        m_hostile.insert(path, HostileAnswer{how, pattern.isEmpty() ? QByteArray("x") : pattern});
    }
    // Forgets them, and their counts below.
    void clearHostile()
    {
        m_hostile.clear();
        m_hostileSent = 0;
        m_hostileClosed = 0;
        m_hostileStarted = 0;
    }
    // Body bytes written to hostile answers so far (from any thread), and
    // their connections the client has closed.
    qint64 hostileBytesSent() const { return m_hostileSent; }
    int hostileClosed() const { return m_hostileClosed; }
    int hostileStarted() const { return m_hostileStarted; }

    // How a faulty server takes a POST of the path: it answers success as
    // soon as the request's head is in and closes, never reading the body
    // (EarlyAnswer); it reads the whole body and resets the connection
    // (Reset); or it reads the whole body and never answers (Silent).
    enum class UploadFault { EarlyAnswer, Reset, Silent };
    void setUploadFault(const QString &path, UploadFault fault) { m_uploadFaults.insert(path, fault); }
    void clearUploadFaults()
    {
        m_uploadFaults.clear();
        m_heads.clear();
        m_bodies.clear();
    }
    // Request heads, and whole bodies, that came for a faulty path.
    int headsReceived(const QString &path) const { return m_heads.value(path); }
    int bodiesReceived(const QString &path) const { return m_bodies.value(path); }

    QList<Request> requests() const { return m_requests; }
    QStringList issuedTokens() const { return m_tokens; }
    // A picture uploaded under a reference the upload answered with.
    QByteArray uploaded(const QString &reference) const { return m_uploads.value(reference); }

signals:
    void requestHandled(const QString &method, const QString &path, int status);

private:
    struct Reply
    {
        int status = 200;
        QByteArray contentType = "application/json; charset=utf-8";
        QByteArray body;
        QByteArray location; // of a redirect
    };

    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    Reply handle(const QByteArray &method, const QByteArray &target,
                 const QHash<QByteArray, QByteArray> &headers, const QByteArray &body, Request *log);
    Reply handleApi(const QString &path, const MultipartForm &form);
    Reply handleGet(const QString &path);
    Reply handleGroupFiles(const QString &path, const MultipartForm &form);
    // Checks the five form fields, the request's own after them and the
    // digest; an error reply otherwise.
    bool checkForm(const MultipartForm &form, const QStringList &own, Reply *refusal) const;
    struct HostileAnswer
    {
        Hostile how;
        QByteArray pattern;
    };
    void answerHostile(QTcpSocket *socket, const HostileAnswer &answer);
    // False when the request of the socket was taken by a fault of its path.
    bool takeFaulty(QTcpSocket *socket, const QString &path, bool bodyComplete);
    static Reply json(int status, const QJsonObject &object);
    static void write(QTcpSocket *socket, const Reply &reply, bool keepAlive);

    Company *m_company;
    QTcpServer *m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QHash<QString, int> m_noticeCounts;
    QHash<QString, QByteArray> m_uploads;
    QHash<QString, QByteArray> m_pictures; // generated avatars and icons
    QHash<QString, QByteArray> m_files;    // set by tests
    QHash<QString, QByteArray> m_redirects; // set by tests
    struct RawAnswer
    {
        int status;
        QByteArray body;
    };
    QHash<QString, RawAnswer> m_rawAnswers;
    QHash<QString, int> m_emptyAnswers; // set by tests
    QHash<QString, UploadFault> m_uploadFaults;
    QHash<QString, int> m_heads;
    QHash<QString, int> m_bodies;
    QHash<QTcpSocket *, QString> m_faultyHeads; // sockets whose faulty head was counted
    GroupFileStore m_groupFiles;
    QStringList m_tokens;
    QList<Request> m_requests;
    int m_apiFailure = 0;
    QHash<QString, HostileAnswer> m_hostile;
    std::atomic<qint64> m_hostileSent{0};
    std::atomic<int> m_hostileClosed{0};
    std::atomic<int> m_hostileStarted{0};
};

#endif // WEBSERVER_H
