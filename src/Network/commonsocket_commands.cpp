// The request builders of CommonSocket: one operation per server command.

#include "commonsocket.h"

#include "packet.h"

namespace {

QString number(qint64 value)
{
    return QString::number(value);
}

const QString ContentType = QStringLiteral("content-type");
const QString Vmf = QStringLiteral("Text/Vmf");

} // namespace

Packet *CommonSocket::makePacket(ushort command, const QStringList &parameters)
{
    auto *packet = new Packet(command);
    if (!parameters.isEmpty())
        packet->setParameters(parameters);
    return packet;
}

void CommonSocket::setContent(Packet *packet, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    packet->setBody(bytes);
    packet->addProperty(QStringLiteral("content-length"), number(bytes.size()));
}

// Login, profile, configuration and directory

void CommonSocket::addGetUserInfoPacket(const QString &userId)
{
    sendPacket(makePacket(205, {userId, QStringLiteral("JOB,OPHONE,MOBILE,BIRTHDAY,ROOMNUM,SEX,EMAIL,NOTE,NAME"),
                                QStringLiteral("0")}));
}

void CommonSocket::addCmdOrgSetUserInfo(const QString &userId, const QString &text)
{
    Packet *packet = newPacket(206, userId);
    setContent(packet, text);
    sendPacket(packet);
}

void CommonSocket::addModifyUserPwdPacket(const QString &newPwd, const QString &oldPwd)
{
    Packet *packet = newPacket(209, QStringLiteral("0"));
    packet->addProperty(QStringLiteral("oldpwd"), oldPwd);
    packet->addProperty(QStringLiteral("newpwd"), newPwd);
    sendPacket(packet);
}

void CommonSocket::addCmdChgChangeStatus(int state)
{
    sendPacket(newPacket(769, number(state)));
}

void CommonSocket::addGetAllOrgPacket(const QString &syncId, const QString &orgIds)
{
    // Without a sync id the server sends the whole tree and needs no local ids.
    if (syncId.isEmpty()) {
        sendPacket(newPacket(200, QStringLiteral("1")));
        return;
    }
    Packet *packet = newPacket(200, QStringLiteral("0"));
    packet->addProperty(QStringLiteral("syncid"), syncId);
    setContent(packet, orgIds);
    sendPacket(packet);
}

void CommonSocket::addGetOrgUserInfo(const QString &syncId)
{
    Packet *packet = makePacket(203, {QStringLiteral("0"),
                                      syncId.isEmpty() ? QStringLiteral("1") : QStringLiteral("0")});
    if (!syncId.isEmpty())
        packet->addProperty(QStringLiteral("syncid"), syncId);
    sendPacket(packet);
}

void CommonSocket::addGetUserListPacket()
{
    sendPacket(newPacket(500, QStringLiteral("0")));
}

void CommonSocket::addGetPluginListPacket(const QString &siteId, const QString &userId, int kind)
{
    sendPacket(makePacket(259, {userId, number(kind), siteId}));
}

void CommonSocket::addGetBrandListPacket()
{
    sendPacket(new Packet(260));
}

void CommonSocket::addGetCustomExpressionListPacket()
{
    sendPacket(makePacket(261, {QString()}));
}

void CommonSocket::add0x032FPacket()
{
    sendPacket(new Packet(815));
}

void CommonSocket::addMsgOffLineFilePacket()
{
    sendPacket(new Packet(600));
}

void CommonSocket::addGetUserConfig(const QString &key)
{
    sendPacket(makePacket(225, {key, m_userId}));
}

void CommonSocket::addSetUserConfig(const QString &key, const QStringList &items, int number)
{
    Packet *packet = makePacket(226, {key, m_userId});
    packet->addProperty(ContentType, Vmf);
    setContent(packet, items.join(QLatin1Char(';')) + QStringLiteral(";\r\n")
                           + QString::number(number));
    sendPacket(packet);
}

void CommonSocket::add0x0300Packet(const QString &userIds)
{
    auto *packet = new Packet(768);
    setContent(packet, userIds);
    sendPacket(packet);
}

// Contacts

void CommonSocket::addCreateGroupPacket(const QString &name)
{
    sendPacket(newPacket(503, name));
}

void CommonSocket::addRenameGroupPacket(const QString &categoryId, const QString &name)
{
    sendPacket(makePacket(504, {categoryId, name}));
}

void CommonSocket::addDeleteGroupPacket(const QString &categoryId)
{
    sendPacket(newPacket(505, categoryId));
}

void CommonSocket::addAddUserPacket(const QString &userId, const QString &categoryId)
{
    Packet *packet = newPacket(501, userId);
    packet->addProperty(QStringLiteral("groupid"), categoryId);
    sendPacket(packet);
}

void CommonSocket::addRemoveUserPacket(const QString &userId, const QString &categoryId)
{
    Packet *packet = newPacket(502, userId);
    packet->addProperty(QStringLiteral("groupid"), categoryId);
    sendPacket(packet);
}

void CommonSocket::addRemoveUser2Packet(const QString &userId, const QString &name,
                                        const QString &categoryId)
{
    Packet *packet = makePacket(510, {userId, name});
    packet->addProperty(QStringLiteral("groupid"), categoryId);
    sendPacket(packet);
}

void CommonSocket::addMoveUserPacket(const QStringList &userIds, const QString &newCategoryId,
                                     const QString &oldCategoryId)
{
    Packet *packet = makePacket(506, userIds);
    packet->addProperty(QStringLiteral("oldgroupid"), oldCategoryId);
    packet->addProperty(QStringLiteral("newgroupid"), newCategoryId);
    sendPacket(packet);
}

void CommonSocket::addInviteUserPacket(const QString &requestId, const QString &userId,
                                       const QString &third, const QString &categoryId,
                                       const QString &requestText)
{
    Packet *packet = makePacket(507, {requestId, userId, third});
    packet->addProperty(QStringLiteral("groupid"), categoryId);
    packet->addProperty(QStringLiteral("desc"), requestText);
    sendPacket(packet);
}

void CommonSocket::addAcceptFirendPacket(const QString &first, const QString &requesterId,
                                         const QString &third, const QString &invitedGroupId,
                                         const QString &groupId, const QString &reason,
                                         bool accept)
{
    Packet *packet = makePacket(508, {first, requesterId, third});
    packet->addProperty(QStringLiteral("groupid"), groupId);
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
    sendPacket(new Packet(400));
}

void CommonSocket::addGroupGetInfoPacket(const QString &groupId)
{
    sendPacket(newPacket(405, groupId));
}

void CommonSocket::addGroupListUserPacket(const QString &groupId)
{
    sendPacket(newPacket(416, groupId));
}

void CommonSocket::addGroupGetNoticePacket(const QString &groupId)
{
    sendPacket(newPacket(414, groupId));
}

void CommonSocket::addGroupSetNoticePacket(const QString &groupId, const QString &notice)
{
    Packet *packet = newPacket(413, groupId);
    packet->addProperty(QStringLiteral("aenflag"), QStringLiteral("0"));
    packet->addProperty(QStringLiteral("notice"), notice);
    sendPacket(packet);
}

void CommonSocket::addSetGroupInfoPacket(const QString &groupId, const QString &name, int first,
                                         const QString &desc, int second)
{
    Packet *packet = makePacket(406, {groupId, name, number(first), number(second)});
    packet->addProperty(QStringLiteral("Desc"), desc);
    sendPacket(packet);
}

void CommonSocket::addGroupCreatePacket(int type, const QString &name, const QString &desc,
                                        const QString &pic, const QString &members,
                                        const QString &siteId, int count)
{
    // The server sizes every new group alike; the member count is not sent.
    Q_UNUSED(count)
    Packet *packet = makePacket(401, {number(type), name});
    packet->addProperty(QStringLiteral("desc"), desc);
    packet->addProperty(QStringLiteral("tag"), QString());
    packet->addProperty(QStringLiteral("vistace"), QStringLiteral("0"));
    packet->addProperty(QStringLiteral("ssids"), siteId);
    packet->addProperty(QStringLiteral("ssid1_userinfos"), members);
    packet->addProperty(QStringLiteral("usercount"), QStringLiteral("1000"));
    packet->addProperty(QStringLiteral("pic"), pic);
    sendPacket(packet);
}

void CommonSocket::addGroupExitPacket(const QString &groupId, const QString &groupName)
{
    sendPacket(makePacket(402, {groupId, groupName}));
}

void CommonSocket::addGroupModifyPacket(const QString &groupId, const QString &name)
{
    sendPacket(makePacket(403, {groupId, name}));
}

void CommonSocket::addGroupDeletePacket(const QString &groupId, const QString &groupName)
{
    sendPacket(makePacket(404, {groupId, groupName}));
}

void CommonSocket::addGroupUpdateOwnerPacket(const QString &groupId, const QString &ownerId,
                                             const QString &ownerSiteId,
                                             const QString &ownerName)
{
    Packet *packet = newPacket(407, groupId);
    packet->addProperty(QStringLiteral("owid"), ownerId);
    packet->addProperty(QStringLiteral("owssid"), ownerSiteId);
    packet->addProperty(QStringLiteral("owname"), ownerName);
    sendPacket(packet);
}

void CommonSocket::addGroupSetManagerPacket(const QString &groupId, int set, const QString &users)
{
    Packet *packet = makePacket(409, {groupId, number(set)});
    packet->addProperty(QStringLiteral("users"), users);
    sendPacket(packet);
}

void CommonSocket::addUpdateGroupPicPacket(const QString &groupId, const QString &pic)
{
    Packet *packet = newPacket(410, groupId);
    packet->addProperty(QStringLiteral("pic"), pic);
    sendPacket(packet);
}

void CommonSocket::addGetShieldMsgGroupListPacket(const QString &groupIds)
{
    Packet *packet = newPacket(412, QStringLiteral("0"));
    packet->addProperty(QStringLiteral("data"), groupIds);
    sendPacket(packet);
}

void CommonSocket::addGroupInviteUserPacket(const QString &groupId, const QString &groupName,
                                            const QString &siteId, const QString &firstInfos,
                                            const QString &secondInfos)
{
    Packet *packet = makePacket(417, {groupId, groupName});
    packet->addProperty(QStringLiteral("ssids"), siteId);
    packet->addProperty(QStringLiteral("ssid1_userinfos"), firstInfos);
    packet->addProperty(QStringLiteral("ssid2_userinfos"), secondInfos);
    sendPacket(packet);
}

void CommonSocket::addGroupRemoveUserPacket(const QString &groupId, const QString &groupName,
                                            const QString &siteId, const QString &memberInfos)
{
    Packet *packet = makePacket(418, {groupId, groupName});
    packet->addProperty(QStringLiteral("ssids"), siteId);
    packet->addProperty(QStringLiteral("ssid1_userinfos"), memberInfos);
    sendPacket(packet);
}

void CommonSocket::addModifyGroupCardPacket(const QString &groupId, const QString &userId,
                                            const QString &card)
{
    sendPacket(makePacket(456, {groupId, userId, card}));
}

// Messages, favourites and custom emoticons

void CommonSocket::addMsgSendMsgPacket(const QString &receiver, const QString &receiverName,
                                       const QString &msgId, const QString &subject,
                                       const QString &body, const QString &attachments,
                                       int msgflag)
{
    Packet *packet = makePacket(601, {receiver, receiverName});
    packet->addProperty(QStringLiteral("msgid"), msgId);
    packet->addProperty(QStringLiteral("subject"), subject);
    packet->addProperty(QStringLiteral("msgflag"), number(msgflag));
    packet->addProperty(QStringLiteral("msgtype"), QStringLiteral("0"));
    packet->addProperty(QStringLiteral("attachments"), attachments);
    setContent(packet, body);
    sendPacket(packet);
}

void CommonSocket::addMsgReceiveMsgPacket(const QString &msgId, const QString &dataPath,
                                          const QString &sendTime)
{
    Packet *packet = makePacket(602, {msgId, QStringLiteral("0"), sendTime});
    packet->addProperty(QStringLiteral("datapath"), dataPath);
    sendPacket(packet);
}

void CommonSocket::addMsgSetMsgReadedPacket(const QString &msgId, const QString &senderId,
                                            const QString &subject, const QString &sendTime)
{
    Packet *packet = makePacket(603, {msgId, QStringLiteral("0"), sendTime});
    packet->addProperty(QStringLiteral("senderid"), senderId);
    packet->addProperty(QStringLiteral("subject"), subject);
    packet->addProperty(QStringLiteral("msgtype"), QStringLiteral("0"));
    sendPacket(packet);
}

void CommonSocket::add0x025CPacket(const QString &ack, const QString &ackParam)
{
    sendPacket(makePacket(604, {ack, ackParam}));
}

void CommonSocket::addMsgSendMassMsgPacket(const QString &receivers, const QString &msgId,
                                           const QString &subject, const QString &body,
                                           const QString &attachments, int msgtype)
{
    Packet *packet = newPacket(605, receivers);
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
    Packet *packet = makePacket(606, {first, QString::number(number), third});
    packet->addProperty(QStringLiteral("datapath"), dataPath);
    sendPacket(packet);
}

void CommonSocket::addGroupSendMsgPacket(const QString &groupId, const QString &msgId,
                                         const QString &subject, const QString &body,
                                         int msgflag)
{
    Packet *packet = newPacket(419, groupId);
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
    sendPacket(makePacket(420, {groupId, msgId, sendTime}));
}

void CommonSocket::addSetGroupMsgReadedPacket(const QString &groupId, const QString &msgId,
                                              const QString &senderId, const QString &subject)
{
    Packet *packet = makePacket(448, {groupId, msgId, QString()});
    packet->addProperty(QStringLiteral("senderid"), senderId);
    packet->addProperty(QStringLiteral("subject"), subject);
    sendPacket(packet);
}

void CommonSocket::add0x01c1Packet(const QString &groupId, const QString &ack,
                                   const QString &ackParam)
{
    sendPacket(makePacket(449, {groupId, ack, ackParam}));
}

void CommonSocket::addIsInPutPacket(const QString &chater)
{
    Packet *packet = makePacket(128, {QString()});
    packet->addProperty(QStringLiteral("chater"), chater);
    sendPacket(packet);
}

void CommonSocket::addCmdMsgWithdraw(const QString &chatId, const QString &msgId,
                                     const QStringList &fileGuids, const QString &groupId,
                                     const QDateTime &sendTime)
{
    auto *packet = new Packet(640);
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
    sendPacket(newPacket(262, faceText));
}

void CommonSocket::addDeleteCustomExpressionPacket(const QString &faceId, const QString &faceGuid)
{
    sendPacket(makePacket(263, {faceId, faceGuid}));
}

void CommonSocket::addCollectMsgPacket(const QString &senderId, const QString &senderName,
                                       const QString &sourceName, const QString &body)
{
    Packet *packet = makePacket(610, {senderId, senderName, sourceName});
    packet->addProperty(ContentType, Vmf);
    setContent(packet, body);
    sendPacket(packet);
}

void CommonSocket::addGetCollectionMsgListPacket()
{
    sendPacket(new Packet(611));
}

void CommonSocket::addDeleteCollectionMsgPacket(const QString &id)
{
    sendPacket(newPacket(612, id));
}

// Not sent by any operation of the client

void CommonSocket::addOfflinePacket()
{
    sendPacket(new Packet(11));
}

void CommonSocket::addLayMobOutPacket()
{
    sendPacket(newPacket(12, QStringLiteral("0")));
}

void CommonSocket::addShieldMsgGroupPacket(const QString &groupIds)
{
    Packet *packet = newPacket(411, QStringLiteral("0"));
    packet->addProperty(QStringLiteral("data"), groupIds);
    sendPacket(packet);
}

void CommonSocket::addGetGroupInfoPacket(const QString &groupId)
{
    sendPacket(newPacket(405, groupId));
}

void CommonSocket::addShake(const QString &receiver, const QString &second)
{
    Packet *packet = makePacket(601, {receiver, second});
    packet->addProperty(ContentType, QStringLiteral("Text/Text"));
    packet->addProperty(QStringLiteral("msgflag"), QStringLiteral("0"));
    packet->addProperty(QStringLiteral("subject"), QString());
    packet->addProperty(QStringLiteral("msgtype"), QStringLiteral("2"));
    packet->addProperty(QStringLiteral("msgexttype"), QStringLiteral("::Shake"));
    packet->addProperty(QStringLiteral("attachments"), QString());
    setContent(packet, QStringLiteral("::Shake"));
    sendPacket(packet);
}

void CommonSocket::addFinishDownload(const QString &receiver, const QString &second,
                                     const QString &text)
{
    Packet *packet = makePacket(601, {receiver, second});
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
    Packet *packet = newPacket(772, first);
    packet->addProperty(QStringLiteral("DataZip"), QStringLiteral("0"));
    setContent(packet, text);
    sendPacket(packet);
}
