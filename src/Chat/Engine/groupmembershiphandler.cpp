/*
 * Applies the outcome of the user's own group requests, and the notice of an uploaded file, to the
 * group's record, its page, the conversation list and the history. For a new owner or changed
 * members the new values are read from the request, while the reply tells whether it was taken. A
 * refusal returns before any record is touched. Where both are updated, the record comes before
 * the page, so a page reading it back finds the new state.
 */
#include "groupmembershiphandler.h"

#include "Chat/Engine/chatcontext.h"
#include "Chat/Engine/chatlog.h"
#include "Chat/Engine/chatmanager.h"
#include "Chat/Engine/groupeventhandler.h"
#include "Chat/Engine/groupevents.h"
#include "Chat/Engine/packettext.h"
#include "Network/commonsocket.h"
#include "Network/fieldbounds.h"

#include <QDebug>

namespace {

// A server refusal carries the error flag and its code in parameter 0.
bool refused(const Packet *reply)
{
    return reply->errorFlag() != 0;
}

} // namespace

GroupMembershipHandler::GroupMembershipHandler(ChatManager *chat)
    : m_chat(chat)
{
}

void GroupMembershipHandler::handleCreated(Packet *reply)
{
    // The new group's id is in parameter 2; without it there is no chat to switch to, so an empty
    // id ends here like a refusal.
    const QString groupId = reply->parameterAt(2);
    if (refused(reply) || groupId.isEmpty())
        return;
    m_chat->setCurrentChat(BaseNode::Group, groupId);
}

void GroupMembershipHandler::refuse(Packet *reply, Packet *request)
{
    // The request names the group and the reply gives the reason: parameter 0 of a refusal is the
    // error code, not a group id.
    emit m_chat->sgnGroupRequestRefused(request->parameterAt(0).toUpper(),
                                        CommonSocket::getErrorString(reply->parameterAt(0).toInt()));
}

void GroupMembershipHandler::handleOwner(Packet *reply, Packet *request)
{
    // The new owner's id and names are in the request alone, so an answer without one cannot be
    // applied.
    if (!request)
        return;
    if (refused(reply))
        return refuse(reply, request);
    const QString groupId = request->parameterAt(0).toUpper();
    const QString ownerId = PacketText::property(request, "owid");
    if (GroupData *record = m_chat->context().group(groupId)) {
        record->setOwnerId(ownerId);
        record->setOwnerName(PacketText::property(request, "owname"));
        record->setOwnerSiteId(PacketText::property(request, "owssid"));
    }
    // Told even without a record, since both ids come from the request.
    if (GroupEvents *host = m_chat->groupEvents())
        host->groupOwnerChanged(groupId, ownerId);
}

void GroupMembershipHandler::handleMembers(Packet *reply, Packet *request, bool added)
{
    if (!request)
        return;
    if (refused(reply)) {
        if (!added)
            refuse(reply, request);
        return;
    }
    const QString groupId = reply->parameterAt(0);
    GroupData *record = m_chat->context().group(groupId);
    if (!record)
        return;
    // An entry counts as one member: "u1;n1|u2;n2" gives two entries, so 2 is passed on as the
    // change. A list longer than MaxMembers is cut before it is counted.
    const QStringList entries = GroupEventHandler::memberList(PacketText::property(request, "ssid1_userinfos"));
    record->setMemberCount(entries.size(), added, false);

    GroupEvents *host = m_chat->groupEvents();
    if (!host)
        return;
    if (added)
        host->groupMembersAdded(groupId, record->kind(), entries);
    else
        host->groupMembersRemoved(groupId, record->kind(), entries);
}

void GroupMembershipHandler::handleSharedFile(Packet *notice)
{
    if (notice->parameterAt(1) != QLatin1String("group")) {
        // Its names and texts are the users'; the kind is enough.
        qCDebug(lcChat) << "shared file notice of another kind:" << notice->parameterAt(1);
        return;
    }
    const QString groupId = notice->parameterAt(2);
    const QString uploaderId = notice->parameterAt(6);
    const QString uploaderName = FieldBounds::line(notice->parameterAt(7), FieldBounds::Name);
    const QDateTime time = m_chat->now();
    GroupData *record = m_chat->context().group(groupId);
    if (!record || notice->parameterAt(4).toInt() != 0 || uploaderId == m_chat->ownUserId())
        return;

    const QString tip = ChatManager::tr("%1 upload new file,Please go to group sharing!").arg(uploaderName);
    if (GroupEvents *host = m_chat->groupEvents())
        host->groupTip(groupId, time, tip);
    // Runs before the history row is written because its result decides the row's state: 0 stores
    // ReadElsewhere, anything else Unread.
    const int counted = m_chat->context().recent().updateItem(time, RecentManager::Group, QString(), groupId, tip, 1);
    m_chat->addGroupLog(groupId, record->name(), QString(), time, tip, tip, false,
                        counted ? ChatManager::Unread : ChatManager::ReadElsewhere, QString(), QString(), 0, 0, 0);
}
