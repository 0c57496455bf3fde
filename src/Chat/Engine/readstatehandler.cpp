#include "readstatehandler.h"

#include "Chat/Engine/chatcontext.h"
#include "Chat/Engine/chatmanager.h"
#include "Data/Store/messagestore.h"
#include "Chat/Engine/packettext.h"
#include "Data/Store/storedtime.h"

namespace {

constexpr int BulkType = 1;
constexpr int IgnoredOperation = 3;

} // namespace

ReadStateHandler::ReadStateHandler(ChatManager *chat)
    : m_chat(chat)
{
}

void ReadStateHandler::acknowledge(Packet *push)
{
    // Once the state it changed is in the file, not only in the open batch.
    m_chat->queueAck(PacketText::property(push, "ack"), PacketText::property(push, "ackparam"));
}

void ReadStateHandler::handleReceipt(Packet *receipt)
{
    const QString msgId = receipt->parameterAt(0);
    const QString readerId = receipt->parameterAt(1);
    const QString subject = PacketText::property(receipt, "subject");
    const QDateTime opened = PacketText::microTime(PacketText::property(receipt, "opendate"));

    // Only the user's own message, and for one-to-one only in the reader's
    // conversation, turns read.
    MessageStore &store = m_chat->store();
    MessageStore::ReceiptRow row;
    const bool stored = store.personMessages().receiptRow(msgId, &row);
    const bool bulk = stored && row.type == BulkType;
    if (stored) {
        if (!row.own || (!bulk && row.userId != readerId)) {
            acknowledge(receipt);
            return;
        }
        store.personMessages().markOwnRead(msgId);
    }

    const QString name = m_chat->context().personName(readerId);
    const bool tips = m_chat->context().settings().msgReadedTipShow();
    // The bulk page is the message's own.
    const BaseNode::Type type = bulk ? BaseNode::Bulk : BaseNode::Person;
    ChatHost *host = m_chat->host();
    const bool pageOpen = host && host->hasPage(type, bulk ? msgId : readerId);
    if (pageOpen) {
        if (bulk)
            host->bulkRead(msgId, readerId, name);
        else
            host->messageRead(readerId, msgId);
    }
    if (host && tips && (!pageOpen || m_chat->context().panelInBackground()))
        host->readNotice(type, readerId, name, subject, opened);
    acknowledge(receipt);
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
    const QDateTime time = PacketText::microTime(reply->parameterAt(1));
    m_chat->store().personMessages().setSendTime(msgId, time);
    const QString subject = m_chat->store().personMessages().subject(msgId);
    m_chat->context().recent().updateItem(time, RecentManager::Bulk, m_chat->ownUserId(), msgId, subject, 0);
    if (ChatHost *host = m_chat->host())
        host->bulkSent(msgId);
}

void ReadStateHandler::handleBulkReaders(Packet *reply)
{
    if (ChatHost *host = m_chat->host())
        host->bulkReadersListed(reply->parameterAt(0), reply->parameterAt(1).toInt(), PacketText::text(reply->body()));
}
