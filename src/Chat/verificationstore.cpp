#include "verificationstore.h"

#include "Chat/chatcontext.h"
#include "Chat/chatmanager.h"
#include "Chat/chatsql.h"
#include "Chat/packettext.h"
#include "Data/storedtime.h"
#include "Network/messagestate.h"

namespace {

enum VerifyKind { FriendKind = 0 };
enum VerifySender { Received = 0, AnswerToOwn = 1 };

const QString RefusedCode = QStringLiteral("220");

} // namespace

VerificationStore::VerificationStore(ChatManager *chat)
    : m_chat(chat)
{
}

QString VerificationStore::friendKey()
{
    return QStringLiteral("Verify#%1").arg(int(FriendKind));
}

void VerificationStore::handleMessage(Packet *message)
{
    const QStringList p = message->parameters();
    const QString kind = p.value(0);
    const QString msgId = p.value(1);
    const bool request = kind == QLatin1String("NIVU");
    const bool rejection = kind == QLatin1String("NIVR")
        && PacketText::property(message, "replystatus") == QLatin1String("1");
    const bool known = !ChatSql::firstRow(QStringLiteral("SELECT 1 FROM vel_Msg_Verify WHERE Msg_ID = ? LIMIT 1"),
                                          {msgId}, 1)
                            .isEmpty();

    if ((request || rejection) && !known) {
        const QString userId = p.value(2);
        const QString userName = p.value(3);
        const QDateTime time = PacketText::microTime(p.value(4));
        const QString groupId = PacketText::property(message, "groupid");
        const QString content = PacketText::property(message, request ? "desc" : "reason");
        const QString text = request ? ChatManager::tr("%1 want to add you as a friend").arg(userName)
                                     : ChatManager::tr("%1 rejected your friend request").arg(userName);
        if (RecentManager *recent = ChatContext::recent())
            recent->updateItem(time, RecentManager::Verify, msgId, friendKey(), text, 1);
        if (ChatHost *host = m_chat->host())
            host->verificationArrived(friendKey(), userId, userName, msgId, groupId, content, time, VerifyState::New,
                                      rejection);
        ChatSql::write(QStringLiteral("INSERT INTO vel_Msg_Verify (User_ID, User_Name, Msg_ID, Send_Time, "
                                      "Msg_Content, Msg_State, Group_ID, Type, Msg_Sender) "
                                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                       {userId, userName, msgId, StoredTime::text(time), content, int(VerifyState::New), groupId,
                        int(FriendKind), int(request ? Received : AnswerToOwn)});
    } else if (kind == QLatin1String("PIVR")) {
        const bool accepted = PacketText::property(message, "replystatus") == QLatin1String("0");
        setState(msgId, accepted ? VerifyState::Accepted : VerifyState::Rejected);
    }

    // Once its row is in the file, not only in the open batch.
    m_chat->queueAck(PacketText::property(message, "ack"), PacketText::property(message, "ackparam"));
}

void VerificationStore::handleAnswerReply(Packet *reply)
{
    const QString msgId = reply->parameterAt(0);
    if (msgId == RefusedCode || reply->errorFlag() != 0)
        return;
    const bool accepted = PacketText::property(reply, "replystatus") == QLatin1String("0");
    setState(msgId, accepted ? VerifyState::Accepted : VerifyState::Rejected);
}

void VerificationStore::setState(const QString &msgId, int state)
{
    ChatSql::write(QStringLiteral("UPDATE vel_Msg_Verify SET Msg_State = ? WHERE Msg_ID = ?"), {state, msgId});
    if (ChatHost *host = m_chat->host())
        host->verificationChanged(friendKey(), msgId, state);
}
