#ifndef GROUPMEMBERSHIPHANDLER_H
#define GROUPMEMBERSHIPHANDLER_H

class ChatManager;
class Packet;

// The answers to the user's own group changes (401 created, 407 new owner,
// 417 members added, 418 members removed) and the notice of a new shared file
// (818). A refused answer changes nothing; a refused transfer or removal is
// told to the user.
class GroupMembershipHandler
{
public:
    explicit GroupMembershipHandler(ChatManager *chat);

    void handleCreated(Packet *reply);
    void handleMembers(Packet *reply, Packet *request, bool added);
    void handleOwner(Packet *reply, Packet *request);
    void handleSharedFile(Packet *notice);

private:
    // Tells the user why the server refused the request.
    void refuse(Packet *reply, Packet *request);

    ChatManager *m_chat;
};

#endif // GROUPMEMBERSHIPHANDLER_H
