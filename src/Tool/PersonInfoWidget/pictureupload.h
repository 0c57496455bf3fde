#ifndef PICTUREUPLOAD_H
#define PICTUREUPLOAD_H

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>

class WebApplicationService;
struct LoginValues;
class QTimer;

// One picture sent to the web server's upload API as a PNG square of at most
// MaxSide pixels: a multipart form with the five common fields and the file.
// Ends in exactly one of finished() (with the picture reference the server
// answered) or failed().
class PictureUpload : public QObject
{
    Q_OBJECT

public:
    static constexpr int MaxSide = 170;
    static constexpr int TimeoutMsecs = 30000;
    static const char UploadPath[];

    enum Failure { Refused, TimedOut };
    Q_ENUM(Failure)

    // Sent to login's web server with web's form fields and network.
    PictureUpload(WebApplicationService &web, const LoginValues &login, QObject *parent = nullptr);
    ~PictureUpload() override;

    // Starts the upload; false, with nothing sent, when there is no web
    // server, form or network to send through or the picture is null.
    bool start(const QImage &picture);
    bool isRunning() const { return m_reply; }
    // The square that was sent.
    const QImage &sent() const { return m_sent; }
    void setTimeout(int msecs) { m_timeoutMsecs = msecs; }

    // The picture squeezed to a square of side min(width, height, MaxSide).
    static QImage square(const QImage &picture);
    // Everything of the body before the PNG bytes, and after them.
    static QByteArray head(const QByteArray &boundary, const QList<QPair<QByteArray, QByteArray>> &fields,
                           const QDateTime &utcNow);
    static QByteArray tail(const QByteArray &boundary);
    // The reference in a reply's "data": text, or a number's decimal text;
    // empty for anything else.
    static QString referenceOf(const QByteArray &reply);

signals:
    void finished(const QString &reference);
    void failed(PictureUpload::Failure failure);

private:
    void onReplyFinished();
    void onTimeout();

    WebApplicationService &m_web;
    const LoginValues &m_login;
    QPointer<QNetworkReply> m_reply;
    QTimer *m_timer = nullptr;
    QImage m_sent;
    int m_timeoutMsecs = TimeoutMsecs;
};

#endif // PICTUREUPLOAD_H
