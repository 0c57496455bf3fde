#ifndef CONVERSATIONSCREEN_H
#define CONVERSATIONSCREEN_H

#include "Network/conversationkind.h"

#include <QtGlobal>

class QString;

// What the widget side tells the conversation list about the screen: whether
// a conversation's page is in front of the user, so its messages count as
// read as they come. The conversations tab registers one with RecentManager.
class ConversationScreen
{
public:
    virtual bool isShown(Conversation::Kind kind, const QString &id) const = 0;
    // Whether the conversation is the list's current row, shown or not: the
    // list keeps it when it drops rows, since dropping it would make its
    // neighbour current and open that page unasked.
    virtual bool isCurrent(Conversation::Kind kind, const QString &id) const
    {
        Q_UNUSED(kind)
        Q_UNUSED(id)
        return false;
    }

protected:
    ~ConversationScreen() = default;
};

#endif // CONVERSATIONSCREEN_H
