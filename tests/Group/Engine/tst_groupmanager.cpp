/*
 * Tests a group manager against hand-made group lists and against a test server. The list tests
 * build XML with entry() and list(), pass it to populateGroupModel() and compare places that have
 * to agree: the folders of the model, the records by group id and the rows of vel_Group. The two
 * server tests drop the fixture made by init(), log in through a ServerSession and check which
 * requests and picture fetches the manager makes. Shield flags have to outlive both a new list and
 * a new manager, so one test replaces the manager halfway.
 */
#include "Data/basemodel.h"
#include "Data/depnode.h"
#include "Data/groupdata.h"
#include "Data/groupnode.h"
#include "Data/recentmanager.h"
#include "Group/Engine/groupmanager.h"
#include "Network/packet.h"
#include "support/directoryfixture.h"
#include "support/networksettled.h"
#include "support/picturebytes.h"
#include "support/serversession.h"
#include "Data/Store/userdatabase.h"

#include <QNetworkReply>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

namespace {

// One group of a group list; kind and n13 as numbers.
QString entry(const QString &id, const QString &name, int kind, const QString &description = QString())
{
    // The values go in as they are, without XML escaping, so ids, names and descriptions must be
    // free of <, & and quotes. s17 is a time in microseconds: 1577836800123000 is 1577836800123
    // ms. n13 is 100 + kind, so kind 2 gives 102, which tells the two number fields apart.
    return QStringLiteral("<g s1=\"%1\" s2=\"%2\" s4=\"owner\" s5=\"site\" s6=\"Owner Name\" "
                          "s17=\"1577836800123000\" n3=\"%3\" n13=\"%4\" n18=\"0\"><s15>%5</s15></g>")
        .arg(id, name)
        .arg(kind)
        .arg(100 + kind)
        .arg(description);
}

QString list(const QStringList &entries)
{
    return QStringLiteral("<l>") + entries.join(QString()) + QStringLiteral("</l>");
}

// The cast is unchecked: the folder may hold group nodes only. The ids come in the folder's own
// order, so comparisons with them also check the order.
QStringList ids(DepNode *folder)
{
    QStringList result;
    for (BaseNode *node : folder->persons())
        result << static_cast<GroupNode *>(node)->id();
    return result;
}

// One text per row, such as "G1:0:false". Sorting by Group_ID makes the result independent of the
// order in which the rows were written.
QStringList tableRows()
{
    QStringList rows;
    QSqlQuery query(QStringLiteral("SELECT Group_ID, Type, ShieldFlag FROM vel_Group ORDER BY Group_ID"), UserDatabase::connection());
    while (query.next())
        rows << QStringLiteral("%1:%2:%3").arg(query.value(0).toString(), query.value(1).toString(),
                                               query.value(2).toString());
    return rows;
}

// A statement that fails or returns no row gives -1, so it cannot pass for a table with zero rows.
int count(const QString &sql)
{
    QSqlQuery query(sql, UserDatabase::connection());
    return query.next() ? query.value(0).toInt() : -1;
}

} // namespace

class TestGroupManager : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void listFillsFoldersAndTable();
    void groupListedOrAddedTwiceHasOneRow();
    void malformedListChangesNothing_data();
    void malformedListChangesNothing();
    void shieldFlagStoredWhenItChanges();
    void pruneKeepsGroupsOtherListsShow();
    void deleteAndRename();
    void demoAccountAgainstServer();
    void pictureChangesAreMerged();

private:
    // Looks the manager up on each call, so it follows a replaced m_fixture->manager. It must not
    // be called once m_fixture is reset, as in the two server tests.
    GroupManager *groups() const { return m_fixture->manager->groupManager(); }
    std::unique_ptr<DirectoryFixture> m_fixture;
};

void TestGroupManager::init()
{
    m_fixture.reset(new DirectoryFixture);
}

// The reset can leave objects waiting after deleteLater(). Sending the deferred deletes here
// removes them before the next test sets up its own fixture.
void TestGroupManager::cleanup()
{
    m_fixture.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestGroupManager::listFillsFoldersAndTable()
{
    GroupManager *manager = groups();
    BaseModel *model = manager->model();
    // The three folders exist before any list has come. Their rows do not follow the kind numbers:
    // row 0 holds kind 1, row 1 kind 0 and row 2 kind 2.
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("Teams"));
    QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("Groups"));
    QCOMPARE(model->index(2, 0).data().toString(), QStringLiteral("Discussions"));
    QCOMPARE(model->index(0, 0).data(Qt::SizeHintRole).toSize(), QSize(50, 28));
    QCOMPARE(model->index(0, 0).data(NodeTypeRole).toInt(), 1);

    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    // Kind 7 belongs to no folder, so X1 gets neither a node nor a record nor a table row. The
    // entries after it are still read: G2 follows it.
    manager->populateGroupModel(list({entry("G1", "Sales", 0, "daily"), entry("T1", "Team A", 1),
                                      entry("D1", "讨论", 2), entry("X1", "Odd", 7), entry("G2", "Ops", 0)}));
    QCOMPARE(resets.count(), 1);
    QCOMPARE(ids(manager->groupsFolder()), (QStringList{"G1", "G2"}));
    QCOMPARE(ids(manager->teamsFolder()), QStringList{"T1"});
    QCOMPARE(ids(manager->discussionsFolder()), QStringList{"D1"});
    QVERIFY(!manager->groupData("X1"));
    QCOMPARE(tableRows(), (QStringList{"D1:2:false", "G1:0:false", "G2:0:false", "T1:1:false"}));

    const QModelIndex row = model->index(0, 0, model->index(1, 0));
    QCOMPARE(row.data().toString(), QStringLiteral("Sales"));
    QCOMPARE(row.data(NodeTypeRole).toInt(), 3);
    QCOMPARE(row.data(IdRole).toString(), QStringLiteral("G1"));
    QCOMPARE(row.data(NoteRole).toString(), QStringLiteral("daily"));
    QCOMPARE(row.data(Qt::SizeHintRole).toSize(), QSize(50, 60));

    GroupData *record = manager->groupData("D1");
    QCOMPARE(record->kind(), 2);
    QCOMPARE(record->ownerId(), QStringLiteral("owner"));
    QCOMPARE(record->ownerSiteId(), QStringLiteral("site"));
    QCOMPARE(record->ownerName(), QStringLiteral("Owner Name"));
    QCOMPARE(record->secondNumber(), 102);
    // The spellings are worked out from the name: 讨论 gives TAOLUN in full and TL from the
    // initials.
    QCOMPARE(record->fullSpell(), QStringLiteral("TAOLUN"));
    QCOMPARE(record->simpleSpell(), QStringLiteral("TL"));

    // Creation time to the millisecond, in local time.
    QSqlQuery created(QStringLiteral("SELECT Create_Date, Group_Name, Owner_ID, Owner_Name, Group_Desc "
                                     "FROM vel_Group WHERE Group_ID = 'G1'"),
                      UserDatabase::connection());
    QVERIFY(created.next());
    QCOMPARE(created.value(0).toString(),
             QDateTime::fromMSecsSinceEpoch(1577836800123).toString("yyyy-MM-dd hh:mm:ss.zzz"));
    QCOMPARE(created.value(1).toString(), QStringLiteral("Sales"));
    QCOMPARE(created.value(3).toString(), QStringLiteral("Owner Name"));
    QCOMPARE(created.value(4).toString(), QStringLiteral("daily"));

    // A later list replaces the rows.
    manager->populateGroupModel(list({entry("T1", "Team A", 1)}));
    QCOMPARE(ids(manager->groupsFolder()), QStringList());
    QCOMPARE(ids(manager->teamsFolder()), QStringList{"T1"});
    QCOMPARE(tableRows(), QStringList{"T1:1:false"});
    QCOMPARE(manager->groupRegistry().keys(), QStringList{"T1"});
}

void TestGroupManager::groupListedOrAddedTwiceHasOneRow()
{
    GroupManager *manager = groups();
    // The second entry for an id updates the record the first one made: the description ends as
    // "later", with one node and one row.
    manager->populateGroupModel(list({entry("G1", "Sales", 0), entry("G1", "Sales", 0, "later")}));
    QCOMPARE(ids(manager->groupsFolder()), QStringList{"G1"});
    QCOMPARE(manager->groupData("G1")->description(), QStringLiteral("later"));
    QCOMPARE(count("SELECT COUNT(*) FROM vel_Group"), 1);

    QSignalSpy inserted(manager->model(), &QAbstractItemModel::rowsInserted);
    // addGroup() for an id already shown inserts nothing, whether the group came from an earlier
    // call or from the list. Three calls therefore give one rowsInserted.
    manager->addGroup("N1", "New", "1577836800999999", "me", "site", "Me", "desc", 0);
    manager->addGroup("N1", "New", "1577836800999999", "me", "site", "Me", "desc", 0);
    manager->addGroup("G1", "Sales", "1577836800999999", "me", "site", "Me", "", 0);
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(ids(manager->groupsFolder()), (QStringList{"G1", "N1"}));
    QCOMPARE(count("SELECT COUNT(*) FROM vel_Group WHERE Group_ID = 'N1'"), 1);
    QSqlQuery added(QStringLiteral("SELECT Create_Date, Group_Desc FROM vel_Group WHERE Group_ID = 'N1'"), UserDatabase::connection());
    QVERIFY(added.next());
    // Here the time is cut to whole seconds: 1577836800999999 becomes 1577836800 with .000,
    // neither rounded up nor kept to the millisecond as in a list.
    QCOMPARE(added.value(0).toString(),
             QDateTime::fromSecsSinceEpoch(1577836800).toString("yyyy-MM-dd hh:mm:ss.zzz"));
    QCOMPARE(added.value(1).toString(), QString());

    // Kinds other than 0 to 2 get nothing.
    manager->addGroup("Z1", "Zed", "0", "me", "site", "Me", "", 3);
    QVERIFY(!manager->groupData("Z1"));
}

void TestGroupManager::malformedListChangesNothing_data()
{
    // One document breaks off inside a tag. The other is well formed and holds a usable entry, so
    // only its root element can be the reason to refuse it.
    QTest::addColumn<QString>("document");
    QTest::newRow("not xml") << "<l><g s1=";
    QTest::newRow("other root") << "<x>" + entry("G9", "Nine", 0) + "</x>";
}

void TestGroupManager::malformedListChangesNothing()
{
    QFETCH(QString, document);
    GroupManager *manager = groups();
    // A good list comes first, so that clearing the model or the table before the parse has
    // succeeded would show as a loss of G1.
    manager->populateGroupModel(list({entry("G1", "Sales", 0)}));
    QSignalSpy resets(manager->model(), &QAbstractItemModel::modelReset);
    manager->populateGroupModel(document);
    QCOMPARE(resets.count(), 0);
    QCOMPARE(ids(manager->groupsFolder()), QStringList{"G1"});
    QCOMPARE(tableRows(), QStringList{"G1:0:false"});
}

void TestGroupManager::shieldFlagStoredWhenItChanges()
{
    GroupManager *manager = groups();
    manager->populateGroupModel(list({entry("G1", "Sales", 0), entry("G2", "Ops", 0)}));
    QVERIFY(!manager->groupData("G1")->shieldFlag());

    // Written at once, not only when the manager goes.
    manager->groupData("G1")->updateShieldFlag(true);
    // updateShieldFlag() on the record alone reaches the table; no method of the manager is called
    // for it. setGroupShieldFlag() below gets to the same result by the group id.
    QCOMPARE(tableRows(), (QStringList{"G1:0:true", "G2:0:false"}));
    manager->setGroupShieldFlag("G2", true);
    QCOMPARE(tableRows(), (QStringList{"G1:0:true", "G2:0:true"}));
    manager->setGroupShieldFlag("nope", true);

    // The next list and the next run take the stored flags.
    manager->populateGroupModel(list({entry("G1", "Sales", 0), entry("G2", "Ops", 0)}));
    QVERIFY(manager->groupData("G1")->shieldFlag());
    manager->groupData("G2")->setShieldFlag(false); // not announced: written at the end
    // The old manager is destroyed by this assignment and writes the flag that setShieldFlag()
    // left pending. The local pointer manager is dead from here on, which is why the code below
    // asks groups() again.
    m_fixture->manager = m_fixture->makeManager();
    m_fixture->manager->openDatabase();
    QCOMPARE(tableRows(), (QStringList{"G1:0:true", "G2:0:false"}));
    groups()->populateGroupModel(list({entry("G1", "Sales", 0), entry("G2", "Ops", 0)}));
    QVERIFY(groups()->groupData("G1")->shieldFlag());
    QVERIFY(!groups()->groupData("G2")->shieldFlag());
}

void TestGroupManager::pruneKeepsGroupsOtherListsShow()
{
    GroupManager *manager = groups();
    manager->populateGroupModel(list({entry("G1", "Sales", 0), entry("G2", "Ops", 0)}));
    // A conversation keeps G2's record.
    BaseModel other(new DepNode(QString(), nullptr));
    // This node lives in another model but belongs to the same manager, so G2's record still has a
    // user after it has left the list. G1's has none.
    other.addPerson(new GroupNode(0, QStringLiteral("Ops"), QStringLiteral("G2"), &other, groups()));

    manager->populateGroupModel(list({entry("G3", "New", 1)}));
    QCOMPARE(tableRows(), (QStringList{"G2:0:false", "G3:1:false"}));
    QVERIFY(manager->groupData("G2"));
    QVERIFY(!manager->groupData("G1"));
}

void TestGroupManager::deleteAndRename()
{
    GroupManager *manager = groups();
    manager->populateGroupModel(list({entry("G1", "Sales", 0), entry("G2", "Ops", 0)}));
    QSqlQuery messages(UserDatabase::connection());
    QVERIFY(messages.exec("CREATE TABLE IF NOT EXISTS vel_Msg_Group (Group_ID varchar(50), Msg_ID varchar(50))"));
    // Two messages of G1 and one of G2: after the delete a count of 1 shows that G1's messages
    // went and G2's stayed.
    QVERIFY(messages.exec("INSERT INTO vel_Msg_Group (Group_ID, Msg_ID) VALUES ('G1', 'a'), ('G1', 'b'), ('G2', 'c')"));

    GroupData *record = manager->groupData("G1");
    QSignalSpy deleted(record, &GroupData::sgnDeleteFlag);
    manager->deleteGroup("G1");
    QCOMPARE(deleted.count(), 1);
    QCOMPARE(ids(manager->groupsFolder()), QStringList{"G2"});
    QCOMPARE(tableRows(), QStringList{"G2:0:false"});
    QCOMPARE(count("SELECT COUNT(*) FROM vel_Msg_Group"), 1);
    manager->deleteGroup("nope");
    QCOMPARE(count("SELECT COUNT(*) FROM vel_Msg_Group"), 1);

    QSignalSpy changed(manager->model(), &QAbstractItemModel::dataChanged);
    manager->setGroupName("G2", "运维");
    QCOMPARE(manager->groupData("G2")->name(), QStringLiteral("运维"));
    QCOMPARE(manager->groupData("G2")->simpleSpell(), QStringLiteral("YW"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(2).value<QVector<int>>(), QVector<int>{Qt::DisplayRole});
    manager->setGroupName("nope", "x");

    QSignalSpy current(manager, &GroupManager::sgnSetCurrentItem);
    manager->setcurrentItemById("G2");
    manager->setcurrentItemById("nope");
    QCOMPARE(current.count(), 1);
    QCOMPARE(current.at(0).at(0).value<QModelIndex>().data(IdRole).toString(), QStringLiteral("G2"));
}

void TestGroupManager::demoAccountAgainstServer()
{
    // The session sets up a directory fixture of its own. The one from init() goes first, as both
    // would use the database behind UserDatabase::connection().
    m_fixture.reset();
    ServerSession session(TestServer::Options{QString(), 400});
    QVERIFY(session.start());
    session.server.setCipherType(QStringLiteral("demo"), 0);
    const QString userId = QStringLiteral("U00001");
    const QStringList expected = session.server.company().groupsOf(userId);
    QVERIFY(expected.size() >= 3);
    // Indexed by kind, so the server's groups must be of kinds 0 to 2. Each kind has to occur, or
    // one of the folder counts below would be compared as 0 with 0.
    int kinds[3] = {0, 0, 0};
    for (const QString &id : expected)
        ++kinds[session.server.company().group(id)->kind];
    QVERIFY(kinds[0] && kinds[1] && kinds[2]);
    const QString pictured = expected.first();
    session.server.company().group(pictured)->picture = QStringLiteral("/grouppic/%1.png").arg(pictured);
    session.server.web().setFile(QStringLiteral("/grouppic/%1.png").arg(pictured), pngBytes(Qt::red));
    QVERIFY(session.login(QStringLiteral("demo"), QStringLiteral("demo123")));

    GroupManager *manager = session.manager()->groupManager();
    session.socket.addGroupListPacket();
    QTRY_COMPARE(manager->groupRegistry().size(), expected.size());

    QStringList sorted = expected;
    sorted.sort();
    QCOMPARE(manager->groupRegistry().keys(), sorted);
    QCOMPARE(manager->groupsFolder()->personCount(), kinds[0]);
    QCOMPARE(manager->teamsFolder()->personCount(), kinds[1]);
    QCOMPARE(manager->discussionsFolder()->personCount(), kinds[2]);
    QCOMPARE(count("SELECT COUNT(*) FROM vel_Group"), expected.size());

    // One information request per group, then the muted groups.
    QStringList asked;
    Packet request;
    // The requests may come in any order, so the ids are gathered and sorted before they are
    // compared.
    for (int i = 0; i < expected.size(); ++i) {
        QVERIFY(session.server.waitForCommand(Command::GroupInfo, 5000, &request));
        asked << request.parameterAt(0);
    }
    asked.sort();
    QCOMPARE(asked, sorted);
    QVERIFY(session.server.waitForCommand(Command::GroupShieldList, 5000, &request));
    QCOMPARE(request.parameterAt(0), QStringLiteral("0"));
    // The ids travel sorted and with a bar after each one, the last included: A and B would be
    // sent as "A|B|".
    QCOMPARE(QString::fromUtf8(request.property(QStringLiteral("data"))), sorted.join('|') + '|');

    // The group picture comes from the web server after the information reply.
    QTRY_VERIFY(!manager->groupData(pictured)->image().isNull());
    QVERIFY(manager->groupData(expected.last())->image().isNull());

    // Nothing is fetched without a path, for an unknown group, or where the
    // picture would come from the disk.
    const int before = session.server.web().requests().size();
    manager->updatePixmap(pictured, QString());
    manager->updatePixmap(QStringLiteral("unknown"), QStringLiteral("/grouppic/x.png"));
    session.fixture.login.webServer = QStringLiteral("file://");
    manager->updatePixmap(pictured, QStringLiteral("/etc/hosts"));
    QVERIFY(networkSettled(&session.network));
    QCOMPARE(session.server.web().requests().size(), before);
}

void TestGroupManager::pictureChangesAreMerged()
{
    m_fixture.reset();
    ServerSession session(TestServer::Options{QString(), 400});
    QVERIFY(session.start());
    session.server.setCipherType(QStringLiteral("demo"), 0);
    QVERIFY(session.login(QStringLiteral("demo"), QStringLiteral("demo123")));
    GroupManager *manager = session.manager()->groupManager();
    const QStringList groups = session.server.company().groupsOf(QStringLiteral("U00001"));
    QVERIFY(groups.size() >= 3);
    session.socket.addGroupListPacket();
    QTRY_COMPARE(manager->groupRegistry().size(), groups.size());
    QVERIFY(networkSettled(&session.network));
    WebServer &web = session.server.web();
    web.clearRequests();

    const int connection = session.server.connectionOf(QStringLiteral("demo"));
    const auto change = [&](const QString &group, const QString &name, const QString &picture) {
        Packet changed(Command::GroupEvent);
        // The event carries the group id, the new name and the time in microseconds as parameters,
        // while the picture path goes in the property "pic".
        changed.setParameters({QStringLiteral("EGM"), group, name,
                               QString::number(QDateTime::currentMSecsSinceEpoch() * 1000)});
        changed.addProperty(QStringLiteral("pic"), picture.toUtf8());
        session.server.push(connection, changed);
    };
    const auto fetched = [&] {
        QStringList paths;
        for (const WebServer::Request &request : web.requests())
            paths << request.path;
        paths.sort();
        return paths;
    };

    // The owner's first change is answered a byte at a time, so every later
    // change arrives while it is in flight.
    const QString busy = groups.at(0);
    web.setHostile(QStringLiteral("/grouppic/%1-0.png").arg(busy), WebServer::Hostile::Trickle);
    change(busy, QStringLiteral("change 0"), QStringLiteral("/grouppic/%1-0.png").arg(busy));
    // The later changes wait until this fetch is running; sent earlier, one of them could replace
    // change 0 before it started.
    QTRY_COMPARE(web.hostileStarted(), 1);
    const int changes = 400;
    for (int i = 1; i < changes; ++i) {
        const QString path = QStringLiteral("/grouppic/%1-%2.png").arg(busy).arg(i);
        // Just the last picture, number 399, is blue. The others made here are red, so the colour
        // at the end tells whether an older change won.
        web.setFile(path, pngBytes(i + 1 == changes ? Qt::blue : Qt::red));
        change(busy, QStringLiteral("change %1").arg(i), path);
    }
    // Another group's change goes beside it; a third waits for a free turn.
    const QString other = groups.at(1);
    const QString third = groups.at(2);
    web.setFile(QStringLiteral("/grouppic/%1-1.png").arg(other), pngBytes(Qt::green));
    web.setFile(QStringLiteral("/grouppic/%1-1.png").arg(third), pngBytes(Qt::yellow));
    change(other, QStringLiteral("other"), QStringLiteral("/grouppic/%1-1.png").arg(other));
    change(third, QStringLiteral("third"), QStringLiteral("/grouppic/%1-1.png").arg(third));
    // The changes arrive in order on one connection, so once the third group has its name all
    // earlier ones have been handled, and busy must be called "change 399".
    QTRY_COMPARE(manager->groupData(third)->name(), QStringLiteral("third"));
    QCOMPARE(manager->groupData(busy)->name(), QStringLiteral("change %1").arg(changes - 1));
    QVERIFY(manager->picturesRunning() <= GroupManager::PictureFetches);
    // At most two wait: the newest change of busy and the one for third. A queue that kept every
    // change would hold several hundred.
    QVERIFY(manager->picturesWaiting() <= 2);
    // The trickle gives up as it would at its time limit.
    const auto replies = session.network.findChildren<QNetworkReply *>();
    for (QNetworkReply *reply : replies) {
        // Replies are children of the network manager, which lets the test find the slow one by
        // its path. Aborting it frees its turn, and busy's waiting picture can start.
        if (reply->url().path() == QStringLiteral("/grouppic/%1-0.png").arg(busy))
            reply->abort();
    }

    const auto colour = [&](const QString &group) {
        const QImage image = manager->groupData(group)->image();
        // A group without a picture gives an invalid colour, which equals none of the expected
        // ones, so QTRY_COMPARE keeps waiting.
        return image.isNull() ? QColor() : image.pixelColor(image.rect().center());
    };
    QTRY_COMPARE(colour(busy), QColor(Qt::blue));
    QTRY_COMPARE(colour(other), QColor(Qt::green));
    QTRY_COMPARE(colour(third), QColor(Qt::yellow));
    QVERIFY(networkSettled(&session.network));
    // After the trickle, only the newest change:
    // the 398 between were replaced while they waited.
    QCOMPARE(web.hostileStarted(), 1);
    // The trickled path is missing from this list because the web server counts it in
    // hostileStarted() and not in requests().
    QStringList expected{QStringLiteral("/grouppic/%1-%2.png").arg(busy).arg(changes - 1),
                         QStringLiteral("/grouppic/%1-1.png").arg(other),
                         QStringLiteral("/grouppic/%1-1.png").arg(third)};
    expected.sort();
    QCOMPARE(fetched(), expected);
    QCOMPARE(manager->picturesRunning(), 0);
    QCOMPARE(manager->picturesWaiting(), 0);
}

QTEST_MAIN(TestGroupManager)
#include "tst_groupmanager.moc"
