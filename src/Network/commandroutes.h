#ifndef COMMANDROUTES_H
#define COMMANDROUTES_H

#include "command.h"
#include "packet.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <type_traits>

// The one table of where a packet of the message server goes: what the
// connection does with it on arrival, then which handlers take it and in
// which order.
namespace CommandRoutes {

// What the connection does with a received packet.
enum class Arrival : quint8 {
    Ignore,        // dropped (also every command not listed)
    Reply,         // handed on with the request it answers; dropped when none is held
    Release,       // its request is let go; nobody waits for the answer
    Push,          // handed on without a request
    // Replies the connection reads itself before handing them on:
    LoginReply,    // a refusal fails the login, an answer releases what waited for it
    UserInfoReply, // "resend" answers are dropped; unasked ones only with a body
    PasswordReply, // told through its own signal, never handed on
    SyncReply,     // handed on without the request
    MessageReply,  // a "resend" answer sends the request again, a few times
    CreateReply,   // takes the description from the request
};

// ROUTE(command, first parameter, arrival, handler, handler), by command
// number. A row with a first parameter holds only for packets whose first
// parameter is that text and comes before the command's general row. Not
// listed: dropped, handled by nobody. The answers to the group changes a
// user asks for (exit, rename, delete, details, picture, notice, administrators,
// invitation, card) reach GroupPackets, which settles what waits for them;
// those a group event tells back reach the chat engine as well, which then
// knows that event as the user's own.
//
// A handler names the part and its function there, in the order they take
// the packet: SESSION (SessionController), WEB (WebApplicationService), CHAT
// (ChatManager), DIRECTORY (DataManager) with its GROUPS (GroupPackets) and
// CONTACTS (ContactPackets), DISPATCHER (PacketDispatcher); NOBODY fills an
// empty place. BEHIND(handler) is reached through the handler before it,
// which hands the packet on itself. A row with no handler is taken by
// nobody beyond the connection. Whoever reads the table defines these
// for what it needs and leaves the rest out.
// clang-format off
#define VEL_COMMAND_ROUTES(ROUTE) \
    ROUTE(Login, nullptr, LoginReply, SESSION(handleLoginPacket), BEHIND(DIRECTORY(handleOwnLogin))) \
    ROUTE(LogOutMobile, nullptr, Release, NOBODY, NOBODY) \
    ROUTE(Typing, nullptr, Release, NOBODY, NOBODY) \
    ROUTE(GetOrganization, nullptr, Reply, NOBODY, NOBODY) \
    ROUTE(GetOrganizationUsers, nullptr, Reply, DISPATCHER(handleUsersAnswer), NOBODY) \
    ROUTE(GetUserInfo, nullptr, UserInfoReply, DIRECTORY(handleGetUserInfoPacket), NOBODY) \
    ROUTE(SetUserInfo, nullptr, Reply, DIRECTORY(handleOrgSetORGUserInfoPacket), NOBODY) \
    ROUTE(ChangePassword, nullptr, PasswordReply, NOBODY, NOBODY) \
    ROUTE(GetUserConfig, nullptr, Reply, DISPATCHER(handleGetUserConfigPacket), NOBODY) \
    ROUTE(SetUserConfig, nullptr, Reply, DISPATCHER(handleSetUserConfigPacket), NOBODY) \
    ROUTE(GetPlugins, nullptr, Reply, WEB(handleCmdGetPlugins), NOBODY) \
    ROUTE(GetBrands, nullptr, Reply, NOBODY, NOBODY) \
    ROUTE(GetFaces, nullptr, Reply, CHAT(handleGetCustomExpressionPacket), NOBODY) \
    ROUTE(CreateFace, nullptr, Reply, CHAT(handleCreateCustomExpressionPacket), NOBODY) \
    ROUTE(DeleteFace, nullptr, Reply, CHAT(handleDeleteCustomExpressionPacket), NOBODY) \
    /* The dispatcher's handler also ends the chat engine's wait for the list. */ \
    ROUTE(GroupList, nullptr, Reply, DISPATCHER(handleGroupListPacket), BEHIND(GROUPS(handleList))) \
    ROUTE(GroupCreate, nullptr, CreateReply, DIRECTORY(handleGroupCreatePacket), CHAT(handleGroupCreatePacket)) \
    ROUTE(GroupExit, nullptr, Reply, GROUPS(handleGone), NOBODY) \
    ROUTE(GroupRename, nullptr, Reply, GROUPS(handleRenamed), CHAT(groupChangeAnswered)) \
    ROUTE(GroupDelete, nullptr, Reply, GROUPS(handleGone), CHAT(groupChangeAnswered)) \
    ROUTE(GroupInfo, nullptr, Reply, DIRECTORY(handleGetGroupInfoPacket), NOBODY) \
    ROUTE(GroupSetInfo, nullptr, Reply, GROUPS(handleEdited), CHAT(groupChangeAnswered)) \
    ROUTE(GroupSetOwner, nullptr, Reply, CHAT(handleGroupSetOwnerPacket), NOBODY) \
    ROUTE(GroupSetManagers, nullptr, Reply, GROUPS(handleEdited), CHAT(groupChangeAnswered)) \
    ROUTE(GroupSetPicture, nullptr, Reply, GROUPS(handleEdited), CHAT(groupChangeAnswered)) \
    ROUTE(GroupSetNotice, nullptr, Reply, GROUPS(handleEdited), CHAT(groupChangeAnswered)) \
    ROUTE(GroupNotice, nullptr, Reply, DIRECTORY(handleGetGroupNoticePacket), CHAT(groupNoticeAnswered)) \
    ROUTE(GroupMembers, nullptr, Reply, CHAT(handleGroupListUserPacket), NOBODY) \
    ROUTE(GroupInvite, nullptr, Reply, CHAT(handleGroupInviteUserPacket), GROUPS(handleEdited)) \
    ROUTE(GroupRemove, nullptr, Reply, CHAT(handleGroupRemoveUser), NOBODY) \
    ROUTE(GroupSend, nullptr, Reply, CHAT(handleGroupSendMsgPacket), NOBODY) \
    ROUTE(GroupFetch, nullptr, Reply, CHAT(handleGroupReadMsgPacket), NOBODY) \
    ROUTE(GroupAcknowledge, nullptr, Release, NOBODY, NOBODY) \
    ROUTE(GroupCard, nullptr, Reply, CHAT(groupCardChanged), GROUPS(handleEdited)) \
    /* After the contacts, the groups are asked for. */ \
    ROUTE(ContactList, nullptr, Reply, CONTACTS(handleList), DISPATCHER(askForGroups)) \
    ROUTE(ContactAdd, nullptr, Reply, CONTACTS(handleAdded), NOBODY) \
    ROUTE(ContactRemove, nullptr, Reply, CONTACTS(handleRemoved), NOBODY) \
    ROUTE(CategoryCreate, nullptr, Reply, CONTACTS(handleCategoryCreated), NOBODY) \
    ROUTE(CategoryRename, nullptr, Reply, CONTACTS(handleCategoryRenamed), NOBODY) \
    ROUTE(CategoryDelete, nullptr, Reply, CONTACTS(handleCategoryDeleted), NOBODY) \
    ROUTE(ContactMove, nullptr, Reply, CONTACTS(handleMoved), NOBODY) \
    ROUTE(FriendInvite, nullptr, Release, NOBODY, NOBODY) \
    ROUTE(FriendAnswer, nullptr, Reply, CHAT(handleInviteResult), DIRECTORY(handleInviteResult)) \
    ROUTE(ContactRemoveNamed, nullptr, Reply, CONTACTS(handleRemovedFromFolder), NOBODY) \
    ROUTE(OfflineFiles, nullptr, Reply, NOBODY, NOBODY) \
    ROUTE(MessageSend, nullptr, MessageReply, CHAT(handleMsgSendMsgPacket), NOBODY) \
    ROUTE(MessageFetch, nullptr, MessageReply, CHAT(handleFetchAnswer), NOBODY) \
    ROUTE(MessageMarkRead, nullptr, Reply, NOBODY, NOBODY) \
    ROUTE(MessageAcknowledge, nullptr, Release, NOBODY, NOBODY) \
    ROUTE(BulkSend, nullptr, Reply, CHAT(handleMassMsgPacket), NOBODY) \
    ROUTE(BulkReaders, nullptr, Reply, CHAT(handleGetMassListPacket), NOBODY) \
    ROUTE(FavouriteAdd, nullptr, Reply, CHAT(handleCollectMsgPacket), NOBODY) \
    ROUTE(FavouriteList, nullptr, Reply, CHAT(handleGetCollectionMsgListPacket), NOBODY) \
    ROUTE(FavouriteDelete, nullptr, Reply, CHAT(handleDeleteCollectionMsgPacket), NOBODY) \
    ROUTE(Withdraw, nullptr, Reply, CHAT(handleWithdrawPacket), NOBODY) \
    ROUTE(QueryPresence, nullptr, Release, NOBODY, NOBODY) \
    ROUTE(ChangeStatus, nullptr, Reply, SESSION(handleChangeStatusPacket), NOBODY) \
    ROUTE(UserStateOnce, nullptr, Release, NOBODY, NOBODY) \
    ROUTE(MessageNotice, nullptr, Push, CHAT(handleNteMsgPacket), NOBODY) \
    ROUTE(ReadReceipt, nullptr, Push, CHAT(handleMagSetReaded), NOBODY) \
    ROUTE(PresenceChanged, nullptr, Push, DIRECTORY(handle0x0322Packet), NOBODY) \
    /* A disbanded group: the chat engine writes its tip while the directory \
       still holds the group; any other event reaches the directory first, \
       so the tip finds the group as it is now. */ \
    ROUTE(GroupEvent, "EGF", Push, CHAT(handle0x0323Packet), DIRECTORY(handle0x0323Packet)) \
    ROUTE(GroupEvent, nullptr, Push, DIRECTORY(handle0x0323Packet), CHAT(handle0x0323Packet)) \
    ROUTE(GroupMessageNotice, nullptr, Push, CHAT(handle0x0324Packet), NOBODY) \
    ROUTE(PeerTyping, nullptr, Push, CHAT(peerTyping), NOBODY) \
    ROUTE(UserModified, nullptr, Push, DIRECTORY(handleUserModify), NOBODY) \
    ROUTE(LoggedInElsewhere, nullptr, Push, SESSION(handleLoggedInElsewherePacket), NOBODY) \
    ROUTE(ReadElsewhere, nullptr, Push, CHAT(handleMultiDevcOpmsgPacket), NOBODY) \
    ROUTE(GroupReadElsewhere, nullptr, Push, CHAT(handleMultiDevcOpGroupmsgPacket), NOBODY) \
    ROUTE(SyncState, nullptr, SyncReply, DISPATCHER(handleSyncStatePacket), BEHIND(DIRECTORY(handleOrgSync))) \
    ROUTE(UserList, nullptr, Push, DISPATCHER(handleUserListPacket), BEHIND(DIRECTORY(handle0x0330Packet))) \
    ROUTE(PresenceDocument, nullptr, Push, DIRECTORY(handleOnLineStatePacket), NOBODY) \
    ROUTE(SharedFile, nullptr, Push, WEB(handle0x0332Fpacket), CHAT(handle0x0332Fpacket)) \
    ROUTE(Verification, nullptr, Push, CHAT(handleFriendVerifyPacket), DIRECTORY(handleFriendVerifyPacket)) \
    ROUTE(WithdrawalNotice, nullptr, Push, CHAT(handle0x0334Packet), NOBODY) \
    ROUTE(ServerNotice, nullptr, Push, NOBODY, NOBODY)
// clang-format on

// One reader's rows of the table: the handlers it takes, null where
// another part takes the packet.
template <class Part>
struct Targets
{
    Command command;
    const char *firstParameter;
    std::array<void (*)(Part &, Packet *, Packet *), 2> handlers;
};

// The connection's rows: what it does on arrival.
struct Route
{
    Command command;
    const char *firstParameter;
    Arrival arrival;
};

// The row of a packet among rows in the table's order; null for a command
// the rows do not hold.
template <class Row, std::size_t N>
const Row *find(const Row (&rows)[N], const Packet &packet)
{
    const quint16 command = packet.command();
    const Row *row = std::lower_bound(std::begin(rows), std::end(rows), command,
                                      [](const Row &r, quint16 c) { return commandNumber(r.command) < c; });
    if (row == std::end(rows) || commandNumber(row->command) != command)
        return nullptr;
    if (!row->firstParameter)
        return row;
    // Only the few commands with conditional rows pay for reading it.
    const QString first = packet.parameterAt(0);
    for (; row != std::end(rows) && commandNumber(row->command) == command; ++row) {
        if (!row->firstParameter || first == QLatin1String(row->firstParameter))
            return row;
    }
    return nullptr;
}

// Hands a packet to a reader's handlers in the row's order.
template <class Part, std::size_t N>
void deliver(const Targets<Part> (&rows)[N], Part &part, Packet *packet, Packet *request)
{
    if (const Targets<Part> *row = find(rows, *packet)) {
        for (auto handler : row->handlers) {
            if (handler)
                handler(part, packet, request);
        }
    }
}

template <class>
struct PartOf;
template <class Result, class Part, class... Arguments>
struct PartOf<Result (Part::*)(Arguments...)>
{
    using Type = Part;
};

// Calls a handler with as much as it takes: the packet and its request,
// the packet, or nothing.
template <auto Handler>
void call(typename PartOf<decltype(Handler)>::Type &part, Packet *packet, Packet *request)
{
    using Part = typename PartOf<decltype(Handler)>::Type;
    if constexpr (std::is_invocable_v<decltype(Handler), Part &, Packet *, Packet *>)
        (part.*Handler)(packet, request);
    else if constexpr (std::is_invocable_v<decltype(Handler), Part &, Packet *>)
        (part.*Handler)(packet);
    else
        (part.*Handler)();
}

// The route of a packet; one of an unknown command is ignored.
const Route &route(const Packet &packet);

} // namespace CommandRoutes

#endif // COMMANDROUTES_H
