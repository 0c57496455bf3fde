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

// A time stamp in microseconds, as the server writes them; `extra` tells
// apart stamps of one millisecond.
inline QString micro(const QDateTime &time, int extra = 0)
{
    return QString::number(time.toMSecsSinceEpoch() * 1000 + extra);
}

#endif // PACKETFIELDS_H
