/*
 * Drives a directory manager through opening, closing, lookups, synchronisation rounds, signing
 * and transactions, then checks what ended up in the SQLite file, in memory or on the wire. Each
 * test builds its own DirectoryFixture, which supplies the manager, its settings and login, and a
 * folder for the data. Rows are written and read back over the connection the manager opened, so
 * such checks need an open database. Where requests matter, a RecordingSocket replaces the server
 * and its buffered packets are parsed afterwards. Lifetime tests hold records through QPointer,
 * which turns null as soon as the record is destroyed.
 */
#include "support/directoryfixture.h"
#include "support/testtime.h"
#include "Data/Store/userdatabase.h"

#include "Data/basemodel.h"
#include "Data/orgdepnode.h"
#include "Data/organizationmanager.h"
#include "Data/persondata.h"
#include "Data/personnode.h"
#include "Network/commonsocket.h"
#include "Network/packet.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

namespace {

using Columns = QList<QStringList>;

// name, declared type (SQLite reports some in upper case), primary-key flag
// of every column, by PRAGMA.
Columns tableInfo(const QString &table)
{
    Columns columns;
    QSqlQuery query(UserDatabase::connection());
    if (!query.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table)))
        return columns;
    while (query.next())
        columns.append({query.value(1).toString(), query.value(2).toString().toLower(),
                        query.value(5).toString()});
    return columns;
}

QString tableSql(const QString &name)
{
    QSqlQuery query(UserDatabase::connection());
    query.prepare(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = ?"));
    query.addBindValue(name);
    // A query stands before its first row after exec(), so next() has to succeed before value()
    // can be read.
    return query.exec() && query.next() ? query.value(0).toString() : QString();
}

// Captures what the directory manager asks the server.
class RecordingSocket
{
public:
    RecordingSocket()
    {
        // A QBuffer takes no writes until it is opened, so this comes before the socket is given
        // the buffer.
        m_wire.open(QIODevice::WriteOnly);
        m_socket.setWriteDevice(&m_wire);
    }

    // The socket stays owned by this object. Tests declare the recorder before the fixture, so the
    // fixture is destroyed first and its manager never outlives the socket it was given.
    CommonSocket *socket() { return &m_socket; }

    // Parameter lines of the written packets of a command.
    QStringList sent(Command command)
    {
        QStringList lines;
        // Parsing consumes this copy and leaves m_wire whole. Repeated calls therefore return
        // everything sent since construction, not just what is new; unknownUserAskedOnce() counts
        // 2 requests on both of its calls.
        QByteArray bytes = m_wire.data();
        Packet packet;
        // The loop ends at the first result other than Complete, which is also how it ends once
        // the bytes run out.
        while (Packet::take(bytes, packet) == Packet::Complete) {
            if (packet.command() == commandNumber(command))
                lines.append(packet.parameterAt(0));
            // Start the next round with an empty packet, so nothing of the one just read can be
            // mistaken for part of the next.
            packet = Packet();
        }
        return lines;
    }

private:
    CommonSocket m_socket;
    // Grows with each packet written and is not cleared by sent().
    QBuffer m_wire;
};

} // namespace

// Qt Test runs the private slots in the order declared here. A slot ending in _data fills the
// table for the slot of the same name, which then runs once per row.
class TestDataManager : public QObject
{
    Q_OBJECT

private slots:
    void schema();
    void foldersAndReopen();
    void emptySiteIdOpensNothing();
    void reOpenAfterMove();
    void keptStatementsFollowTheConnection();
    void unknownUserAskedOnce();
    void lookupThroughDepartment_data();
    void lookupThroughDepartment();
    void departmentMapAcrossSynchronisations();
    void signPersonName();
    void ownNode();
    void destructionReleasesEverything();
    void listedRecordsAreNoChildrenOfTheManager();
    void recordsOutliveOtherOwners_data();
    void recordsOutliveOtherOwners();
    void writeBatchesAndNesting();
};

// Pins the tables of a freshly made database. Whole lists are compared, so a column added,
// dropped, retyped or merely moved fails the test.
void TestDataManager::schema()
{
    DirectoryFixture fixture;
    QVERIFY(fixture.manager->isDatabaseOpen());
    QVERIFY(QFileInfo::exists(fixture.userFolder() + QStringLiteral("/data.db")));

    // Each entry is name, type in lower case and primary-key flag, in the order the columns were
    // declared.
    const Columns user{
        {"User_ID", "varchar(50)", "1"}, {"Name", "varchar(255)", "0"}, {"SSID", "varchar(50)", "0"},
        {"Position", "varchar(255)", "0"}, {"Tel", "varchar(50)", "0"}, {"Short_Number", "varchar(50)", "0"},
        {"Address", "varchar(255)", "0"}, {"Mobile", "varchar(50)", "0"}, {"Email", "varchar(255)", "0"},
        {"Head", "varchar(255)", "0"}, {"DESC", "varchar(255)", "0"}, {"Birthday", "datetime", "0"},
        {"Full_Spell", "varchar(50)", "0"}, {"Simple_Spell", "varchar(50)", "0"}, {"Sex", "int", "0"},
        {"Account_state", "int", "0"}, {"brandid", "varchar(255)", "0"},
    };
    QCOMPARE(tableInfo(QStringLiteral("vel_User")), user);
    const Columns org{
        {"Org_ID", "varchar(50)", "1"}, {"Name", "varchar(255)", "0"}, {"Head", "varchar(255)", "0"},
        {"Parent_ID", "varchar(50)", "0"}, {"DESC", "varchar(255)", "0"}, {"Type", "int", "0"},
        {"Item_Index", "int", "0"}, {"Simple_Spell", "varchar(50)", "0"},
    };
    QCOMPARE(tableInfo(QStringLiteral("vel_Org")), org);
    const Columns relation{
        {"Parent_ID", "varchar(50)", "0"}, {"Child_ID", "varchar(50)", "0"}, {"Item_Index", "int", "0"},
    };
    QCOMPARE(tableInfo(QStringLiteral("vel_User_Relation")), relation);
    const Columns share{
        {"File_Web_ID", "varchar(50)", "0"}, {"Group_ID", "varchar(50)", "0"},
        {"Group_SSID", "varchar(50)", "0"}, {"Local_Path", "varchar(255)", "0"},
    };
    QCOMPARE(tableInfo(QStringLiteral("vel_GroupShare")), share);

    QVERIFY(tableSql(QStringLiteral("vel_User")).contains(QLatin1String("User_ID varchar(50) COLLATE NOCASE PRIMARY KEY")));
    QVERIFY(tableSql(QStringLiteral("vel_Org")).contains(QLatin1String("Org_ID varchar(50) COLLATE NOCASE PRIMARY KEY")));
    QVERIFY(tableSql(QStringLiteral("vel_User_Relation")).contains(QLatin1String("Parent_ID varchar(50) COLLATE NOCASE")));
    // Indexes are listed in sqlite_master beside the tables, so the same helper finds this one by
    // its own name.
    QVERIFY(tableSql(QStringLiteral("PK_vel_User_1")).startsWith(QLatin1String("CREATE UNIQUE INDEX")));
}

void TestDataManager::foldersAndReopen()
{
    DirectoryFixture fixture;
    const QString site = fixture.folder.path() + QStringLiteral("/site");
    // Opening the database also makes the folders: the image folders are shared by the site, while
    // the account has its own below User.
    for (const QString &folder : {QStringLiteral("/UserHead"), QStringLiteral("/PluginImage"),
                                  QStringLiteral("/BrandImage"), QStringLiteral("/User/acct")})
        QVERIFY2(QFileInfo(site + folder).isDir(), qPrintable(folder));
    QCOMPARE(fixture.manager->avatarPath(), site + QStringLiteral("/UserHead"));
    QCOMPARE(fixture.manager->appImagePath(), site + QStringLiteral("/PluginImage"));
    QCOMPARE(fixture.manager->brandImagePath(), site + QStringLiteral("/BrandImage"));

    QVERIFY(DirectoryFixture::insertUser(QStringLiteral("1"), QStringLiteral("Kept")));
    QVERIFY(fixture.manager->dbtransaction());
    QVERIFY(fixture.manager->dbcommit());

    // A second opening in the same folder keeps the rows.
    fixture.manager->closeDatabase();
    // With the database closed, begin and commit both report false, so callers can tell that
    // nothing was started or written.
    QVERIFY(!fixture.manager->isDatabaseOpen());
    QVERIFY(!fixture.manager->dbtransaction());
    QVERIFY(!fixture.manager->dbcommit());
    // Opening again must leave existing tables alone; a table made anew would lose the row
    // inserted above.
    fixture.manager->openDatabase();
    QVERIFY(fixture.manager->isDatabaseOpen());
    QCOMPARE(DirectoryFixture::column(QStringLiteral("1"), QStringLiteral("Name")).toString(), QStringLiteral("Kept"));
}

void TestDataManager::emptySiteIdOpensNothing()
{
    // The fixture is told not to open the database, so the site id can be emptied before the first
    // opening.
    DirectoryFixture fixture(false);
    fixture.login.siteId.clear();
    fixture.manager->openDatabase();
    QVERIFY(!fixture.manager->isDatabaseOpen());
    // Not even a folder may appear: with an empty id the site's folders would otherwise land
    // directly in the data folder.
    QCOMPARE(QDir(fixture.folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    // Without a database a lookup still answers.
    QVERIFY(fixture.manager->getPersonData(QStringLiteral("9")));
}

void TestDataManager::reOpenAfterMove()
{
    DirectoryFixture fixture;
    QTemporaryDir moved;
    fixture.manager->closeDatabase();
    // The path changes while the database is closed, so the next opening is the first to use it.
    fixture.settings->setDataStorgePath(moved.path());
    // Unlike openDatabase(), this makes no tables. SQLite creates the missing file by itself, so
    // data.db exists in the new folder and yet holds no vel_User.
    QVERIFY(fixture.manager->reOpenDatabase());
    QVERIFY(QFileInfo::exists(moved.path() + QStringLiteral("/site/User/acct/data.db")));
    QCOMPARE(fixture.manager->avatarPath(), moved.path() + QStringLiteral("/site/UserHead"));
    // The moved folder brings its own tables; none are made here.
    QVERIFY(tableInfo(QStringLiteral("vel_User")).isEmpty());
}

// Statements kept for reuse die with the connection: once the data folder
// moves, every write lands in the file now open, none in the old one.
void TestDataManager::keptStatementsFollowTheConnection()
{
    DirectoryFixture fixture;
    const QString insert = QStringLiteral("INSERT INTO vel_User (User_ID, Name) VALUES (?, ?)");
    // The database object keeps the statement and hands out the same pointer for the same text, so
    // the caller must not delete it.
    QSqlQuery *kept = fixture.manager->userDatabase()->preparedQuery(insert);
    QVERIFY(kept);
    QCOMPARE(fixture.manager->userDatabase()->preparedQuery(insert), kept);
    kept->bindValue(0, QStringLiteral("old"));
    kept->bindValue(1, QStringLiteral("Before"));
    QVERIFY(kept->exec());
    // Signs s1 while the old file is open. The second signing of s1 below would write nothing if
    // the manager still remembered this one after the move.
    fixture.manager->signPersonName(QStringLiteral("s1"), QStringLiteral("Stranger"), QString());

    fixture.manager->closeDatabase();
    // Without a connection there is no statement to hand out, so the result is null. The earlier
    // pointer is not used from here on, because its statement ended with the connection.
    QVERIFY(!fixture.manager->userDatabase()->preparedQuery(insert));
    QTemporaryDir moved;
    fixture.settings->setDataStorgePath(moved.path());
    fixture.manager->openDatabase();
    QVERIFY(fixture.manager->isDatabaseOpen());

    // The same text must now give a statement of the new connection. Its address is not compared
    // with the earlier one, since freed memory may be reused.
    QSqlQuery *fresh = fixture.manager->userDatabase()->preparedQuery(insert);
    QVERIFY(fresh);
    fresh->bindValue(0, QStringLiteral("new"));
    fresh->bindValue(1, QStringLiteral("After"));
    QVERIFY(fresh->exec());
    fixture.manager->signPersonName(QStringLiteral("s2"), QStringLiteral("Other"), QString());
    // Signed on the old file only: the new one gets its own row.
    fixture.manager->signPersonName(QStringLiteral("s1"), QStringLiteral("Stranger again"), QString());
    QCOMPARE(DirectoryFixture::column(QStringLiteral("new"), QStringLiteral("Name")).toString(), QStringLiteral("After"));
    QCOMPARE(DirectoryFixture::column(QStringLiteral("s1"), QStringLiteral("Name")).toString(), QStringLiteral("Stranger again"));
    QCOMPARE(DirectoryFixture::column(QStringLiteral("s2"), QStringLiteral("Name")).toString(), QStringLiteral("Other"));
    // An invalid value means that no such row was found: "old" was written before the move and
    // stays in the first file.
    QVERIFY(!DirectoryFixture::column(QStringLiteral("old"), QStringLiteral("Name")).isValid());
    // Text that SQLite cannot prepare also gives null, so callers have to check the pointer even
    // while the database is open.
    QVERIFY(!fixture.manager->userDatabase()->preparedQuery(QStringLiteral("SELECT nothing FROM no_such_table")));
}

// A user in no loaded department gets a record at once and one profile
// request however often it is looked up.
void TestDataManager::unknownUserAskedOnce()
{
    RecordingSocket server;
    DirectoryFixture fixture(*server.socket());

    PersonData *first = fixture.manager->getPersonData(QStringLiteral("u1"));
    PersonData *second = fixture.manager->getPersonData(QStringLiteral("u1"));
    QVERIFY(first);
    QCOMPARE(second, first);
    QCOMPARE(fixture.manager->findPersonData(QStringLiteral("u1")), first);
    // The one node without a model keeps the record alive although no list shows it.
    QCOMPARE(first->nodes().size(), 1);
    QVERIFY(!first->nodes().first()->model());
    fixture.manager->getPersonData(QStringLiteral("u2"));
    // Two lookups of u1 and one of u2 leave one request each, in the order first asked.
    QCOMPARE(server.sent(Command::GetUserInfo), (QStringList{"u1", "u2"}));

    // A user already shown by a list is found without asking.
    PersonNode shown(QStringLiteral("u3"), nullptr, *fixture.manager);
    // The node on the stack registered its record with the manager, so the lookup returns that
    // record and the count of requests stays at 2.
    QCOMPARE(fixture.manager->getPersonData(QStringLiteral("u3")), shown.personData());
    QCOMPARE(server.sent(Command::GetUserInfo).size(), 2);
}

// A lookup can do without the server only if the user is mapped to a known department, that
// department has a pending entry for the user, and the database holds a name. The first row meets
// all three; each other row breaks one and expects a request.
void TestDataManager::lookupThroughDepartment_data()
{
    QTest::addColumn<QString>("mappedDepartment");
    QTest::addColumn<bool>("pending");
    QTest::addColumn<bool>("named");
    QTest::addColumn<bool>("asked");

    QTest::newRow("pending member with a name") << "d1" << true << true << false;
    QTest::newRow("pending member without a name") << "d1" << true << false << true;
    QTest::newRow("department lists no entry") << "d1" << false << true << true;
    // The pending entry is in d1 but the map names another department, so this row also shows that
    // departments outside the map are not searched.
    QTest::newRow("no such department") << "gone" << true << true << true;
}

void TestDataManager::lookupThroughDepartment()
{
    QFETCH(QString, mappedDepartment);
    QFETCH(bool, pending);
    QFETCH(bool, named);
    QFETCH(bool, asked);

    RecordingSocket server;
    DirectoryFixture fixture(*server.socket());
    DataManager *manager = fixture.manager.get();
    if (named)
        QVERIFY(DirectoryFixture::insertUser(QStringLiteral("u"), QStringLiteral("Una")));

    OrganizationManager *org = manager->organizationManager();
    OrgDepNode *department = new OrgDepNode(QStringLiteral("Design"), QStringLiteral("d1"), org->model());
    // The tree and the map are filled separately: the first places the department under the root,
    // the second lets it be found by id. Lookups here need both.
    org->root()->addDepartment(department);
    org->departmentMap().insert(QStringLiteral("d1"), department);
    // This leaves a pending entry and makes no node yet, so personCount() stays 0 until a lookup
    // turns the entry into a member.
    if (pending)
        department->addPersonInfo(QStringLiteral("u"), 3);
    // Tells the manager which department lists the user. It also reports the user online before
    // any record exists, which is why the record is expected to have its online state queued.
    manager->getOnlineInfo(mappedDepartment, {QStringLiteral("u")});

    PersonData *record = manager->getPersonData(QStringLiteral("u"));
    QVERIFY(record);
    QCOMPARE(manager->findPersonData(QStringLiteral("u")), record);
    QCOMPARE(server.sent(Command::GetUserInfo), asked ? QStringList{"u"} : QStringList());
    if (!asked) {
        // The member node now lives in its department of the organisation.
        QCOMPARE(department->personCount(), 1);
        // QCOMPARE wants the same type on both sides, hence the cast to the base class.
        QCOMPARE(record->nodes().first()->parent(), static_cast<DepNode *>(department));
        QCOMPARE(record->nodes().first()->model(), org->model());
        QVERIFY(record->isOnlineQueued());
        QCOMPARE(record->name(), QStringLiteral("Una"));
        // A second lookup finds the registered record.
        QCOMPARE(manager->getPersonData(QStringLiteral("u")), record);
    } else {
        // A lookup that has to ask the server leaves the department without a member node, even
        // where an entry was pending.
        QCOMPARE(department->personCount(), 0);
    }
    // The name comes from the map and the department alone. The row without a pending entry still
    // expects "Design", while the unknown department gives an empty string.
    QCOMPARE(manager->getOrgName(QStringLiteral("u")), mappedDepartment == QLatin1String("d1")
                                                           ? QStringLiteral("Design") : QString());
}

// The map lists each department once per user and is rebuilt for a full
// synchronisation, so lookups keep working after the second one.
void TestDataManager::departmentMapAcrossSynchronisations()
{
    DirectoryFixture fixture;
    DataManager *manager = fixture.manager.get();
    OrganizationManager *org = manager->organizationManager();
    OrgDepNode *design = new OrgDepNode(QStringLiteral("Design"), QStringLiteral("d1"), org->model());
    OrgDepNode *sales = new OrgDepNode(QStringLiteral("Sales"), QStringLiteral("d2"), org->model());
    org->root()->addDepartment(design);
    org->root()->addDepartment(sales);
    org->departmentMap().insert(QStringLiteral("d1"), design);
    org->departmentMap().insert(QStringLiteral("d2"), sales);
    QVERIFY(DirectoryFixture::insertUser(QStringLiteral("a"), QStringLiteral("Ann")));
    QVERIFY(DirectoryFixture::insertUser(QStringLiteral("b"), QStringLiteral("Ben")));
    // Ann is pending in both departments, Ben in Sales only, so the order in which departments are
    // mapped decides where Ann is found.
    design->addPersonInfo(QStringLiteral("a"), 0);
    sales->addPersonInfo(QStringLiteral("b"), 0);
    sales->addPersonInfo(QStringLiteral("a"), 1);

    // A full round empties the map before reporting the members again; a partial one reports them
    // on top of what is there.
    auto synchronise = [&](bool full) {
        if (full)
            manager->clearDepartmentMap();
        manager->getOnlineInfo(QStringLiteral("d1"), {QStringLiteral("a")});
        manager->getOnlineInfo(QStringLiteral("d2"), {QStringLiteral("b"), QStringLiteral("a")});
    };
    synchronise(true);
    // Departments keep the order in which they were reported, and getOrgName() takes the first, so
    // Ann belongs to Design although Sales lists her too.
    QCOMPARE(manager->departmentsOf(QStringLiteral("a")), (QStringList{"d1", "d2"}));
    QCOMPARE(manager->getOrgName(QStringLiteral("a")), QStringLiteral("Design"));
    // A partial round repeats pairs already in the map, then a full one clears and refills it. The
    // result must again be d1, d2, neither doubled nor empty.
    synchronise(false);
    synchronise(true);
    QCOMPARE(manager->departmentsOf(QStringLiteral("a")), (QStringList{"d1", "d2"}));
    QCOMPARE(manager->departmentsOf(QStringLiteral("b")), QStringList{"d2"});
    QCOMPARE(manager->getOrgName(QStringLiteral("a")), QStringLiteral("Design"));
    QCOMPARE(manager->getOrgName(QStringLiteral("b")), QStringLiteral("Sales"));
    QCOMPARE(manager->getOrgName(QStringLiteral("nobody")), QString());

    // Only the first mapped department gets the member node: Design goes to 1 while Ann's entry in
    // Sales stays pending.
    manager->loadPersonInOrg(QStringLiteral("a"));
    QCOMPARE(design->personCount(), 1);
    QCOMPARE(sales->personCount(), 0);
    // A user in no department must simply be passed over.
    manager->loadPersonInOrg(QStringLiteral("nobody"));

    // A user moved out of Design is no longer found there.
    manager->clearDepartmentMap();
    manager->getOnlineInfo(QStringLiteral("d2"), {QStringLiteral("a")});
    QCOMPARE(manager->getOrgName(QStringLiteral("a")), QStringLiteral("Sales"));
}

void TestDataManager::signPersonName()
{
    DirectoryFixture fixture;
    fixture.manager->signPersonName(QStringLiteral("s1"), QStringLiteral("Stranger"), QStringLiteral("other"));
    QCOMPARE(DirectoryFixture::column(QStringLiteral("s1"), QStringLiteral("Name")).toString(), QStringLiteral("Stranger"));
    QCOMPARE(DirectoryFixture::column(QStringLiteral("s1"), QStringLiteral("SSID")).toString(), QStringLiteral("other"));

    // The id differs only in case, so it counts as the person already signed. The first signing
    // stands: neither the name nor the SSID is overwritten.
    fixture.manager->signPersonName(QStringLiteral("S1"), QStringLiteral("Renamed"), QStringLiteral("x"));
    QCOMPARE(DirectoryFixture::column(QStringLiteral("s1"), QStringLiteral("Name")).toString(), QStringLiteral("Stranger"));
    QCOMPARE(DirectoryFixture::column(QStringLiteral("s1"), QStringLiteral("SSID")).toString(), QStringLiteral("other"));
}

void TestDataManager::ownNode()
{
    // Nothing is open yet and there is no own node; resetOwnNode() has to open the database
    // itself.
    DirectoryFixture fixture(false);
    QVERIFY(!fixture.manager->ownNode());
    fixture.manager->resetOwnNode(QStringLiteral("me"), QStringLiteral("Myself"));
    QVERIFY(fixture.manager->isDatabaseOpen());
    PersonNode *own = fixture.manager->ownNode();
    QVERIFY(own);
    QVERIFY(!own->model());
    QCOMPARE(own->name(), QStringLiteral("Myself"));
    QCOMPARE(fixture.manager->ownUserId(), QStringLiteral("me"));

    // A relogin renews the node and its record.
    QPointer<PersonData> before(own->personData());
    fixture.manager->resetOwnNode(QStringLiteral("me"), QStringLiteral("Again"));
    QVERIFY(!before);
    QCOMPARE(fixture.manager->ownNode()->name(), QStringLiteral("Again"));
}

void TestDataManager::destructionReleasesEverything()
{
    // Held by pointer, as in the other lifetime tests, with the manager released on its own
    // further down while the rest of the fixture still stands.
    auto fixture = std::make_unique<DirectoryFixture>();
    DataManager *manager = fixture->manager.get();
    OrganizationManager *org = manager->organizationManager();
    OrgDepNode *department = new OrgDepNode(QStringLiteral("D"), QStringLiteral("d"), org->model());
    org->root()->addDepartment(department);
    org->departmentMap().insert(QStringLiteral("d"), department);
    QVERIFY(DirectoryFixture::insertUser(QStringLiteral("m"), QStringLiteral("Member")));
    department->addPersonInfo(QStringLiteral("m"), 0);
    manager->getOnlineInfo(QStringLiteral("d"), {QStringLiteral("m")});
    manager->resetOwnNode(QStringLiteral("me"), QStringLiteral("Me"));

    // The four records are held in different ways: by a node in a department, by the manager for a
    // user in no department, as a QObject child of the manager, and by the own node. Destroying
    // the manager must free them all.
    QPointer<PersonData> member(manager->getPersonData(QStringLiteral("m")));
    QPointer<PersonData> held(manager->getPersonData(QStringLiteral("h")));
    // A record registered by a document handler, owned by the manager.
    QPointer<PersonData> orphan(new PersonData(QStringLiteral("o"), manager));
    manager->AddPersonData(QStringLiteral("o"), orphan);
    QPointer<PersonData> own(manager->ownNode()->personData());

    fixture->manager.reset();
    QVERIFY(!member);
    QVERIFY(!held);
    QVERIFY(!orphan);
    QVERIFY(!own);
}

// A list of hundreds of thousands makes a record each; a record a view later
// takes must not be looked for among them all, nor freed that way.
void TestDataManager::listedRecordsAreNoChildrenOfTheManager()
{
    auto fixture = std::make_unique<DirectoryFixture>();
    DataManager *manager = fixture->manager.get();
    // Counted beforehand, since the manager may have children of its own. Removing a QObject child
    // means searching its parent's list, so thousands of records there would make each removal
    // slow.
    const int children = manager->children().size();
    for (int i = 0; i < 2000; ++i)
        manager->bareRecord(QStringLiteral("L%1").arg(i));
    QCOMPARE(manager->children().size(), children);
    // L1 is never shown by a node and L2 is, so the two part ways when the manager goes: the first
    // is freed with it, the second lives until its node is released.
    QPointer<PersonData> unshown(manager->findPersonData(QStringLiteral("L1")));
    auto shown = std::make_unique<PersonNode>(QStringLiteral("L2"), nullptr, *manager);
    QPointer<PersonData> taken(shown->personData());
    QCOMPARE(taken.data(), manager->findPersonData(QStringLiteral("L2")));
    QVERIFY(!taken->parent());
    fixture->manager.reset();
    QVERIFY(!unshown);
    QVERIFY(taken);
    shown.reset();
    QVERIFY(!taken);
}

// A record lives as long as a node shows it, whichever manager is current,
// goes first or has a newer record for the id; a lookup finds it in the
// manager that was asked.
void TestDataManager::recordsOutliveOtherOwners_data()
{
    QTest::addColumn<QString>("owner");

    QTest::newRow("holder while another manager is current") << "holder";
    QTest::newRow("page node outliving its manager") << "page";
    QTest::newRow("node of a replaced record") << "replaced";
}

void TestDataManager::recordsOutliveOtherOwners()
{
    QFETCH(QString, owner);

    auto fixture = std::make_unique<DirectoryFixture>();
    DataManager *asked = fixture->manager.get();
    QPointer<PersonData> record;
    if (owner == QLatin1String("holder")) {
        // The second manager is made while the first still exists. The lookup goes to the first,
        // and the record must be registered there and not in the newer one.
        auto current = fixture->makeManager();
        record = asked->getPersonData(QStringLiteral("h"));
        QVERIFY(record);
        QCOMPARE(asked->findPersonData(QStringLiteral("h")), record.data());
        QVERIFY(!current->findPersonData(QStringLiteral("h")));
        // The record does not belong to this manager, so its end must leave the record alone.
        current.reset();
        QVERIFY(record);
        QCOMPARE(asked->getPersonData(QStringLiteral("h")), record.data());
        fixture->manager.reset();
        // No view shows this record, so it ends with the manager that held it.
        QVERIFY(!record);
        return;
    }

    auto shown = std::make_unique<PersonNode>(QStringLiteral("p"), nullptr, *asked);
    record = shown->personData();
    if (owner == QLatin1String("page")) {
        fixture->manager.reset();
        QVERIFY(record);
        // The id is read after the manager is gone, so the node must not need the manager for it.
        QCOMPARE(shown->id(), QStringLiteral("p"));
    } else {
        // A second record under the same id takes over the registration, while the node goes on
        // showing the first.
        QPointer<PersonData> later(new PersonData(QStringLiteral("p"), asked));
        asked->AddPersonData(QStringLiteral("p"), later);
        QVERIFY(record);
        // Releasing the node frees the old record. That must not remove the registration for "p",
        // which by now belongs to the newer one.
        shown.reset();
        QVERIFY(later);
        QCOMPARE(asked->findPersonData(QStringLiteral("p")), later.data());
    }
    // In the replaced case the node is already gone and this does nothing. In both cases the
    // record must have ended with its node.
    shown.reset();
    QVERIFY(!record);
}

// What another connection to the same file sees: committed rows only.
int committedUsers(const QString &file)
{
    // -1 means the count could not be read, which keeps a failed reader apart from a file with 0
    // committed users.
    int count = -1;
    {
        // The connection has a name of its own so that it does not replace another one. The inner
        // block matters too: the query and the database handle must be gone before
        // removeDatabase(), or Qt warns that the connection is still in use.
        QSqlDatabase reader = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reader"));
        reader.setDatabaseName(file);
        if (reader.open()) {
            QSqlQuery query(reader);
            if (query.exec(QStringLiteral("SELECT COUNT(*) FROM vel_User")) && query.next())
                count = query.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("reader"));
    return count;
}

// Batched writes commit a moment later, never lost to a nested commit or a
// closing connection; nested transactions commit once, at the outermost end.
void TestDataManager::writeBatchesAndNesting()
{
    DirectoryFixture fixture;
    DataManager *manager = fixture.manager.get();
    const QString file = fixture.userFolder() + QStringLiteral("/data.db");
    QCOMPARE(committedUsers(file), 0);

    // Two begins need two commits. The first commit returns true yet writes nothing, so the reader
    // still sees 0; the second writes the row and the reader sees 1. A third has nothing left to
    // end and returns false.
    QVERIFY(manager->dbtransaction());
    QVERIFY(manager->dbtransaction());
    QVERIFY(DirectoryFixture::insertUser(QStringLiteral("a"), QStringLiteral("A")));
    QVERIFY(manager->dbcommit());
    QCOMPARE(committedUsers(file), 0);
    QVERIFY(manager->dbcommit());
    QCOMPARE(committedUsers(file), 1);
    QVERIFY(!manager->dbcommit());

    manager->batchWrites();
    QVERIFY(manager->isBatchOpen());
    QVERIFY(DirectoryFixture::insertUser(QStringLiteral("b"), QStringLiteral("B")));
    // A handler's own transaction joins the batch instead of ending it.
    QVERIFY(manager->dbtransaction());
    QVERIFY(DirectoryFixture::insertUser(QStringLiteral("c"), QStringLiteral("C")));
    QVERIFY(manager->dbcommit());
    // Rows b and c wait in the open batch, so another connection still counts only a.
    QCOMPARE(committedUsers(file), 1);
    // The delayed commit needs a running event loop, which this macro keeps turning while it
    // retries. The count goes from 1 to 3 in one step, since b and c share the batch.
    QTRY_COMPARE_WITH_TIMEOUT(committedUsers(file), 3, scaledMsecs(2000));
    QVERIFY(!manager->isBatchOpen());

    // A batch still open when the connection closes is written, not rolled back.
    manager->batchWrites();
    QVERIFY(DirectoryFixture::insertUser(QStringLiteral("d"), QStringLiteral("D")));
    QVERIFY(manager->dbtransaction()); // left open by its caller
    manager->closeDatabase();
    // Closing commits the batch although a nested transaction was never ended: 3 rows and d make
    // 4.
    QCOMPARE(committedUsers(file), 4);
    manager->openDatabase();
    // Opening must start again from no nesting. If the level left open above were still counted,
    // the commit below would only end an inner one and the reader would stay at 4 instead of 5.
    QVERIFY(manager->dbtransaction());
    QVERIFY(DirectoryFixture::insertUser(QStringLiteral("e"), QStringLiteral("E")));
    QVERIFY(manager->dbcommit());
    QCOMPARE(committedUsers(file), 5);
}

// The test class with Q_OBJECT is defined in this source, so the generated moc code has to be
// included below, after the class.
QTEST_MAIN(TestDataManager)
#include "tst_datamanager.moc"
