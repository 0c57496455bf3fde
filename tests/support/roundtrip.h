#ifndef ROUNDTRIP_H
#define ROUNDTRIP_H

#include "Network/commonsocket.h"
#include "testserver.h"

#include <QCoreApplication>

// True once everything the client wrote before the call has reached the test
// server: a keep-alive written now arrives after it. Shows that a request was
// not sent without sleeping for a while. Sends the event loop had queued go
// first.
inline bool serverHasCaughtUp(CommonSocket *socket, TestServer &server, int timeoutMsecs = 5000)
{
    QCoreApplication::processEvents();
    while (server.waitForCommand(Command::KeepAlive, 0))
        ;
    socket->addServeCheckLivePacket();
    return server.waitForCommand(Command::KeepAlive, timeoutMsecs);
}

#endif // ROUNDTRIP_H
