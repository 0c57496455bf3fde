#ifndef PACKETTEXT_H
#define PACKETTEXT_H

#include "Network/packet.h"

#include <QDateTime>
#include <QString>

// How the chat handlers read packet fields: texts end at the first zero byte,
// message bodies are read whole, times are microseconds since the epoch.
namespace PacketText {

inline QString text(const QByteArray &bytes)
{
    return QString::fromUtf8(Packet::untilNul(bytes));
}

// Whether XML 1.0 allows the UTF-16 unit; surrogates are checked in pairs.
inline bool isXmlChar(ushort unit)
{
    return unit == 0x9 || unit == 0xA || unit == 0xD || (unit >= 0x20 && unit != 0xFFFE && unit != 0xFFFF);
}

// A message body as sent: a zero byte inside no longer hides the rest, only
// the padding at its end goes. Characters XML cannot carry (zero, controls,
// lone surrogates) become U+FFFD, so the stored and shown body stays one
// document.
inline QString body(const QByteArray &bytes)
{
    int end = bytes.size();
    while (end > 0 && bytes.at(end - 1) == '\0')
        --end;
    QString result = QString::fromUtf8(bytes.constData(), end);
    QChar *unit = result.data();
    const int size = result.size();
    for (int i = 0; i < size; ++i) {
        if (unit[i].isHighSurrogate() && i + 1 < size && unit[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (unit[i].isSurrogate() || !isXmlChar(unit[i].unicode()))
            unit[i] = QChar(QChar::ReplacementCharacter);
    }
    return result;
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

// The same, with the local time that stands when the server gave none.
inline QDateTime serverTime(const QString &micro, const QDateTime &local)
{
    const QDateTime time = serverTime(micro);
    return time.isValid() ? time : local;
}

// Absent or not a number: 0.
inline int number(const Packet *packet, const char *key)
{
    return packet->property(QLatin1String(key)).trimmed().toInt();
}

} // namespace PacketText

#endif // PACKETTEXT_H
