#include "datamanager.h"

#include "appsettings.h"
#include "contactsmanager.h"
#include "organizationmanager.h"
#include "orgdepnode.h"
#include "persondata.h"
#include "personnode.h"
#include "recentmanager.h"
#include "Group/groupmanager.h"
#include "Network/commonsocket.h"
#include "Network/loginvalues.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSqlQuery>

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

} // namespace

DataManager::DataManager(QObject *parent)
    : QObject(parent)
{
    s_instance = this;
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
    if (m_database.isValid()) {
        // Let a later manager register the default connection afresh.
        m_database = QSqlDatabase();
        QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
    }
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
    QDir dir;
    dir.mkpath(m_avatarPath);
    dir.mkpath(m_appImagePath);
    dir.mkpath(m_brandImagePath);
    dir.mkpath(m_userFolder);
}

void DataManager::openDatabase()
{
    if (!m_loginValues || m_loginValues->siteId.isEmpty() || !m_settings)
        return;
    buildFolders();
    m_personQuery.reset();
    // A handle of our own is pointed at the file again rather than registered
    // anew, which would pull the connection from under its open queries.
    if (!m_database.isValid())
        m_database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    m_database.setDatabaseName(QStringLiteral("%1/data.db").arg(m_userFolder));
    if (m_database.open())
        createTables();
}

void DataManager::createTables()
{
    QSqlQuery query(m_database);
    for (const char *statement : directoryTables)
        query.exec(QLatin1String(statement));
}

bool DataManager::reOpenDatabase()
{
    buildFolders();
    m_personQuery.reset();
    if (!m_database.isValid())
        m_database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    m_database.setDatabaseName(QStringLiteral("%1/data.db").arg(m_userFolder));
    return m_database.open();
}

void DataManager::closeDatabase()
{
    m_personQuery.reset();
    if (m_database.isOpen())
        m_database.close();
}

QSqlQuery *DataManager::personQuery()
{
    if (!m_database.isOpen())
        return nullptr;
    if (!m_personQuery) {
        m_personQuery = std::make_unique<QSqlQuery>(m_database);
        m_personQuery->setForwardOnly(true);
        if (!m_personQuery->prepare(QStringLiteral(
                "SELECT Name, SSID, Head, \"DESC\", Full_Spell, brandid, Account_state "
                "FROM vel_User WHERE User_ID = ?"))) {
            m_personQuery.reset();
            return nullptr;
        }
    }
    return m_personQuery.get();
}

bool DataManager::dbtransaction()
{
    return m_database.isOpen() && m_database.transaction();
}

bool DataManager::dbcommit()
{
    return m_database.isOpen() && m_database.commit();
}

void DataManager::resetOwnNode(const QString &userId, const QString &displayName)
{
    delete m_ownNode;
    m_ownNode = nullptr;
    // The new record loads its row, so the database must be open first.
    if (!m_database.isOpen())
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
    QSqlQuery query;
    query.prepare(QStringLiteral("SELECT Name, SSID FROM vel_User WHERE User_ID = ?"));
    query.addBindValue(id);
    if (!query.exec() || query.next())
        return;
    QSqlQuery insert;
    insert.prepare(QStringLiteral("INSERT OR REPLACE INTO vel_User (User_ID, Name, SSID) "
                                  "VALUES (?, ?, ?)"));
    insert.addBindValue(id);
    insert.addBindValue(name);
    insert.addBindValue(ssid);
    insert.exec();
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

void DataManager::addOnlineCheck(const QStringList &ids)
{
    m_onlineQueue.append(ids);
}

bool DataManager::updatePixmap(PersonData *record, const QString &path, bool useCache)
{
    if (useCache && record) {
        const QString file = m_avatarPath + path.mid(path.lastIndexOf(QLatin1Char('/')));
        QImage image;
        if (QFile::exists(file) && image.load(file) && !image.isNull()) {
            record->setImage(image);
            record->updateData({1});
            return true;
        }
    }
    return !path.isEmpty();
}
