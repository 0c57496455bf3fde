#ifndef CONTACTPACKETS_H
#define CONTACTPACKETS_H

class ContactsManager;
class Packet;

// Applies what the server says about the contact folders to the contacts
// manager: the list, folders made, renamed and removed, members added,
// moved and removed, friend answers and verification events.
class ContactPackets
{
public:
    explicit ContactPackets(ContactsManager *contacts);

    // False when the packet is not about contacts. request is what the
    // packet answers, null for a push.
    bool handle(Packet *packet, Packet *request);
    void handleInviteResult(Packet *packet);
    void handleFriendVerify(Packet *packet);

private:
    ContactsManager *m_contacts;
};

#endif // CONTACTPACKETS_H
