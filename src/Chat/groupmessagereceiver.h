#ifndef GROUPMESSAGERECEIVER_H
#define GROUPMESSAGERECEIVER_H

#include <QHash>
#include <QSet>
#include <QString>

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

    void acknowledge(const QString &groupId, const QString &msgId);
    void announce(const QString &groupId, const QString &senderName, const QString &subject,
                  const QString &body);

    ChatManager *m_chat;
    QHash<QString, Waiting> m_waiting; // by message id
    QSet<QString> m_askedGroups;
};

#endif // GROUPMESSAGERECEIVER_H
