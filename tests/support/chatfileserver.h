#ifndef CHATFILESERVER_H
#define CHATFILESERVER_H

#include "Network/chattransferkeeper.h"
#include "fileserver.h"

#include <QtDebug>

#include <memory>

// A file server of the site on a free loopback port, the keeper's chat
// transfers pointed at it; null, the reason logged, when it cannot listen.
inline std::unique_ptr<FileServer> chatFileServer(const QString &site, ChatTransferKeeper *keeper)
{
    auto server = std::make_unique<FileServer>(site);
    QString error;
    if (!server->listen(0, &error)) {
        qWarning() << "file server:" << error;
        return nullptr;
    }
    keeper->setEndpoint(QStringLiteral("127.0.0.1"), server->port(), site);
    return server;
}

#endif // CHATFILESERVER_H
