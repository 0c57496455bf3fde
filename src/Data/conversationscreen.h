#ifndef CONVERSATIONSCREEN_H
#define CONVERSATIONSCREEN_H

#include "Network/conversationkind.h"

class QString;

// What the widget side tells the conversation list about the screen: whether
// a conversation's page is in front of the user, so its messages count as
// read as they come. The conversations tab registers one with RecentManager.
class ConversationScreen
{
public:
    virtual bool isShown(Conversation::Kind kind, const QString &id) const = 0;

protected:
    ~ConversationScreen() = default;
};

#endif // CONVERSATIONSCREEN_H
