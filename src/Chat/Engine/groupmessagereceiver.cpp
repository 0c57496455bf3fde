#include "groupmessagereceiver.h"

#include "Chat/Engine/chatcontext.h"
#include "Chat/Engine/chatlog.h"
#include "Chat/Engine/chatmanager.h"
#include "Chat/Engine/chatpages.h"
#include "Chat/Engine/groupevents.h"
#include "Data/Store/messagestore.h"
#include "Data/Store/messagestore.h"
#include "Data/memberlist.h"
#include "Chat/Engine/packettext.h"
#include "Network/boundedbody.h"
#include "Network/commonsocket.h"
#include "Network/fieldbounds.h"
#include "Network/groupkind.h"
#include "Network/grouptopkind.h"
#include "Data/boundedxml.h"
#include "Network/memberrole.h"
#include "Network/packet.h"

#include <QDomDocument>
#include <QTimer>

#include <utility>

namespace {

bool sameId(const QString &a, const QString &b)
{
    return !a.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0;
}

// The "at" elements among the root's children, in order; none when the body
// does not parse.
QStringList mentionedIds(const QString &body, bool firstOnly)
{
    QStringList ids;
    QDomDocument document;
    if (!BoundedXml::setContent(document, body, lcChat()))
        return ids;
    for (QDomElement child = document.documentElement().firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        if (child.tagName() != QLatin1String("at"))
            continue;
        ids.append(child.text().split(QLatin1Char(';')).value(0));
        if (firstOnly)
            break;
    }
    return ids;
}

} // namespace

GroupMessageReceiver::GroupMessageReceiver(ChatManager *chat)
    : m_chat(chat)
{
}

bool GroupMessageReceiver::mentions(const QString &body, const QString &userId)
{
    return mentionedIds(body, false).contains(userId);
}

bool GroupMessageReceiver::firstMentions(const QString &body, const QString &userId)
{
    return mentionedIds(body, true).contains(userId);
}

void GroupMessageReceiver::handleNotice(Packet *notice)
{
    const QString groupId = notice->parameterAt(0).toUpper();
    const QString groupName = FieldBounds::line(notice->parameterAt(1), FieldBounds::GroupName);
    const QString msgId = notice->parameterAt(2);
    const QString senderId = notice->parameterAt(3);
    const QString sendTime = notice->parameterAt(6);
    Waiting &waiting = m_waiting[msgId];
    waiting.groupName = groupName;
    waiting.ack = PacketText::property(notice, "ack");
    waiting.ackParam = PacketText::property(notice, "ackparam");

    // Pushed again after the message was stored: only the acknowledgement was missing.
    MessageStore &store = m_chat->store();
    if (store.groupMessages().groupMessageStored(groupId, msgId)) {
        acknowledge(groupId, msgId);
        return;
    }
    if (notice->property(QStringLiteral("isreaded")) == "1"
        && !store.groupMessages().groupPlaceholder(groupId, msgId)) {
        m_chat->addGroupLog(groupId, groupName, msgId, m_chat->messageTime(sendTime, Conversation::Group, groupId), QString(),
                            FieldBounds::line(PacketText::property(notice, "subject"), FieldBounds::Subject),
                            senderId == m_chat->ownUserId(), ChatManager::Read, senderId,
                            FieldBounds::line(notice->parameterAt(5), FieldBounds::Name), 0,
                            PacketText::property(notice, "msgtype").toInt(), 0);
    }
    if (CommonSocket *socket = m_chat->socket())
        socket->addGroupReadMsgPacket(groupId, msgId, sendTime);
}

void GroupMessageReceiver::acknowledge(const QString &groupId, const QString &msgId)
{
    const Waiting waiting = m_waiting.take(msgId);
    if (waiting.ack.isEmpty())
        return;
    m_acks.append({groupId, waiting.ack, waiting.ackParam});
    sendAcks();
}

void GroupMessageReceiver::sendAcks()
{
    // The server pushes nothing again once it is acknowledged: the message
    // must be in the file, not only in the open write batch.
    if (!m_chat->store().flush()) {
        if (!m_ackRetry) {
            // Another transaction holds the rows; acknowledged once it is done.
            m_ackRetry = true;
            QTimer::singleShot(ChatManager::FlushRetryMsecs, m_chat, [this] {
                m_ackRetry = false;
                sendAcks();
            });
        }
        return;
    }
    if (CommonSocket *socket = m_chat->socket()) {
        for (const PendingAck &ack : qAsConst(m_acks))
            socket->add0x01c1Packet(ack.groupId, ack.ack, ack.ackParam);
    }
    m_acks.clear();
}

void GroupMessageReceiver::handleAnswer(Packet *answer)
{
    const QString groupId = answer->parameterAt(0).toUpper();
    const QString msgId = answer->parameterAt(1);
    if (groupId.isEmpty() || msgId.isEmpty())
        return;
    GroupEvents *host = m_chat->groupEvents();
    const bool pageOpen = m_chat->chatPages() && m_chat->chatPages()->hasPage(BaseNode::Group, groupId);
    GroupData *record = m_chat->context().group(groupId);
    QString groupName = record ? record->name() : m_waiting.value(msgId).groupName;
    if (!record)
        askForList(groupId);

    const QDateTime time = m_chat->messageTime(PacketText::property(answer, "senddate"), Conversation::Group, groupId);
    const QString senderId = PacketText::property(answer, "senderid");
    const QString senderName = FieldBounds::line(PacketText::property(answer, "sendername"), FieldBounds::Name);
    const QString subject = FieldBounds::line(PacketText::property(answer, "subject"), FieldBounds::Subject);
    const int msgFlag = PacketText::property(answer, "msgflag").toInt();
    const int msgType = PacketText::property(answer, "msgtype").toInt();
    // Cut on the worker already when the frame was large, its marker then the client's own.
    const QString body = BoundedBody::read(
        answer->body(), answer->bodyCut().byClient ? BoundedBody::Origin::Client : BoundedBody::Origin::Outside);
    const QString ownId = m_chat->ownUserId();
    const bool own = senderId == ownId;
    const bool pinned = msgFlag & MessageFlag::Pinned;
    RecentManager &recent = m_chat->context().recent();

    MessageStore &store = m_chat->store();
    if (store.groupMessages().groupMessageStored(groupId, msgId)) {
        acknowledge(groupId, msgId);
        return;
    }

    if (store.groupMessages().groupPlaceholder(groupId, msgId)) {
        // Read on another device: shown and listed, never counted or announced.
        store.groupMessages().fillGroupPlaceholder(groupId, msgId, body);
        if (pageOpen)
            host->groupMessageArrived(groupId, msgId, time, senderId, body, own);
        recent.updateItem(time, RecentManager::Group, msgId, groupId, subject, 0);
        acknowledge(groupId, msgId);
        return;
    }

    // Read only while its page is what the user sees, the test the list's
    // count makes too: a page open behind another leaves it unread, counted.
    const bool read = own ? pageOpen : recent.isShown(RecentManager::Group, groupId);
    if (read) {
        if (CommonSocket *socket = m_chat->socket())
            socket->addSetGroupMsgReadedPacket(groupId, msgId, senderId, subject);
    }
    const ChatManager::msg_state state = read ? ChatManager::ReadElsewhere : ChatManager::Unread;
    if (pageOpen) {
        if (own) {
            host->groupMessageArrived(groupId, msgId, time, senderId, body, true);
            m_chat->addGroupLog(groupId, groupName, msgId, time, body, subject, true, ChatManager::ReadElsewhere,
                                senderId, senderName, msgFlag, msgType, 1);
        } else {
            if (pinned)
                this->pinned(groupId, {msgId, subject, time, senderId});
            host->groupMessageArrived(groupId, msgId, time, senderId, body, false);
            m_chat->addGroupLog(groupId, groupName, msgId, time, body, subject, false, state, senderId,
                                senderName, msgFlag, msgType, 0);
            host->alertGroupPage(groupId);
        }
    } else if (own) {
        m_chat->addGroupLog(groupId, groupName, msgId, time, body, subject, true, ChatManager::Read, senderId,
                            senderName, msgFlag, msgType, 1);
    } else {
        if (pinned)
            this->pinned(groupId, {msgId, subject, time, senderId});
        else if (firstMentions(body, ownId))
            m_chat->addGroupTop(groupId, msgId, senderId, time, GroupTopKind::Mention);
        m_chat->addGroupLog(groupId, groupName, msgId, time, body, subject, false, state, senderId, senderName,
                            msgFlag, msgType, 0);
    }

    // Counted as stored; what the user sent from another device is neither
    // counted nor announced.
    recent.updateItem(time, RecentManager::Group, msgId, groupId,
                      own ? subject : senderName + QStringLiteral(": ") + subject, own || read ? 0 : 1);
    acknowledge(groupId, msgId);
    if (own)
        return;
    // A group the user's group list does not name yet is kept, unlisted
    // and quiet, until a list names it; then it is announced.
    if (!recent.getNode(RecentManager::Group, groupId)) {
        if (recent.isHeld(groupId))
            holdAnnouncement(groupId, {msgId, senderName, subject, mentions(body, ownId)});
        return;
    }
    announce(groupId, msgId, senderName, subject, [&] { return mentions(body, ownId); });
}

void GroupMessageReceiver::holdAnnouncement(const QString &groupId, const HeldAnnouncement &announcement)
{
    auto found = m_heldAnnouncements.find(groupId);
    if (found != m_heldAnnouncements.end()) {
        // The newest stands for them all; a mention anywhere counts.
        HeldAnnouncement merged = announcement;
        merged.mentionsMe = merged.mentionsMe || found->mentionsMe;
        m_heldAnnouncementBytes += merged.bytes() - found->bytes();
        *found = merged;
        return;
    }
    const qint64 bytes = announcement.bytes() + qint64(groupId.size()) * qint64(sizeof(QChar));
    if (m_heldAnnouncements.size() >= MaxHeldAnnouncements
        || m_heldAnnouncementBytes + bytes > MaxHeldAnnouncementBytes)
        return;
    m_heldAnnouncements.insert(groupId, announcement);
    m_heldAnnouncementBytes += bytes;
}

void GroupMessageReceiver::heldGroupListed(const QString &groupId)
{
    auto found = m_heldAnnouncements.find(groupId);
    if (found == m_heldAnnouncements.end())
        return;
    const HeldAnnouncement held = *found;
    m_heldAnnouncementBytes -= held.bytes() + qint64(groupId.size()) * qint64(sizeof(QChar));
    m_heldAnnouncements.erase(found);
    announce(groupId, held.msgId, held.senderName, held.subject, [&] { return held.mentionsMe; });
}

void GroupMessageReceiver::askForList(const QString &groupId)
{
    // A group joined a moment ago: the list brings its record. One list
    // names every group, so one request covers every id unknown so far, and
    // ids that come while it is on its way wait for its answer.
    if (m_askedGroups.contains(groupId))
        return;
    if (m_listPending) {
        if (m_groupsAfterAsk.size() < MaxUnknownGroups)
            m_groupsAfterAsk.insert(groupId);
        return;
    }
    if (m_askedGroups.size() >= MaxUnknownGroups)
        m_askedGroups.clear();
    m_askedGroups.insert(groupId);
    requestList();
}

void GroupMessageReceiver::requestList()
{
    CommonSocket *socket = m_chat->socket();
    if (!socket)
        return;
    m_listPending = true;
    socket->addGroupListPacket();
}

void GroupMessageReceiver::listAnswered(const Packet &request)
{
    if (request.command() == commandNumber(Command::GroupList))
        listEnded();
}

void GroupMessageReceiver::listEnded()
{
    if (!m_listPending)
        return;
    m_listPending = false;
    if (m_groupsAfterAsk.isEmpty())
        return;
    // They may have joined after the server wrote the list it just sent.
    const QSet<QString> waiting = std::exchange(m_groupsAfterAsk, {});
    if (m_askedGroups.size() + waiting.size() > MaxUnknownGroups)
        m_askedGroups.clear();
    m_askedGroups.unite(waiting);
    requestList();
}

void GroupMessageReceiver::pinned(const QString &groupId, const Pin &pin)
{
    const GroupData *record = m_chat->context().group(groupId);
    // No owner to know it by, and a member list asked for each group a
    // server makes up would be a request per message: not pinned.
    if (!record)
        return;
    if (sameId(record->ownerId(), pin.senderId)) {
        keepPin(groupId, pin);
        return;
    }
    // The one answer decides every pin waiting for the group.
    QList<Pin> &waiting = m_undecidedPins[groupId];
    const bool asked = !waiting.isEmpty();
    waiting.append(pin);
    if (asked)
        return;
    if (CommonSocket *socket = m_chat->socket())
        socket->addGroupListUserPacket(groupId);
}

void GroupMessageReceiver::membersListed(const QString &listedGroupId, const QList<ListedMember> &members)
{
    // A list that does not parse reaches no one here: it decides nothing,
    // the next one will.
    const QString groupId = listedGroupId.toUpper();
    if (!m_undecidedPins.contains(groupId))
        return;
    const GroupData *record = m_chat->context().group(groupId);
    // Teams and discussions have no administrators: their owner alone pins.
    const bool adminsPin = !record || record->kind() == GroupKind::Group;
    for (const Pin &pin : m_undecidedPins.take(groupId)) {
        bool allowed = record && sameId(record->ownerId(), pin.senderId);
        for (const ListedMember &member : qAsConst(members)) {
            if (adminsPin && sameId(member.id, pin.senderId)
                && (member.role == MemberRole::Admin || member.role == MemberRole::Owner))
                allowed = true;
        }
        if (allowed)
            keepPin(groupId, pin);
    }
}

void GroupMessageReceiver::keepPin(const QString &groupId, const Pin &pin)
{
    m_chat->addGroupTop(groupId, pin.msgId, pin.subject, pin.time, GroupTopKind::Pinned);
    if (GroupEvents *host = m_chat->groupEvents())
        host->groupPinned(groupId, pin.subject, pin.time, pin.msgId);
}

void GroupMessageReceiver::announce(const QString &groupId, const QString &msgId, const QString &senderName,
                                    const QString &subject, const std::function<bool()> &mentionsMe)
{
    GroupData *record = m_chat->context().group(groupId);
    const bool muted = record && record->shieldFlag();
    const bool heard = !muted || mentionsMe();
    if (m_chat->context().panelInBackground()) {
        GroupEvents *host = m_chat->groupEvents();
        if (host && m_chat->context().settings().recvMsgTipShow() && heard && record)
            host->groupToast(groupId, msgId, QStringLiteral("%1:%2").arg(senderName, subject));
        m_chat->context().alert();
    }
    if (heard)
        m_chat->playSound(QStringLiteral("NewMsg"));
}
