#ifndef GROUPEVENTS_H
#define GROUPEVENTS_H

#include "Data/memberlist.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// What happened in a group, for its page and the user's eye.
class GroupEvents
{
public:
    virtual ~GroupEvents() = default;

    virtual void memberCardChanged(const QString &groupId, const QString &userId, const QString &card) = 0;
    // groupKind -1: the group is not known here.
    virtual void groupMembersListed(const QString &groupId, int groupKind, const QList<ListedMember> &members) = 0;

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
};

#endif // GROUPEVENTS_H
