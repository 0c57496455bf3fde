#ifndef CHATMANAGER_H
#define CHATMANAGER_H

#include "Data/Store/logentry.h"
#include "Chat/Engine/pendingsend.h"
#include "Data/basenode.h"
#include "Network/conversationkind.h"
#include "Network/messagestate.h"
#include "Network/servertime.h"

#include <QDateTime>
#include <QList>
#include <QHash>
#include <QMap>
#include <QModelIndex>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

class AppSettings;
class BoardChatWidget;
class ChatAttention;
class ChatContext;
class ChatHost;
class ChatPages;
class ChatSession;
class ChatTransferKeeper;
class DataManager;
class EmoticonSync;
class FavouriteListLoader;
class MemberListLoader;
class ForwardDialogs;
class GroupEvents;
class MessageEvents;
class PageServices;
class VerificationEvents;
class GroupEventHandler;
class GroupMembershipHandler;
class GroupMessageReceiver;
class QDomElement;
class MessageStore;
class ReadStateHandler;
class SendTracker;
class RecentStore;
class UserFaceStore;
class VerificationStore;
class WithdrawalHandler;
class BulkChatWidget;
class CommonSocket;
class GroupChatDialog;
class Packet;
class PersonChatDialog;
class VerifyChatDialog;
struct LoginValues;

// Built-in emoticon code ("/:wx") to its picture path and display name.
typedef QMap<QString, QPair<QString, QString>> EmoticonMap;

// The message engine: receives the chat commands, sends messages and watches
// them until acknowledged (SendTracker), keeps the message tables of the
// per-user database (MessageStore) and tells the widget side (ChatHost) what
// the pages should show.
class ChatManager : public QObject
{
    Q_OBJECT

public:
    // The stored states of a message row; see MessageState.
    using msg_state = MessageState::State;
    static constexpr msg_state Withdrawn = MessageState::Withdrawn;
    static constexpr msg_state Read = MessageState::Read;
    static constexpr msg_state Unread = MessageState::Unread;
    static constexpr msg_state Sending = MessageState::Sending;
    static constexpr msg_state Failed = MessageState::Failed;
    static constexpr msg_state ReadElsewhere = MessageState::ReadElsewhere;
    static constexpr msg_state Signed = MessageState::Signed;

    // What the engine works with for its whole life: the values of the
    // current login, the command connection (null: the engine sends nothing)
    // and the directory, whose settings are the engine's.
    ChatManager(const LoginValues &login, CommonSocket *connection, DataManager &directory, QObject *parent = nullptr);
    ~ChatManager() override;

    // The widget side registers here to be told what happened, and leaves
    // with null; without one the engine stores and sends but shows nothing.
    void setHost(ChatHost *host);
    // The local clock of send times and the send check; tests move it.
    void setClock(std::function<QDateTime()> clock);
    // Period of the send check, used when it next starts.
    void setSendCheckInterval(int msecs);
    // Plays a notification sound file; by default the media module.
    void setSoundPlayer(std::function<void(const QString &path)> player);
    // Starts the download of custom emoticon files by their ids; by default
    // the emoticon download thread.
    void setEmoticonDownloader(std::function<void(const QStringList &faceGuids)> downloader);
    bool isSendCheckRunning() const;
    // Messages named by a notice whose fetch is not yet answered.
    QStringList pendingFetches() const;
    // Whether fetched messages still wait to be stored or shown, or pushes to
    // be acknowledged.
    bool isStoring() const { return !m_fetched.isEmpty() || !m_toShow.isEmpty() || !m_acks.isEmpty(); }
    // Read receipts and withdrawal notices read and still to be taken: a
    // burst is taken a bounded number per turn.
    int waitingPushes() const;
    // A commit held up by another transaction is tried again this much later.
    static constexpr int FlushRetryMsecs = 50;
    // Work of one store pass, so input and timers get their turn in a burst:
    // at most this many messages stored, for about this long, shown for
    // about this long (but at least this many stored and shown).
    static constexpr int MaxStoredPerPass = 100;
    static constexpr int StoreBudgetMsecs = 10;
    static constexpr int ShowBudgetMsecs = 10;
    static constexpr int MinShownPerPass = 20;

    // A message on the wire is marked failed once it is this old at a check.
    static constexpr int SendLimitSecs = 11;
    // A fetch unanswered this long is asked again, at most MaxFetchRetries
    // times per connection.
    static constexpr int FetchRetrySecs = 10;
    static constexpr int MaxFetchRetries = 3;

    // The message tables and the watch over sends and fetches.
    MessageStore &store() const { return *m_store; }
    SendTracker &sends() const { return *m_sends; }
    // Applies the server's favourites list.
    FavouriteListLoader &favouriteList() const { return *m_favouriteList; }
    // The verification messages and their states.
    VerificationStore &verifications() const { return *m_verification; }
    // The user's own emoticons, on the directory's database.
    UserFaceStore faces() const;
    // The conversation list's rows on the user's database.
    RecentStore recentStore() const;

    // --- message tables ---
    // Creates and upgrades the message tables at a login and marks sends that
    // did not finish as failed. False, touching nothing, without a site id.
    bool openDatabase();

    void addLog(const LogEntry &entry);
    void addGroupLog(const QString &groupId, const QString &groupName, QString msgId,
                     const QDateTime &time, const QString &content, const QString &subject, bool own,
                     ChatManager::msg_state state, const QString &senderId, const QString &senderName,
                     int msgFlag, int msgType, int platform);
    void addBulkLog(const QString &userId, QString msgId, const QDateTime &time, const QString &content,
                    const QString &subject, bool own, ChatManager::msg_state state,
                    const QString &receivers, const QString &attachments, int msgFlag, QString dataPath);
    void addFileLog(const QString &fileName, quint64 size, QString msgId, const QString &localPath,
                    bool sentByUser);
    // A pinned (type 1) or mentioning (type 0) group message; a group keeps at
    // most 5 of them and one pinned.
    void addGroupTop(const QString &groupId, const QString &msgId, QString content,
                     const QDateTime &time, int type);
    void addFaceLog(const QString &faceGuid, const QString &faceId, const QString &filePath,
                    const QDateTime &addTime);
    void addMultiDeviceLog(QString msgId, int platform, const QDateTime &time, const QString &content,
                           const QString &dataPath, bool own, QString folderName);
    // An own message with a file goes to the favourites (its body as sent):
    // the favourite the server makes of it knows the file is on this disk.
    void noteCollectedFile(const QString &msgId, const QString &body);
    // Keeps an existing favourite of that id (compared without case).
    void addCollectionMsgLog(QString msgId, QString senderId, QString senderName, QString source,
                             const QDateTime &createTime, int msgFlag, int msgType,
                             const QString &content, const QString &savePath);

    void sqlUpdateState(QString msgId, ChatManager::msg_state state);
    // The partner's unread messages become read, and the server hears of each.
    void markPersonRead(const QString &userId);
    void sqlUpdateGroupState(QString msgId, ChatManager::msg_state state);
    // The row keeps only the notice and loses its message id.
    void sqlWidthDrawState(QString msgId, const QString &notice);
    void sqlWithDrawGroupState(QString msgId, const QString &notice);
    // What the pages change in the tables: a conversation cleared from the
    // screen, a message's body once its pictures have the server's ids, an
    // @-bar the user closed, a bulk message seen.
    void clearConversation(Conversation::Kind kind, const QString &chatId);
    void setStoredContent(Conversation::Kind kind, const QString &msgId, const QString &content);
    void removeGroupTop(const QString &msgId);
    void markBulkRead(const QString &bulkId);

    // --- chat pages; all null while the conversations tab does not exist ---
    PersonChatDialog *getPersonChatWidget(const QString &userId);
    GroupChatDialog *getGroupChatWidget(const QString &groupId);
    BulkChatWidget *getBulkChatWidget(QString bulkId);
    BoardChatWidget *getBoardChatWidget(const QString &boardId);
    VerifyChatDialog *getVerifyChatWidget(const QString &verifyId);
    PersonChatDialog *openPersonChatWidget(const QString &userId);
    GroupChatDialog *openGroupChatWidget(const QString &groupId);
    BulkChatWidget *openBulkChatWidget(const QString &bulkId);

    // Brings a conversation to the screen; never one with the own account.
    void setCurrentChat(BaseNode::Type type, const QString &id);
    // Opens the person's page and hands it a local file to send.
    void sendFile(const QString &userId, const QString &path);
    // Starts a new bulk message to these receivers or organisation rows.
    void createBulk(const QString &receivers);
    void createBulk(const QList<QModelIndex> &rows);

    // --- sending; the callers store and show the message themselves ---
    void addMsgSendMsgPacket(const QString &peerId, const QString &peerName, const QString &msgId,
                             const QString &subject, const QString &body, int msgflag);
    void addGroupSendMsgPacket(const QString &groupId, const QString &msgId, const QString &subject,
                               const QString &body, int msgflag);
    // Bulk messages are not watched for an acknowledgement.
    void addMsgSendMultiMsgPacket(const QString &receivers, const QString &attachments,
                                  const QString &msgId, const QString &subject, const QString &body);

    // --- packets ---
    // One server packet of the message commands; request is null for a push.
    // Neither packet is kept.
    void getPacket(Packet *packet, Packet *request);
    // A request that will get no reply (the connection dropped, or the server
    // kept asking for a resend); the packet is gone after the call.
    void requestFailed(Packet *request);
    // The group list is asked for here only, so that one request on its
    // way covers every unknown group; its answer ends that wait.
    void askForGroupList();
    void groupListAnswered();
    // One notice request per group: its answer lets the next go.
    void groupNoticeAnswered(Packet *reply, Packet *request);
    // The answer to a group change the user asked for, from whichever
    // window: the event it brings back is then no news.
    void groupChangeAnswered(Packet *reply, Packet *request);
    // The group events' part, for tests.
    const GroupEventHandler &groupEventHandler() const;

    void handleMsgSendMsgPacket(Packet *reply);
    void handleGroupSendMsgPacket(Packet *reply);
    void handleNteMsgPacket(Packet *notice);
    void handleMsgReceiveMsgPacket(Packet *reply);
    void handleWithdrawPacket(Packet *reply, Packet *request);
    void handleGroupListUserPacket(Packet *reply);
    void handleCollectMsgPacket(Packet *reply, Packet *request);
    void handleGetCollectionMsgListPacket(Packet *reply);
    void handleDeleteCollectionMsgPacket(Packet *reply, Packet *request);

    // Group events, group messages and membership replies.
    void handle0x0323Packet(Packet *event);
    void handle0x0324Packet(Packet *notice);
    void handleGroupReadMsgPacket(Packet *reply);
    void handleGroupCreatePacket(Packet *reply);
    void handleGroupInviteUserPacket(Packet *reply, Packet *request);
    void handleGroupRemoveUser(Packet *reply, Packet *request);
    void handleGroupSetOwnerPacket(Packet *reply, Packet *request);
    void handle0x0332Fpacket(Packet *notice);
    // Whether an "at" element of the body names the user.
    bool hasAtMe(const QString &body) const;
    // Read receipts, reads on another device and bulk replies.
    void handleMagSetReaded(Packet *receipt);
    void handleMultiDevcOpmsgPacket(Packet *notice);
    void handleMultiDevcOpGroupmsgPacket(Packet *notice);
    void handleMassMsgPacket(Packet *reply);
    void handleGetMassListPacket(Packet *reply);
    // Verification messages and the answer to the user's own.
    void handleFriendVerifyPacket(Packet *message);
    void handleInviteResult(Packet *reply);
    void handle0x0334Packet(Packet *notice);
    // Custom emoticons.
    void handleGetCustomExpressionPacket(Packet *reply);
    void handleCreateCustomExpressionPacket(Packet *reply);
    void handleDeleteCustomExpressionPacket(Packet *reply);
    void ParseExpression(const QDomElement &element);

    // --- for the handler parts ---
    QString ownUserId() const;
    const LoginValues *loginValues() const;
    // The widget side, null while there is none; the handler parts and the
    // pages take only the concern they use, each null with it.
    ChatHost *host() const;
    ChatPages *chatPages() const;
    MessageEvents *messageEvents() const;
    GroupEvents *groupEvents() const;
    VerificationEvents *verificationEvents() const;
    ChatAttention *attention() const;
    ChatSession *hostSession() const;
    ForwardDialogs *forwardDialogs() const;
    PageServices *pageServices() const;
    // A new message or file id, in the form the servers keep.
    static QString newId();
    DataManager &directory() const { return m_directory; }
    // The login's settings, which the directory holds.
    AppSettings &settings() const;
    // The chat file transfers of the pages and their views, and those a
    // closing page leaves behind.
    ChatTransferKeeper &transfers() const { return m_transfers; }
    ChatContext context() const;
    // What the text views, the input box and the emoticon grid show for codes.
    const EmoticonMap &emoticons() const { return m_emoticonMap; }
    CommonSocket *socket() const;
    QDateTime now() const;
    // The server's clock as its times tell, on the local clock above.
    const ServerTime &serverTime() const { return *m_serverTime; }
    // A message's send time (microseconds, as sent) as it is kept: judged
    // against the server's clock and the conversation's newest message. A
    // pushed time also tells how far the server's clock has run.
    QDateTime messageTime(const QString &micro, Conversation::Kind kind, const QString &chatId);
    // Plays the sound of that name when its switch is on.
    void playSound(const QString &name);
    void startEmoticonDownload(const QStringList &faceGuids);
    // Acknowledges a push (604) once what came before it is in the file: the
    // server pushes nothing again once it is acknowledged.
    void queueAck(const QString &ack, const QString &ackParam);
    // The same for an acknowledgement of another command: sent after the
    // rest of this turn's burst is committed, with the store pass's.
    void queueAck(std::function<void(CommonSocket *)> send);

signals:
    void sgnSetChat(int type, QString id);
    // A run of the custom emoticons' download has ended: faces saved, and
    // faces it left out (too large, or past what a run fetches).
    void emoticonDownloadFinished(int fetched, int leftOut);
    void sgnGetCollectionListFinished();
    void sgnDeleteCollectionSucceed(QString id);
    // The server refused a change the user asked for in the group.
    void sgnGroupRequestRefused(QString groupId, QString message);

public slots:
    // Forwards a file or folder card to people and groups the user picks.
    void onForward(QByteArray data);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

public:
    // Read directly by the text views, the input box and the emoticon grid.
    EmoticonMap m_emoticonMap;

private:
    // The own files on their way to the favourites, by body; a few unanswered
    // adds at most.
    struct CollectedFile
    {
        QString name;
        QString path;
    };
    QHash<QString, CollectedFile> m_collectedFiles;
    static constexpr int MaxCollectedFiles = 8;

    void buildEmoticonMap();
    void fillEmoticonNames();
    void groupCardChanged(Packet *reply);
    void peerTyping(Packet *notice);
    void handleFetchAnswer(Packet *reply, Packet *request);
    // A fetched one-to-one message waiting for the store pass of this turn.
    struct FetchedMessage
    {
        QString msgId;
        QString senderId;
        QString senderName;
        QString senderSite;
        int msgType = 0;
        int msgFlag = 0;
        QString extType;
        QString attachments;
        QString sendDate; // as received
        QString subject;
        QString receivers;
        QString body;
        int droppedFiles = 0; // a bulk body's files past those it keeps
        QDateTime time;
        QString ack; // empty: an answer no notice waits for
        QString ackParam;
        quint64 order = 0; // of its notice
        // Set by the store pass.
        bool duplicate = false; // stored already
        bool placeholder = false; // its row waits for the body
        bool quiet = false; // to the user's own account: stored only
        bool read = false;
        QString appKey;
    };

    void sendExpired(const QString &msgId, const PendingSend &send);
    void sendAgain(const QString &msgId, const PendingSend &send);
    void settleSent(Packet *reply, bool group);
    void fetch(const QString &msgId, const QString &dataPath, const QString &sendTime, quint64 order,
               const QString &ack, const QString &ackParam);
    void scheduleStore();
    // Stores the messages fetched in this turn in one transaction, then
    // acknowledges their notices, then tells the pages and the list.
    void storeFetched();
    void storeOne(FetchedMessage &message);
    // Shows the stored messages from the first on for about a time budget;
    // returns how many it took.
    int showFetched(const QList<FetchedMessage> &messages);
    // The steps of a pass: one message on its page, then in the pass's
    // listings, then each listing once in the list and its notices told.
    struct FetchedListings;
    void showOnPage(const FetchedMessage &message, bool own, const QString &conversation);
    void listFetched(FetchedListings &pass, const FetchedMessage &message, int index, bool own,
                     const QString &conversation);
    void settleListings(FetchedListings &pass, const QList<FetchedMessage> &messages);
    // A notice is stored cut; body becomes what was stored, which its board's page shows.
    void storeApplicationNotice(const QString &senderId, const QString &msgId, const QDateTime &time,
                                const QString &subject, QString *body, const QString &receivers,
                                QString *appKey);
    void autoReply(const QString &senderId);
    void showConversations();

    const LoginValues &m_login;
    CommonSocket *m_socket;
    DataManager &m_directory;
    ChatHost *m_host = nullptr;
    std::function<void(const QString &)> m_soundPlayer;
    std::function<void(const QStringList &)> m_emoticonDownloader;
    std::unique_ptr<GroupEventHandler> m_groupEvents;
    std::unique_ptr<GroupMessageReceiver> m_groupMessages;
    std::unique_ptr<GroupMembershipHandler> m_membership;
    std::unique_ptr<ReadStateHandler> m_readStates;
    std::unique_ptr<VerificationStore> m_verification;
    std::unique_ptr<WithdrawalHandler> m_withdrawals;
    std::unique_ptr<EmoticonSync> m_emoticons;
    std::unique_ptr<MessageStore> m_store;
    SendTracker *m_sends = nullptr; // child
    std::unique_ptr<ServerTime> m_serverTime;
    ChatTransferKeeper &m_transfers; // child
    std::unique_ptr<FavouriteListLoader> m_favouriteList; // after the store it writes
    std::unique_ptr<MemberListLoader> m_memberLists;
    QList<FetchedMessage> m_fetched;
    QSet<QString> m_fetchedIds;
    // How many messages the next store pass asks the tables about first.
    int m_storedPerBudget = MaxStoredPerPass;
    QList<FetchedMessage> m_toShow; // stored, in order
    QList<std::function<void(CommonSocket *)>> m_acks; // in order
    quint64 m_noticeOrder = 0;
    bool m_storeQueued = false;
    bool m_flushRetry = false;
};

#endif // CHATMANAGER_H
