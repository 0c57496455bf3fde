#ifndef GROUPEVENTHANDLER_H
#define GROUPEVENTHANDLER_H

#include "Network/fieldbounds.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

class ChatManager;
class GroupData;
class Packet;

// The server's group events (803): member lists and counts follow them, most
// become a tip line on the group's page, in the conversation list and in the
// group's history, and each is acknowledged (449) once its rows are in the
// file.
class GroupEventHandler
{
public:
    explicit GroupEventHandler(ChatManager *chat);

    // The most members one event or answer may name: a group holds at most
    // this many (the invitation picker's limit and the size a new group asks
    // for); the rest of a longer list is not believed.
    static constexpr int MaxMembers = FieldBounds::MembersPerEvent;
    // The list split at '|', cut at MaxMembers.
    static QStringList memberList(const QString &list);

    void handle(Packet *event);
    // The server's answer to a request of the user's: a change of a group
    // it took is told back by an event, which is then no news to the user.
    // A refusal, like a request lost, leaves nothing to wait for.
    void changeAnswered(const Packet &reply, const Packet &request);
    // Changes taken whose event has not come yet, for tests.
    int ownChangesWaiting() const { return m_ownChanges.size(); }
    // A request lost: a notice asked for again by events that came while it
    // was on its way goes out now.
    void requestEnded(const Packet &request);
    // The answer to the notice request of that group, which lets the next go.
    void noticeAnswered(const QString &groupId);

    // How long a change the server took waits for its event, and how many
    // wait at most; past that the oldest is forgotten.
    static constexpr int OwnChangeSecs = 120;
    static constexpr int MaxOwnChanges = 64;

private:
    // One event being handled.
    struct Event
    {
        QString groupId; // upper-cased
        QString groupName;
        QDateTime time;
        GroupData *record = nullptr;
        // The user made this change: its tips are not counted unread.
        bool own = false;
    };
    struct OwnChange
    {
        int pending = 0;
        QDateTime answered;
    };

    void recordTip(const Event &event, const QString &tip);
    // The tips of one event: one change of the page and of the conversation
    // list, the rows in the open write batch.
    void recordTips(const Event &event, const QStringList &tips);
    void membersAdded(const Event &event, const QString &entries);
    void membersRemoved(const Event &event, const QString &ids);
    void adminsChanged(const Event &event, const QString &users, int flag);
    // The record's kind, -1 without a record.
    static int kindOf(const Event &event);
    // The group, team or discussion wording by the record's kind; empty
    // without a record or for another kind.
    static QString byKind(const GroupData *record, const QString &group, const QString &talk);

    // Whether the event answers a change of the user's, which it then uses up.
    bool takeOwnChange(const QString &kind, const QString &groupId);

    ChatManager *m_chat;
    // By event kind and group id.
    QHash<QString, OwnChange> m_ownChanges;
    // Groups whose notice is asked for, by id: whether another change came
    // while the request was on its way. Only groups the user holds.
    QHash<QString, bool> m_noticesAsked;
};

#endif // GROUPEVENTHANDLER_H
