#ifndef MESSAGEBURST_H
#define MESSAGEBURST_H

#include "Network/packet.h"
#include "rawclient.h"

#include <QString>
#include <QStringList>
#include <QUuid>

// A raw peer sending a burst of one-to-one messages, numbered "burst N" in
// subject and text, as fast as the server takes them.

// A one-to-one message from a raw peer, its body as given, byte for byte.
inline Packet rawMessage(const QString &receiverId, const QString &msgId, const QString &subject,
                         const QByteArray &content)
{
    Packet send(Command::MessageSend);
    send.setParameters({receiverId + QStringLiteral("@S10001"), QStringLiteral("Receiver")});
    send.addProperty(QStringLiteral("msgid"), msgId);
    send.addProperty(QStringLiteral("subject"), subject);
    send.addProperty(QStringLiteral("msgflag"), QStringLiteral("0"));
    send.addProperty(QStringLiteral("msgtype"), QStringLiteral("0"));
    send.addProperty(QStringLiteral("attachments"), QString());
    send.addProperty(QStringLiteral("content-length"), QString::number(content.size()));
    send.setBody(content);
    return send;
}

inline Packet burstMessage(const QString &receiverId, const QString &msgId, int n)
{
    return rawMessage(
        receiverId, msgId, QStringLiteral("burst %1").arg(n),
        QStringLiteral("<VMF><Font name=\"Sans\" size=\"15\" clr=\"0\" flags=\"1\" /><Text>burst %1</Text></VMF>")
            .arg(n)
            .toUtf8());
}

// Sends count messages and waits for the server to take each; their ids in
// sending order, empty on a timeout.
inline QStringList sendBurst(RawClient &peer, const QString &receiverId, int count)
{
    QStringList ids;
    for (int n = 1; n <= count; ++n) {
        ids.append(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
        peer.send(burstMessage(receiverId, ids.last(), n));
    }
    Packet reply;
    for (int n = 0; n < count; ++n) {
        if (!peer.readUntil(Command::MessageSend, &reply, 20000))
            return {};
    }
    return ids;
}

#endif // MESSAGEBURST_H
