#ifndef PRESENCEQUERIES_H
#define PRESENCEQUERIES_H

#include "Data/datamanager.h"
#include "Network/command.h"
#include "Network/commonsocket.h"
#include "Network/packet.h"

#include <QObject>
#include <QtTest>

// Counts the presence queries a client sends and the presence documents (or
// losses) that come back, so a test waits for the presence check to be over, not
// for a while: made before the login, it sees every query.
class PresenceQueries : public QObject
{
public:
    explicit PresenceQueries(CommonSocket *socket)
    {
        const auto isQuery = [](const Packet *request) {
            return request && request->command() == commandNumber(Command::QueryPresence);
        };
        connect(socket, &CommonSocket::requestMade, this, [this, isQuery](const Packet *request) {
            m_asked += isQuery(request);
        });
        // The server says "0" to a query, then sends the presence it asked for.
        connect(socket, &CommonSocket::getPacket, this, [this](Packet *packet, Packet *) {
            m_over += packet->command() == commandNumber(Command::PresenceDocument);
        });
        connect(socket, &CommonSocket::requestFailed, this, [this, isQuery](Packet *request) {
            m_over += isQuery(request);
        });
    }

    int asked() const { return m_asked; }
    // Whether the check has stopped and every query it sent is answered.
    bool settled(const DataManager *data) const { return !data->isOnlineCheckRunning() && m_over >= m_asked; }
    bool waitUntilSettled(const DataManager *data, int timeoutMsecs)
    {
        return QTest::qWaitFor([this, data] { return settled(data); }, timeoutMsecs);
    }

private:
    int m_asked = 0;
    int m_over = 0;
};

#endif // PRESENCEQUERIES_H
