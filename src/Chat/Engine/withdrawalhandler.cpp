#include "withdrawalhandler.h"

#include "Chat/Engine/chatcontext.h"
#include "Chat/Engine/chatmanager.h"
#include "Chat/Engine/messageevents.h"
#include "Chat/Engine/packettext.h"
#include "Data/Store/messagestore.h"

WithdrawalHandler::WithdrawalHandler(ChatManager *chat)
    : m_chat(chat)
{
}

void WithdrawalHandler::handle(Packet *push)
{
    const QString withdrawerId = push->parameterAt(1);
    const QString msgId = PacketText::property(push, "msgid");
    const QString groupId = PacketText::property(push, "groupid").toUpper();
    const bool own = !withdrawerId.isEmpty() && withdrawerId == m_chat->ownUserId();
    if ((withdrawerId.isEmpty() && groupId.isEmpty()) || msgId.isEmpty())
        return;
    RecentManager &recent = m_chat->context().recent();
    MessageStore &store = m_chat->store();

    if (!groupId.isEmpty()) {
        QString senderId;
        bool ownRow = false;
        const bool stored = store.groupMessages().groupSender(groupId, msgId, &senderId, &ownRow);
        const bool sentByWithdrawer = stored && (own ? ownRow : senderId == withdrawerId);
        if (stored && !sentByWithdrawer)
            return;
        const QString notice = own ? ChatManager::tr("You withdrew a message.")
                                   : ChatManager::tr("%1 withdrew a message.").arg(m_chat->context().personName(withdrawerId));
        store.withdrawInGroup(groupId, msgId, notice);
        recent.withoutItem(RecentManager::Group, groupId, msgId, notice);
        if (MessageEvents *host = m_chat->messageEvents())
            host->messageWithdrawn(true, groupId, msgId, notice);
        return;
    }

    // The conversation is the partner's: the withdrawer's, or for an own
    // message the one the row is kept under.
    QString chatId = withdrawerId;
    if (own) {
        QString owner;
        chatId = store.personMessages().ownRowOwner(msgId, &owner) ? owner.section(QLatin1Char(';'), 0, 0).simplified()
                                                                   : QString();
        if (chatId.isEmpty())
            return;
    } else {
        bool ownRow = false;
        if (store.personMessages().rowSender(msgId, chatId, &ownRow) && ownRow)
            return;
    }
    const QString notice = own ? ChatManager::tr("You withdrew a message.")
                               : ChatManager::tr("%1 withdrew a message.").arg(m_chat->context().personName(chatId));
    store.personMessages().withdrawInConversation(msgId, chatId, own, notice);
    recent.withoutItem(RecentManager::Person, chatId, msgId, ChatManager::tr("Withdrew a message."));
    if (MessageEvents *host = m_chat->messageEvents())
        host->messageWithdrawn(false, chatId, msgId, notice);
}
