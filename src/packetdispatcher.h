#ifndef PACKETDISPATCHER_H
#define PACKETDISPATCHER_H

#include <QObject>
#include <QSet>
#include <QStringList>
#include <QVector>

class AppSettings;
class ChatManager;
class CommonSocket;
class DataManager;
class Packet;
class SessionController;
class WebApplicationService;
struct LoginValues;

// Hands every server packet to the handlers the routing table names for it —
// in the session, the directory, the chat engine, the web applications — in
// the table's order, and sends the requests that follow a directory answer.
// The directory and the chat engine take theirs through getPacket.
class PacketDispatcher : public QObject
{
    Q_OBJECT

public:
    struct Parts
    {
        SessionController &session;
        DataManager &directory;
        ChatManager &chat;
        WebApplicationService &webApplications;
        CommonSocket &socket;
        AppSettings &settings;
        const LoginValues &login;
    };

    // None is owned; all outlive the dispatcher.
    explicit PacketDispatcher(const Parts &parts, QObject *parent = nullptr);

    void dispatch(Packet *packet, Packet *request);
    // A request the server never answered: the chat engine's sends and the
    // group changes awaiting an answer hear of it.
    void requestFailed(Packet *request);

    // The colleagues whose logins are told, and the flag that goes with them.
    QStringList onlineReminderList() const { return m_onlineReminderList; }
    int onlineReminderFlag() const { return m_onlineReminderFlag; }
    void setOnlineReminderList(const QStringList &list);
    // Whether the user's coming online is told: looked up for every
    // colleague who comes online, so in a set, not the list.
    bool remindsOf(const QString &userId) const
    {
        return m_onlineReminderFlag == 0 && m_onlineReminders.contains(userId);
    }

    void handleSyncStatePacket(Packet *packet);
    void handleUserListPacket(Packet *packet);
    void handleGroupListPacket(Packet *packet);
    void handleUsersAnswer(Packet *packet);
    void handleGetUserConfigPacket(Packet *packet);
    void handleSetUserConfigPacket(Packet *packet);

signals:
    void currentUserDataChanged(QVector<int> roles);

private:
    void askForGroups();
    // One user-list request at a time: a list the server sends whole is
    // read and written over many turns, and an ask made meanwhile would
    // carry the old sync id and bring the whole list again. Such an ask
    // waits and goes once the list is written, with the id it stored.
    void askForUsers();
    void askForUsersAgainIfHeld();
    template <auto Handler>
    static void toSession(PacketDispatcher &dispatcher, Packet *packet, Packet *request);
    template <auto Handler>
    static void toWebApplications(PacketDispatcher &dispatcher, Packet *packet, Packet *request);
    static void toDirectory(PacketDispatcher &dispatcher, Packet *packet, Packet *request);
    static void toChat(PacketDispatcher &dispatcher, Packet *packet, Packet *request);

    Parts m_parts;
    QStringList m_onlineReminderList;
    QSet<QString> m_onlineReminders;
    int m_onlineReminderFlag = 0;
    bool m_usersAsked = false; // a user-list request awaits its answer
    bool m_usersHeld = false;  // an ask made meanwhile, not sent yet
};

#endif // PACKETDISPATCHER_H
