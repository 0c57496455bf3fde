#include "readstatehandler.h"

#include "Chat/Engine/chatcontext.h"
#include "Chat/Engine/chatlog.h"
#include "Chat/Engine/chatmanager.h"
#include "Chat/Engine/chatpages.h"
#include "Chat/Engine/messageevents.h"
#include "Chat/Engine/packettext.h"
#include "Data/Store/messagestore.h"
#include "Data/datamanager.h"
#include "Data/Store/storedtime.h"
#include "Network/fieldbounds.h"

namespace {

constexpr int BulkType = 1;
constexpr int IgnoredOperation = 3;

} // namespace

ReadStateHandler::ReadStateHandler(ChatManager *chat)
    : m_chat(chat)
    // The lookups of a turn share one transaction, not a lock of the file each.
    // Past the bound a receipt is not acknowledged: the server keeps it and
    // sends it again, so one for a message the user sent is not lost.
    , m_waiting(chat,
                {FieldBounds::ReceiptsPerTurn, ReceiptsWaiting, ReceiptBytesWaiting,
                 PacedQueue<Receipt>::PastBound::LeaveNewest},
                [](const Receipt &receipt) {
                    return 2 * qint64(receipt.msgId.size() + receipt.readerId.size() + receipt.subject.size()
                                      + receipt.ack.size() + receipt.ackParam.size());
                },
                [this](const Receipt &receipt) { take(receipt); }, [chat] { chat->directory().batchWrites(); })
{
    m_waiting.setTurnHook([this] { showHeldToast(); });
    m_waiting.setPrepare([this](const QList<Receipt> &turn) { lookUp(turn); });
    m_waiting.setLeftOutReport([](qint64 leftOut) {
        qCWarning(lcChat) << "read receipts left unacknowledged, more than may wait:" << leftOut;
    });
}

void ReadStateHandler::lookUp(const QList<Receipt> &turn)
{
    // A burst of receipts for ids never sent costs a row lookup a hundred at
    // a time, not a statement each.
    QStringList ids;
    ids.reserve(turn.size());
    for (const Receipt &receipt : turn)
        ids.append(receipt.msgId);
    m_lookedUp = QSet<QString>(ids.cbegin(), ids.cend());
    m_rows = m_chat->store().personMessages().receiptRows(ids);
}

void ReadStateHandler::acknowledge(Packet *push)
{
    // Once the state it changed is in the file, not only in the open batch.
    m_chat->queueAck(PacketText::property(push, "ack"), PacketText::property(push, "ackparam"));
}

void ReadStateHandler::handleReceipt(Packet *receipt)
{
    Receipt read;
    read.msgId = receipt->parameterAt(0);
    read.readerId = receipt->parameterAt(1);
    read.subject = FieldBounds::line(PacketText::property(receipt, "subject"), FieldBounds::Subject);
    read.opened = PacketText::microTime(PacketText::property(receipt, "opendate"));
    read.ack = PacketText::property(receipt, "ack");
    read.ackParam = PacketText::property(receipt, "ackparam");
    m_waiting.add(read);
}

void ReadStateHandler::take(const Receipt &receipt)
{
    // Only the user's own stored message, and for one-to-one only in the
    // reader's conversation, turns read; a receipt for any other id is
    // acknowledged and forgotten.
    MessageStore &store = m_chat->store();
    MessageStore::ReceiptRow row;
    bool stored = false;
    if (m_lookedUp.remove(receipt.msgId)) {
        const auto found = m_rows.constFind(receipt.msgId);
        if ((stored = found != m_rows.constEnd()))
            row = found.value();
        // Taken once: a second receipt for the id reads the row again, as it
        // may have turned read meanwhile.
        m_rows.remove(receipt.msgId);
    } else {
        stored = store.personMessages().receiptRow(receipt.msgId, &row);
    }
    const bool bulk = stored && row.type == BulkType;
    if (!stored || !row.own || (!bulk && row.userId != receipt.readerId)) {
        m_chat->queueAck(receipt.ack, receipt.ackParam);
        return;
    }
    store.personMessages().markOwnRead(receipt.msgId);

    // The bulk page is the message's own.
    const BaseNode::Type type = bulk ? BaseNode::Bulk : BaseNode::Person;
    MessageEvents *host = m_chat->messageEvents();
    const bool pageOpen = m_chat->chatPages() && m_chat->chatPages()->hasPage(type, bulk ? receipt.msgId : receipt.readerId);
    if (pageOpen) {
        if (bulk)
            host->bulkRead(receipt.msgId, receipt.readerId, m_chat->context().personName(receipt.readerId));
        else
            host->messageRead(receipt.readerId, receipt.msgId);
    }
    if (host && m_chat->context().settings().msgReadedTipShow()
        && (!pageOpen || m_chat->context().panelInBackground()))
        toast({type, receipt.readerId, receipt.subject, receipt.opened});
    m_chat->queueAck(receipt.ack, receipt.ackParam);
}

void ReadStateHandler::toast(const Toast &toast)
{
    if (m_toastsThisTurn >= FieldBounds::ReadToastsPerTurn) {
        m_heldToast = toast;
        m_waiting.scheduleTurn();
        return;
    }
    ++m_toastsThisTurn;
    if (ChatAttention *host = m_chat->attention())
        host->readNotice(toast.type, toast.readerId, m_chat->context().personName(toast.readerId), toast.subject,
                         toast.opened);
}

void ReadStateHandler::showHeldToast()
{
    m_toastsThisTurn = 0;
    if (m_heldToast) {
        const Toast held = *m_heldToast;
        m_heldToast.reset();
        toast(held);
    }
}

void ReadStateHandler::handlePersonReadElsewhere(Packet *notice)
{
    const QString msgId = notice->parameterAt(0);
    const QString peerId = notice->parameterAt(2);
    if (notice->parameterAt(1).toInt() == IgnoredOperation)
        return;
    m_chat->store().personMessages().markReadElsewhere(msgId, peerId);
    m_chat->context().recent().cheanUnread(RecentManager::Person, peerId);
    acknowledge(notice);
}

void ReadStateHandler::handleGroupReadElsewhere(Packet *notice)
{
    const QString groupId = notice->parameterAt(0).toUpper();
    const QString msgId = notice->parameterAt(2);
    if (notice->parameterAt(3).toInt() == IgnoredOperation)
        return;
    m_chat->store().groupMessages().markReadElsewhere(msgId, groupId);
    m_chat->context().recent().cheanUnread(RecentManager::Group, groupId);
    acknowledge(notice);
}

void ReadStateHandler::handleBulkSent(Packet *reply)
{
    const QString msgId = reply->parameterAt(0);
    if (msgId.isEmpty() || msgId == QLatin1String("220"))
        return;
    const QDateTime time = PacketText::sendTime(reply->parameterAt(1), m_chat->serverTime().now());
    m_chat->store().personMessages().setSendTime(msgId, time);
    const QString subject = m_chat->store().personMessages().subject(msgId);
    m_chat->context().recent().updateItem(time, RecentManager::Bulk, m_chat->ownUserId(), msgId, subject, 0);
    if (MessageEvents *host = m_chat->messageEvents())
        host->bulkSent(msgId);
}

void ReadStateHandler::handleBulkReaders(Packet *reply)
{
    if (MessageEvents *host = m_chat->messageEvents())
        host->bulkReadersListed(reply->parameterAt(0), reply->parameterAt(1).toInt(), reply->body());
}
