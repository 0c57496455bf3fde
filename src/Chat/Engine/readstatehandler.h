#ifndef READSTATEHANDLER_H
#define READSTATEHANDLER_H

class ChatManager;
class Packet;

// Read states of stored messages: a colleague opened an own message (801,
// with the read toast), the user read messages on another device (811
// one-to-one, 812 group), and the server's replies about bulk messages
// (605 taken, 606 readers). A receipt changes rows only in the conversation
// it names.
class ReadStateHandler
{
public:
    explicit ReadStateHandler(ChatManager *chat);

    void handleReceipt(Packet *receipt);
    void handlePersonReadElsewhere(Packet *notice);
    void handleGroupReadElsewhere(Packet *notice);
    void handleBulkSent(Packet *reply);
    void handleBulkReaders(Packet *reply);

private:
    void acknowledge(Packet *push);

    ChatManager *m_chat;
};

#endif // READSTATEHANDLER_H
