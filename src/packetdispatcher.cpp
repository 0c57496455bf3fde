#include "packetdispatcher.h"

#include "Chat/chatmanager.h"
#include "Data/appsettings.h"
#include "Data/datamanager.h"
#include "Data/persondata.h"
#include "Data/personnode.h"
#include "Data/webapplicationservice.h"
#include "Network/command.h"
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
    auto data = [&] { m_parts.directory->getPacket(packet, request); };
    auto chat = [&] { m_parts.chat->getPacket(packet, request); };

    switch (Command(packet->command())) {
    case Command::Login:
        m_parts.session->handleLoginPacket(packet, request);
        break;
    case Command::GetUserConfig:
        handleGetUserConfigPacket(packet);
        break;
    case Command::SetUserConfig:
        handleSetUserConfigPacket(packet);
        break;
    case Command::GetPlugins:
        m_parts.webApplications->handleCmdGetPlugins(packet);
        break;
    case Command::GroupList:
        handleGroupListPacket(packet);
        break;
    case Command::GroupCreate:
        data();
        chat();
        break;
    case Command::ContactList:
        data();
        m_parts.socket->addGroupListPacket();
        break;
    case Command::FriendAnswer:
    case Command::Verification:
        chat();
        data();
        break;
    case Command::ChangeStatus:
        m_parts.session->handleChangeStatusPacket(packet);
        break;
    case Command::GroupEvent:
        if (packet->parameterAt(0) == QLatin1String("EGF")) {
            chat();
            data();
        } else {
            data();
            chat();
        }
        break;
    case Command::LoggedInElsewhere:
        m_parts.session->handleLoggedInElsewherePacket(packet);
        break;
    case Command::SyncState:
        handleSyncStatePacket(packet);
        break;
    case Command::UserList:
        handleUserListPacket(packet);
        break;
    case Command::SharedFile:
        m_parts.webApplications->handle0x0332Fpacket(packet);
        chat();
        break;
    case Command::GroupSetOwner:
        data();
        chat();
        break;
    case Command::GetFaces:
    case Command::CreateFace:
    case Command::DeleteFace:
    case Command::GroupMembers:
    case Command::GroupInvite:
    case Command::GroupRemove:
    case Command::GroupSend:
    case Command::GroupFetch:
    case Command::GroupCard:
    case Command::MessageSend:
    case Command::MessageFetch:
    case Command::BulkSend:
    case Command::BulkReaders:
    case Command::FavouriteAdd:
    case Command::FavouriteList:
    case Command::FavouriteDelete:
    case Command::Withdraw:
    case Command::MessageNotice:
    case Command::ReadReceipt:
    case Command::GroupMessageNotice:
    case Command::PeerTyping:
    case Command::ReadElsewhere:
    case Command::GroupReadElsewhere:
    case Command::WithdrawalNotice:
        chat();
        break;
    case Command::GetOrganization:
    case Command::GetOrganizationUsers:
    case Command::GetUserInfo:
    case Command::SetUserInfo:
    case Command::ChangePassword:
    case Command::GetBrands:
    case Command::GroupExit:
    case Command::GroupRename:
    case Command::GroupDelete:
    case Command::GroupInfo:
    case Command::GroupSetManagers:
    case Command::GroupSetNotice:
    case Command::GroupNotice:
    case Command::ContactAdd:
    case Command::ContactRemove:
    case Command::CategoryCreate:
    case Command::CategoryRename:
    case Command::CategoryDelete:
    case Command::ContactMove:
    case Command::ContactRemoveNamed:
    case Command::OfflineFiles:
    case Command::MessageMarkRead:
    case Command::MessageAcknowledge:
    case Command::PresenceChanged:
    case Command::UserModified:
    case Command::PresenceDocument:
    case Command::ServerNotice:
        data();
        break;
    default:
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
