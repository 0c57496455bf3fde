#ifndef LOOPBACKFILESERVER_H
#define LOOPBACKFILESERVER_H

#include "fileserver.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

// A fresh temporary folder and a file server of one site on a free loopback
// port, for each test function of a transfer suite.
struct LoopbackFileServer
{
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<FileServer> server;

    // Empty once the server listens, else why it does not.
    QString start(const QString &site)
    {
        dir.reset(new QTemporaryDir);
        server.reset(new FileServer(site));
        QString error;
        return server->listen(0, &error) ? QString() : error;
    }

    // The server goes before the folder it may still write to.
    void stop()
    {
        server.reset();
        dir.reset();
    }
};

#endif // LOOPBACKFILESERVER_H
