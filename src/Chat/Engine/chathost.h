#ifndef CHATHOST_H
#define CHATHOST_H

#include "Data/basenode.h"

#include <QDateTime>
#include <QList>
#include <QModelIndex>
#include <QString>
#include <QStringList>

#include <functional>

class AppSettings;
class BoardChatWidget;
class BulkChatWidget;
class CommonSocket;
class FileSocketForChat;
class GroupChatDialog;
class PersonChatDialog;
class QObject;
class QWidget;
class ToolHost;
class VerifyChatDialog;
struct LoginValues;

// What the chat engine tells the widget side and asks of it: the pages it
// shows messages in, the user's attention, the session and the dialogs of a
// forward. The widget side implements it and hands itself to the engine;
// without it the engine stores and sends but shows nothing.
class ChatHost
{
public:
    virtual ~ChatHost() = default;

    // --- pages, for the engine's page accessors; the handler parts only tell
    // what happened. Null while the conversations tab does not exist. ---
    virtual PersonChatDialog *personPage(const QString &userId) const = 0;
    virtual GroupChatDialog *groupPage(const QString &groupId) const = 0;
    virtual BulkChatWidget *bulkPage(const QString &bulkId) const = 0;
    virtual BoardChatWidget *boardPage(const QString &boardId) const = 0;
    virtual VerifyChatDialog *verifyPage(const QString &verifyId) const = 0;
    // Whether a page of that conversation is open.
    virtual bool hasPage(BaseNode::Type type, const QString &id) const = 0;
    // Creates the page when missing.
    virtual void openPage(BaseNode::Type type, const QString &id) = 0;
    // Opens a page without taking the place of the one the user works in.
    virtual void openPageBehind(BaseNode::Type type, const QString &id) = 0;
    virtual void showConversations() = 0;
    // Whether the conversations tab exists, and the key ("Person@id") of the
    // conversation it shows; empty for none.
    virtual bool hasConversationsTab() const = 0;
    virtual QString currentChat() const = 0;

    // --- what happened to messages the pages show ---
    virtual void messageAcknowledged(bool group, const QString &chatId, const QString &msgId,
                                     const QDateTime &time) = 0;
    virtual void messageFailed(bool group, const QString &chatId, const QString &msgId) = 0;
    virtual void messageWithdrawn(bool group, const QString &chatId, const QString &msgId,
                                  const QString &notice) = 0;
    // The peer opened the user's message.
    virtual void messageRead(const QString &userId, const QString &msgId) = 0;
    // A message the user sends: shown as on its way.
    virtual void messageSending(bool group, const QString &chatId, const QString &msgId, const QDateTime &time,
                                const QString &body) = 0;
    // The user's message from another device.
    virtual void ownMessageArrived(const QString &userId, const QString &msgId, const QDateTime &time,
                                   const QString &body, int msgFlag, bool voice) = 0;
    virtual void messageArrived(const QString &userId, const QString &msgId, const QDateTime &time,
                                const QString &body, int msgFlag, bool voice) = 0;
    virtual void shaken(const QString &userId) = 0;
    virtual void boardMessage(const QString &appKey, const QDateTime &time, const QString &msgId,
                              const QString &subject, const QString &body, const QString &senderId) = 0;
    virtual void peerTyping(const QString &userId) = 0;
    virtual void memberCardChanged(const QString &groupId, const QString &userId, const QString &card) = 0;
    // groupKind -1: the group is not known here.
    virtual void groupMembersListed(const QString &groupId, int groupKind, const QString &members) = 0;

    // --- groups ---
    // A tip line: an event of the group, not a member's message.
    virtual void groupTip(const QString &groupId, const QDateTime &time, const QString &tip) = 0;
    // The tip lines of one event, oldest first, shown as one change.
    virtual void groupTips(const QString &groupId, const QDateTime &time, const QStringList &tips)
    {
        for (const QString &tip : tips)
            groupTip(groupId, time, tip);
    }
    // A member's message; own: the user's, sent from another device.
    virtual void groupMessageArrived(const QString &groupId, const QString &msgId, const QDateTime &time,
                                     const QString &senderId, const QString &body, bool own) = 0;
    // A pinned message of the owner or an administrator, kept: its bar.
    virtual void groupPinned(const QString &groupId, const QString &subject, const QDateTime &time,
                             const QString &msgId) = 0;
    // Draws the eye to the group's page unless its window is the active one.
    virtual void alertGroupPage(const QString &groupId) = 0;
    // The toast of a group message while the user works elsewhere.
    virtual void groupToast(const QString &groupId, const QString &msgId, const QString &text) = 0;
    virtual void groupRenamed(const QString &groupId, const QString &name) = 0;
    virtual void groupOwnerChanged(const QString &groupId, const QString &ownerId) = 0;
    virtual void groupAdminChanged(const QString &groupId, const QString &userId, int flag) = 0;
    // The name the group's messages show for a member.
    virtual void groupMemberNamed(const QString &groupId, const QString &userId, const QString &name) = 0;
    // groupKind -1: the group is not known here. Entries are a user id, ';'
    // and a name.
    virtual void groupMembersAdded(const QString &groupId, int groupKind, const QStringList &entries) = 0;
    virtual void groupMembersRemoved(const QString &groupId, int groupKind, const QStringList &userIds) = 0;

    // --- bulk messages and verifications ---
    virtual void bulkRead(const QString &bulkId, const QString &readerId, const QString &readerName) = 0;
    // The server took the bulk message: its page leaves editing.
    virtual void bulkSent(const QString &bulkId) = 0;
    virtual void bulkReadersListed(const QString &bulkId, int kind, const QString &readers) = 0;
    virtual void verificationArrived(const QString &pageId, const QString &userId, const QString &userName,
                                     const QString &msgId, const QString &groupId, const QString &content,
                                     const QDateTime &time, int state, bool ownRequest) = 0;
    virtual void verificationChanged(const QString &pageId, const QString &msgId, int state) = 0;
    // The server refused an answer of the user's (508) without naming it.
    virtual void verificationRefused(const QString &pageId) { Q_UNUSED(pageId) }
    // False without the page.
    virtual bool fillBulk(const QString &bulkId, const QString &receivers) = 0;
    virtual bool fillBulk(const QString &bulkId, const QList<QModelIndex> &rows) = 0;
    virtual void sendFileOnPage(const QString &userId, const QString &path) = 0;

    // --- attention ---
    // The user works elsewhere: alerts are due.
    virtual bool inBackground() const = 0;
    virtual void alert() = 0;
    // The toast and alert of a new one-to-one, bulk or application message.
    virtual void announce(int msgType, const QString &senderId, const QString &senderName, const QString &msgId,
                          const QString &appKey, const QString &subject) = 0;
    virtual void playSound(const QString &path) = 0;
    // The toast that a colleague opened the user's message.
    virtual void readNotice(BaseNode::Type type, const QString &readerId, const QString &readerName,
                            const QString &subject, const QDateTime &opened) = 0;

    // --- session ---
    virtual const LoginValues *loginValues() const = 0;
    virtual CommonSocket *socket() const = 0;
    // The user's state as the key of an auto-reply text; empty for none.
    virtual QString autoReplyKey() const = 0;
    virtual bool isOffline() const = 0;

    // --- dialogs ---
    virtual void warn(const QString &message) = 0;
    virtual void collectResult(bool kept) = 0;
    // Asks whom to forward to; done gets the picked keys, none when closed.
    virtual void pickForwardTargets(const std::function<void(const QStringList &)> &done) = 0;
    virtual void showUploadProgress(FileSocketForChat *transfer) = 0;

    // --- for the pages ---
    // The main panel, over which boxes and log windows open; null before the
    // first login.
    virtual QWidget *mainWindow() const = 0;
    // The services of the windows the pages and views open: the settings,
    // the profile, the picture viewer and the password check.
    virtual ToolHost &tools() const = 0;
    // Adds the person to a contact category, asking for the invitation text
    // where the server wants one.
    virtual void addContact(const QString &userId, const QString &categoryId, QWidget *parent) = 0;
    // Calls done after each screenshot of the hot key, while receiver lives.
    virtual void onGrabFinished(QObject *receiver, const std::function<void()> &done) = 0;
};

#endif // CHATHOST_H
