#ifndef RECENTSTORE_H
#define RECENTSTORE_H

#include "Network/conversationkind.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>

class QDateTime;
class UserDatabase;

// The recent conversations' rows (vel_Recent_Contact), and what the list
// reads from the message tables through their stores: unread counts and a
// conversation's newest message.
class RecentStore
{
public:
    explicit RecentStore(UserDatabase &database);

    // Unread rows of an application, a person (received plain messages), a
    // group and a kind of verification request.
    int appUnread(const QString &appId) const;
    int personUnread(const QString &userId) const;
    int groupUnread(const QString &groupId) const;
    int verifyUnread(int verifyKind) const;

    struct Row
    {
        int type = 0; // BaseNode::Type
        QString id;
        QString time;
        QString msgId;
        QString text;
    };
    // The conversations pinned or not, newest first; each text read back
    // no longer than a preview is kept.
    QVector<Row> rows(bool pinned) const;
    // Cuts the texts an older version kept whole, once, as a start finds them.
    void trimTexts();
    // The newest unread received message of each person's (or group's)
    // conversation, its text as the list shows it: the `limit` most recent
    // conversations.
    QVector<Row> newestUnread(Conversation::Kind kind, int limit) const;
    // The newest unread notice of each application that wanted accepts (the
    // row's id is the application key, its text the notice's subject).
    QVector<Row> newestUnreadNotices(const std::function<bool(const QString &appKey)> &wanted) const;

    struct Message
    {
        QString msgId;
        QString subject;
        QString time;
        QString sender; // groups: the sender's name; bulk: the sender's id
    };
    // The newest plain message with a person, the newest message of a group
    // and a bulk message by id; false when there is none.
    bool newestPersonMessage(const QString &userId, Message *message) const;
    bool newestGroupMessage(const QString &groupId, Message *message) const;
    bool bulkMessage(const QString &msgId, Message *message) const;

    // Writes a conversation's row; without a pin the row is not pinned.
    void writeRow(const Row &row, const QVariant &pinned = QVariant());
    void setPinned(const QString &id, int type, bool pinned);
    // The row of that message, or every row of the conversation.
    void deleteRow(const QString &id, int type, const QString &msgId);
    void deleteConversation(const QString &id, int type);
    // A withdrawn message leaves the notice in its stead.
    void replaceMessage(const QString &id, int type, const QString &msgId, const QString &notice);

    // The row of that message shows the given time.
    void touchMessage(const QString &msgId, const QDateTime &time);

    // The ids of the recent conversations of a kind (BaseNode::Type), newest first.
    QStringList ids(int type) const;
    // The recent conversations of that kind, or of every kind below it, as
    // rows with only the id and the kind; newest first.
    QVector<Row> kinds(int type, bool below) const;
    // The receivers a bulk message was stored with; false without the message.
    bool bulkReceivers(const QString &msgId, QString *receivers) const;

private:
    UserDatabase &m_database;
};

#endif // RECENTSTORE_H
