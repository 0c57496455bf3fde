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

    void handleList(Packet *packet);
    void handleAdded(Packet *packet);
    void handleRemoved(Packet *packet);
    void handleCategoryCreated(Packet *packet);
    void handleCategoryRenamed(Packet *packet);
    void handleCategoryDeleted(Packet *packet);
    void handleMoved(Packet *packet);
    // Takes the folder from the request; one that answers none changes nothing.
    void handleRemovedFromFolder(Packet *packet, Packet *request);
    void handleInviteResult(Packet *packet);
    void handleFriendVerify(Packet *packet);

private:
    ContactsManager *m_contacts;
};

#endif // CONTACTPACKETS_H
