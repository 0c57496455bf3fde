#include "verificationstore.h"

#include "Chat/chatcontext.h"
#include "Chat/chatmanager.h"
#include "Chat/chatsql.h"
#include "Chat/packettext.h"
#include "Data/storedtime.h"
#include "Network/messagestate.h"

namespace {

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
    QString statement = QStringLiteral("SELECT User_ID, User_Name, Msg_ID, Send_Time, Msg_Content, Group_ID, "
                                       "Msg_State, Msg_Sender FROM vel_Msg_Verify WHERE Type = ?");
    QVariantList values{kind};
    if (!beforeTime.isNull()) {
        statement += QStringLiteral(" AND (Send_Time < ? OR (Send_Time = ? AND Msg_ID < ?))");
        values << beforeTime << beforeTime << beforeId;
    }
    statement += QStringLiteral(" ORDER BY Send_Time DESC, Msg_ID DESC LIMIT ?");
    values << rows;
    QList<Entry> found;
    for (const QVariantList &row : ChatSql::rows(m_chat->directory(), statement, values, 8)) {
        found.append({row.at(0).toString(), row.at(1).toString(), row.at(2).toString(), row.at(5).toString(),
                      row.at(4).toString(), StoredTime::parse(row.at(3).toString()), row.at(6).toInt(),
                      row.at(7).toInt() != Received});
    }
    return found;
}

bool VerificationStore::ignore(const QString &msgId)
{
    return ChatSql::write(m_chat->directory(), QStringLiteral("UPDATE vel_Msg_Verify SET Msg_State = ? WHERE Msg_ID = ? AND Msg_State = ?"),
                          {int(VerifyState::Ignored), msgId, int(VerifyState::New)})
        > 0;
}

int VerificationStore::seeRejections(int kind)
{
    return ChatSql::write(m_chat->directory(), QStringLiteral("UPDATE vel_Msg_Verify SET Msg_State = ? WHERE Type = ? AND Msg_Sender = ? "
                                         "AND Msg_State = ?"),
                          {int(VerifyState::NoticeSeen), kind, int(AnswerToOwn), int(VerifyState::New)});
}

void VerificationStore::handleMessage(Packet *message)
{
    const QStringList p = message->parameters();
    const QString kind = p.value(0);
    const QString msgId = p.value(1);
    const bool request = kind == QLatin1String("NIVU");
    const bool rejection = kind == QLatin1String("NIVR")
        && PacketText::property(message, "replystatus") == QLatin1String("1");
    const bool known = !ChatSql::firstRow(m_chat->directory(), QStringLiteral("SELECT 1 FROM vel_Msg_Verify WHERE Msg_ID = ? LIMIT 1"),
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
        if (RecentManager *recent = m_chat->context().recent())
            recent->updateItem(time, RecentManager::Verify, msgId, friendKey(), text, 1);
        if (ChatHost *host = m_chat->host())
            host->verificationArrived(friendKey(), userId, userName, msgId, groupId, content, time, VerifyState::New,
                                      rejection);
        ChatSql::write(m_chat->directory(), QStringLiteral("INSERT INTO vel_Msg_Verify (User_ID, User_Name, Msg_ID, Send_Time, "
                                      "Msg_Content, Msg_State, Group_ID, Type, Msg_Sender) "
                                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                       {userId, userName, msgId, StoredTime::text(time), content, int(VerifyState::New), groupId,
                        int(Friend), int(request ? Received : AnswerToOwn)});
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
    ChatSql::write(m_chat->directory(), QStringLiteral("UPDATE vel_Msg_Verify SET Msg_State = ? WHERE Msg_ID = ?"), {state, msgId});
    if (ChatHost *host = m_chat->host())
        host->verificationChanged(friendKey(), msgId, state);
}
