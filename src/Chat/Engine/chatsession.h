#ifndef CHATSESSION_H
#define CHATSESSION_H

#include <QString>

class CommonSocket;
struct LoginValues;

// The session the widget side runs: login, socket and the user's state.
class ChatSession
{
public:
    virtual ~ChatSession() = default;

    virtual const LoginValues *loginValues() const = 0;
    virtual CommonSocket *socket() const = 0;
    // The user's state as the key of an auto-reply text; empty for none.
    virtual QString autoReplyKey() const = 0;
    virtual bool isOffline() const = 0;
};

#endif // CHATSESSION_H
