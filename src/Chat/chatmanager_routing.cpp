// The door of the server's chat commands, and the handler parts behind it.
#include "chatmanager.h"

#include "Chat/chatcontext.h"
#include "Chat/emoticonsync.h"
#include "Chat/groupchatdialog.h"
#include "Chat/groupeventhandler.h"
#include "Chat/groupmembershiphandler.h"
#include "Chat/groupmessagereceiver.h"
#include "Chat/packettext.h"
#include "Chat/personchatdialog.h"
#include "Chat/readstatehandler.h"
#include "Chat/verificationstore.h"
#include "Chat/withdrawalhandler.h"
#include "Data/soundsetting.h"
#include "Network/expressiondownthread.h"
#include "Network/loginvalues.h"
#include "Network/packet.h"
#include "Platform/mediamodule.h"

namespace {

// The commands this engine handles, by number.
enum class ChatCommand : quint16 {
    // The values are matched against the number in a received packet, so changing one reroutes
    // that command. Some handlers further down are named by the same number in hexadecimal:
    // handle0x0323Packet serves GroupEvent, since 0x0323 is 803, and handle0x0334Packet serves
    // WithdrawalNotice, 820.
    GetFaces = 261,
    CreateFace = 262,
    DeleteFace = 263,
    GroupCreated = 401,
    GroupMembers = 416,
    GroupInvited = 417,
    GroupRemoved = 418,
    GroupSent = 419,
    GroupFetched = 420,
    GroupCardChanged = 456,
    FriendAnswered = 508,
    Sent = 601,
    Fetched = 602,
    BulkSent = 605,
    BulkReaders = 606,
    Collected = 610,
    Collection = 611,
    CollectionDeleted = 612,
    Withdrawn = 640,
    MessageNotice = 800,
    ReadReceipt = 801,
    GroupEvent = 803,
    GroupNotice = 804,
    PeerTyping = 805,
    ReadElsewhere = 811,
    GroupReadElsewhere = 812,
    SharedFile = 818,
    Verification = 819,
    WithdrawalNotice = 820,
};

} // namespace

// Picks the handler by command number alone and hands the packet on. Five handlers also get the
// request, to match the reply with what was asked: inviting, removing, collecting, deleting from
// the collection and withdrawing. It is passed without a null test, so a handler must expect null
// when the server pushes one of these.
void ChatManager::getPacket(Packet *packet, Packet *request)
{
    // The enum has a fixed quint16 base, so casting a number that is not listed is still well
    // defined; it ends in the default branch.
    switch (ChatCommand(packet->command())) {
    case ChatCommand::GetFaces: handleGetCustomExpressionPacket(packet); break;
    case ChatCommand::CreateFace: handleCreateCustomExpressionPacket(packet); break;
    case ChatCommand::DeleteFace: handleDeleteCustomExpressionPacket(packet); break;
    case ChatCommand::GroupCreated: handleGroupCreatePacket(packet); break;
    case ChatCommand::GroupMembers: handleGroupListUserPacket(packet); break;
    case ChatCommand::GroupInvited: handleGroupInviteUserPacket(packet, request); break;
    case ChatCommand::GroupRemoved: handleGroupRemoveUser(packet, request); break;
    case ChatCommand::GroupSent: handleGroupSendMsgPacket(packet); break;
    case ChatCommand::GroupFetched: handleGroupReadMsgPacket(packet); break;
    case ChatCommand::GroupCardChanged: groupCardChanged(packet); break;
    case ChatCommand::FriendAnswered: handleInviteResult(packet); break;
    case ChatCommand::Sent: handleMsgSendMsgPacket(packet); break;
    // If the request asked for id A and the reply's first parameter is B or empty, A is dropped
    // from m_fetches here, because the handler sees only the reply and could not tell which fetch
    // ended. With equal ids the entry is left alone. The handler runs in both cases.
    case ChatCommand::Fetched:
        // An answer that names no message (a refusal) still settles its fetch.
        if (request && request->parameterAt(0) != packet->parameterAt(0))
            m_fetches.remove(request->parameterAt(0));
        handleMsgReceiveMsgPacket(packet);
        break;
    case ChatCommand::BulkSent: handleMassMsgPacket(packet); break;
    case ChatCommand::BulkReaders: handleGetMassListPacket(packet); break;
    case ChatCommand::Collected: handleCollectMsgPacket(packet, request); break;
    case ChatCommand::Collection: handleGetCollectionMsgListPacket(packet); break;
    case ChatCommand::CollectionDeleted: handleDeleteCollectionMsgPacket(packet, request); break;
    case ChatCommand::Withdrawn: handleWithdrawPacket(packet, request); break;
    case ChatCommand::MessageNotice: handleNteMsgPacket(packet); break;
    case ChatCommand::ReadReceipt: handleMagSetReaded(packet); break;
    case ChatCommand::GroupEvent: handle0x0323Packet(packet); break;
    case ChatCommand::GroupNotice: handle0x0324Packet(packet); break;
    case ChatCommand::PeerTyping: peerTyping(packet); break;
    case ChatCommand::ReadElsewhere: handleMultiDevcOpmsgPacket(packet); break;
    case ChatCommand::GroupReadElsewhere: handleMultiDevcOpGroupmsgPacket(packet); break;
    case ChatCommand::SharedFile: handle0x0332Fpacket(packet); break;
    case ChatCommand::Verification: handleFriendVerifyPacket(packet); break;
    case ChatCommand::WithdrawalNotice: handle0x0334Packet(packet); break;
    default:
        break;
    }
}

// Parameter 0 is the group, 1 the member and 2 the new card. Only an open page is updated; nothing
// is stored here when the group has none.
void ChatManager::groupCardChanged(Packet *reply)
{
    GroupChatDialog *page = getGroupChatWidget(reply->parameterAt(0));
    if (!page)
        return;
    // The map goes first: displayCardModify() takes no arguments, so the new card can reach it
    // only through the page's own state.
    page->updateUserNameMap(reply->parameterAt(1), reply->parameterAt(2));
    page->displayCardModify();
}

void ChatManager::peerTyping(Packet *notice)
{
    // The sender comes as an id followed by @ and more text, and the part before the first @
    // selects the page: "u17@x" gives position 3 and the id "u17".
    const QString chater = PacketText::property(notice, "chater");
    const int at = chater.indexOf(QLatin1Char('@'));
    // Below 1 covers both a missing @, where indexOf gives -1, and an empty id before it, where it
    // gives 0.
    if (at < 1)
        return;
    if (PersonChatDialog *page = getPersonChatWidget(chater.left(at)))
        page->setInput();
}

// The name is a key into the user's sound settings, not a file; the path comes from the entry
// found there.
void ChatManager::playSound(const QString &name)
{
    AppSettings *settings = ChatContext::settings();
    // Missing settings and an unknown name both end in a default-constructed SoundSetting, so its
    // enabled value decides what happens then.
    const SoundSetting sound = settings ? settings->m_soundMap.value(name) : SoundSetting();
    if (!sound.enabled)
        return;
    // A player function that has been set replaces the media module entirely.
    if (m_soundPlayer)
        m_soundPlayer(sound.path);
    else
        MediaModule::play(sound.path);
}

void ChatManager::startEmoticonDownload(const QStringList &faceGuids)
{
    // A downloader function that has been set takes the whole list, and neither login values nor
    // settings are needed then.
    if (m_emoticonDownloader) {
        m_emoticonDownloader(faceGuids);
        return;
    }
    const LoginValues *values = loginValues();
    AppSettings *settings = ChatContext::settings();
    if (!values || !settings)
        return;
    // The manager is the parent, so a thread object still present when the manager is destroyed
    // goes with it. Site and folder are filled in before download(), so that they are in place
    // when the work begins.
    auto *thread = new expressionDownThread(values->fileServerHost, values->fileServerPort, this);
    thread->siteId = values->siteId;
    thread->faceFolder = settings->expressionPath();
    // Connected before download(), because a finish that came earlier would be missed and the
    // object would stay until the manager goes.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->download(faceGuids);
}

// From here on the handlers only forward to the part that owns the subject, so a change in
// behaviour belongs in that part.
void ChatManager::handle0x0323Packet(Packet *event) { m_groupEvents->handle(event); }
void ChatManager::handle0x0324Packet(Packet *notice) { m_groupMessages->handleNotice(notice); }
void ChatManager::handleGroupReadMsgPacket(Packet *reply) { m_groupMessages->handleAnswer(reply); }
bool ChatManager::hasAtMe(const QString &body) const { return GroupMessageReceiver::mentions(body, ownUserId()); }
void ChatManager::handleGroupCreatePacket(Packet *reply) { m_membership->handleCreated(reply); }
// Inviting and removing share one handler; the last argument tells them apart, true for members
// added and false for members removed.
void ChatManager::handleGroupInviteUserPacket(Packet *reply, Packet *request) { m_membership->handleMembers(reply, request, true); }
void ChatManager::handleGroupRemoveUser(Packet *reply, Packet *request) { m_membership->handleMembers(reply, request, false); }
void ChatManager::handle0x0332Fpacket(Packet *notice) { m_membership->handleSharedFile(notice); }
// Receipts, reads on another device and both bulk replies go to the same object, so the read state
// is kept in one place.
void ChatManager::handleMagSetReaded(Packet *receipt) { m_readStates->handleReceipt(receipt); }
void ChatManager::handleMultiDevcOpmsgPacket(Packet *notice) { m_readStates->handlePersonReadElsewhere(notice); }
void ChatManager::handleMultiDevcOpGroupmsgPacket(Packet *notice) { m_readStates->handleGroupReadElsewhere(notice); }
void ChatManager::handleMassMsgPacket(Packet *reply) { m_readStates->handleBulkSent(reply); }
void ChatManager::handleGetMassListPacket(Packet *reply) { m_readStates->handleBulkReaders(reply); }
void ChatManager::handleFriendVerifyPacket(Packet *message) { m_verification->handleMessage(message); }
void ChatManager::handleInviteResult(Packet *reply) { m_verification->handleAnswerReply(reply); }
void ChatManager::handle0x0334Packet(Packet *notice) { m_withdrawals->handle(notice); }
void ChatManager::handleGetCustomExpressionPacket(Packet *reply) { m_emoticons->handleList(reply); }
void ChatManager::handleCreateCustomExpressionPacket(Packet *reply) { m_emoticons->handleCreated(reply); }
void ChatManager::handleDeleteCustomExpressionPacket(Packet *reply) { m_emoticons->handleDeleted(reply); }
void ChatManager::ParseExpression(const QDomElement &element) { m_emoticons->parseEntry(element); }
