/*
 * Relays group messages and group changes to the members of a group, for as long as the relay
 * object lives. A send is stored once in m_messages, acknowledged to the sender and pushed to the
 * other members; later fetches, read receipts and withdrawals are checked against that stored
 * record and its pushedTo set. Group changes take a second path: groupChanged compares the group
 * before and after and hands the resulting packets to event(). Both paths deliver through m_outbox
 * and draw their ack strings from the one counter m_nextAck.
 */
#include "grouprelay.h"

#include "messageconnection.h"
#include "messageserver.h"
#include "serverlog.h"

#include <chrono>

namespace {

QString text(const Packet &packet, const char *key)
{
    return QString::fromUtf8(packet.property(QLatin1String(key)));
}

// Times go onto the wire in this decimal form, and handleFetch compares the client's text with it,
// so both sides must keep the same format.
QString number(quint64 value)
{
    return QString::number(value);
}

// The group commands whose changes the members hear of.
enum GroupCommand : quint16 {
    // groupChanged switches on these numbers; a command that is not listed here falls to its
    // default case and produces no event.
    Create = 401,
    Leave = 402,
    Rename = 403,
    Disband = 404,
    Edit = 406,
    NewOwner = 407,
    Admins = 409,
    Picture = 410,
    Notice = 413,
    Invite = 417,
    Remove = 418,
    Card = 456,
};

} // namespace

GroupRelay::GroupRelay(MessageServer *server, Company *company, QObject *parent)
    : QObject(parent)
    , m_server(server)
    , m_company(company)
    , m_outbox(server, [this](const QString &, const Push &push) {
        if (push.packet.command() == 803)
            ++m_eventCounts[push.packet.parameterAt(0)];
    })
{
    using namespace std::placeholders;
    auto on = [this](quint16 command, void (GroupRelay::*method)(MessageConnection *, const Packet &)) {
        m_server->setHandler(command, std::bind(method, this, _1, _2));
    };
    on(419, &GroupRelay::handleSend);
    on(420, &GroupRelay::handleFetch);
    on(448, &GroupRelay::handleRead);
    on(449, &GroupRelay::handleAcknowledge);
    // A login is the moment when pushes kept for an absent member can go out.
    connect(m_server, &MessageServer::loggedIn, this, [this](int id) { m_outbox.flush(id); });
}

quint64 GroupRelay::now() const
{
    using namespace std::chrono;
    return quint64(duration_cast<microseconds>(system_clock::now().time_since_epoch()).count());
}

// The pointer leads into m_messages, so use it at once: a later send inserts into the hash and may
// move or detach its entries. An unknown id gives null.
const GroupRelay::Message *GroupRelay::message(const QString &id) const
{
    const auto it = m_messages.constFind(id);
    return it == m_messages.constEnd() ? nullptr : &*it;
}

QStringList GroupRelay::memberIds(const Company::Group &group)
{
    QStringList ids;
    for (const Company::GroupMember &member : group.members)
        ids.append(member.userId);
    return ids;
}

// An id the company doesn't know gives an empty name rather than an error, so packets keep their
// number of parameters.
QString GroupRelay::nameOf(const QString &userId) const
{
    const Company::Person *person = qAsConst(*m_company).person(userId);
    return person ? person->name : QString();
}

// --- messages ---

bool GroupRelay::withhold(const QString &messageId)
{
    // Each call uses up one withheld acknowledgement. After withholdAck(id, 2) the first send
    // takes the count to 1 and the second to 0, which erases the entry, and both return true; the
    // third send finds nothing and is acknowledged.
    auto it = m_withheld.find(messageId);
    if (it == m_withheld.end())
        return false;
    if (--it.value() <= 0)
        m_withheld.erase(it);
    return true;
}

void GroupRelay::handleSend(MessageConnection *c, const Packet &request)
{
    QStringList p;
    QByteArray body;
    if (!MessageServer::parametersOf(c, request, 1, &p) || !MessageServer::contentOf(c, request, &body))
        return;
    const Company::Group *group = qAsConst(*m_company).group(p.at(0));
    if (!group)
        return refuse(c, request, 201, QStringLiteral("no group %1").arg(p.at(0)));
    // Membership is checked before the resend case below, so a sender who has left the group is
    // refused even for a message that was accepted earlier.
    if (group->memberIndex(c->userId()) < 0)
        return refuse(c, request, 912, QStringLiteral("%1 is no member of %2").arg(c->userId(), group->id));
    const QString id = text(request, "msgid");
    bool flagsOk = false;
    const int flags = request.property(QStringLiteral("msgflag")).toInt(&flagsOk);
    // A missing or non-numeric msgflag leaves flagsOk false. The content type is compared byte for
    // byte, so another spelling of its case is refused.
    if (id.isEmpty() || !flagsOk || request.property(QStringLiteral("content-type")) != "Text/Vmf")
        return refuse(c, request, 201, QStringLiteral("group message without id, msgflag or content-type Text/Vmf"));

    const auto known = m_messages.constFind(id);
    if (known != m_messages.constEnd()) {
        // A resend of the same message is acknowledged again, not relayed twice.
        if (known->senderId != c->userId() || known->groupId != group->id)
            return refuse(c, request, 204, QStringLiteral("message id %1 belongs to another message").arg(id));
        // The reply repeats the first send time, not the current one, because the notices already
        // carry it and handleFetch insists on it. A withheld first acknowledgement is thus made
        // good by a resend without a second push.
        if (!withhold(id))
            c->send(MessageServer::replyTo(request, {id, number(known->sendTime)}));
        return;
    }

    Message m;
    m.id = id;
    m.groupId = group->id;
    m.senderId = c->userId();
    m.subject = request.property(QStringLiteral("subject"));
    m.body = body;
    m.flags = flags;
    // Taken once, so the acknowledgement, the notices and later fetches agree on the same number.
    m.sendTime = now();
    // The message must be in the hash before the loop below, which records the recipients in the
    // stored copy. Changes to the local m after this line don't reach it.
    m_messages.insert(id, m);
    if (!withhold(id))
        c->send(MessageServer::replyTo(request, {id, number(m.sendTime)}));

    const QString senderName = nameOf(m.senderId);
    for (const QString &memberId : memberIds(*group)) {
        if (memberId == m.senderId)
            continue;
        Packet notice(804);
        notice.setParameters({group->id, group->name, id, m.senderId, m_company->siteId(), senderName,
                              number(m.sendTime)});
        notice.addProperty(QStringLiteral("subject"), m.subject);
        notice.addProperty(QStringLiteral("msgtype"), QString::number(m.type));
        // The counter is shared with event(), so no two pushes of this relay get the same ack.
        // With m_nextAck at 1, a message from A to a group of A, B and C gives B \"g1\" and C
        // \"g2\" and leaves the counter at 3.
        const QString ack = QStringLiteral("g%1").arg(m_nextAck++);
        notice.addProperty(QStringLiteral("ack"), ack);
        notice.addProperty(QStringLiteral("ackparam"), id);
        // Fetching, read receipts and withdrawal all depend on this set, so the member is entered
        // before the push goes out.
        m_messages[id].pushedTo.insert(memberId);
        m_outbox.deliver(memberId, {ack, group->id, id, notice});
    }
    emit messageAccepted(id);
}

void GroupRelay::handleFetch(MessageConnection *c, const Packet &request)
{
    QStringList p;
    if (!MessageServer::parametersOf(c, request, 3, &p))
        return;
    const auto it = m_messages.constFind(p.at(1));
    // What counts is whether the message was pushed to this user, not present membership: someone
    // who has left since may still fetch it, someone who joined later may not. The sender isn't in
    // pushedTo and is refused as well.
    if (it == m_messages.constEnd() || it->groupId != p.at(0) || !it->pushedTo.contains(c->userId()))
        return refuse(c, request, 203, QStringLiteral("group message %1 was never pushed to %2").arg(p.at(1), c->userId()));
    // The client must hand back the time from its notice as the same text; an equal number written
    // with a leading zero fails.
    if (p.at(2) != number(it->sendTime))
        return refuse(c, request, 201, QStringLiteral("send time of %1 differs from its notice").arg(it->id));
    if (it->withdrawn)
        return refuse(c, request, 510, QStringLiteral("message %1 was withdrawn").arg(it->id));

    Packet answer = MessageServer::replyTo(request, {it->groupId, it->id});
    answer.addProperty(QStringLiteral("senddate"), number(it->sendTime));
    answer.addProperty(QStringLiteral("senderid"), it->senderId);
    // Looked up at fetch time, so it can differ from the name in the notice if the person was
    // renamed in between.
    answer.addProperty(QStringLiteral("sendername"), nameOf(it->senderId));
    answer.addProperty(QStringLiteral("subject"), it->subject);
    answer.addProperty(QStringLiteral("msgflag"), QString::number(it->flags));
    answer.addProperty(QStringLiteral("msgtype"), QString::number(it->type));
    MessageServer::setDocument(answer, it->body);
    c->send(answer);
    emit messageFetched(it->id, c->userId());
}

void GroupRelay::handleRead(MessageConnection *c, const Packet &request)
{
    // The third parameter is empty and may be left off.
    QStringList p;
    if (!MessageServer::parametersOf(c, request, 2, &p, true))
        return;
    const auto it = m_messages.find(p.at(1));
    if (it == m_messages.end() || it->groupId != p.at(0) || !it->pushedTo.contains(c->userId()))
        return refuse(c, request, 203, QStringLiteral("group message %1 was never pushed to %2").arg(p.at(1), c->userId()));
    if (text(request, "senderid") != it->senderId)
        return refuse(c, request, 201, QStringLiteral("sender differs from message %1").arg(it->id));
    c->send(MessageServer::replyTo(request, {QStringLiteral("0")}));
    // A repeated receipt gets the same answer, but messageRead goes out once for each reader.
    if (!it->readBy.contains(c->userId())) {
        it->readBy.insert(c->userId());
        emit messageRead(it->id, c->userId());
    }
}

// --- pushes and their acknowledgements ---

void GroupRelay::handleAcknowledge(MessageConnection *c, const Packet &request)
{
    QStringList p;
    if (!MessageServer::parametersOf(c, request, 3, &p))
        return;
    // The request names the group first and the ack second, while the outbox takes the ack first,
    // hence the swapped indexes. The third value is the message id for a message notice and the
    // group id for a group event.
    if (m_outbox.acknowledge(c->userId(), p.at(1), p.at(0), p.at(2))) {
        c->send(MessageServer::replyTo(request, {QStringLiteral("0")}));
        return;
    }
    refuse(c, request, 201, QStringLiteral("no group push with ack \"%1\" for group %2 and ackparam \"%3\" waits for %4")
                                .arg(p.at(1), p.at(0), p.at(2), c->userId()));
}

// --- group events ---

Packet GroupRelay::eventPacket(const QString &kind, const Company::Group &group, const QStringList &rest) const
{
    // The kind, group id and group name lead each event and the rest follows. A rename, for
    // example, becomes EGM, the id, the new name and the time.
    Packet packet(803);
    packet.setParameters(QStringList{kind, group.id, group.name} + rest);
    return packet;
}

void GroupRelay::event(const QStringList &userIds, const QString &groupId, Packet packet)
{
    for (const QString &userId : userIds) {
        // Each user needs a copy because the ack differs from one user to the next; adding it to
        // the shared packet would pile up properties.
        Packet copy = packet;
        const QString ack = QStringLiteral("g%1").arg(m_nextAck++);
        copy.addProperty(QStringLiteral("ack"), ack);
        copy.addProperty(QStringLiteral("ackparam"), groupId);
        // The group id stands twice: once as the group and once as the ackparam the client has to
        // echo.
        m_outbox.deliver(userId, {ack, groupId, groupId, copy});
    }
}

void GroupRelay::groupChanged(quint16 command, const QString &actorId, const Company::Group &before,
                              const QString &groupId)
{
    const Company::Group *found = qAsConst(*m_company).group(groupId);
    // If the group is gone, an empty one takes its place, so its member list is empty and its id
    // and name are blank. Cases that must work without the group therefore build their packets
    // from before.
    const Company::Group after = found ? *found : Company::Group();
    const QStringList was = memberIds(before);
    const QStringList is = memberIds(after);
    // One time for the whole change, so the different events it causes carry the same value.
    const QString time = number(now());
    auto joined = [&](const Company::Group &g) {
        return QStringList{time, g.ownerId, m_company->siteId(), nameOf(g.ownerId)};
    };

    switch (command) {
    case Create: {
        Packet created = eventPacket(QStringLiteral("EGC"), after, joined(after));
        created.addProperty(QStringLiteral("type"), QString::number(after.kind));
        created.addProperty(QStringLiteral("desc"), after.description);
        // The creator gets EGC and the other members NUA, so the creator is taken out of the
        // second list to avoid being told twice.
        event({actorId}, groupId, created);
        QStringList others = is;
        others.removeAll(actorId);
        Packet added = eventPacket(QStringLiteral("NUA"), after, joined(after));
        added.addProperty(QStringLiteral("type"), QString::number(after.kind));
        added.addProperty(QStringLiteral("desc"), after.description);
        event(others, groupId, added);
        break;
    }
    case Invite: {
        QStringList entries;
        QStringList fresh;
        for (const QString &id : is) {
            // Only ids missing from the old list count as new. If a and b invite c and d, a and b
            // receive \"c;name|d;name\" in one EUA, while c and d each receive an NUA.
            if (!was.contains(id)) {
                fresh.append(id);
                entries.append(id + QLatin1Char(';') + nameOf(id));
            }
        }
        // Inviting people who are members already changes nothing, so nobody is told.
        if (fresh.isEmpty())
            break;
        Packet grown = eventPacket(QStringLiteral("EUA"), after, {time});
        grown.addProperty(QStringLiteral("ssid1_userinfos"), entries.join(QLatin1Char('|')));
        event(was, groupId, grown);
        Packet added = eventPacket(QStringLiteral("NUA"), after, joined(after));
        added.addProperty(QStringLiteral("type"), QString::number(after.kind));
        added.addProperty(QStringLiteral("desc"), after.description);
        event(fresh, groupId, added);
        break;
    }
    case Remove:
    case Leave: {
        QStringList gone;
        for (const QString &id : was) {
            if (!is.contains(id))
                gone.append(id);
        }
        if (gone.isEmpty())
            break;
        // Built from before, which still has the id and name if the group went away with its last
        // member.
        Packet shrunk = eventPacket(QStringLiteral("ERA"), before, {time});
        shrunk.addProperty(QStringLiteral("ssid1_userinfos"), gone.join(QLatin1Char('|')));
        event(is, groupId, shrunk);
        // Someone who was removed has to be told; someone who left asked for it and gets no event.
        if (command == Remove)
            event(gone, groupId, eventPacket(QStringLiteral("NRA"), before, {time}));
        break;
    }
    case Rename:
    case Edit:
    case Picture: {
        Packet changed = eventPacket(QStringLiteral("EGM"), after, {time});
        // The property is left out when the group has no picture, instead of being sent empty.
        if (!after.picture.isEmpty())
            changed.addProperty(QStringLiteral("pic"), after.picture);
        event(is, groupId, changed);
        break;
    }
    case Notice:
        event(is, groupId, eventPacket(QStringLiteral("NNC"), after, {time}));
        break;
    case NewOwner:
        event(is, groupId,
              eventPacket(QStringLiteral("EGT"), after, {after.ownerId, m_company->siteId(), nameOf(after.ownerId)}));
        break;
    case Admins: {
        QStringList changed;
        int flag = 0;
        for (const Company::GroupMember &member : after.members) {
            const int index = before.memberIndex(member.userId);
            // Only people who were members both before and after are compared, so a newcomer
            // doesn't show up as a change of role.
            if (index >= 0 && before.members.at(index).role != member.role) {
                changed.append(member.userId);
                flag = member.role;
            }
        }
        if (changed.isEmpty())
            break;
        Packet admins = eventPacket(QStringLiteral("NRO"), after, {QString::number(flag)});
        admins.addProperty(QStringLiteral("users"), changed.join(QLatin1Char('|')));
        event(is, groupId, admins);
        break;
    }
    case Disband:
        // The recipients come from the old list, since a disbanded group has no members left to
        // ask for.
        event(was, groupId, eventPacket(QStringLiteral("EGF"), before, {time}));
        break;
    case Card:
        for (const Company::GroupMember &member : after.members) {
            const int index = before.memberIndex(member.userId);
            // Each changed card makes its own event to the whole group, the card's owner included;
            // two changed cards in a group of five make ten pushes.
            if (index >= 0 && before.members.at(index).card != member.card)
                event(is, groupId, eventPacket(QStringLiteral("NNN"), after, {member.userId, member.card}));
        }
        break;
    default:
        break;
    }
}

void GroupRelay::withdraw(MessageConnection *c, const Packet &request)
{
    const QString id = text(request, "msgid");
    const QString groupId = text(request, "groupid");
    const auto it = m_messages.find(id);
    if (it == m_messages.end() || it->groupId != groupId)
        return refuse(c, request, 203, QStringLiteral("no message %1 in group %2").arg(id, groupId));
    if (it->senderId != c->userId())
        return refuse(c, request, 912, QStringLiteral("%1 did not send %2").arg(c->userId(), id));
    if (it->withdrawn)
        return refuse(c, request, 510, QStringLiteral("message %1 was withdrawn before").arg(id));
    // Set before anyone is told, so a fetch that follows is refused with 510. The record itself
    // stays, which lets a second withdrawal be recognised.
    it->withdrawn = true;
    c->send(MessageServer::replyTo(request, {QStringLiteral("0")}));
    for (const QString &memberId : qAsConst(it->pushedTo)) {
        // A notice not yet acknowledged is taken back; those who saw it hear of the withdrawal.
        const bool unseen = m_outbox.remove(memberId, [&id](const Push &push) {
                                return push.packet.command() == 804 && push.ackParam == id;
                            }) > 0
            && m_server->connectionsOfUser(memberId).isEmpty();
        if (unseen)
            continue;
        Packet notice(820);
        notice.setParameters({id, c->userId(), number(now())});
        notice.addProperty(QStringLiteral("fguid"), request.property(QStringLiteral("fguid")));
        notice.addProperty(QStringLiteral("msgid"), id);
        notice.addProperty(QStringLiteral("groupid"), groupId);
        // Unlike the 804 and 803 pushes, this one has no ack property, and its outbox entry
        // carries an empty ack.
        m_outbox.deliver(memberId, {QString(), groupId, id, notice});
    }
}

void GroupRelay::announceSharedFile(const QString &groupId, const QString &uploaderId)
{
    const Company::Group *group = qAsConst(*m_company).group(groupId);
    // No client request stands behind this call, so an unknown group is passed over without an
    // error reply.
    if (!group)
        return;
    for (const QString &memberId : memberIds(*group)) {
        if (memberId == uploaderId)
            continue;
        Packet notice(818);
        notice.setParameters({QStringLiteral("0"), QStringLiteral("group"), groupId, group->name, QStringLiteral("0"),
                              number(now()), uploaderId, nameOf(uploaderId)});
        m_outbox.deliver(memberId, {QString(), groupId, QString(), notice});
    }
}

void GroupRelay::refuse(MessageConnection *c, const Packet &request, int code, const QString &why)
{
    // The reason goes to the log, while the client gets just the code. The last two texts are
    // filled in by one arg() call, so a percent sign followed by a digit inside the reason isn't
    // taken for a placeholder.
    qCWarning(lcTestServer).noquote() << QStringLiteral("messaging #%1: refused command %2 (request %3): %4; text %5")
                                             .arg(c->id())
                                             .arg(request.command())
                                             .arg(request.requestId())
                                             .arg(why, MessageServer::dump(request));
    MessageServer::sendError(c, request, code);
}
