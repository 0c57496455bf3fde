/*
 * Serves from the event loop, so a test must keep it running; body and silent are read as a
 * request arrives and may change between requests.
 */
#ifndef PICTUREHTTP_H
#define PICTUREHTTP_H

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

// A loopback web server that answers every request with one picture, or,
// when silent, reads each request and never answers.
class PictureHttp : public QTcpServer
{
public:
    QByteArray body;
    bool silent = false;
    int requests = 0;

    PictureHttp()
    {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            QTcpSocket *socket = nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                if (!socket->readAll().contains("\r\n\r\n"))
                    return;
                // Counted before the silent check, so unanswered requests show too.
                ++requests;
                if (silent)
                    return;
                socket->write("HTTP/1.0 200 OK\r\nContent-Type: image/png\r\nContent-Length: "
                              + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                // Closes only once the pending bytes are written, so the reply is not cut short.
                socket->disconnectFromHost();
            });
        });
    }

    QString address(const QString &path) const
    {
        // The port is the free one the system picked; path comes without a leading slash.
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(serverPort()).arg(path);
    }
};

#endif // PICTUREHTTP_H
