#ifndef RAWCLIENT_H
#define RAWCLIENT_H

#include "Network/packet.h"

#include <QByteArray>
#include <QTcpSocket>

// A scripted peer on the messaging endpoint: logs in and exchanges packets
// with its own token, for tests that need a second account on the line or
// want to see the server's answers unfiltered. Waits spin the event loop, so
// a server in the same thread keeps answering.
class RawClient
{
public:
    bool connectTo(quint16 port, int timeoutMsecs = 3000);
    // Logs in as the client does and takes over the cipher type and token of the reply.
    bool login(const QString &account, const QString &password,
               const QString &domain = QStringLiteral("velmor.test"), Packet *reply = nullptr);

    // Writes with the next request id of this peer, enciphered as the session says;
    // returns the request id.
    quint32 send(Packet packet);
    // The next packet from the server, false on timeout or a broken stream.
    bool read(Packet *packet, int timeoutMsecs = 5000);
    // Reads until a packet of the command arrives; others are dropped.
    bool readUntil(quint16 command, Packet *packet, int timeoutMsecs = 5000);
    bool readUntil(Command command, Packet *packet, int timeoutMsecs = 5000)
    {
        return readUntil(commandNumber(command), packet, timeoutMsecs);
    }
    // Takes the next message notice as a client does: acknowledges it and
    // fetches the message; the fetch reply, or an empty packet on timeout.
    Packet receiveMessage();

    int cipherType() const { return m_cipherType; }
    QByteArray token() const { return m_token; }
    QTcpSocket &socket() { return m_socket; }

private:
    QTcpSocket m_socket;
    QByteArray m_buffer;
    QByteArray m_token;
    int m_cipherType = 0;
    quint32 m_nextId = 1;
};

#endif // RAWCLIENT_H
