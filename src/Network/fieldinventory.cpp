/*
 * Describes, as constant data, the fields read from command packets and from the answers of the
 * file and web servers, and how much of each is kept. A row of the first table ties a field to a
 * kind, a limit and the names of the functions concerned; the second table ties an answer's name
 * to a function that reads it. The two meet through those names, which must be the same text in
 * both. Nothing here cuts or checks a field itself. The tables have internal linkage, so other
 * code reaches them through the accessors at the end, and kindName() turns a row's kind into a
 * word.
 */
#include "fieldinventory.h"

#include "fieldbounds.h"
#include "packetframing.h"

#include <iterator>

namespace FieldInventory {

namespace {

// A key is kept as sent: a cut id would no longer match the server's, and
// none is shown; the packet's frame bounds it. A message's body is cut by
// BoundedBody to so much text, so many emoticon codes, pictures, file offers
// and other elements, its file names cut in the middle, on the worker that
// reads a large frame and again where the handler reads it, and once more
// when a stored one is read back; a bulk message's body alike, in its own
// shape (a thousand files, each whole). The readers of a bulk message are
// read no further than it has receivers. The user's company is read on a worker
// and bounded per document far above a real company; contacts, groups and a
// group's members are read as a stream and only as far as no real user or
// group reaches; a longer list is cut with a line in the log.

#define COMMAND(c) Command::c, nullptr
// Each macro fills the first two members of a row, which a function could not do. COMMAND(Login)
// becomes Command::Login and a null name; REPLY("web token") becomes Command(0) and that name. So
// the name tells the two sorts of row apart: null for a command, set for a reply. Test it before
// using the command, since the 0 in a reply's row is a filler. A misspelt command does not
// compile, while a misspelt reply name does and simply matches no entry of Replies. After these
// two come the description, the kind, the limit, the bound's name and the function it is applied
// in; the last columns may be left off.
#define REPLY(r) Command(0), r
using K = Kind;
namespace B = FieldBounds;

// clang-format off
constexpr Field Rows[] = {
    // --- session ---
    {COMMAND(Login), "user id, site id, account key: folder names", K::Key, B::LoginId, "FieldBounds::LoginId", "isSafeFolderName", "p0 p1 p2", "SessionController::folderNameProblem SessionController::handleLoginPacket"},
    {COMMAND(Login), "application key, secret and message token", K::Key, B::SessionKey, "FieldBounds::SessionKey", "sessionValue", "appid appsecret msgtoken", "SessionController::readLoginValues"},
    {COMMAND(Login), "file server", K::Key, 253, "isHostName", "fileServerHost", "fileserveraddr servermapinfo", "SessionController::readLoginValues"},
    {COMMAND(Login), "cipher, file server port and feature flags", K::Key, 0, "", "", "msgencrypt fileserverport cflag", "SessionController::readLoginValues"},
    {COMMAND(Login), "display name", K::Line, B::Name, "FieldBounds::Name", "SessionController::handleLoginPacket", "p3"},
    {COMMAND(Login), "company name", K::Line, B::Name, "FieldBounds::Name", "SessionController::readLoginValues", "scname"},
    {COMMAND(Login), "role document", K::Text, B::RoleDocument, "FieldBounds::RoleDocument", "SessionController::roleDocument", "roleacexml", "SessionController::roleDocument"},
    {COMMAND(Login), "role document levels", K::Nesting, B::Depth, "BoundedXml::setContent", "RoleRules::parse", "roleacexml"},
    {COMMAND(Login), "role rules", K::List, B::RoleRules, "FieldBounds::RoleRules", "RoleRules::parse", "roleacexml"},
    {COMMAND(Login), "attachment size limit", K::Text, B::RoleValue, "FieldBounds::RoleValue", "RoleRules::parse", "roleacexml"},
    {COMMAND(Login), "web server address", K::Line, B::Address, "FieldBounds::Address", "SessionController::webServerAddress", "webserver servermapinfo", "SessionController::readLoginValues"},
    {COMMAND(LogOutMobile), "nothing read", K::None, 0, "", ""},
    {COMMAND(ChangePassword), "result code", K::Key, 0, "", ""},
    {COMMAND(ChangeStatus), "state", K::Key, 0, "", "", "p0"},
    {COMMAND(UserStateOnce), "nothing read", K::None, 0, "", ""},
    {COMMAND(LoggedInElsewhere), "reason", K::Key, 0, "", "", "p0"},
    {COMMAND(QueryPresence), "nothing read", K::None, 0, "", ""},

    // --- directory and profiles ---
    {COMMAND(GetOrganization), "nothing read", K::None, 0, "", ""},
    {COMMAND(GetOrganizationUsers), "nothing read", K::None, 0, "", ""},
    {COMMAND(GetUserInfo), "profile document", K::Nesting, B::Depth, "BoundedXml::setContent", "documentElement", "body"},
    {COMMAND(GetUserInfo), "name", K::Line, B::Name, "BoundedName::name", "ProfileReader::readProfile", "p0"},
    {COMMAND(GetUserInfo), "details, signature and picture path", K::Text, B::ProfileDetail, "FieldBounds::ProfileDetail", "ProfileReader::readProfile"},
    {COMMAND(SetUserInfo), "profile document", K::Nesting, B::Depth, "BoundedXml::setContent", "documentElement", "body p0"},
    {COMMAND(SetUserInfo), "details and signature", K::Text, B::ProfileDetail, "FieldBounds::ProfileDetail", "ProfileReader::applyItems"},
    {COMMAND(SetUserInfo), "picture path", K::Line, B::PicturePath, "FieldBounds::picturePathFits", "ProfileReader::applyItems"},
    {COMMAND(UserModified), "profile document", K::Nesting, B::Depth, "BoundedXml::setContent", "documentElement", "body p0"},
    {COMMAND(UserModified), "name", K::Line, B::Name, "BoundedName::name", "ProfileReader::readProfile"},
    {COMMAND(UserModified), "details and signature", K::Text, B::ProfileDetail, "FieldBounds::ProfileDetail", "ProfileReader::applyItems"},
    {COMMAND(UserModified), "picture path", K::Line, B::PicturePath, "FieldBounds::picturePathFits", "ProfileReader::applyItems"},
    {COMMAND(GetUserConfig), "the user's settings", K::Text, B::UserConfig, "FieldBounds::UserConfig", "PacketDispatcher::handleGetUserConfigPacket", "p0 p1 body"},
    {COMMAND(SetUserConfig), "result", K::Key, 0, "", "", "p0 p1"},
    {COMMAND(SyncState), "departments", K::List, B::Departments, "FieldBounds::Departments", "OrgDocument::setContent"},
    {COMMAND(SyncState), "memberships", K::List, B::People, "FieldBounds::People", "OrgDocument::setContent"},
    {COMMAND(SyncState), "department names", K::Line, B::Name, "BoundedName::name", "OrganizationManager::findOrCreate"},
    {COMMAND(SyncState), "department names, renamed", K::Line, B::Name, "BoundedName::name", "OrganizationManager::parseUO"},
    {COMMAND(SyncState), "member names", K::Line, B::Name, "BoundedName::name", "OrganizationManager::readAOElements"},
    {COMMAND(SyncState), "sync id and kind", K::Key, 0, "", "", "p0 p1"},
    {COMMAND(SyncState), "department levels", K::Nesting, B::Depth, "MaxDepthLevels", "OrganizationManager::attach", "body"},
    {COMMAND(UserList), "people", K::List, B::People, "FieldBounds::People", "ProfileReader::readUserList"},
    {COMMAND(UserList), "list ids", K::Key, 0, "", "", "p0 p2"},
    {COMMAND(UserList), "names", K::Line, B::Name, "BoundedName::name", "ProfileReader::applyUserEntry", "body"},
    {COMMAND(UserList), "spellings", K::Line, B::Spelling, "BoundedName::spelling", "ProfileReader::applyUserEntry"},
    {COMMAND(UserList), "details", K::Text, B::ProfileDetail, "FieldBounds::ProfileDetail", "ProfileReader::applyUserEntry"},
    {COMMAND(UserList), "picture path", K::Line, B::PicturePath, "FieldBounds::picturePathFits", "ProfileReader::applyUserEntry"},
    {COMMAND(PresenceChanged), "person and state", K::Key, 0, "", "", "p0 p1 p4 parameters", "PresenceTracker::handleNotice"},
    {COMMAND(PresenceDocument), "presence document", K::Nesting, B::Depth, "FieldBounds::Depth", "ListReader::readNext", "body", "PresenceTracker::handleDocument"},
    {COMMAND(PresenceDocument), "users", K::List, B::People, "FieldBounds::People", "PresenceDocumentLoader::parse"},
    {COMMAND(GetBrands), "nothing read", K::None, 0, "", ""},

    // --- applications and emoticons ---
    {COMMAND(GetPlugins), "application list", K::Nesting, B::Depth, "BoundedXml::setContent", "WebApplicationService::handleCmdGetPlugins", "body"},
    {COMMAND(GetPlugins), "applications", K::List, B::Applications, "FieldBounds::Applications", "WebApplicationService::handleCmdGetPlugins"},
    {COMMAND(GetPlugins), "application name", K::Line, B::Name, "FieldBounds::Name", "WebApplicationService::handleCmdGetPlugins"},
    {COMMAND(GetPlugins), "addresses, icon paths and window keys", K::Line, B::Address, "FieldBounds::Address", "WebApplicationService::handleCmdGetPlugins"},
    {COMMAND(GetFaces), "emoticon list", K::Nesting, B::Depth, "BoundedXml::setContent", "EmoticonSync::handleList", "body"},
    {COMMAND(GetFaces), "emoticons", K::List, B::Emoticons, "FieldBounds::Emoticons", "EmoticonSync::handleList"},
    {COMMAND(CreateFace), "emoticon id and time", K::Key, 0, "", "", "p0 p1 p2", "EmoticonSync::handleCreated"},
    {COMMAND(DeleteFace), "emoticon id", K::Key, 0, "", "", "p1", "EmoticonSync::handleDeleted"},

    // --- groups ---
    {COMMAND(GroupList), "group list", K::Nesting, B::Depth, "FieldBounds::Depth", "ListReader::readNext", "body"},
    {COMMAND(GroupList), "groups", K::List, B::Groups, "MaxGroups", "GroupListLoader::parse"},
    {COMMAND(GroupList), "group names", K::Line, B::GroupName, "FieldBounds::GroupName", "GroupData::setName"},
    {COMMAND(GroupList), "owner names", K::Line, B::Name, "FieldBounds::Name", "GroupData::setOwnerName"},
    {COMMAND(GroupList), "descriptions", K::Text, B::GroupNotice, "FieldBounds::GroupNotice", "GroupData::setDescription"},
    {COMMAND(GroupCreate), "group id and owner", K::Key, 0, "", "", "p0 p2 p3", "GroupMembershipHandler::handleCreated refused"},
    {COMMAND(GroupCreate), "group name", K::Line, B::GroupName, "FieldBounds::GroupName", "GroupData::setName", "p1"},
    {COMMAND(GroupCreate), "description", K::Text, B::GroupNotice, "FieldBounds::GroupNotice", "GroupData::setDescription", "desc"},
    {COMMAND(GroupExit), "group id", K::Key, 0, "", "", "p0", "GroupPackets::handleEdited settle GroupEditAnswers::answer"},
    {COMMAND(GroupRename), "group name", K::Line, B::GroupName, "FieldBounds::GroupName", "GroupData::setName", "p0 p1", "GroupPackets::handleEdited settle GroupEditAnswers::answer GroupEventHandler::changeAnswered"},
    {COMMAND(GroupDelete), "group id", K::Key, 0, "", "", "p0", "GroupPackets::handleEdited settle GroupEditAnswers::answer GroupEventHandler::changeAnswered"},
    {COMMAND(GroupInfo), "member count and number", K::Key, 0, "", "", "p0 p4 p6", "GroupPackets::handleInfo"},
    {COMMAND(GroupInfo), "picture path", K::Line, B::PicturePath, "FieldBounds::picturePathFits", "picturePath", "pic"},
    {COMMAND(GroupInfo), "description", K::Text, B::GroupNotice, "FieldBounds::GroupNotice", "GroupData::setDescription", "desc"},
    {COMMAND(GroupSetInfo), "result code", K::Key, 0, "", "", "p0", "settle GroupEditAnswers::answer GroupEventHandler::changeAnswered"},
    {COMMAND(GroupSetOwner), "result code", K::Key, 0, "", "", "p0", "GroupMembershipHandler::handleOwner refused GroupMembershipHandler::refuse ChatManager::groupChangeAnswered GroupEventHandler::changeAnswered"},
    {COMMAND(GroupSetManagers), "result code", K::Key, 0, "", "", "p0", "settle GroupEditAnswers::answer GroupEventHandler::changeAnswered"},
    {COMMAND(GroupSetPicture), "result code", K::Key, 0, "", "", "p0", "settle GroupEditAnswers::answer GroupEventHandler::changeAnswered"},
    {COMMAND(GroupSetNotice), "result code", K::Key, 0, "", "", "p0", "settle GroupEditAnswers::answer GroupEventHandler::changeAnswered"},
    {COMMAND(GroupNotice), "notice", K::Text, B::GroupNotice, "FieldBounds::GroupNotice", "GroupData::setNotice", "p0 notice", "GroupPackets::handleNotice"},
    {COMMAND(GroupMembers), "member list", K::Nesting, B::Depth, "FieldBounds::Depth", "ListReader::readNext", "p0 body"},
    {COMMAND(GroupMembers), "members", K::List, B::GroupMembers, "MaxMembers", "MemberList::read"},
    {COMMAND(GroupMembers), "card names", K::Line, B::Name, "FieldBounds::Name", "MemberList::read"},
    {COMMAND(GroupInvite), "result code", K::Key, 0, "", "", "p0", "GroupMembershipHandler::handleMembers refused GroupMembershipHandler::refuse settle GroupEditAnswers::answer ChatManager::groupChangeAnswered GroupEventHandler::changeAnswered"},
    {COMMAND(GroupRemove), "result code", K::Key, 0, "", "", "p0", "GroupMembershipHandler::handleMembers refused GroupMembershipHandler::refuse ChatManager::groupChangeAnswered GroupEventHandler::changeAnswered"},
    {COMMAND(GroupCard), "card name", K::Line, B::Name, "FieldBounds::Name", "ChatManager::groupCardChanged", "p0 p1 p2", "settle GroupEditAnswers::answer"},
    {COMMAND(GroupEvent), "event, group id and time", K::Key, 0, "", "", "p0 p1 p3 p4 type ack ackparam", "GroupPackets::handleEvent GroupEventHandler::handle"},
    {COMMAND(GroupEvent), "group name", K::Line, B::GroupName, "FieldBounds::GroupName", "GroupData::setName", "p2"},
    {COMMAND(GroupEvent), "description", K::Text, B::GroupNotice, "FieldBounds::GroupNotice", "GroupData::setDescription", "desc"},
    {COMMAND(GroupEvent), "owner name", K::Line, B::Name, "FieldBounds::Name", "GroupData::setOwnerName", "p5"},
    {COMMAND(GroupEvent), "picture path", K::Line, B::PicturePath, "FieldBounds::picturePathFits", "picturePath", "p6 pic"},
    {COMMAND(GroupEvent), "joiners and leavers", K::List, B::MembersPerEvent, "MaxMembers", "GroupEventHandler::memberList", "users ssid1_userinfos"},
    {COMMAND(GroupEvent), "member's card name", K::Line, B::Name, "FieldBounds::Name", "GroupEventHandler::handle"},
    {COMMAND(GroupAcknowledge), "nothing read", K::None, 0, "", ""},
    {COMMAND(GroupReadElsewhere), "group and message ids", K::Key, 0, "", "", "p0 p2 p3 ack ackparam", "ReadStateHandler::handleGroupReadElsewhere ReadStateHandler::acknowledge"},

    // --- group messages ---
    {COMMAND(GroupSend), "message id and time", K::Key, 0, "", "", "p0 p1", "ChatManager::settleSent"},
    {COMMAND(GroupMessageNotice), "ids, time, acknowledgement", K::Key, 0, "", "", "p0 p2 p3 p6 ack ackparam isreaded msgtype"},
    {COMMAND(GroupMessageNotice), "subject", K::Line, B::Subject, "FieldBounds::Subject", "GroupMessageReceiver::handleNotice", "subject"},
    {COMMAND(GroupMessageNotice), "group name", K::Line, B::GroupName, "FieldBounds::GroupName", "GroupData::setName", "p1"},
    {COMMAND(GroupMessageNotice), "sender name", K::Line, B::Name, "FieldBounds::Name", "GroupMessageReceiver::handleNotice", "p5"},
    {COMMAND(GroupFetch), "ids and time", K::Key, 0, "", "", "p0 p1 senderid senddate msgtype msgflag"},
    {COMMAND(GroupFetch), "subject", K::Line, B::Subject, "FieldBounds::Subject", "GroupMessageReceiver::handleAnswer", "subject"},
    {COMMAND(GroupFetch), "sender name", K::Line, B::Name, "FieldBounds::Name", "GroupMessageReceiver::handleAnswer", "sendername"},
    {COMMAND(GroupFetch), "body text", K::Text, B::MessageChars, "BoundedBody::read", "GroupMessageReceiver::handleAnswer", "body"},
    {COMMAND(GroupFetch), "body text, a large frame", K::Text, B::MessageChars, "BoundedBody::cut", "cutMessageBody"},
    {COMMAND(GroupFetch), "body read", K::Bytes, B::MessageRead, "FieldBounds::MessageRead", "cutStart"},
    {COMMAND(GroupFetch), "body emoticon codes", K::List, B::MessageEmoticons, "FieldBounds::MessageEmoticons", "Cutter::keepText"},
    {COMMAND(GroupFetch), "body pictures", K::List, B::MessagePictures, "FieldBounds::MessagePictures", "Cutter::startElement"},
    {COMMAND(GroupFetch), "body pictures' pixels decoded", K::Picture, B::MessagePicturePixels, "MessagePicturePixels", "StyleTextBrowser::pictureBudget"},
    {COMMAND(GroupFetch), "body file offers", K::List, B::MessageFiles, "FieldBounds::MessageFiles", "Cutter::startElement"},
    {COMMAND(GroupFetch), "body elements", K::List, B::MessageParts, "FieldBounds::MessageParts", "Cutter::startElement"},
    {COMMAND(GroupFetch), "body file names", K::Line, B::FileName, "FieldBounds::FileName", "Cutter::writeAttributes"},
    {COMMAND(GroupFetch), "body levels", K::Nesting, B::Depth, "FieldBounds::Depth", "Cutter::startElement"},
    {COMMAND(GroupFetch), "body, stored", K::Text, B::MessageChars, "BoundedBody::cutStart", "ConversationTable::storedBody"},
    {COMMAND(GroupFetch), "body, stored, read", K::Bytes, B::StoredMessageRead, "FieldBounds::StoredMessageRead", "ConversationTable::bodyStart"},

    // --- contacts and friends ---
    {COMMAND(ContactList), "contact list", K::Nesting, B::Depth, "FieldBounds::Depth", "ListReader::readNext", "body"},
    {COMMAND(ContactList), "contacts and folders", K::List, B::Contacts, "MaxEntries", "ContactListLoader::parse"},
    {COMMAND(ContactList), "folder names", K::Line, B::Name, "FieldBounds::Name", "ContactListLoader::parse"},
    {COMMAND(ContactAdd), "folder and people", K::Key, 0, "", "", "groupid parameters"},
    {COMMAND(ContactRemove), "folder and people", K::Key, 0, "", "", "groupid parameters"},
    {COMMAND(CategoryCreate), "folder id", K::Key, 0, "", "", "p1"},
    {COMMAND(CategoryCreate), "folder name", K::Line, B::Name, "FieldBounds::Name", "ContactPackets::handleCategoryCreated", "p0"},
    {COMMAND(CategoryRename), "folder name", K::Line, B::Name, "FieldBounds::Name", "ContactPackets::handleCategoryRenamed", "p0 p1"},
    {COMMAND(CategoryDelete), "folder id", K::Key, 0, "", "", "p0"},
    {COMMAND(ContactMove), "folder and person", K::Key, 0, "", "", "oldgroupid newgroupid parameters"},
    {COMMAND(ContactRemoveNamed), "person", K::Key, 0, "", "", "p0"},
    {COMMAND(FriendInvite), "nothing read", K::None, 0, "", ""},
    {COMMAND(FriendAnswer), "code, person and folder", K::Key, 0, "", "", "p0 p1 replystatus invitedgroupid", "VerificationStore::handleAnswerReply ContactPackets::handleInviteResult"},
    {COMMAND(Verification), "ids, answer and acknowledgement", K::Key, 0, "", "", "parameters replystatus groupid ack ackparam p0 p1 p2", "ContactPackets::handleFriendVerify"},
    {COMMAND(Verification), "name", K::Line, B::VerifierName, "MaxNameChars", "VerificationStore::handleMessage", "parameters"},
    {COMMAND(Verification), "reason", K::Text, B::Reason, "MaxTextChars", "VerificationStore::handleMessage", "desc reason"},

    // --- one-to-one and bulk messages ---
    {COMMAND(OfflineFiles), "nothing read", K::None, 0, "", ""},
    {COMMAND(MessageSend), "message id and time", K::Key, 0, "", "", "p0 p1", "ChatManager::settleSent"},
    {COMMAND(MessageNotice), "ids, time and acknowledgement", K::Key, 0, "", "", "p0 p1 p4 ack ackparam isreaded msgflag msgtype"},
    // Echoed in the fetch and kept with a placeholder row, never shown: a cut
    // path would fetch nothing.
    {COMMAND(MessageNotice), "data path", K::Key, 0, "", "", "datapath"},
    {COMMAND(MessageNotice), "subject", K::Line, B::Subject, "FieldBounds::Subject", "ChatManager::handleNteMsgPacket", "subject"},
    {COMMAND(MessageFetch), "ids, kind and time", K::Key, 0, "", "", "p0 parameters senddate msgtype msgflag"},
    {COMMAND(MessageFetch), "subject", K::Line, B::Subject, "FieldBounds::Subject", "ChatManager::handleMsgReceiveMsgPacket", "subject"},
    {COMMAND(MessageFetch), "sender name", K::Line, B::Name, "BoundedName::name", "DataManager::signPersonName", "parameters"},
    {COMMAND(MessageFetch), "body text", K::Text, B::MessageChars, "BoundedBody::read", "ChatManager::handleMsgReceiveMsgPacket", "body"},
    {COMMAND(MessageFetch), "body text, a large frame", K::Text, B::MessageChars, "BoundedBody::cut", "cutMessageBody"},
    {COMMAND(MessageFetch), "body read", K::Bytes, B::MessageRead, "FieldBounds::MessageRead", "cutStart"},
    {COMMAND(MessageFetch), "body emoticon codes", K::List, B::MessageEmoticons, "FieldBounds::MessageEmoticons", "Cutter::keepText"},
    {COMMAND(MessageFetch), "body pictures", K::List, B::MessagePictures, "FieldBounds::MessagePictures", "Cutter::startElement"},
    {COMMAND(MessageFetch), "body pictures' pixels decoded", K::Picture, B::MessagePicturePixels, "MessagePicturePixels", "StyleTextBrowser::pictureBudget"},
    {COMMAND(MessageFetch), "body file offers", K::List, B::MessageFiles, "FieldBounds::MessageFiles", "Cutter::startElement"},
    {COMMAND(MessageFetch), "body elements", K::List, B::MessageParts, "FieldBounds::MessageParts", "Cutter::startElement"},
    {COMMAND(MessageFetch), "body file names", K::Line, B::FileName, "FieldBounds::FileName", "Cutter::writeAttributes"},
    {COMMAND(MessageFetch), "body levels", K::Nesting, B::Depth, "FieldBounds::Depth", "Cutter::startElement"},
    {COMMAND(MessageFetch), "body, stored", K::Text, B::MessageChars, "BoundedBody::cutStart", "ConversationTable::storedBody"},
    {COMMAND(MessageFetch), "body, stored, read", K::Bytes, B::StoredMessageRead, "FieldBounds::StoredMessageRead", "ConversationTable::bodyStart"},
    {COMMAND(MessageFetch), "attachments", K::List, B::BulkAttachments, "BulkMessageStore::boundedAttachments", "ChatManager::handleMsgReceiveMsgPacket", "attachments"},
    {COMMAND(MessageFetch), "receivers, not of a bulk message", K::Line, B::BulkEntry, "FieldBounds::BulkEntry", "ChatManager::handleMsgReceiveMsgPacket", "receive-users"},
    // Compared with one word, never kept or shown.
    {COMMAND(MessageFetch), "sub-kind", K::Key, 0, "", "", "msgexttype"},
    {COMMAND(MessageFetch), "bulk attachments", K::List, B::BulkAttachments, "FieldBounds::BulkAttachments", "BulkMessageStore::boundedAttachments"},
    {COMMAND(MessageFetch), "bulk receivers", K::List, B::BulkReceivers, "FieldBounds::BulkReceivers", "BulkMessageStore::boundedReceivers"},
    {COMMAND(MessageFetch), "bulk attachment and receiver entries", K::Line, B::BulkEntry, "FieldBounds::BulkEntry", "boundedEntries"},
    {COMMAND(MessageFetch), "bulk body's files and pictures", K::List, B::BulkAttachments, "FieldBounds::BulkAttachments", "ChatManager::handleMsgReceiveMsgPacket"},
    {COMMAND(MessageFetch), "bulk body's files and pictures, stored", K::List, B::BulkAttachments, "FieldBounds::BulkAttachments", "BulkMessageStore::boundedBody"},
    {COMMAND(MessageFetch), "bulk body's files listed", K::List, B::BulkAttachments, "FieldBounds::BulkAttachments", "RecvBulkMessDialog::appendMessage"},
    {COMMAND(MessageFetch), "bulk body's file names", K::Line, B::FileName, "FieldBounds::FileName", "readBody"},
    {COMMAND(MessageFetch), "bulk body text", K::Text, B::MessageChars, "BoundedBody::Shape::Bulk", "ChatManager::handleMsgReceiveMsgPacket"},
    {COMMAND(MessageFetch), "bulk body text, a large frame", K::Text, B::MessageChars, "BoundedBody::Shape::Bulk", "cutMessageBody"},
    {COMMAND(MessageFetch), "bulk body, stored", K::Text, B::MessageChars, "BoundedBody::cutStart", "BulkMessageStore::storedBody"},
    {COMMAND(MessageFetch), "bulk body, stored, read", K::Bytes, B::StoredBulkRead, "FieldBounds::StoredBulkRead", "BulkMessageStore::storedBody"},
    {COMMAND(MessageMarkRead), "nothing read", K::None, 0, "", ""},
    {COMMAND(MessageAcknowledge), "nothing read", K::None, 0, "", ""},
    {COMMAND(ReadReceipt), "ids, time and acknowledgement", K::Key, 0, "", "", "p0 p1 opendate ack ackparam"},
    {COMMAND(ReadReceipt), "subject", K::Line, B::Subject, "FieldBounds::Subject", "ReadStateHandler::handleReceipt", "subject"},
    {COMMAND(ReadReceipt), "receipts per turn", K::List, B::ReceiptsPerTurn, "FieldBounds::ReceiptsPerTurn", "ReadStateHandler::ReadStateHandler"},
    {COMMAND(ReadReceipt), "toasts per turn", K::List, B::ReadToastsPerTurn, "FieldBounds::ReadToastsPerTurn", "ReadStateHandler::toast"},
    {COMMAND(ReadElsewhere), "message and partner", K::Key, 0, "", "", "p0 p1 p2 ack ackparam", "ReadStateHandler::handlePersonReadElsewhere ReadStateHandler::acknowledge"},
    {COMMAND(Typing), "nothing read", K::None, 0, "", ""},
    {COMMAND(PeerTyping), "who types", K::Key, 0, "", "", "chater"},
    {COMMAND(Withdraw), "result code", K::Key, 0, "", "", "p0"},
    {COMMAND(WithdrawalNotice), "ids", K::Key, 0, "", "", "p1 msgid groupid", "WithdrawalHandler::handle"},
    {COMMAND(WithdrawalNotice), "withdrawals per turn", K::List, B::WithdrawalsPerTurn, "FieldBounds::WithdrawalsPerTurn", "WithdrawalHandler::WithdrawalHandler"},
    {COMMAND(BulkSend), "message id and time", K::Key, 0, "", "", "p0 p1", "ReadStateHandler::handleBulkSent"},
    {COMMAND(BulkReaders), "readers", K::List, B::BulkReceivers, "FieldBounds::BulkReceivers", "RecvBulkMessDialog::populateFromReply", "body p0 p1", "ReadStateHandler::handleBulkReaders"},

    // --- favourites ---
    {COMMAND(FavouriteAdd), "favourite id", K::Key, 0, "", "", "p0"},
    {COMMAND(FavouriteList), "favourites", K::List, B::Favourites, "MaxEntries", "FavouriteListLoader::parse", "body"},
    {COMMAND(FavouriteList), "favourite id", K::Line, B::FavouriteId, "MaxIdChars", "FavouriteListLoader::parse"},
    {COMMAND(FavouriteList), "sender name", K::Line, B::Name, "BoundedName::name", "FavouriteListLoader::parse"},
    {COMMAND(FavouriteList), "body", K::Text, B::FavouriteBody, "MaxBodyChars", "FavouriteListLoader::parse"},
    {COMMAND(FavouriteDelete), "result code", K::Key, 0, "", "", "p0"},

    // --- applications' notices, fetched as one-to-one messages ---
    {COMMAND(MessageFetch), "notice's board key", K::Line, B::ApplicationKey, "FieldBounds::ApplicationKey", "ApplicationNotice::read"},
    {COMMAND(MessageFetch), "notice's board key, shown as the board's name", K::Line, B::ApplicationKey, "FieldBounds::ApplicationKey", "RecentManager::makeBoardNode"},
    {COMMAND(MessageFetch), "notice title", K::Line, B::NoticeTitle, "FieldBounds::NoticeTitle", "ApplicationNotice::read"},
    {COMMAND(MessageFetch), "notice description", K::Text, B::NoticeDescription, "FieldBounds::NoticeDescription", "ApplicationNotice::read"},
    {COMMAND(MessageFetch), "notice link and icon", K::Line, B::Address, "FieldBounds::Address", "wholeAddress"},
    {COMMAND(MessageFetch), "notice levels", K::Nesting, B::Depth, "FieldBounds::Depth", "ApplicationNotice::read"},
    {COMMAND(MessageFetch), "notice read", K::Bytes, B::NoticeRead, "FieldBounds::NoticeRead", "ApplicationNotice::read"},

    // --- shared files and notices ---
    {COMMAND(SharedFile), "application and count", K::Key, 0, "", "", "p0 p1 p2 p4 p6 body"},
    {COMMAND(SharedFile), "uploader name", K::Line, B::Name, "FieldBounds::Name", "GroupMembershipHandler::handleSharedFile", "p7"},
    {COMMAND(ServerNotice), "nothing read", K::None, 0, "", ""},

    // --- the file server's answers ---
    {REPLY("file server download answer"), "refusal code and size", K::Key, 0, "", ""},
    {REPLY("file server download answer"), "file id", K::Key, B::FileServerId, "FieldBounds::FileServerId", "FileDownload::requestInformation"},
    {REPLY("file server download answer"), "file name", K::Line, B::FileName, "TransferPaths::safeFileName", "FileDownload::requestInformation"},
    {REPLY("file server download answer"), "custom emoticon's size", K::Bytes, B::EmoticonBytes, "FieldBounds::EmoticonBytes", "expressionDownThread::run"},
    {REPLY("file server download answer"), "custom emoticons' sizes together", K::Bytes, B::EmoticonsFetchedBytes, "FieldBounds::EmoticonsFetchedBytes", "expressionDownThread::run"},
    {REPLY("file server download answer"), "voice clip's size", K::Bytes, B::VoiceClipBytes, "FieldBounds::VoiceClipBytes", "StyleTextBrowser::downloadVoice"},
    {REPLY("file server data block"), "offset", K::Key, 0, "", ""},
    {REPLY("file server data block"), "data, within the size the answer gave", K::Bytes, PacketFraming::MaxLength, "m_size - offset", "FileDownload::takeBlock"},
    {REPLY("file server upload answer"), "result code and offset", K::Key, 0, "", ""},
    {REPLY("file server upload answer"), "file id", K::Key, B::FileServerId, "FieldBounds::FileServerId", "idFits"},

    // --- web replies ---
    {REPLY("web token"), "token", K::Key, 0, "", ""},
    {REPLY("web token"), "reply bytes", K::Bytes, B::WebAnswerBytes, "FieldBounds::WebAnswerBytes", "WebApplicationService::onReplyFinished"},
    {REPLY("notice count"), "count", K::Key, 0, "", ""},
    {REPLY("notice count"), "reply bytes", K::Bytes, B::WebAnswerBytes, "FieldBounds::WebAnswerBytes", "WebApplicationService::onNoticeCountReplyFinished"},
    {REPLY("application icon"), "bytes", K::Picture, B::PictureBytes, "downloadedBytes", "WebApplicationService::onDownloadPixmap"},
    {REPLY("application icon"), "pixels", K::Picture, B::AvatarPixels, "AvatarPixels", "WebApplicationService::onDownloadPixmap"},
    {REPLY("group picture"), "bytes", K::Picture, B::PictureBytes, "downloadedBytes", "GroupManager::onReplyFinished"},
    {REPLY("group picture"), "pixels", K::Picture, B::AvatarPixels, "AvatarPixels", "GroupManager::onReplyFinished"},
    {REPLY("person picture"), "bytes", K::Picture, B::PictureBytes, "downloadedBytes", "AvatarCache::onFinished"},
    {REPLY("person picture"), "pixels", K::Picture, B::AvatarPixels, "AvatarPixels", "DataManager::decodeAvatar"},
    {REPLY("picture download"), "bytes", K::Picture, B::PictureBytes, "MaxDownloadBytes", "AvatarCache::downloadedBytes"},
    {REPLY("notice icon"), "bytes", K::Picture, B::PictureBytes, "downloadedBytes", "NoticeDialog::onIconReady"},
    {REPLY("link card icon"), "bytes and pixels", K::Picture, B::IconBytes, "maxBytes", "readIcon"},
    {REPLY("message view link card icon"), "bytes and pixels", K::Picture, B::IconBytes, "MaxIconBytes", "LinkCardIcons::onFinished"},
    {REPLY("picture upload answer"), "reference", K::Key, 0, "", ""},
    {REPLY("picture upload answer"), "reply bytes", K::Bytes, B::WebAnswerBytes, "FieldBounds::WebAnswerBytes", "PictureUpload::onReplyFinished"},
    {REPLY("shared files listing"), "reply bytes", K::Bytes, B::SharedFilesReplyBytes, "FieldBounds::SharedFilesReplyBytes", "GroupFileRequests::list"},
    {REPLY("shared files listing"), "files", K::List, B::SharedFiles, "FieldBounds::SharedFiles", "GroupFileListingJob::start"},
    {REPLY("shared files listing"), "error message", K::Line, B::Subject, "FieldBounds::Subject", "GroupFileListing::read"},
    {REPLY("shared files listing"), "file name", K::Line, B::FileName, "FieldBounds::FileName", "cloudFileInfo::fromJson"},
    {REPLY("shared files listing"), "uploader name", K::Line, B::Name, "FieldBounds::Name", "cloudFileInfo::fromJson"},
    {REPLY("shared files listing"), "file and uploader ids", K::Key, B::SharedFileId, "FieldBounds::SharedFileId", "cloudFileInfo::fromJson"},
    {REPLY("shared files listing"), "file path", K::Key, B::SharedFileUrl, "FieldBounds::SharedFileUrl", "cloudFileInfo::fromJson"},
    {REPLY("shared files listing"), "sizes and limits", K::Key, 0, "", ""},
    {REPLY("shared file upload answer"), "reply bytes", K::Bytes, B::WebAnswerBytes, "FieldBounds::WebAnswerBytes", "GroupFileBox::onUpdateFinished"},
    {REPLY("shared file upload answer"), "error message", K::Line, B::Subject, "FieldBounds::Subject", "GroupFileBox::onUpdateFinished"},
    {REPLY("shared file upload answer"), "file name", K::Line, B::FileName, "FieldBounds::FileName", "cloudFileInfo::fromJson"},
    {REPLY("shared file upload answer"), "uploader name", K::Line, B::Name, "FieldBounds::Name", "cloudFileInfo::fromJson"},
    {REPLY("shared file upload answer"), "file and uploader ids", K::Key, B::SharedFileId, "FieldBounds::SharedFileId", "cloudFileInfo::fromJson"},
    {REPLY("shared file upload answer"), "file address", K::Key, B::SharedFileUrl, "FieldBounds::SharedFileUrl", "cloudFileInfo::fromJson"},
    {REPLY("shared file removal answer"), "reply bytes", K::Bytes, B::WebAnswerBytes, "FieldBounds::WebAnswerBytes", "GroupFileBox::onDeleteFinished"},
    {REPLY("shared file removal answer"), "error message", K::Line, B::Subject, "FieldBounds::Subject", "GroupFileBox::onDeleteFinished"},
    {REPLY("shared file download"), "the file, past its listed size", K::Bytes, B::SharedFileSlack, "FieldBounds::SharedFileSlack", "GroupFileRequests::download"},
};

// One entry for each pair of an answer and a function that reads it, so a name may repeat: "file
// server upload answer" has three readers and "shared files listing" two, which makes 20 entries
// for 17 names. Each name here also occurs in a REPLY row of Rows, and each REPLY name occurs
// here, so a new answer needs both. The function given here takes the answer in and need not be
// the one that applies a limit: a person's picture arrives in AvatarCache::onFinished, but its
// pixel limit is listed under DataManager::decodeAvatar. The first five entries belong to the file
// server in spite of the type's name.
constexpr WebReply Replies[] = {
    {"file server download answer", "FileDownload::requestInformation"},
    {"file server data block", "FileDownload::receiveBlocks"},
    {"file server upload answer", "FileUpload::offer"},
    {"file server upload answer", "FileUpload::readResult"},
    {"file server upload answer", "FileUpload::readEarlyAnswer"},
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
    {"shared file download", "GroupFileDownload::pump"},
};
// clang-format on

#undef COMMAND
#undef REPLY

} // namespace

// Hands out the field table with its length. A command has as many rows as it has fields and
// places that bound them: Login alone has eleven, and the body text of a fetched message has one
// row for the handler, one for large frames and one for the stored copy. The rows of one command
// need not be neighbours either, since those for applications' notices repeat MessageFetch far
// below its main block. A search for a command therefore has to walk the whole table, not stop at
// its first match or at the end of the first run.
Fields fields()
{
    // The count comes from the array's type, so a row added to Rows is included without a second
    // edit. That works only here, where the array itself is visible: std::size does not compile
    // for a bare pointer. The array has static storage and a constant initialiser, so a pointer to
    // its first row is valid for the whole run, even while other static objects are still being
    // constructed, and is not to be freed.
    return {Rows, std::size(Rows)};
}

// Hands out the answer table with its length. The length counts pairs of answer and reader, not
// distinct answers, so whoever wants the readers of one answer has to collect all the entries with
// its name. Compare names by their characters: equal literals in Rows and Replies need not share
// one address, so comparing the pointers may fail for equal names.
WebReplies webReplies()
{
    // The size is again taken from the array, and the entries again have static storage. Order
    // carries no meaning for the lookup by name; entries of one answer merely stand together.
    return {Replies, std::size(Replies)};
}

// Turns a kind into a lower-case word. The result is a string literal: it lives as long as the
// program, must not be freed or written to, and can be kept without a copy. The words are
// independent of the enumerators' spelling, so renaming an enumerator leaves them as they are, and
// code that compares against a word has to change along with it here. No state is touched, so
// calls from several threads do not disturb each other.
const char *kindName(Kind kind)
{
    // There is no default label on purpose of the check it would silence: compilers that warn
    // about enumerators missing from a switch can then point here when a kind is added. Each case
    // returns at once, so none falls through into the next.
    switch (kind) {
    // Marks a command of whose packet nothing is read, such as LogOutMobile or Typing. Its row
    // still stands in the table with limit 0, which sets a command known to carry nothing of use
    // apart from one that was never entered. When a handler starts to read something from such a
    // packet, the row has to give way to rows for the fields it reads.
    case Kind::None:
        return "none";
    // Marks ids, codes, times and other values that are matched or interpreted. Limit 0 here does
    // not mean that nothing is allowed: it means that the field has no length limit of its own.
    // Where a limit is given, as the 63 of the login ids, it separates values that are taken from
    // those that are not, because a shortened key would be a different key. For the folder names
    // made of those ids the number leaves room: 63 characters of at most 4 bytes in UTF-8 are 252
    // bytes, within the 255 a folder name has.
    case Kind::Key:
        return "key";
    // Marks longer texts, such as descriptions, signatures and message bodies, with the limit in
    // characters as QString counts them, that is in UTF-16 units. A character outside the basic
    // plane takes two units. Where such a text goes through FieldBounds::cut with a limit of 1024
    // and unit 1023 is the first half of a pair, 1023 units are kept, so the result may be one
    // shorter than the limit but does not end in half a character.
    case Kind::Text:
        return "text";
    // Marks what shows on one line or is held as one short value: names, subjects, addresses,
    // paths. The limit is in UTF-16 units, but what happens past it differs. A picture path is
    // refused whole: 1024 units pass FieldBounds::picturePathFits and 1025 do not. A file name in
    // a message body loses its middle: with a limit of 255, middleCut keeps 127 units of a
    // 300-unit name from the start and 127 from position 173 on, joined by the ellipsis, so 255 in
    // all and the extension survives.
    case Kind::Line:
        return "line";
    // Marks a number of entries, not their size, so the texts inside need rows of their own. The
    // two multiply: 1000 bulk attachments of at most 1020 units each come to 1,020,000 units. For
    // a few rows the limit is a pace and not a cut: 200 read receipts or 200 withdrawals are taken
    // in one turn of the event loop, and the ones after them wait for the next turn instead of
    // being dropped. Do not treat such a row as the most that is ever kept.
    case Kind::List:
        return "list";
    // Marks how deep the elements of a document may lie inside each other; its rows all use the
    // one limit of 64 levels. Length does not stand in for this: a thousand nested one-letter
    // elements take only a few kilobytes, yet code that descends by recursion needs a stack frame
    // for each level. A document therefore usually has a nesting row beside the rows for its
    // entries and texts.
    case Kind::Nesting:
        return "nesting";
    // Marks limits on images, whose unit is not fixed by the kind: the description says whether
    // bytes or pixels are meant, so two limits of this kind cannot be compared by number alone. An
    // avatar may bring 10,485,760 bytes as a download and 16,777,216 pixels once its size is
    // known. Both are needed, since a small compressed file can unfold into a huge image. For a
    // message the pixel limit covers its still pictures together: at 4 bytes a pixel, 16,777,216
    // pixels make 64 MiB.
    case Kind::Picture:
        return "picture";
    // Marks an amount of raw data, mostly a ceiling on what is read or fetched before the finer
    // limits apply. A voice clip's ceiling is 61 seconds of 192,000 bytes plus 65,536 for the
    // header, 11,777,536 in all. Two sorts of row need care. For stored bodies the limit counts
    // UTF-16 units, not bytes. For a shared file's download it is an allowance on top of the
    // listed size: a file listed with 1,000,000 bytes may bring 1,065,536.
    case Kind::Bytes:
        return "bytes";
    }
    // Reached when the value matches none of the cases, for instance a number cast to Kind. The
    // caller still gets a valid string and not null, so the result can be printed or compared
    // without a check. It also gives the function a return on the path after the switch, which C++
    // does not regard as impossible even when all enumerators are handled.
    return "";
}

} // namespace FieldInventory
