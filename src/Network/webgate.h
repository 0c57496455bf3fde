#ifndef WEBGATE_H
#define WEBGATE_H

#include <QNetworkAccessManager>

// The one way the client reaches the web server. Each request asks only for
// what the client can bound (an answer as sent, never compressed: Qt would
// inflate it on its own thread before any bound of ours saw a byte), and each
// reply is bounded from the moment it is made (BoundedReply): a small read
// buffer until its caller caps it, its header in time, an encoded answer
// refused.
class WebGate : public QNetworkAccessManager
{
    Q_OBJECT

public:
    explicit WebGate(QObject *parent = nullptr);

protected:
    QNetworkReply *createRequest(Operation operation, const QNetworkRequest &request,
                                 QIODevice *outgoingData) override;
};

#endif // WEBGATE_H
