#ifndef GROUPMESSAGERECEIVER_H
#define GROUPMESSAGERECEIVER_H

#include "Data/memberlist.h"
#include "Network/fieldbounds.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>

class ChatManager;
class Packet;

// Group messages arriving: the notice (804) is answered with a fetch (420);
// the fetched message is stored, shown, counted and announced. The notice is
// acknowledged (449) once its message is stored, so a lost answer makes the
// server push it again.
class GroupMessageReceiver
{
public:
    explicit GroupMessageReceiver(ChatManager *chat);

    void handleNotice(Packet *notice);
    void handleAnswer(Packet *answer);
    // A member list of the group: the pinned messages waiting for their
    // senders' roles are kept or refused now.
    void membersListed(const QString &groupId, const QList<ListedMember> &members);

    // Every group-list request goes from here, so one on its way covers the
    // groups waiting here; its answer or its loss ends the wait.
    void requestList();
    void listAnswered(const Packet &request);
    void listEnded();
    bool isListPending() const { return m_listPending; }
    // Unknown groups remembered as asked for, or waiting for the next ask.
    static constexpr int MaxUnknownGroups = FieldBounds::Groups;

    // A held group's conversation is listed: the newest message that came
    // while it was held is announced now, once.
    void heldGroupListed(const QString &groupId);
    // Announcements waiting for held groups: at most this many groups and
    // bytes (their texts are cut to their bounds already).
    static constexpr int MaxHeldAnnouncements = FieldBounds::Groups;
    static constexpr qint64 MaxHeldAnnouncementBytes = 8 << 20;

    // Whether an "at" element of the body names the user.
    static bool mentions(const QString &body, const QString &userId);
    // The first "at" element names the user (later ones are not looked at).
    static bool firstMentions(const QString &body, const QString &userId);

private:
    // What a notice left for its answer.
    struct Waiting
    {
        QString groupName;
        QString ack;
        QString ackParam;
    };

    // A pinned message of another member.
    struct Pin
    {
        QString msgId;
        QString subject;
        QDateTime time;
        QString senderId;
    };

    // Only the owner and administrators pin, whether the page is open or
    // not: the owner is known at once, an administrator from a fresh member
    // list, asked for here.
    void pinned(const QString &groupId, const Pin &pin);
    // Asks for the group list unless a request already covers the group.
    void askForList(const QString &groupId);
    void keepPin(const QString &groupId, const Pin &pin);
    void acknowledge(const QString &groupId, const QString &msgId);
    // Sends the acknowledgements waiting for their messages to be in the file.
    void sendAcks();
    // mentionsMe: an "at" element names the user, asked only of a muted group.
    void announce(const QString &groupId, const QString &msgId, const QString &senderName, const QString &subject,
                  const std::function<bool()> &mentionsMe);
    struct HeldAnnouncement
    {
        QString msgId;
        QString senderName;
        QString subject;
        bool mentionsMe = false;
        qint64 bytes() const { return qint64(msgId.size() + senderName.size() + subject.size()) * qint64(sizeof(QChar)); }
    };
    void holdAnnouncement(const QString &groupId, const HeldAnnouncement &announcement);

    struct PendingAck
    {
        QString groupId;
        QString ack;
        QString ackParam;
    };

    ChatManager *m_chat;
    QHash<QString, Waiting> m_waiting; // by message id
    QList<PendingAck> m_acks;
    bool m_ackRetry = false;
    QSet<QString> m_askedGroups;
    QSet<QString> m_groupsAfterAsk; // named while a list was on its way
    bool m_listPending = false;
    QHash<QString, QList<Pin>> m_undecidedPins; // by group id
    QHash<QString, HeldAnnouncement> m_heldAnnouncements; // by group id
    qint64 m_heldAnnouncementBytes = 0;
};

#endif // GROUPMESSAGERECEIVER_H
