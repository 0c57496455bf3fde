#ifndef GROUPMESSAGESTORE_H
#define GROUPMESSAGESTORE_H

#include "conversationtable.h"

// The group messages (vel_Msg_Group), tip lines of group events among them.
class GroupMessageStore : public ConversationTable
{
public:
    GroupMessageStore();

    void addGroupLog(const QString &groupId, const QString &groupName, const QString &msgId, const QDateTime &time,
                     const QString &content, const QString &subject, bool own, MessageState::State state,
                     const QString &senderId, const QString &senderName, int msgFlag, int msgType, int platform);

    // A row that holds the message itself, not the empty one a read notice
    // leaves; and that empty one.
    bool groupMessageStored(const QString &groupId, const QString &msgId);
    bool groupPlaceholder(const QString &groupId, const QString &msgId);
    void fillGroupPlaceholder(const QString &groupId, const QString &msgId, const QString &body);

    // The other members' unread messages, and marking them read here.
    QList<UnreadRow> unreadInGroup(const QString &groupId);
    void markGroupReadHere(const QString &groupId);
    int unreadCount(const QString &groupId);
    // The group's newest message (with the sender's name); false without one.
    bool newest(const QString &groupId, ListedMessage *message);

    // The subject and sender of a message (own: Msg_Sender 'true').
    struct GroupOrigin
    {
        QString subject;
        QString senderId;
        bool own = false;
    };
    bool groupOrigin(const QString &msgId, GroupOrigin *origin);

    // The row's sender (own: Msg_Sender 'true'); false when absent.
    bool groupSender(const QString &groupId, const QString &msgId, QString *senderId, bool *own);
    // The row keeps only the notice.
    void withdrawInGroup(const QString &groupId, const QString &msgId, const QString &notice);
    // Every message of a group the user left, at once.
    void removeGroup(const QString &groupId);
};

#endif // GROUPMESSAGESTORE_H
