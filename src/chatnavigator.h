/*
 * Declares the object the chat engine talks to when something has to appear on screen. The engine
 * sees it through the ChatHost interface, whose calls name conversations by id or by type and id.
 * Most of them return nothing, so the engine does not learn whether a page was there to take the
 * news. Being a QObject as well, it can receive signals and emit one of its own. It holds
 * references to three objects that others own, and all of them must outlive it.
 */
#ifndef CHATNAVIGATOR_H
#define CHATNAVIGATOR_H

#include "Chat/Engine/chathost.h"

#include <QObject>

class AvatarPainter;
class ChatManager;
class PanelHost;
class tabWidget_Recent;

// The widget side of the chat engine: finds and opens the pages in the
// conversations tab, shows what happened to their messages, plays the sounds
// and toasts and runs the dialogs of a forward. The engine's host while it
// exists; the panel host gives the session and the main panel.
class ChatNavigator : public QObject, public ChatHost
{
    Q_OBJECT

public:
    // icons draws the default pictures of the toasts; chat outlives the navigator.
    ChatNavigator(PanelHost &host, ChatManager &chat, AvatarPainter &icons, QObject *parent = nullptr);
    // Must run while the chat manager still exists, because it checks there whether this object is
    // still the host.
    ~ChatNavigator() override;

    // The five lookups return null when the page is not open. The tab hands the pages out, so use
    // the pointer at once and do not store it.
    PersonChatDialog *personPage(const QString &userId) const override;
    GroupChatDialog *groupPage(const QString &groupId) const override;
    BulkChatWidget *bulkPage(const QString &bulkId) const override;
    BoardChatWidget *boardPage(const QString &boardId) const override;
    VerifyChatDialog *verifyPage(const QString &verifyId) const override;
    // Answers for the five page types above and gives false for any other.
    bool hasPage(BaseNode::Type type, const QString &id) const override;
    // Does nothing when there is no conversations tab; check with hasPage if the page is required
    // afterwards.
    void openPage(BaseNode::Type type, const QString &id) override;
    // Leaves the current conversation in front. If there is none, this acts like openPage.
    void openPageBehind(BaseNode::Type type, const QString &id) override;
    void showConversations() override;
    bool hasConversationsTab() const override;
    QString currentChat() const override;

    // In the calls that take a group flag, true means chatId is a group's id and false a person's.
    // A wrong flag looks in the wrong set of pages, and the news is lost.
    void messageAcknowledged(bool group, const QString &chatId, const QString &msgId,
                             const QDateTime &time) override;
    void messageFailed(bool group, const QString &chatId, const QString &msgId) override;
    void messageWithdrawn(bool group, const QString &chatId, const QString &msgId, const QString &notice) override;
    void messageRead(const QString &userId, const QString &msgId) override;
    // Comes before messageAcknowledged or messageFailed for the same msgId, since those look for a
    // message already on the page.
    void messageSending(bool group, const QString &chatId, const QString &msgId, const QDateTime &time,
                        const QString &body) override;
    // For a message of the user's own that goes up with state Unread, without the Sending step.
    void ownMessageArrived(const QString &userId, const QString &msgId, const QDateTime &time, const QString &body,
                           int msgFlag, bool voice) override;
    void messageArrived(const QString &userId, const QString &msgId, const QDateTime &time, const QString &body,
                        int msgFlag, bool voice) override;
    void shaken(const QString &userId) override;
    void boardMessage(const QString &appKey, const QDateTime &time, const QString &msgId, const QString &subject,
                      const QString &body, const QString &senderId) override;
    void peerTyping(const QString &userId) override;
    void memberCardChanged(const QString &groupId, const QString &userId, const QString &card) override;
    // A negative groupKind fills the page but no side pane.
    void groupMembersListed(const QString &groupId, int groupKind, const QList<ListedMember> &members) override;
    void groupTip(const QString &groupId, const QDateTime &time, const QString &tip) override;
    void groupTips(const QString &groupId, const QDateTime &time, const QStringList &tips) override;
    void groupMessageArrived(const QString &groupId, const QString &msgId, const QDateTime &time,
                             const QString &senderId, const QString &body, bool own) override;
    void groupPinned(const QString &groupId, const QString &subject, const QDateTime &time,
                     const QString &msgId) override;
    // Flashes the main panel, and just when the group's page is open in a window that is not
    // active.
    void alertGroupPage(const QString &groupId) override;
    // Needs a known group but no open page. msgId lets a later messageWithdrawn find the toast.
    void groupToast(const QString &groupId, const QString &msgId, const QString &text) override;
    void groupRenamed(const QString &groupId, const QString &name) override;
    void groupOwnerChanged(const QString &groupId, const QString &ownerId) override;
    void groupAdminChanged(const QString &groupId, const QString &userId, int flag) override;
    void groupMemberNamed(const QString &groupId, const QString &userId, const QString &name) override;
    void groupMembersAdded(const QString &groupId, int groupKind, const QStringList &entries) override;
    void groupMembersRemoved(const QString &groupId, int groupKind, const QStringList &userIds) override;
    void bulkRead(const QString &bulkId, const QString &readerId, const QString &readerName) override;
    void bulkSent(const QString &bulkId) override;
    void bulkReadersListed(const QString &bulkId, int kind, const QByteArray &readers) override;
    void verificationArrived(const QString &pageId, const QString &userId, const QString &userName,
                             const QString &msgId, const QString &groupId, const QString &content,
                             const QDateTime &time, int state, bool ownRequest) override;
    void verificationChanged(const QString &pageId, const QString &msgId, int state) override;
    void verificationRefused(const QString &pageId) override;
    // Both forms open the bulk page first and return false if that gave no page. This one takes
    // the receivers as text, for sending again.
    bool fillBulk(const QString &bulkId, const QString &receivers) override;
    // Takes the receivers as model rows, which must stay valid while the page opens.
    bool fillBulk(const QString &bulkId, const QList<QModelIndex> &rows) override;
    void sendFileOnPage(const QString &userId, const QString &path) override;

    // False without a main panel, not just when the panel is in front.
    bool inBackground() const override;
    void alert() override;
    // Stays quiet unless the tip setting is on and the panel is in the background, so callers need
    // not test for either. msgType chooses which of the ids are used.
    void announce(int msgType, const QString &senderId, const QString &senderName, const QString &msgId,
                  const QString &appKey, const QString &subject) override;
    void playSound(const QString &path) override;
    void readNotice(BaseNode::Type type, const QString &readerId, const QString &readerName, const QString &subject,
                    const QDateTime &opened) override;

    const LoginValues *loginValues() const override;
    CommonSocket *socket() const override;
    // Empty when the user's state calls for no automatic answer.
    QString autoReplyKey() const override;
    bool isOffline() const override;

    void warn(const QString &message) override;
    void collectResult(bool kept) override;
    // Returns before the user has chosen. done is called once the dialog ends, with an empty list
    // if it was cancelled.
    void pickForwardTargets(const std::function<void(const QStringList &)> &done) override;
    // The transfer stays with the caller; the progress dialog closes when it finishes.
    void showUploadProgress(FileSocketForChat *transfer) override;

    QWidget *mainWindow() const override;
    ToolHost &tools() const override;
    void addContact(const QString &userId, const QString &categoryId, QWidget *parent) override;
    // done runs after every grab for as long as the receiver lives.
    void onGrabFinished(QObject *receiver, const std::function<void()> &done) override;

signals:
    // A screen grab ended; its owner tells.
    void grabFinished();

private:
    // The conversations tab while the panel shows one.
    tabWidget_Recent *tab() const;

    // Asked for the main panel on each call, since the panel can be missing at times.
    PanelHost &m_host;
    AvatarPainter &m_icons;
    ChatManager &m_chat;
};

#endif // CHATNAVIGATOR_H
