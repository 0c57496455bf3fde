/*
 * Diverts a socket's writes into a memory buffer and parses it afresh on each query, so reading
 * consumes nothing; the socket must outlive the recorder.
 */
#ifndef PACKETRECORDER_H
#define PACKETRECORDER_H

#include "Network/commonsocket.h"
#include "Network/packet.h"

#include <QBuffer>
#include <QList>

// Takes the packets a command connection writes, in order, instead of the
// network.
class PacketRecorder
{
public:
    explicit PacketRecorder(CommonSocket *socket)
        : m_socket(socket)
    {
        m_wire.open(QIODevice::WriteOnly);
        m_socket->setWriteDevice(&m_wire);
    }

    ~PacketRecorder() { m_socket->setWriteDevice(nullptr); }

    QList<Packet> all() const
    {
        QList<Packet> packets;
        QByteArray bytes = m_wire.data();
        Packet packet;
        // Ends at the first result other than Complete, so a packet only partly written is left
        // out.
        while (Packet::take(bytes, packet) == Packet::Complete) {
            packets.append(packet);
            packet = Packet();
        }
        return packets;
    }

    QList<Packet> sent(int command) const
    {
        QList<Packet> packets;
        for (const Packet &packet : all()) {
            if (packet.command() == command)
                packets.append(packet);
        }
        return packets;
    }
    QList<Packet> sent(Command command) const { return sent(commandNumber(command)); }

    void clear()
    {
        // QBuffer ignores setData() while open, hence the close first; the socket keeps the same
        // device throughout.
        m_wire.close();
        m_wire.setData(QByteArray());
        m_wire.open(QIODevice::WriteOnly);
    }

private:
    CommonSocket *m_socket;
    QBuffer m_wire;
};

#endif // PACKETRECORDER_H
