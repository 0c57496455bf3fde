#ifndef GROUPMEMBERSHIPHANDLER_H
#define GROUPMEMBERSHIPHANDLER_H

class ChatManager;
class Packet;

// The answers to the user's own group changes (401 created, 417 members
// added, 418 members removed) and the notice of a new shared file (818).
// A refused answer changes nothing.
class GroupMembershipHandler
{
public:
    explicit GroupMembershipHandler(ChatManager *chat);

    void handleCreated(Packet *reply);
    void handleMembers(Packet *reply, Packet *request, bool added);
    void handleSharedFile(Packet *notice);

private:
    ChatManager *m_chat;
};

#endif // GROUPMEMBERSHIPHANDLER_H
