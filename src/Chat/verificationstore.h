#ifndef VERIFICATIONSTORE_H
#define VERIFICATIONSTORE_H

#include <QString>

class ChatManager;
class Packet;

// Friend verification messages (819) kept in vel_Msg_Verify, listed as the
// friend verification conversation and shown on its page, and the server's
// confirmation of the user's own answer (508). A request pushed again is
// kept once.
class VerificationStore
{
public:
    explicit VerificationStore(ChatManager *chat);

    // The key of the friend verification conversation and page.
    static QString friendKey();

    void handleMessage(Packet *message);
    void handleAnswerReply(Packet *reply);

private:
    void setState(const QString &msgId, int state);

    ChatManager *m_chat;
};

#endif // VERIFICATIONSTORE_H
