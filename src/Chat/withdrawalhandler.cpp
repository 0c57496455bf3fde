/*
 * Carries out a withdrawal pushed by the server: the stored message is replaced by a notice, and
 * the recent list and the chat host are told. A push with a group id is handled completely in the
 * group branch; otherwise the conversation is a one-to-one chat, whose partner has to be worked
 * out first. In both branches the stored row is checked before it is changed, so that a withdrawer
 * cannot remove a message stored under another sender.
 */
#include "withdrawalhandler.h"

#include "Chat/chatcontext.h"
#include "Chat/chatmanager.h"
#include "Chat/chatsql.h"
#include "Chat/packettext.h"

WithdrawalHandler::WithdrawalHandler(ChatManager *chat)
    : m_chat(chat)
{
}

void WithdrawalHandler::handle(Packet *push)
{
    const QString withdrawerId = push->parameterAt(1);
    const QString msgId = PacketText::property(push, "msgid");
    // Brought to upper case before it is compared in SQL and used as a key: "ab1" becomes "AB1".
    const QString groupId = PacketText::property(push, "groupid").toUpper();
    // The test for an empty id keeps a push without a withdrawer from matching an own user id that
    // is empty too.
    const bool own = !withdrawerId.isEmpty() && withdrawerId == m_chat->ownUserId();
    if ((withdrawerId.isEmpty() && groupId.isEmpty()) || msgId.isEmpty())
        return;
    RecentManager *recent = m_chat->context().recent();

    if (!groupId.isEmpty()) {
        const QVariantList row = ChatSql::firstRow(m_chat->directory(), 
            QStringLiteral("SELECT Sender_ID, Msg_Sender FROM vel_Msg_Group WHERE Msg_ID = ? AND Group_ID = ? LIMIT 1"),
            {msgId, groupId}, 2);
        // An own message is recognised by its sender flag, another member's by the sender id. If
        // the row exists and does not fit, the push is dropped; if there is no row, the statements
        // below match nothing.
        const bool sentByWithdrawer = !row.isEmpty()
            && (own ? row.at(1).toString() == QLatin1String("true") : row.at(0).toString() == withdrawerId);
        if (!row.isEmpty() && !sentByWithdrawer)
            return;
        const QString notice = own ? ChatManager::tr("You withdrew a message.")
                                   : ChatManager::tr("%1 withdrew a message.").arg(m_chat->context().personName(withdrawerId));
        ChatSql::write(m_chat->directory(), QStringLiteral("UPDATE vel_Msg_Group SET Msg_State = ?, Msg_Content = ?, Msg_Subject = ?, "
                                      "Msg_ID = '' WHERE Msg_ID = ? AND Group_ID = ?"),
                       {int(MessageState::Withdrawn), notice, notice, msgId, groupId});
        // Uses the id from the push, as the row itself has just lost its own.
        ChatSql::write(m_chat->directory(), QStringLiteral("DELETE FROM vel_Group_Top WHERE Msg_ID = ? AND Group_ID = ?"), {msgId, groupId});
        if (recent)
            recent->withoutItem(RecentManager::Group, groupId, msgId, notice);
        if (ChatHost *host = m_chat->host())
            host->messageWithdrawn(true, groupId, msgId, notice);
        return;
    }

    // The conversation is the partner's: the withdrawer's, or for an own
    // message the one the row is kept under.
    QString chatId = withdrawerId;
    if (own) {
        const QVariantList row = ChatSql::firstRow(m_chat->directory(), 
            QStringLiteral("SELECT User_ID FROM vel_Msg WHERE Msg_ID = ? AND Msg_Sender = 'true' LIMIT 1"), {msgId}, 1);
        chatId = row.isEmpty() ? QString() : row.at(0).toString().section(QLatin1Char(';'), 0, 0).simplified();
        // Without a stored own message the partner is unknown, and there is no conversation to
        // change.
        if (chatId.isEmpty())
            return;
    } else {
        // A partner may withdraw what he sent, not what the user sent to him; a row flagged as the
        // user's own ends the handling.
        const QVariantList row = ChatSql::firstRow(m_chat->directory(), 
            QStringLiteral("SELECT Msg_Sender FROM vel_Msg WHERE Msg_ID = ? AND User_ID = ? LIMIT 1"), {msgId, chatId}, 1);
        if (!row.isEmpty() && row.at(0).toString() == QLatin1String("true"))
            return;
    }
    const QString notice = own ? ChatManager::tr("You withdrew a message.")
                               : ChatManager::tr("%1 withdrew a message.").arg(m_chat->context().personName(chatId));
    // Emptying Msg_ID means a repeated push for an own message finds no row above and stops there.
    // The condition on Msg_Sender keeps the change to the withdrawer's side of the chat.
    ChatSql::write(m_chat->directory(), QStringLiteral("UPDATE vel_Msg SET Msg_State = ?, Msg_Content = ?, Msg_Subject = ?, Msg_ID = '' "
                                  "WHERE Msg_ID = ? AND User_ID = ? AND Msg_Sender = ?"),
                   {int(MessageState::Withdrawn), notice, notice, msgId, chatId, own ? QStringLiteral("true") : QStringLiteral("false")});
    // The list gets a text without a name here, while the page receives the full notice.
    if (recent)
        recent->withoutItem(RecentManager::Person, chatId, msgId, ChatManager::tr("Withdrew a message."));
    if (ChatHost *host = m_chat->host())
        host->messageWithdrawn(false, chatId, msgId, notice);
}
