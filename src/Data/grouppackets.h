#ifndef GROUPPACKETS_H
#define GROUPPACKETS_H

class GroupRegistry;
class Packet;
class RecentManager;

// Applies what the server says about groups to the group list: the list
// itself, groups left, deleted and renamed, their details, notices and the
// group events (made, dissolved, handed over, changed). A group that goes
// also leaves the conversation list.
class GroupPackets
{
public:
    GroupPackets(GroupRegistry *groups, RecentManager *recent);

    void handleList(Packet *packet);
    // The user left the group, or it was dissolved.
    void handleGone(Packet *packet);
    void handleRenamed(Packet *packet);
    void handleInfo(Packet *packet);
    void handleNotice(Packet *packet);
    void handleEvent(Packet *packet);

private:
    GroupRegistry *m_groups;
    RecentManager *m_recent;
};

#endif // GROUPPACKETS_H
