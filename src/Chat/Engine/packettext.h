#ifndef PACKETTEXT_H
#define PACKETTEXT_H

#include "Network/boundedbody.h"
#include "Network/fieldbounds.h"
#include "Network/packet.h"

#include <QDateTime>
#include <QString>

// How the chat handlers read packet fields: texts end at the first zero byte,
// message bodies are cleaned whole, times are microseconds since the epoch.
namespace PacketText {

inline QString text(const QByteArray &bytes)
{
    return QString::fromUtf8(Packet::untilNul(bytes));
}

// A message body as sent: a zero byte inside no longer hides the rest, only
// the padding at its end goes; what XML cannot carry becomes U+FFFD (the one
// cleaning BoundedBody does).
inline QString body(const QByteArray &bytes)
{
    return BoundedBody::text(bytes);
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

// A server time in microseconds; invalid when missing, unreadable or short of
// a millisecond, so the caller can keep a local time instead of the epoch.
inline QDateTime serverTime(const QString &micro)
{
    bool ok = false;
    const quint64 value = micro.toULongLong(&ok);
    if (!ok || value < 1000)
        return QDateTime();
    return QDateTime::fromMSecsSinceEpoch(qint64(value / 1000));
}

// The same, with the local time that stands when the server gave none; never
// further ahead of it than FieldBounds::TimeAheadSecs.
inline QDateTime serverTime(const QString &micro, const QDateTime &local)
{
    const QDateTime time = serverTime(micro);
    return time.isValid() ? FieldBounds::notFarAhead(time, local) : local;
}

// A send time as microTime reads it (missing: the epoch), never further
// ahead of now than FieldBounds::TimeAheadSecs.
inline QDateTime sendTime(const QString &micro, const QDateTime &now)
{
    return FieldBounds::notFarAhead(microTime(micro), now);
}

// Absent or not a number: 0.
inline int number(const Packet *packet, const char *key)
{
    return packet->property(QLatin1String(key)).trimmed().toInt();
}

} // namespace PacketText

#endif // PACKETTEXT_H
