// A large organisation document is read on a worker, built and written in
// slices: the result must be what the same document gives at once, its sync
// id is kept only once the tables hold it, closing the database in between
// ends the write or drops the unread or unbuilt document, and a user list
// waits for it.
#include "support/directoryfixture.h"
#include "support/orgtree.h"
#include "support/rowsperturn.h"
#include "support/testtime.h"

#include "Data/organizationmanager.h"
#include "Data/orgdepnode.h"
#include "Data/persondata.h"
#include "Data/personnode.h"
#include "Data/orgsyncloader.h"
#include "Network/packet.h"

#include <QtTest>

namespace {

// A company of people members in departments of 200, with a sub-department
// under each; some share names, some names are Chinese.
QByteArray company(int people)
{
    QByteArray xml = "<r><ao>";
    for (int d = 0; d * 200 < people; ++d) {
        xml += QStringLiteral("<o s1=\"\" s2=\"d%1\" s3=\"部门%1\" s4=\"%2\">").arg(d).arg(d % 7).toUtf8();
        for (int u = d * 200; u < qMin(people, d * 200 + 200); ++u) {
            const QString name = u % 3 == 0 ? QStringLiteral("张伟%1").arg(u % 50) : QStringLiteral("Name %1").arg(u);
            xml += QStringLiteral("<u s1=\"u%1\" s2=\"%2\" s3=\"%3\"/>").arg(u).arg(name).arg(u % 11).toUtf8();
            if (u % 50 == 0)
                xml += QStringLiteral("<o s2=\"d%1s%2\" s3=\"Team %2\"><u s1=\"u%2\" s2=\"%3\"/></o>")
                           .arg(d).arg(u).arg(name).toUtf8();
        }
        xml += "</o>";
    }
    return xml + "</ao></r>";
}

// head, then departments side by side on the top level: a flat company
// whose tree is wide rather than deep.
QByteArray flatCompany(int departments, const QByteArray &head = QByteArray())
{
    QByteArray xml = "<r><ao>" + head;
    for (int d = 0; d < departments; ++d)
        xml += QStringLiteral("<o s1=\"\" s2=\"d%1\" s3=\"Department %1\" s4=\"%1\"/>").arg(d).toUtf8();
    return xml + "</ao></r>";
}

const QByteArray OldCompany = "<r><ao><o s2=\"old\" s3=\"Old\"><u s1=\"u1\" s2=\"Ann\"/></o></ao></r>";

Packet syncPacket(const QByteArray &body, const QString &mode, const QString &syncId)
{
    Packet packet(Command::SyncState);
    packet.setParameters({mode, syncId});
    packet.setBody(body);
    return packet;
}

QStringList userRows()
{
    return tableRows(QStringLiteral("SELECT User_ID, Name, Full_Spell, Simple_Spell FROM vel_User"));
}

struct Stored
{
    QStringList tree;
    QStringList orgs;
    QStringList relations;
    QStringList users;
};

Stored stored(DirectoryFixture &f)
{
    return {orgTreeLines(f.manager->organizationManager()->model()), orgRows(), relationRows(), userRows()};
}

void setPresence(DataManager *manager)
{
    for (int u = 0; u < 6000; u += 7)
        manager->setPresenceCode(QStringLiteral("u%1").arg(u), 10);
}

} // namespace

class TestOrgSyncLoader : public QObject
{
    Q_OBJECT

private slots:
    void sameAsAtOnce_data();
    void sameAsAtOnce();
    void closingWhileWriting();
    void closingWhileReading();
    void closingWhileBuilding();
    void buildsInSlices();
    void endingRightAfterTheTree();
    void largeIncrementalAsksPresence();
    void userListWaits();
};

void TestOrgSyncLoader::sameAsAtOnce_data()
{
    QTest::addColumn<int>("people");
    QTest::newRow("one slice of rows") << 2000;
    QTest::newRow("many slices") << 6000;
}

void TestOrgSyncLoader::sameAsAtOnce()
{
    QFETCH(int, people);
    const QByteArray document = company(people);
    QVERIFY(document.size() > OrgSyncLoader::inlineParseBytes);

    Stored atOnce;
    {
        DirectoryFixture f;
        f.manager->resetOwnNode("me", "Mia");
        setPresence(f.manager.get());
        QVERIFY(f.manager->organizationManager()->populate(document, 1));
        atOnce = stored(f);
    }
    QVERIFY(atOnce.relations.size() > people);

    DirectoryFixture f;
    f.manager->resetOwnNode("me", "Mia");
    setPresence(f.manager.get());
    Packet full = syncPacket(document, "1", "s1");
    f.manager->getPacket(&full, nullptr);
    // An incremental document behind it waits its turn.
    Packet add = syncPacket("<r><ao><o s2=\"d0\"><u s1=\"late\" s2=\"Late\"/></o></ao></r>", "0", "s2");
    f.manager->getPacket(&add, nullptr);
    QVERIFY(f.settings->orgSyncId().isEmpty());
    QVERIFY(QTest::qWaitFor([&] { return f.settings->orgSyncId() == QLatin1String("s2"); }, 30000));

    Stored sliced = stored(f);
    QCOMPARE(sliced.relations.removeAll("d0|late|10000"), 1);
    QCOMPARE(sliced.users.removeAll("late|Late|LATE|Late"), 1);
    QVERIFY(sliced.tree.contains("  late Late"));
    QCOMPARE(sliced.orgs, atOnce.orgs);
    QCOMPARE(sliced.relations, atOnce.relations);
    QCOMPARE(sliced.users, atOnce.users);
    QCOMPARE(f.manager->departmentsOf("u50"), (QStringList{"d0", "d0s50"}));

    // A later start builds the same tree from the tables.
    f.restart();
    f.manager->resetOwnNode("me", "Mia");
    setPresence(f.manager.get());
    f.manager->organizationManager()->loadSQL();
    QStringList tree = stored(f).tree;
    QCOMPARE(tree, sliced.tree);
    QCOMPARE(tree.removeAll("  late Late"), 1);
    QCOMPARE(tree.size(), atOnce.tree.size());
}

// The document is in the tree: its rows are written before the file
// closes, and its sync id is kept.
void TestOrgSyncLoader::closingWhileWriting()
{
    const QByteArray document = company(6000);
    DirectoryFixture f;
    f.settings->setOrgSyncID("old");
    Packet full = syncPacket(document, "1", "new");
    f.manager->getPacket(&full, nullptr);
    OrganizationManager *org = f.manager->organizationManager();
    QVERIFY(QTest::qWaitFor([&] { return org->root()->memberCount() > 6000; }, 30000));
    QCOMPARE(f.settings->orgSyncId(), QStringLiteral("old"));

    f.manager->closeDatabase();
    QCOMPARE(f.settings->orgSyncId(), QStringLiteral("new"));
    f.manager->openDatabase();
    QCOMPARE(relationRows().size(), org->root()->memberCount());
    // The members and the signed-in user.
    QCOMPARE(queryValue("SELECT COUNT(*) FROM vel_User").toInt(), 6001);
}

// Not yet read: nothing changes and the old sync id stays, so the next
// login asks for the document again.
void TestOrgSyncLoader::closingWhileReading()
{
    DirectoryFixture f;
    Packet small = syncPacket("<r><ao><o s2=\"10\" s3=\"Sales\"><u s1=\"u1\" s2=\"Ann\"/></o></ao></r>", "1", "old");
    f.manager->getPacket(&small, nullptr);
    QCOMPARE(f.settings->orgSyncId(), QStringLiteral("old"));

    Packet full = syncPacket(company(6000), "1", "new");
    f.manager->getPacket(&full, nullptr);
    f.manager->closeDatabase();
    f.manager->openDatabase();
    // The worker's late result must be dropped too.
    const OrgSyncLoader *loader = f.manager->findChild<OrgSyncLoader *>();
    QVERIFY(loader);
    QTRY_VERIFY_WITH_TIMEOUT(!loader->isReading(), scaledMsecs(30000));
    QCoreApplication::processEvents();
    QCOMPARE(f.settings->orgSyncId(), QStringLiteral("old"));
    QCOMPARE(relationRows(), QStringList{"10|u1|1000"});
    QCOMPARE(orgTreeLines(f.manager->organizationManager()->model()), (QStringList{"10 Sales 1/0", "  u1 Ann"}));
}

// Not yet built: the tree shown, the tables and the sync id stay as they
// were, and what was built goes.
void TestOrgSyncLoader::closingWhileBuilding()
{
    DirectoryFixture f;
    Packet small = syncPacket(OldCompany, "1", "old");
    f.manager->getPacket(&small, nullptr);
    OrganizationManager *org = f.manager->organizationManager();

    bool closed = false;
    QTimer everyTurn;
    everyTurn.setInterval(0);
    connect(&everyTurn, &QTimer::timeout, this, [&] {
        if (!closed && org->isBuilding()) {
            closed = true;
            f.manager->closeDatabase();
        }
    });
    everyTurn.start();
    Packet full = syncPacket(flatCompany(12000), "1", "new");
    f.manager->getPacket(&full, nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(closed, scaledMsecs(30000));
    f.manager->openDatabase();
    QVERIFY(!org->isBuilding());
    QCoreApplication::processEvents();
    QCOMPARE(f.settings->orgSyncId(), QStringLiteral("old"));
    QCOMPARE(relationRows(), QStringList{"old|u1|1000"});
    QCOMPARE(orgTreeLines(org->model()), (QStringList{"old Old 1/0", "  u1 Ann"}));
    QVERIFY(!org->departmentNode(QStringLiteral("d0")));
}

// A large full document makes its departments a slice a turn, beside the
// tree shown, which stays whole until the new one takes its place. The
// signed-in user's row is made then, in his department, so his index never
// points into a tree no view has.
void TestOrgSyncLoader::buildsInSlices()
{
    DirectoryFixture f;
    f.manager->resetOwnNode("me", "Mia");
    Packet small = syncPacket(OldCompany, "1", "s1");
    f.manager->getPacket(&small, nullptr);
    OrganizationManager *org = f.manager->organizationManager();
    // A member row of the old tree is made, as an expanded department's is.
    const QModelIndex oldDepartment = org->model()->index(0, 0);
    QVERIFY(org->model()->canFetchMore(oldDepartment));
    org->model()->fetchMore(oldDepartment);
    QTRY_COMPARE(org->model()->rowCount(oldDepartment), 1);
    const PersonData *ann = f.manager->findPersonData(QStringLiteral("u1"));
    QVERIFY(ann && ann->findIndexInModel(org->model()).isValid());
    ann = nullptr;

    const int departments = 12000;
    RowsPerTurn madePerTurn([org] { return int(org->departmentsMade()); });
    int turnsBuilding = 0;
    int turnsOldGone = 0;
    QTimer everyTurn;
    everyTurn.setInterval(0);
    connect(&everyTurn, &QTimer::timeout, this, [&] {
        if (!org->isBuilding())
            return;
        ++turnsBuilding;
        if (!org->departmentNode(QStringLiteral("old")) || org->model()->rowCount() != 1)
            ++turnsOldGone;
        // The old tree does not list him: no row of his is there yet.
        if (f.manager->ownNode()->personData()->findIndexInModel(org->model()).isValid())
            ++turnsOldGone;
    });
    everyTurn.start();
    // The user's department comes first and hangs below the last of the
    // others, so he is read long before the tree is shown.
    Packet full = syncPacket(
        flatCompany(departments, "<o s1=\"d11999\" s2=\"mine\" s3=\"Mine\"><u s1=\"me\" s2=\"Mia\" s3=\"3\"/></o>"),
        "1", "s2");
    QVERIFY(full.body().size() > OrgSyncLoader::inlineParseBytes);
    f.manager->getPacket(&full, nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(f.settings->orgSyncId(), QStringLiteral("s2"), scaledMsecs(30000));
    madePerTurn.take();

    QVERIFY2(madePerTurn.most() <= OrganizationManager::BuildSlice, qPrintable(QString::number(madePerTurn.most())));
    QVERIFY(turnsBuilding > 1);
    QCOMPARE(turnsOldGone, 0);
    QVERIFY(!org->departmentNode(QStringLiteral("old")));
    QCOMPARE(org->model()->rowCount(), departments);
    const QModelIndex own = f.manager->ownNode()->personData()->findIndexInModel(org->model());
    QVERIFY(own.isValid());
    QCOMPARE(own.parent().data(IdRole).toString(), QStringLiteral("mine"));
    QCOMPARE(own.parent().parent().data(IdRole).toString(), QStringLiteral("d11999"));
    QCOMPARE(org->root()->memberCount(), 1);
    // The old tree's rows left with it, on this thread, and so did their
    // record, which nothing else holds.
    QVERIFY(!f.manager->findPersonData(QStringLiteral("u1")));
    QCOMPARE(relationRows(), QStringList{"mine|me|3"});
    QCOMPARE(orgRows().size(), departments + 1);
}

// The program ends in the turn after the tree was built: the rows are still
// taken from the departments, before they go.
void TestOrgSyncLoader::endingRightAfterTheTree()
{
    DirectoryFixture f;
    Packet full = syncPacket(company(6000), "1", "new");
    int members = 0;
    connect(f.manager->organizationManager()->model(), &QAbstractItemModel::modelReset, this, [&] {
        members = f.manager->organizationManager()->root()->memberCount();
        QTimer::singleShot(0, this, [&f] { f.manager.reset(); });
    });
    f.manager->getPacket(&full, nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(!f.manager, scaledMsecs(30000));
    QVERIFY(members > 6000);

    f.restart();
    QCOMPARE(f.settings->orgSyncId(), QStringLiteral("new"));
    QCOMPARE(relationRows().size(), members);
}

// Members added by a document too large to read at once are asked for
// their presence like any others, so their departments count them.
void TestOrgSyncLoader::largeIncrementalAsksPresence()
{
    DirectoryFixture f;
    Packet small = syncPacket("<r><ao><o s2=\"d0\" s3=\"Sales\"><u s1=\"u1\" s2=\"Ann\"/></o></ao></r>", "1", "s1");
    f.manager->getPacket(&small, nullptr);
    QByteArray added = "<r><ao><o s2=\"d0\">";
    for (int u = 2; u < 3000; ++u)
        added += QStringLiteral("<u s1=\"u%1\" s2=\"Name %1\"/>").arg(u).toUtf8();
    added += "</o></ao></r>";
    QVERIFY(added.size() > OrgSyncLoader::inlineParseBytes);
    Packet incremental = syncPacket(added, "0", "s2");
    f.manager->getPacket(&incremental, nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(f.settings->orgSyncId(), QStringLiteral("s2"), scaledMsecs(30000));
    QCOMPARE(f.manager->organizationManager()->root()->memberCount(), 2999);
    QVERIFY(f.manager->isPresenceAsked(QStringLiteral("u2999")));
}

// A user list's rows follow the organisation's, as when both went at once.
void TestOrgSyncLoader::userListWaits()
{
    DirectoryFixture f;
    Packet full = syncPacket(company(3000), "1", "org");
    f.manager->getPacket(&full, nullptr);
    Packet list(Command::UserList);
    list.setParameters({"1", "1", "users"});
    list.setBody("<l><u s1=\"u1\" s2=\"Renamed\" s13=\"ren\" s14=\"R\"/></l>");
    QString orgIdWhenListApplied;
    connect(f.manager.get(), &DataManager::userListApplied, this,
            [&] { orgIdWhenListApplied = f.settings->orgSyncId() + QStringLiteral(" at list"); });
    f.manager->getPacket(&list, nullptr);
    QVERIFY(orgIdWhenListApplied.isEmpty());
    QVERIFY(QTest::qWaitFor([&] { return !orgIdWhenListApplied.isEmpty(); }, 30000));
    QCOMPARE(orgIdWhenListApplied, QStringLiteral("org at list"));
    QCOMPARE(tableRows("SELECT Name, Full_Spell, Simple_Spell FROM vel_User WHERE User_ID = 'u1'"),
             QStringList{"Renamed|R|ren"});
}

QTEST_MAIN(TestOrgSyncLoader)
#include "tst_orgsyncloader.moc"
