// Receiving one-to-one messages. A notice is acknowledged only once its
// message is in the file, so whatever moment the program dies, the server
// pushes again what it does not count as delivered. The answers of one
// event-loop turn are stored in one transaction, acknowledged, and only then
// shown and listed, in the order of their notices.
#include "chatmanager.h"

#include "Chat/Engine/applicationnotice.h"
#include "Chat/Engine/chatcontext.h"
#include "Chat/Engine/chathost.h"
#include "Chat/Engine/groupeventhandler.h"
#include "Chat/Engine/groupmessagereceiver.h"
#include "Network/bulkbody.h"
#include "Data/Store/messagestore.h"
#include "Chat/Engine/packettext.h"
#include "Chat/Engine/sendtracker.h"
#include "Data/datamanager.h"
#include "Data/recentmanager.h"
#include "Network/boundedbody.h"
#include "Network/commonsocket.h"
#include "Network/fieldbounds.h"
#include "Network/packet.h"

#include <QHash>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <limits>

void ChatManager::fetch(const QString &msgId, const QString &dataPath, const QString &sendTime, quint64 order,
                        const QString &ack, const QString &ackParam)
{
    m_sends->startFetch(msgId, dataPath, sendTime, SendTracker::Notice{ack, ackParam, order});
    if (CommonSocket *connection = socket())
        connection->addMsgReceiveMsgPacket(msgId, dataPath, sendTime);
}

void ChatManager::requestFailed(Packet *request)
{
    if (request) {
        m_groupMessages->listAnswered(*request);
        m_groupEvents->requestEnded(*request);
    }
    if (request && (request->command() == commandNumber(Command::MessageSend)
                    || request->command() == commandNumber(Command::GroupSend))) {
        // On a line that is gone the message may or may not have reached the
        // server: it goes again on the next. A server that kept refusing it
        // on a live line leaves it to the send limit.
        CommonSocket *connection = socket();
        if (!connection || connection->state() != QAbstractSocket::ConnectedState)
            m_sends->lineLost(PacketText::property(request, "msgid"));
        return;
    }
    if (!request || request->command() != commandNumber(Command::MessageFetch))
        return;
    // Asked again once the connection is back.
    m_sends->fetchLost(request->parameterAt(0));
}

namespace {

std::function<void(CommonSocket *)> pushAck(const QString &ack, const QString &ackParam)
{
    return [ack, ackParam](CommonSocket *connection) { connection->add0x025CPacket(ack, ackParam); };
}

} // namespace

void ChatManager::queueAck(const QString &ack, const QString &ackParam)
{
    queueAck(pushAck(ack, ackParam));
}

void ChatManager::queueAck(std::function<void(CommonSocket *)> send)
{
    m_acks.append(std::move(send));
    scheduleStore();
}

void ChatManager::scheduleStore()
{
    if (m_storeQueued)
        return;
    m_storeQueued = true;
    // After the packets the connection hands on in this turn.
    QMetaObject::invokeMethod(this, &ChatManager::storeFetched, Qt::QueuedConnection);
}

void ChatManager::handleNteMsgPacket(Packet *notice)
{
    const QString msgId = notice->parameterAt(0);
    const QString senderId = notice->parameterAt(1);
    // Never acknowledged: nothing could be fetched or stored for it.
    if (senderId.isEmpty())
        return;
    const int msgType = PacketText::number(notice, "msgtype");
    const int msgFlag = PacketText::number(notice, "msgflag");
    QString subject = FieldBounds::line(PacketText::property(notice, "subject"), FieldBounds::Subject);
    if (msgFlag & MessageFlag::MustSign)
        subject = tr("Message need sign");
    const QString ack = PacketText::property(notice, "ack");
    const QString ackParam = PacketText::property(notice, "ackparam");

    // The user's own bulk message is not fetched: nothing waits to be stored.
    if (msgType == MessageKind::Bulk && senderId == ownUserId()) {
        if (CommonSocket *connection = socket())
            connection->add0x025CPacket(ack, ackParam);
        return;
    }
    // Pushed again while its message is on the way: acknowledged once stored.
    if (m_sends->isFetching(msgId)) {
        m_sends->renewNotice(msgId, ack, ackParam);
        return;
    }
    if (m_fetchedIds.contains(msgId)) {
        for (FetchedMessage &waiting : m_fetched) {
            if (waiting.msgId == msgId) {
                waiting.ack = ack;
                waiting.ackParam = ackParam;
            }
        }
        return;
    }
    const MessageStore::Received received = m_store->received(msgId, msgType);
    if (received == MessageStore::Received::Stored) {
        queueAck(ack, ackParam);
        return;
    }

    const QString dataPath = PacketText::property(notice, "datapath");
    const QString sendTime = notice->parameterAt(4);
    fetch(msgId, dataPath, sendTime, ++m_noticeOrder, ack, ackParam);
    if (received == MessageStore::Received::Placeholder)
        return;

    const QDateTime time = messageTime(sendTime, Conversation::Person, senderId);
    if (notice->property(QStringLiteral("isreaded")) == "1") {
        LogEntry entry;
        entry.userId = senderId;
        entry.msgId = msgId;
        entry.time = time;
        entry.subject = subject;
        entry.state = Read;
        entry.msgType = msgType;
        entry.msgFlag = msgFlag;
        entry.dataPath = dataPath;
        addLog(entry);
    } else if (msgType == MessageKind::Bulk) {
        addBulkLog(senderId, msgId, time, QString(), subject, false, Unread, QString(), QString(), 0,
                   dataPath);
    }
}

void ChatManager::handleMsgReceiveMsgPacket(Packet *reply)
{
    const QStringList parameters = reply->parameters();
    const QString msgId = parameters.value(0);
    const QString senderId = parameters.value(1);
    if (parameters.size() < 4 || msgId.isEmpty() || senderId.isEmpty()) {
        // Not asked again in this session; its notice, never acknowledged,
        // comes again at the next login.
        m_sends->dropFetch(msgId);
        return;
    }
    SendTracker::Notice notice;
    notice.order = std::numeric_limits<quint64>::max();
    if (!m_sends->settleFetch(msgId, &notice))
        return;

    FetchedMessage message;
    message.msgId = msgId;
    message.senderId = senderId;
    message.senderSite = parameters.at(2);
    message.senderName = parameters.at(3);
    message.msgType = PacketText::number(reply, "msgtype");
    message.msgFlag = PacketText::number(reply, "msgflag");
    message.extType = PacketText::property(reply, "msgexttype");
    message.attachments = BulkMessageStore::boundedAttachments(PacketText::property(reply, "attachments"));
    message.sendDate = PacketText::property(reply, "senddate");
    message.subject = FieldBounds::line(PacketText::property(reply, "subject"), FieldBounds::Subject);
    if (message.msgFlag & MessageFlag::MustSign)
        message.subject = tr("Message need sign");
    message.receivers = PacketText::property(reply, "receive-users");
    if (message.msgType != MessageKind::Bulk) // the bulk store keeps its list to its own bound
        message.receivers = FieldBounds::cut(message.receivers, FieldBounds::BulkEntry);
    // A frame large enough to be read apart was cut there already, and its
    // marker is the client's own; any other marker is a sender's.
    const Packet::BodyCut &cut = reply->bodyCut();
    const BoundedBody::Origin origin = cut.byClient ? BoundedBody::Origin::Client : BoundedBody::Origin::Outside;
    if (BoundedBody::cuts(Conversation::Person, message.msgType)) {
        message.body = BoundedBody::read(reply->body(), origin);
    } else if (message.msgType == MessageKind::Bulk) {
        // Its files first, on the bytes as they came: a body naming 100,000
        // files is never decoded, stored or shown whole; then its text, as
        // any body's is.
        const BulkBody::Cut<QByteArray> kept = BulkBody::firstFiles(reply->body(), FieldBounds::BulkAttachments);
        message.body = BoundedBody::read(kept.body, origin, BoundedBody::Shape::Bulk);
        message.droppedFiles = cut.filesLeftOut + kept.droppedFiles;
    } else {
        // An application's notice, read by its fields from no more than
        // FieldBounds::NoticeRead bytes of it; a link is kept whole or not at all.
        message.body = ApplicationNotice::read(reply->body()).toXml();
    }
    message.time = messageTime(message.sendDate, Conversation::Person, message.senderId);
    message.ack = notice.ack;
    message.ackParam = notice.ackParam;
    message.order = notice.order;
    // Answers to retries may come late: the notices give the order.
    const auto later = std::upper_bound(m_fetched.begin(), m_fetched.end(), message.order,
                                        [](quint64 order, const FetchedMessage &waiting) { return order < waiting.order; });
    m_fetched.insert(later, message);
    m_fetchedIds.insert(msgId);
    scheduleStore();
}

void ChatManager::storeFetched()
{
    m_storeQueued = false;
    QElapsedTimer clock;
    clock.start();
    // What the tables hold of the pass's messages, asked a chunk at a time
    // as the pass reaches them, each as many as the last pass cut short by
    // its budget stored (all a pass may take when none was cut): a slow
    // pass leaves what it did not reach unasked instead of asking it again
    // next pass.
    QHash<QString, MessageStore::Received> held;
    QList<FetchedMessage> batch;
    bool cut = false;
    while (!m_fetched.isEmpty() && batch.size() < MaxStoredPerPass) {
        if (batch.size() >= MinShownPerPass && clock.elapsed() >= StoreBudgetMsecs) {
            cut = true;
            break;
        }
        if (!held.contains(m_fetched.first().msgId)) {
            const int chunk = qMin(m_storedPerBudget, MaxStoredPerPass - batch.size());
            QList<QPair<QString, int>> asked;
            for (int i = 0; i < m_fetched.size() && asked.size() < chunk; ++i)
                asked.append({m_fetched.at(i).msgId, m_fetched.at(i).msgType});
            held.insert(m_store->received(asked));
            // Their new senders get their rows together, not one
            // statement each as storeOne reaches them.
            QVector<PersonRowStore::Signature> senders;
            for (int i = 0; i < asked.size(); ++i) {
                const FetchedMessage &waiting = m_fetched.at(i);
                if (held.value(waiting.msgId, MessageStore::Received::Absent) != MessageStore::Received::Stored)
                    senders.append({waiting.senderId, waiting.senderName, waiting.senderSite});
            }
            m_directory.signPersonNames(senders);
        }
        FetchedMessage message = m_fetched.takeFirst();
        m_fetchedIds.remove(message.msgId);
        const MessageStore::Received received = held.value(message.msgId, MessageStore::Received::Absent);
        message.duplicate = received == MessageStore::Received::Stored;
        message.placeholder = received == MessageStore::Received::Placeholder;
        storeOne(message);
        if (!message.ack.isEmpty() || !message.ackParam.isEmpty())
            m_acks.append(pushAck(message.ack, message.ackParam));
        batch.append(message);
    }
    m_storedPerBudget = cut ? qMax(int(MinShownPerPass), batch.size()) : MaxStoredPerPass;

    if (!m_acks.isEmpty()) {
        if (m_store->flush()) {
            if (CommonSocket *connection = socket()) {
                for (const auto &send : qAsConst(m_acks))
                    send(connection);
            }
            m_acks.clear();
        } else if (!m_flushRetry) {
            // Another transaction holds the rows; acknowledged once it is done.
            m_flushRetry = true;
            QTimer::singleShot(FlushRetryMsecs, this, [this] {
                m_flushRetry = false;
                storeFetched();
            });
        }
    }
    // The page on screen read them; the sender hears of it with the rest of the pass.
    if (CommonSocket *connection = socket()) {
        for (const FetchedMessage &message : qAsConst(batch)) {
            if (message.read)
                connection->addMsgSetMsgReadedPacket(message.msgId, message.senderId, message.subject,
                                                     message.sendDate);
        }
    }
    m_toShow.append(batch);
    const int shown = showFetched(m_toShow);
    m_toShow.erase(m_toShow.begin(), m_toShow.begin() + shown);
    // The rest after a turn of the event loop.
    if (!m_fetched.isEmpty() || !m_toShow.isEmpty())
        scheduleStore();
}

void ChatManager::storeOne(FetchedMessage &message)
{
    // A second answer, or a message stored before the program died
    // without acknowledging it: nothing changes.
    if (message.duplicate)
        return;
    m_directory.signPersonName(message.senderId, message.senderName, message.senderSite);

    const QString ownId = ownUserId();
    const QString firstReceiver = message.receivers.section(QLatin1Char(';'), 0, 0).simplified();
    const bool own = message.senderId == ownId && !firstReceiver.isEmpty();
    if (message.msgType == MessageKind::Chat && own && firstReceiver == message.senderId) {
        addMultiDeviceLog(message.msgId, 0, message.time, message.body, QString(), false, QString());
        message.quiet = true;
        return;
    }

    // A row stored from a notice that said the message was read waits for its body.
    const QString noticed =
        message.placeholder ? m_store->personMessages().noticedRowOwner(message.msgId) : QString();
    const bool stored = !noticed.isNull();
    if (stored)
        m_store->personMessages().fillNoticedRow(message.msgId, message.body, noticed == ownId, firstReceiver);

    switch (message.msgType) {
    case MessageKind::Application:
        storeApplicationNotice(message.senderId, message.msgId, message.time, message.subject, &message.body,
                               message.receivers, &message.appKey);
        break;
    case MessageKind::Special:
        break;
    case MessageKind::Bulk:
        m_store->bulkMessages().fillBulkRow(message.msgId, message.body, message.receivers, message.attachments,
                                            message.droppedFiles);
        break;
    default:
        if (stored)
            break;
        if (own) {
            // Sent from another of the user's devices: stored alike with or without its page.
            addLog({firstReceiver, message.msgId, message.time, message.body, message.subject, true, Unread,
                    message.msgType, message.receivers, message.attachments, message.msgFlag, QString(), 1});
        } else {
            // Read only while its page is what the user sees.
            message.read = context().recent().isShown(RecentManager::Person, message.senderId);
            addLog({message.senderId, message.msgId, message.time, message.body, message.subject, false,
                    message.read ? Read : Unread, message.msgType, message.receivers, message.attachments,
                    message.msgFlag, QString(), 0});
        }
        break;
    }
}

// One list update and one notice per conversation, for its last message.
struct ChatManager::FetchedListings
{
    struct Listing
    {
        RecentManager::Type kind;
        QString msgId;
        QString id;
        QString subject;
        QDateTime time;
        int increment = 0;
        int last = 0;
        int announced = -1; // index of the message the user is told of
        QList<int> storedUnread; // indices
    };
    QHash<QString, Listing> listings;
    QList<QString> keys; // in the order of their first message
    QList<int> announcedWithoutListing;
    QStringList sounds;
};

int ChatManager::showFetched(const QList<FetchedMessage> &messages)
{
    const QString ownId = ownUserId();
    FetchedListings pass;
    QElapsedTimer clock;
    clock.start();
    int shown = 0;
    for (int i = 0; i < messages.size(); ++i, ++shown) {
        if (shown >= MinShownPerPass && clock.elapsed() >= ShowBudgetMsecs)
            break;
        const FetchedMessage &message = messages.at(i);
        if (message.duplicate || message.quiet)
            continue;
        const QString firstReceiver = message.receivers.section(QLatin1Char(';'), 0, 0).simplified();
        const bool own = message.senderId == ownId && !firstReceiver.isEmpty();
        const QString conversation = own ? firstReceiver : message.senderId;
        showOnPage(message, own, conversation);
        listFetched(pass, message, i, own, conversation);
        // The auto-reply flag is a bit among others: two auto-replying clients never loop.
        if (message.msgType == MessageKind::Chat && !(message.msgFlag & MessageFlag::AutoReply)
            && message.senderId != ownId)
            autoReply(message.senderId);
    }
    settleListings(pass, messages);
    return shown;
}

void ChatManager::showOnPage(const FetchedMessage &message, bool own, const QString &conversation)
{
    ChatHost *pages = host();
    if (message.msgType == MessageKind::Special) {
        if (message.extType != QLatin1String("::Shake"))
            return;
        QString shaken = conversation;
        if (pages && !pages->hasPage(BaseNode::Person, conversation)) {
            pages->openPageBehind(BaseNode::Person, message.senderId);
            shaken = message.senderId;
        }
        context().recent().updateItem(message.time, RecentManager::Person, message.msgId, message.senderId,
                                      tr("Received a window jitter"), 1);
        if (pages)
            pages->shaken(shaken);
    } else if (pages && message.msgType != MessageKind::Application && message.msgType != MessageKind::Bulk) {
        const bool card = message.msgType == MessageKind::Card;
        if (own) {
            pages->messageAcknowledged(false, conversation, message.msgId, message.time);
            pages->ownMessageArrived(conversation, message.msgId, message.time, message.body, message.msgFlag,
                                     card);
        } else {
            pages->messageArrived(conversation, message.msgId, message.time, message.body, message.msgFlag, card);
        }
    }
}

void ChatManager::listFetched(FetchedListings &pass, const FetchedMessage &message, int index, bool own,
                              const QString &conversation)
{
    QString key;
    if (message.msgType == MessageKind::Chat || message.msgType == MessageKind::Card) {
        key = QLatin1String("p:") + conversation;
        FetchedListings::Listing &entry = pass.listings[key];
        entry.kind = RecentManager::Person;
        entry.msgId = message.msgId;
        entry.id = conversation;
    } else if (message.msgType == MessageKind::Bulk) {
        // A bulk conversation is keyed by its message.
        key = QLatin1String("b:") + message.msgId;
        FetchedListings::Listing &entry = pass.listings[key];
        entry.kind = RecentManager::Bulk;
        entry.msgId = message.senderId;
        entry.id = message.msgId;
    } else if (message.msgType == MessageKind::Application && !message.appKey.isEmpty()) {
        key = QLatin1String("a:") + message.appKey;
        FetchedListings::Listing &entry = pass.listings[key];
        entry.kind = RecentManager::Board;
        entry.msgId = message.msgId;
        entry.id = message.appKey;
        // The open board takes them in this order, newest last.
        if (MessageEvents *pages = messageEvents()) {
            pages->boardMessage(message.appKey, message.time, message.msgId, message.subject, message.body,
                                message.senderId);
        }
    }
    if (!key.isEmpty()) {
        FetchedListings::Listing &entry = pass.listings[key];
        if (entry.last == 0)
            pass.keys.append(key);
        entry.subject = message.subject;
        entry.time = message.time;
        // Counted as stored: one its page read when it came is not. A
        // notice stays unread until its card is opened.
        const bool unread = entry.kind == RecentManager::Board || (!own && !message.read);
        entry.increment += unread ? 1 : 0;
        if (unread)
            entry.storedUnread.append(index);
        entry.last = index + 1;
        if (!own)
            entry.announced = index;
    }
    if (own)
        return;
    if (key.isEmpty())
        pass.announcedWithoutListing.append(index);
    const QString sound = message.msgType == MessageKind::Application ? QStringLiteral("NewAlert")
                                                                      : QStringLiteral("NewMsg");
    if (!pass.sounds.contains(sound))
        pass.sounds.append(sound);
}

void ChatManager::settleListings(FetchedListings &pass, const QList<FetchedMessage> &messages)
{
    RecentManager &recent = context().recent();
    const RecentManager::TotalHold oneReport(recent);
    auto &listings = pass.listings;
    // The conversation whose message came last ends on top.
    std::sort(pass.keys.begin(), pass.keys.end(),
              [&listings](const QString &a, const QString &b) { return listings[a].last < listings[b].last; });
    QList<int> announced = pass.announcedWithoutListing;
    for (const QString &key : qAsConst(pass.keys)) {
        const FetchedListings::Listing &entry = listings[key];
        // The page came on screen after they were stored unread (a pass
        // earlier, or its panel restored): the user reads them now, as the
        // list counts none of them.
        if (entry.kind == RecentManager::Person && recent.isShown(entry.kind, entry.id)) {
            for (int i : entry.storedUnread) {
                const FetchedMessage &message = messages.at(i);
                // The page read it already when it came into sight.
                if (m_store->personMessages().messageState(message.msgId, Read) != Unread)
                    continue;
                m_store->personMessages().updateState(message.msgId, Read);
                if (CommonSocket *connection = socket())
                    connection->addMsgSetMsgReadedPacket(message.msgId, message.senderId, message.subject,
                                                         message.sendDate);
            }
        }
        // A board made now counts the unread notices stored, these among them.
        const bool newBoard = entry.kind == RecentManager::Board && !recent.getNode(entry.kind, entry.id);
        recent.updateItem(entry.time, entry.kind, entry.msgId, entry.id, entry.subject, newBoard ? 0 : entry.increment);
        if (entry.announced >= 0)
            announced.append(entry.announced);
    }
    std::sort(announced.begin(), announced.end());
    if (ChatAttention *pages = attention()) {
        for (int i : qAsConst(announced)) {
            const FetchedMessage &message = messages.at(i);
            pages->announce(message.msgType, message.senderId, message.senderName, message.msgId, message.appKey,
                            message.subject);
        }
    }
    for (const QString &sound : qAsConst(pass.sounds))
        playSound(sound);
}
