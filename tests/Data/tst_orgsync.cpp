// Organisation documents against the tree, the model and the tables: a full
// document, each incremental operation (in the run that stored the tree and
// after a restart that reads it back), documents that must change nothing,
// cycles, the user rows, the log file and the queries on the result.
#include "support/directoryfixture.h"
#include "support/loggedwarnings.h"
#include "support/orgtree.h"
#include "Data/Store/userdatabase.h"

#include "Data/organizationmanager.h"
#include "Data/organizationmodel.h"
#include "Data/orgdepnode.h"
#include "Data/persondata.h"
#include "Data/personnode.h"
#include "Network/packet.h"
#include "Tool/chineseletterhelper.h"

#include <QFile>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

namespace {

QByteArray fixture(const QString &name)
{
    QFile file(QFINDTESTDATA(QStringLiteral("../fixtures/org/") + name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

const QStringList FullTree{
    "10 Sales 5/2",
    "  u1 Ann",
    "  u2 Bob",
    "  11 East 3/1",
    "    u3 蔡文",
    "    u4 Dan",
    "    12 Team 1/0",
    "      u5 Eve",
    "20 R&D 2/1",
    "  u6 Fay",
    "  u1 Ann",
};
const QStringList FullOrgRows{"10|Sales||1000", "11|East|10|2", "12|Team|11|1", "20|R&D||5"};
const QStringList FullRelations{"10|u1|1000", "10|u2|2", "11|u3|1", "11|u4|2",
                                "12|u5|1",    "20|u1|4",  "20|u6|1"};

QStringList replaced(QStringList list, const QString &from, const QString &to)
{
    const int i = list.indexOf(from);
    if (i >= 0)
        list[i] = to;
    return list;
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

class TestOrgSync : public QObject
{
    Q_OBJECT

private slots:
    void fullDocument();
    void operations_data();
    void operations();
    void documentsTwice();
    void unusableDocuments_data();
    void unusableDocuments();
    void cycles();
    void cyclesInTables();
    void membersReadInSlices();
    void parentChains_data();
    void parentChains();
    void userRows();
    void hostileNames_data();
    void hostileNames();
    void storedNamesAreCut();
    void logFile();
    void queries();

private:
    // u1 and u3 are online before they have records.
    static void setPresence(DataManager *manager)
    {
        manager->setPresenceCode(QStringLiteral("u1"), 10);
        manager->setPresenceCode(QStringLiteral("u3"), 10);
    }
    static OrganizationManager *org(DirectoryFixture &f) { return f.manager->organizationManager(); }
};

void TestOrgSync::fullDocument()
{
    DirectoryFixture f;
    setPresence(f.manager.get());
    QSignalSpy resets(org(f)->model(), &QAbstractItemModel::modelReset);
    QVERIFY(org(f)->populate(fixture("full.xml"), 1));
    QCOMPARE(resets.count(), 1);

    // Nothing is loaded until rows are asked for.
    QVERIFY(!org(f)->departmentNode("10")->isLoaded());
    QCOMPARE(org(f)->departmentNode("10")->getPersonList(), (QStringList{"u1", "u2"}));
    QCOMPARE(org(f)->root()->memberCount(), 7);
    QCOMPARE(org(f)->root()->onlineCount(), 3);
    QCOMPARE(orgTreeLines(org(f)->model()), FullTree);
    QCOMPARE(orgRows(), FullOrgRows);
    QCOMPARE(relationRows(), FullRelations);

    // The department naming an unknown parent is known but not shown or stored.
    OrgDepNode *orphan = org(f)->departmentNode("30");
    QVERIFY(orphan && !orphan->parent());
    QCOMPARE(org(f)->getDepPersonList("30"), QStringList{"u7"});
    QCOMPARE(tableRows("SELECT User_ID, Name FROM vel_User WHERE User_ID LIKE 'u%' OR User_ID = 'stray'"),
             (QStringList{"u1|Ann", "u2|Bob", "u3|蔡文", "u4|Dan", "u5|Eve", "u6|Fay", "u7|Gus"}));
    // The directory knows each member's departments.
    QCOMPARE(f.manager->departmentsOf("u1"), (QStringList{"10", "20"}));
    QCOMPARE(f.manager->getOrgName("u4"), QStringLiteral("East"));
}

void TestOrgSync::operations_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QStringList>("tree");
    QTest::addColumn<QStringList>("orgTable");
    QTest::addColumn<QStringList>("relations");
    QTest::addColumn<int>("rootMembers");
    QTest::addColumn<int>("rootOnline");

    QStringList tree = FullTree;
    tree[0] = "10 Sales 6/2";
    tree.insert(3, "  u10 Ida");
    tree[9] = "20 R&D 3/1";
    tree << "  21 Lab 1/0" << "    u8 Hal";
    QTest::newRow("ao") << "add.xml" << tree << sorted(FullOrgRows + QStringList{"21|Lab|20|1000"})
                        << sorted(FullRelations + QStringList{"21|u8|10000", "10|u10|7"}) << 9 << 3;

    tree = FullTree;
    tree[0] = "10 Sales 4/1";
    tree[3] = "  11 East 2/0";
    tree.removeAt(4);
    QTest::newRow("ro") << "remove_members.xml" << tree << FullOrgRows
                        << replaced(FullRelations, "11|u3|1", QString()).filter("|") << 6 << 2;

    QTest::newRow("uo") << "update_departments.xml" << replaced(FullTree, "  11 East 3/1", "  11 West 3/1")
                        << replaced(FullOrgRows, "11|East|10|2", "11|West|10|10000") << FullRelations << 7 << 3;

    tree = FullTree.mid(0, 3) + FullTree.mid(8);
    tree[0] = "10 Sales 2/1";
    QTest::newRow("do") << "delete_departments.xml" << tree << QStringList{"10|Sales||1000", "20|R&D||5"}
                        << QStringList{"10|u1|1000", "10|u2|2", "20|u1|4", "20|u6|1"} << 4 << 2;

    QTest::newRow("ui") << "update_members.xml" << FullTree << FullOrgRows
                        << sorted(replaced(replaced(FullRelations, "10|u2|2", "10|u2|9"), "10|u1|1000", "10|u1|0"))
                        << 7 << 3;
}

// Each operation gives the same tree, tables and counters whether the tree
// was built by the full document in this run or read back from the tables.
void TestOrgSync::operations()
{
    QFETCH(QString, document);
    QFETCH(QStringList, tree);
    QFETCH(QStringList, orgTable);
    QFETCH(QStringList, relations);
    QFETCH(int, rootMembers);
    QFETCH(int, rootOnline);

    for (const bool restart : {false, true}) {
        DirectoryFixture f;
        setPresence(f.manager.get());
        QVERIFY(org(f)->populate(fixture("full.xml"), 1));
        if (restart) {
            f.restart();
            setPresence(f.manager.get());
            Packet login(Command::Login);
            login.setParameters({QStringLiteral("me"), QStringLiteral("site")});
            f.manager->getPacket(&login, nullptr);
            QCOMPARE(orgRows(), FullOrgRows);
            QTRY_COMPARE(org(f)->root()->memberCount(), 7);
        }
        QVERIFY(org(f)->populate(fixture(document), 0));
        QCOMPARE(orgTreeLines(org(f)->model()), tree);
        QCOMPARE(orgRows(), orgTable);
        QCOMPARE(relationRows(), relations);
        QCOMPARE(org(f)->root()->memberCount(), rootMembers);
        QCOMPARE(org(f)->root()->onlineCount(), rootOnline);
    }
}

void TestOrgSync::documentsTwice()
{
    DirectoryFixture f;
    setPresence(f.manager.get());
    QVERIFY(org(f)->populate(fixture("full.xml"), 1));
    QVERIFY(org(f)->populate(fixture("full.xml"), 1));
    QCOMPARE(orgTreeLines(org(f)->model()), FullTree);
    QCOMPARE(relationRows(), FullRelations);

    // An incremental document after the tree exists adds no membership again.
    QVERIFY(org(f)->populate(fixture("add.xml"), 0));
    const QStringList once = orgTreeLines(org(f)->model());
    const QStringList rows = relationRows();
    QVERIFY(org(f)->populate(fixture("add.xml"), 0));
    QVERIFY(org(f)->populate("<r/>", 0));
    QCOMPARE(orgTreeLines(org(f)->model()), once);
    QCOMPARE(relationRows(), rows);
    QCOMPARE(org(f)->root()->memberCount(), 9);
    QCOMPARE(f.manager->departmentsOf("u1"), (QStringList{"10", "20"}));
}

void TestOrgSync::unusableDocuments_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("mode");
    QTest::newRow("full, not well-formed") << "broken.xml" << "1";
    QTest::newRow("full without ao") << "no_ao.xml" << "1";
    QTest::newRow("incremental, not well-formed") << "broken.xml" << "0";
}

// Nothing changes, and the sync id stays, so the next request asks again.
void TestOrgSync::unusableDocuments()
{
    QFETCH(QString, document);
    QFETCH(QString, mode);
    DirectoryFixture f;
    setPresence(f.manager.get());
    Packet first(Command::SyncState);
    first.setParameters({"1", "7"});
    first.setBody(fixture("full.xml"));
    f.manager->getPacket(&first, nullptr);
    QCOMPARE(f.settings->orgSyncId(), QStringLiteral("7"));

    Packet bad(Command::SyncState);
    bad.setParameters({mode, "8"});
    bad.setBody(fixture(document));
    f.manager->getPacket(&bad, nullptr);
    QVERIFY(!org(f)->lastDocumentApplied());
    QCOMPARE(f.settings->orgSyncId(), QStringLiteral("7"));
    QCOMPARE(orgTreeLines(org(f)->model()), FullTree);
    QCOMPARE(orgRows(), FullOrgRows);
    QCOMPARE(relationRows(), FullRelations);
}

void TestOrgSync::cycles()
{
    DirectoryFixture f;
    QVERIFY(org(f)->populate(fixture("cycles.xml"), 1));
    // Beta nesting Alpha again only adds to Alpha.
    QCOMPARE(orgTreeLines(org(f)->model()),
             (QStringList{"A Alpha 3/0", "  u1 Ann", "  u3 Cai", "  B Beta 1/0", "    u2 Bob"}));
    // Of C and D naming each other, one link goes through, the other is refused.
    OrgDepNode *c = org(f)->departmentNode("C");
    OrgDepNode *d = org(f)->departmentNode("D");
    QVERIFY((c->parent() == d) != (d->parent() == c));
    // Counter walks end.
    for (const char *id : {"A", "B", "C", "D"})
        org(f)->addOnline(id, 1);
    QCOMPARE(org(f)->root()->onlineCount(), 2);
}

// Cycles stored in the table are refused when read back.
void TestOrgSync::cyclesInTables()
{
    DirectoryFixture g;
    QSqlQuery insert(UserDatabase::connection());
    for (const QString &row : QStringList{"X|Y", "Y|X", "Z|Z", "W|"}) {
        insert.prepare("INSERT INTO vel_Org (Org_ID, Name, Parent_ID, Item_Index) VALUES (?, ?, ?, 1)");
        insert.addBindValue(row.section('|', 0, 0));
        insert.addBindValue(row.section('|', 0, 0));
        insert.addBindValue(row.section('|', 1, 1));
        QVERIFY(insert.exec());
    }
    QVERIFY(insert.exec("INSERT INTO vel_User_Relation VALUES ('Z', 'u1', 1)"));
    org(g)->loadSQL();
    QCOMPARE(orgTreeLines(org(g)->model()), QStringList{"W W 0/0"});
    QVERIFY(!org(g)->departmentNode("Z")->parent());
    QCOMPARE(org(g)->getDepPersonList("Z"), QStringList{"u1"});
    org(g)->addOnline("Z", 1);
    org(g)->addOnline("X", 1);
}

namespace {

// Two departments, B under A, and more members than two slices hold.
void fillTables(int people)
{
    QSqlDatabase db = UserDatabase::connection();
    QVERIFY(db.transaction());
    QSqlQuery insert(db);
    QVERIFY(insert.exec("INSERT INTO vel_Org (Org_ID, Name, Parent_ID, Item_Index) VALUES ('A', 'A', '', 1), "
                        "('B', 'B', 'A', 2)"));
    QVERIFY(insert.prepare("INSERT INTO vel_User_Relation VALUES (?, ?, ?)"));
    for (int i = 0; i < people; ++i) {
        insert.addBindValue(i % 3 ? "A" : "B");
        insert.addBindValue(QStringLiteral("u%1").arg(i));
        insert.addBindValue(i);
        QVERIFY(insert.exec());
    }
    QVERIFY(db.commit());
}

} // namespace

// A cached start reads its members a slice a turn: it ends with the tree
// read at once, and a document that comes before the last slice neither
// loses a member nor brings one back.
void TestOrgSync::membersReadInSlices()
{
    const int people = OrganizationManager::MemberSlice * 2 + 7;
    QStringList whole;
    QStringList members;
    {
        DirectoryFixture f;
        fillTables(people);
        org(f)->loadSQL();
        // Before the tree is walked, which shows only members with a record.
        members = org(f)->getDepPersonList("A");
        whole = orgTreeLines(org(f)->model());
        QCOMPARE(org(f)->root()->memberCount(), people);
    }
    {
        DirectoryFixture f;
        fillTables(people);
        org(f)->loadSQL(OrganizationManager::Loading::InSlices);
        QVERIFY(org(f)->departmentNode("B"));
        QCOMPARE(org(f)->root()->memberCount(), 0);
        QTRY_COMPARE(org(f)->root()->memberCount(), people);
        QCOMPARE(org(f)->getDepPersonList("A"), members);
        QCOMPARE(orgTreeLines(org(f)->model()), whole);
    }
    {
        DirectoryFixture f;
        fillTables(people);
        org(f)->loadSQL(OrganizationManager::Loading::InSlices);
        QVERIFY(org(f)->populate("<r><ro><o s2=\"A\"><u s1=\"u1\"/></o></ro>"
                                 "<ao><o s1=\"A\" s2=\"B\" s3=\"B\"><u s1=\"unew\" s2=\"New\"/></o></ao></r>",
                                 OrganizationManager::IncrementalDocument));
        QCoreApplication::processEvents();
        QCOMPARE(org(f)->root()->memberCount(), people);
        // A's list holds B's: one member less, one more.
        QStringList a = org(f)->getDepPersonList("A");
        QVERIFY(!a.contains("u1"));
        QCOMPARE(a.count("unew"), 1);
        QCOMPARE(a.removeDuplicates(), 0);
        QCOMPARE(a.size(), members.size());
        QCOMPARE(relationRows().size(), people);
    }
}

namespace {

// Levels of departments below the root, counted without recursing.
int treeDepth(const DepNode *root)
{
    int depth = 0;
    QVector<const DepNode *> level{root};
    while (!level.isEmpty()) {
        QVector<const DepNode *> next;
        for (const DepNode *node : qAsConst(level)) {
            for (const DepNode *child : node->departments())
                next.append(child);
        }
        if (!next.isEmpty())
            ++depth;
        level.swap(next);
    }
    return depth;
}

} // namespace

void TestOrgSync::parentChains_data()
{
    QTest::addColumn<bool>("fromTables");
    QTest::addColumn<bool>("namingNext");
    QTest::newRow("document, each naming the one before") << false << false;
    QTest::newRow("document, each naming the one after") << false << true;
    QTest::newRow("tables, each naming the one before") << true << false;
}

// A flat list of departments chained by parent id builds no tree deeper
// than the cap, so every walk over it finishes.
void TestOrgSync::parentChains()
{
    QFETCH(bool, fromTables);
    QFETCH(bool, namingNext);
    // Far past the cap, yet quick under the sanitizers.
    const int count = 20000;
    const auto id = [](int i) { return QStringLiteral("d%1").arg(i); };
    const auto parentOf = [&](int i) {
        const int parent = namingNext ? i + 1 : i - 1;
        return parent < 0 || parent >= count ? QString() : id(parent);
    };
    // One member, at the far end of the chain from its top.
    const QString memberDep = id(namingNext ? 0 : count - 1);

    DirectoryFixture f;
    if (fromTables) {
        UserDatabase::connection().transaction();
        QSqlQuery insert(UserDatabase::connection());
        insert.prepare("INSERT INTO vel_Org (Org_ID, Name, Parent_ID, Item_Index) VALUES (?, ?, ?, 1)");
        for (int i = 0; i < count; ++i) {
            insert.addBindValue(id(i));
            insert.addBindValue(id(i));
            insert.addBindValue(parentOf(i));
            QVERIFY(insert.exec());
        }
        QVERIFY(insert.exec(QStringLiteral("INSERT INTO vel_User_Relation VALUES ('%1', 'u1', 1)").arg(memberDep)));
        UserDatabase::connection().commit();
        org(f)->loadSQL();
    } else {
        QByteArray body = "<r><ao>";
        for (int i = 0; i < count; ++i) {
            body += QStringLiteral("<o s1=\"%1\" s2=\"%2\" s3=\"%2\">").arg(parentOf(i), id(i)).toUtf8();
            if (id(i) == memberDep)
                body += "<u s1=\"u1\" s2=\"Ann\"/>";
            body += "</o>";
        }
        body += "</ao></r>";
        QVERIFY(org(f)->populate(body, 1));
    }

    QVERIFY(treeDepth(org(f)->root()) <= OrganizationManager::MaxDepthLevels);
    QVERIFY(treeDepth(org(f)->root()) > 0);
    // The member still counts in the tree that holds its department.
    DepNode *top = org(f)->departmentNode(memberDep);
    QVERIFY(top);
    while (top->parent() && top->parent() != org(f)->root())
        top = top->parent();
    auto *topDep = static_cast<OrgDepNode *>(top);
    QCOMPARE(topDep->memberCount(), 1);
    QCOMPARE(org(f)->getDepPersonCount(topDep), 1);
    QCOMPARE(org(f)->getDepPersonList(topDep), QStringList{"u1"});
    org(f)->saveSQL();
    // Dropping the first department takes the chain below it.
    QVERIFY(org(f)->populate(QStringLiteral("<r><do><o s2=\"%1\"/></do></r>").arg(id(namingNext ? count - 1 : 0)).toUtf8(), 0));
    QVERIFY(!org(f)->departmentNode(id(namingNext ? count - 2 : 1)));
}

// The organisation writes names and spellings; the profile columns stored
// from user lists stay.
void TestOrgSync::userRows()
{
    DirectoryFixture f;
    QSqlQuery query(UserDatabase::connection());
    QVERIFY(query.exec("INSERT INTO vel_User (User_ID, Name, Mobile, Email, SSID, Sex) "
                       "VALUES ('u3', 'Old', '13800000000', 'c@x', 'ss', 1)"));
    f.manager->resetOwnNode("me", "Mia");
    QVERIFY(org(f)->populate(fixture("full.xml"), 1));

    const QStringList expected{"蔡文", ChineseLetterHelper::ToChineseSpell("蔡文"),
                               ChineseLetterHelper::GetPinyins("蔡文"), "13800000000", "c@x", "ss", "1"};
    QCOMPARE(tableRows("SELECT Name, Full_Spell, Simple_Spell, Mobile, Email, SSID, Sex FROM vel_User "
                       "WHERE User_ID = 'u3'"),
             QStringList{expected.join('|')});
    QCOMPARE(tableRows("SELECT Name, Mobile FROM vel_User WHERE User_ID = 'u4'"), QStringList{"Dan|"});
    // The signed-in user, in no department, gets a row of his own.
    QCOMPARE(tableRows("SELECT Name FROM vel_User WHERE User_ID = 'me'"), QStringList{"Mia"});
    QVERIFY(query.exec("UPDATE vel_User SET Mobile = '1' WHERE User_ID = 'me'"));
    QVERIFY(org(f)->populate(fixture("full.xml"), 1));
    QCOMPARE(tableRows("SELECT Name, Mobile FROM vel_User WHERE User_ID = 'me'"), QStringList{"Mia|1"});

    // An incremental add keeps a known user's row as it is.
    QVERIFY(org(f)->populate("<r><ao><o s2=\"20\"><u s1=\"u3\" s2=\"New\"/></o></ao></r>", 0));
    QCOMPARE(tableRows("SELECT Name, Mobile FROM vel_User WHERE User_ID = 'u3'"), QStringList{"蔡文|13800000000"});

    // A name of 64 KB keeps its first 256 characters, in the row and the
    // record, and the spellings made of it are as bounded.
    const QString huge(65536, QLatin1Char('z'));
    QVERIFY(org(f)->populate(
        QStringLiteral("<r><ao><o s2=\"20\"><u s1=\"u9\" s2=\"%1\"/></o></ao></r>").arg(huge).toUtf8(), 0));
    QCOMPARE(tableRows("SELECT length(Name) || '|' || length(Full_Spell) || '|' || length(Simple_Spell) FROM vel_User "
                       "WHERE User_ID = 'u9'"),
             QStringList{"256|256|256"});
    QCOMPARE(f.manager->getPersonData("u9")->name().size(), 256);
}

void TestOrgSync::hostileNames_data()
{
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<QByteArray>("department");
    QTest::addColumn<QByteArray>("member");
    QTest::addColumn<QString>("shownDepartment"); // empty: left out with its members
    QTest::addColumn<QString>("shownMember");
    QTest::addColumn<int>("warnings");
    const QByteArray marks = QString(5000, QChar(0x0301)).toUtf8();
    QTest::newRow("control character") << QByteArray("40") << QByteArray("Sa\x01les") << QByteArray("Hal")
                                       << "Sales" << "Hal" << 1;
    QTest::newRow("NUL") << QByteArray("40") << QByteArray("Sa\0les", 6) << QByteArray("Hal") << "Sales" << "Hal" << 1;
    QTest::newRow("reference to a control character")
        << QByteArray("40") << QByteArray("Sa&#x1;les") << QByteArray("Hal") << "Sales" << "Hal" << 1;
    QTest::newRow("byte that is no UTF-8") << QByteArray("40") << QByteArray("Ren\xE9") << QByteArray("Hal")
                                           << "Ren" << "Hal" << 1;
    QTest::newRow("control character in a member's name")
        << QByteArray("40") << QByteArray("Sales") << QByteArray("Ha\x02l") << "Sales" << "Hal" << 1;
    QTest::newRow("control character in the id")
        << QByteArray("4\x01" "0") << QByteArray("Sales") << QByteArray("Hal") << "" << "" << 1;
    QTest::newRow("1 MB name") << QByteArray("40") << QByteArray(1 << 20, 'e') << QByteArray("Hal")
                               << QString(FieldBounds::Name, QLatin1Char('e')) << "Hal" << 0;
    QTest::newRow("direction override") << QByteArray("40") << QStringLiteral("\u202Eevil\u202C name").toUtf8()
                                        << QStringLiteral("Hal\u202E").toUtf8() << "evil name" << "Hal" << 0;
    QTest::newRow("5,000 combining marks")
        << QByteArray("40") << "e" + marks << "H" + marks << QStringLiteral("e\u0301\u0301\u0301\u0301")
        << QStringLiteral("H\u0301\u0301\u0301\u0301") << 0;
    QTest::newRow("line breaks") << QByteArray("40") << QByteArray("North&#10;&#13;South") << QByteArray("Hal")
                                          << "North South" << "Hal" << 0;
}

// One hostile department or member in a full document: the rest of the
// organisation is kept, the entry cleaned or left out, and logged once.
void TestOrgSync::hostileNames()
{
    QFETCH(QByteArray, id);
    QFETCH(QByteArray, department);
    QFETCH(QByteArray, member);
    QFETCH(QString, shownDepartment);
    QFETCH(QString, shownMember);
    QFETCH(int, warnings);
    DirectoryFixture f;
    setPresence(f.manager.get());
    QByteArray body = fixture("full.xml");
    body.replace("</ao>", "<o s1=\"\" s2=\"" + id + "\" s3=\"" + department + "\" s4=\"9\"><u s1=\"u8\" s2=\"" + member
                              + "\" s3=\"1\"/></o></ao>");
    LoggedWarnings logged;
    Packet packet(Command::SyncState);
    packet.setParameters({"1", "7"});
    packet.setBody(body);
    f.manager->getPacket(&packet, nullptr);

    // A large document is read apart.
    QTRY_COMPARE(f.settings->orgSyncId(), QStringLiteral("7"));
    QStringList tree = FullTree;
    QStringList rows = FullOrgRows;
    if (!shownDepartment.isEmpty()) {
        tree << QStringLiteral("40 %1 1/0").arg(shownDepartment) << QStringLiteral("  u8 ") + shownMember;
        rows << QStringLiteral("40|%1||9").arg(shownDepartment);
    }
    QCOMPARE(orgTreeLines(org(f)->model()), tree);
    QCOMPARE(orgRows(), sorted(rows));
    QCOMPARE(logged.containing("organisation document").size(), warnings);
    // Counts and an id, never the names.
    for (const QString &line : logged.containing("organisation document"))
        QVERIFY2(!line.contains("Hal") && !line.contains("Sa"), qPrintable(line));
    // What a search looks through is as bounded as the name.
    if (OrgDepNode *node = org(f)->departmentNode("40"))
        QVERIFY(node->fullSpell().size() <= FieldBounds::Spelling);
}

// A name an older version stored whole is cut and cleaned as it is read.
void TestOrgSync::storedNamesAreCut()
{
    DirectoryFixture f;
    QSqlQuery query(UserDatabase::connection());
    query.prepare("INSERT INTO vel_Org (Org_ID, Name, Parent_ID, Item_Index, Simple_Spell) VALUES ('40', ?, '', 1, '')");
    query.addBindValue(QString(1 << 20, QLatin1Char('e')) + QStringLiteral("\u202E"));
    QVERIFY(query.exec());
    org(f)->loadSQL();
    QCOMPARE(org(f)->departmentNode("40")->name(), QString(FieldBounds::Name, QLatin1Char('e')));
}

void TestOrgSync::logFile()
{
    DirectoryFixture f;
    f.settings->setAttachDir(f.folder.path() + QStringLiteral("/received/files"));
    const QByteArray full = fixture("full.xml");
    const QByteArray update = fixture("update_departments.xml");
    Packet packet(Command::SyncState);
    packet.setParameters({"1", "5"});
    packet.setBody(full);
    f.manager->getPacket(&packet, nullptr);
    QVERIFY(org(f)->populate(update, 0));
    QVERIFY(org(f)->populate("<r><ao/></r>", 220));
    QVERIFY(!org(f)->populate(fixture("broken.xml"), 1));

    QFile log(f.settings->attachDir() + QStringLiteral("/log.txt"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QCOMPARE(log.readAll(), full + "\n\n" + update + "\n\n<r><ao/></r>\n\n" + fixture("broken.xml") + "\n\n");
    // Mode 220 changed nothing.
    QCOMPARE(orgRows(), replaced(FullOrgRows, "11|East|10|2", "11|West|10|10000"));
}

void TestOrgSync::queries()
{
    DirectoryFixture f;
    QVERIFY(org(f)->populate(fixture("full.xml"), 1));
    OrganizationManager *o = org(f);

    QCOMPARE(o->getDepPersonCount("10"), 5);
    QCOMPARE(o->getDepPersonList("10"), (QStringList{"u1", "u2", "u3", "u4", "u5"}));
    QCOMPARE(o->getDepPersonCount("nowhere"), 0);
    QVERIFY(o->getDepPersonList("nowhere").isEmpty());
    QCOMPARE(o->getUserDepartment("u4"), QStringLiteral("East"));
    // Members of a department that is not attached are not stored.
    QCOMPARE(o->getUserDepartment("u7"), QString());
    QCOMPARE(o->getUserDepartment("nobody"), QString());

    // A user counted in a department and in one above it counts twice.
    QVERIFY(o->populate("<r><ao><o s2=\"12\"><u s1=\"u1\" s2=\"Ann\"/></o></ao></r>", 0));
    QCOMPARE(o->getDepPersonCount("10"), 6);
    QCOMPARE(o->getDepPersonList("10").count("u1"), 2);

    QSignalSpy current(o, &OrganizationManager::sgnCurrentIndex);
    o->setCurrentDep("12");
    QCOMPARE(current.count(), 1);
    QCOMPARE(current.last().at(0).toModelIndex().data(IdRole).toString(), QStringLiteral("12"));
    o->setCurrentDep("30");
    o->setCurrentDep("nowhere");
    // A member still pending (his record held elsewhere) has no row until
    // his department makes his node.
    PersonNode holder("u2", nullptr, *f.manager);
    o->setCurrentPerson("u2");
    QCOMPARE(current.count(), 1);
    f.manager->loadPersonInOrg("u2");
    o->setCurrentPerson("u2");
    QCOMPARE(current.count(), 2);
    QCOMPARE(current.last().at(0).toModelIndex().data(IdRole).toString(), QStringLiteral("u2"));

    o->offlineAllPersons();
    o->addOnline("12", 1);
    QCOMPARE(orgTreeLines(o->model()).filter(QRegularExpression("^ *\\d+ ")),
             (QStringList{"10 Sales 6/1", "  11 East 4/1", "    12 Team 2/1", "20 R&D 2/0"}));
    QCOMPARE(o->root()->onlineCount(), 1);
}

QTEST_MAIN(TestOrgSync)
#include "tst_orgsync.moc"
