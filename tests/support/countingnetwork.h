#ifndef COUNTINGNETWORK_H
#define COUNTINGNETWORK_H

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QStringList>

// Notes the address of each request made through it, then makes it.
class CountingNetwork : public QNetworkAccessManager
{
public:
    QStringList requested;

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *data) override
    {
        requested << request.url().toString();
        return QNetworkAccessManager::createRequest(op, request, data);
    }
};

#endif // COUNTINGNETWORK_H
