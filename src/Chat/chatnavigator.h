/*
 * Implements the ChatHost interface on top of the running application, so that code which knows
 * only ChatHost reaches pages, sounds and dialogs by virtual calls. The calls fall into queries
 * that hand back a page or a setting, reports that carry a message event over, and requests that
 * put something before the user. They share one field, the pointer to the application.
 * VelApplication is merely named here, so a source file that calls into it needs its full header.
 */
#ifndef CHATNAVIGATOR_H
#define CHATNAVIGATOR_H

#include "Chat/chathost.h"

#include <QObject>
#include <QPointer>

class VelApplication;

// The widget side of the chat engine: finds and opens the pages in the
// conversations tab, shows what happened to their messages, plays the sounds
// and toasts and runs the dialogs of a forward. Installed for the engines
// while it exists.
class ChatNavigator : public QObject, public ChatHost
{
    Q_OBJECT

public:
    explicit ChatNavigator(VelApplication *app);
    ~ChatNavigator() override;

    bool hasPages() const override;
    // The page lookups return plain pointers to widgets, which can be deleted while the id lives
    // on. Use the result at once, or hold it in a QPointer across the event loop.
    PersonChatDialog *personPage(const QString &userId) const override;
    GroupChatDialog *groupPage(const QString &groupId) const override;
    BulkChatWidget *bulkPage(const QString &bulkId) const override;
    BoardChatWidget *boardPage(const QString &boardId) const override;
    VerifyChatDialog *verifyPage(const QString &verifyId) const override;
    void openPage(BaseNode::Type type, const QString &id) override;
    void openPageBehind(BaseNode::Type type, const QString &id) override;
    void showConversations() override;

    // Person and group chats share these reports: group tells which kind of id chatId is, so the
    // two have to be passed on together.
    void messageAcknowledged(bool group, const QString &chatId, const QString &msgId,
                             const QDateTime &time) override;
    void messageFailed(bool group, const QString &chatId, const QString &msgId) override;
    void messageWithdrawn(bool group, const QString &chatId, const QString &msgId, const QString &notice) override;
    void messageSending(bool group, const QString &chatId, const QString &msgId, const QDateTime &time,
                        const QString &body) override;
    void ownMessageArrived(const QString &userId, const QString &msgId, const QDateTime &time, const QString &body,
                           int msgFlag, bool voice) override;
    void messageArrived(const QString &userId, const QString &msgId, const QDateTime &time, const QString &body,
                        int msgFlag, bool voice) override;
    void shaken(const QString &userId) override;
    void boardMessage(const QString &appKey, const QDateTime &time, const QString &msgId, const QString &subject,
                      const QString &body, const QString &senderId) override;
    void peerTyping(const QString &userId) override;
    void memberCardChanged(const QString &groupId, const QString &userId, const QString &card) override;
    void groupMembersListed(const QString &groupId, int groupKind, const QString &members) override;
    bool fillBulk(const QString &bulkId, const QString &receivers) override;
    // Model indexes stop being valid when their model changes, so rows serve for the call itself
    // and are not for keeping.
    bool fillBulk(const QString &bulkId, const QList<QModelIndex> &rows) override;
    void sendFileOnPage(const QString &userId, const QString &path) override;

    bool inBackground() const override;
    void alert() override;
    void announce(int msgType, const QString &senderId, const QString &senderName, const QString &msgId,
                  const QString &appKey, const QString &subject) override;
    void playSound(const QString &path) override;

    const LoginValues *loginValues() const override;
    CommonSocket *socket() const override;
    AppSettings *settings() const override;
    QString autoReplyKey() const override;
    bool isOffline() const override;

    void warn(const QString &message) override;
    void collectResult(bool kept) override;
    // Nothing is returned: the chosen targets come through done, so whatever done captures must
    // still be alive when it is called.
    void pickForwardTargets(const std::function<void(const QStringList &)> &done) override;
    void showUploadProgress(FileSocketForChat *transfer) override;

private:
    // Turns null by itself once the application object is destroyed, so it has to be tested before
    // use.
    QPointer<VelApplication> m_app;
};

#endif // CHATNAVIGATOR_H
