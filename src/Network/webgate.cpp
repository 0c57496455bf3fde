#include "webgate.h"

#include "boundedreply.h"

#include <QNetworkReply>
#include <QNetworkRequest>

WebGate::WebGate(QObject *parent)
    : QNetworkAccessManager(parent)
{
}

QNetworkReply *WebGate::createRequest(Operation operation, const QNetworkRequest &request, QIODevice *outgoingData)
{
    QNetworkRequest asked(request);
    // Naming an encoding ourselves is what stops Qt from asking for gzip and
    // inflating it unbounded.
    asked.setRawHeader("Accept-Encoding", "identity");
    QNetworkReply *reply = QNetworkAccessManager::createRequest(operation, asked, outgoingData);
    // A request without a body has begun by now; one with a body begins a
    // turn later.
    BoundedReply::admit(reply, outgoingData != nullptr);
    return reply;
}
