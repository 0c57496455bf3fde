/*
 * Names the message server's command numbers, which packets carry and the route table is sorted
 * by. The groups follow subject, not number, so the order here does not matter to the lookup, but
 * changing a value can put a route row out of order and stop the build at the check in
 * commandroutes.cpp.
 */
#ifndef COMMAND_H
#define COMMAND_H

#include <QtGlobal>

// The commands of the message server, named after what each does. Requests
// and their replies share a number; pushes come unasked.
enum class Command : quint16 {
    // Session
    Login = 8,
    // Relogin, Offline and KeepAlive have no route row, so a received packet with one of these
    // numbers is ignored.
    Relogin = 9,
    Offline = 11,
    LogOutMobile = 12,
    KeepAlive = 114,
    Typing = 128,
    ChangeStatus = 769,
    UserStateOnce = 772,

    // Directory, profile and configuration
    GetOrganization = 200,
    GetOrganizationUsers = 203,
    GetUserInfo = 205,
    SetUserInfo = 206,
    ChangePassword = 209,
    GetUserConfig = 225,
    SetUserConfig = 226,
    GetPlugins = 259,
    GetBrands = 260,
    QueryPresence = 768,
    SyncState = 815,

    // Custom emoticons
    GetFaces = 261,
    CreateFace = 262,
    DeleteFace = 263,

    // Groups and discussions
    GroupList = 400,
    GroupCreate = 401,
    GroupExit = 402,
    GroupRename = 403,
    GroupDelete = 404,
    GroupInfo = 405,
    GroupSetInfo = 406,
    GroupSetOwner = 407,
    GroupSetManagers = 409,
    GroupSetPicture = 410,
    GroupShield = 411,
    GroupShieldList = 412,
    GroupSetNotice = 413,
    GroupNotice = 414,
    GroupMembers = 416,
    GroupInvite = 417,
    GroupRemove = 418,
    GroupSend = 419,
    GroupFetch = 420,
    GroupMarkRead = 448,
    GroupAcknowledge = 449,
    GroupCard = 456,

    // Personal contacts and friend requests
    ContactList = 500,
    ContactAdd = 501,
    ContactRemove = 502,
    CategoryCreate = 503,
    CategoryRename = 504,
    CategoryDelete = 505,
    ContactMove = 506,
    FriendInvite = 507,
    FriendAnswer = 508,
    ContactRemoveNamed = 510,

    // Messages and favourites
    OfflineFiles = 600,
    MessageSend = 601,
    MessageFetch = 602,
    MessageMarkRead = 603,
    MessageAcknowledge = 604,
    BulkSend = 605,
    BulkReaders = 606,
    FavouriteAdd = 610,
    FavouriteList = 611,
    FavouriteDelete = 612,
    Withdraw = 640,

    // Server pushes
    MessageNotice = 800,
    ReadReceipt = 801,
    PresenceChanged = 802,
    // 803 is 0x0323, the number in its handlers' names. It alone has a conditional row, chosen
    // when the first parameter is "EGF".
    GroupEvent = 803,
    GroupMessageNotice = 804,
    PeerTyping = 805,
    UserModified = 807,
    LoggedInElsewhere = 810,
    ReadElsewhere = 811,
    GroupReadElsewhere = 812,
    UserList = 816,
    PresenceDocument = 817,
    SharedFile = 818,
    Verification = 819,
    WithdrawalNotice = 820,
    ServerNotice = 1065,
};

// A scoped enum does not convert by itself; constexpr lets the route table's order be checked
// while compiling.
constexpr quint16 commandNumber(Command command)
{
    return static_cast<quint16>(command);
}

#endif // COMMAND_H
