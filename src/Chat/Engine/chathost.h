#ifndef CHATHOST_H
#define CHATHOST_H

#include "Chat/Engine/chatattention.h"
#include "Chat/Engine/chatpages.h"
#include "Chat/Engine/chatsession.h"
#include "Chat/Engine/forwarddialogs.h"
#include "Chat/Engine/groupevents.h"
#include "Chat/Engine/messageevents.h"
#include "Chat/Engine/pageservices.h"
#include "Chat/Engine/verificationevents.h"

// The whole widget side as the chat engine is handed it: its pages, what
// happened to the messages they show, the user's attention, the session and
// the dialogs. Each part of the engine uses only the concern it needs;
// without a host the engine stores and sends but shows nothing.
class ChatHost : public ChatPages,
                 public MessageEvents,
                 public GroupEvents,
                 public VerificationEvents,
                 public ChatAttention,
                 public ChatSession,
                 public ForwardDialogs,
                 public PageServices
{
public:
    ~ChatHost() override = default;
};

#endif // CHATHOST_H
