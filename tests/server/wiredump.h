#ifndef WIREDUMP_H
#define WIREDUMP_H

#include <QByteArray>
#include <QString>

// The bytes of a refused packet for the log: hex of the first 256, and the
// whole size when there are more.
inline QString wireDump(const QByteArray &bytes)
{
    constexpr int Shown = 256;
    QString text = QString::fromLatin1(bytes.left(Shown).toHex(' '));
    if (bytes.size() > Shown)
        text += QStringLiteral(" ... (%1 bytes)").arg(bytes.size());
    return text;
}

#endif // WIREDUMP_H
