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
class VerifyChatDialog;
struct LoginValues;

// What the chat engine tells the widget side and asks of it: the pages it
// shows messages in, the user's attention, the session and the dialogs of a
// forward. The widget side implements it and installs it once; without it
// the engine stores and sends but shows nothing.
class ChatHost
{
public:
    virtual ~ChatHost() = default;

    // Null uninstalls; an installed host uninstalls itself when it goes.
    static void install(ChatHost *host);
    static ChatHost *installed();

    // --- pages; null while the conversations tab does not exist ---
    virtual bool hasPages() const = 0;
    virtual PersonChatDialog *personPage(const QString &userId) const = 0;
    virtual GroupChatDialog *groupPage(const QString &groupId) const = 0;
    virtual BulkChatWidget *bulkPage(const QString &bulkId) const = 0;
    virtual BoardChatWidget *boardPage(const QString &boardId) const = 0;
    virtual VerifyChatDialog *verifyPage(const QString &verifyId) const = 0;
    // Creates the page when missing.
    virtual void openPage(BaseNode::Type type, const QString &id) = 0;
    // Opens a page without taking the place of the one the user works in.
    virtual void openPageBehind(BaseNode::Type type, const QString &id) = 0;
    virtual void showConversations() = 0;

    // --- what happened to messages the pages show ---
    virtual void messageAcknowledged(bool group, const QString &chatId, const QString &msgId,
                                     const QDateTime &time) = 0;
    virtual void messageFailed(bool group, const QString &chatId, const QString &msgId) = 0;
    virtual void messageWithdrawn(bool group, const QString &chatId, const QString &msgId,
                                  const QString &notice) = 0;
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

    // --- session ---
    virtual const LoginValues *loginValues() const = 0;
    virtual CommonSocket *socket() const = 0;
    virtual AppSettings *settings() const = 0;
    // The user's state as the key of an auto-reply text; empty for none.
    virtual QString autoReplyKey() const = 0;
    virtual bool isOffline() const = 0;

    // --- dialogs ---
    virtual void warn(const QString &message) = 0;
    virtual void collectResult(bool kept) = 0;
    // Asks whom to forward to; done gets the picked keys, none when closed.
    virtual void pickForwardTargets(const std::function<void(const QStringList &)> &done) = 0;
    virtual void showUploadProgress(FileSocketForChat *transfer) = 0;
};

#endif // CHATHOST_H
