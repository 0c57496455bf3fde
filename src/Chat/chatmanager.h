#ifndef CHATMANAGER_H
#define CHATMANAGER_H

#include <QObject>

class Packet;

// The message engine. Sending, receiving and storing messages come with the
// chat engine; for now it accepts what the application object hands it.
class ChatManager : public QObject
{
    Q_OBJECT

public:
    explicit ChatManager(QObject *parent = nullptr);
    ~ChatManager() override;

    // Creates or upgrades the message tables of the per-user database.
    void openDatabase();
    // One server packet of the message commands; request is null for a push.
    // Neither packet is kept.
    void getPacket(Packet *packet, Packet *request);
    // A request that will get no reply (the connection dropped, or the server
    // kept asking for a resend); the packet is gone after the call.
    void requestFailed(Packet *request);
};

#endif // CHATMANAGER_H
