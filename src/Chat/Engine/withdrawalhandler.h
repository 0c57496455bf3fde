#ifndef WITHDRAWALHANDLER_H
#define WITHDRAWALHANDLER_H

class ChatManager;
class Packet;

// Withdrawal notices (820): the message is replaced by a short notice in its
// table, the conversation list and the open page. Only the conversation the
// notice names changes, and only when the withdrawer sent the message.
class WithdrawalHandler
{
public:
    explicit WithdrawalHandler(ChatManager *chat);

    void handle(Packet *notice);

private:
    ChatManager *m_chat;
};

#endif // WITHDRAWALHANDLER_H
