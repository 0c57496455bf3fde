#include "datamanager.h"

#include "appsettings.h"
#include "boundedxml.h"
#include "contactpackets.h"
#include "Data/Store/datalog.h"
#include "grouppackets.h"
#include "organizationmanager.h"
#include "orgsyncloader.h"
#include "persondata.h"
#include "personnode.h"
#include "profilereader.h"
#include "recentmanager.h"
#include "userlistloader.h"
#include "Network/commandroutes.h"
#include "Network/commonsocket.h"
#include "Network/groupkind.h"
#include "Network/loginvalues.h"
#include "Network/packet.h"

#include <QDomDocument>
#include <QDomElement>

// What the directory's commands from the server do: each routed to its
// handler, the user-list and profile documents read into the records.

namespace {

// A property as text: UTF-8 up to the first NUL byte.
QString propertyText(const Packet *packet, const char *key)
{
    return QString::fromUtf8(Packet::untilNul(packet->property(QLatin1String(key))));
}

QDomElement documentElement(const QByteArray &body)
{
    QDomDocument document;
    BoundedXml::setContent(document, body, lcData());
    return document.documentElement();
}

} // namespace

// --- packet routing ------------------------------------------------------

template <auto Handler>
void DataManager::toGroups(DataManager &directory, Packet *packet, Packet *request)
{
    CommandRoutes::call<Handler>(*directory.m_groupPackets, packet, request);
}

template <auto Handler>
void DataManager::toContacts(DataManager &directory, Packet *packet, Packet *request)
{
    CommandRoutes::call<Handler>(*directory.m_contactPackets, packet, request);
}

void DataManager::getPacket(Packet *packet, Packet *request)
{
    if (!packet)
        return;
#define ROUTE(command, first, arrival, handler, then) {Command::command, first, {handler, then}},
#define DIRECTORY(function) &CommandRoutes::call<&DataManager::function>
#define GROUPS(function) &DataManager::toGroups<&GroupPackets::function>
#define CONTACTS(function) &DataManager::toContacts<&ContactPackets::function>
#define BEHIND(handler) handler
#define SESSION(function) nullptr
#define WEB(function) nullptr
#define CHAT(function) nullptr
#define DISPATCHER(function) nullptr
#define NOBODY nullptr
    static constexpr CommandRoutes::Targets<DataManager> Routes[] = {VEL_COMMAND_ROUTES(ROUTE)};
#include "Network/commandroutesdone.h"
    CommandRoutes::deliver(Routes, *this, packet, request);
}

void DataManager::handleOwnLogin(Packet *packet)
{
    resetOwnNode(packet->parameterAt(0), m_loginValues.displayName);
    // The organisation of the last run shows before the server answers.
    m_organizationManager->loadSQL(OrganizationManager::Loading::InSlices);
    // So does the conversation list; group conversations take their
    // stored groups until the group list comes.
    m_recentManager->readSettings();
}

void DataManager::handleOrgSync(Packet *packet)
{
    m_orgSync->load(packet->document(), packet->parameterAt(0).toInt(), packet->parameterAt(1));
    // A user list's rows go after the organisation's, as they always did.
    m_userLists->setHeld(m_orgSync->isBusy());
}

void DataManager::onOrgDocumentDone(bool applied, bool document, int mode, const QString &syncId)
{
    // The sync id names what the tables hold: a document that was not
    // applied (or not in full) is asked for again with the old one. One
    // applied names the tables even without an id; the next login then asks
    // for all of it.
    const bool changed = document && (mode == OrganizationManager::FullDocument
                                      || mode == OrganizationManager::IncrementalDocument);
    if (applied && (changed || !syncId.isEmpty()))
        m_settings.setOrgSyncID(syncId);
    if (!m_orgSync->isBusy())
        m_userLists->setHeld(false);
}

void DataManager::handleGetUserInfoPacket(Packet *packet, Packet *request)
{
    Q_UNUSED(request)
    const QByteArray document = packet->document();
    if (document.isEmpty())
        return;
    const QString id = packet->parameterAt(0);
    parseElementForGetUserInfo(documentElement(document), id);
    m_userLists->supersede(id, [this, document, id] { parseElementForGetUserInfo(documentElement(document), id); });
}

void DataManager::handle0x0330Packet(Packet *packet)
{
    m_userLists->load(packet->document(), {packet->parameterAt(0), packet->parameterAt(2)});
}

void DataManager::handleOrgSetORGUserInfoPacket(Packet *packet)
{
    applyProfileItems(packet->parameterAt(0), packet->document(), true, false);
}

void DataManager::handleUserModify(Packet *packet)
{
    applyProfileItems(packet->parameterAt(0), packet->document(), false, true);
}

void DataManager::applyProfileItems(const QString &id, const QByteArray &document, bool viewRule, bool withPicture)
{
    m_profiles->applyItems(id, document, viewRule, withPicture);
    // Also when the user has no record yet: a list still being applied may
    // bring it.
    m_userLists->supersede(id, [this, id, document, viewRule, withPicture] {
        m_profiles->applyItems(id, document, viewRule, withPicture);
    });
}

void DataManager::handleGroupCreatePacket(Packet *packet, Packet *request)
{
    // A refusal carries its error code where a reply has the kind: the kind
    // is the request's.
    const int kind = (request ? request : packet)->parameterAt(0).toInt();
    const QString groupId = packet->parameterAt(2);
    const bool created = packet->errorFlag() == 0 && !groupId.isEmpty();
    QString error;
    if (created) {
        const PersonData *own = m_ownNode ? m_ownNode->personData() : nullptr;
        m_groups->addGroup(groupId, packet->parameterAt(1), packet->parameterAt(3),
                           own ? own->id() : QString(),
                           m_loginValues.siteId,
                           own ? own->name() : QString(), propertyText(packet, "desc"), kind);
    } else {
        error = CommonSocket::getErrorString(packet->errorFlag() != 0 ? packet->parameterAt(0).toInt() : 0);
        qCWarning(lcData) << "group creation refused:" << error;
    }
    if (kind == GroupKind::Group || kind == GroupKind::Team)
        emit sgnCreateGroupFinished(request, created, error);
    else if (kind == GroupKind::Discussion)
        emit sgnCreateDiscussionFinished(request, created, error);
}

void DataManager::handleGetGroupInfoPacket(Packet *packet)
{
    m_groupPackets->handleInfo(packet);
}

void DataManager::handleGetGroupNoticePacket(Packet *packet)
{
    m_groupPackets->handleNotice(packet);
}

void DataManager::handle0x0323Packet(Packet *packet)
{
    m_groupPackets->handleEvent(packet);
}

void DataManager::handleInviteResult(Packet *packet)
{
    m_contactPackets->handleInviteResult(packet);
}

void DataManager::handleFriendVerifyPacket(Packet *packet)
{
    m_contactPackets->handleFriendVerify(packet);
}

// --- user-list and profile documents -------------------------------------

QString DataManager::birthdayText(const QString &microseconds)
{
    return ProfileReader::birthdayText(microseconds);
}

void DataManager::parseElementForGetUserInfo(const QDomElement &root, const QString &id)
{
    m_profiles->readProfile(root, id);
}
