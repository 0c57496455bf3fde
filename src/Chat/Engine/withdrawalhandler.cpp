/*
 * Takes withdrawal notices from their packets into a paced queue and works them off in turns. At
 * the start of a turn lookUp asks both message tables about all its notices and notes in m_absent
 * those that match nothing. Then take handles each notice: it skips the absent ones, checks that
 * the withdrawer sent the message, and replaces it in the table, the conversation list and the
 * open page, in that order.
 */
#include "withdrawalhandler.h"

#include "Chat/Engine/chatcontext.h"
#include "Chat/Engine/chatlog.h"
#include "Chat/Engine/chatmanager.h"
#include "Chat/Engine/messageevents.h"
#include "Chat/Engine/packettext.h"
#include "Data/Store/messagestore.h"
#include "Data/datamanager.h"
#include "Network/fieldbounds.h"

namespace {

// Group notices and one-to-one ones look in their own tables.
template <typename Notice>
QString absentKey(const Notice &withdrawal)
{
    // The group id is empty for a one-to-one notice, so message M gives "/M" there and "G/M" in
    // group G; the two never collide.
    return withdrawal.groupId + QLatin1Char('/') + withdrawal.msgId;
}

} // namespace

// Sets up the queue with its limits, its size measure and the calls it makes back into this
// object. The repeat key holds the withdrawer too, so notices from two users about one message
// both wait and take judges each on its own.
WithdrawalHandler::WithdrawalHandler(ChatManager *chat)
    : m_chat(chat)
    // The lookups of a turn share one transaction, not a lock of the file each.
    , m_waiting(chat,
                {FieldBounds::WithdrawalsPerTurn, WithdrawalsWaiting, WithdrawalBytesWaiting,
                 PacedQueue<Withdrawal>::PastBound::LeaveNewest},
                [](const Withdrawal &withdrawal) {
                    // QString keeps two bytes per UTF-16 unit: ids of 10, 36 and 0 characters
                    // count as 92 bytes towards WithdrawalBytesWaiting. Only the text is counted,
                    // not the overhead of the strings.
                    return 2 * qint64(withdrawal.withdrawerId.size() + withdrawal.msgId.size() + withdrawal.groupId.size());
                },
                [this](const Withdrawal &withdrawal) { take(withdrawal); }, [chat] { chat->directory().batchWrites(); })
{
    m_waiting.setPrepare([this](const QList<Withdrawal> &turn) { lookUp(turn); });
    // A repeat of a waiting notice changes nothing more.
    m_waiting.setKey(
        [](const Withdrawal &withdrawal) { return withdrawal.withdrawerId + QLatin1Char('/') + absentKey(withdrawal); });
    m_waiting.setLeftOutReport([](qint64 leftOut) {
        qCWarning(lcChat) << "withdrawal notices left out, more than may wait:" << leftOut;
    });
}

// Makes two lookups per turn, one per table, however many notices the turn holds.
void WithdrawalHandler::lookUp(const QList<Withdrawal> &turn)
{
    QStringList groupIds;
    QStringList personIds;
    for (const Withdrawal &withdrawal : turn)
        (withdrawal.groupId.isEmpty() ? personIds : groupIds).append(withdrawal.msgId);
    MessageStore &store = m_chat->store();
    // Asked by message id alone, so a hit does not yet prove that the message belongs to the group
    // named; take checks that with groupSender.
    const QSet<QString> inGroups = store.groupMessages().containing(groupIds);
    const QSet<QString> inPersons = store.personMessages().containing(personIds);
    // Keys left from an earlier turn would hide messages stored since then.
    m_absent.clear();
    for (const Withdrawal &withdrawal : turn) {
        // Two withdrawers of one message share a key. The first take removes it, and the second
        // goes on to the single lookup, which finds nothing either.
        if (!(withdrawal.groupId.isEmpty() ? inPersons : inGroups).contains(withdrawal.msgId))
            m_absent.insert(absentKey(withdrawal));
    }
}

void WithdrawalHandler::handle(Packet *push)
{
    Withdrawal withdrawal;
    withdrawal.withdrawerId = push->parameterAt(1);
    withdrawal.msgId = PacketText::property(push, "msgid");
    // One letter case for the repeat key and the lookups, so the same group written differently is
    // still one group.
    withdrawal.groupId = PacketText::property(push, "groupid").toUpper();
    // A group notice without a withdrawer passes here; the sender comparison in take decides about
    // it.
    if ((withdrawal.withdrawerId.isEmpty() && withdrawal.groupId.isEmpty()) || withdrawal.msgId.isEmpty())
        return;
    m_waiting.add(withdrawal);
}

void WithdrawalHandler::take(const Withdrawal &withdrawal)
{
    const QString &withdrawerId = withdrawal.withdrawerId;
    const QString &msgId = withdrawal.msgId;
    const QString &groupId = withdrawal.groupId;
    // Absent when its turn began, and nothing of that turn stores a message.
    if (m_absent.remove(absentKey(withdrawal)))
        return;
    // The test for empty keeps a notice without a withdrawer from matching an own id that is still
    // empty.
    const bool own = !withdrawerId.isEmpty() && withdrawerId == m_chat->ownUserId();
    RecentManager &recent = m_chat->context().recent();
    MessageStore &store = m_chat->store();

    if (!groupId.isEmpty()) {
        QString senderId;
        bool ownRow = false;
        const bool stored = store.groupMessages().groupSender(groupId, msgId, &senderId, &ownRow);
        // An own message is recognised by the row's own flag, another's by its sender id.
        const bool sentByWithdrawer = stored && (own ? ownRow : senderId == withdrawerId);
        // A message never stored is shown and listed nowhere: one lookup.
        if (!sentByWithdrawer)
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
        // Only the part before the first semicolon names the partner: "A;B" gives "A". With no
        // row, or an empty owner, there is no conversation to change.
        chatId = store.personMessages().ownRowOwner(msgId, &owner) ? owner.section(QLatin1Char(';'), 0, 0).simplified()
                                                                   : QString();
        if (chatId.isEmpty())
            return;
    } else {
        bool ownRow = false;
        // A row the user sent is refused here, so a partner's notice cannot withdraw the user's
        // message.
        if (!store.personMessages().rowSender(msgId, chatId, &ownRow) || ownRow)
            return;
    }
    const QString notice = own ? ChatManager::tr("You withdrew a message.")
                               : ChatManager::tr("%1 withdrew a message.").arg(m_chat->context().personName(chatId));
    store.personMessages().withdrawInConversation(msgId, chatId, own, notice);
    // The conversation list gets a line without a name here, while the table and the page get the
    // full notice.
    recent.withoutItem(RecentManager::Person, chatId, msgId, ChatManager::tr("Withdrew a message."));
    if (MessageEvents *host = m_chat->messageEvents())
        host->messageWithdrawn(false, chatId, msgId, notice);
}
