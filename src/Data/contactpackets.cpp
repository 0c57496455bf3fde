/*
 * Translates server packets into calls on ContactsManager. Each handler picks the ids and names
 * out of the packet's parameters, whose order differs from one packet to the next, and reads the
 * folder from a named property. No state is kept here besides the manager pointer, and the manager
 * itself decides whether a change is applied at once or waits for a list being loaded.
 */
#include "contactpackets.h"

#include "contactsmanager.h"
#include "Network/packet.h"
#include "Network/fieldbounds.h"

namespace {

// A property as text: UTF-8 up to the first NUL byte.
QString propertyText(const Packet *packet, const char *key)
{
    return QString::fromUtf8(Packet::untilNul(packet->property(QLatin1String(key))));
}

} // namespace

ContactPackets::ContactPackets(ContactsManager *contacts)
    : m_contacts(contacts)
{
}

void ContactPackets::handleList(Packet *packet)
{
    // An empty document is not taken as an empty list: populate would wipe the tree, so the
    // contacts stay as they are.
    if (!packet->document().isEmpty())
        m_contacts->populate(packet->document());
}

void ContactPackets::handleAdded(Packet *packet)
{
    // Ids first, then as many further fields; each field ends with ';'.
    const int half = packet->parameterCount(QLatin1Char(';')) / 2;
    const QString folder = propertyText(packet, "groupid");
    // With four fields half is 2, so field 0 goes with field 2 and field 1 with field 3. An odd
    // last field is left out by the integer division.
    for (int i = 0; i < half; ++i) {
        m_contacts->addUser(folder, packet->parameterAt(i, QLatin1Char(';')),
                            packet->parameterAt(i + half, QLatin1Char(';')));
    }
}

void ContactPackets::handleRemoved(Packet *packet)
{
    const int count = packet->parameterCount(QLatin1Char(';'));
    const QString folder = propertyText(packet, "groupid");
    for (int i = 0; i < count; ++i)
        m_contacts->removeUser(folder, packet->parameterAt(i, QLatin1Char(';')));
}

void ContactPackets::handleCategoryCreated(Packet *packet)
{
    // The name comes first, the id after it.
    m_contacts->createGroup(FieldBounds::line(packet->parameterAt(0), FieldBounds::Name), packet->parameterAt(1));
}

void ContactPackets::handleCategoryRenamed(Packet *packet)
{
    // The id comes first, the new name after it.
    m_contacts->renameGroup(FieldBounds::line(packet->parameterAt(1), FieldBounds::Name), packet->parameterAt(0));
}

void ContactPackets::handleCategoryDeleted(Packet *packet)
{
    m_contacts->removeGroup(packet->parameterAt(0));
}

void ContactPackets::handleMoved(Packet *packet)
{
    const QString from = propertyText(packet, "oldgroupid");
    const QString to = propertyText(packet, "newgroupid");
    for (const QString &userId : packet->parameters(QLatin1Char(';'))) {
        // The removal comes first: were both folders the same, removing after adding could take
        // out the new row.
        m_contacts->removeUser(from, userId);
        m_contacts->addUser(to, userId, QString());
    }
}

// The reply carries the user id, while the folder is known only from the request it answers.
void ContactPackets::handleRemovedFromFolder(Packet *packet, Packet *request)
{
    if (request)
        m_contacts->removeUser(propertyText(request, "groupid"), packet->parameterAt(0));
}

void ContactPackets::handleInviteResult(Packet *packet)
{
    if (packet->parameterAt(0) == QLatin1String("220"))
        return;
    // Someone already among the contacts moves to the category of the answer.
    if (propertyText(packet, "replystatus") == QLatin1String("0"))
        m_contacts->placeUser(propertyText(packet, "invitedgroupid"), packet->parameterAt(1));
}

void ContactPackets::handleFriendVerify(Packet *packet)
{
    const QString event = packet->parameterAt(0);
    if (event == QLatin1String("NIVR") || event == QLatin1String("PIVR")) {
        // These two events carry the user id as the third parameter, and only a status of "0"
        // files the user.
        if (propertyText(packet, "replystatus") == QLatin1String("0"))
            m_contacts->placeUser(propertyText(packet, "groupid"), packet->parameterAt(2));
    } else if (event == QLatin1String("NREM")) {
        // This event names no folder, so the user map decides which row goes.
        m_contacts->removeUser(packet->parameterAt(1));
    }
}
