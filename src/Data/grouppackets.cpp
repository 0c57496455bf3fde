/*
 * Turns group packets into calls on the registry, whose virtual methods make the list changes, or
 * into direct writes on a group's shared record followed by updateData(). Positional parameters
 * carry ids and names, while named properties carry texts such as a description or a notice.
 * Writes to the record of an unknown group are dropped, as the lookup never inserts one. Handlers
 * that are given a request end in handleEdited(), after the local change has been passed on.
 */
#include "grouppackets.h"

#include "basemodel.h"
#include "groupdata.h"
#include "groupeditanswer.h"
#include "groupregistry.h"
#include "recentmanager.h"
#include "Network/fieldbounds.h"
#include "Network/packet.h"

namespace {

// A property or body as text: UTF-8 up to the first NUL byte.
QString textOf(const QByteArray &bytes)
{
    return QString::fromUtf8(Packet::untilNul(bytes));
}

QString propertyText(const Packet *packet, const char *key)
{
    return textOf(packet->property(QLatin1String(key)));
}

// The group's picture path, empty when there is none or it is past its bound.
QString picturePath(const Packet *packet)
{
    const QString path = propertyText(packet, "pic");
    // A path past the bound reads the same as none, so callers need one isEmpty() check and skip
    // the picture update in both cases.
    return FieldBounds::picturePathFits(path) ? path : QString();
}

} // namespace

GroupPackets::GroupPackets(GroupRegistry *groups, RecentManager *recent, CommonSocket &socket)
    : m_groups(groups)
    , m_recent(recent)
    , m_socket(socket)
{
}

void GroupPackets::handleList(Packet *packet)
{
    if (packet->document().isEmpty())
        return;
    // The conversations read the groups' records once they are in.
    RecentManager *recent = m_recent;
    // The callback may run turns after this handler has returned, so it holds its own copy of the
    // pointer and takes nothing from the packet.
    m_groups->populateGroupModel(packet->document(), [recent] {
        recent->readSettings();
        recent->groupsListed();
    });
}

void GroupPackets::handleGone(Packet *packet, Packet *request)
{
    m_groups->deleteGroup(packet->parameterAt(0));
    m_recent->closeChat(RecentManager::Group, packet->parameterAt(0));
    handleEdited(packet, request);
}

void GroupPackets::handleRenamed(Packet *packet, Packet *request)
{
    // Renamed first, so what waits for the answer settles after the list has been told.
    m_groups->setGroupName(packet->parameterAt(0), packet->parameterAt(1));
    handleEdited(packet, request);
}

void GroupPackets::handleEdited(Packet *packet, Packet *request)
{
    GroupEditAnswer::settle(m_socket, *packet, request);
}

void GroupPackets::handleInfo(Packet *packet)
{
    const QString id = packet->parameterAt(0);
    const QString picture = picturePath(packet);
    if (!picture.isEmpty())
        m_groups->updatePixmap(id, picture);
    GroupData *group = m_groups->groupData(id);
    if (!group)
        return;
    // A short reply reads its missing fields as empty, that is 0.
    group->setMemberCount(packet->parameterAt(6).toInt(), true, true);
    group->setSecondNumber(packet->parameterAt(4).toInt());
    const QString description = propertyText(packet, "desc");
    // An info reply with no description leaves the known one in place; handleNotice(), by
    // contrast, stores an empty notice over the old one.
    if (!description.isEmpty())
        group->setDescription(description);
    group->updateData({DetailsChangedRole});
}

void GroupPackets::handleNotice(Packet *packet)
{
    if (GroupData *group = m_groups->groupData(packet->parameterAt(0))) {
        group->setNotice(propertyText(packet, "notice"));
        group->updateData({NoteRole});
    }
}

void GroupPackets::handleEvent(Packet *packet)
{
    const QString event = packet->parameterAt(0);
    const QString id = packet->parameterAt(1);
    if (event == QLatin1String("EGF") || event == QLatin1String("NRA")) {
        m_groups->deleteGroup(id);
    } else if (event == QLatin1String("EGC") || event == QLatin1String("NUA")) {
        // An empty type text becomes 0 through toInt(), so the new entry is then added as a plain
        // group.
        m_groups->addGroup(id, packet->parameterAt(2), packet->parameterAt(3), packet->parameterAt(4),
                           packet->parameterAt(5), packet->parameterAt(6), propertyText(packet, "desc"),
                           propertyText(packet, "type").toInt());
    } else if (event == QLatin1String("EGT")) {
        if (GroupData *group = m_groups->groupData(id)) {
            group->setOwnerId(packet->parameterAt(3));
            group->setOwnerSiteId(packet->parameterAt(4));
            group->setOwnerName(packet->parameterAt(5));
        }
    } else if (event == QLatin1String("EGM")) {
        if (GroupData *group = m_groups->groupData(id)) {
            const QString picture = picturePath(packet);
            if (!picture.isEmpty())
                m_groups->updatePixmap(id, picture);
            group->setName(packet->parameterAt(2));
            group->updateData({0});
        }
    }
}
