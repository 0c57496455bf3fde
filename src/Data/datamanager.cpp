#include "datamanager.h"

#include "appsettings.h"
#include "basemodel.h"
#include "contactsmanager.h"
#include "groupdata.h"
#include "localdatabase.h"
#include "organizationmanager.h"
#include "orgdepnode.h"
#include "persondata.h"
#include "personnode.h"
#include "privatefiles.h"
#include "recentmanager.h"
#include "userdatabase.h"
#include "webapplicationservice.h"
#include "Group/groupmanager.h"
#include "Network/cdataencrypt.h"
#include "Network/commonsocket.h"
#include "Network/loginvalues.h"
#include "Network/packet.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QImage>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimerEvent>
#include <QUrl>


DataManager *DataManager::s_instance = nullptr;

namespace {

const char *const directoryTables[] = {
    "CREATE TABLE IF NOT EXISTS vel_User ("
    "User_ID varchar(50) COLLATE NOCASE PRIMARY KEY, Name varchar(255), SSID varchar(50), "
    "Position varchar(255), Tel varchar(50), Short_Number varchar(50), Address varchar(255), "
    "Mobile varchar(50), Email varchar(255), Head varchar(255), \"DESC\" varchar(255), "
    "Birthday datetime, Full_Spell varchar(50), Simple_Spell varchar(50), Sex int, "
    "Account_state int, brandid varchar(255))",
    // Fails harmlessly once the index exists.
    "CREATE UNIQUE INDEX PK_vel_User_1 ON vel_User (User_ID)",
    "CREATE TABLE IF NOT EXISTS vel_Org ("
    "Org_ID varchar(50) COLLATE NOCASE PRIMARY KEY, Name varchar(255), Head varchar(255), "
    "Parent_ID varchar(50), \"DESC\" varchar(255), Type int, Item_Index int, "
    "Simple_Spell varchar(50))",
    "CREATE TABLE IF NOT EXISTS vel_User_Relation ("
    "Parent_ID varchar(50) COLLATE NOCASE, Child_ID varchar(50), Item_Index int)",
    "CREATE TABLE IF NOT EXISTS vel_GroupShare ("
    "File_Web_ID varchar(50), Group_ID varchar(50), Group_SSID varchar(50), "
    "Local_Path varchar(255))",
};

// The fields one profile document changes, given to the record in one step.
struct ProfileChanges
{
    int mask = 0;
    QMap<int, QString> values;
    QVector<int> roles;

    void setField(int bit, const QString &value)
    {
        values.insert(bit, value);
        mask |= bit;
    }
    // A detail of the profile; bit 0 (not shown) is skipped.
    void setDetail(int bit, const QString &value)
    {
        if (bit == 0)
            return;
        setField(bit, value);
        roles << DetailsChangedRole;
    }
    void applyTo(PersonData *record) const
    {
        if (mask != 0)
            record->setDatas(mask, values);
        record->updateData(roles);
    }
};

} // namespace

DataManager::DataManager(QObject *parent)
    : QObject(parent)
    , m_database(std::make_unique<UserDatabase>())
{
    s_instance = this;
    connect(m_database.get(), &UserDatabase::writeFailed, this, &DataManager::onStorageFailure);
    m_organizationManager = new OrganizationManager(this);
    m_contactsManager = new ContactsManager(this);
    m_recentManager = new RecentManager(this);
    m_groupManager = new GroupManager(this);
}

DataManager::~DataManager()
{
    delete m_ownNode;
    m_ownNode = nullptr;
    delete m_organizationManager;
    m_organizationManager = nullptr;
    delete m_contactsManager;
    m_contactsManager = nullptr;
    delete m_recentManager;
    m_recentManager = nullptr;
    delete m_groupManager;
    m_groupManager = nullptr;

    const QMap<QString, PersonNode *> holders = m_holders;
    m_holders.clear();
    qDeleteAll(holders);

    // Only records that no node showed are left.
    const QMap<QString, PersonData *> persons = m_persons;
    m_persons.clear();
    qDeleteAll(persons);

    closeDatabase();
    // Let a later manager register the default connection afresh.
    m_database.reset();
    if (s_instance == this)
        s_instance = nullptr;
}

DataManager *DataManager::instance()
{
    return s_instance;
}

void DataManager::setAppSettings(AppSettings *settings)
{
    m_settings = settings;
}

void DataManager::setLoginValues(const LoginValues *values)
{
    m_loginValues = values;
}

void DataManager::setSocket(CommonSocket *socket)
{
    m_socket = socket;
}

void DataManager::setNetworkAccessManager(QNetworkAccessManager *manager)
{
    m_network = manager;
}

QNetworkAccessManager *DataManager::networkAccessManager()
{
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    return m_network;
}

void DataManager::setWebApplications(WebApplicationService *service)
{
    if (m_webApplications)
        m_webApplications->disconnect(m_recentManager);
    m_webApplications = service;
    if (service) {
        connect(service, &WebApplicationService::pluginImageChanged, m_recentManager,
                &RecentManager::onPluginImageChange);
    }
}

WebApplicationService *DataManager::webApplications() const
{
    return m_webApplications;
}

void DataManager::setOnlineReminderCheck(std::function<bool(const QString &)> check)
{
    m_reminderCheck = std::move(check);
}

QString DataManager::webServer() const
{
    return m_loginValues ? m_loginValues->webServer : QString();
}

bool DataManager::isOwnUser(const QString &userId) const
{
    return userId == (m_ownNode ? m_ownNode->id() : ownUserId());
}

QString DataManager::ownUserId() const
{
    return m_loginValues ? m_loginValues->userId : QString();
}

QString DataManager::siteFolder() const
{
    const QString dataPath = m_settings ? m_settings->dataPath() : QString();
    const QString siteId = m_loginValues ? m_loginValues->siteId : QString();
    return QStringLiteral("%1/%2").arg(dataPath, siteId);
}

void DataManager::buildFolders()
{
    const QString site = siteFolder();
    const QString accountKey = m_loginValues ? m_loginValues->accountKey : QString();
    m_userFolder = QStringLiteral("%1/User/%2").arg(site, accountKey);
    m_avatarPath = QStringLiteral("%1/UserHead").arg(site);
    m_appImagePath = QStringLiteral("%1/PluginImage").arg(site);
    m_brandImagePath = QStringLiteral("%1/BrandImage").arg(site);
    PrivateFiles::makeFolder(m_avatarPath);
    PrivateFiles::makeFolder(m_appImagePath);
    PrivateFiles::makeFolder(m_brandImagePath);
    PrivateFiles::makeFolder(m_userFolder);
    PrivateFiles::tighten(site);
}

void DataManager::openDatabase()
{
    // Without a data folder the user folder would land at the file-system root.
    if (!m_loginValues || m_loginValues->siteId.isEmpty() || !m_settings
        || m_settings->dataPath().isEmpty())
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
    if (!m_settings)
        return;
    m_settings->setOrgSyncID(QString());
    m_settings->setUserSyncID(QString());
    if (keepHeld)
        m_settings->holdSyncIds();
}

void DataManager::onStorageFailure(const QString &message)
{
    // What the file lacks now must come again at the next start.
    if (m_settings)
        m_settings->holdSyncIds();
    emit storageProblem(tr("Changes could not be saved to your local data file (%1); they stay until the "
                           "client quits and are downloaded again at the next start.")
                            .arg(message));
}

void DataManager::createTables()
{
    QSqlQuery query(m_database->database());
    for (const char *statement : directoryTables)
        query.exec(QLatin1String(statement));
}

bool DataManager::reOpenDatabase()
{
    buildFolders();
    closeDatabase();
    return openUserFile();
}

void DataManager::closeDatabase()
{
    m_signedPersons.clear();
    m_database->close();
}

bool DataManager::isDatabaseOpen() const
{
    return m_database->isOpen();
}

QSqlQuery *DataManager::personQuery()
{
    return m_database->preparedQuery(QStringLiteral("SELECT Name, SSID, Head, \"DESC\", Full_Spell, brandid, "
                                                    "Account_state FROM vel_User WHERE User_ID = ?"));
}

QSqlQuery *DataManager::preparedQuery(const QString &statement)
{
    return m_database->preparedQuery(statement);
}

bool DataManager::runStatement(DataManager *manager, const QString &statement, const QVariantList &values,
                               const std::function<void(QSqlQuery &)> &read)
{
    return UserDatabase::runStatement(manager ? manager->userDatabase() : nullptr, statement, values, read);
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
    delete m_ownNode;
    m_ownNode = nullptr;
    // The new record loads its row, so the database must be open first.
    if (!m_database->isOpen())
        openDatabase();
    m_ownNode = new PersonNode(userId, nullptr);
    m_ownNode->personData()->setName(displayName);
}

void DataManager::AddPersonData(const QString &id, PersonData *data)
{
    m_persons.insert(id, data);
}

void DataManager::CleanPersonData(const QString &id)
{
    const auto it = m_persons.find(id);
    if (it == m_persons.end() || !it.value())
        return;
    PersonData *record = it.value();
    if (!record->nodes().isEmpty())
        return;
    m_persons.erase(it);
    delete record;
}

PersonData *DataManager::findPersonData(const QString &id) const
{
    return m_persons.value(id, nullptr);
}

PersonData *DataManager::bareRecord(const QString &id)
{
    if (PersonData *record = findPersonData(id))
        return record;
    auto *record = new PersonData(id, this);
    AddPersonData(id, record);
    return record;
}

PersonData *DataManager::getPersonData(const QString &id)
{
    if (PersonData *record = findPersonData(id))
        return record;

    const QStringList departments = departmentsOf(id);
    if (!departments.isEmpty() && m_organizationManager) {
        if (OrgDepNode *department = m_organizationManager->departmentNode(departments.first())) {
            if (PersonData *record = department->loadPerson(id))
                return record;
        }
    }

    // A node without a model keeps the record registered until the profile
    // reply fills it in, so a second lookup neither creates nor asks again.
    PersonNode *holder = new PersonNode(id, nullptr);
    PersonNode *previous = m_holders.value(id, nullptr);
    m_holders.insert(id, holder);
    delete previous;
    if (m_socket)
        m_socket->addGetUserInfoPacket(id);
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
        // Each department once, however often the same tree is reported.
        if (!entry.split(QLatin1Char(';')).contains(departmentId))
            entry += QLatin1Char(';') + departmentId;
    }
}

void DataManager::clearDepartmentMap()
{
    m_departmentMap.clear();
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
    const QStringList departments = departmentsOf(id);
    if (departments.isEmpty() || !m_organizationManager)
        return;
    if (OrgDepNode *department = m_organizationManager->departmentNode(departments.first()))
        department->loadPerson(id);
}

QString DataManager::getOrgName(const QString &id) const
{
    const QStringList departments = departmentsOf(id);
    if (departments.isEmpty() || !m_organizationManager)
        return QString();
    const OrgDepNode *department = m_organizationManager->departmentNode(departments.first());
    return department ? department->name() : QString();
}

void DataManager::signPersonName(const QString &id, const QString &name, const QString &ssid)
{
    // Every received message signs its sender; a sender seen once on this
    // connection has its row (rows of persons are never deleted).
    if (m_signedPersons.contains(id))
        return;
    bool known = false;
    if (!runStatement(this, QStringLiteral("SELECT Name, SSID FROM vel_User WHERE User_ID = ?"), {id},
                      [&known](QSqlQuery &query) { known = query.next(); }))
        return;
    if (known
        || runStatement(this, QStringLiteral("INSERT OR REPLACE INTO vel_User (User_ID, Name, SSID) VALUES (?, ?, ?)"),
                        {id, name, ssid}))
        m_signedPersons.insert(id);
}

void DataManager::setPresenceCode(const QString &id, int code)
{
    m_presenceCodes.insert(id, code);
}

bool DataManager::takePresenceCode(const QString &id, int *code)
{
    const auto it = m_presenceCodes.find(id);
    if (it == m_presenceCodes.end())
        return false;
    if (code)
        *code = it.value();
    m_presenceCodes.erase(it);
    return true;
}

bool DataManager::presenceCode(const QString &id, int *code) const
{
    const auto it = m_presenceCodes.constFind(id);
    if (it == m_presenceCodes.constEnd())
        return false;
    if (code)
        *code = it.value();
    return true;
}


// --- presence ------------------------------------------------------------

namespace {

constexpr int OnlineCheckMsecs = 1000;
constexpr int OnlineCheckBatch = 100;

// How present a wire state is, so that a user on several terminals of one
// class shows the most present of them.
int presenceRank(int wire)
{
    switch (wire) {
    case 1: return 5;
    case 3: return 4;
    case 5: return 3;
    case 2: return 2;
    case 4: return 1;
    default: return 0;
    }
}

// A property or body as text: UTF-8 up to the first NUL byte.
QString textOf(const QByteArray &bytes)
{
    const int nul = bytes.indexOf('\0');
    return QString::fromUtf8(nul < 0 ? bytes : bytes.left(nul));
}

QString propertyText(const Packet *packet, const char *key)
{
    return textOf(packet->property(QLatin1String(key)));
}

QDomElement documentElement(const QByteArray &body)
{
    QDomDocument document;
    document.setContent(body);
    return document.documentElement();
}

} // namespace

void DataManager::addOnlineCheck(const QStringList &ids)
{
    m_onlineQueue.append(ids);
    startOnlineCheck();
}

void DataManager::queueMembersPresence()
{
    QStringList ids;
    for (auto it = m_departmentMap.cbegin(); it != m_departmentMap.cend(); ++it) {
        const QString &id = it.key();
        if (m_presenceAsked.contains(id))
            continue;
        if (PersonData *record = findPersonData(id)) {
            if (record->isOnlineQueued())
                continue;
            record->setOnlineQueued(true);
        }
        m_presenceAsked.insert(id);
        ids.append(id);
    }
    if (ids.isEmpty())
        return;
    m_memberQueue.append(ids);
    startOnlineCheck();
}

void DataManager::setOwnPresence(int wireState)
{
    PersonData *record = m_ownNode ? m_ownNode->personData() : nullptr;
    if (!record)
        return;
    const bool wasOffline = record->state() == PersonData::Offline;
    record->updateState(PersonData::stateOfWire(wireState), 1);
    const bool isOffline = record->state() == PersonData::Offline;
    if (wasOffline != isOffline)
        countOnline(record->id(), isOffline ? -1 : 1);
}

void DataManager::startOnlineCheck()
{
    if (m_onlineTimerId != 0)
        return;
    m_onlineTimerId = startTimer(OnlineCheckMsecs);
    doOnlineCheckMission();
}

void DataManager::doOnlineCheckMission()
{
    const int n = qMin(m_onlineQueue.size(), OnlineCheckBatch);
    QStringList batch = m_onlineQueue.mid(0, n);
    m_onlineQueue.erase(m_onlineQueue.begin(), m_onlineQueue.begin() + n);
    // What the lists show goes first; organisation members fill the rest.
    const int more = qMin(m_memberQueue.size(), OnlineCheckBatch - n);
    if (more > 0) {
        batch += m_memberQueue.mid(0, more);
        m_memberQueue.erase(m_memberQueue.begin(), m_memberQueue.begin() + more);
    }
    if (m_socket)
        m_socket->add0x0300Packet(batch.join(QLatin1Char(';')));
}

void DataManager::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_onlineTimerId || m_onlineTimerId == 0) {
        QObject::timerEvent(event);
        return;
    }
    if (!m_onlineQueue.isEmpty() || !m_memberQueue.isEmpty())
        doOnlineCheckMission();
    if (m_onlineQueue.isEmpty() && m_memberQueue.isEmpty()) {
        killTimer(m_onlineTimerId);
        m_onlineTimerId = 0;
    }
}

void DataManager::reloadPersonsState()
{
    QStringList ids;
    for (auto it = m_persons.cbegin(); it != m_persons.cend(); ++it) {
        if (!it.value())
            continue;
        it.value()->setOnlineQueued(true);
        ids.append(it.key());
    }
    addOnlineCheck(ids);
    // Members without a record lost their presence with the connection too.
    queueMembersPresence();
}

void DataManager::offLineAllPerson()
{
    const QMap<QString, PersonData *> persons = m_persons;
    for (PersonData *record : persons) {
        if (record)
            record->clearState();
    }
    m_presenceCodes.clear();
    m_presenceAsked.clear();
    m_memberQueue.clear();
    if (m_organizationManager)
        m_organizationManager->offlineAllPersons();
}

void DataManager::countOnline(const QString &userId, int delta)
{
    if (!m_organizationManager)
        return;
    for (const QString &department : departmentsOf(userId))
        m_organizationManager->addOnline(department, delta);
}

void DataManager::handleOnLineStatePacket(Packet *packet)
{
    const QDomElement root = documentElement(packet->document());
    if (root.tagName() != QLatin1String("l"))
        return;
    for (QDomNode node = root.firstChild(); !node.isNull(); node = node.nextSibling()) {
        if (node.nodeName() != QLatin1String("u"))
            continue;
        const QDomElement entry = node.toElement();
        const QString id = entry.attribute(QStringLiteral("s1"));
        const QStringList terminals = entry.attribute(QStringLiteral("s2")).split(QLatin1Char(';'));
        const QStringList states = entry.attribute(QStringLiteral("s3")).split(QLatin1Char(';'));

        // The most present state of each terminal class; -1 where the entry
        // names no terminal of the class. One desktop online and another
        // offline is online, not a sum of the two.
        int desktop = -1;
        int other = -1;
        bool known = true;
        for (int i = 0; i < terminals.size() && i < states.size(); ++i) {
            const int type = terminals.at(i).toInt();
            int wire = states.at(i).toInt();
            if (wire < 0 || wire > 5)
                wire = 0;
            int *best = PersonData::isDesktopTerminal(type) ? &desktop
                        : PersonData::isOtherTerminal(type) ? &other : nullptr;
            if (!best) {
                known = false;
                break;
            }
            if (*best < 0 || presenceRank(wire) > presenceRank(*best))
                *best = wire;
        }
        // An entry naming a terminal type this client does not know is
        // skipped; the rest of the document still applies.
        if (!known)
            continue;

        if (PersonData *record = findPersonData(id)) {
            const bool wasOffline = record->state() == PersonData::Offline;
            if (desktop >= 0)
                record->updateState(PersonData::stateOfWire(desktop), 1);
            if (other >= 0)
                record->updateState(PersonData::stateOfWire(other), 4);
            const bool isOffline = record->state() == PersonData::Offline;
            if (wasOffline != isOffline)
                countOnline(id, isOffline ? -1 : 1);
            continue;
        }

        const int old = m_presenceCodes.value(id, 0);
        const int code = qMax(desktop, 0) * 10 + qMax(other, 0);
        m_presenceCodes.insert(id, code);
        if ((old == 0) != (code == 0))
            countOnline(id, code == 0 ? -1 : 1);
    }
}

// --- packet routing ------------------------------------------------------

void DataManager::getPacket(Packet *packet, Packet *request)
{
    if (!packet)
        return;
    switch (Command(packet->command())) {
    case Command::Login:
        resetOwnNode(packet->parameterAt(0), m_loginValues ? m_loginValues->displayName : QString());
        // The organisation of the last run shows before the server answers.
        m_organizationManager->loadSQL();
        // So does the conversation list; group conversations take their
        // stored groups until the group list comes.
        m_groupManager->openDataBase();
        m_recentManager->readSettings();
        break;
    case Command::GetUserInfo:
        handleGetUserInfoPacket(packet, request);
        break;
    case Command::SetUserInfo:
        handleOrgSetORGUserInfoPacket(packet);
        break;
    case Command::GroupList:
        if (!packet->document().isEmpty()) {
            m_groupManager->openDataBase();
            m_groupManager->populateGroupModel(textOf(packet->document()));
            m_recentManager->readSettings();
        }
        break;
    case Command::GroupCreate:
        handleGroupCreatePacket(packet);
        break;
    case Command::GroupExit:
    case Command::GroupDelete:
        m_groupManager->deleteGroup(packet->parameterAt(0));
        m_recentManager->closeChat(RecentManager::Group, packet->parameterAt(0));
        break;
    case Command::GroupRename:
        m_groupManager->setGroupName(packet->parameterAt(0), packet->parameterAt(1));
        break;
    case Command::GroupInfo:
        handleGetGroupInfoPacket(packet);
        break;
    case Command::GroupNotice:
        handleGetGroupNoticePacket(packet);
        break;
    case Command::ContactList:
        if (!packet->document().isEmpty())
            m_contactsManager->populate(packet->document());
        break;
    case Command::ContactAdd: {
        // Ids first, then as many further fields; each field ends with ';'.
        const int half = packet->parameterCount(QLatin1Char(';')) / 2;
        const QString folder = propertyText(packet, "groupid");
        for (int i = 0; i < half; ++i) {
            m_contactsManager->addUser(folder, packet->parameterAt(i, QLatin1Char(';')),
                                       packet->parameterAt(i + half, QLatin1Char(';')));
        }
        break;
    }
    case Command::ContactRemove: {
        const int count = packet->parameterCount(QLatin1Char(';'));
        const QString folder = propertyText(packet, "groupid");
        for (int i = 0; i < count; ++i)
            m_contactsManager->removeUser(folder, packet->parameterAt(i, QLatin1Char(';')));
        break;
    }
    case Command::CategoryCreate:
        m_contactsManager->createGroup(packet->parameterAt(0), packet->parameterAt(1));
        break;
    case Command::CategoryRename:
        m_contactsManager->renameGroup(packet->parameterAt(1), packet->parameterAt(0));
        break;
    case Command::CategoryDelete:
        m_contactsManager->removeGroup(packet->parameterAt(0));
        break;
    case Command::ContactMove: {
        const QString from = propertyText(packet, "oldgroupid");
        const QString to = propertyText(packet, "newgroupid");
        for (const QString &userId : packet->parameters(QLatin1Char(';'))) {
            m_contactsManager->removeUser(from, userId);
            m_contactsManager->addUser(to, userId, QString());
        }
        break;
    }
    case Command::FriendAnswer:
        handleInviteResult(packet);
        break;
    case Command::ContactRemoveNamed:
        if (request)
            m_contactsManager->removeUser(propertyText(request, "groupid"), packet->parameterAt(0));
        break;
    case Command::PresenceChanged:
        handle0x0322Packet(packet);
        break;
    case Command::GroupEvent:
        handle0x0323Packet(packet);
        break;
    case Command::UserModified:
        handleUserModify(packet);
        break;
    case Command::SyncState: {
        bool applied = true;
        if (!packet->document().isEmpty())
            applied = m_organizationManager->populate(packet->document(), packet->parameterAt(0).toInt());
        // The sync id names what the tables hold: a document that was not
        // applied must be asked for again.
        if (applied && !packet->parameterAt(1).isEmpty() && m_settings)
            m_settings->setOrgSyncID(packet->parameterAt(1));
        break;
    }
    case Command::UserList:
        handle0x0330Packet(packet);
        break;
    case Command::PresenceDocument:
        handleOnLineStatePacket(packet);
        break;
    case Command::Verification:
        handleFriendVerifyPacket(packet);
        break;
    default:
        break;
    }
}

void DataManager::handleGetUserInfoPacket(Packet *packet, Packet *request)
{
    Q_UNUSED(request)
    if (packet->document().isEmpty())
        return;
    parseElementForGetUserInfo(documentElement(packet->document()), packet->parameterAt(0));
}

void DataManager::handle0x0330Packet(Packet *packet)
{
    parseElement(documentElement(packet->document()));
}

void DataManager::handleOrgSetORGUserInfoPacket(Packet *packet)
{
    applyProfileItems(packet, true, false);
}

void DataManager::handleUserModify(Packet *packet)
{
    applyProfileItems(packet, false, true);
}

void DataManager::applyProfileItems(Packet *packet, bool viewRule, bool withPicture)
{
    const QString id = packet->parameterAt(0);
    PersonData *record = findPersonData(id);
    if (!record)
        return;
    dbtransaction();
    const QDomElement root = documentElement(packet->document());
    ProfileChanges changes;
    for (QDomElement item = root.firstChildElement(); !item.isNull(); item = item.nextSiblingElement()) {
        if (item.tagName() != QLatin1String("i"))
            continue;
        const QString key = item.attribute(QStringLiteral("s1"));
        QString value = item.text();
        if (key == QLatin1String("NOTE")) {
            record->setNote(value);
            changes.roles << 0 << NoteRole;
            continue;
        }
        if (key == QLatin1String("PIC")) {
            if (withPicture) {
                updatePixmap(record, value, true);
                changes.setField(PersonData::HeadField, value);
            }
            continue;
        }
        // The value may come back masked.
        const int bit = profileField(id, key, value, viewRule);
        changes.setDetail(bit, value);
    }
    changes.applyTo(record);
    dbcommit();
}

void DataManager::handleGroupCreatePacket(Packet *packet)
{
    const int kind = packet->parameterAt(0).toInt();
    const PersonData *own = m_ownNode ? m_ownNode->personData() : nullptr;
    m_groupManager->addGroup(packet->parameterAt(2), packet->parameterAt(1), packet->parameterAt(3),
                             own ? own->id() : QString(),
                             m_loginValues ? m_loginValues->siteId : QString(),
                             own ? own->name() : QString(), propertyText(packet, "desc"), kind);
    if (kind == 0 || kind == 1)
        emit sgnCreateGroupFinished();
    else if (kind == 2)
        emit sgnCreateDiscussionFinished();
}

void DataManager::handleGetGroupInfoPacket(Packet *packet)
{
    const QString id = packet->parameterAt(0);
    const QString picture = propertyText(packet, "pic");
    if (!picture.isEmpty())
        m_groupManager->updatePixmap(id, picture);
    GroupData *group = m_groupManager->groupData(id);
    if (!group)
        return;
    // A short reply reads its missing fields as empty, that is 0.
    group->setMemberCount(packet->parameterAt(6).toInt(), true, true);
    group->setSecondNumber(packet->parameterAt(4).toInt());
    const QString description = propertyText(packet, "desc");
    if (!description.isEmpty())
        group->setDescription(description);
    group->updateData({DetailsChangedRole});
}

void DataManager::handleGetGroupNoticePacket(Packet *packet)
{
    if (GroupData *group = m_groupManager->groupData(packet->parameterAt(0))) {
        group->setNotice(propertyText(packet, "notice"));
        group->updateData({NoteRole});
    }
}

void DataManager::handleInviteResult(Packet *packet)
{
    if (packet->parameterAt(0) == QLatin1String("220"))
        return;
    if (propertyText(packet, "replystatus") == QLatin1String("0")) {
        m_contactsManager->addUser(propertyText(packet, "invitedgroupid"), packet->parameterAt(1),
                                   packet->parameterAt(2));
    }
}

void DataManager::handleFriendVerifyPacket(Packet *packet)
{
    const QString event = packet->parameterAt(0);
    if (event == QLatin1String("NIVR") || event == QLatin1String("PIVR")) {
        if (propertyText(packet, "replystatus") == QLatin1String("0")) {
            m_contactsManager->addUser(propertyText(packet, "groupid"), packet->parameterAt(2),
                                       packet->parameterAt(3));
        }
    } else if (event == QLatin1String("NREM")) {
        m_contactsManager->removeUser(packet->parameterAt(1));
    }
}

void DataManager::handle0x0322Packet(Packet *packet)
{
    if (packet->parameterCount(QLatin1Char(' ')) + 1 < 5)
        return;
    const QString id = packet->parameterAt(1);
    const int terminal = packet->parameterAt(4).toInt();
    const PersonData::PersonState state = PersonData::stateOfWire(packet->parameterAt(0).toInt());

    PersonData *record = bareRecord(id);
    const PersonData::PersonState before = record->state();
    if (!isOwnUser(id) && state != PersonData::Offline && before == PersonData::Offline) {
        if (m_reminderCheck && m_reminderCheck(id))
            emit onlineReminder(id);
    }
    record->updateState(state, terminal);
    const PersonData::PersonState after = record->state();
    if ((before == PersonData::Offline) != (after == PersonData::Offline))
        countOnline(id, after == PersonData::Offline ? -1 : 1);
}

void DataManager::handle0x0323Packet(Packet *packet)
{
    const QString event = packet->parameterAt(0);
    const QString id = packet->parameterAt(1);
    if (event == QLatin1String("EGF") || event == QLatin1String("NRA")) {
        m_groupManager->deleteGroup(id);
    } else if (event == QLatin1String("EGC") || event == QLatin1String("NUA")) {
        m_groupManager->addGroup(id, packet->parameterAt(2), packet->parameterAt(3),
                                 packet->parameterAt(4), packet->parameterAt(5),
                                 packet->parameterAt(6), propertyText(packet, "desc"),
                                 propertyText(packet, "type").toInt());
    } else if (event == QLatin1String("EGT")) {
        if (GroupData *group = m_groupManager->groupData(id)) {
            group->setOwnerId(packet->parameterAt(3));
            group->setOwnerSiteId(packet->parameterAt(4));
            group->setOwnerName(packet->parameterAt(5));
        }
    } else if (event == QLatin1String("EGM")) {
        if (GroupData *group = m_groupManager->groupData(id)) {
            const QString picture = propertyText(packet, "pic");
            if (!picture.isEmpty())
                m_groupManager->updatePixmap(id, picture);
            group->setName(packet->parameterAt(2));
            group->updateData({0});
        }
    }
}

// --- user-list and profile documents -------------------------------------

QString DataManager::birthdayText(const QString &microseconds)
{
    qint64 ms = microseconds.toLongLong() / 1000;
    if (QLocale().language() != QLocale::Chinese)
        ms += 8 * 3600 * 1000;
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
}

QString DataManager::viewed(const QString &userId, int flag, const QString &value) const
{
    if (isOwnUser(userId) || m_profileView[flag - 1])
        return value;
    return tr("Can not preview");
}

int DataManager::profileField(const QString &userId, const QString &key, QString &value, bool viewRule) const
{
    // Contact fields carry the flag the role rules know them by.
    struct Field { const char *key; int bit; int viewFlag; };
    static const Field fields[] = {
        {"EMAIL", PersonData::EmailField, 3},
        {"JOB", PersonData::PositionField, 0},
        {"MOBILE", PersonData::MobileField, 1},
        {"OPHONE", PersonData::TelField, 2},
        {"ROOMNUM", PersonData::AddressField, 4},
        {"SEX", PersonData::SexField, 0},
    };
    for (const Field &field : fields) {
        if (key != QLatin1String(field.key))
            continue;
        if (viewRule && field.viewFlag != 0)
            value = viewed(userId, field.viewFlag, value);
        return field.bit;
    }
    if (key == QLatin1String("BIRTHDAY")) {
        value = birthdayText(value);
        return PersonData::BirthdayField;
    }
    return 0;
}

void DataManager::parseElement(const QDomElement &root)
{
    dbtransaction();
    // A new row starts as a normal account of no known sex and site; the
    // update then writes only what the entry carries, so columns stored
    // earlier (the site among them) survive a list that leaves them out.
    const bool open = m_database->isOpen();
    QSqlQuery insert(m_database->database());
    if (open) {
        insert.prepare(QStringLiteral("INSERT OR IGNORE INTO vel_User (User_ID, SSID, Sex, Account_state) "
                                      "VALUES (?, '', 0, 1)"));
    }
    QSqlQuery update(m_database->database());
    QString updateText;

    for (QDomNode node = root.firstChild(); !node.isNull(); node = node.nextSibling()) {
        if (!node.isElement() || node.nodeName() != QLatin1String("u"))
            continue;
        const QDomElement entry = node.toElement();
        const QString id = entry.attribute(QStringLiteral("s1"));
        if (id.isEmpty())
            continue;
        auto has = [&entry](const char *name) { return entry.hasAttribute(QLatin1String(name)); };
        auto value = [&entry](const char *name) { return entry.attribute(QLatin1String(name)); };

        PersonData *record = bareRecord(id);

        // Column name and value, in the table's order, of what the entry carries.
        QVector<QPair<const char *, QVariant>> columns;
        const QString name = value("s2");
        const bool keepName = name.isEmpty() && !record->name().isEmpty();
        if (has("s2") && !keepName)
            columns.append({"Name", name});
        if (has("s11"))
            columns.append({"Position", value("s11")});
        if (has("s7"))
            columns.append({"Tel", viewed(id, 2, value("s7"))});
        if (has("s9"))
            columns.append({"Short_Number", value("s9")});
        if (has("s12"))
            columns.append({"Address", viewed(id, 4, value("s12"))});
        if (has("s8"))
            columns.append({"Mobile", viewed(id, 1, value("s8"))});
        if (has("s10"))
            columns.append({"Email", viewed(id, 3, value("s10"))});
        if (has("s5"))
            columns.append({"Head", value("s5")});
        const QDomNode first = entry.firstChild();
        const QString description = first.isElement() ? first.toElement().text() : QString();
        if (first.isElement())
            columns.append({"\"DESC\"", description});
        if (has("s16"))
            columns.append({"Birthday", birthdayText(value("s16"))});
        if (has("s14"))
            columns.append({"Full_Spell", value("s14")});
        if (has("s13"))
            columns.append({"Simple_Spell", value("s13")});
        if (has("s15"))
            columns.append({"Sex", value("s15").isEmpty() ? 0 : value("s15").toInt()});
        if (has("s17"))
            columns.append({"Account_state", value("s17").isEmpty() ? 1 : value("s17").toInt()});
        if (has("s18"))
            columns.append({"brandid", value("s18")});

        if (!keepName && name != record->name())
            record->setName(name);
        if (!description.isEmpty())
            record->setNote(description);
        if (!value("s5").isEmpty())
            updatePixmap(record, value("s5"), true);
        if (!value("s18").isEmpty())
            record->setBrandid(value("s18"));
        if (has("s17"))
            record->setAccountState(value("s17").isEmpty() ? 1 : value("s17").toInt());
        record->updateData({0});

        if (!open)
            continue;
        insert.addBindValue(id);
        insert.exec();
        if (columns.isEmpty())
            continue;
        QStringList assignments;
        for (const auto &column : qAsConst(columns))
            assignments.append(QLatin1String(column.first) + QLatin1String(" = ?"));
        const QString text = QStringLiteral("UPDATE vel_User SET %1 WHERE User_ID = ?")
                                 .arg(assignments.join(QLatin1String(", ")));
        // Entries of one list nearly always carry the same attributes.
        if (text != updateText) {
            update.prepare(text);
            updateText = text;
        }
        for (const auto &column : qAsConst(columns))
            update.addBindValue(column.second);
        update.addBindValue(id);
        update.exec();
    }
    insert.finish();
    update.finish();
    dbcommit();
}

void DataManager::parseElementForGetUserInfo(const QDomElement &root, const QString &id)
{
    dbtransaction();
    PersonData *record = bareRecord(id);
    ProfileChanges changes;
    for (QDomNode node = root.firstChild(); !node.isNull(); node = node.nextSibling()) {
        if (!node.isElement() || node.nodeName() != QLatin1String("i"))
            continue;
        const QDomElement item = node.toElement();
        const QString key = item.attribute(QStringLiteral("s1"));
        // The parser has decoded the text; decoding again would turn a
        // literal "&lt;" into "<".
        QString value = item.text();
        if (key == QLatin1String("NAME")) {
            record->setName(value);
            changes.roles << 0;
            continue;
        }
        if (key == QLatin1String("NOTE")) {
            record->setNote(value);
            changes.roles << NoteRole;
            continue;
        }
        // The value may come back masked.
        const int bit = profileField(id, key, value, true);
        changes.setDetail(bit, value);
    }
    changes.applyTo(record);
    dbcommit();
}

// --- avatars -------------------------------------------------------------

namespace {

const char *const PersonTag = "Person:";
const char *const TooLargeProperty = "velTooLarge";

} // namespace

QString DataManager::cacheFileName(const QString &path)
{
    if (path.isEmpty())
        return QString();
    // The digest of the whole path keeps different paths apart and leaves
    // no separator or ".." for a path to steer with; a plain extension is
    // kept so the file still says what it holds.
    QString name = QString::fromLatin1(CDataEncrypt::sha256Hex(path.toUtf8()));
    const QString last = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const int dot = last.lastIndexOf(QLatin1Char('.'));
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9]{1,8}$"));
    if (dot >= 0 && plain.match(last.mid(dot + 1)).hasMatch())
        name += QLatin1Char('.') + last.mid(dot + 1).toLower();
    return name;
}

QString DataManager::cacheFilePath(const QString &folder, const QString &path)
{
    const QString name = cacheFileName(path);
    if (folder.isEmpty() || name.isEmpty())
        return QString();
    return folder + QLatin1Char('/') + name;
}

void DataManager::capDownload(QNetworkReply *reply)
{
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        if (received > MaxDownloadBytes || total > MaxDownloadBytes) {
            reply->setProperty(TooLargeProperty, true);
            reply->abort();
        }
    });
}

QByteArray DataManager::downloadedBytes(QNetworkReply *reply)
{
    if (reply->property(TooLargeProperty).toBool() || reply->bytesAvailable() > MaxDownloadBytes)
        return QByteArray();
    const QByteArray data = reply->readAll();
    return data.size() > MaxDownloadBytes ? QByteArray() : data;
}

QUrl DataManager::pictureUrl(const QString &path) const
{
    const QUrl url(webServer() + path);
    if (url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")))
        return url;
    return QUrl();
}

bool DataManager::updatePixmap(PersonData *record, const QString &path, bool useCache)
{
    if (!record)
        return !path.isEmpty();
    if (useCache) {
        const QString file = cacheFilePath(m_avatarPath, path);
        QImage image;
        if (!file.isEmpty() && image.load(file) && !image.isNull()) {
            record->setImage(image);
            record->updateData({Qt::DecorationRole});
            return true;
        }
    }
    if (path.isEmpty())
        return false;
    const QUrl url = pictureUrl(path);
    if (!url.isEmpty()) {
        QNetworkReply *reply = networkAccessManager()->get(QNetworkRequest(url));
        capDownload(reply);
        m_avatarRequests.insert(reply, QLatin1String(PersonTag) + record->id());
        connect(reply, &QNetworkReply::finished, this, &DataManager::onReplyFinished);
    }
    return true;
}

void DataManager::onReplyFinished()
{
    QNetworkReply *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    const auto it = m_avatarRequests.find(reply);
    if (it == m_avatarRequests.end()) {
        reply->deleteLater();
        return;
    }
    const QString tag = it.value();
    m_avatarRequests.erase(it);

    const QString prefix = QLatin1String(PersonTag);
    const QString id = tag.startsWith(prefix) ? tag.mid(prefix.size()) : QString();
    PersonData *record = id.isEmpty() ? nullptr : findPersonData(id);
    if (record) {
        const QByteArray data = downloadedBytes(reply);
        QImage image;
        if (!data.isEmpty() && image.loadFromData(data) && !image.isNull()) {
            record->setImage(image);
            const QString head = record->getDatas(PersonData::HeadField)
                                     .value(PersonData::HeadField).toString();
            const QString file = cacheFilePath(m_avatarPath, head);
            QFile out(file);
            if (!file.isEmpty() && out.open(QIODevice::WriteOnly | QIODevice::Truncate))
                out.write(data);
            record->updateData({Qt::DecorationRole});
        }
    }
    reply->deleteLater();
}

// --- role rules ----------------------------------------------------------

void DataManager::parseRoleaceXml(const QString &xml)
{
    if (xml.isEmpty())
        return;
    QDomDocument document;
    if (!document.setContent(xml))
        return;
    const QDomElement root = document.documentElement();
    for (QDomNode group = root.firstChild(); !group.isNull(); group = group.nextSibling()) {
        for (QDomNode node = group.firstChild(); !node.isNull(); node = node.nextSibling()) {
            if (!node.isElement() || node.nodeName() != QLatin1String("i"))
                continue;
            const QDomElement rule = node.toElement();
            const QString name = rule.attribute(QStringLiteral("s1"));
            const QString value = rule.attribute(QStringLiteral("s2"));
            const int mode = rule.attribute(QStringLiteral("s3")).toInt();
            if (name == QLatin1String("profile_view"))
                parseProfileRole(1, value.toInt(), mode);
            else if (name == QLatin1String("profile_edit"))
                parseProfileRole(2, value.toInt(), mode);
            else if (name == QLatin1String("msg_ace"))
                parseProfileRole(3, value.toInt(), mode);
            else if (name == QLatin1String("attach_size_limit"))
                m_attachSizeLimit = value;
            else if (name == QLatin1String("batch_person_limit"))
                m_batchPersonLimit = value == QLatin1String("-1") ? -1 : value.toInt();
        }
    }
}

void DataManager::parseProfileRole(int type, int mask, int mode)
{
    if (mode == 0) {
        if (mask < 0 || mask > 15)
            return;
    } else if (mode == 1) {
        if (mask != 0 && mask != 1 && mask != 2 && mask != 4 && mask != 8)
            return;
    } else {
        return;
    }
    const bool flag1 = mask & 1;
    const bool flag2 = mask & 2;
    const bool flag3 = mask & 4;
    const bool flag4 = mask & 8;
    if (type == 1 || type == 2)
        setProfileValue(type, flag1, flag2, flag3, flag4);
    else if (type == 3)
        setProfileValue(3, flag1, false, false, false);
}

void DataManager::setProfileValue(int type, bool flag1, bool flag2, bool flag3, bool flag4)
{
    bool *flags = type == 1 ? m_profileView : type == 2 ? m_profileEdit : nullptr;
    if (flags) {
        flags[0] = flag1;
        flags[1] = flag2;
        flags[2] = flag3;
        flags[3] = flag4;
    } else if (type == 3) {
        m_fileSendDisabled = flag1;
    }
}
