#include "webgate.h"

#include "boundedreply.h"
#include "replystartwatch.h"

#include <QNetworkReply>
#include <QNetworkRequest>

WebGate::WebGate(QObject *parent)
    : QNetworkAccessManager(parent)
{
    // Sees each request begin on Qt's network thread, where its first read
    // buffer must already hold.
    ReplyStartWatch::install();
}

QNetworkReply *WebGate::createRequest(Operation operation, const QNetworkRequest &request, QIODevice *outgoingData)
{
    QNetworkRequest asked(request);
    // Naming an encoding ourselves is what stops Qt from asking for gzip and
    // inflating it unbounded.
    asked.setRawHeader("Accept-Encoding", "identity");
    QNetworkReply *reply = QNetworkAccessManager::createRequest(operation, asked, outgoingData);
    // A request without a body has begun by now, on a reused connection
    // perhaps already sent; one with a body, or redirected, begins later.
    const QString scheme = asked.url().scheme();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        if (!outgoingData)
            ReplyStartWatch::claimLatest(BoundedReply::StartBytes);
        ReplyStartWatch::claimStarts(reply, BoundedReply::StartBytes);
    }
    BoundedReply::admit(reply, outgoingData != nullptr);
    return reply;
}
