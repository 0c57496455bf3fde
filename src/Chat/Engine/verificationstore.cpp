/*
 * Turns pushed verification packets into stored rows and passes them on to the conversation list
 * and the page's host. A new request or rejection is written to the table at once, while its
 * display waits in m_arrivals until a zero timer shows the whole batch. A state change shows that
 * batch first, so the host hears of an entry before it hears of its change. Page reads take the
 * same route through bounded and ShownName as new packets do, so old and new rows look alike.
 */
#include "verificationstore.h"

#include "Chat/Engine/chatcontext.h"
#include "Chat/Engine/chatlog.h"
#include "Chat/Engine/chatmanager.h"
#include "Chat/Engine/packettext.h"
#include "Chat/Engine/verificationevents.h"
#include "Data/Store/messagestore.h"
#include "Data/Store/storedtime.h"
#include "Network/messagestate.h"

#include <QTimer>

#include <utility>

namespace {

const QString RefusedCode = QStringLiteral("220");
const QChar Ellipsis(0x2026);

} // namespace

VerificationStore::VerificationStore(ChatManager *chat)
    : m_chat(chat)
{
}

VerificationStore::~VerificationStore() = default;

// Expects max to be at least 1, since the ellipsis takes one of the characters. With max 5,
// "abcdefg" becomes "abcd" and the ellipsis, five in all.
QString VerificationStore::bounded(const QString &text, int max)
{
    if (text.size() <= max)
        return text;
    int keep = max - 1;
    // A cut between the two halves of a surrogate pair would leave half a character, so the high
    // half is dropped too and the result is one shorter than max.
    if (keep > 0 && text.at(keep - 1).isHighSurrogate())
        --keep;
    return text.left(keep) + Ellipsis;
}

QString VerificationStore::friendKey()
{
    return pageKey(Friend);
}

QString VerificationStore::pageKey(int kind)
{
    // Friend gives "Verify#0" and Group gives "Verify#1".
    return QStringLiteral("Verify#%1").arg(kind);
}

QList<VerificationStore::Entry> VerificationStore::entries(int kind, int rows, const QString &beforeTime,
                                                           const QString &beforeId)
{
    QList<Entry> found;
    // Rows kept before texts were bounded are bounded here: a page shows
    // no more of them than of a new one.
    for (const MessageStore::VerifyRow &row :
         m_chat->store().verifyMessages().verifications(kind, rows, beforeTime, beforeId)) {
        // The values follow the field order of Entry. The last one, ownRequest, is true for every
        // sender value but Received.
        found.append({row.userId, ShownName::clean(bounded(row.userName, MaxNameChars)), row.msgId, row.groupId,
                      bounded(row.content, MaxTextChars), StoredTime::parse(row.sendTime), row.state,
                      row.sender != Received});
    }
    return found;
}

bool VerificationStore::ignore(const QString &msgId)
{
    // The change applies only from New, so an answer already stored is not overwritten; the number
    // of changed rows tells whether it took effect.
    return m_chat->store().verifyMessages().changeVerificationState(msgId, int(VerifyState::New),
                                                                    int(VerifyState::Ignored))
           > 0;
}

int VerificationStore::seeRejections(int kind)
{
    // Limited to AnswerToOwn rows: requests from others stay New, as they still need an answer.
    return m_chat->store().verifyMessages().changeVerificationStates(kind, int(AnswerToOwn), int(VerifyState::New),
                                                                     int(VerifyState::NoticeSeen));
}

// Stores a new request or rejection, or applies the answer a PIVR carries. The acknowledgement is
// queued on every path, also for repeats and for kinds that store nothing.
void VerificationStore::handleMessage(Packet *message)
{
    // Read with value() below, so a packet with too few parameters gives empty strings instead of
    // an index out of range.
    const QStringList p = message->parameters();
    const QString kind = p.value(0);
    const QString msgId = p.value(1);
    const bool request = kind == QLatin1String("NIVU");
    const bool rejection = kind == QLatin1String("NIVR")
        && PacketText::property(message, "replystatus") == QLatin1String("1");
    const bool known = m_chat->store().verifyMessages().isVerificationKnown(msgId);

    if ((request || rejection) && !known) {
        const QString userId = p.value(2);
        const QString userName = ShownName::clean(bounded(p.value(3), MaxNameChars));
        const QDateTime time = PacketText::sendTime(p.value(4), m_chat->serverTime().now());
        const QString groupId = PacketText::property(message, "groupid");
        const QString sent = request ? PacketText::property(message, "desc") : PacketText::property(message, "reason");
        const QString content = bounded(sent, MaxTextChars);
        // A cut text is always shorter than what was sent: with a bound of 100, 101 characters
        // become 99 and the ellipsis.
        if (content.size() < sent.size()) {
            qCWarning(lcChat) << "verification" << msgId << "of" << sent.size() << "characters kept to"
                              << MaxTextChars;
        }
        const QString text = request ? ChatManager::tr("%1 want to add you as a friend").arg(userName)
                                     : ChatManager::tr("%1 rejected your friend request").arg(userName);
        m_chat->store().verifyMessages().addVerification({userId, userName, msgId, StoredTime::text(time), content,
                                                          groupId, int(VerifyState::New),
                                                          int(request ? Received : AnswerToOwn)},
                                                         int(Friend));
        // Here rejection fills ownRequest, as a rejection answers a request the user made.
        m_arrivals.append({{userId, userName, msgId, groupId, content, time, int(VerifyState::New), rejection},
                           text});
        // One timer serves all arrivals until showArrivals resets the flag. With m_chat as its
        // context, the call is dropped if the chat manager is destroyed first.
        if (!m_showQueued) {
            m_showQueued = true;
            QTimer::singleShot(0, m_chat, [this] { showArrivals(); });
        }
    } else if (kind == QLatin1String("PIVR")) {
        const bool accepted = PacketText::property(message, "replystatus") == QLatin1String("0");
        setState(msgId, accepted ? VerifyState::Accepted : VerifyState::Rejected);
    }

    // Once its row is in the file, not only in the open batch.
    m_chat->queueAck(PacketText::property(message, "ack"), PacketText::property(message, "ackparam"));
}

// Reached from the timer or early from setState; whichever comes second finds the list empty and
// returns.
void VerificationStore::showArrivals()
{
    m_showQueued = false;
    if (m_arrivals.isEmpty())
        return;
    // The member is emptied before any call out, so an entry arriving during those calls joins the
    // next batch.
    const QList<Arrival> arrivals = std::exchange(m_arrivals, {});
    // A conversation made now counts the table's new rows, these among them.
    RecentManager &recent = m_chat->context().recent();
    const Arrival &last = arrivals.last();
    // With three arrivals, an existing conversation gets 3 added and a missing one 0, which keeps
    // them from being counted twice.
    const int added = recent.getNode(RecentManager::Verify, friendKey()) ? arrivals.size() : 0;
    recent.updateItem(last.entry.time, RecentManager::Verify, last.entry.msgId, friendKey(), last.line, added);
    if (VerificationEvents *host = m_chat->verificationEvents()) {
        for (const Arrival &arrival : arrivals) {
            const Entry &e = arrival.entry;
            host->verificationArrived(friendKey(), e.userId, e.userName, e.msgId, e.groupId, e.content, e.time,
                                      e.state, e.ownRequest);
        }
    }
}

void VerificationStore::handleAnswerReply(Packet *reply)
{
    const QString msgId = reply->parameterAt(0);
    // The first parameter is either the refusal code or the id of the answered request, so it must
    // be tested before it is used as an id.
    if (msgId == RefusedCode || reply->errorFlag() != 0) {
        // A refusal names no request; the page lets its waiting answers be given again.
        if (VerificationEvents *host = m_chat->verificationEvents())
            host->verificationRefused(friendKey());
        return;
    }
    const bool accepted = PacketText::property(reply, "replystatus") == QLatin1String("0");
    setState(msgId, accepted ? VerifyState::Accepted : VerifyState::Rejected);
}

// The row is written before the host is told, so a host that reads the table in its callback finds
// the new state.
void VerificationStore::setState(const QString &msgId, int state)
{
    // Entries still waiting for their turn are shown first, as they came first.
    showArrivals();
    m_chat->store().verifyMessages().setVerificationState(msgId, state);
    if (VerificationEvents *host = m_chat->verificationEvents())
        host->verificationChanged(friendKey(), msgId, state);
}
