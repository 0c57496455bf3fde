#include "datamanager.h"

#include "appsettings.h"
#include "boundedname.h"
#include "contactpackets.h"
#include "contactsmanager.h"
#include "Data/Store/datalog.h"
#include "grouppackets.h"
#include "Data/Store/localdatabase.h"
#include "organizationmanager.h"
#include "orgsyncloader.h"
#include "orgdepnode.h"
#include "persondata.h"
#include "Data/Store/personrowstore.h"
#include "personsearchindex.h"
#include "personnode.h"
#include "picturedecodeservice.h"
#include "picturedecoder.h"
#include "presencetracker.h"
#include "profilereader.h"
#include "userlistloader.h"
#include "recentmanager.h"
#include "rolerules.h"
#include "Data/Store/schema.h"
#include "Data/Store/userdatabase.h"
#include "webapplicationservice.h"
#include "Network/commonsocket.h"
#include "Network/loginvalues.h"
#include "Network/packet.h"
#include "Network/privatefiles.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QNetworkAccessManager>
#include <QUrl>

#include <algorithm>
#include <iterator>

namespace {

// Whether the ';'-joined list ends with this department.
bool endsWithDepartment(const QString &entry, const QString &departmentId)
{
    if (!entry.endsWith(departmentId))
        return false;
    const int before = entry.size() - departmentId.size() - 1;
    return before < 0 || entry.at(before) == QLatin1Char(';');
}

} // namespace

DataManager::DataManager(AvatarPainter &icons, AppSettings &settings, const LoginValues &login, CommonSocket &socket,
                         QNetworkAccessManager &network, WebApplicationService &webApplications,
                         ReminderCheck onlineReminderCheck,
                         const std::function<GroupSide(QObject *)> &makeGroups, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_loginValues(login)
    , m_socket(socket)
    , m_network(network)
    , m_webApplications(webApplications)
    , m_icons(icons)
    , m_database(std::make_unique<UserDatabase>())
    , m_personSearch(std::make_unique<PersonSearchIndex>(*m_database))
    , m_presence(new PresenceTracker(this))
    , m_avatars(new AvatarCache(network, this))
    , m_pictures(new PictureDecodeService(this))
    , m_profiles(std::make_unique<ProfileReader>(this))
{
    connect(m_database.get(), &UserDatabase::writeFailed, this, &DataManager::onStorageFailure);
    m_presence->setReminderCheck(std::move(onlineReminderCheck));
    connect(m_presence, &PresenceTracker::onlineReminder, this, &DataManager::onlineReminder);
    connect(m_avatars, &AvatarCache::fetched, this, &DataManager::onAvatarFetched);
    m_userLists = new UserListLoader(this, m_profiles.get(), this);
    connect(m_userLists, &UserListLoader::finished, this, [this](const QStringList &tag) {
        emit userListApplied(tag.value(0), tag.value(1));
    });
    m_organizationManager = std::make_unique<OrganizationManager>(this);
    m_orgSync = new OrgSyncLoader(m_organizationManager.get(), this);
    connect(m_orgSync, &OrgSyncLoader::finished, this, &DataManager::onOrgDocumentDone);
    m_contactsManager = std::make_unique<ContactsManager>(this);
    m_recentManager = std::make_unique<RecentManager>(this);
    connect(&m_webApplications, &WebApplicationService::pluginImageChanged, m_recentManager.get(),
            &RecentManager::onPluginImageChange);
    connect(&m_webApplications, &WebApplicationService::pluginListChanged, m_recentManager.get(),
            &RecentManager::onApplicationsListed);
    if (makeGroups) {
        const GroupSide side = makeGroups(this);
        m_groups.reset(side.registry);
        m_groupManager = side.manager;
    } else {
        m_groups = std::make_unique<GroupRegistry>();
    }
    m_groupPackets = std::make_unique<GroupPackets>(m_groups.get(), m_recentManager.get(), m_socket);
    m_contactPackets = std::make_unique<ContactPackets>(m_contactsManager.get());
}

// The managers, holders and records go with their members, in the order
// the declarations give; the user's file closes last (~UserDatabase), which
// also lets a later manager register the connection afresh. A record still
// shown by nodes that outlive the manager (a page's own list) stays theirs.
DataManager::~DataManager()
{
    // Rows of a document in the tree but not yet written are taken from its
    // departments, which go with the organisation.
    m_orgSync->finishNow();
    // Rows of a list still being applied would go nowhere.
    m_userLists->cancel();
}

bool DataManager::hasOnlineReminderCheck() const
{
    return m_presence->hasReminderCheck();
}

bool DataManager::isApplyingUserLists() const
{
    return m_userLists->isBusy();
}

QString DataManager::webServer() const
{
    return m_loginValues.webServer;
}

bool DataManager::isOwnUser(const QString &userId) const
{
    return userId == (m_ownNode ? m_ownNode->id() : ownUserId());
}

QString DataManager::ownUserId() const
{
    return m_loginValues.userId;
}

QString DataManager::siteFolder() const
{
    return QStringLiteral("%1/%2").arg(m_settings.dataPath(), m_loginValues.siteId);
}

void DataManager::buildFolders()
{
    const QString site = siteFolder();
    m_userFolder = QStringLiteral("%1/User/%2").arg(site, m_loginValues.accountKey);
    m_avatarPath = QStringLiteral("%1/UserHead").arg(site);
    m_appImagePath = QStringLiteral("%1/PluginImage").arg(site);
    m_brandImagePath = QStringLiteral("%1/BrandImage").arg(site);
    m_avatars->setFolder(m_avatarPath);
    PrivateFiles::makeFolder(m_avatarPath);
    PrivateFiles::makeFolder(m_appImagePath);
    PrivateFiles::makeFolder(m_brandImagePath);
    PrivateFiles::makeFolder(m_userFolder);
    PrivateFiles::tightenLater(site);
}

void DataManager::openDatabase()
{
    // Without a data folder the user folder would land at the file-system root.
    if (m_loginValues.siteId.isEmpty() || m_settings.dataPath().isEmpty())
        return;
    buildFolders();
    closeDatabase();
    if (!openUserFile())
        return;
    // A new, emptied or replaced file holds no organisation: the stored sync
    // ids would only ask for changes to it.
    if (!m_database->database().tables().contains(QStringLiteral("vel_Org")))
        restartSync(false);
    createTables();
}

bool DataManager::openUserFile()
{
    const QString path = QStringLiteral("%1/data.db").arg(m_userFolder);
    const LocalDatabase::Result opened = m_database->open(path);
    if (opened.state == LocalDatabase::State::Unavailable) {
        // Nothing can be read either: this session downloads everything, and
        // the next start, with the file usable again, does the same.
        restartSync(true);
        if (m_unavailableReported != path) {
            m_unavailableReported = path;
            emit storageProblem(tr("Your local data file %1 cannot be opened or written (%2), so nothing of "
                                   "this session will be kept on this computer.")
                                    .arg(QDir::toNativeSeparators(path), opened.reason));
        }
        return false;
    }
    m_unavailableReported.clear();
    if (opened.state == LocalDatabase::State::Recovered) {
        emit storageProblem(tr("Your local data file was damaged, so it was kept as %1 and a new one is being "
                               "filled from the server.")
                                .arg(QDir::toNativeSeparators(opened.movedTo)));
    }
    return true;
}

void DataManager::restartSync(bool keepHeld)
{
    m_settings.clearSyncIds();
    if (keepHeld)
        m_settings.holdSyncIds();
}

void DataManager::onStorageFailure(const QString &message)
{
    // What the file lacks now must come again at the next start.
    m_settings.holdSyncIds();
    emit storageProblem(tr("Changes could not be saved to your local data file (%1); they stay until the "
                           "client quits and are downloaded again at the next start.")
                            .arg(message));
}

void DataManager::createTables()
{
    Schema::userDatabase().upgrade(m_database->database());
}

bool DataManager::reOpenDatabase()
{
    buildFolders();
    closeDatabase();
    return openUserFile();
}

void DataManager::closeDatabase()
{
    // The members still to read are this file's.
    m_organizationManager->finishLoading();
    m_orgSync->finishNow();
    // Rows of a list still being applied would go to the next file.
    m_userLists->cancel();
    m_signedPersons.clear();
    m_database->close();
}

bool DataManager::isDatabaseOpen() const
{
    return m_database->isOpen();
}

bool DataManager::dbtransaction()
{
    return m_database->transaction();
}

bool DataManager::dbcommit()
{
    return m_database->commit();
}

void DataManager::batchWrites()
{
    m_database->batchWrites();
}

void DataManager::commitWrites()
{
    m_database->commitWrites();
}

bool DataManager::isBatchOpen() const
{
    return m_database->isBatchOpen();
}

void DataManager::resetOwnNode(const QString &userId, const QString &displayName)
{
    m_ownNode.reset();
    // The new record loads its row, so the database must be open first.
    if (!m_database->isOpen())
        openDatabase();
    m_ownNode = std::make_unique<PersonNode>(userId, nullptr, *this);
    m_ownNode->personData()->setName(displayName);
}

std::shared_ptr<PersonData> DataManager::share(PersonData *record)
{
    // The record leaves the registry as it goes, unless a newer one took
    // its id meanwhile.
    const QPointer<DataManager> registry(this);
    return std::shared_ptr<PersonData>(record, [registry](PersonData *gone) {
        if (registry) {
            const auto it = registry->m_persons.find(gone->id());
            if (it != registry->m_persons.end() && it.value() == gone) {
                registry->m_persons.erase(it);
                // The presence stays for the user's next record (a list shown
                // again makes one): nobody asks for it a second time.
                const int code = PersonData::wireOf(gone->desktopState()) * 10
                    + PersonData::wireOf(gone->otherState());
                if (code != 0)
                    registry->setPresenceCode(gone->id(), code);
            }
        }
        delete gone;
    });
}

void DataManager::AddPersonData(const QString &id, PersonData *data)
{
    if (m_persons.value(id, nullptr) == data)
        return;
    m_persons.insert(id, data);
    // A replaced record nothing shows goes now; nodes showing it keep it.
    if (data->weak_from_this().expired()) {
        // Kept here until a node takes it, and freed with the manager's
        // members. Not a child of the manager: taking one of hundreds of
        // thousands out of its children again costs a walk over all of them.
        m_unshown.insert(id, share(data));
    } else {
        m_unshown.remove(id);
    }
}

std::shared_ptr<PersonData> DataManager::shareRecord(const QString &id, const std::function<PersonData *()> &make)
{
    if (PersonData *registered = findPersonData(id)) {
        std::shared_ptr<PersonData> record = registered->shared_from_this();
        // From now on the nodes keep it, also past this manager.
        if (m_unshown.remove(id) && record->parent() == this)
            record->setParent(nullptr);
        return record;
    }
    std::shared_ptr<PersonData> record = share(make());
    m_persons.insert(id, record.get());
    return record;
}

PersonData *DataManager::findPersonData(const QString &id) const
{
    return m_persons.value(id, nullptr);
}

PersonData *DataManager::bareRecord(const QString &id)
{
    if (PersonData *record = findPersonData(id))
        return record;
    auto *record = new PersonData(id, this, nullptr);
    AddPersonData(id, record);
    return record;
}

PersonData *DataManager::getPersonData(const QString &id)
{
    if (PersonData *record = findPersonData(id))
        return record;

    const QString first = firstDepartmentOf(id);
    if (!first.isEmpty() && m_organizationManager) {
        if (OrgDepNode *department = m_organizationManager->departmentNode(first)) {
            if (PersonData *record = department->loadPerson(id))
                return record;
        }
    }

    // A node without a model keeps the record registered until the profile
    // reply fills it in, so a second lookup neither creates nor asks again.
    std::unique_ptr<PersonNode> &holder = m_holders[id];
    holder = std::make_unique<PersonNode>(id, nullptr, *this);
    m_socket.addGetUserInfoPacket(id);
    return holder->personData();
}

void DataManager::getOnlineInfo(const QString &departmentId, const QStringList &userIds)
{
    for (const QString &userId : userIds) {
        QString &entry = m_departmentMap[userId];
        if (entry.isEmpty()) {
            entry = departmentId;
            continue;
        }
        // Each department once. A report starts from a cleared map and visits
        // each department once, so a repeat can only be this department's own
        // last entry: splitting the whole list per membership cost seconds for
        // people in hundreds of departments.
        if (!endsWithDepartment(entry, departmentId))
            entry += QLatin1Char(';') + departmentId;
    }
}

void DataManager::clearDepartmentMap()
{
    m_departmentMap.clear();
}

QString DataManager::firstDepartmentOf(const QString &userId) const
{
    const QString entry = m_departmentMap.value(userId);
    return entry.left(entry.indexOf(QLatin1Char(';')));
}

QStringList DataManager::departmentsOf(const QString &userId) const
{
    const QString entry = m_departmentMap.value(userId);
    if (entry.isEmpty())
        return QStringList();
    return entry.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

void DataManager::loadPersonInOrg(const QString &id)
{
    const QString first = firstDepartmentOf(id);
    if (first.isEmpty() || !m_organizationManager)
        return;
    if (OrgDepNode *department = m_organizationManager->departmentNode(first))
        department->loadPerson(id);
}

QString DataManager::getOrgName(const QString &id) const
{
    const QString first = firstDepartmentOf(id);
    if (first.isEmpty() || !m_organizationManager)
        return QString();
    const OrgDepNode *department = m_organizationManager->departmentNode(first);
    return department ? department->name() : QString();
}

void DataManager::signPersonName(const QString &id, const QString &name, const QString &ssid)
{
    // Every received message signs its sender; a sender seen once on this
    // connection has its row (rows of persons are never deleted).
    if (m_signedPersons.contains(id))
        return;
    if (PersonRowStore(*m_database).sign(id, BoundedName::name(name), ssid))
        m_signedPersons.insert(id);
}

void DataManager::signPersonNames(const QVector<PersonRowStore::Signature> &persons)
{
    QVector<PersonRowStore::Signature> fresh;
    QSet<QString> seen;
    for (const PersonRowStore::Signature &person : persons) {
        if (m_signedPersons.contains(person.id) || seen.contains(person.id))
            continue;
        seen.insert(person.id);
        fresh.append({person.id, BoundedName::name(person.name), person.ssid});
    }
    if (!fresh.isEmpty() && PersonRowStore(*m_database).signMany(fresh))
        m_signedPersons.unite(seen);
}

void DataManager::setPresenceCode(const QString &id, int code)
{
    m_presence->setPresenceCode(id, code);
}

bool DataManager::takePresenceCode(const QString &id, int *code)
{
    return m_presence->takePresenceCode(id, code);
}

bool DataManager::presenceCode(const QString &id, int *code) const
{
    return m_presence->presenceCode(id, code);
}

// --- presence ------------------------------------------------------------

void DataManager::addOnlineCheck(const QStringList &ids)
{
    m_presence->addOnlineCheck(ids);
}

void DataManager::doOnlineCheckMission()
{
    m_presence->doOnlineCheckMission();
}

bool DataManager::isOnlineCheckRunning() const
{
    return m_presence->isOnlineCheckRunning();
}

void DataManager::offLineAllPerson()
{
    m_presence->offLineAllPerson();
}

void DataManager::queueMembersPresence()
{
    m_presence->queueMembersPresence();
}

bool DataManager::isPresenceAsked(const QString &id) const
{
    return m_presence->isPresenceAsked(id);
}

void DataManager::setOwnPresence(int wireState)
{
    m_presence->setOwnPresence(wireState);
}

void DataManager::reloadPersonsState()
{
    m_presence->reloadPersonsState();
}

void DataManager::handleOnLineStatePacket(Packet *packet)
{
    m_presence->handleDocument(packet);
}

void DataManager::handle0x0322Packet(Packet *packet)
{
    m_presence->handleNotice(packet);
}

// --- avatars -------------------------------------------------------------

QUrl DataManager::pictureUrl(const QString &path) const
{
    return AvatarCache::pictureUrl(webServer(), path);
}

bool DataManager::updatePixmap(PersonData *record, const QString &path, bool useCache)
{
    if (!record)
        return !path.isEmpty();
    const QByteArray cached = useCache ? m_avatars->cached(path) : QByteArray();
    if (!cached.isEmpty()) {
        // A copy that is no picture, or too large a one, is fetched again.
        decodeAvatar(record->id(), cached, [this, path](PersonData *shown, const QImage &image) {
            if (image.isNull()) {
                fetchAvatar(shown, path);
                return;
            }
            showOrDefer(shown, image, path);
            shown->updateData({Qt::DecorationRole});
        });
        return true;
    }
    if (path.isEmpty())
        return false;
    fetchAvatar(record, path);
    return true;
}

void DataManager::fetchAvatar(PersonData *record, const QString &path)
{
    const QUrl url = pictureUrl(path);
    if (!url.isEmpty())
        m_avatars->fetch(record->id(), url);
}

void DataManager::decodeAvatar(const QString &userId, const QByteArray &bytes,
                               const std::function<void(PersonData *, const QImage &)> &then)
{
    const quint64 turn = ++m_avatarTurns[userId];
    // A newer picture of the same person replaces one still waiting: a
    // server that changes a picture a thousand times costs one decode.
    PictureDecodeService::Options options;
    options.key = QStringLiteral("avatar:") + userId;
    options.maxPixels = FieldBounds::AvatarPixels;
    m_pictures->decodeData(
        bytes, PictureDecoder::avatarBounds(), this,
        [this, userId, turn, then](const QImage &image) {
            if (m_avatarTurns.value(userId) != turn)
                return;
            m_avatarTurns.remove(userId);
            if (PersonData *record = findPersonData(userId))
                then(record, image);
        },
        options);
}

void DataManager::keepChosenPicture(PersonData *record, const QString &head, const QImage &picture)
{
    if (!record || picture.isNull())
        return;
    if (!head.isEmpty()) {
        QByteArray png;
        QBuffer buffer(&png);
        if (buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "PNG"))
            m_avatars->store(head, png);
    }
    const QString id = record->id();
    // A picture still being decoded is older than this one.
    m_avatarTurns.remove(id);
    auto show = [this, id, head, picture] {
        PersonData *shown = findPersonData(id);
        if (!shown)
            return;
        if (!head.isEmpty())
            shown->setDatas(PersonData::HeadField, {{PersonData::HeadField, head}});
        shown->setImage(picture);
        shown->updateData({Qt::DecorationRole});
    };
    show();
    // A user list still being applied was made before the change: its row
    // must not bring back the old picture, in the view or the stored row.
    m_userLists->supersede(id, show);
}

void DataManager::onAvatarFetched(const QString &userId, const QByteArray &bytes)
{
    if (!findPersonData(userId))
        return;
    decodeAvatar(userId, bytes, [this, bytes](PersonData *record, const QImage &image) {
        // A picture past the pixel cap is neither shown nor stored.
        if (image.isNull())
            return;
        const QString head = record->getDatas(PersonData::HeadField).value(PersonData::HeadField).toString();
        m_avatars->store(head, bytes);
        showOrDefer(record, image, head);
        record->updateData({Qt::DecorationRole});
    });
}

void DataManager::showOrDefer(PersonData *record, const QImage &image, const QString &head)
{
    // A first login brings the pictures of thousands of users no list
    // shows: they stay in the cache until a row asks for them.
    if (record->nodes().isEmpty() && !head.isEmpty()
        && QFileInfo::exists(AvatarCache::cacheFilePath(m_avatarPath, head)))
        record->deferAvatar(head);
    else
        record->setImage(image);
}

void DataManager::onReplyFinished()
{
    if (QObject *reply = sender())
        reply->deleteLater();
}

// --- role rules ----------------------------------------------------------

RoleRules DataManager::roleRules() const
{
    RoleRules rules;
    std::copy(std::begin(m_profileView), std::end(m_profileView), rules.profileView);
    std::copy(std::begin(m_profileEdit), std::end(m_profileEdit), rules.profileEdit);
    rules.fileSendDisabled = m_fileSendDisabled;
    rules.attachSizeLimit = m_attachSizeLimit;
    rules.batchPersonLimit = m_batchPersonLimit;
    return rules;
}

void DataManager::setRoleRules(const RoleRules &rules)
{
    std::copy(std::begin(rules.profileView), std::end(rules.profileView), m_profileView);
    std::copy(std::begin(rules.profileEdit), std::end(rules.profileEdit), m_profileEdit);
    m_fileSendDisabled = rules.fileSendDisabled;
    m_attachSizeLimit = rules.attachSizeLimit;
    m_batchPersonLimit = rules.batchPersonLimit;
}

void DataManager::parseRoleaceXml(const QString &xml)
{
    RoleRules rules = roleRules();
    rules.parse(xml);
    setRoleRules(rules);
}

void DataManager::parseProfileRole(int type, int mask, int mode)
{
    RoleRules rules = roleRules();
    rules.applyProfileRole(type, mask, mode);
    setRoleRules(rules);
}

void DataManager::setProfileValue(int type, bool flag1, bool flag2, bool flag3, bool flag4)
{
    RoleRules rules = roleRules();
    rules.setProfileValue(type, flag1, flag2, flag3, flag4);
    setRoleRules(rules);
}
