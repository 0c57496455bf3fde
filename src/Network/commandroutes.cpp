#include "commandroutes.h"

#include "packet.h"

#include <algorithm>
#include <iterator>

namespace CommandRoutes {

namespace {

using A = Arrival;
using H = Handler;

// By command number; a command's rows with a first parameter come before its
// general row. Not listed: dropped, handled by nobody.
constexpr Route Routes[] = {
    {Command::Login, nullptr, A::LoginReply, {H::SessionLogin}},
    {Command::LogOutMobile, nullptr, A::Release, {}},
    {Command::GetOrganization, nullptr, A::Reply, {H::Directory}},
    {Command::GetOrganizationUsers, nullptr, A::Reply, {H::Directory}},
    {Command::GetUserInfo, nullptr, A::UserInfoReply, {H::Directory}},
    {Command::SetUserInfo, nullptr, A::Reply, {H::Directory}},
    {Command::ChangePassword, nullptr, A::PasswordReply, {H::Directory}},
    {Command::GetUserConfig, nullptr, A::Reply, {H::UserConfig}},
    {Command::SetUserConfig, nullptr, A::Reply, {H::UserConfigSaved}},
    {Command::GetPlugins, nullptr, A::Reply, {H::WebPlugins}},
    {Command::GetBrands, nullptr, A::Reply, {H::Directory}},
    {Command::GetFaces, nullptr, A::Reply, {H::Chat}},
    {Command::CreateFace, nullptr, A::Reply, {H::Chat}},
    {Command::DeleteFace, nullptr, A::Reply, {H::Chat}},
    {Command::GroupList, nullptr, A::Reply, {H::GroupList}},
    {Command::GroupCreate, nullptr, A::CreateReply, {H::Directory, H::Chat}},
    {Command::GroupExit, nullptr, A::Reply, {H::Directory}},
    {Command::GroupRename, nullptr, A::Reply, {H::Directory}},
    {Command::GroupDelete, nullptr, A::Reply, {H::Directory}},
    {Command::GroupInfo, nullptr, A::Reply, {H::Directory}},
    {Command::GroupSetInfo, nullptr, A::Reply, {}},
    {Command::GroupSetOwner, nullptr, A::Reply, {H::Directory, H::Chat}},
    {Command::GroupSetManagers, nullptr, A::Reply, {H::Directory}},
    {Command::GroupSetPicture, nullptr, A::Reply, {}},
    {Command::GroupSetNotice, nullptr, A::Reply, {H::Directory}},
    {Command::GroupNotice, nullptr, A::Reply, {H::Directory}},
    {Command::GroupMembers, nullptr, A::Reply, {H::Chat}},
    {Command::GroupInvite, nullptr, A::Reply, {H::Chat}},
    {Command::GroupRemove, nullptr, A::Reply, {H::Chat}},
    {Command::GroupSend, nullptr, A::Reply, {H::Chat}},
    {Command::GroupFetch, nullptr, A::Reply, {H::Chat}},
    {Command::GroupAcknowledge, nullptr, A::Release, {}},
    {Command::GroupCard, nullptr, A::Reply, {H::Chat}},
    {Command::ContactList, nullptr, A::Reply, {H::Directory, H::AskGroupList}},
    {Command::ContactAdd, nullptr, A::Reply, {H::Directory}},
    {Command::ContactRemove, nullptr, A::Reply, {H::Directory}},
    {Command::CategoryCreate, nullptr, A::Reply, {H::Directory}},
    {Command::CategoryRename, nullptr, A::Reply, {H::Directory}},
    {Command::CategoryDelete, nullptr, A::Reply, {H::Directory}},
    {Command::ContactMove, nullptr, A::Reply, {H::Directory}},
    {Command::FriendInvite, nullptr, A::Release, {}},
    {Command::FriendAnswer, nullptr, A::Reply, {H::Chat, H::Directory}},
    {Command::ContactRemoveNamed, nullptr, A::Reply, {H::Directory}},
    {Command::OfflineFiles, nullptr, A::Reply, {H::Directory}},
    {Command::MessageSend, nullptr, A::MessageReply, {H::Chat}},
    {Command::MessageFetch, nullptr, A::MessageReply, {H::Chat}},
    {Command::MessageMarkRead, nullptr, A::Reply, {H::Directory}},
    {Command::MessageAcknowledge, nullptr, A::Release, {H::Directory}},
    {Command::BulkSend, nullptr, A::Reply, {H::Chat}},
    {Command::BulkReaders, nullptr, A::Reply, {H::Chat}},
    {Command::FavouriteAdd, nullptr, A::Reply, {H::Chat}},
    {Command::FavouriteList, nullptr, A::Reply, {H::Chat}},
    {Command::FavouriteDelete, nullptr, A::Reply, {H::Chat}},
    {Command::Withdraw, nullptr, A::Reply, {H::Chat}},
    {Command::QueryPresence, nullptr, A::Release, {}},
    {Command::ChangeStatus, nullptr, A::Reply, {H::SessionStatus}},
    {Command::UserStateOnce, nullptr, A::Release, {}},
    {Command::MessageNotice, nullptr, A::Push, {H::Chat}},
    {Command::ReadReceipt, nullptr, A::Push, {H::Chat}},
    {Command::PresenceChanged, nullptr, A::Push, {H::Directory}},
    // A disbanded group: the chat engine writes its tip while the directory
    // still holds the group; any other event reaches the directory first, so
    // the tip finds the group as it is now.
    {Command::GroupEvent, "EGF", A::Push, {H::Chat, H::Directory}},
    {Command::GroupEvent, nullptr, A::Push, {H::Directory, H::Chat}},
    {Command::GroupMessageNotice, nullptr, A::Push, {H::Chat}},
    {Command::PeerTyping, nullptr, A::Push, {H::Chat}},
    {Command::UserModified, nullptr, A::Push, {H::Directory}},
    {Command::LoggedInElsewhere, nullptr, A::Push, {H::SessionElsewhere}},
    {Command::ReadElsewhere, nullptr, A::Push, {H::Chat}},
    {Command::GroupReadElsewhere, nullptr, A::Push, {H::Chat}},
    {Command::SyncState, nullptr, A::SyncReply, {H::SyncState}},
    {Command::UserList, nullptr, A::Push, {H::UserList}},
    {Command::PresenceDocument, nullptr, A::Push, {H::Directory}},
    {Command::SharedFile, nullptr, A::Push, {H::WebSharedFile, H::Chat}},
    {Command::Verification, nullptr, A::Push, {H::Chat, H::Directory}},
    {Command::WithdrawalNotice, nullptr, A::Push, {H::Chat}},
    {Command::ServerNotice, nullptr, A::Push, {H::Directory}},
};

constexpr bool inOrder()
{
    for (std::size_t i = 1; i < std::size(Routes); ++i) {
        const quint16 before = commandNumber(Routes[i - 1].command);
        const quint16 after = commandNumber(Routes[i].command);
        if (before > after || (before == after && !Routes[i - 1].firstParameter))
            return false;
    }
    return true;
}
static_assert(inOrder(), "routes must be sorted by command, conditional rows first");

constexpr Route Unrouted = {Command(0), nullptr, A::Ignore, {}};

} // namespace

const Route &route(const Packet &packet)
{
    const quint16 command = packet.command();
    auto row = std::lower_bound(std::begin(Routes), std::end(Routes), command,
                                [](const Route &r, quint16 c) { return commandNumber(r.command) < c; });
    if (row == std::end(Routes) || commandNumber(row->command) != command)
        return Unrouted;
    if (!row->firstParameter)
        return *row;
    // Only the few commands with conditional rows pay for reading it.
    const QString first = packet.parameterAt(0);
    for (; row != std::end(Routes) && commandNumber(row->command) == command; ++row) {
        if (!row->firstParameter || first == QLatin1String(row->firstParameter))
            return *row;
    }
    return Unrouted;
}

} // namespace CommandRoutes
