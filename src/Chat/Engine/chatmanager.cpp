/*
 * Ties the chat engine together: requests go out over the socket, replies settle rows in the
 * message tables, and the widget side hears of the change afterwards. One-to-one and group sends
 * are handed to a tracker, which holds them until a reply settles them or it reports them expired;
 * opening the database sends again those that lost their line. Much of the rest passes calls on to
 * the table, loader or handler concerned. The host and the socket may both be null: storing goes
 * on without them, while showing and sending are skipped.
 */
#include "chatmanager.h"

#include "Chat/Engine/applicationnotice.h"
#include "Chat/Engine/chatcontext.h"
#include "Chat/Engine/chathost.h"
#include "Chat/Engine/chatlog.h"
#include "Chat/Engine/emoticonsync.h"
#include "Chat/Engine/favouritelistloader.h"
#include "Chat/Engine/memberlistloader.h"
#include "Chat/Engine/forwardflow.h"
#include "Chat/Engine/groupeventhandler.h"
#include "Chat/Engine/groupmembershiphandler.h"
#include "Chat/Engine/groupmessagereceiver.h"
#include "Data/Store/messagestore.h"
#include "Chat/Engine/packettext.h"
#include "Data/baserecentnode.h"
#include "Data/recentmodel.h"
#include "Chat/Engine/readstatehandler.h"
#include "Chat/Engine/sendtracker.h"
#include "Chat/Engine/verificationstore.h"
#include "Chat/Engine/withdrawalhandler.h"
#include "Data/appsettings.h"
#include "Data/datamanager.h"
#include "Data/groupdata.h"
#include "Data/persondata.h"
#include "Data/recentmanager.h"
#include "Data/Store/recentstore.h"
#include "Data/Store/storedtime.h"
#include "Data/Store/userfacestore.h"
#include "Group/Engine/groupmanager.h"
#include "Network/commonsocket.h"
#include "Network/loginvalues.h"
#include "Network/newuuid.h"
#include "Network/packet.h"
#include "Network/chattransferkeeper.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>
#include <QVariant>

QString ChatManager::newId()
{
    return newUuid();
}

// Builds the helpers and joins their signals; no message is read or sent here, that waits for
// openDatabase. The clock given to m_serverTime runs through now() into m_sends, so the tracker
// must exist before that clock is first asked.
ChatManager::ChatManager(const LoginValues &login, CommonSocket *connection, DataManager &directory, QObject *parent)
    : QObject(parent)
    , m_login(login)
    , m_socket(connection)
    , m_directory(directory)
    , m_groupEvents(new GroupEventHandler(this))
    , m_groupMessages(new GroupMessageReceiver(this))
    , m_membership(new GroupMembershipHandler(this))
    , m_readStates(new ReadStateHandler(this))
    , m_verification(new VerificationStore(this))
    , m_withdrawals(new WithdrawalHandler(this))
    , m_emoticons(new EmoticonSync(this))
    , m_store(new MessageStore)
    , m_sends(new SendTracker(this))
    , m_serverTime(std::make_unique<ServerTime>([this] { return now(); }))
    , m_transfers(*new ChatTransferKeeper(login, this))
{
    // Until the per-user database stands on its own it is reached through
    // the directory the owner hands over; asked at every statement.
    const auto database = [this] { return m_directory.userDatabase(); };
    m_store->setDatabase(database);
    m_favouriteList = std::make_unique<FavouriteListLoader>(m_store->collection(), database);
    // Passed on under the same signal that handleGetCollectionMsgListPacket emits for a refused
    // list, so a listener hears the end either way.
    connect(m_favouriteList.get(), &FavouriteListLoader::finished, this, &ChatManager::sgnGetCollectionListFinished);
    m_memberLists = std::make_unique<MemberListLoader>();
    connect(m_memberLists.get(), &MemberListLoader::listed, this,
            [this](const QString &groupId, bool ok, const QList<ListedMember> &members) {
                // Null for a group not known here; the pages then get -1 in place of its kind.
                GroupData *record = context().group(groupId);
                // A failed listing is kept from the message receiver, but the pages are still
                // told, so that none of them waits for a list that will not come.
                if (ok)
                    m_groupMessages->membersListed(groupId, members);
                if (GroupEvents *pages = groupEvents())
                    pages->groupMembersListed(groupId, record ? record->kind() : -1, members);
            });
    if (RecentManager *recent = m_directory.recentManager()) {
        connect(recent, &RecentManager::heldGroupListed, this,
                [this](const QString &groupId) { m_groupMessages->heldGroupListed(groupId); });
    }
    // The tracker holds no socket of its own and asks through these two checks. Without a socket
    // both answer false, so a missing line is told apart from a blocked one.
    m_sends->setLineCheck([this] { return socket() != nullptr; });
    m_sends->setLineBlockedCheck([this] { return socket() && socket()->isLineBlocked(); });
    connect(m_sends, &SendTracker::sendExpired, this, &ChatManager::sendExpired);
    connect(m_sends, &SendTracker::fetchDue, this,
            [this](const QString &msgId, const QString &dataPath, const QString &sendTime) {
                // Without a socket a due fetch asks for nothing now; openDatabase restarts the
                // fetches that are still open.
                if (CommonSocket *connection = socket())
                    connection->addMsgReceiveMsgPacket(msgId, dataPath, sendTime);
            });
    // Files the views' transfers bring are recorded whether a page still shows them or not.
    connect(&m_transfers, &ChatTransferKeeper::fileReceived, this,
            [this](const QString &fileName, quint64 size, const QString &msgId, const QString &localPath) {
                // The last argument marks who sent the file: false, since it was received.
                m_store->attachments().addFileLog(fileName, size, msgId, localPath, false);
            });
    buildEmoticonMap();
}

// The tracker is a child object, which QObject deletes only after the members of this class are
// gone. Its last work on the tables therefore has to be done in this body.
ChatManager::~ChatManager()
{
    // While the message tables are still here: a message the user sent is
    // never dropped silently.
    m_sends->endHandedOn();
}

// The host is kept as a plain pointer and not deleted here, so its owner must pass null before it
// goes. The accessors read it at each call, so a change takes effect at once.
void ChatManager::setHost(ChatHost *host)
{
    m_host = host;
}

// Made anew for each call over the database of the moment, so a store is not to be kept across a
// login. The user database must exist by then, as the pointer is followed unchecked.
RecentStore ChatManager::recentStore() const
{
    return RecentStore(*m_directory.userDatabase());
}

UserFaceStore ChatManager::faces() const
{
    return UserFaceStore(*m_directory.userDatabase());
}

AppSettings &ChatManager::settings() const
{
    return context().settings();
}

// A short-lived bundle of what the directory holds now. The recent manager and the settings must
// exist, since they are passed as references; the group manager and the host may be null, which
// ChatContext checks itself.
ChatContext ChatManager::context() const
{
    return ChatContext(m_directory, *m_directory.recentManager(), *m_directory.appSettings(),
                       m_directory.groupManager(), m_host);
}

const LoginValues *ChatManager::loginValues() const
{
    return &m_login;
}

QString ChatManager::ownUserId() const
{
    return m_login.userId;
}

// --- message tables ----------------------------------------------------------

bool ChatManager::openDatabase()
{
    // A login without a site id opens nothing: the caller gets false, and neither fetches nor
    // sends are started again.
    if (m_login.siteId.isEmpty())
        return false;

    // A list of the last login's favourites is not this one's.
    m_favouriteList->cancel();
    // The pending ids are read before the loop below takes sends out of the tracker. The tables
    // are opened ahead of the resends, because the replies to those are settled in them.
    m_store->open(m_sends->pendingIds());
    // Messages whose fetch went unanswered are asked for again on the new line.
    m_sends->restartFetches();
    // Sends whose line went before their answer go again under their own
    // ids: the server takes a known id as the same message.
    for (const auto &unsent : m_sends->takeAwaitingLine())
        sendAgain(unsent.first, unsent.second);
    return true;
}

// Goes through the ordinary send methods, which track the message again with the time of now(). No
// row is added, since the one stored under this id still stands for the message.
void ChatManager::sendAgain(const QString &msgId, const PendingSend &send)
{
    if (send.isGroup)
        addGroupSendMsgPacket(send.chatId, msgId, send.subject, send.body, send.msgFlag);
    else
        addMsgSendMsgPacket(send.chatId, send.peerName, msgId, send.subject, send.body, send.msgFlag);
}

void ChatManager::addLog(const LogEntry &entry)
{
    m_store->personMessages().addLog(entry);
}

void ChatManager::addGroupLog(const QString &groupId, const QString &groupName, QString msgId,
                              const QDateTime &time, const QString &content, const QString &subject,
                              bool own, ChatManager::msg_state state, const QString &senderId,
                              const QString &senderName, int msgFlag, int msgType, int platform)
{
    m_store->groupMessages().addGroupLog(groupId, groupName, msgId, time, content, subject, own, state, senderId,
                                         senderName, msgFlag, msgType, platform);
}

void ChatManager::addBulkLog(const QString &userId, QString msgId, const QDateTime &time,
                             const QString &content, const QString &subject, bool own,
                             ChatManager::msg_state state, const QString &receivers,
                             const QString &attachments, int msgFlag, QString dataPath)
{
    m_store->bulkMessages().addBulkLog(userId, msgId, time, content, subject, own, state, receivers, attachments,
                                       msgFlag, dataPath);
}

void ChatManager::addFileLog(const QString &fileName, quint64 size, QString msgId,
                             const QString &localPath, bool sentByUser)
{
    m_store->attachments().addFileLog(fileName, size, msgId, localPath, sentByUser);
}

void ChatManager::addGroupTop(const QString &groupId, const QString &msgId, QString content,
                              const QDateTime &time, int type)
{
    m_store->tops().addGroupTop(groupId, msgId, content, time, type);
}

void ChatManager::addFaceLog(const QString &faceGuid, const QString &faceId, const QString &filePath,
                             const QDateTime &addTime)
{
    faces().addFromServer(faceGuid, faceId, filePath, addTime);
}

void ChatManager::addMultiDeviceLog(QString msgId, int platform, const QDateTime &time,
                                    const QString &content, const QString &dataPath, bool own,
                                    QString folderName)
{
    m_store->multiDevice().addMultiDeviceLog(msgId, platform, time, content, dataPath, own, folderName);
}

void ChatManager::addCollectionMsgLog(QString msgId, QString senderId, QString senderName,
                                      QString source, const QDateTime &createTime, int msgFlag,
                                      int msgType, const QString &content, const QString &savePath)
{
    m_store->collection().addCollectionMsgLog(msgId, senderId, senderName, source, createTime, msgFlag, msgType,
                                              content, savePath);
}

void ChatManager::sqlUpdateState(QString msgId, ChatManager::msg_state state)
{
    m_store->personMessages().updateState(msgId, state);
}

// Reports each unread message of the person to the server and marks its row Read. The row changes
// with or without a connection; only the report depends on one.
void ChatManager::markPersonRead(const QString &userId)
{
    PersonMessageStore &messages = m_store->personMessages();
    CommonSocket *connection = socket();
    for (const MessageStore::UnreadRow &row : messages.unreadFrom(userId)) {
        const QDateTime sent = StoredTime::parse(row.sendTime);
        if (connection) {
            // The packet wants microseconds since the epoch and Qt counts milliseconds, hence the
            // factor: 1700000000000 becomes 1700000000000000.
            connection->addMsgSetMsgReadedPacket(row.msgId, userId, row.subject,
                                                 QString::number(sent.toMSecsSinceEpoch() * 1000));
        }
        messages.updateState(row.msgId, Read);
    }
}

void ChatManager::sqlUpdateGroupState(QString msgId, ChatManager::msg_state state)
{
    m_store->groupMessages().updateState(msgId, state);
}

void ChatManager::clearConversation(Conversation::Kind kind, const QString &chatId)
{
    m_store->conversation(kind).clearConversation(chatId);
}

void ChatManager::setStoredContent(Conversation::Kind kind, const QString &msgId, const QString &content)
{
    m_store->conversation(kind).setContent(msgId, content);
}

void ChatManager::removeGroupTop(const QString &msgId)
{
    m_store->tops().removeGroupTop(msgId);
}

void ChatManager::markBulkRead(const QString &bulkId)
{
    m_store->markBulkRead(bulkId);
}

void ChatManager::sqlWidthDrawState(QString msgId, const QString &notice)
{
    m_store->withdraw(msgId, notice, Conversation::Person);
}

void ChatManager::sqlWithDrawGroupState(QString msgId, const QString &notice)
{
    m_store->withdraw(msgId, notice, Conversation::Group);
}

// --- chat pages ----------------------------------------------------------------

ChatHost *ChatManager::host() const
{
    return m_host;
}

// This and the accessors below narrow the one host to the concern a caller needs. Converting a
// null pointer to a base class leaves it null, so a single check at the call is enough.
ChatPages *ChatManager::chatPages() const
{
    return m_host;
}

MessageEvents *ChatManager::messageEvents() const
{
    return m_host;
}

GroupEvents *ChatManager::groupEvents() const
{
    return m_host;
}

VerificationEvents *ChatManager::verificationEvents() const
{
    return m_host;
}

ChatAttention *ChatManager::attention() const
{
    return m_host;
}

ChatSession *ChatManager::hostSession() const
{
    return m_host;
}

ForwardDialogs *ChatManager::forwardDialogs() const
{
    return m_host;
}

PageServices *ChatManager::pageServices() const
{
    return m_host;
}

// Only looks the page up, as the four getters below do; openPersonChatWidget is the one that has
// it opened first. Null means no host, or no such page on it.
PersonChatDialog *ChatManager::getPersonChatWidget(const QString &userId)
{
    ChatPages *pages = chatPages();
    return pages ? pages->personPage(userId) : nullptr;
}

GroupChatDialog *ChatManager::getGroupChatWidget(const QString &groupId)
{
    ChatPages *pages = chatPages();
    return pages ? pages->groupPage(groupId) : nullptr;
}

BulkChatWidget *ChatManager::getBulkChatWidget(QString bulkId)
{
    ChatPages *pages = chatPages();
    return pages ? pages->bulkPage(bulkId) : nullptr;
}

BoardChatWidget *ChatManager::getBoardChatWidget(const QString &boardId)
{
    ChatPages *pages = chatPages();
    return pages ? pages->boardPage(boardId) : nullptr;
}

VerifyChatDialog *ChatManager::getVerifyChatWidget(const QString &verifyId)
{
    ChatPages *pages = chatPages();
    return pages ? pages->verifyPage(verifyId) : nullptr;
}

PersonChatDialog *ChatManager::openPersonChatWidget(const QString &userId)
{
    ChatPages *pages = chatPages();
    if (!pages)
        return nullptr;
    // Opened before it is asked for, so that a page not there yet can be made. The answer may
    // still be null if the host has none for this id.
    pages->openPage(BaseNode::Person, userId);
    return pages->personPage(userId);
}

GroupChatDialog *ChatManager::openGroupChatWidget(const QString &groupId)
{
    ChatPages *pages = chatPages();
    if (!pages)
        return nullptr;
    pages->openPage(BaseNode::Group, groupId);
    return pages->groupPage(groupId);
}

BulkChatWidget *ChatManager::openBulkChatWidget(const QString &bulkId)
{
    ChatPages *pages = chatPages();
    if (!pages)
        return nullptr;
    pages->openPage(BaseNode::Bulk, bulkId);
    return pages->bulkPage(bulkId);
}

void ChatManager::showConversations()
{
    if (ChatPages *pages = chatPages())
        pages->showConversations();
}

void ChatManager::setCurrentChat(BaseNode::Type type, const QString &id)
{
    // The user's own id is ignored whatever the type, so no chat with oneself is selected.
    if (id == ownUserId())
        return;
    showConversations();
    emit sgnSetChat(type, id);
}

void ChatManager::createBulk(const QString &receivers)
{
    const QString id = newId();
    ChatPages *pages = chatPages();
    // The id made above goes to the host and then into the signal, so the chat selected is the one
    // just filled. When the host fills nothing, the id is dropped and the view stays as it was.
    if (!pages || !pages->fillBulk(id, receivers))
        return;
    showConversations();
    emit sgnSetChat(BaseNode::Bulk, id);
}

// The same path for receivers picked as model rows; turning the rows into receivers is left to the
// host.
void ChatManager::createBulk(const QList<QModelIndex> &rows)
{
    const QString id = newId();
    ChatPages *pages = chatPages();
    if (!pages || !pages->fillBulk(id, rows))
        return;
    showConversations();
    emit sgnSetChat(BaseNode::Bulk, id);
}

void ChatManager::sendFile(const QString &userId, const QString &path)
{
    // Null covers both a missing host and a missing page, which is why host() can be used
    // unchecked at the end. The chat is selected before the file is sent, so the user sees it go
    // out on its page.
    if (!openPersonChatWidget(userId))
        return;
    showConversations();
    emit sgnSetChat(BaseNode::Person, userId);
    host()->sendFileOnPage(userId, path);
}

// --- seams -----------------------------------------------------------------

CommonSocket *ChatManager::socket() const
{
    return m_socket;
}

// The tracker keeps the one clock and now() reads it there, so send times, favourites and the
// judging of server times all follow a clock set here.
void ChatManager::setClock(std::function<QDateTime()> clock)
{
    m_sends->setClock(std::move(clock));
    m_serverTime->setClock([this] { return now(); });
}

QDateTime ChatManager::now() const
{
    return m_sends->now();
}

// Turns the server's time text into the time to store for a message. The judgement also gets the
// time the conversation's row in the recent list has, or an invalid one when the chat id is empty
// or no row is found.
QDateTime ChatManager::messageTime(const QString &micro, Conversation::Kind kind, const QString &chatId)
{
    const QDateTime sent = PacketText::serverTime(micro);
    m_serverTime->reached(sent);
    // The cast holds only while Conversation::Kind and RecentManager::Type number the same kinds
    // alike; a value added to one must be matched in the other.
    const BaseRecentNode *row =
        chatId.isEmpty() ? nullptr : RecentModel::recentNode(context().recent().getNode(RecentManager::Type(kind), chatId));
    return m_serverTime->judge(sent, row ? row->time : QDateTime());
}

void ChatManager::setSendCheckInterval(int msecs)
{
    m_sends->setInterval(msecs);
}

bool ChatManager::isSendCheckRunning() const
{
    return m_sends->isRunning();
}

QStringList ChatManager::pendingFetches() const
{
    return m_sends->pendingFetches();
}

void ChatManager::setSoundPlayer(std::function<void(const QString &)> player)
{
    m_soundPlayer = std::move(player);
}

void ChatManager::setEmoticonDownloader(std::function<void(const QStringList &)> downloader)
{
    m_emoticonDownloader = std::move(downloader);
}

namespace {

// The text lands inside an XML element, so it has to be escaped before it replaces %1: "a < b"
// goes in as "a &lt; b".
const QString VmfText = QStringLiteral("<VMF><Font name=\"宋体\" size=\"15\" clr=\"0\" flags=\"1\" />"
                                       "<Text>%1</Text></VMF>");

} // namespace

// --- sending ---------------------------------------------------------------

void ChatManager::addMsgSendMsgPacket(const QString &peerId, const QString &peerName,
                                      const QString &msgId, const QString &subject,
                                      const QString &body, int msgflag)
{
    // The receiver is addressed by id and site: peer "u7" at site "s1" goes out as "u7@s1".
    if (CommonSocket *connection = socket()) {
        // An empty name would drop out of the parameter line and the server
        // would refuse the message: a peer not yet named goes by its id.
        connection->addMsgSendMsgPacket(
            QStringLiteral("%1@%2").arg(peerId, m_login.siteId),
            peerName.isEmpty() ? peerId : peerName, msgId, subject, body, QString(), msgflag);
    }
    m_sends->track(msgId, PendingSend{now(), peerName, body, subject, peerId, false, msgflag});
}

void ChatManager::addGroupSendMsgPacket(const QString &groupId, const QString &msgId,
                                        const QString &subject, const QString &body, int msgflag)
{
    if (CommonSocket *connection = socket())
        connection->addGroupSendMsgPacket(groupId, msgId, subject, body, msgflag);
    // The chat id is the group's here and there is no peer name. The true marks a group send, by
    // which sendAgain and sendExpired choose their path.
    m_sends->track(msgId, PendingSend{now(), QString(), body, subject, groupId, true, msgflag});
}

void ChatManager::addMsgSendMultiMsgPacket(const QString &receivers, const QString &attachments,
                                           const QString &msgId, const QString &subject,
                                           const QString &body)
{
    // Not handed to the tracker: a bulk message is neither repeated by openDatabase nor reported
    // through sendExpired, and without a socket nothing goes out.
    if (CommonSocket *connection = socket())
        connection->addMsgSendMassMsgPacket(receivers, msgId, subject, body, attachments, 1);
}

void ChatManager::handleMsgSendMsgPacket(Packet *reply)
{
    settleSent(reply, false);
}

void ChatManager::handleGroupSendMsgPacket(Packet *reply)
{
    settleSent(reply, true);
}

// Settles a confirmed send in a fixed order: out of the tracker, conversation and time worked out,
// row updated, recent list touched, pages told. The flag picks the table and the delivered state,
// as the reply is read the same way for both kinds.
void ChatManager::settleSent(Packet *reply, bool group)
{
    const QString msgId = reply->parameterAt(0);
    const msg_state delivered = group ? ReadElsewhere : Unread;

    // A send of this session knows its conversation; only older ones (sent
    // before a restart) or a reply without a time need the stored row.
    PendingSend sent;
    // Taking removes the send, so it no longer expires. A second reply with the same id finds it
    // unknown and goes by the stored row.
    const bool known = m_sends->take(msgId, &sent);
    QString chatId = sent.chatId;
    QDateTime time = PacketText::serverTime(reply->parameterAt(1));
    m_serverTime->stamped(time);
    // An invalid time must stay invalid, since it is what selects the fallbacks below; only a
    // valid one is judged.
    if (time.isValid())
        time = m_serverTime->judge(time);
    QString storedTime;
    ConversationTable &table = m_store->conversation(group ? Conversation::Group : Conversation::Person);
    // The row is needed for the chat id of an unknown send, or for the local time when the reply
    // has none. For a known send only the time is used: its own chat id stands.
    if (!known || !time.isValid()) {
        QString storedChat;
        if (table.findSent(msgId, &storedChat, &storedTime) && !known)
            chatId = storedChat;
    }

    // Done before any fallback time is worked out, so the table gets the server's time or an
    // invalid one. The fallback below reaches only the pages.
    table.acknowledge(msgId, delivered, time);
    if (time.isValid()) {
        // The recent list moves only on a server time, and only if the recent manager lets this
        // message be listed for the chat.
        if (context().recent().mayListMessage(group ? RecentManager::Group : RecentManager::Person, chatId, msgId))
            recentStore().touchMessage(msgId, time);
    } else {
        // Without a server time the local send time stands.
        time = StoredTime::parse(storedTime);
        // The last resort, of use only to a known send: with no time in the reply or the row, the
        // pages get the moment it was handed to the tracker.
        if (!time.isValid())
            time = sent.sentAt;
    }

    if (MessageEvents *pages = messageEvents())
        pages->messageAcknowledged(group, chatId, msgId, time);
}

// The row is marked Failed before the pages hear of it, so a page that reads the table on that
// call finds the new state. Without a host the failure is still stored.
void ChatManager::sendExpired(const QString &msgId, const PendingSend &send)
{
    m_store->conversation(send.isGroup ? Conversation::Group : Conversation::Person).updateState(msgId, Failed);
    if (MessageEvents *pages = messageEvents())
        pages->messageFailed(send.isGroup, send.chatId, msgId);
}

// The body and the key are written back to the caller. For a document that is no application
// notice neither is touched and nothing is stored, so a key that was empty before tells the caller
// by staying empty.
void ChatManager::storeApplicationNotice(const QString &senderId, const QString &msgId,
                                         const QDateTime &time, const QString &subject,
                                         QString *body, const QString &receivers, QString *appKey)
{
    // Reading cuts the fields to their bounds, and writing them out again below replaces the body.
    // The caller thus goes on with the same bounded text as the table holds, without elements the
    // notice does not know.
    const ApplicationNotice notice = ApplicationNotice::read(*body);
    if (!notice.isApplicationNotice())
        return;
    *appKey = notice.appKey;
    *body = notice.toXml();
    // The board and its page hear of the notices of a pass together, once stored.
    m_store->notices().addApplicationLog(senderId, msgId, time, *body, subject, receivers, notice.appKey);
}

void ChatManager::autoReply(const QString &senderId)
{
    AppSettings &settings = context().settings();
    ChatSession *pages = hostSession();
    if (!settings.autoReplyEnabled() || !pages)
        return;
    const QString key = pages->autoReplyKey();
    // The host answers with the key of the reply now chosen; an empty one means none, even with
    // automatic replies turned on.
    if (key.isEmpty())
        return;
    const QString reply = settings.autoReplyMap().value(key);
    // The directory makes the record when it is missing, so a stranger's name can be asked for. It
    // may come back empty, in which case addMsgSendMsgPacket puts the id in its place.
    const QString peerName = m_directory.getPersonData(senderId)->name();
    // The text goes out twice: as it is for the subject, and escaped inside the wrapper for the
    // body. The send is tracked like any other, but no row is added to the message table here.
    addMsgSendMsgPacket(senderId, peerName, newId(), reply,
                        VmfText.arg(reply.toHtmlEscaped()), MessageFlag::AutoReply);
}

// --- withdrawal, member lists and favourites -----------------------------------

void ChatManager::handleWithdrawPacket(Packet *reply, Packet *request)
{
    // Only the result "0" withdrew the message.
    if (!request || reply->parameterAt(0) != QLatin1String("0"))
        return;
    // The ids come from the properties noted on the request, so it must still be at hand when the
    // reply arrives. A non-empty group id alone decides between the group and the person table.
    const QString groupId = PacketText::property(request, "groupid");
    const QString msgId = PacketText::property(request, "msgid");
    const QString chatId = PacketText::property(request, "chatid");
    const QString notice = tr("You withdrew a message.");
    const bool group = !groupId.isEmpty();
    // The table and the recent list are changed before the pages are told, and all three get the
    // same notice, so a page opened later reads what an open one shows.
    m_store->withdraw(msgId, notice, group ? Conversation::Group : Conversation::Person);
    context().recent().withoutItem(group ? RecentManager::Group : RecentManager::Person, chatId, msgId, notice);
    if (MessageEvents *pages = messageEvents())
        pages->messageWithdrawn(group, chatId, msgId, notice);
}

// The result does not come back here: the loader's listed signal, connected in the constructor,
// takes it to the message receiver and the pages. The first parameter is the group's id.
void ChatManager::handleGroupListUserPacket(Packet *reply)
{
    // A long list is read apart; the pages build their rows a few per turn.
    m_memberLists->load(reply->parameterAt(0), reply->document());
}

void ChatManager::handleCollectMsgPacket(Packet *reply, Packet *request)
{
    // "Collected" only for a favourite the server did keep.
    const QString favouriteId = reply->parameterAt(0);
    // Both signs are needed: a reply without an error but with no id has nothing to file the
    // favourite under. The pages hear the result even when the request is gone.
    const bool kept = reply->errorFlag() == 0 && !favouriteId.isEmpty();
    if (ForwardDialogs *pages = forwardDialogs())
        pages->collectResult(kept);
    if (!request)
        return;
    CollectedFile file;
    // The request's body is the key noteCollectedFile used, so it is cut and decoded to the same
    // text here. The entry is taken before the result is looked at, so a refused favourite leaves
    // none behind. With no entries waiting, a large body is not decoded at all.
    if (!m_collectedFiles.isEmpty())
        file = m_collectedFiles.take(QString::fromUtf8(Packet::untilNul(request->body())));
    if (!kept)
        return;
    // The file is recorded again under the favourite's id, because the message's own id does not
    // lead from the favourite to it. The size is what the disk says now, 0 if the file has gone.
    if (!file.path.isEmpty())
        m_store->attachments().addFileLog(file.name, quint64(QFileInfo(file.path).size()), favouriteId, file.path,
                                          true);
    // Kept as the bytes came: a body of megabytes is not converted on this thread twice.
    m_store->collection().addCollectedUtf8(favouriteId, request->parameterAt(0), request->parameterAt(1),
                                           request->parameterAt(2), now(), Packet::untilNul(request->body()));
}

// Remembers a message's local file until the reply to its collect request. The body is the key, as
// that is what the request brings back; of two messages with the same body the later entry
// replaces the earlier.
void ChatManager::noteCollectedFile(const QString &msgId, const QString &body)
{
    QString path;
    QString name;
    if (!m_store->attachments().attachmentFile(msgId, &path, &name) || path.isEmpty())
        return;
    // Entries whose reply never came would pile up, so a full map is emptied as a whole.
    // Favourites still waiting at that moment are stored without a record of their file.
    if (m_collectedFiles.size() >= MaxCollectedFiles)
        m_collectedFiles.clear();
    m_collectedFiles.insert(body, CollectedFile{name, path});
}

void ChatManager::handleGetCollectionMsgListPacket(Packet *reply)
{
    // The reply is the whole list: what it leaves out was deleted elsewhere.
    // A long one is read and stored apart, finished when it is in.
    if (reply->errorFlag() == 0)
        m_favouriteList->load(reply->body());
    else
        emit sgnGetCollectionListFinished();
}

void ChatManager::handleDeleteCollectionMsgPacket(Packet *reply, Packet *request)
{
    // Only "0" is success: an empty or garbled code is none.
    if (!request || reply->errorFlag() != 0 || reply->parameterAt(0) != QLatin1String("0"))
        return;
    // Gone from the table whether or not a window lists it.
    const QString id = request->parameterAt(0);
    // The loader is told as well as the table, since a list may still be on its way in when the
    // deletion is confirmed. The signal comes last, so a listener finds the row already gone.
    m_store->collection().removeCollection(id);
    m_favouriteList->forget(id);
    emit sgnDeleteCollectionSucceed(id);
}

// --- forwarding ----------------------------------------------------------------

void ChatManager::onForward(QByteArray data)
{
    // Without the widget side there is no one to pick the receivers.
    ChatHost *pages = host();
    if (!pages)
        return;
    auto *flow = new ForwardFlow(*this, *pages, *pages, *pages, this);
    // The flow outlives this call, owned by the manager and removed when it finishes. It is
    // connected before start, so that one ending at once is removed too, and deleted later because
    // the signal comes from the flow itself.
    connect(flow, &ForwardFlow::finished, flow, &QObject::deleteLater);
    flow->start(data);
}
