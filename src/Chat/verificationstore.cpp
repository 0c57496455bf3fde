/*
 * Turns the server's friend verification packets into stored rows, entries of the recent list and
 * calls on the chat host. handleMessage() takes in requests, rejections and changes of state,
 * handleAnswerReply() takes the reply to the user's own answer, and both pass an outcome through
 * setState(). The rows belong to the message store of the ChatManager, which is held as a plain
 * pointer and must outlive this object. A message is acknowledged even if it was a repeat and
 * nothing was stored for it.
 */
#include "verificationstore.h"

#include "Chat/chatcontext.h"
#include "Chat/chatmanager.h"
#include "Chat/messagestore.h"
#include "Chat/packettext.h"
#include "Data/storedtime.h"
#include "Network/messagestate.h"

namespace {

// Found in the first parameter of an answer reply, in the place where the message id stands
// otherwise.
const QString RefusedCode = QStringLiteral("220");

} // namespace

VerificationStore::VerificationStore(ChatManager *chat)
    : m_chat(chat)
{
}

QString VerificationStore::friendKey()
{
    return pageKey(Friend);
}

QString VerificationStore::pageKey(int kind)
{
    return QStringLiteral("Verify#%1").arg(kind);
}

QList<VerificationStore::Entry> VerificationStore::entries(int kind, int rows, const QString &beforeTime,
                                                           const QString &beforeId)
{
    QList<Entry> found;
    // A sender other than Received marks the entry as being about the user's own request, which
    // the page shows as a rejection notice.
    for (const MessageStore::VerifyRow &row : m_chat->store().verifications(kind, rows, beforeTime, beforeId)) {
        found.append({row.userId, row.userName, row.msgId, row.groupId, row.content, StoredTime::parse(row.sendTime),
                      row.state, row.sender != Received});
    }
    return found;
}

bool VerificationStore::ignore(const QString &msgId)
{
    // The change is made from New to Ignored and from no other state, so a second call changes no
    // row and returns false.
    return m_chat->store().changeVerificationState(msgId, int(VerifyState::New), int(VerifyState::Ignored)) > 0;
}

int VerificationStore::seeRejections(int kind)
{
    return m_chat->store().changeVerificationStates(kind, int(AnswerToOwn), int(VerifyState::New),
                                                    int(VerifyState::NoticeSeen));
}

void VerificationStore::handleMessage(Packet *message)
{
    const QStringList p = message->parameters();
    const QString kind = p.value(0);
    const QString msgId = p.value(1);
    const bool request = kind == QLatin1String("NIVU");
    // An NIVR with another replystatus is neither stored nor listed, just acknowledged below.
    const bool rejection = kind == QLatin1String("NIVR")
        && PacketText::property(message, "replystatus") == QLatin1String("1");
    const bool known = m_chat->store().isVerificationKnown(msgId);

    // Without the check for a known id, a request pushed twice would raise the unread count twice.
    if ((request || rejection) && !known) {
        const QString userId = p.value(2);
        const QString userName = p.value(3);
        const QDateTime time = PacketText::microTime(p.value(4));
        const QString groupId = PacketText::property(message, "groupid");
        const QString content = PacketText::property(message, request ? "desc" : "reason");
        const QString text = request ? ChatManager::tr("%1 want to add you as a friend").arg(userName)
                                     : ChatManager::tr("%1 rejected your friend request").arg(userName);
        if (RecentManager *recent = m_chat->context().recent())
            recent->updateItem(time, RecentManager::Verify, msgId, friendKey(), text, 1);
        if (ChatHost *host = m_chat->host())
            host->verificationArrived(friendKey(), userId, userName, msgId, groupId, content, time, VerifyState::New,
                                      rejection);
        m_chat->store().addVerification({userId, userName, msgId, StoredTime::text(time), content, groupId,
                                          int(VerifyState::New), int(request ? Received : AnswerToOwn)},
                                         int(Friend));
    } else if (kind == QLatin1String("PIVR")) {
        // "0" means accepted; any other value ends as Rejected, here as in handleAnswerReply().
        const bool accepted = PacketText::property(message, "replystatus") == QLatin1String("0");
        setState(msgId, accepted ? VerifyState::Accepted : VerifyState::Rejected);
    }

    // Once its row is in the file, not only in the open batch.
    m_chat->queueAck(PacketText::property(message, "ack"), PacketText::property(message, "ackparam"));
}

void VerificationStore::handleAnswerReply(Packet *reply)
{
    const QString msgId = reply->parameterAt(0);
    if (msgId == RefusedCode || reply->errorFlag() != 0) {
        // A refusal names no request; the page lets its waiting answers be given again.
        if (ChatHost *host = m_chat->host())
            host->verificationRefused(friendKey());
        return;
    }
    const bool accepted = PacketText::property(reply, "replystatus") == QLatin1String("0");
    setState(msgId, accepted ? VerifyState::Accepted : VerifyState::Rejected);
}

void VerificationStore::setState(const QString &msgId, int state)
{
    // The row changes before the host is told, so a page that reads the store in response finds
    // the new state.
    m_chat->store().setVerificationState(msgId, state);
    if (ChatHost *host = m_chat->host())
        host->verificationChanged(friendKey(), msgId, state);
}
