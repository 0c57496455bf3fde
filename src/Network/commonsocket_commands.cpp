// The request builders of CommonSocket: one operation per server command.

#include "commonsocket.h"

#include "packet.h"

namespace {

// Takes qint64 so that int arguments, byte counts and millisecond timestamps share one conversion;
// a present-day time in milliseconds does not fit in 32 bits. The result is plain decimal text
// without group separators, whatever the locale. Two builders below have a parameter called
// number, which hides this helper inside them, so they call QString::number directly.
QString number(qint64 value)
{
    return QString::number(value);
}

// Property name paired with Vmf for user configuration, group messages and favourites, and with
// Text/Text in addShake and addFinishDownload. The direct and bulk message builders set no such
// property. Both constants are built during static initialisation, so no request that uses them
// may be built before that has run.
const QString ContentType = QStringLiteral("content-type");
const QString Vmf = QStringLiteral("Text/Vmf");

} // namespace

// Allocates the packet on the heap and hands it to the builder, which adds its properties and body
// and then passes it to sendPacket. No builder deletes its packet. Everything has to be on the
// packet before sendPacket is called, so new properties belong above that call. The list order is
// the order in which the parameters are handed over, so reordering a list changes the request.
Packet *CommonSocket::makePacket(Command command, const QStringList &parameters)
{
    auto *packet = new Packet(command);
    // Tests the number of entries, not their text. A list holding one empty string is not empty
    // and still sets one blank parameter, which addGetCustomExpressionListPacket and
    // addIsInPutPacket rely on.
    if (!parameters.isEmpty())
        packet->setParameters(parameters);
    return packet;
}

// Stores the text as UTF-8 and records its length beside it, so that the two agree. Builders with
// a body should come through here rather than call setBody themselves, and should pass the
// finished text, because a later change to the body would leave the length stale. Empty text still
// yields a content-length of 0.
void CommonSocket::setContent(Packet *packet, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    packet->setBody(bytes);
    // Counts the encoded bytes, not the characters of the QString. The single character "é" takes
    // two bytes in UTF-8 and gives 2, where text.size() would give 1 and announce too short a
    // body.
    packet->addProperty(QStringLiteral("content-length"), number(bytes.size()));
}

// Login, profile, configuration and directory

void CommonSocket::addGetUserInfoPacket(const QString &userId)
{
    // Sends three parameters: the user id, the nine field names as one comma-separated string, and
    // a fixed "0". To ask for another field, extend that string; a new list entry would shift the
    // "0" to another position.
    sendPacket(makePacket(Command::GetUserInfo, {userId, QStringLiteral("JOB,OPHONE,MOBILE,BIRTHDAY,ROOMNUM,SEX,EMAIL,NOTE,NAME"),
                                QStringLiteral("0")}));
}

void CommonSocket::addCmdOrgSetUserInfo(const QString &userId, const QString &text)
{
    // The changed profile travels as the body, while the parameter only tells whose profile it is.
    Packet *packet = newPacket(Command::SetUserInfo, userId);
    setContent(packet, text);
    sendPacket(packet);
}

// The new password comes first in the signature but second among the properties. Both are QString,
// so swapped arguments compile without a warning and would send the old password as the new one.
void CommonSocket::addModifyUserPwdPacket(const QString &newPwd, const QString &oldPwd)
{
    Packet *packet = newPacket(Command::ChangePassword, QStringLiteral("0"));
    packet->addProperty(QStringLiteral("oldpwd"), oldPwd);
    packet->addProperty(QStringLiteral("newpwd"), newPwd);
    sendPacket(packet);
}

void CommonSocket::addCmdChgChangeStatus(int state)
{
    sendPacket(newPacket(Command::ChangeStatus, number(state)));
}

// The parameter tells the two forms apart: "1" for the whole tree, "0" for a request that
// continues from a sync id. In the second form the local ids go in the body, even when orgIds is
// empty. In the first form orgIds is ignored.
void CommonSocket::addGetAllOrgPacket(const QString &syncId, const QString &orgIds)
{
    // Without a sync id the server sends the whole tree and needs no local ids.
    if (syncId.isEmpty()) {
        sendPacket(newPacket(Command::GetOrganization, QStringLiteral("1")));
        return;
    }
    Packet *packet = newPacket(Command::GetOrganization, QStringLiteral("0"));
    packet->addProperty(QStringLiteral("syncid"), syncId);
    setContent(packet, orgIds);
    sendPacket(packet);
}

// Here the whole-or-continued flag is the second parameter, after a fixed "0". An empty sync id
// gives {"0", "1"} and no syncid property; any other gives {"0", "0"} with the property. The flag
// and the property depend on the same test and must change together.
void CommonSocket::addGetOrgUserInfo(const QString &syncId)
{
    Packet *packet = makePacket(Command::GetOrganizationUsers, {QStringLiteral("0"),
                                      syncId.isEmpty() ? QStringLiteral("1") : QStringLiteral("0")});
    if (!syncId.isEmpty())
        packet->addProperty(QStringLiteral("syncid"), syncId);
    sendPacket(packet);
}

void CommonSocket::addGetUserListPacket()
{
    sendPacket(newPacket(Command::ContactList, QStringLiteral("0")));
}

// The site id is the first argument but the last parameter: a call with ("s", "u", 2) sends {"u",
// "2", "s"}.
void CommonSocket::addGetPluginListPacket(const QString &siteId, const QString &userId, int kind)
{
    sendPacket(makePacket(Command::GetPlugins, {userId, number(kind), siteId}));
}

void CommonSocket::addGetBrandListPacket()
{
    sendPacket(new Packet(Command::GetBrands));
}

void CommonSocket::addGetCustomExpressionListPacket()
{
    // The braces hold one empty string, so the request carries a blank parameter. An empty list
    // would make makePacket skip the parameters altogether.
    sendPacket(makePacket(Command::GetFaces, {QString()}));
}

void CommonSocket::add0x032FPacket()
{
    sendPacket(new Packet(Command::SyncState));
}

void CommonSocket::addMsgOffLineFilePacket()
{
    sendPacket(new Packet(Command::OfflineFiles));
}

// Reads m_userId at the time of the call, so the member must already hold the user's id. The
// caller chooses the key but cannot ask on behalf of another user.
void CommonSocket::addGetUserConfig(const QString &key)
{
    sendPacket(makePacket(Command::GetUserConfig, {key, m_userId}));
}

// Body layout: the items joined by semicolons, a closing semicolon, a line break, then the number.
// Items "a" and "b" with number 3 give "a;b;", CR LF, "3". An empty list still leaves the lone
// semicolon before the line break.
void CommonSocket::addSetUserConfig(const QString &key, const QStringList &items, int number)
{
    Packet *packet = makePacket(Command::SetUserConfig, {key, m_userId});
    packet->addProperty(ContentType, Vmf);
    setContent(packet, items.join(QLatin1Char(';')) + QStringLiteral(";\r\n")
                           + QString::number(number));
    sendPacket(packet);
}

void CommonSocket::add0x0300Packet(const QString &userIds)
{
    // The ids go in the body and no parameter is set. The string is passed on as the caller built
    // it, so the separator between ids is the caller's responsibility.
    auto *packet = new Packet(Command::QueryPresence);
    setContent(packet, userIds);
    sendPacket(packet);
}

// Contacts

void CommonSocket::addCreateGroupPacket(const QString &name)
{
    sendPacket(newPacket(Command::CategoryCreate, name));
}

void CommonSocket::addRenameGroupPacket(const QString &categoryId, const QString &name)
{
    sendPacket(makePacket(Command::CategoryRename, {categoryId, name}));
}

void CommonSocket::addDeleteGroupPacket(const QString &categoryId)
{
    sendPacket(newPacket(Command::CategoryDelete, categoryId));
}

// The user is the parameter and the category a property, an arrangement shared by the two removal
// requests below.
void CommonSocket::addAddUserPacket(const QString &userId, const QString &categoryId)
{
    Packet *packet = newPacket(Command::ContactAdd, userId);
    packet->addProperty(QStringLiteral("groupid"), categoryId);
    sendPacket(packet);
}

void CommonSocket::addRemoveUserPacket(const QString &userId, const QString &categoryId)
{
    Packet *packet = newPacket(Command::ContactRemove, userId);
    packet->addProperty(QStringLiteral("groupid"), categoryId);
    sendPacket(packet);
}

void CommonSocket::addRemoveUser2Packet(const QString &userId, const QString &name,
                                        const QString &categoryId)
{
    // Uses its own command rather than the one in addRemoveUserPacket, because the name is added
    // as a second parameter.
    Packet *packet = makePacket(Command::ContactRemoveNamed, {userId, name});
    packet->addProperty(QStringLiteral("groupid"), categoryId);
    sendPacket(packet);
}

// Every user id becomes a parameter of its own, so their number varies: "u1" and "u2" give two.
// With an empty list makePacket sets none, yet the request is still sent, so callers should check
// for an empty selection first. The new category precedes the old one in the signature.
void CommonSocket::addMoveUserPacket(const QStringList &userIds, const QString &newCategoryId,
                                     const QString &oldCategoryId)
{
    Packet *packet = makePacket(Command::ContactMove, userIds);
    packet->addProperty(QStringLiteral("oldgroupid"), oldCategoryId);
    packet->addProperty(QStringLiteral("newgroupid"), newCategoryId);
    sendPacket(packet);
}

void CommonSocket::addInviteUserPacket(const QString &requestId, const QString &userId,
                                       const QString &third, const QString &categoryId,
                                       const QString &requestText)
{
    Packet *packet = makePacket(Command::FriendInvite, {requestId, userId, third});
    packet->addProperty(QStringLiteral("groupid"), categoryId);
    packet->addProperty(QStringLiteral("desc"), requestText);
    sendPacket(packet);
}

// One command carries both answers. The category goes along either way; reason is ignored on
// acceptance and invitedGroupId on refusal.
void CommonSocket::addAcceptFirendPacket(const QString &first, const QString &requesterId,
                                         const QString &third, const QString &invitedGroupId,
                                         const QString &groupId, const QString &reason,
                                         bool accept)
{
    Packet *packet = makePacket(Command::FriendAnswer, {first, requesterId, third});
    packet->addProperty(QStringLiteral("groupid"), groupId);
    // The status runs opposite to the bool: accept = true sends replystatus "0", accept = false
    // sends "1".
    if (accept) {
        packet->addProperty(QStringLiteral("invitedgroupid"), invitedGroupId);
        packet->addProperty(QStringLiteral("replystatus"), QStringLiteral("0"));
    } else {
        packet->addProperty(QStringLiteral("reason"), reason);
        packet->addProperty(QStringLiteral("replystatus"), QStringLiteral("1"));
    }
    sendPacket(packet);
}

// Groups and discussion groups

void CommonSocket::addGroupListPacket()
{
    sendPacket(new Packet(Command::GroupList));
}

void CommonSocket::addGroupGetInfoPacket(const QString &groupId)
{
    sendPacket(newPacket(Command::GroupInfo, groupId));
}

void CommonSocket::addGroupListUserPacket(const QString &groupId)
{
    sendPacket(newPacket(Command::GroupMembers, groupId));
}

void CommonSocket::addGroupGetNoticePacket(const QString &groupId)
{
    sendPacket(newPacket(Command::GroupNotice, groupId));
}

void CommonSocket::addGroupSetNoticePacket(const QString &groupId, const QString &notice)
{
    Packet *packet = newPacket(Command::GroupSetNotice, groupId);
    packet->addProperty(QStringLiteral("aenflag"), QStringLiteral("0"));
    packet->addProperty(QStringLiteral("notice"), notice);
    sendPacket(packet);
}

// Both numbers follow the name in the parameter list, although desc stands between them in the
// signature. The property is spelled "Desc" here and "desc" in addGroupCreatePacket, so the two
// literals cannot be merged into one constant.
void CommonSocket::addSetGroupInfoPacket(const QString &groupId, const QString &name, int first,
                                         const QString &desc, int second)
{
    Packet *packet = makePacket(Command::GroupSetInfo, {groupId, name, number(first), number(second)});
    packet->addProperty(QStringLiteral("Desc"), desc);
    sendPacket(packet);
}

// The only builder here that returns its packet. The pointer is the one already given to
// sendPacket, not a copy, and it is const because the request is complete by then. A type of 1 and
// the name "Team" give the parameters {"1", "Team"}, while usercount stays "1000" for any count.
const Packet *CommonSocket::addGroupCreatePacket(int type, const QString &name, const QString &desc,
                                           const QString &pic, const QString &members,
                                           const QString &siteId, int count)
{
    // The server sizes every new group alike; the member count is not sent.
    Q_UNUSED(count)
    Packet *packet = makePacket(Command::GroupCreate, {number(type), name});
    packet->addProperty(QStringLiteral("desc"), desc);
    // Sent with an empty value instead of being left out, so the property is present in the
    // request.
    packet->addProperty(QStringLiteral("tag"), QString());
    packet->addProperty(QStringLiteral("vistace"), QStringLiteral("0"));
    packet->addProperty(QStringLiteral("ssids"), siteId);
    packet->addProperty(QStringLiteral("ssid1_userinfos"), members);
    packet->addProperty(QStringLiteral("usercount"), QStringLiteral("1000"));
    packet->addProperty(QStringLiteral("pic"), pic);
    sendPacket(packet);
    return packet;
}

void CommonSocket::addGroupExitPacket(const QString &groupId, const QString &groupName)
{
    sendPacket(makePacket(Command::GroupExit, {groupId, groupName}));
}

void CommonSocket::addGroupModifyPacket(const QString &groupId, const QString &name)
{
    sendPacket(makePacket(Command::GroupRename, {groupId, name}));
}

void CommonSocket::addGroupDeletePacket(const QString &groupId, const QString &groupName)
{
    sendPacket(makePacket(Command::GroupDelete, {groupId, groupName}));
}

void CommonSocket::addGroupUpdateOwnerPacket(const QString &groupId, const QString &ownerId,
                                             const QString &ownerSiteId,
                                             const QString &ownerName)
{
    Packet *packet = newPacket(Command::GroupSetOwner, groupId);
    packet->addProperty(QStringLiteral("owid"), ownerId);
    packet->addProperty(QStringLiteral("owssid"), ownerSiteId);
    packet->addProperty(QStringLiteral("owname"), ownerName);
    sendPacket(packet);
}

// One request covers the whole users string with a single value of set, so users who need
// different values need separate calls.
void CommonSocket::addGroupSetManagerPacket(const QString &groupId, int set, const QString &users)
{
    Packet *packet = makePacket(Command::GroupSetManagers, {groupId, number(set)});
    packet->addProperty(QStringLiteral("users"), users);
    sendPacket(packet);
}

void CommonSocket::addUpdateGroupPicPacket(const QString &groupId, const QString &pic)
{
    Packet *packet = newPacket(Command::GroupSetPicture, groupId);
    packet->addProperty(QStringLiteral("pic"), pic);
    sendPacket(packet);
}

// The group ids travel in the "data" property, not in the body, so no content-length is set.
// addShieldMsgGroupPacket has the same layout and differs only in its command.
void CommonSocket::addGetShieldMsgGroupListPacket(const QString &groupIds)
{
    Packet *packet = newPacket(Command::GroupShieldList, QStringLiteral("0"));
    packet->addProperty(QStringLiteral("data"), groupIds);
    sendPacket(packet);
}

void CommonSocket::addGroupInviteUserPacket(const QString &groupId, const QString &groupName,
                                            const QString &siteId, const QString &firstInfos,
                                            const QString &secondInfos)
{
    // Two member lists are sent beside a single site id: firstInfos as ssid1_userinfos and
    // secondInfos as ssid2_userinfos. Removing members and creating a group use only the first.
    Packet *packet = makePacket(Command::GroupInvite, {groupId, groupName});
    packet->addProperty(QStringLiteral("ssids"), siteId);
    packet->addProperty(QStringLiteral("ssid1_userinfos"), firstInfos);
    packet->addProperty(QStringLiteral("ssid2_userinfos"), secondInfos);
    sendPacket(packet);
}

void CommonSocket::addGroupRemoveUserPacket(const QString &groupId, const QString &groupName,
                                            const QString &siteId, const QString &memberInfos)
{
    Packet *packet = makePacket(Command::GroupRemove, {groupId, groupName});
    packet->addProperty(QStringLiteral("ssids"), siteId);
    packet->addProperty(QStringLiteral("ssid1_userinfos"), memberInfos);
    sendPacket(packet);
}

void CommonSocket::addModifyGroupCardPacket(const QString &groupId, const QString &userId,
                                            const QString &card)
{
    sendPacket(makePacket(Command::GroupCard, {groupId, userId, card}));
}

// Messages, favourites and custom emoticons

void CommonSocket::addMsgSendMsgPacket(const QString &receiver, const QString &receiverName,
                                       const QString &msgId, const QString &subject,
                                       const QString &body, const QString &attachments,
                                       int msgflag)
{
    // Direct messages let the caller choose msgflag and fix msgtype at "0";
    // addMsgSendMassMsgPacket does the reverse. The same command also serves addShake and
    // addFinishDownload, which set msgtype to "2", so a change to this command's parameters
    // affects all three.
    Packet *packet = makePacket(Command::MessageSend, {receiver, receiverName});
    packet->addProperty(QStringLiteral("msgid"), msgId);
    packet->addProperty(QStringLiteral("subject"), subject);
    packet->addProperty(QStringLiteral("msgflag"), number(msgflag));
    packet->addProperty(QStringLiteral("msgtype"), QStringLiteral("0"));
    packet->addProperty(QStringLiteral("attachments"), attachments);
    setContent(packet, body);
    sendPacket(packet);
}

// The send time is the third parameter, behind a fixed "0", and the data path is a property. The
// signature lists the path before the time, and both are strings, so the compiler will not notice
// a swap.
void CommonSocket::addMsgReceiveMsgPacket(const QString &msgId, const QString &dataPath,
                                          const QString &sendTime)
{
    Packet *packet = makePacket(Command::MessageFetch, {msgId, QStringLiteral("0"), sendTime});
    packet->addProperty(QStringLiteral("datapath"), dataPath);
    sendPacket(packet);
}

// Names the message by the same three parameters as addMsgReceiveMsgPacket, then adds the sender
// and subject as properties. The send time therefore has to be kept until the message is marked as
// read.
void CommonSocket::addMsgSetMsgReadedPacket(const QString &msgId, const QString &senderId,
                                            const QString &subject, const QString &sendTime)
{
    Packet *packet = makePacket(Command::MessageMarkRead, {msgId, QStringLiteral("0"), sendTime});
    packet->addProperty(QStringLiteral("senderid"), senderId);
    packet->addProperty(QStringLiteral("subject"), subject);
    packet->addProperty(QStringLiteral("msgtype"), QStringLiteral("0"));
    sendPacket(packet);
}

void CommonSocket::add0x025CPacket(const QString &ack, const QString &ackParam)
{
    sendPacket(makePacket(Command::MessageAcknowledge, {ack, ackParam}));
}

void CommonSocket::addMsgSendMassMsgPacket(const QString &receivers, const QString &msgId,
                                           const QString &subject, const QString &body,
                                           const QString &attachments, int msgtype)
{
    Packet *packet = newPacket(Command::BulkSend, receivers);
    packet->addProperty(QStringLiteral("msgid"), msgId);
    packet->addProperty(QStringLiteral("subject"), subject);
    packet->addProperty(QStringLiteral("msgflag"), QStringLiteral("0"));
    packet->addProperty(QStringLiteral("msgtype"), number(msgtype));
    packet->addProperty(QStringLiteral("attachments"), attachments);
    setContent(packet, body);
    sendPacket(packet);
}

void CommonSocket::addGetMassListPacket(const QString &first, int number, const QString &third,
                                        const QString &dataPath)
{
    // QString::number is spelled out because the argument number hides the helper of that name in
    // this scope.
    Packet *packet = makePacket(Command::BulkReaders, {first, QString::number(number), third});
    packet->addProperty(QStringLiteral("datapath"), dataPath);
    sendPacket(packet);
}

// Unlike a direct message, this one declares its body as Text/Vmf and carries neither a receiver
// name nor msgtype nor attachments.
void CommonSocket::addGroupSendMsgPacket(const QString &groupId, const QString &msgId,
                                         const QString &subject, const QString &body,
                                         int msgflag)
{
    Packet *packet = newPacket(Command::GroupSend, groupId);
    packet->addProperty(QStringLiteral("msgid"), msgId);
    packet->addProperty(QStringLiteral("subject"), subject);
    packet->addProperty(QStringLiteral("msgflag"), number(msgflag));
    packet->addProperty(ContentType, Vmf);
    setContent(packet, body);
    sendPacket(packet);
}

void CommonSocket::addGroupReadMsgPacket(const QString &groupId, const QString &msgId,
                                         const QString &sendTime)
{
    sendPacket(makePacket(Command::GroupFetch, {groupId, msgId, sendTime}));
}

void CommonSocket::addSetGroupMsgReadedPacket(const QString &groupId, const QString &msgId,
                                              const QString &senderId, const QString &subject)
{
    // The trailing empty string keeps the list at three entries, the last being the place where
    // addGroupReadMsgPacket puts the send time.
    Packet *packet = makePacket(Command::GroupMarkRead, {groupId, msgId, QString()});
    packet->addProperty(QStringLiteral("senderid"), senderId);
    packet->addProperty(QStringLiteral("subject"), subject);
    sendPacket(packet);
}

// The group counterpart of add0x025CPacket: the same two values, moved one place along by the
// group id in front.
void CommonSocket::add0x01c1Packet(const QString &groupId, const QString &ack,
                                   const QString &ackParam)
{
    sendPacket(makePacket(Command::GroupAcknowledge, {groupId, ack, ackParam}));
}

void CommonSocket::addIsInPutPacket(const QString &chater)
{
    // The only parameter is blank; the chat partner is named by the chater property instead.
    Packet *packet = makePacket(Command::Typing, {QString()});
    packet->addProperty(QStringLiteral("chater"), chater);
    sendPacket(packet);
}

// Sets no parameters; everything is a property, and ids that do not apply are sent as given, even
// when empty. File ids are joined by commas, and an empty list gives an empty string. Appending
// "000" to the milliseconds multiplies by 1000 in text: 1500 ms becomes "1500000". Anything finer
// than a millisecond is therefore zero.
void CommonSocket::addCmdMsgWithdraw(const QString &chatId, const QString &msgId,
                                     const QStringList &fileGuids, const QString &groupId,
                                     const QDateTime &sendTime)
{
    auto *packet = new Packet(Command::Withdraw);
    packet->addProperty(QStringLiteral("fguid"), fileGuids.join(QLatin1Char(',')));
    packet->addProperty(QStringLiteral("msgid"), msgId);
    packet->addProperty(QStringLiteral("groupid"), groupId);
    // The server counts in microseconds.
    packet->addProperty(QStringLiteral("senddate"),
                        number(sendTime.toMSecsSinceEpoch()) + QStringLiteral("000"));
    packet->addProperty(QStringLiteral("chatid"), chatId);
    sendPacket(packet);
}

void CommonSocket::addCreateCustomExpressionPacket(const QString &faceText)
{
    sendPacket(newPacket(Command::CreateFace, faceText));
}

void CommonSocket::addDeleteCustomExpressionPacket(const QString &faceId, const QString &faceGuid)
{
    sendPacket(makePacket(Command::DeleteFace, {faceId, faceGuid}));
}

void CommonSocket::addCollectMsgPacket(const QString &senderId, const QString &senderName,
                                       const QString &sourceName, const QString &body)
{
    Packet *packet = makePacket(Command::FavouriteAdd, {senderId, senderName, sourceName});
    packet->addProperty(ContentType, Vmf);
    setContent(packet, body);
    sendPacket(packet);
}

void CommonSocket::addGetCollectionMsgListPacket()
{
    sendPacket(new Packet(Command::FavouriteList));
}

void CommonSocket::addDeleteCollectionMsgPacket(const QString &id)
{
    sendPacket(newPacket(Command::FavouriteDelete, id));
}

// Not sent by any operation of the client

void CommonSocket::addOfflinePacket()
{
    sendPacket(new Packet(Command::Offline));
}

void CommonSocket::addLayMobOutPacket()
{
    sendPacket(newPacket(Command::LogOutMobile, QStringLiteral("0")));
}

void CommonSocket::addShieldMsgGroupPacket(const QString &groupIds)
{
    Packet *packet = newPacket(Command::GroupShield, QStringLiteral("0"));
    packet->addProperty(QStringLiteral("data"), groupIds);
    sendPacket(packet);
}

// Builds the same request as addGroupGetInfoPacket, so a change to the GroupInfo parameters has to
// be made in both.
void CommonSocket::addGetGroupInfoPacket(const QString &groupId)
{
    sendPacket(newPacket(Command::GroupInfo, groupId));
}

// A shake is an ordinary MessageSend marked by msgtype "2" and the "::Shake" extension type. The
// body repeats the marker, which gives a content-length of 7. Subject and attachments are present
// but empty, and no msgid is sent.
void CommonSocket::addShake(const QString &receiver, const QString &second)
{
    Packet *packet = makePacket(Command::MessageSend, {receiver, second});
    packet->addProperty(ContentType, QStringLiteral("Text/Text"));
    packet->addProperty(QStringLiteral("msgflag"), QStringLiteral("0"));
    packet->addProperty(QStringLiteral("subject"), QString());
    packet->addProperty(QStringLiteral("msgtype"), QStringLiteral("2"));
    packet->addProperty(QStringLiteral("msgexttype"), QStringLiteral("::Shake"));
    packet->addProperty(QStringLiteral("attachments"), QString());
    setContent(packet, QStringLiteral("::Shake"));
    sendPacket(packet);
}

// Built like addShake, but the P2PFILE marker stands in two properties and the body is the
// caller's text. Subject and attachments are left out here rather than sent empty.
void CommonSocket::addFinishDownload(const QString &receiver, const QString &second,
                                     const QString &text)
{
    Packet *packet = makePacket(Command::MessageSend, {receiver, second});
    packet->addProperty(ContentType, QStringLiteral("Text/Text"));
    packet->addProperty(QStringLiteral("msgflag"), QStringLiteral("0"));
    packet->addProperty(QStringLiteral("msgtype"), QStringLiteral("2"));
    packet->addProperty(QStringLiteral("msgexttype"), QStringLiteral("P2PFILE"));
    packet->addProperty(QStringLiteral("_platform_"), QStringLiteral("P2PFILE"));
    setContent(packet, text);
    sendPacket(packet);
}

void CommonSocket::addUserStateOncePacket(const QString &first, const QString &text)
{
    Packet *packet = newPacket(Command::UserStateOnce, first);
    // Fixed at "0"; the text goes into the body as plain UTF-8, with no compression step here.
    packet->addProperty(QStringLiteral("DataZip"), QStringLiteral("0"));
    setContent(packet, text);
    sendPacket(packet);
}
