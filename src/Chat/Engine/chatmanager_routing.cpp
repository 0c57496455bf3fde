// The door of the server's chat commands, and the handler parts behind it.
#include "chatmanager.h"

#include "Chat/Engine/chatcontext.h"
#include "Chat/Engine/chathost.h"
#include "Chat/Engine/chatlog.h"
#include "Chat/Engine/emoticonsync.h"
#include "Chat/Engine/groupeventhandler.h"
#include "Chat/Engine/groupmembershiphandler.h"
#include "Chat/Engine/groupmessagereceiver.h"
#include "Chat/Engine/packettext.h"
#include "Chat/Engine/readstatehandler.h"
#include "Chat/Engine/sendtracker.h"
#include "Chat/Engine/verificationstore.h"
#include "Chat/Engine/withdrawalhandler.h"
#include "Data/Store/userfacestore.h"
#include "Data/soundfile.h"
#include "Data/soundsetting.h"
#include "Network/commandroutes.h"
#include "Network/expressiondownthread.h"
#include "Network/fieldbounds.h"
#include "Network/loginvalues.h"
#include "Network/packet.h"

// Hands a server packet, along with the request it answers, to the ChatManager method its command
// is routed to. Many methods here are thin and pass the packet to the part that does the work,
// such as m_groupEvents, m_membership or m_readStates. Some look at the request first, because the
// answer alone may not tell what was asked. Typing notices and changed group cards go to the page
// interfaces, while sounds and emoticon downloads go to an installed function before the built-in
// way is used.
void ChatManager::getPacket(Packet *packet, Packet *request)
{
#define ROUTE(command, first, arrival, handler, then) {Command::command, first, {handler, then}},
#define CHAT(function) &CommandRoutes::call<&ChatManager::function>
// Handlers of other targets become null, so one shared list can fill this table without naming
// their classes.
#define SESSION(function) nullptr
#define WEB(function) nullptr
#define DIRECTORY(function) nullptr
#define GROUPS(function) nullptr
#define CONTACTS(function) nullptr
#define DISPATCHER(function) nullptr
#define BEHIND(handler) nullptr
#define NOBODY nullptr
    static constexpr CommandRoutes::Targets<ChatManager> Routes[] = {VEL_COMMAND_ROUTES(ROUTE)};
#include "Network/commandroutesdone.h"
    CommandRoutes::deliver(Routes, *this, packet, request);
}

// When a fetch of m7 is answered without m7, that fetch is dropped, and the reply still goes on to
// the normal message path. With equal ids nothing is dropped here, and without a request there is
// nothing to compare.
void ChatManager::handleFetchAnswer(Packet *reply, Packet *request)
{
    // An answer that names no message (a refusal) still settles its fetch.
    if (request && request->parameterAt(0) != reply->parameterAt(0))
        sends().dropFetch(request->parameterAt(0));
    handleMsgReceiveMsgPacket(reply);
}

void ChatManager::askForGroupList()
{
    m_groupMessages->requestList();
}

void ChatManager::groupListAnswered()
{
    m_groupMessages->listEnded();
}

const GroupEventHandler &ChatManager::groupEventHandler() const
{
    return *m_groupEvents;
}

// The part takes both packets by reference, so a reply without its request stops here. The invite,
// removal and owner handlers below call this before they turn to the membership part.
void ChatManager::groupChangeAnswered(Packet *reply, Packet *request)
{
    if (request)
        m_groupEvents->changeAnswered(*reply, *request);
}

void ChatManager::groupNoticeAnswered(Packet *, Packet *request)
{
    // The group is the one this client asked about, not what the answer says.
    if (request)
        m_groupEvents->noticeAnswered(request->parameterAt(0));
}

void ChatManager::groupCardChanged(Packet *reply)
{
    if (GroupEvents *pages = groupEvents())
        pages->memberCardChanged(reply->parameterAt(0), reply->parameterAt(1),
                                 FieldBounds::line(reply->parameterAt(2), FieldBounds::Name));
}

void ChatManager::peerTyping(Packet *notice)
{
    const QString chater = PacketText::property(notice, "chater");
    const int at = chater.indexOf(QLatin1Char('@'));
    // One test covers both a missing @ (-1) and an empty name before it (0). For u12@host the
    // index is 3, and u12 is passed on.
    if (at < 1)
        return;
    if (MessageEvents *pages = messageEvents())
        pages->peerTyping(chater.left(at));
}

void ChatManager::playSound(const QString &name)
{
    const AppSettings &settings = context().settings();
    const SoundSetting sound = settings.soundMap().value(name);
    if (!sound.enabled)
        return;
    QString path = sound.path;
    // The fallback is chosen by the sound's name, not its path, and is played without a second
    // check.
    if (!SoundFile::isPlayable(path)) {
        path = SoundFile::fallback(settings.dataPath(), name);
        qCInfo(lcChat) << "sound file" << sound.path << "cannot be played; playing" << path;
    }
    // An installed player wins over the pages; with neither, nothing plays.
    if (m_soundPlayer)
        m_soundPlayer(path);
    else if (ChatAttention *pages = attention())
        pages->playSound(path);
}

void ChatManager::startEmoticonDownload(const QStringList &faceGuids)
{
    // An installed downloader takes over the whole job, so no thread is created and
    // emoticonDownloadFinished is not emitted from here.
    if (m_emoticonDownloader) {
        m_emoticonDownloader(faceGuids);
        return;
    }
    auto *thread = new expressionDownThread(m_login.fileServerHost, m_login.fileServerPort, this);
    thread->siteId = m_login.siteId;
    thread->faceFolder = context().settings().expressionPath();
    thread->openRecorder = UserFaceStore::opener();
    // Connected ahead of deleteLater and before the download begins, so the counts are read while
    // the thread object still exists.
    connect(thread, &QThread::finished, this, [this, thread] {
        emit emoticonDownloadFinished(thread->fetchedCount, thread->leftOut);
    });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->download(faceGuids);
}

void ChatManager::handle0x0323Packet(Packet *event) { m_groupEvents->handle(event); }
void ChatManager::handle0x0324Packet(Packet *notice) { m_groupMessages->handleNotice(notice); }
void ChatManager::handleGroupReadMsgPacket(Packet *reply) { m_groupMessages->handleAnswer(reply); }
bool ChatManager::hasAtMe(const QString &body) const { return GroupMessageReceiver::mentions(body, ownUserId()); }
void ChatManager::handleGroupCreatePacket(Packet *reply) { m_membership->handleCreated(reply); }
// Both parts see the same reply. The group events part is skipped without a request, but the
// membership part is called either way, with true here and false for a removal.
void ChatManager::handleGroupInviteUserPacket(Packet *reply, Packet *request)
{
    groupChangeAnswered(reply, request);
    m_membership->handleMembers(reply, request, true);
}

void ChatManager::handleGroupRemoveUser(Packet *reply, Packet *request)
{
    groupChangeAnswered(reply, request);
    m_membership->handleMembers(reply, request, false);
}

void ChatManager::handleGroupSetOwnerPacket(Packet *reply, Packet *request)
{
    groupChangeAnswered(reply, request);
    m_membership->handleOwner(reply, request);
}
void ChatManager::handle0x0332Fpacket(Packet *notice) { m_membership->handleSharedFile(notice); }
void ChatManager::handleMagSetReaded(Packet *receipt) { m_readStates->handleReceipt(receipt); }
void ChatManager::handleMultiDevcOpmsgPacket(Packet *notice) { m_readStates->handlePersonReadElsewhere(notice); }
void ChatManager::handleMultiDevcOpGroupmsgPacket(Packet *notice) { m_readStates->handleGroupReadElsewhere(notice); }
void ChatManager::handleMassMsgPacket(Packet *reply) { m_readStates->handleBulkSent(reply); }
void ChatManager::handleGetMassListPacket(Packet *reply) { m_readStates->handleBulkReaders(reply); }
void ChatManager::handleFriendVerifyPacket(Packet *message) { m_verification->handleMessage(message); }
void ChatManager::handleInviteResult(Packet *reply) { m_verification->handleAnswerReply(reply); }
void ChatManager::handle0x0334Packet(Packet *notice) { m_withdrawals->handle(notice); }
// Adds two separate counts, so 2 receipts and 1 withdrawal give 3.
int ChatManager::waitingPushes() const { return m_readStates->waitingReceipts() + m_withdrawals->waitingWithdrawals(); }
void ChatManager::handleGetCustomExpressionPacket(Packet *reply) { m_emoticons->handleList(reply); }
void ChatManager::handleCreateCustomExpressionPacket(Packet *reply) { m_emoticons->handleCreated(reply); }
void ChatManager::handleDeleteCustomExpressionPacket(Packet *reply) { m_emoticons->handleDeleted(reply); }
// Treats one entry as the list handler does, but starts no download.
void ChatManager::ParseExpression(const QDomElement &element) { m_emoticons->parseEntry(element); }
