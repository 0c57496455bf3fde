/*
 * Turns the routing table into targets, hands each packet to them and sends the requests that
 * follow a directory answer. The table's macro is expanded twice: into owners, checked while
 * compiling, and into function pointers, which dispatch uses. Two flags keep the user-list
 * requests in turn: askForUsers sets them, and an answer, a failed request, a lost session or a
 * list applied in full clears them or lets a held ask go. The online reminders are separate state,
 * filled from the user's configuration answer.
 */
#include "packetdispatcher.h"

#include "Chat/Engine/chatmanager.h"
#include "Data/appsettings.h"
#include "Data/datamanager.h"
#include "Data/groupeditanswer.h"
#include "Data/persondata.h"
#include "Data/personnode.h"
#include "Data/webapplicationservice.h"
#include "Network/commandroutes.h"
#include "Network/commonsocket.h"
#include "Network/fieldbounds.h"
#include "Network/loginvalues.h"
#include "Network/networklog.h"
#include "Network/packet.h"
#include "Network/sessioncontroller.h"

namespace {

// As the first parameter of a sync state packet, this code makes handleSyncStatePacket ask for the
// users and the user list again. A list applied under it leaves the stored sync id alone.
const QString ResendCode = QStringLiteral("220");
const QString ContactConfig = QStringLiteral("contact");

// The directory and the chat engine take all their handlers of a row in one
// getPacket: a row that named one of them twice would hand it the packet twice.
enum class Owner { Nobody, Directory, Chat, Other };

struct Owners
{
    Owner first;
    Owner then;
};

// A row of {Directory, Chat} passes, while {Directory, Directory} stops the build. Other may stand
// twice, since those handlers are called one by one and not through a shared getPacket.
template <std::size_t N>
constexpr bool eachPartOnce(const Owners (&rows)[N])
{
    for (const Owners &row : rows) {
        if (row.first != Owner::Nobody && row.first != Owner::Other && row.first == row.then)
            return false;
    }
    return true;
}

#define ROUTE(command, first, arrival, handler, then) {handler, then},
#define SESSION(function) Owner::Other
#define WEB(function) Owner::Other
#define DIRECTORY(function) Owner::Directory
#define GROUPS(function) Owner::Directory
#define CONTACTS(function) Owner::Directory
#define CHAT(function) Owner::Chat
#define DISPATCHER(function) Owner::Other
#define BEHIND(handler) Owner::Nobody
#define NOBODY Owner::Nobody
constexpr Owners RouteOwners[] = {VEL_COMMAND_ROUTES(ROUTE)};
#include "Network/commandroutesdone.h"
static_assert(eachPartOnce(RouteOwners), "a row names the directory or the chat engine twice");

} // namespace

PacketDispatcher::PacketDispatcher(const Parts &parts, QObject *parent)
    : QObject(parent)
    , m_parts(parts)
{
    // The sync id names what the rows hold, so it waits until a large list
    // is applied in full.
    connect(&m_parts.directory, &DataManager::userListApplied, this,
            [this](const QString &code, const QString &syncId) {
                // Stored before the held ask goes, because askForUsers reads the id from the
                // settings.
                if (code != ResendCode)
                    m_parts.settings.setUserSyncID(syncId);
                askForUsersAgainIfHeld();
            });
    // Requests die with the connection; the relogin asks afresh.
    connect(&m_parts.session, &SessionController::sessionLost, this, [this] {
        m_usersAsked = false;
        m_usersHeld = false;
    });
}

void PacketDispatcher::dispatch(Packet *packet, Packet *request)
{
#define ROUTE(command, first, arrival, handler, then) {Command::command, first, {handler, then}},
#define SESSION(function) &PacketDispatcher::toSession<&SessionController::function>
#define WEB(function) &PacketDispatcher::toWebApplications<&WebApplicationService::function>
#define DIRECTORY(function) &PacketDispatcher::toDirectory
#define GROUPS(function) &PacketDispatcher::toDirectory
#define CONTACTS(function) &PacketDispatcher::toDirectory
#define CHAT(function) &PacketDispatcher::toChat
#define DISPATCHER(function) &CommandRoutes::call<&PacketDispatcher::function>
#define BEHIND(handler) nullptr
#define NOBODY nullptr
    static constexpr CommandRoutes::Targets<PacketDispatcher> Routes[] = {VEL_COMMAND_ROUTES(ROUTE)};
#include "Network/commandroutesdone.h"
    CommandRoutes::deliver(Routes, *this, packet, request);
}

template <auto Handler>
void PacketDispatcher::toSession(PacketDispatcher &dispatcher, Packet *packet, Packet *request)
{
    CommandRoutes::call<Handler>(dispatcher.m_parts.session, packet, request);
}

template <auto Handler>
void PacketDispatcher::toWebApplications(PacketDispatcher &dispatcher, Packet *packet, Packet *request)
{
    CommandRoutes::call<Handler>(dispatcher.m_parts.webApplications, packet, request);
}

void PacketDispatcher::toDirectory(PacketDispatcher &dispatcher, Packet *packet, Packet *request)
{
    dispatcher.m_parts.directory.getPacket(packet, request);
}

void PacketDispatcher::toChat(PacketDispatcher &dispatcher, Packet *packet, Packet *request)
{
    dispatcher.m_parts.chat.getPacket(packet, request);
}

void PacketDispatcher::askForGroups()
{
    m_parts.chat.askForGroupList();
}

void PacketDispatcher::askForUsers()
{
    // An ask made while an answer is awaited or a list is being applied only sets m_usersHeld, so
    // three such asks lead to one request later.
    if (m_usersAsked || m_parts.directory.isApplyingUserLists()) {
        m_usersHeld = true;
        return;
    }
    m_usersAsked = true;
    m_parts.socket.addGetOrgUserInfo(m_parts.settings.userSyncId());
}

void PacketDispatcher::askForUsersAgainIfHeld()
{
    // Called when either wait may have ended, and goes on only when both have. If the answer comes
    // while its list is still being applied, nothing is sent here and userListApplied makes the
    // next call.
    if (!m_usersHeld || m_usersAsked || m_parts.directory.isApplyingUserLists())
        return;
    m_usersHeld = false;
    askForUsers();
}

void PacketDispatcher::handleUsersAnswer(Packet *)
{
    // A changed list comes before the answer and is in the directory's hands.
    m_usersAsked = false;
    askForUsersAgainIfHeld();
}

void PacketDispatcher::requestFailed(Packet *request)
{
    // Without this a failed request would leave m_usersAsked set, and later asks would be held
    // until the session was lost.
    if (request->command() == commandNumber(Command::GetOrganizationUsers)) {
        m_usersAsked = false;
        // A lost line asks afresh with the relogin.
        if (m_parts.socket.state() == QAbstractSocket::ConnectedState)
            askForUsersAgainIfHeld();
    }
    qCDebug(lcNetwork) << "request" << request->command() << "got no reply";
    m_parts.chat.requestFailed(request);
    GroupEditAnswer::lose(m_parts.socket, *request);
}

void PacketDispatcher::handleSyncStatePacket(Packet *packet)
{
    // The directory applies a document after those before it, a large one
    // over several turns, and keeps the sync id once the tables hold it.
    m_parts.directory.getPacket(packet, nullptr);
    // The directory has had the packet by now, so if it has begun to apply a list, askForUsers
    // holds its ask instead of sending the old id.
    if (packet->parameterAt(0) == ResendCode) {
        askForUsers();
        m_parts.socket.addGetUserListPacket();
    }
}

void PacketDispatcher::handleUserListPacket(Packet *packet)
{
    m_parts.directory.getPacket(packet, nullptr);
}

void PacketDispatcher::handleGroupListPacket(Packet *packet)
{
    m_parts.directory.getPacket(packet, nullptr);
    m_parts.chat.groupListAnswered();
    // Looked up after the directory has taken the list, which may bring the user's own node. The
    // unique connection keeps a second group list, as after a relogin, from doubling the signal.
    if (PersonNode *own = m_parts.directory.ownNode()) {
        if (PersonData *record = own->personData())
            connect(record, &PersonData::dataChanged, this, &PacketDispatcher::currentUserDataChanged,
                    Qt::UniqueConnection);
    }
    askForUsers();
    m_parts.socket.addMsgOffLineFilePacket();
    m_parts.socket.addGetBrandListPacket();
}

void PacketDispatcher::handleGetUserConfigPacket(Packet *packet)
{
    if (packet->parameterAt(0) != ContactConfig || packet->parameterAt(1) != m_parts.login.userId)
        return;
    const QString text =
        FieldBounds::cut(QString::fromLocal8Bit(Packet::untilNul(packet->body())), FieldBounds::UserConfig).simplified();
    // The last semicolon parts the list from the flag: "u1;u2;0" gives the entries u1 and u2 and
    // the flag 0, with which remindsOf says yes to both.
    const int last = text.lastIndexOf(QLatin1Char(';'));
    if (last < 0) {
        setOnlineReminderList(QStringList{text});
        m_onlineReminderFlag = text.trimmed().toInt();
        return;
    }
    setOnlineReminderList(text.left(last).split(QLatin1Char(';')));
    m_onlineReminderFlag = text.mid(last + 1).trimmed().toInt();
}

void PacketDispatcher::setOnlineReminderList(const QStringList &list)
{
    m_onlineReminderList = list;
    // Both forms are set here together, so they hold the same ids; a duplicate stays in the list
    // and collapses in the set.
    m_onlineReminders = QSet<QString>(list.cbegin(), list.cend());
}

void PacketDispatcher::handleSetUserConfigPacket(Packet *packet)
{
    // The new values are not read from this answer. They are asked for again and arrive through
    // handleGetUserConfigPacket.
    if (packet->parameterAt(0) == ContactConfig && packet->parameterAt(1) == m_parts.login.userId)
        m_parts.socket.addGetUserConfig(ContactConfig);
}
