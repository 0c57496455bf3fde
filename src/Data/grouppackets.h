#ifndef GROUPPACKETS_H
#define GROUPPACKETS_H

class CommonSocket;
class GroupRegistry;
class Packet;
class RecentManager;

// Applies what the server says about groups to the group list: the list
// itself, groups left, deleted and renamed, their details, notices and the
// group events (made, dissolved, handed over, changed). A group that goes
// also leaves the conversation list. An answer to a change the user asked
// for then settles what waits for it (GroupEditAnswer).
class GroupPackets
{
public:
    GroupPackets(GroupRegistry *groups, RecentManager *recent, CommonSocket &socket);

    void handleList(Packet *packet);
    // The user left the group, or it was dissolved.
    void handleGone(Packet *packet, Packet *request);
    void handleRenamed(Packet *packet, Packet *request);
    // An answer to a change the group list does not show.
    void handleEdited(Packet *packet, Packet *request);
    void handleInfo(Packet *packet);
    void handleNotice(Packet *packet);
    void handleEvent(Packet *packet);

private:
    GroupRegistry *m_groups;
    RecentManager *m_recent;
    CommonSocket &m_socket;
};

#endif // GROUPPACKETS_H
