#ifndef PACKETFIELDS_H
#define PACKETFIELDS_H

#include "Network/packet.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

// Reading and filling the fields of packets the way the tests compare them.

inline QString prop(const Packet &packet, const char *key)
{
    return QString::fromUtf8(packet.property(QLatin1String(key)));
}

// A property as the client reads it: up to its first NUL.
inline QString propertyOf(const Packet &packet, const char *key)
{
    return QString::fromUtf8(Packet::untilNul(packet.property(QLatin1String(key))));
}

inline void setContent(Packet &packet, const QByteArray &content)
{
    packet.addProperty(QStringLiteral("content-length"), QString::number(content.size()));
    packet.setBody(content);
}

// A member's message to a group, as a client sends it.
inline Packet groupMessage(const QString &groupId, const QString &msgId, const QString &subject,
                           const QByteArray &vmf, int msgFlag = 0)
{
    Packet packet(Command::GroupSend);
    packet.setParameters({groupId});
    packet.addProperty(QStringLiteral("msgid"), msgId);
    packet.addProperty(QStringLiteral("subject"), subject);
    packet.addProperty(QStringLiteral("msgflag"), QString::number(msgFlag));
    packet.addProperty(QStringLiteral("content-type"), QStringLiteral("Text/Vmf"));
    setContent(packet, vmf);
    return packet;
}

// A client's acknowledgement of a group push: the group's message notice
// names its ack by its first parameter, the other pushes by their second.
inline Packet groupAck(const Packet &push)
{
    Packet packet(Command::GroupAcknowledge);
    packet.setParameters({push.command() == commandNumber(Command::GroupMessageNotice) ? push.parameterAt(0)
                                                                                       : push.parameterAt(1),
                          prop(push, "ack"), prop(push, "ackparam")});
    return packet;
}

// A time stamp in microseconds, as the server writes them; `extra` tells
// apart stamps of one millisecond.
inline QString micro(const QDateTime &time, int extra = 0)
{
    return QString::number(time.toMSecsSinceEpoch() * 1000 + extra);
}

#endif // PACKETFIELDS_H
