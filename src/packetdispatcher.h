#ifndef PACKETDISPATCHER_H
#define PACKETDISPATCHER_H

#include "Network/commandroutes.h"

#include <QObject>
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

// Hands every server packet to the parts the routing table names for it —
// the session, the directory, the chat engine, the web applications — in the
// table's order, and sends the requests that follow a directory answer.
class PacketDispatcher : public QObject
{
    Q_OBJECT

public:
    struct Parts
    {
        SessionController *session = nullptr;
        DataManager *directory = nullptr;
        ChatManager *chat = nullptr;
        WebApplicationService *webApplications = nullptr;
        CommonSocket *socket = nullptr;
        AppSettings *settings = nullptr;
        const LoginValues *login = nullptr;
    };

    // None is owned; all outlive the dispatcher.
    explicit PacketDispatcher(const Parts &parts, QObject *parent = nullptr);

    void dispatch(Packet *packet, Packet *request);
    // A request the server never answered.
    void requestFailed(Packet *request);

    // The colleagues whose logins are told, and the flag that goes with them.
    QStringList onlineReminderList() const { return m_onlineReminderList; }
    int onlineReminderFlag() const { return m_onlineReminderFlag; }
    void setOnlineReminderList(const QStringList &list) { m_onlineReminderList = list; }

    void handleSyncStatePacket(Packet *packet);
    void handleUserListPacket(Packet *packet);
    void handleGroupListPacket(Packet *packet);
    void handleGetUserConfigPacket(Packet *packet);
    void handleSetUserConfigPacket(Packet *packet);

signals:
    void currentUserDataChanged(QVector<int> roles);

private:
    void handle(CommandRoutes::Handler handler, Packet *packet, Packet *request);

    Parts m_parts;
    QStringList m_onlineReminderList;
    int m_onlineReminderFlag = 0;
};

#endif // PACKETDISPATCHER_H
