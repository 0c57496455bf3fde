#ifndef OWNRECEIPT_H
#define OWNRECEIPT_H

#include "Chat/Engine/chatmanager.h"
#include "Network/command.h"
#include "Network/packet.h"
#include "support/runningapp.h"

#include <QDateTime>

// Stores an own message to peer, unread, and gives the receipt the server
// sends when peer opens it, with that subject.
inline Packet receiptOfOwnMessage(const QString &peer, const QString &subject)
{
    const QString own = ChatManager::newId();
    runningApp()->chatManager()->addLog({peer, own, QDateTime::currentDateTime(), "<VMF/>", "mine", true,
                                         ChatManager::Unread, 0, peer, "", 0, "", 0});
    Packet receipt(Command::ReadReceipt);
    receipt.setParameters({own, peer});
    receipt.addProperty(QStringLiteral("subject"), subject);
    receipt.addProperty(QStringLiteral("opendate"), QString::number(QDateTime::currentMSecsSinceEpoch() * 1000));
    return receipt;
}

#endif // OWNRECEIPT_H
