#include "packetdispatcher.h"

#include "Chat/chatmanager.h"
#include "Data/appsettings.h"
#include "Data/datamanager.h"
#include "Data/persondata.h"
#include "Data/personnode.h"
#include "Data/webapplicationservice.h"
#include "Network/commandroutes.h"
#include "Network/commonsocket.h"
#include "Network/loginvalues.h"
#include "Network/networklog.h"
#include "Network/packet.h"
#include "Network/sessioncontroller.h"

namespace {

const QString ResendCode = QStringLiteral("220");
const QString ContactConfig = QStringLiteral("contact");

} // namespace

PacketDispatcher::PacketDispatcher(const Parts &parts, QObject *parent)
    : QObject(parent)
    , m_parts(parts)
{
    // The sync id names what the rows hold, so it waits until a large list
    // is applied in full.
    if (m_parts.directory) {
        connect(m_parts.directory, &DataManager::userListApplied, this,
                [this](const QString &code, const QString &syncId) {
                    if (code != ResendCode && m_parts.settings)
                        m_parts.settings->setUserSyncID(syncId);
                });
    }
}

void PacketDispatcher::dispatch(Packet *packet, Packet *request)
{
    for (CommandRoutes::Handler handler : CommandRoutes::route(*packet).handlers)
        handle(handler, packet, request);
}

void PacketDispatcher::handle(CommandRoutes::Handler handler, Packet *packet, Packet *request)
{
    using CommandRoutes::Handler;
    switch (handler) {
    case Handler::None:
        break;
    case Handler::Directory:
        m_parts.directory->getPacket(packet, request);
        break;
    case Handler::Chat:
        m_parts.chat->getPacket(packet, request);
        break;
    case Handler::SessionLogin:
        m_parts.session->handleLoginPacket(packet, request);
        break;
    case Handler::SessionStatus:
        m_parts.session->handleChangeStatusPacket(packet);
        break;
    case Handler::SessionElsewhere:
        m_parts.session->handleLoggedInElsewherePacket(packet);
        break;
    case Handler::WebPlugins:
        m_parts.webApplications->handleCmdGetPlugins(packet);
        break;
    case Handler::WebSharedFile:
        m_parts.webApplications->handle0x0332Fpacket(packet);
        break;
    case Handler::UserConfig:
        handleGetUserConfigPacket(packet);
        break;
    case Handler::UserConfigSaved:
        handleSetUserConfigPacket(packet);
        break;
    case Handler::GroupList:
        handleGroupListPacket(packet);
        break;
    case Handler::SyncState:
        handleSyncStatePacket(packet);
        break;
    case Handler::UserList:
        handleUserListPacket(packet);
        break;
    case Handler::AskGroupList:
        m_parts.socket->addGroupListPacket();
        break;
    }
}

void PacketDispatcher::requestFailed(Packet *request)
{
    qCDebug(lcNetwork) << "request" << request->command() << "got no reply";
    m_parts.chat->requestFailed(request);
}

void PacketDispatcher::handleSyncStatePacket(Packet *packet)
{
    // The directory applies a document after those before it, a large one
    // over several turns, and keeps the sync id once the tables hold it.
    m_parts.directory->getPacket(packet, nullptr);
    if (packet->parameterAt(0) == ResendCode) {
        m_parts.socket->addGetOrgUserInfo(m_parts.settings->m_userSyncId);
        m_parts.socket->addGetUserListPacket();
    }
}

void PacketDispatcher::handleUserListPacket(Packet *packet)
{
    m_parts.directory->getPacket(packet, nullptr);
}

void PacketDispatcher::handleGroupListPacket(Packet *packet)
{
    m_parts.directory->getPacket(packet, nullptr);
    if (PersonNode *own = m_parts.directory->ownNode()) {
        if (PersonData *record = own->personData())
            connect(record, &PersonData::dataChanged, this, &PacketDispatcher::currentUserDataChanged,
                    Qt::UniqueConnection);
    }
    m_parts.socket->addGetOrgUserInfo(m_parts.settings->m_userSyncId);
    m_parts.socket->addMsgOffLineFilePacket();
    m_parts.socket->addGetBrandListPacket();
}

void PacketDispatcher::handleGetUserConfigPacket(Packet *packet)
{
    if (packet->parameterAt(0) != ContactConfig || packet->parameterAt(1) != m_parts.login->userId)
        return;
    const QString text = QString::fromLocal8Bit(Packet::untilNul(packet->body())).simplified();
    const int last = text.lastIndexOf(QLatin1Char(';'));
    if (last < 0) {
        m_onlineReminderList = QStringList{text};
        m_onlineReminderFlag = text.trimmed().toInt();
        return;
    }
    m_onlineReminderList = text.left(last).split(QLatin1Char(';'));
    m_onlineReminderFlag = text.mid(last + 1).trimmed().toInt();
}

void PacketDispatcher::handleSetUserConfigPacket(Packet *packet)
{
    if (packet->parameterAt(0) == ContactConfig && packet->parameterAt(1) == m_parts.login->userId)
        m_parts.socket->addGetUserConfig(ContactConfig);
}
