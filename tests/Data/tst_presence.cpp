// Presence: the 768 query batches against the test server, the 817 document
// for users with and without a record (large ones read apart), the department
// online counters, the 802 notice with its online reminder, made-up ids, and
// going offline.
#include "support/directoryfixture.h"
#include "support/fakealertplayer.h"
#include "support/serversession.h"
#include "support/stubpanelhost.h"
#include "support/testtime.h"

#include "Data/basemodel.h"
#include "Data/organizationmanager.h"
#include "Data/orgdepnode.h"
#include "Data/persondata.h"
#include "Data/personnode.h"
#include "Data/presencepoller.h"
#include "Data/slicedloader.h"
#include "Data/presencetracker.h"
#include "Network/packet.h"
#include "Platform/alertsound.h"
#include "Workstation/onlinereminderdialog.h"
#include "Workstation/datalistener.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

Packet presenceDocument(const QByteArray &entries)
{
    Packet packet(Command::PresenceDocument);
    packet.setBody("<l>" + entries + "</l>");
    return packet;
}

void deliver(DataManager *manager, Packet packet)
{
    manager->getPacket(&packet, nullptr);
}

Packet notice(int wireState, const QString &id, int terminal)
{
    Packet packet(Command::PresenceChanged);
    packet.setParameters({QString::number(wireState), id, QStringLiteral("site"), QStringLiteral("Name"),
                          QString::number(terminal)});
    return packet;
}

// A department "d" of the organisation model that lists the users.
OrgDepNode *department(DataManager *manager, const QStringList &members)
{
    OrganizationManager *org = manager->organizationManager();
    auto *node = new OrgDepNode(QStringLiteral("Dep"), QStringLiteral("d"), org->model());
    org->model()->addDepartment(node);
    org->departmentMap().insert(QStringLiteral("d"), node);
    manager->getOnlineInfo(QStringLiteral("d"), members);
    return node;
}

} // namespace

class TestPresence : public QObject
{
    Q_OBJECT

private slots:
    void queryBatches_data();
    void queryBatches();
    void presenceFromTheServer();
    void document_data();
    void document();
    void unknownTerminalSkipsOnlyItsEntry();
    void codeTakenOverByNewRecord();
    void departmentCounters();
    void countersOfRowsNotShown();
    void offlineKeepsPolling();
    void reloadQueuesEveryRecord();
    void membersAskedInSlices();
    void noticeAndReminder();
    void noticeFloodAppliedAShareATurn();
    void noticeFloodWaitsWithinItsBound();
    void remindersOnePerTurn();
    void madeUpIdsLeaveNothing();
    void largeDocumentReadApartInOrder();
};

void TestPresence::queryBatches_data()
{
    QTest::addColumn<int>("queued");
    QTest::addColumn<QList<int>>("batches");

    QTest::newRow("101 ids") << 101 << QList<int>{100, 1};
    QTest::newRow("250 ids") << 250 << QList<int>{100, 100, 50};
}

void TestPresence::queryBatches()
{
    QFETCH(int, queued);
    QFETCH(QList<int>, batches);

    ServerSession session(TestServer::Options{QString(), 300});
    QVERIFY(session.login());
    DataManager *manager = session.manager();
    const QStringList ids = session.server.company().personIds().mid(0, queued);
    QCOMPARE(ids.size(), queued);

    // The interval a query went out in: the first at once, then one a tick.
    auto *poller = manager->findChild<PresencePoller *>();
    QVERIFY(poller);
    const int ticks = poller->ticks();
    QList<int> sentAt;
    QObject watcher;
    connect(poller, &PresencePoller::queryReady, &watcher, [&] { sentAt << poller->ticks() - ticks; });
    // A tick a query, and the ticks an interval apart.
    QCOMPARE(poller->interval(), int(PresencePoller::IntervalMsecs));
    manager->addOnlineCheck(ids);
    // Queued while the timer runs: only appended, sent with the next ticks.
    QVERIFY(manager->isOnlineCheckRunning());

    QStringList seen;
    QList<int> expectedAt;
    for (int i = 0; i < batches.size(); ++i) {
        Packet query;
        QVERIFY(session.server.waitForCommand(Command::QueryPresence, scaledMsecs(3000), &query));
        const QStringList batch = QString::fromUtf8(query.body()).split(QLatin1Char(';'));
        QCOMPARE(batch.size(), batches.at(i));
        seen += batch;
        expectedAt << i;
    }
    QCOMPARE(seen, ids);
    QCOMPARE(sentAt, expectedAt);
    // The tick that sent the last ids also stopped the timer.
    QTRY_VERIFY_WITH_TIMEOUT(!manager->isOnlineCheckRunning(), scaledMsecs(300));
    QVERIFY(!session.server.waitForCommand(Command::QueryPresence, 1300));
}

void TestPresence::presenceFromTheServer()
{
    ServerSession session(TestServer::Options{QString(), 60});
    QVERIFY(session.login());
    DataManager *manager = session.manager();
    const Company &company = session.server.company();

    // One user online on a desktop shown by a node, one without a record.
    QString shown;
    QString unshown;
    for (const QString &id : company.personIds()) {
        const Company::Person *p = company.person(id);
        if (p->terminals.size() == 1 && p->terminals.first().type == 1 && p->terminals.first().state == 1
            && id != session.fixture.login.userId) {
            (shown.isEmpty() ? shown : unshown) = id;
            if (!unshown.isEmpty())
                break;
        }
    }
    QVERIFY(!unshown.isEmpty());
    PersonNode node(shown, nullptr, *manager);
    // A member of the organisation, as its tree lists him.
    department(manager, {unshown});

    manager->addOnlineCheck({shown, unshown});
    QTRY_COMPARE(node.state(), PersonData::Online);
    int code = -1;
    QTRY_VERIFY(manager->presenceCode(unshown, &code));
    QCOMPARE(code, 10);
}

void TestPresence::document_data()
{
    QTest::addColumn<QByteArray>("terminals");
    QTest::addColumn<QByteArray>("states");
    QTest::addColumn<int>("presetDesktop"); // shown state before the document
    QTest::addColumn<int>("desktop");
    QTest::addColumn<int>("other");
    QTest::addColumn<int>("code");          // for a user without a record; -1 none kept

    QTest::newRow("busy desktop, online phone") << QByteArray("1;4") << QByteArray("3;1") << 5 << 2 << 0 << 31;
    QTest::newRow("more terminals than states") << QByteArray("1;4") << QByteArray("1") << 5 << 0 << 5 << 10;
    QTest::newRow("unknown state is offline") << QByteArray("1") << QByteArray("7") << 0 << 5 << 5 << 0;
    QTest::newRow("do not disturb") << QByteArray("2") << QByteArray("5") << 5 << 3 << 5 << 50;
    QTest::newRow("idle is away") << QByteArray("5") << QByteArray("4") << 5 << 5 << 4 << 4;
    // Two desktops: the most present one counts, not the last or a sum.
    QTest::newRow("two desktops, first online") << QByteArray("1;2") << QByteArray("1;0") << 5 << 0 << 5 << 10;
    QTest::newRow("two desktops online") << QByteArray("1;3") << QByteArray("1;1") << 5 << 0 << 5 << 10;
    QTest::newRow("away and busy desktops") << QByteArray("1;2") << QByteArray("2;3") << 5 << 2 << 5 << 30;
    QTest::newRow("no terminals") << QByteArray() << QByteArray() << 0 << 0 << 5 << -1;
}

void TestPresence::document()
{
    QFETCH(QByteArray, terminals);
    QFETCH(QByteArray, states);
    QFETCH(int, presetDesktop);
    QFETCH(int, desktop);
    QFETCH(int, other);
    QFETCH(int, code);

    DirectoryFixture fixture;
    DataManager *manager = fixture.manager.get();
    QByteArray entry = "<u s1=\"7\"" + (terminals.isEmpty() ? QByteArray() : " s2=\"" + terminals + "\"")
        + (states.isEmpty() ? QByteArray() : " s3=\"" + states + "\"") + "/>";

    department(manager, {QStringLiteral("8")});
    PersonNode node(QStringLiteral("7"), nullptr, *manager);
    PersonData *record = node.personData();
    if (presetDesktop != 5)
        record->updateState(PersonData::PersonState(presetDesktop), 1);
    deliver(manager, presenceDocument(entry));
    QCOMPARE(int(record->desktopState()), desktop);
    QCOMPARE(int(record->otherState()), other);

    deliver(manager, presenceDocument(entry.replace("\"7\"", "\"8\"")));
    int stored = -1;
    QCOMPARE(manager->presenceCode(QStringLiteral("8"), &stored), code >= 0);
    if (code >= 0)
        QCOMPARE(stored, code);
}

void TestPresence::unknownTerminalSkipsOnlyItsEntry()
{
    DirectoryFixture fixture;
    DataManager *manager = fixture.manager.get();
    department(manager, {QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
    PersonNode known(QStringLiteral("1"), nullptr, *manager);
    deliver(manager, presenceDocument("<u s1=\"1\" s2=\"1;6\" s3=\"1;1\"/>"
                                      "<u s1=\"2\" s2=\"6\" s3=\"1\"/>"
                                      "<x s1=\"3\" s2=\"1\" s3=\"1\"/>"
                                      "<u s1=\"4\" s2=\"1;4\" s3=\"2;1\"/>"
                                      "<u s1=\"1\" s2=\"4\" s3=\"3\"/>"));
    int code = -1;
    QCOMPARE(known.state(), PersonData::OtherTerminalOnline);
    QCOMPARE(known.personData()->otherState(), PersonData::Busy);
    QVERIFY(!manager->presenceCode(QStringLiteral("2"), &code));
    QVERIFY(!manager->presenceCode(QStringLiteral("3"), &code));
    QVERIFY(manager->presenceCode(QStringLiteral("4"), &code));
    QCOMPARE(code, 21);

    // Another root, or no XML at all, changes nothing.
    deliver(manager, Packet(Command::PresenceDocument));
    Packet other(Command::PresenceDocument);
    other.setBody("<m><u s1=\"4\" s2=\"1\" s3=\"0\"/></m>");
    deliver(manager, other);
    QVERIFY(manager->presenceCode(QStringLiteral("4"), &code));
    QCOMPARE(code, 21);
}

void TestPresence::codeTakenOverByNewRecord()
{
    DirectoryFixture fixture;
    DataManager *manager = fixture.manager.get();
    department(manager, {QStringLiteral("9")});
    deliver(manager, presenceDocument("<u s1=\"9\" s2=\"1;4\" s3=\"3;1\"/>"));
    // A later document replaces the code rather than adding to it.
    deliver(manager, presenceDocument("<u s1=\"9\" s2=\"1;4\" s3=\"5;1\"/>"));
    int code = -1;
    QVERIFY(manager->presenceCode(QStringLiteral("9"), &code));
    QCOMPARE(code, 51);

    PersonNode node(QStringLiteral("9"), nullptr, *manager);
    QCOMPARE(node.personData()->desktopState(), PersonData::DoNotDisturb);
    QCOMPARE(node.personData()->otherState(), PersonData::Online);
    QVERIFY(!manager->presenceCode(QStringLiteral("9"), &code));

    // From now on documents update the record and keep no code.
    deliver(manager, presenceDocument("<u s1=\"9\" s2=\"1\" s3=\"0\"/>"));
    QCOMPARE(node.state(), PersonData::OtherTerminalOnline);
    QVERIFY(!manager->presenceCode(QStringLiteral("9"), &code));
}

void TestPresence::departmentCounters()
{
    DirectoryFixture fixture;
    DataManager *manager = fixture.manager.get();
    OrgDepNode *dep = department(manager, {QStringLiteral("1"), QStringLiteral("2")});
    QSignalSpy repaints(manager->organizationManager()->model(), &QAbstractItemModel::dataChanged);
    PersonNode node(QStringLiteral("1"), nullptr, *manager);

    deliver(manager, presenceDocument("<u s1=\"1\" s2=\"1\" s3=\"1\"/><u s1=\"2\" s2=\"4\" s3=\"2\"/>"));
    QCOMPARE(dep->onlineCount(), 2);
    QVERIFY(!repaints.isEmpty());
    QCOMPARE(repaints.last().at(2).value<QVector<int>>(), QVector<int>{OnlineCountRole});
    // Still online, in another state: no counter moves.
    deliver(manager, presenceDocument("<u s1=\"1\" s2=\"1;4\" s3=\"3;1\"/><u s1=\"2\" s2=\"1\" s3=\"3\"/>"));
    QCOMPARE(dep->onlineCount(), 2);
    deliver(manager, presenceDocument("<u s1=\"1\" s2=\"1;4\" s3=\"0;0\"/><u s1=\"2\" s2=\"1;4\" s3=\"0;0\"/>"));
    QCOMPARE(dep->onlineCount(), 0);

    // The 802 notice counts the same way.
    deliver(manager, notice(1, QStringLiteral("1"), 2));
    QCOMPARE(dep->onlineCount(), 1);
    deliver(manager, notice(0, QStringLiteral("1"), 2));
    QCOMPARE(dep->onlineCount(), 0);
}

// A counter below a department whose members wait to be shown changes
// without making their nodes: no view can show its row yet. Once they are
// shown, the row is repainted.
void TestPresence::countersOfRowsNotShown()
{
    DirectoryFixture fixture;
    DataManager *manager = fixture.manager.get();
    OrganizationManager *org = manager->organizationManager();
    QVERIFY(org->populate("<r><ao><o s2=\"10\" s3=\"Sales\"><u s1=\"1\" s2=\"Ann\"/><u s1=\"2\" s2=\"Bob\"/>"
                          "<o s2=\"11\" s3=\"East\"><u s1=\"3\" s2=\"Cai\"/></o></o></ao></r>", 1));
    OrgDepNode *sales = org->departmentNode(QStringLiteral("10"));
    OrgDepNode *east = org->departmentNode(QStringLiteral("11"));
    QSignalSpy repaints(org->model(), &QAbstractItemModel::dataChanged);

    deliver(manager, presenceDocument("<u s1=\"3\" s2=\"1\" s3=\"1\"/>"));
    QCOMPARE(east->onlineCount(), 1);
    QCOMPARE(sales->onlineCount(), 1);
    QVERIFY(!sales->isLoaded());
    QVERIFY(!manager->findPersonData(QStringLiteral("1")));
    QVERIFY(!manager->findPersonData(QStringLiteral("2")));
    // Sales itself sits under the root, which has no members to wait for.
    QCOMPARE(repaints.count(), 1);
    QCOMPARE(repaints.last().at(0).toModelIndex().data(IdRole).toString(), QStringLiteral("10"));

    const QModelIndex salesRow = org->model()->index(0, 0);
    QCOMPARE(org->model()->index(2, 0, salesRow).data(IdRole).toString(), QStringLiteral("11"));
    repaints.clear();
    deliver(manager, presenceDocument("<u s1=\"3\" s2=\"1\" s3=\"0\"/>"));
    QCOMPARE(east->onlineCount(), 0);
    QCOMPARE(sales->onlineCount(), 0);
    QStringList repainted;
    for (const QList<QVariant> &repaint : repaints)
        repainted << repaint.at(0).toModelIndex().data(IdRole).toString();
    QCOMPARE(repainted, (QStringList{"11", "10"}));
}

void TestPresence::offlineKeepsPolling()
{
    ServerSession session(TestServer::Options{QString(), 300});
    QVERIFY(session.login());
    DataManager *manager = session.manager();
    OrgDepNode *dep = department(manager, {QStringLiteral("1"), QStringLiteral("2")});
    PersonNode node(QStringLiteral("1"), nullptr, *manager);
    deliver(manager, presenceDocument("<u s1=\"1\" s2=\"1\" s3=\"1\"/><u s1=\"2\" s2=\"1\" s3=\"2\"/>"));
    QCOMPARE(dep->onlineCount(), 2);

    const QStringList ids = session.server.company().personIds().mid(0, 150);
    manager->addOnlineCheck(ids);
    QVERIFY(session.server.waitForCommand(Command::QueryPresence));
    manager->offLineAllPerson();
    QCOMPARE(node.state(), PersonData::Offline);
    int code = -1;
    QVERIFY(!manager->presenceCode(QStringLiteral("2"), &code));
    QCOMPARE(dep->onlineCount(), 0);
    // The rest of the queue still leaves.
    Packet rest;
    QVERIFY(session.server.waitForCommand(Command::QueryPresence, 3000, &rest));
    QCOMPARE(QString::fromUtf8(rest.body()).split(QLatin1Char(';')), ids.mid(100));

    // A user without a record counts again when a document names him online.
    deliver(manager, presenceDocument("<u s1=\"2\" s2=\"4\" s3=\"1\"/>"));
    QCOMPARE(dep->onlineCount(), 1);
}

void TestPresence::reloadQueuesEveryRecord()
{
    ServerSession session;
    QVERIFY(session.login());
    DataManager *manager = session.manager();
    const QStringList ids = session.server.company().personIds().mid(0, 3);
    QList<PersonNode *> nodes;
    for (const QString &id : ids)
        nodes.append(new PersonNode(id, nullptr, *manager));
    // The own node made at login is a record too.
    QStringList expected = manager->personRegistry().keys();

    manager->reloadPersonsState();
    Packet query;
    QVERIFY(session.server.waitForCommand(Command::QueryPresence, 3000, &query));
    QCOMPARE(QString::fromUtf8(query.body()).split(QLatin1Char(';')), expected);
    for (PersonNode *node : qAsConst(nodes))
        QVERIFY(node->personData()->isOnlineQueued());
    qDeleteAll(nodes);
}

// A large company's members are queued a slice per turn, each once; going
// offline drops the rest of a queue along with what it asked.
void TestPresence::membersAskedInSlices()
{
    DirectoryFixture fixture;
    DataManager *manager = fixture.manager.get();
    QStringList members;
    for (int i = 0; i < 2 * PresenceTracker::MemberSlice + 1; ++i)
        members << QStringLiteral("m%1").arg(i);
    department(manager, members);
    const auto asked = [&] {
        return int(std::count_if(members.cbegin(), members.cend(),
                                 [manager](const QString &id) { return manager->isPresenceAsked(id); }));
    };

    manager->queueMembersPresence();
    QCOMPARE(asked(), int(PresenceTracker::MemberSlice));
    QTRY_COMPARE(asked(), members.size());

    manager->offLineAllPerson();
    manager->queueMembersPresence();
    QCOMPARE(asked(), int(PresenceTracker::MemberSlice));
    manager->offLineAllPerson();
    QTest::qWait(20);
    QCOMPARE(asked(), 0);
}

void TestPresence::noticeAndReminder()
{
    QStringList reminded{QStringLiteral("5"), QStringLiteral("me")};
    AlertSound sound([](QObject *parent) { return new FakeAlertPlayer(parent); });
    DirectoryFixture fixture;
    fixture.reminderCheck = [&reminded](const QString &id) { return reminded.contains(id); };
    fixture.restart();
    DataManager *manager = fixture.manager.get();
    manager->resetOwnNode(QStringLiteral("me"), QStringLiteral("Me"));
    department(manager, {QStringLiteral("5"), QStringLiteral("6")});
    StubPanelHost host;
    host.directory = manager;
    new DataListener(*manager, sound); // the widget side shows the reminders

    // Fewer than five fields: ignored, no record made.
    Packet shortNotice(Command::PresenceChanged);
    shortNotice.setParameters({QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("s"), QStringLiteral("n")});
    deliver(manager, shortNotice);
    QVERIFY(!manager->findPersonData(QStringLiteral("5")));

    // A user on the list comes online: one reminder, and a record for him.
    deliver(manager, notice(1, QStringLiteral("5"), 1));
    PersonData *record = manager->findPersonData(QStringLiteral("5"));
    QVERIFY(record);
    QCOMPARE(record->state(), PersonData::Online);
    QVERIFY(onlineReminderDialog::m_dialog);
    onlineReminderDialog::destroyOnlineReminder();

    // Already online, another terminal, or oneself: no reminder.
    deliver(manager, notice(3, QStringLiteral("5"), 4));
    QCOMPARE(record->otherState(), PersonData::Busy);
    deliver(manager, notice(1, QStringLiteral("me"), 1));
    // Someone not on the list.
    deliver(manager, notice(1, QStringLiteral("6"), 1));
    QVERIFY(!onlineReminderDialog::m_dialog);

    // Offline and back, in a later turn: reminded again.
    QCoreApplication::processEvents();
    deliver(manager, notice(0, QStringLiteral("5"), 1));
    deliver(manager, notice(0, QStringLiteral("5"), 4));
    QCOMPARE(record->state(), PersonData::Offline);
    deliver(manager, notice(2, QStringLiteral("5"), 5));
    QCOMPARE(record->state(), PersonData::OtherTerminalOnline);
    QVERIFY(onlineReminderDialog::m_dialog);
    onlineReminderDialog::destroyOnlineReminder();
}

// A flood of notices is applied a bounded share per turn of the event loop,
// in the order sent, and a drop throws away what still waits.
void TestPresence::noticeFloodAppliedAShareATurn()
{
    DirectoryFixture fixture;
    DataManager *manager = fixture.manager.get();
    const int count = 2 * PresenceTracker::NoticesPerTurn + 7;
    QStringList ids;
    for (int i = 0; i < count; ++i)
        ids << QStringLiteral("u%1").arg(i);
    OrgDepNode *dep = department(manager, ids);
    auto *tracker = manager->findChild<PresenceTracker *>();
    QVERIFY(tracker);

    for (const QString &id : qAsConst(ids))
        deliver(manager, notice(1, id, 1));
    // The first comes online again and goes offline last.
    deliver(manager, notice(0, ids.first(), 1));
    QCOMPARE(dep->onlineCount(), PresenceTracker::NoticesPerTurn);
    int turns = 0;
    while (tracker->waitingNotices() > 0 && turns < 10) {
        const int before = dep->onlineCount();
        QCoreApplication::processEvents();
        QVERIFY(dep->onlineCount() - before <= PresenceTracker::NoticesPerTurn);
        ++turns;
    }
    QCOMPARE(turns, 2);
    QCOMPARE(dep->onlineCount(), count - 1);
    QCOMPARE(manager->findPersonData(ids.first())->state(), PersonData::Offline);

    // Waiting notices belong to the session they came in.
    for (const QString &id : qAsConst(ids))
        deliver(manager, notice(3, id, 4));
    QVERIFY(tracker->waitingNotices() > 0);
    manager->offLineAllPerson();
    QCOMPARE(tracker->waitingNotices(), 0);
    QCoreApplication::processEvents();
    QCOMPARE(dep->onlineCount(), 0);
}

// What waits holds one notice a person and terminal, the newest, and past
// its bound the oldest give way: the latest state is what gets applied.
void TestPresence::noticeFloodWaitsWithinItsBound()
{
    DirectoryFixture fixture;
    DataManager *manager = fixture.manager.get();
    const QStringList listed{QStringLiteral("ann"), QStringLiteral("bob")};
    OrgDepNode *dep = department(manager, listed);
    auto *tracker = manager->findChild<PresenceTracker *>();
    QVERIFY(tracker);

    // A turn's share, then the two flipping their state a thousand times.
    for (int i = 0; i < PresenceTracker::NoticesPerTurn; ++i)
        deliver(manager, notice(1, QStringLiteral("x%1").arg(i), 1));
    for (int i = 0; i < 1000; ++i) {
        deliver(manager, notice(i % 2, listed.at(0), 1));
        deliver(manager, notice((i + 1) % 2, listed.at(1), 1));
    }
    QCOMPARE(tracker->waitingNotices(), 2);
    QTRY_COMPARE(tracker->waitingNotices(), 0);
    QCOMPARE(manager->findPersonData(listed.at(0))->state(), PersonData::Online);
    QCOMPARE(manager->findPersonData(listed.at(1))->state(), PersonData::Offline);
    QCOMPARE(dep->onlineCount(), 1);

    // Ids nobody lists, more than may wait, then one listed person's notice:
    // the oldest waiting are dropped, the newest is applied.
    for (int i = 0; i < PresenceTracker::NoticesPerTurn + PresenceTracker::NoticesWaiting + 1000; ++i) {
        deliver(manager, notice(1, QStringLiteral("y%1").arg(i), 1));
        QVERIFY(tracker->waitingNotices() <= PresenceTracker::NoticesWaiting);
    }
    deliver(manager, notice(1, listed.at(1), 1));
    QCOMPARE(tracker->waitingNotices(), PresenceTracker::NoticesWaiting);
    QTRY_COMPARE(tracker->waitingNotices(), 0);
    QCOMPARE(manager->findPersonData(listed.at(1))->state(), PersonData::Online);
    QCOMPARE(dep->onlineCount(), 2);
}

// Each reminder replaces the last on screen: a turn tells one, and of those
// beyond it the newest in the next turn, if that colleague is still online.
void TestPresence::remindersOnePerTurn()
{
    DirectoryFixture fixture;
    fixture.reminderCheck = [](const QString &) { return true; };
    fixture.restart();
    DataManager *manager = fixture.manager.get();
    department(manager, {"a", "b", "c", "d", "e"});
    QSignalSpy reminded(manager, &DataManager::onlineReminder);
    const auto told = [&reminded] {
        QStringList ids;
        for (const QList<QVariant> &call : qAsConst(reminded))
            ids << call.at(0).toString();
        reminded.clear();
        return ids;
    };

    for (const char *id : {"a", "b", "c"})
        deliver(manager, notice(1, QString::fromLatin1(id), 1));
    QCOMPARE(told(), QStringList{"a"});
    QCoreApplication::processEvents();
    QCOMPARE(told(), QStringList{"c"});
    QCoreApplication::processEvents();
    QCOMPARE(told(), QStringList());

    // One gone again before its turn is not told.
    for (const char *id : {"d", "e"})
        deliver(manager, notice(1, QString::fromLatin1(id), 1));
    deliver(manager, notice(0, QStringLiteral("e"), 1));
    QCOMPARE(told(), QStringList{"d"});
    QCoreApplication::processEvents();
    QCOMPARE(told(), QStringList());
}

// Only users the directory holds or lists are kept: a record updated, a
// code for a listed member without one. A made-up id leaves no code and no
// record, from a document or a notice.
void TestPresence::madeUpIdsLeaveNothing()
{
    DirectoryFixture fixture;
    DataManager *manager = fixture.manager.get();
    OrgDepNode *dep = department(manager, {QStringLiteral("1")});
    PersonNode known(QStringLiteral("7"), nullptr, *manager);
    const int records = manager->personRegistry().size();

    deliver(manager, presenceDocument("<u s1=\"1\" s2=\"1\" s3=\"1\"/><u s1=\"7\" s2=\"1\" s3=\"3\"/>"
                                      "<u s1=\"made-up\" s2=\"1\" s3=\"1\"/>"));
    deliver(manager, notice(1, QStringLiteral("made-up-too"), 1));
    int code = -1;
    QVERIFY(manager->presenceCode(QStringLiteral("1"), &code));
    QCOMPARE(code, 10);
    QCOMPARE(known.personData()->desktopState(), PersonData::Busy);
    QVERIFY(!manager->presenceCode(QStringLiteral("made-up"), &code));
    QVERIFY(!manager->findPersonData(QStringLiteral("made-up")));
    QVERIFY(!manager->findPersonData(QStringLiteral("made-up-too")));
    QCOMPARE(manager->personRegistry().size(), records);
    QCOMPARE(dep->onlineCount(), 1);

    // A listed member's notice makes his record, which takes the code over.
    deliver(manager, notice(1, QStringLiteral("1"), 4));
    PersonData *record = manager->findPersonData(QStringLiteral("1"));
    QVERIFY(record);
    QCOMPARE(record->desktopState(), PersonData::Online);
    QCOMPARE(dep->onlineCount(), 1);
}

// A large document is read off the GUI thread: nothing of it is applied
// while its handler runs. A small one behind it waits its turn, so the
// order holds; a session that ends drops what is still waiting.
void TestPresence::largeDocumentReadApartInOrder()
{
    DirectoryFixture fixture;
    DataManager *manager = fixture.manager.get();
    auto *tracker = manager->findChild<PresenceTracker *>();
    QVERIFY(tracker);
    constexpr int Members = 20000;
    QStringList ids;
    QByteArray online;
    for (int i = 0; i < Members; ++i) {
        const QByteArray id = "m" + QByteArray::number(i);
        ids << QString::fromLatin1(id);
        online += "<u s1=\"" + id + "\" s2=\"1\" s3=\"1\"/><u s1=\"x" + id + "\" s2=\"1\" s3=\"1\"/>";
    }
    QVERIFY(online.size() > SlicedLoader::inlineParseBytes);
    OrgDepNode *dep = department(manager, ids);

    deliver(manager, presenceDocument(online));
    deliver(manager, presenceDocument("<u s1=\"m0\" s2=\"1\" s3=\"0\"/>"));
    QVERIFY(tracker->isApplyingDocuments());
    QCOMPARE(dep->onlineCount(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!tracker->isApplyingDocuments(), scaledMsecs(30000));
    QCOMPARE(dep->onlineCount(), Members - 1);
    int code = -1;
    QVERIFY(manager->presenceCode(QStringLiteral("m1"), &code));
    QCOMPARE(code, 10);
    QVERIFY(!manager->presenceCode(QStringLiteral("xm1"), &code));

    manager->offLineAllPerson();
    deliver(manager, presenceDocument(online));
    QVERIFY(tracker->isApplyingDocuments());
    manager->offLineAllPerson();
    QVERIFY(!tracker->isApplyingDocuments());
    auto *loader = tracker->findChild<SlicedLoader *>();
    QVERIFY(loader);
    QTRY_VERIFY_WITH_TIMEOUT(!loader->isReading(), scaledMsecs(30000));
    QCoreApplication::processEvents();
    QCOMPARE(dep->onlineCount(), 0);
    QVERIFY(!manager->presenceCode(QStringLiteral("m1"), &code));
}

QTEST_MAIN(TestPresence)
#include "tst_presence.moc"
