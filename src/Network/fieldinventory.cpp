#include "fieldinventory.h"

#include "fieldbounds.h"

#include <iterator>

namespace FieldInventory {

namespace {

// A key is kept as sent: a cut id would no longer match the server's, and
// none is shown; the packet's frame bounds it. A rich message's body is laid
// out in one pass with its nesting bounded; its length is the frame's. A
// list whose items are the user's own company, contacts, groups, a group's
// members or a bulk message's readers is as long as they are.

#define COMMAND(c) Command::c, nullptr
#define REPLY(r) Command(0), r
using K = Kind;
namespace B = FieldBounds;

// clang-format off
constexpr Field Rows[] = {
    // --- session ---
    {COMMAND(Login), "user id, site id, account key, session values", K::Key, 0, "", ""},
    {COMMAND(Login), "folder names", K::Key, 0, "isSafeFolderName", "SessionController::folderNameProblem"},
    {COMMAND(Login), "display name", K::Line, B::Name, "FieldBounds::Name", "SessionController::handleLoginPacket"},
    {COMMAND(LogOutMobile), "nothing read", K::None, 0, "", ""},
    {COMMAND(ChangePassword), "result code", K::Key, 0, "", ""},
    {COMMAND(ChangeStatus), "state", K::Key, 0, "", ""},
    {COMMAND(UserStateOnce), "nothing read", K::None, 0, "", ""},
    {COMMAND(LoggedInElsewhere), "reason", K::Key, 0, "", ""},
    {COMMAND(QueryPresence), "nothing read", K::None, 0, "", ""},

    // --- directory and profiles ---
    {COMMAND(GetOrganization), "nothing read", K::None, 0, "", ""},
    {COMMAND(GetOrganizationUsers), "nothing read", K::None, 0, "", ""},
    {COMMAND(GetUserInfo), "profile document", K::Nesting, B::Depth, "BoundedXml::setContent", "documentElement"},
    {COMMAND(GetUserInfo), "name", K::Line, B::Name, "BoundedName::name", "ProfileReader::readProfile"},
    {COMMAND(GetUserInfo), "details, signature and picture path", K::Text, B::ProfileDetail, "FieldBounds::ProfileDetail", "ProfileReader::readProfile"},
    {COMMAND(SetUserInfo), "profile document", K::Nesting, B::Depth, "BoundedXml::setContent", "documentElement"},
    {COMMAND(SetUserInfo), "details and signature", K::Text, B::ProfileDetail, "FieldBounds::ProfileDetail", "ProfileReader::applyItems"},
    {COMMAND(SetUserInfo), "picture path", K::Line, B::PicturePath, "FieldBounds::picturePathFits", "ProfileReader::applyItems"},
    {COMMAND(UserModified), "profile document", K::Nesting, B::Depth, "BoundedXml::setContent", "documentElement"},
    {COMMAND(UserModified), "name", K::Line, B::Name, "BoundedName::name", "ProfileReader::readProfile"},
    {COMMAND(UserModified), "details and signature", K::Text, B::ProfileDetail, "FieldBounds::ProfileDetail", "ProfileReader::applyItems"},
    {COMMAND(UserModified), "picture path", K::Line, B::PicturePath, "FieldBounds::picturePathFits", "ProfileReader::applyItems"},
    {COMMAND(GetUserConfig), "the user's settings", K::Text, B::UserConfig, "FieldBounds::UserConfig", "PacketDispatcher::handleGetUserConfigPacket"},
    {COMMAND(SetUserConfig), "result", K::Key, 0, "", ""},
    {COMMAND(SyncState), "departments", K::List, B::Departments, "FieldBounds::Departments", "OrgDocument::setContent"},
    {COMMAND(SyncState), "memberships", K::List, B::People, "FieldBounds::People", "OrgDocument::setContent"},
    {COMMAND(SyncState), "department names", K::Line, B::Name, "BoundedName::name", "OrganizationManager::findOrCreate"},
    {COMMAND(SyncState), "department names, renamed", K::Line, B::Name, "BoundedName::name", "OrganizationManager::parseUO"},
    {COMMAND(SyncState), "member names", K::Line, B::Name, "BoundedName::name", "OrganizationManager::parseAOElement"},
    {COMMAND(SyncState), "department levels", K::Nesting, B::Depth, "MaxDepthLevels", "OrganizationManager::attach"},
    {COMMAND(UserList), "people", K::List, B::People, "FieldBounds::People", "ProfileReader::parseUserList"},
    {COMMAND(UserList), "names", K::Line, B::Name, "BoundedName::name", "ProfileReader::applyUserEntry"},
    {COMMAND(UserList), "spellings", K::Line, B::Spelling, "BoundedName::spelling", "ProfileReader::applyUserEntry"},
    {COMMAND(UserList), "details", K::Text, B::ProfileDetail, "FieldBounds::ProfileDetail", "ProfileReader::applyUserEntry"},
    {COMMAND(UserList), "picture path", K::Line, B::PicturePath, "FieldBounds::picturePathFits", "ProfileReader::applyUserEntry"},
    {COMMAND(PresenceChanged), "person and state", K::Key, 0, "", ""},
    {COMMAND(PresenceDocument), "presence document", K::Nesting, B::Depth, "BoundedXml::setContent", "PresenceTracker::handleDocument"},
    {COMMAND(GetBrands), "nothing read", K::None, 0, "", ""},

    // --- applications and emoticons ---
    {COMMAND(GetPlugins), "application list", K::Nesting, B::Depth, "BoundedXml::setContent", "WebApplicationService::handleCmdGetPlugins"},
    {COMMAND(GetPlugins), "applications", K::List, B::Applications, "FieldBounds::Applications", "WebApplicationService::handleCmdGetPlugins"},
    {COMMAND(GetPlugins), "application name", K::Line, B::Name, "FieldBounds::Name", "WebApplicationService::handleCmdGetPlugins"},
    {COMMAND(GetPlugins), "addresses, icon paths and window keys", K::Line, B::Address, "FieldBounds::Address", "WebApplicationService::handleCmdGetPlugins"},
    {COMMAND(GetFaces), "emoticon list", K::Nesting, B::Depth, "BoundedXml::setContent", "EmoticonSync::handleList"},
    {COMMAND(GetFaces), "emoticons", K::List, B::Emoticons, "FieldBounds::Emoticons", "EmoticonSync::handleList"},
    {COMMAND(CreateFace), "emoticon id and time", K::Key, 0, "", ""},
    {COMMAND(DeleteFace), "emoticon id", K::Key, 0, "", ""},

    // --- groups ---
    {COMMAND(GroupList), "group list", K::Nesting, B::Depth, "BoundedXml::setContent", "GroupManager::populateGroupModel"},
    {COMMAND(GroupList), "groups", K::List, 0, "", ""},
    {COMMAND(GroupList), "group names", K::Line, B::GroupName, "FieldBounds::GroupName", "GroupData::setName"},
    {COMMAND(GroupList), "owner names", K::Line, B::Name, "FieldBounds::Name", "GroupData::setOwnerName"},
    {COMMAND(GroupList), "descriptions", K::Text, B::GroupNotice, "FieldBounds::GroupNotice", "GroupData::setDescription"},
    {COMMAND(GroupCreate), "group id and owner", K::Key, 0, "", ""},
    {COMMAND(GroupCreate), "group name", K::Line, B::GroupName, "FieldBounds::GroupName", "GroupData::setName"},
    {COMMAND(GroupExit), "group id", K::Key, 0, "", ""},
    {COMMAND(GroupRename), "group name", K::Line, B::GroupName, "FieldBounds::GroupName", "GroupData::setName"},
    {COMMAND(GroupDelete), "group id", K::Key, 0, "", ""},
    {COMMAND(GroupInfo), "member count and number", K::Key, 0, "", ""},
    {COMMAND(GroupInfo), "picture path", K::Line, B::PicturePath, "FieldBounds::picturePathFits", "picturePath"},
    {COMMAND(GroupInfo), "description", K::Text, B::GroupNotice, "FieldBounds::GroupNotice", "GroupData::setDescription"},
    {COMMAND(GroupSetInfo), "result code", K::Key, 0, "", ""},
    {COMMAND(GroupSetOwner), "result code", K::Key, 0, "", ""},
    {COMMAND(GroupSetManagers), "result code", K::Key, 0, "", ""},
    {COMMAND(GroupSetPicture), "result code", K::Key, 0, "", ""},
    {COMMAND(GroupSetNotice), "result code", K::Key, 0, "", ""},
    {COMMAND(GroupNotice), "notice", K::Text, B::GroupNotice, "FieldBounds::GroupNotice", "GroupData::setNotice"},
    {COMMAND(GroupMembers), "members", K::List, 0, "", ""},
    {COMMAND(GroupInvite), "result code", K::Key, 0, "", ""},
    {COMMAND(GroupRemove), "result code", K::Key, 0, "", ""},
    {COMMAND(GroupCard), "card name", K::Line, B::Name, "FieldBounds::Name", "ChatManager::groupCardChanged"},
    {COMMAND(GroupEvent), "event, group id and time", K::Key, 0, "", ""},
    {COMMAND(GroupEvent), "group name", K::Line, B::GroupName, "FieldBounds::GroupName", "GroupData::setName"},
    {COMMAND(GroupEvent), "description", K::Text, B::GroupNotice, "FieldBounds::GroupNotice", "GroupData::setDescription"},
    {COMMAND(GroupEvent), "owner name", K::Line, B::Name, "FieldBounds::Name", "GroupData::setOwnerName"},
    {COMMAND(GroupEvent), "picture path", K::Line, B::PicturePath, "FieldBounds::picturePathFits", "picturePath"},
    {COMMAND(GroupEvent), "joiners and leavers", K::List, B::MembersPerEvent, "MaxMembers", "GroupEventHandler::memberList"},
    {COMMAND(GroupEvent), "member's card name", K::Line, B::Name, "FieldBounds::Name", "GroupEventHandler::handle"},
    {COMMAND(GroupAcknowledge), "nothing read", K::None, 0, "", ""},
    {COMMAND(GroupReadElsewhere), "group and message ids", K::Key, 0, "", ""},

    // --- group messages ---
    {COMMAND(GroupSend), "message id and time", K::Key, 0, "", ""},
    {COMMAND(GroupMessageNotice), "ids, time, acknowledgement", K::Key, 0, "", ""},
    {COMMAND(GroupMessageNotice), "subject", K::Line, B::Subject, "FieldBounds::Subject", "GroupMessageReceiver::handleNotice"},
    {COMMAND(GroupMessageNotice), "group name", K::Line, B::GroupName, "FieldBounds::GroupName", "GroupData::setName"},
    {COMMAND(GroupFetch), "ids and time", K::Key, 0, "", ""},
    {COMMAND(GroupFetch), "subject", K::Line, B::Subject, "FieldBounds::Subject", "GroupMessageReceiver::handleAnswer"},
    {COMMAND(GroupFetch), "sender name", K::Line, B::Name, "FieldBounds::Name", "GroupMessageReceiver::handleAnswer"},
    {COMMAND(GroupFetch), "body", K::Text, 0, "", ""},
    {COMMAND(GroupFetch), "body levels", K::Nesting, B::Depth, "BoundedXml::setContent", "StyleTextBrowser::insertMessage"},

    // --- contacts and friends ---
    {COMMAND(ContactList), "contact list", K::Nesting, B::Depth, "BoundedXml::setContent", "ContactsManager::populate"},
    {COMMAND(ContactList), "contacts", K::List, 0, "", ""},
    {COMMAND(ContactList), "folder names", K::Line, B::Name, "FieldBounds::Name", "ContactsManager::populate"},
    {COMMAND(ContactAdd), "folder and people", K::Key, 0, "", ""},
    {COMMAND(ContactRemove), "folder and people", K::Key, 0, "", ""},
    {COMMAND(CategoryCreate), "folder id", K::Key, 0, "", ""},
    {COMMAND(CategoryCreate), "folder name", K::Line, B::Name, "FieldBounds::Name", "ContactPackets::handleCategoryCreated"},
    {COMMAND(CategoryRename), "folder name", K::Line, B::Name, "FieldBounds::Name", "ContactPackets::handleCategoryRenamed"},
    {COMMAND(CategoryDelete), "folder id", K::Key, 0, "", ""},
    {COMMAND(ContactMove), "folder and person", K::Key, 0, "", ""},
    {COMMAND(ContactRemoveNamed), "person", K::Key, 0, "", ""},
    {COMMAND(FriendInvite), "nothing read", K::None, 0, "", ""},
    {COMMAND(FriendAnswer), "code, person and folder", K::Key, 0, "", ""},
    {COMMAND(Verification), "ids, answer and acknowledgement", K::Key, 0, "", ""},
    {COMMAND(Verification), "name", K::Line, B::VerifierName, "MaxNameChars", "VerificationStore::handleMessage"},
    {COMMAND(Verification), "reason", K::Text, B::Reason, "MaxTextChars", "VerificationStore::handleMessage"},

    // --- one-to-one and bulk messages ---
    {COMMAND(OfflineFiles), "nothing read", K::None, 0, "", ""},
    {COMMAND(MessageSend), "message id and time", K::Key, 0, "", ""},
    {COMMAND(MessageNotice), "ids, time, path and acknowledgement", K::Key, 0, "", ""},
    {COMMAND(MessageNotice), "subject", K::Line, B::Subject, "FieldBounds::Subject", "ChatManager::handleNteMsgPacket"},
    {COMMAND(MessageFetch), "ids, kind and time", K::Key, 0, "", ""},
    {COMMAND(MessageFetch), "subject", K::Line, B::Subject, "FieldBounds::Subject", "ChatManager::handleMsgReceiveMsgPacket"},
    {COMMAND(MessageFetch), "sender name", K::Line, B::Name, "BoundedName::name", "DataManager::signPersonName"},
    {COMMAND(MessageFetch), "body", K::Text, 0, "", ""},
    {COMMAND(MessageFetch), "body levels", K::Nesting, B::Depth, "BoundedXml::setContent", "StyleTextBrowser::insertMessage"},
    {COMMAND(MessageFetch), "bulk attachments", K::List, B::BulkAttachments, "FieldBounds::BulkAttachments", "BulkMessageStore::boundedAttachments"},
    {COMMAND(MessageFetch), "bulk receivers", K::List, B::BulkReceivers, "FieldBounds::BulkReceivers", "BulkMessageStore::boundedReceivers"},
    {COMMAND(MessageFetch), "bulk attachment and receiver entries", K::Line, B::BulkEntry, "FieldBounds::BulkEntry", "boundedEntries"},
    {COMMAND(MessageFetch), "bulk body's files and pictures", K::List, B::BulkAttachments, "FieldBounds::BulkAttachments", "ChatManager::handleMsgReceiveMsgPacket"},
    {COMMAND(MessageFetch), "bulk body's files and pictures, stored", K::List, B::BulkAttachments, "FieldBounds::BulkAttachments", "BulkMessageStore::boundedBody"},
    {COMMAND(MessageFetch), "bulk body's files listed", K::List, B::BulkAttachments, "FieldBounds::BulkAttachments", "RecvBulkMessDialog::appendMessage"},
    {COMMAND(MessageFetch), "bulk body's file names", K::Line, B::FileName, "FieldBounds::FileName", "readBody"},
    {COMMAND(MessageMarkRead), "nothing read", K::None, 0, "", ""},
    {COMMAND(MessageAcknowledge), "nothing read", K::None, 0, "", ""},
    {COMMAND(ReadReceipt), "ids, time and acknowledgement", K::Key, 0, "", ""},
    {COMMAND(ReadReceipt), "subject", K::Line, B::Subject, "FieldBounds::Subject", "ReadStateHandler::handleReceipt"},
    {COMMAND(ReadReceipt), "receipts per turn", K::List, B::ReceiptsPerTurn, "FieldBounds::ReceiptsPerTurn", "ReadStateHandler::handleReceipt"},
    {COMMAND(ReadReceipt), "toasts per turn", K::List, B::ReadToastsPerTurn, "FieldBounds::ReadToastsPerTurn", "ReadStateHandler::toast"},
    {COMMAND(ReadElsewhere), "message and partner", K::Key, 0, "", ""},
    {COMMAND(Typing), "nothing read", K::None, 0, "", ""},
    {COMMAND(PeerTyping), "who types", K::Key, 0, "", ""},
    {COMMAND(Withdraw), "result code", K::Key, 0, "", ""},
    {COMMAND(WithdrawalNotice), "ids", K::Key, 0, "", ""},
    {COMMAND(BulkSend), "message id and time", K::Key, 0, "", ""},
    {COMMAND(BulkReaders), "readers", K::List, 0, "", ""},

    // --- favourites ---
    {COMMAND(FavouriteAdd), "favourite id", K::Key, 0, "", ""},
    {COMMAND(FavouriteList), "favourites", K::List, B::Favourites, "MaxEntries", "FavouriteListLoader::parse"},
    {COMMAND(FavouriteList), "favourite id", K::Line, B::FavouriteId, "MaxIdChars", "FavouriteListLoader::parse"},
    {COMMAND(FavouriteList), "sender name", K::Line, B::Name, "BoundedName::name", "FavouriteListLoader::parse"},
    {COMMAND(FavouriteList), "body", K::Text, B::FavouriteBody, "MaxBodyChars", "FavouriteListLoader::parse"},
    {COMMAND(FavouriteDelete), "result code", K::Key, 0, "", ""},

    // --- shared files and notices ---
    {COMMAND(SharedFile), "application and count", K::Key, 0, "", ""},
    {COMMAND(SharedFile), "uploader name", K::Line, B::Name, "FieldBounds::Name", "GroupMembershipHandler::handleSharedFile"},
    {COMMAND(ServerNotice), "nothing read", K::None, 0, "", ""},

    // --- web replies ---
    {REPLY("web token"), "token", K::Key, 0, "", ""},
    {REPLY("notice count"), "count", K::Key, 0, "", ""},
    {REPLY("application icon"), "bytes", K::Picture, B::PictureBytes, "downloadedBytes", "WebApplicationService::onDownloadPixmap"},
    {REPLY("application icon"), "pixels", K::Picture, B::Pixels, "PictureDecoder::fromData", "WebApplicationService::onDownloadPixmap"},
    {REPLY("group picture"), "bytes", K::Picture, B::PictureBytes, "downloadedBytes", "GroupManager::onReplyFinished"},
    {REPLY("group picture"), "pixels", K::Picture, B::Pixels, "avatarBounds", "GroupManager::onReplyFinished"},
    {REPLY("person picture"), "bytes", K::Picture, B::PictureBytes, "downloadedBytes", "AvatarCache::onFinished"},
    {REPLY("picture download"), "bytes", K::Picture, B::PictureBytes, "MaxDownloadBytes", "AvatarCache::downloadedBytes"},
    {REPLY("notice icon"), "bytes", K::Picture, B::PictureBytes, "downloadedBytes", "NoticeDialog::onIconReady"},
    {REPLY("link card icon"), "bytes and pixels", K::Picture, B::IconBytes, "maxBytes", "readIcon"},
    {REPLY("message view link card icon"), "bytes and pixels", K::Picture, B::IconBytes, "MaxIconBytes", "LinkCardIcons::onFinished"},
    {REPLY("picture upload answer"), "reference", K::Key, 0, "", ""},
    {REPLY("shared files listing"), "reply bytes", K::Bytes, B::SharedFilesReplyBytes, "FieldBounds::SharedFilesReplyBytes", "GroupFileView::getFileList"},
    {REPLY("shared files listing"), "files", K::List, B::SharedFiles, "FieldBounds::SharedFiles", "GroupFileListingJob::start"},
    {REPLY("shared files listing"), "error message", K::Line, B::Subject, "FieldBounds::Subject", "GroupFileListing::read"},
    {REPLY("shared files listing"), "file name", K::Line, B::FileName, "FieldBounds::FileName", "cloudFileInfo::fromJson"},
    {REPLY("shared files listing"), "uploader name", K::Line, B::Name, "FieldBounds::Name", "cloudFileInfo::fromJson"},
    {REPLY("shared files listing"), "file and uploader ids", K::Key, B::SharedFileId, "FieldBounds::SharedFileId", "cloudFileInfo::fromJson"},
    {REPLY("shared files listing"), "file path", K::Key, B::SharedFileUrl, "FieldBounds::SharedFileUrl", "cloudFileInfo::fromJson"},
    {REPLY("shared files listing"), "sizes and limits", K::Key, 0, "", ""},
    {REPLY("shared file upload answer"), "error message", K::Line, B::Subject, "FieldBounds::Subject", "GroupFileBox::onUpdateFinished"},
    {REPLY("shared file upload answer"), "file name", K::Line, B::FileName, "FieldBounds::FileName", "cloudFileInfo::fromJson"},
    {REPLY("shared file upload answer"), "uploader name", K::Line, B::Name, "FieldBounds::Name", "cloudFileInfo::fromJson"},
    {REPLY("shared file upload answer"), "file and uploader ids", K::Key, B::SharedFileId, "FieldBounds::SharedFileId", "cloudFileInfo::fromJson"},
    {REPLY("shared file upload answer"), "file address", K::Key, B::SharedFileUrl, "FieldBounds::SharedFileUrl", "cloudFileInfo::fromJson"},
    {REPLY("shared file removal answer"), "error message", K::Line, B::Subject, "FieldBounds::Subject", "GroupFileBox::onDeleteFinished"},
    {REPLY("shared file download"), "the file, written as it comes", K::None, 0, "", ""},
};

constexpr WebReply Replies[] = {
    {"web token", "WebApplicationService::onReplyFinished"},
    {"notice count", "WebApplicationService::onNoticeCountReplyFinished"},
    {"application icon", "WebApplicationService::onDownloadPixmap"},
    {"group picture", "GroupManager::onReplyFinished"},
    {"person picture", "AvatarCache::onFinished"},
    {"picture download", "AvatarCache::downloadedBytes"},
    {"notice icon", "NoticeDialog::onIconReady"},
    {"link card icon", "readIcon"},
    {"message view link card icon", "LinkCardIcons::onFinished"},
    {"picture upload answer", "PictureUpload::onReplyFinished"},
    {"shared files listing", "GroupFileView::getFileList"},
    {"shared files listing", "GroupFileView::postFinished"},
    {"shared file upload answer", "GroupFileBox::onUpdateFinished"},
    {"shared file removal answer", "GroupFileBox::onDeleteFinished"},
    {"shared file download", "GroupFileBox::onDownloadFinished"},
    {"shared file download", "GroupFileBox::onFileProgress"},
};
// clang-format on

#undef COMMAND
#undef REPLY

} // namespace

Fields fields()
{
    return {Rows, std::size(Rows)};
}

WebReplies webReplies()
{
    return {Replies, std::size(Replies)};
}

const char *kindName(Kind kind)
{
    switch (kind) {
    case Kind::None:
        return "none";
    case Kind::Key:
        return "key";
    case Kind::Text:
        return "text";
    case Kind::Line:
        return "line";
    case Kind::List:
        return "list";
    case Kind::Nesting:
        return "nesting";
    case Kind::Picture:
        return "picture";
    case Kind::Bytes:
        return "bytes";
    }
    return "";
}

} // namespace FieldInventory
