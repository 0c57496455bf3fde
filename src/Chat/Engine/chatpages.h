#ifndef CHATPAGES_H
#define CHATPAGES_H

#include "Data/basenode.h"

#include <QList>
#include <QModelIndex>
#include <QString>

class BoardChatWidget;
class BulkChatWidget;
class GroupChatDialog;
class PersonChatDialog;
class VerifyChatDialog;

// The conversation pages of the widget side, for the engine's page
// accessors; the handler parts only tell what happened.
class ChatPages
{
public:
    virtual ~ChatPages() = default;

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

    // False without the page.
    virtual bool fillBulk(const QString &bulkId, const QString &receivers) = 0;
    virtual bool fillBulk(const QString &bulkId, const QList<QModelIndex> &rows) = 0;
    virtual void sendFileOnPage(const QString &userId, const QString &path) = 0;
};

#endif // CHATPAGES_H
