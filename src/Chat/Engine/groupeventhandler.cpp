/*
 * Applies the server's group events: it updates the group's record, tells the views, writes tips
 * to the history and the recent list, and queues an acknowledgement where one is asked for.
 * handle() reads the packet into an Event and picks the action by its kind. changeAnswered() notes
 * the user's own accepted changes, and handle() takes such a note when the matching event arrives,
 * so that its tips are not counted as news. A second table limits notice requests, filled by
 * handle() and cleared through requestEnded(). Both tables rely on group ids in upper case.
 */
#include "groupeventhandler.h"

#include "Chat/Engine/chatcontext.h"
#include "Chat/Engine/chatlog.h"
#include "Chat/Engine/chatmanager.h"
#include "Chat/Engine/chatpages.h"
#include "Chat/Engine/chatsession.h"
#include "Chat/Engine/groupevents.h"
#include "Data/datamanager.h"
#include "Chat/Engine/packettext.h"
#include "Network/commonsocket.h"
#include "Network/groupkind.h"
#include "Network/packet.h"
#include "Network/shownname.h"
#include "Network/fieldbounds.h"

#include <algorithm>
#include <iterator>

namespace {

// Parameter 3 of these kinds is no time.
bool carriesTime(const QString &kind)
{
    // EGT has the new owner's id there and NRO a flag for admin set or cancelled, so handle()
    // stamps these events with the current time instead.
    return kind != QLatin1String("EGT") && kind != QLatin1String("NRO") && kind != QLatin1String("NNN");
}

// Events that bring the user into a group: the group is new to the client.
bool joins(const QString &kind)
{
    return kind == QLatin1String("EGC") || kind == QLatin1String("NUA");
}

// The event a change of the user's brings back, by the request's command;
// null for other commands.
const char *eventOf(quint16 command)
{
    // Several commands share one event, so a rename followed by a new picture adds up to two
    // pending changes under the same key.
    switch (Command(command)) {
    case Command::GroupRename:
    case Command::GroupSetInfo:
    case Command::GroupSetPicture:
        return "EGM";
    case Command::GroupSetNotice:
        return "NNC";
    case Command::GroupSetOwner:
        return "EGT";
    case Command::GroupSetManagers:
        return "NRO";
    case Command::GroupInvite:
        return "EUA";
    case Command::GroupRemove:
        return "ERA";
    case Command::GroupDelete:
        return "EGF";
    default:
        return nullptr;
    }
}

// The key for a rename in group AB12 is "EGM|AB12". Both users of the table must build it here,
// with the id already in upper case, or a noted change is never found again.
QString changeKey(const QString &kind, const QString &groupId)
{
    return kind + QLatin1Char('|') + groupId;
}

} // namespace

// Notes an accepted change of the user's, so that takeOwnChange() can recognise the event that
// follows. Refused requests, commands without a matching event and requests without a group id
// leave no note.
void GroupEventHandler::changeAnswered(const Packet &reply, const Packet &request)
{
    const char *kind = eventOf(request.command());
    const QString groupId = request.parameterAt(0).toUpper();
    if (!kind || groupId.isEmpty() || reply.errorFlag() != 0)
        return;
    const QDateTime now = m_chat->now();
    // Expired notes are swept out only when the table is full. erase() returns the next valid
    // position, so the loop must not advance past it again.
    if (m_ownChanges.size() >= MaxOwnChanges) {
        for (auto it = m_ownChanges.begin(); it != m_ownChanges.end();)
            it = it->answered.secsTo(now) > OwnChangeSecs ? m_ownChanges.erase(it) : std::next(it);
    }
    const QString key = changeKey(QLatin1String(kind), groupId);
    // If the sweep freed no place, the note answered longest ago makes way for a new key. A key
    // already present needs no place, so the table stays within MaxOwnChanges.
    if (m_ownChanges.size() >= MaxOwnChanges && !m_ownChanges.contains(key)) {
        const auto oldest = std::min_element(m_ownChanges.begin(), m_ownChanges.end(),
                                             [](const OwnChange &a, const OwnChange &b) { return a.answered < b.answered; });
        m_ownChanges.erase(oldest);
    }
    OwnChange &change = m_ownChanges[key];
    // Repeats of one change merge; each still takes one event.
    change.pending = qMin(change.pending + 1, MaxOwnChanges);
    // Each repeat renews the time, so the allowed wait runs from the latest answer.
    change.answered = now;
}

// Uses up one pending change and tells whether the event is the user's own. After two accepted
// renames pending is 2: the first event lowers it to 1, the second to 0, which erases the note,
// and a third counts as someone else's.
bool GroupEventHandler::takeOwnChange(const QString &kind, const QString &groupId)
{
    const auto it = m_ownChanges.find(changeKey(kind, groupId));
    if (it == m_ownChanges.end())
        return false;
    // A change whose event never came back in time is forgotten.
    const bool fresh = it->answered.secsTo(m_chat->now()) <= OwnChangeSecs;
    // A note past its time goes whole, however many events it still expected. The result was
    // worked out beforehand because the iterator is invalid after the erase.
    if (!fresh || --it->pending <= 0)
        m_ownChanges.erase(it);
    return fresh;
}

// Cuts a list at its bars: for "A|B" the first bar is at 1, which gives "A", and the search goes
// on from 2, where no bar is left and the rest is "B". An empty string gives one empty entry, as
// QString::split() would.
QStringList GroupEventHandler::memberList(const QString &list)
{
    // Split no further than what is taken: a list of 100,000 is not made
    // whole to be thrown away.
    QStringList members;
    int from = 0;
    while (members.size() < MaxMembers) {
        const int bar = list.indexOf(QLatin1Char('|'), from);
        members.append(list.mid(from, bar < 0 ? -1 : bar - from));
        if (bar < 0)
            return members;
        from = bar + 1;
    }
    // Reached only when a bar follows the last entry taken; a list of exactly MaxMembers returns
    // from inside the loop without a warning.
    qCWarning(lcChat) << "a group change names more than" << MaxMembers << "members; the first" << MaxMembers
                      << "are taken";
    return members;
}

GroupEventHandler::GroupEventHandler(ChatManager *chat)
    : m_chat(chat)
{
}

// Picks between two finished wordings by the kind in the group's record. Without a record, or for
// another kind, the result is a null string.
QString GroupEventHandler::byKind(const GroupData *record, const QString &group, const QString &talk)
{
    if (!record)
        return QString();
    switch (record->kind()) {
    case GroupKind::Group:
    case GroupKind::Team:
        return group;
    case GroupKind::Discussion:
        return talk;
    default:
        return QString();
    }
}

// The views get -1 when the group has no record here.
int GroupEventHandler::kindOf(const Event &event)
{
    return event.record ? event.record->kind() : -1;
}

void GroupEventHandler::handle(Packet *packet)
{
    // A burst of events shares one write transaction.
    m_chat->directory().batchWrites();

    // Parameter 0 is the kind, 1 the group id and 2 the group name; what parameter 3 means depends
    // on the kind.
    const QString kind = packet->parameterAt(0);
    Event event;
    event.groupId = packet->parameterAt(1).toUpper();
    event.groupName = FieldBounds::line(packet->parameterAt(2), FieldBounds::GroupName);
    const QString third = packet->parameterAt(3);
    event.time = carriesTime(kind) ? PacketText::serverTime(third, m_chat->serverTime().now()) : m_chat->now();
    event.record = m_chat->context().group(event.groupId);
    // Taken before the membership test, so that an event passed over below still uses up its note.
    // Left behind, the note would mark a later event from someone else as the user's own.
    event.own = takeOwnChange(kind, event.groupId);
    const QString name = event.groupName;
    // Only a group the user is in has members, tips and a history to
    // change; the directory has just let go of one the user was removed
    // from. An invitation brings a group the client may not know yet.
    const bool member = event.record && (!event.record->deleteFlag() || kind == QLatin1String("NRA"));

    if (!member && !joins(kind)) {
        qCInfo(lcChat) << "group event" << kind << "for a group the user is not in";
    } else if (kind == QLatin1String("EGC")) {
        // The type is read from the packet and not from the record, which may not exist yet for a
        // group just joined.
        const int type = PacketText::property(packet, "type").toInt();
        const QString tip = type == GroupKind::Group || type == GroupKind::Team ? ChatManager::tr("You join group %1.").arg(name)
            : type == GroupKind::Discussion            ? ChatManager::tr("You join talk %1.").arg(name)
                                                : QString();
        recordTip(event, tip);
    } else if (kind == QLatin1String("EGF")) {
        recordTip(event, ChatManager::tr("Group %0 disband").arg(name));
    } else if (kind == QLatin1String("EUA")) {
        membersAdded(event, PacketText::property(packet, "ssid1_userinfos"));
    } else if (kind == QLatin1String("NUA")) {
        const QString tip = byKind(event.record, ChatManager::tr("You have to join group %1.").arg(name),
                                   ChatManager::tr("You have to join talk %1.").arg(name));
        // Behind the page in use: the user's next words stay with whom they
        // were typed for.
        if (ChatPages *host = m_chat->chatPages())
            host->openPageBehind(BaseNode::Group, event.groupId);
        recordTip(event, tip);
    } else if (kind == QLatin1String("ERA")) {
        membersRemoved(event, PacketText::property(packet, "ssid1_userinfos"));
    } else if (kind == QLatin1String("EGT")) {
        // The owner is the one who may pin from now on.
        if (event.record)
            event.record->setOwnerId(third);
        // The record, if there is one, has its new owner by now, so a view that consults it agrees
        // with the id passed here.
        if (GroupEvents *host = m_chat->groupEvents())
            host->groupOwnerChanged(event.groupId, third);
        recordTip(event, ChatManager::tr("The group has been transfered to %1").arg(m_chat->context().registeredName(third)));
    } else if (kind == QLatin1String("NRO")) {
        // Text that is no number gives 0, which adminsChanged() treats as cancelled.
        adminsChanged(event, PacketText::property(packet, "users"), third.toInt());
    } else if (kind == QLatin1String("NRA")) {
        recordTip(event, ChatManager::tr("you have been quit from group ") + name);
    } else if (kind == QLatin1String("NNC")) {
        // The event does not carry the notice: its panes follow the answer.
        if (ChatSession *host = m_chat->hostSession(); host && host->socket() && event.record) {
            // One request on its way per group, however often the event
            // comes; once more after its answer for changes meanwhile.
            auto asked = m_noticesAsked.find(event.groupId);
            // An entry means a request is on its way; its value tells whether another event came
            // since. Three events in a row cost two requests: the first asks, the other two only
            // set the value, and noticeAnswered() asks once more.
            if (asked != m_noticesAsked.end()) {
                asked.value() = true;
            } else {
                m_noticesAsked.insert(event.groupId, false);
                host->socket()->addGroupGetNoticePacket(event.groupId);
            }
        }
        recordTip(event, ChatManager::tr("Group bulletin updated"));
    } else if (kind == QLatin1String("EGM")) {
        if (GroupEvents *host = m_chat->groupEvents())
            host->groupRenamed(event.groupId, name);
        const bool talk = event.record && event.record->kind() == GroupKind::Discussion;
        recordTip(event, talk ? ChatManager::tr("Talk info updated") : ChatManager::tr("Group info updated"));
    } else if (kind == QLatin1String("NNN")) {
        // A new member name goes to the views alone; no tip is recorded for it.
        if (GroupEvents *host = m_chat->groupEvents())
            host->groupMemberNamed(event.groupId, third, FieldBounds::line(packet->parameterAt(4), FieldBounds::Name));
    }

    // Outside the chain of kinds, so events that were passed over or have an unknown kind are
    // acknowledged too.
    const QString ack = PacketText::property(packet, "ack");
    if (!ack.isEmpty()) {
        const QString groupId = event.groupId;
        const QString ackParam = PacketText::property(packet, "ackparam");
        // The answer is queued, so it holds its own copies of the strings and does not refer to
        // the packet.
        m_chat->queueAck([groupId, ack, ackParam](CommonSocket *socket) {
            socket->add0x01c1Packet(groupId, ack, ackParam);
        });
    }
}

// Gets the request alone and not its outcome, so the entry in m_noticesAsked moves on whatever the
// answer was, and later events can ask again.
void GroupEventHandler::requestEnded(const Packet &request)
{
    if (request.command() == commandNumber(Command::GroupNotice))
        noticeAnswered(request.parameterAt(0));
}

void GroupEventHandler::noticeAnswered(const QString &groupId)
{
    auto asked = m_noticesAsked.find(groupId.toUpper());
    if (asked == m_noticesAsked.end())
        return;
    // Nothing changed while the request was on its way, so the entry goes and the next event asks
    // anew.
    if (!asked.value()) {
        m_noticesAsked.erase(asked);
        return;
    }
    asked.value() = false;
    // The repeat needs a socket. Without one the entry is erased, since it would otherwise stand
    // for a request that was never sent and hold back all later ones for this group.
    ChatSession *host = m_chat->hostSession();
    if (host && host->socket())
        host->socket()->addGroupGetNoticePacket(asked.key());
    else
        m_noticesAsked.erase(asked);
}

void GroupEventHandler::recordTip(const Event &event, const QString &tip)
{
    if (GroupEvents *host = m_chat->groupEvents())
        host->groupTip(event.groupId, event.time, tip);
    // The recent list comes before the log because its result decides the state the tip is logged
    // with: unread if it was counted, read elsewhere if not. The user's own change is entered with
    // a count of 0.
    const int counted = m_chat->context().recent().updateItem(event.time, RecentManager::Group, QString(),
                                                              event.groupId, tip, event.own ? 0 : 1);
    m_chat->addGroupLog(event.groupId, event.groupName, QString(), event.time, tip, tip, false,
                        counted ? ChatManager::Unread : ChatManager::ReadElsewhere, QString(), QString(), 0, 0, 0);
}

void GroupEventHandler::recordTips(const Event &event, const QStringList &tips)
{
    // tips.last() below needs at least one tip.
    if (tips.isEmpty())
        return;
    if (GroupEvents *host = m_chat->groupEvents())
        host->groupTips(event.groupId, event.time, tips);
    // One update stands for the whole batch: three tips add a count of 3, and the last one is the
    // text shown. Each tip is still logged as a line of its own, all with the same state.
    const int counted = m_chat->context().recent().updateItem(event.time, RecentManager::Group, QString(),
                                                              event.groupId, tips.last(),
                                                              event.own ? 0 : tips.size());
    for (const QString &tip : tips) {
        m_chat->addGroupLog(event.groupId, event.groupName, QString(), event.time, tip, tip, false,
                            counted ? ChatManager::Unread : ChatManager::ReadElsewhere, QString(), QString(), 0, 0,
                            0);
    }
}

void GroupEventHandler::membersAdded(const Event &event, const QString &list)
{
    const QStringList entries = memberList(list);
    // The number of entries goes with true for members joining; membersRemoved() passes false with
    // its number.
    if (event.record)
        event.record->setMemberCount(entries.size(), true, false);
    if (GroupEvents *host = m_chat->groupEvents())
        host->groupMembersAdded(event.groupId, kindOf(event), entries);
    QStringList tips;
    tips.reserve(entries.size());
    for (const QString &entry : entries) {
        // An entry is an id, optionally followed by a name: "7;Ann" shows Ann, while "7" alone has
        // its name looked up. The split gives at least one part, so the first can be read without
        // a test.
        const QStringList parts = entry.split(QLatin1Char(';'));
        const QString member = ShownName::clean(parts.size() >= 2 ? parts.at(1)
                                                                  : m_chat->context().personName(parts.at(0)));
        tips.append(byKind(event.record, ChatManager::tr("%1 join group.").arg(member),
                           ChatManager::tr("%1 join talk.").arg(member)));
    }
    recordTips(event, tips);
}

void GroupEventHandler::membersRemoved(const Event &event, const QString &list)
{
    // Unlike the entries of added members, these are bare ids, so every name is looked up.
    const QStringList ids = memberList(list);
    if (event.record)
        event.record->setMemberCount(ids.size(), false, false);
    if (GroupEvents *host = m_chat->groupEvents())
        host->groupMembersRemoved(event.groupId, kindOf(event), ids);
    QStringList tips;
    tips.reserve(ids.size());
    for (const QString &id : ids) {
        const QString member = m_chat->context().personName(id);
        tips.append(byKind(event.record, ChatManager::tr("%1 quit group.").arg(member),
                           ChatManager::tr("%1 quit talk.").arg(member)));
    }
    recordTips(event, tips);
}

// A flag other than 0 means the users became admins, 0 that they no longer are. The views are told
// user by user, while the tips are gathered for a single update of the recent list.
void GroupEventHandler::adminsChanged(const Event &event, const QString &users, int flag)
{
    QStringList tips;
    for (const QString &id : memberList(users)) {
        const QString member = m_chat->context().registeredName(id);
        QString tip;
        // Only people found in the local data get a wording; the views are told about the others
        // as well.
        if (m_chat->context().people().findPersonData(id))
            tip = flag ? ChatManager::tr("%0 setAdmin").arg(member) : ChatManager::tr("%0 CancelAdmin").arg(member);
        if (GroupEvents *host = m_chat->groupEvents())
            host->groupAdminChanged(event.groupId, id, flag);
        tips.append(tip);
    }
    recordTips(event, tips);
}
