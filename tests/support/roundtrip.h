#ifndef ROUNDTRIP_H
#define ROUNDTRIP_H

#include "Network/commonsocket.h"
#include "testserver.h"

#include <QCoreApplication>
#include <QTest>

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

// Counts the answers of a command the client takes in from now on; the
// client's handlers have run on each by the time it is counted. Shows that
// an answer changed nothing without sleeping for a while.
class AnswerWatch
{
public:
    AnswerWatch(CommonSocket *socket, Command command)
    {
        const quint16 number = commandNumber(command);
        m_connection = QObject::connect(socket, &CommonSocket::getPacket, socket, [this, number](Packet *packet) {
            if (packet->command() == number)
                ++m_count;
        });
    }
    ~AnswerWatch() { QObject::disconnect(m_connection); }
    AnswerWatch(const AnswerWatch &) = delete;
    AnswerWatch &operator=(const AnswerWatch &) = delete;

    // True once count answers came in.
    bool wait(int count = 1, int timeoutMsecs = 5000)
    {
        return QTest::qWaitFor([this, count] { return m_count >= count; }, timeoutMsecs);
    }

private:
    QMetaObject::Connection m_connection;
    int m_count = 0;
};

#endif // ROUNDTRIP_H
