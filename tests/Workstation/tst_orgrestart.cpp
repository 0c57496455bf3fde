// The organisation over two lifetimes of the application on one data folder:
// the first login of a fresh folder and the cached start after it each show,
// without anything expanded, every department's online and member counters
// as the server's presence says, the signed-in user online among them, and
// every member's department; the counters follow people going offline and
// coming online. The SM4 account gets its organisation too.
//
// Each lifetime is a child process of this test in client mode (one
// application object a process); the test server lives in the parent.
#include "Data/appsettings.h"
#include "Data/contactsmanager.h"
#include "Data/datamanager.h"
#include "Data/organizationmanager.h"
#include "Data/orgdepnode.h"
#include "Data/persondata.h"
#include "Data/personnode.h"
#include "Tool/qbasemessagebox.h"
#include "testserver.h"
#include "support/childclient.h"
#include "support/presencequeries.h"
#include "support/runningapp.h"
#include "velapplication.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// --- client mode -------------------------------------------------------------

OrganizationManager *org()
{
    return app()->dataManager()->organizationManager();
}

using ChildClient::say;

// Lines "dep <id> <online>/<members>", "own <state>", "in <user> <department name>".
void dump()
{
    DataManager *data = app()->dataManager();
    const auto &departments = org()->departmentMap();
    for (auto it = departments.cbegin(); it != departments.cend(); ++it)
        say(QStringLiteral("dep %1 %2/%3").arg(it.key()).arg(it.value()->onlineCount()).arg(it.value()->memberCount()));
    say(QStringLiteral("dep root %1/%2").arg(org()->root()->onlineCount()).arg(org()->root()->memberCount()));
    say(QStringLiteral("own %1").arg(data->ownNode() ? int(data->ownNode()->personData()->state()) : -1));
    QStringList members;
    for (const OrgDepNode *department : departments)
        members += department->getPersonList();
    members.removeDuplicates();
    for (const QString &id : qAsConst(members))
        say(QStringLiteral("in %1 %2").arg(id, data->getOrgName(id)));
    say(QStringLiteral("end"));
}

// "wait <user>=<0|1> ...": until each user shows offline (0) or online (1).
void waitFor(const QStringList &wanted)
{
    const bool met = QTest::qWaitFor([&wanted] {
        for (const QString &entry : wanted) {
            if (org()->root()->isMemberOnline(entry.section('=', 0, 0)) != (entry.section('=', 1) == QLatin1String("1")))
                return false;
        }
        return true;
    }, 10000);
    say(met ? QStringLiteral("ok") : QStringLiteral("timeout"));
}

int runClient(int argc, char **argv, quint16 port, const QString &account, const QString &password)
{
    VelApplication application(argc, argv);
    PresenceQueries queries(application.socket());
    ChildClient::logIn(application, argc, port, account, password);
    DataManager *data = app()->dataManager();
    const bool ready = QTest::qWaitFor([] { return app()->loginState() == VelApplication::LoggedIn; }, 10000)
        && QTest::qWaitFor([data] { return data->organizationManager()->root()->departmentCount() > 0; }, 10000)
        && QTest::qWaitFor([data] { return !data->contactsManager()->categoryMap().isEmpty(); }, 10000);
    // Presence answers come one batch a second; a check may start again as
    // more lists are applied, which the parent's comparisons wait out.
    const bool settled = ready && queries.waitUntilSettled(data, 30000);
    say(settled ? QStringLiteral("ready") : QStringLiteral("failed"));

    return ChildClient::serve(application, [](const QStringList &words) {
        if (words.first() == QLatin1String("dump"))
            dump();
        else if (words.first() == QLatin1String("wait"))
            waitFor(words.mid(1));
    });
}

// --- test mode -----------------------------------------------------------------

// What a client lifetime reports.
struct Report
{
    QMap<QString, QString> counters; // department id (or "root") -> "online/members"
    int ownState = -1;
    QMap<QString, QString> departmentOf; // user id -> shown department name
};

bool isOnline(const QList<Company::Terminal> &terminals)
{
    for (const Company::Terminal &t : terminals) {
        if (t.type >= 1 && t.type <= 5 && t.state != 0)
            return true;
    }
    return false;
}

} // namespace

class TestOrgRestart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void twoLifetimes();
    void sm4Organisation();

private:
    bool start(const QString &home, const QString &account, const QString &password);
    bool send(const QString &line, QStringList *reply = nullptr);
    Report report();
    // The counters the server's company and presence call for.
    QMap<QString, QString> expectedCounters();
    QString compare(const Report &report, const QString &account);
    // compare() until the report matches or time is up: the client says it
    // is ready once its last presence query left, and on a loaded machine
    // that query's answer may still be on the way.
    QString settledCompare(const QString &account);
    // A person nobody logs in as, online or not as asked, not yet used.
    QString pickPerson(bool online);

    TestServer m_server;
    ChildClient::Process m_client;
    QSet<QString> m_used;
};

void TestOrgRestart::initTestCase()
{
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
}

void TestOrgRestart::cleanup()
{
    m_server.replyNormally(Command::QueryPresence);
    m_client.stop();
}

bool TestOrgRestart::start(const QString &home, const QString &account, const QString &password)
{
    return m_client.start(home, m_server.messagingPort(), account, password);
}

bool TestOrgRestart::send(const QString &line, QStringList *reply)
{
    QStringList lines;
    const QString last = line.startsWith(QLatin1String("wait")) ? QStringLiteral("ok") : QStringLiteral("end");
    return m_client.ask(line, last, reply ? reply : &lines);
}

Report TestOrgRestart::report()
{
    Report out;
    QStringList lines;
    if (!send(QStringLiteral("dump"), &lines))
        return out;
    for (const QString &line : qAsConst(lines)) {
        const QString kind = line.section(' ', 0, 0);
        if (kind == QLatin1String("dep"))
            out.counters.insert(line.section(' ', 1, 1), line.section(' ', 2, 2));
        else if (kind == QLatin1String("own"))
            out.ownState = line.section(' ', 1, 1).toInt();
        else if (kind == QLatin1String("in"))
            out.departmentOf.insert(line.section(' ', 1, 1), line.section(' ', 2));
    }
    return out;
}

QMap<QString, QString> TestOrgRestart::expectedCounters()
{
    Company &company = m_server.company();
    const auto live = m_server.messaging().liveTerminals();
    QMap<QString, QString> out;
    int rootOnline = 0;
    int rootMembers = 0;
    std::function<QPair<int, int>(const QString &)> count = [&](const QString &id) {
        const Company::Department *d = company.department(id);
        QPair<int, int> n{0, 0};
        for (const auto &member : d->members) {
            ++n.second;
            if (isOnline(live.value(member.first, company.person(member.first)->terminals)))
                ++n.first;
        }
        for (const QString &child : d->children) {
            const QPair<int, int> c = count(child);
            n.first += c.first;
            n.second += c.second;
        }
        out.insert(id, QStringLiteral("%1/%2").arg(n.first).arg(n.second));
        return n;
    };
    for (const QString &id : company.topDepartments()) {
        const QPair<int, int> n = count(id);
        rootOnline += n.first;
        rootMembers += n.second;
    }
    out.insert(QStringLiteral("root"), QStringLiteral("%1/%2").arg(rootOnline).arg(rootMembers));
    return out;
}

// Empty when the report is what the server calls for.
QString TestOrgRestart::compare(const Report &report, const QString &account)
{
    const QMap<QString, QString> expected = expectedCounters();
    QStringList problems;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        if (report.counters.value(it.key()) != it.value())
            problems << QStringLiteral("department %1 shows %2, expected %3").arg(it.key(), report.counters.value(it.key()), it.value());
    }
    if (report.counters.size() != expected.size())
        problems << QStringLiteral("%1 departments, expected %2").arg(report.counters.size()).arg(expected.size());
    if (report.ownState != int(PersonData::Online))
        problems << QStringLiteral("own state %1").arg(report.ownState);
    Company &company = m_server.company();
    const QString ownId = company.account(account)->userId;
    int people = 0;
    for (const QString &id : company.personIds()) {
        const Company::Person *person = company.person(id);
        if (person->departments.isEmpty())
            continue;
        ++people;
        QStringList names;
        for (const QString &department : person->departments)
            names << company.department(department)->name;
        if (!names.contains(report.departmentOf.value(id)))
            problems << QStringLiteral("%1 in \"%2\", expected one of %3").arg(id, report.departmentOf.value(id), names.join(','));
    }
    if (report.departmentOf.size() != people)
        problems << QStringLiteral("%1 members listed, expected %2").arg(report.departmentOf.size()).arg(people);
    Q_UNUSED(ownId)
    return problems.mid(0, 8).join('\n');
}

QString TestOrgRestart::settledCompare(const QString &account)
{
    QDeadlineTimer deadline(20000);
    QString problems = compare(report(), account);
    while (!problems.isEmpty() && !deadline.hasExpired()) {
        QTest::qWait(100); // a poll: each report is a whole dump from the child
        problems = compare(report(), account);
    }
    return problems;
}

QString TestOrgRestart::pickPerson(bool online)
{
    Company &company = m_server.company();
    for (const QString &id : company.personIds()) {
        const Company::Person *person = company.person(id);
        if (m_used.contains(id) || company.accountOfUser(id) || person->departments.isEmpty()
            || isOnline(person->terminals) != online)
            continue;
        m_used.insert(id);
        return id;
    }
    return QString();
}

void TestOrgRestart::twoLifetimes()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    Company &company = m_server.company();

    // First login of a fresh folder.
    QVERIFY(start(home.path(), QStringLiteral("demo"), QStringLiteral("demo123")));
    QString problems = settledCompare(QStringLiteral("demo"));
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
    QVERIFY(m_client.quit());

    // Presence changes while no client runs.
    const QString wentOff = pickPerson(true);
    const QString cameOn = pickPerson(false);
    QVERIFY(!wentOff.isEmpty() && !cameOn.isEmpty());
    company.person(wentOff)->terminals = {{1, 0}};
    company.person(cameOn)->terminals = {{1, 1}};

    // The cached start: the tables of the first lifetime, no document to
    // apply; presence answers come late, as on a loaded machine, after the
    // client's last query left.
    m_server.replyLate(Command::QueryPresence, 1500, -1);
    QVERIFY(start(home.path(), QStringLiteral("demo"), QStringLiteral("demo123")));
    problems = settledCompare(QStringLiteral("demo"));
    QVERIFY2(problems.isEmpty(), qPrintable(problems));

    // One person goes offline and one comes online while it runs.
    const QString leaves = pickPerson(true);
    const QString arrives = pickPerson(false);
    company.person(leaves)->terminals = {{1, 0}};
    company.person(arrives)->terminals = {{1, 1}};
    m_server.messaging().announcePresence(leaves, 0);
    m_server.messaging().announcePresence(arrives, 1);
    m_server.replyNormally(Command::QueryPresence);
    QVERIFY(send(QStringLiteral("wait %1=0 %2=1").arg(leaves, arrives)));
    problems = settledCompare(QStringLiteral("demo"));
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
    QVERIFY(m_client.quit());
}

void TestOrgRestart::sm4Organisation()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QCOMPARE(m_server.company().account(QStringLiteral("sm4"))->cipherType, 2);
    QVERIFY(start(home.path(), QStringLiteral("sm4"), QStringLiteral("sm4pass")));
    const QString problems = settledCompare(QStringLiteral("sm4"));
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
    QVERIFY(m_client.quit());
}

VEL_CHILD_CLIENT_MAIN(TestOrgRestart)

#include "tst_orgrestart.moc"
