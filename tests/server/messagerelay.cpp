/*
 * Takes the messaging commands a server hands over by number, keeps the messages and favourites in
 * memory and turns what one account does into pushes for others. A send goes through take(), which
 * stores it once per id, and relay(), which queues a notice per receiver in the outbox. The outbox
 * reports back through pushed(), and a receiver's stage then climbs as it acknowledges, fetches
 * and reads. Fetches and receipts are accepted only after the notice was pushed, so the stages in
 * m_messages decide what a client may ask for. Acknowledgement numbers for all these pushes come
 * from one counter, m_nextAck.
 */
#include "messagerelay.h"

#include "company.h"
#include "messageconnection.h"
#include "messageserver.h"
#include "serverlog.h"
#include "Network/messagestate.h"

#include <QUuid>
#include <QXmlStreamWriter>

#include <chrono>

namespace {

QString text(const Packet &packet, const char *key)
{
    return QString::fromUtf8(packet.property(QLatin1String(key)));
}

QString number(quint64 value)
{
    return QString::number(value);
}

// Stages only move forward, in the order the enum declares them. A notice pushed again after a
// login finds, say, Fetched (3) and leaves it, because Pushed is 1. Inserting or reordering
// enumerators changes this comparison.
void raise(MessageRelay::Stage &stage, MessageRelay::Stage to)
{
    if (int(stage) < int(to))
        stage = to;
}

const QString DepartmentPrefix = QStringLiteral("Vel_Dept:");

} // namespace

// The callback given to the outbox runs pushed(), which uses m_pushCounts. That member is declared
// after m_outbox and so is built later, which means the callback must not run before this
// constructor's body.
MessageRelay::MessageRelay(MessageServer *server, Company *company, QObject *parent)
    : QObject(parent)
    , m_server(server)
    , m_company(company)
    , m_outbox(server, [this](const QString &userId, const Push &push) { pushed(userId, push); })
{
    // An empty function selects the system clock, so m_clock can be called from the first request
    // on; calling an empty std::function would throw.
    setClock({});
    using namespace std::placeholders;
    // The bound handlers keep a plain pointer to this relay, so it has to live for as long as the
    // server can call them.
    auto on = [this](quint16 command, void (MessageRelay::*method)(MessageConnection *, const Packet &)) {
        m_server->setHandler(command, std::bind(method, this, _1, _2));
    };
    on(601, &MessageRelay::handleSend);
    on(605, &MessageRelay::handleBulkSend);
    on(602, &MessageRelay::handleFetch);
    on(603, &MessageRelay::handleRead);
    on(604, &MessageRelay::handleAcknowledge);
    on(640, &MessageRelay::handleWithdraw);
    on(606, &MessageRelay::handleBulkReaders);
    on(610, &MessageRelay::handleCollect);
    on(611, &MessageRelay::handleCollectionList);
    on(612, &MessageRelay::handleDeleteCollection);
    on(128, &MessageRelay::handleTyping);
    // A login is what sets waiting pushes moving again. The id is that of the connection, not of
    // the user.
    connect(m_server, &MessageServer::loggedIn, this, [this](int id) { m_outbox.flush(id); });
}

// The count replaces an earlier one and is not added to it; zero or a negative number switches the
// withholding off.
void MessageRelay::withholdAcks(int count)
{
    m_withholdCount = qMax(0, count);
}

// A second call for the same id overwrites the count left from the first, and zero or less forgets
// the id. The message need not exist yet, since only its id is noted.
void MessageRelay::withholdAck(const QString &messageId, int times)
{
    if (times > 0)
        m_withheld.insert(messageId, times);
    else
        m_withheld.remove(messageId);
}

void MessageRelay::dropFetch(const QString &messageId, int times)
{
    if (times > 0)
        m_droppedFetches.insert(messageId, times);
    else
        m_droppedFetches.remove(messageId);
}

// Any negative argument becomes -1, the value handleFetch leaves alone. With 2, two fetches are
// answered while the count falls to 0, and the third is the first one withheld. The tally of
// withheld fetches restarts with every call, so read it before calling again.
void MessageRelay::withholdFetches(int answered)
{
    m_fetchesToAnswer = answered < 0 ? -1 : answered;
    m_withheldFetches = 0;
}

void MessageRelay::setClock(std::function<quint64()> clock)
{
    if (clock) {
        m_clock = std::move(clock);
        return;
    }
    m_clock = [] {
        using namespace std::chrono;
        return quint64(duration_cast<microseconds>(system_clock::now().time_since_epoch()).count());
    };
}

// Null for an unknown id. The pointer leads into m_messages, so it should not be kept across
// anything that may add a message.
const MessageRelay::Message *MessageRelay::message(const QString &id) const
{
    const auto it = m_messages.constFind(id);
    return it == m_messages.constEnd() ? nullptr : &*it;
}

QStringList MessageRelay::pendingFor(const QString &account) const
{
    const Company::Account *a = qAsConst(*m_company).account(account);
    QStringList ids;
    if (!a)
        return ids;
    // Read in place: a copy of ten thousand waiting pushes made each time a
    // test polls this would starve the client sharing the thread.
    const QList<Push> box = m_outbox.pending(a->userId);
    // The box also holds other pushes whose ackParam is a message id, such as the read receipt
    // (801) that goes to a sender. Without the check on 800, a message the account sent itself
    // would be listed as waiting for it.
    for (const Push &push : box) {
        if (push.packet.command() == 800)
            ids.append(push.ackParam);
    }
    return ids;
}

QList<MessageRelay::Favourite> MessageRelay::favourites(const QString &account) const
{
    return m_favourites.value(account);
}

// --- sending ---

void MessageRelay::handleSend(MessageConnection *c, const Packet &request)
{
    QStringList p;
    if (!MessageServer::parametersOf(c, request, 2, &p))
        return;
    // "u7@S1" gives receiver "u7" and site "S1". The site is everything after the first "@", so
    // "u7@S1@x" yields "S1@x" and is refused unless that is the site id.
    const QString receiverId = p.at(0).section(QLatin1Char('@'), 0, 0);
    const QString site = p.at(0).section(QLatin1Char('@'), 1);
    if (site != m_company->siteId() || !m_company->person(receiverId))
        return refuse(c, request, 403, QStringLiteral("no receiver \"%1\" on site %2").arg(p.at(0), m_company->siteId()));

    // A message to oneself is valid but has no receivers: it is stored and acknowledged, and
    // relay() then has nobody to notify. handleWithdraw allows for the empty list.
    QStringList receivers;
    if (receiverId != c->userId())
        receivers.append(receiverId);
    bool fresh = false;
    // Null means take() has not accepted the request, so no second answer is sent from here.
    Message *m = take(c, request, receivers, false, &fresh);
    if (!m)
        return;
    if (fresh)
        m->receiveUsers = receiverId;

    // A count for this id goes first and leaves the general count untouched. With withholdAck(id,
    // 2) the sends find 2, then 1, and both go unacknowledged; the second erases the entry, so a
    // third falls through to m_withholdCount. Resends use up these counts just as first sends do.
    bool withhold = false;
    const auto w = m_withheld.find(m->id);
    if (w != m_withheld.end()) {
        if (--*w <= 0)
            m_withheld.erase(w);
        withhold = true;
    } else if (m_withholdCount > 0) {
        --m_withholdCount;
        withhold = true;
    }
    if (withhold)
        qCInfo(lcTestServer).noquote() << QStringLiteral("messaging #%1: acknowledgement of %2 withheld").arg(c->id()).arg(m->id);
    else
        c->send(MessageServer::replyTo(request, {m->id, number(m->sendTime)}));
    // Relaying does not depend on the acknowledgement. A sender left without one sends again, gets
    // fresh as false and is acknowledged with the stored time, while the receiver still has a
    // single notice.
    if (fresh) {
        relay(*m);
        emit messageAccepted(m->id);
    }
}

void MessageRelay::handleBulkSend(MessageConnection *c, const Packet &request)
{
    QStringList p;
    if (!MessageServer::parametersOf(c, request, 1, &p))
        return;
    QStringList receivers;
    QString why;
    // Departments are resolved before take(), because a resend is recognised by comparing the
    // expanded receiver list with the stored one.
    if (!expandReceivers(p.at(0), c->userId(), &receivers, &why))
        return refuse(c, request, 403, why);
    bool fresh = false;
    Message *m = take(c, request, receivers, true, &fresh);
    if (!m)
        return;
    if (fresh) {
        QStringList entries;
        // Builds entries of id and name, such as "u1;Ann|u2;Bob", which every receiver's fetch
        // answer carries. A one-to-one message carries the bare receiver id instead.
        for (const QString &id : qAsConst(receivers))
            entries.append(id + QLatin1Char(';') + nameOf(id));
        m->receiveUsers = entries.join(QLatin1Char('|'));
    }
    c->send(MessageServer::replyTo(request, {m->id, number(m->sendTime)}));
    if (fresh) {
        relay(*m);
        emit messageAccepted(m->id);
    }
}

// Checks the request, then looks its id up, and creates a message only when the id is new. The
// result points into m_messages, where relay() and the handlers change it in place. *fresh is
// written only when the result is not null.
MessageRelay::Message *MessageRelay::take(MessageConnection *c, const Packet &request,
                                          const QStringList &receivers, bool bulk, bool *fresh)
{
    QByteArray body;
    if (!MessageServer::contentOf(c, request, &body))
        return nullptr;
    const QString id = text(request, "msgid");
    bool typeOk = false;
    bool flagsOk = false;
    const int type = request.property(QStringLiteral("msgtype")).toInt(&typeOk);
    const int flags = request.property(QStringLiteral("msgflag")).toInt(&flagsOk);
    // The id is the key in m_messages, so it cannot be empty. An empty property fails toInt just
    // as text does, which covers missing numbers as well as wrong ones. Bulk messages are accepted
    // with type 1 only.
    if (id.isEmpty() || !typeOk || !flagsOk || (bulk && type != 1)) {
        refuse(c, request, 201, QStringLiteral("message id, msgtype or msgflag missing or wrong"));
        return nullptr;
    }

    // Sender, kind and receivers must match for a resend; body, type and subject are not compared,
    // and the first stored ones stay. The receiver lists are compared in order, so a bulk send to
    // "u1;u2" repeated as "u2;u1" under the same id is refused with 204.
    const auto known = m_messages.find(id);
    if (known != m_messages.end()) {
        // The same message again (a "220" retry or a resend after a failure) is
        // acknowledged again with its first time and not relayed twice.
        if (known->senderId != c->userId() || known->bulk != bulk || known->receiverIds != receivers) {
            refuse(c, request, 204, QStringLiteral("message id %1 belongs to another message").arg(id));
            return nullptr;
        }
        *fresh = false;
        return &*known;
    }

    Message m;
    m.id = id;
    m.senderId = c->userId();
    m.receiverIds = receivers;
    m.bulk = bulk;
    m.type = type;
    m.flags = flags;
    m.extType = request.property(QStringLiteral("msgexttype"));
    m.subject = request.property(QStringLiteral("subject"));
    m.attachments = request.property(QStringLiteral("attachments"));
    m.body = body;
    // Stamped once and never changed afterwards: the notice, the acknowledgement and the later
    // checks of fetches and receipts all rely on this one value.
    m.sendTime = m_clock();
    ++m_accepted;
    *fresh = true;
    return &*m_messages.insert(id, m);
}

// Turns a list separated by ";" into user ids. One unknown person or department fails the whole
// list. *ids is written only on success and *why only on failure, so the caller never sees half a
// result.
bool MessageRelay::expandReceivers(const QString &text, const QString &senderId, QStringList *ids,
                                   QString *why) const
{
    QStringList found;
    for (const QString &entry : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (!entry.startsWith(DepartmentPrefix)) {
            if (!m_company->person(entry)) {
                *why = QStringLiteral("no person %1 among the receivers").arg(entry);
                return false;
            }
            found.append(entry);
            continue;
        }
        // The department id is what follows the last colon, so "Vel_Dept:12" gives "12". The list
        // then works as a queue: each department taken from the front adds its children at the
        // back until the whole subtree is visited. This ends only if no department is reachable
        // from itself.
        QStringList departments{entry.section(QLatin1Char(':'), -1)};
        while (!departments.isEmpty()) {
            const Company::Department *d = m_company->department(departments.takeFirst());
            if (!d) {
                *why = QStringLiteral("no department in the receiver entry %1").arg(entry);
                return false;
            }
            for (const auto &member : d->members)
                found.append(member.first);
            departments += d->children;
        }
    }
    // People named twice, directly or through several departments, get one copy, and the first
    // position counts. With sender u1 and "u2;Vel_Dept:5", where 5 holds u1, u2 and u3, the list
    // u2, u1, u2, u3 becomes u2, u1, u3 and then u2, u3.
    found.removeDuplicates();
    found.removeAll(senderId);
    // A bulk message that reaches nobody but its sender is refused here, whereas handleSend
    // accepts a message to oneself.
    if (found.isEmpty()) {
        *why = QStringLiteral("no receivers in \"%1\"").arg(text);
        return false;
    }
    *ids = found;
    return true;
}

void MessageRelay::relay(Message &message)
{
    const QString senderName = nameOf(message.senderId);
    for (const QString &receiverId : qAsConst(message.receiverIds)) {
        // Has to come before deliver(). If the push is written at once, pushed() raises the stage
        // to Pushed; setting Queued after that would undo it, and receivedMessage() would refuse
        // the receiver's fetch with 203.
        message.stages.insert(receiverId, Stage::Queued);
        Packet notice(800);
        notice.setParameters({message.id, message.senderId, m_company->siteId(), senderName, number(message.sendTime)});
        notice.addProperty(QStringLiteral("msgtype"), QString::number(message.type));
        notice.addProperty(QStringLiteral("msgflag"), QString::number(message.flags));
        if (!message.subject.isEmpty())
            notice.addProperty(QStringLiteral("subject"), message.subject);
        // Each receiver's notice gets its own number. It goes both into the packet, for the client
        // to send back, and to the outbox, which looks the push up by it, so the two must be the
        // same.
        const QString ack = number(m_nextAck++);
        notice.addProperty(QStringLiteral("ack"), ack);
        notice.addProperty(QStringLiteral("ackparam"), message.id);
        notice.addProperty(QStringLiteral("datapath"), dataPath(message, receiverId));
        deliver(receiverId, ack, message.id, notice);
    }
}

// --- pushes and their acknowledgements ---

void MessageRelay::deliver(const QString &userId, const QString &ack, const QString &messageId,
                           const Packet &packet)
{
    m_outbox.deliver(userId, {ack, QString(), messageId, packet});
}

void MessageRelay::pushed(const QString &userId, const Push &push)
{
    // Counts every push the outbox reports, whatever its command, before the stage handling
    // narrows to notices.
    ++m_pushCounts[push.packet.command()];
    if (push.packet.command() != 800)
        return;
    // For an 801 the ackParam is a message id too, but the user is the message's sender. Letting
    // it through would add a stage for someone who is not a receiver, since the lookup by []
    // creates missing entries.
    const auto it = m_messages.find(push.ackParam);
    if (it != m_messages.end())
        raise(it->stages[userId], Stage::Pushed);
}

void MessageRelay::handleAcknowledge(MessageConnection *c, const Packet &request)
{
    QStringList p;
    if (!MessageServer::parametersOf(c, request, 2, &p))
        return;
    Push push;
    // The ack and the ackparam must both belong to a push waiting for this very user. The outbox
    // hands that push back, and its command tells whether a message stage is concerned.
    if (!m_outbox.acknowledge(c->userId(), p.at(0), QString(), p.at(1), &push))
        return refuse(c, request, 201, QStringLiteral("no push with ack \"%1\" and ackparam \"%2\" waits for %3")
                                           .arg(p.at(0), p.at(1), c->userId()));
    if (push.packet.command() == 800) {
        const auto it = m_messages.find(push.ackParam);
        if (it != m_messages.end())
            raise(it->stages[c->userId()], Stage::Acknowledged);
    }
    c->send(MessageServer::replyTo(request, {QStringLiteral("0")}));
}

// --- receiving ---

MessageRelay::Message *MessageRelay::receivedMessage(MessageConnection *c, const Packet &request,
                                                     const QString &id)
{
    // A user without an entry counts as Queued, so a stranger, the sender and a receiver whose
    // notice is still waiting are all refused with 203. Reading through value() adds no entry.
    // Only someone who was pushed the notice gets as far as the 510 for a withdrawn message.
    const auto it = m_messages.find(id);
    if (it == m_messages.end() || it->stages.value(c->userId(), Stage::Queued) == Stage::Queued) {
        refuse(c, request, 203, QStringLiteral("message %1 was never pushed to %2").arg(id, c->userId()));
        return nullptr;
    }
    if (it->withdrawn) {
        refuse(c, request, 510, QStringLiteral("message %1 was withdrawn").arg(id));
        return nullptr;
    }
    return &*it;
}

void MessageRelay::handleFetch(MessageConnection *c, const Packet &request)
{
    QStringList p;
    if (!MessageServer::parametersOf(c, request, 3, &p))
        return;
    if (p.at(1) != QLatin1String("0") || !request.hasProperty(QStringLiteral("datapath")))
        return refuse(c, request, 201, QStringLiteral("fetch without \"0\" or data path"));
    Message *m = receivedMessage(c, request, p.at(0));
    if (!m)
        return;
    // Both values must come back exactly as the notice gave them, the time to the last
    // microsecond. The path contains the receiver's id, so one receiver's path does not work for
    // another.
    if (text(request, "datapath") != dataPath(*m, c->userId()) || p.at(2) != number(m->sendTime))
        return refuse(c, request, 201, QStringLiteral("data path or send time of %1 differ from its notice").arg(m->id));

    // Only fetches that passed the checks above use up a drop. A drop for this id comes before the
    // general limit and does not count against it, and the receiver's stage stays as it was.
    const auto drop = m_droppedFetches.find(m->id);
    if (drop != m_droppedFetches.end()) {
        if (--*drop <= 0)
            m_droppedFetches.erase(drop);
        qCInfo(lcTestServer).noquote() << QStringLiteral("messaging #%1: fetch of %2 left unanswered").arg(c->id()).arg(m->id);
        return;
    }
    // Zero withholds and counts, a positive number is used up by one for each answer, and -1
    // matches neither test, so fetching goes on without limit.
    if (m_fetchesToAnswer == 0) {
        ++m_withheldFetches;
        return;
    }
    if (m_fetchesToAnswer > 0)
        --m_fetchesToAnswer;

    Packet answer = MessageServer::replyTo(request, {m->id, m->senderId, m_company->siteId(), nameOf(m->senderId)});
    answer.addProperty(QStringLiteral("msgtype"), QString::number(m->type));
    answer.addProperty(QStringLiteral("msgflag"), QString::number(m->flags));
    if (!m->extType.isEmpty())
        answer.addProperty(QStringLiteral("msgexttype"), m->extType);
    answer.addProperty(QStringLiteral("attachments"), m->attachments);
    answer.addProperty(QStringLiteral("senddate"), number(m->sendTime));
    if (!m->subject.isEmpty())
        answer.addProperty(QStringLiteral("subject"), m->subject);
    answer.addProperty(QStringLiteral("receive-users"), m->receiveUsers);
    MessageServer::setDocument(answer, m->body);
    c->send(answer);
    // A repeated fetch is answered in full, but a message already read stays Read.
    raise(m->stages[c->userId()], Stage::Fetched);
    emit messageFetched(p.at(0), c->userId());
}

void MessageRelay::handleRead(MessageConnection *c, const Packet &request)
{
    QStringList p;
    if (!MessageServer::parametersOf(c, request, 3, &p))
        return;
    if (p.at(1) != QLatin1String("0") || request.property(QStringLiteral("msgtype")) != "0")
        return refuse(c, request, 201, QStringLiteral("read receipt without \"0\" or msgtype \"0\""));
    Message *m = receivedMessage(c, request, p.at(0));
    if (!m)
        return;
    // A receipt built from a stored row knows the time to the millisecond only.
    bool timeOk = false;
    // Both times are cut to milliseconds before they are compared. A send time of 1234567 matches
    // a receipt with 1234000, as both give 1234, while 1235000 gives 1235 and is refused.
    const quint64 time = p.at(2).toULongLong(&timeOk);
    if (text(request, "senderid") != m->senderId || !timeOk || time / 1000 != m->sendTime / 1000)
        return refuse(c, request, 201, QStringLiteral("sender or send time differ from message %1").arg(m->id));
    c->send(MessageServer::replyTo(request, {QStringLiteral("0")}));

    // A repeated receipt has already been answered above, so the reader gets its reply each time.
    // An earlier fetch is not required: any stage past Queued may go straight to Read.
    Stage &stage = m->stages[c->userId()];
    if (stage == Stage::Read)
        return; // the sender hears of each reader once
    stage = Stage::Read;
    Packet receipt(801);
    receipt.setParameters({m->id, c->userId()});
    if (!m->subject.isEmpty())
        receipt.addProperty(QStringLiteral("subject"), m->subject);
    receipt.addProperty(QStringLiteral("opendate"), number(m_clock()));
    const QString ack = number(m_nextAck++);
    receipt.addProperty(QStringLiteral("ack"), ack);
    receipt.addProperty(QStringLiteral("ackparam"), m->id);
    // The signal gets this copy, which stays valid even if a slot adds messages and m no longer
    // points at this one.
    const QString messageId = m->id;
    deliver(m->senderId, ack, messageId, receipt);
    emit messageRead(messageId, c->userId());
}

// --- withdrawal ---

void MessageRelay::handleWithdraw(MessageConnection *c, const Packet &request)
{
    QStringList p;
    if (!MessageServer::parametersOf(c, request, 0, &p))
        return;
    // The keys must be present but may be empty, as "groupid" is for a one-to-one message.
    // "senddate" is asked for but not compared with the stored time.
    for (const char *key : {"msgid", "groupid", "chatid", "fguid", "senddate"}) {
        if (!request.hasProperty(QLatin1String(key)))
            return refuse(c, request, 201, QStringLiteral("withdrawal without \"%1\"").arg(QLatin1String(key)));
    }
    // Without a group handler the request goes on to the lookup below, where the non-empty group
    // id has it refused with 203.
    if (!text(request, "groupid").isEmpty() && m_groupWithdrawal)
        return m_groupWithdrawal(c, request);
    const QString id = text(request, "msgid");
    const auto it = m_messages.find(id);
    if (it == m_messages.end() || it->bulk || !text(request, "groupid").isEmpty())
        return refuse(c, request, 203, QStringLiteral("no one-to-one message %1").arg(id));
    if (it->senderId != c->userId())
        return refuse(c, request, 912, QStringLiteral("%1 did not send %2").arg(c->userId(), id));
    // The conversation is named by the receiver's id. A message to oneself has no receivers, so
    // the default makes the sender's own id the right one.
    if (text(request, "chatid") != it->receiverIds.value(0, c->userId()))
        return refuse(c, request, 201, QStringLiteral("chat id \"%1\" is not the conversation of %2").arg(text(request, "chatid"), id));
    if (it->withdrawn)
        return refuse(c, request, 510, QStringLiteral("message %1 was withdrawn before").arg(id));

    // From here on receivedMessage() answers fetches and receipts with 510, including those of a
    // receiver that already acknowledged the notice.
    it->withdrawn = true;
    c->send(MessageServer::replyTo(request, {QStringLiteral("0")}));
    const QString now = number(m_clock());
    for (const QString &receiverId : qAsConst(it->receiverIds)) {
        // A notice not yet acknowledged is taken back; a receiver that saw one hears of the withdrawal.
        m_outbox.remove(receiverId, [&id](const Push &push) {
            // The id alone is not enough, because other pushes to the same user, such as the 811
            // of readOnOtherDevice, carry it as their ackParam too.
            return push.ackParam == id && push.packet.command() == 800;
        });
        // Such a receiver never had the notice, and it has just been taken out of the outbox, so
        // there is nothing to tell. One that was pushed the notice without acknowledging it loses
        // the waiting copy but does get the 820.
        if (it->stages.value(receiverId) == Stage::Queued)
            continue;
        Packet notice(820);
        notice.setParameters({id, c->userId(), now});
        notice.addProperty(QStringLiteral("fguid"), request.property(QStringLiteral("fguid")));
        notice.addProperty(QStringLiteral("msgid"), id);
        notice.addProperty(QStringLiteral("groupid"), QString());
        // Unlike 800 and 801, this packet has no "ack" or "ackparam" property.
        deliver(receiverId, QString(), id, notice);
    }
}

void MessageRelay::handleBulkReaders(MessageConnection *c, const Packet &request)
{
    QStringList p;
    if (!MessageServer::parametersOf(c, request, 3, &p))
        return;
    const auto it = m_messages.constFind(p.at(0));
    // The sender asks by the message's id, a receiver with its own data path too.
    const bool asked = it != m_messages.constEnd() && it->bulk
        && (it->senderId == c->userId()
            || (it->receiverIds.contains(c->userId()) && text(request, "datapath") == dataPath(*it, c->userId())));
    if (!asked)
        return refuse(c, request, 203,
                      QStringLiteral("%1 neither sent nor received bulk message %2").arg(c->userId(), p.at(0)));
    QString readers;
    for (const QString &id : it->receiverIds) {
        // Gives ids with a ";" after each, the last included, such as "u1;u3;". Receivers at any
        // earlier stage are left out, so the text is empty until someone has read the message.
        if (it->stages.value(id) == Stage::Read)
            readers += id + QLatin1Char(';');
    }
    Packet reply = MessageServer::replyTo(request, {it->id, QStringLiteral("1")});
    // The list set by a test replaces only the body; the request must still have passed the check
    // above.
    MessageServer::setDocument(reply, m_bulkReaders.isEmpty() ? readers.toUtf8() : m_bulkReaders);
    c->send(reply);
}

// --- pushes of other parts ---

void MessageRelay::pushAcknowledged(const QString &userId, Packet packet, const QString &key)
{
    // The packet is this method's own copy, so the caller's stays without these properties and can
    // be used for several users, each with a fresh number.
    const QString ack = number(m_nextAck++);
    packet.addProperty(QStringLiteral("ack"), ack);
    packet.addProperty(QStringLiteral("ackparam"), key);
    deliver(userId, ack, key, packet);
}

QString MessageRelay::postApplicationNotice(const QString &senderId, const QString &userId,
                                           const QString &application, const QString &title,
                                           const QString &description, const QString &link)
{
    // The writer escapes the texts, so a title or link containing markup characters stays plain
    // content. It writes into body, which is complete once the end element is written.
    QByteArray body;
    QXmlStreamWriter xml(&body);
    xml.writeStartElement(QStringLiteral("app_data"));
    xml.writeTextElement(QStringLiteral("app_name"), application);
    xml.writeTextElement(QStringLiteral("title"), title);
    xml.writeTextElement(QStringLiteral("icon"), QString());
    xml.writeTextElement(QStringLiteral("desc"), description);
    xml.writeTextElement(QStringLiteral("url"), link);
    xml.writeEndElement();

    Message m;
    m.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    m.senderId = senderId;
    m.receiverIds = QStringList{userId};
    m.type = MessageKind::Application;
    m.subject = title.toUtf8();
    m.body = body;
    m.sendTime = m_clock();
    m.receiveUsers = userId;
    // relay() must be given the stored message, not the local one: it records the stages in the
    // object it gets, and without them in m_messages the user's fetch would be refused. This path
    // skips take(), so neither acceptedCount() nor messageAccepted notices it.
    Message &stored = *m_messages.insert(m.id, m);
    relay(stored);
    return stored.id;
}

void MessageRelay::readOnOtherDevice(const QString &account, const QString &messageId, const QString &groupId)
{
    const Company::Account *a = qAsConst(*m_company).account(account);
    if (!a)
        return;
    Packet notice(groupId.isEmpty() ? 811 : 812);
    if (groupId.isEmpty()) {
        const auto it = m_messages.find(messageId);
        // With the stage at Read, a later receipt from the account's session is answered but sends
        // no 801. An unknown message id is still announced, with an empty sender.
        if (it != m_messages.end())
            raise(it->stages[a->userId], Stage::Read);
        notice.setParameters({messageId, QStringLiteral("1"), it == m_messages.end() ? QString() : it->senderId});
    } else {
        notice.setParameters({groupId, QStringLiteral("0"), messageId, QStringLiteral("1")});
    }
    pushAcknowledged(a->userId, notice, messageId);
}

// --- favourites ---

void MessageRelay::handleCollect(MessageConnection *c, const Packet &request)
{
    QStringList p;
    QByteArray content;
    if (!MessageServer::parametersOf(c, request, 3, &p) || !MessageServer::contentOf(c, request, &content))
        return;
    if (request.property(QStringLiteral("content-type")) != "Text/Vmf")
        return refuse(c, request, 201, QStringLiteral("favourite without content-type Text/Vmf"));
    Favourite f;
    f.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    f.senderId = p.at(0);
    f.senderName = p.at(1);
    f.source = p.at(2);
    f.created = m_clock();
    f.content = content;
    // Favourites are filed by account name, not by user id, and the listing and deletion look them
    // up the same way.
    m_favourites[c->account()].append(f);
    c->send(MessageServer::replyTo(request, {f.id}));
}

void MessageRelay::handleCollectionList(MessageConnection *c, const Packet &request)
{
    QStringList p;
    if (!MessageServer::parametersOf(c, request, 0, &p))
        return;
    QByteArray document;
    QXmlStreamWriter xml(&document);
    xml.writeStartElement(QStringLiteral("l"));
    // An account without favourites gets a document with just the empty outer element, and value()
    // leaves no entry behind.
    for (const Favourite &f : m_favourites.value(c->account())) {
        xml.writeStartElement(QStringLiteral("m"));
        xml.writeAttribute(QStringLiteral("s1"), f.id);
        xml.writeAttribute(QStringLiteral("s2"), f.senderId);
        xml.writeAttribute(QStringLiteral("s3"), f.senderName);
        xml.writeAttribute(QStringLiteral("s4"), QStringLiteral("0"));
        xml.writeAttribute(QStringLiteral("s5"), number(f.created));
        xml.writeAttribute(QStringLiteral("s6"), f.source);
        // Content that is itself markup is escaped here and travels as the text of its element.
        xml.writeCharacters(QString::fromUtf8(f.content));
        xml.writeEndElement();
    }
    xml.writeEndElement();
    Packet reply = MessageServer::replyTo(request, {QStringLiteral("0")});
    MessageServer::setDocument(reply, document);
    c->send(reply);
}

void MessageRelay::handleDeleteCollection(MessageConnection *c, const Packet &request)
{
    QStringList p;
    if (!MessageServer::parametersOf(c, request, 1, &p))
        return;
    // A reference is needed so that the removal reaches the stored list and not a copy.
    QList<Favourite> &list = m_favourites[c->account()];
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).id == p.at(0)) {
            list.removeAt(i);
            c->send(MessageServer::replyTo(request, {QStringLiteral("0")}));
            return;
        }
    }
    refuse(c, request, 510, QStringLiteral("%1 has no favourite %2").arg(c->account(), p.at(0)));
}

// --- helpers ---

void MessageRelay::refuse(MessageConnection *c, const Packet &request, int code, const QString &why)
{
    // The last two texts go in through a single arg() call, so a "%5" inside the reason is not
    // taken for a placeholder.
    qCWarning(lcTestServer).noquote() << QStringLiteral("messaging #%1: refused command %2 (request %3): %4; text %5")
                                             .arg(c->id())
                                             .arg(request.command())
                                             .arg(request.requestId())
                                             .arg(why, MessageServer::dump(request));
    MessageServer::sendError(c, request, code);
}

// Worked out anew each time instead of being stored, for example "/S1/u7/M1". Notices, fetches and
// the bulk reader query all use it, so a change of form here reaches every comparison.
QString MessageRelay::dataPath(const Message &message, const QString &receiverId) const
{
    return QStringLiteral("/%1/%2/%3").arg(m_company->siteId(), receiverId, message.id);
}

// Empty when the company has no such person.
QString MessageRelay::nameOf(const QString &userId) const
{
    const Company::Person *person = qAsConst(*m_company).person(userId);
    return person ? person->name : QString();
}

void MessageRelay::handleTyping(MessageConnection *c, const Packet &request)
{
    // "chater" names the peer as "<user id>@<site>"; the peer hears who types
    // in the same form. Only a live session hears it: it is stale at once.
    const QString chater = QString::fromUtf8(request.property(QStringLiteral("chater")));
    const QString peerId = chater.section(QLatin1Char('@'), 0, 0);
    // Only the part before "@" is checked; the site is not looked at. Typing to oneself is
    // refused, though a message to oneself is accepted.
    if (peerId.isEmpty() || !m_company->person(peerId) || peerId == c->userId()) {
        refuse(c, request, 201, QStringLiteral("typing for \"%1\"").arg(chater));
        return;
    }
    c->send(MessageServer::replyTo(request));
    Packet typing(Command::PeerTyping);
    typing.setParameters({QString()});
    typing.addProperty(QStringLiteral("chater"), c->userId() + QLatin1Char('@') + m_company->siteId());
    // These pushes go straight to every open session of the peer and not through the outbox, so
    // nothing is kept for a later login. For the same reason pushed() does not run, and the count
    // is raised by hand below.
    for (MessageConnection *peer : m_server->connectionsOfUser(peerId))
        peer->push(typing);
    ++m_pushCounts[commandNumber(Command::PeerTyping)];
}
