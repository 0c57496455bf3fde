#ifndef FILESERVEROVERRIDE_H
#define FILESERVEROVERRIDE_H

#include "runningapp.h"
#include "Chat/Engine/chatmanager.h"
#include "Network/chattransferkeeper.h"
#include "velapplication.h"

#include <QHostAddress>
#include <QTcpServer>

// Points the chat transfers at another file server until it goes.
struct FileServerOverride
{
    explicit FileServerOverride(quint16 port)
    {
        keeper()->setEndpoint(QStringLiteral("127.0.0.1"), port, runningApp()->loginValues().siteId);
    }
    ~FileServerOverride()
    {
        const LoginValues &login = runningApp()->loginValues();
        keeper()->setEndpoint(login.fileServerHost, login.fileServerPort, login.siteId);
    }

    static ChatTransferKeeper *keeper() { return &runningApp()->chatManager()->transfers(); }
};

// A loopback port nobody listens on any more: a connect there is refused.
inline quint16 refusingPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

#endif // FILESERVEROVERRIDE_H
