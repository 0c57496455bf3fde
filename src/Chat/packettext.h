#ifndef PACKETTEXT_H
#define PACKETTEXT_H

#include "Network/packet.h"

#include <QDateTime>
#include <QString>

// How the chat handlers read packet fields: texts end at the first zero byte,
// times are microseconds since the epoch.
namespace PacketText {

inline QString text(const QByteArray &bytes)
{
    return QString::fromUtf8(Packet::untilNul(bytes));
}

inline QString property(const Packet *packet, const char *key)
{
    return text(packet->property(QLatin1String(key)));
}

// Missing or unreadable gives the epoch, as the server means it.
inline QDateTime microTime(const QString &micro)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(micro.trimmed().toULongLong() / 1000));
}

} // namespace PacketText

#endif // PACKETTEXT_H
