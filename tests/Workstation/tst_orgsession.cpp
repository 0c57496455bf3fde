// The organisation after a login to the test server: the company's tree with
// counters that match the members and their known presence, unchanged by a
// relogin; searching it by name and spelling; colleague order under the
// server's feature flag; and the presence button, which sends the choice
// while connected and logs in again while not.
#include "Data/appsettings.h"
#include "Data/datamanager.h"
#include "Data/organizationmanager.h"
#include "Data/orgdepnode.h"
#include "Data/persondata.h"
#include "Data/personnode.h"
#include "Network/commonsocket.h"
#include "Tool/qbasemessagebox.h"
#include "View/organizationproxymodel.h"
#include "Data/searchdepnode.h"
#include "Workstation/searchmanager.h"
#include "Data/searchmodel.h"
#include "Workstation/statusbutton.h"
#include "support/presencequeries.h"
#include "support/orgtree.h"
#include "support/roundtrip.h"
#include "support/runningapp.h"
#include "testserver.h"
#include "velapplication.h"

#include <QAction>
#include <QMenu>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

OrganizationManager *org()
{
    return app()->dataManager()->organizationManager();
}

// Gives -1, which no comparison here expects, while there is no own node, so a polling check can
// go on waiting instead of following a null pointer.
PersonData::PersonState ownState()
{
    const PersonNode *own = app()->dataManager()->ownNode();
    return own ? own->personData()->state() : PersonData::PersonState(-1);
}

// Departments of the company as "id parent name", depth first.
void companyDepartments(const Company &company, const QString &id, QStringList *out)
{
    const Company::Department *d = company.department(id);
    *out << QStringLiteral("%1 %2 %3").arg(d->id, d->parentId, d->name);
    // A department is listed before its children, in the server's order. treeDepartments() walks
    // the same way, so the two lists can be compared line by line.
    for (const QString &child : d->children)
        companyDepartments(company, child, out);
}

// Lists what lies below the department but not the department itself. Called with the root, it
// starts with the top departments, as the expected list does.
void treeDepartments(OrgDepNode *department, QStringList *out)
{
    for (DepNode *node : department->departments()) {
        auto *child = static_cast<OrgDepNode *>(node);
        const auto *parent = static_cast<OrgDepNode *>(child->parent());
        *out << QStringLiteral("%1 %2 %3").arg(child->departmentId(), parent->departmentId(), child->name());
        treeDepartments(child, out);
    }
}

// Every department counts its listed members and those of them the client
// knows to be online.
bool countersAgree(OrgDepNode *department, QString *problem)
{
    // The expected numbers are worked out anew from the member list and each member's presence,
    // then held against the counters the node keeps.
    const QStringList members = org()->getDepPersonList(department);
    int online = 0;
    for (const QString &id : members)
        online += department->isMemberOnline(id) ? 1 : 0;
    // The text gives members before online, so "7: 5/2, expected 5/3" means that department 7
    // misses one online member. The walk stops at the first mismatch.
    if (department->memberCount() != members.size() || department->onlineCount() != online) {
        *problem = QStringLiteral("%1: %2/%3, expected %4/%5").arg(department->departmentId())
                       .arg(department->memberCount()).arg(department->onlineCount()).arg(members.size()).arg(online);
        return false;
    }
    for (DepNode *child : department->departments()) {
        if (!countersAgree(static_cast<OrgDepNode *>(child), problem))
            return false;
    }
    return true;
}

QStringList hitsFor(const QString &text)
{
    // Each search gets a model and category of its own, so hits of an earlier search can't satisfy
    // a later check.
    searchModel model(*runningApp()->dataManager());
    auto *category = new search_DepNode("Colleague", QString(), &model);
    model.root()->addDepartment(category);
    QStringList found;
    SearchManager::searchOrgPerson(text, category, found);
    return found;
}

} // namespace

// The functions run in the order they are declared and build on each other: the order check before
// login needs login values still unset, treeAfterLogin() logs in and keeps the tree that
// reloginLeavesTree() compares, and the button tests use the connection the relogin made.
class TestOrgSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void colleagueOrderBeforeLogin();
    void treeAfterLogin();
    void searchAfterLogin();
    void colleagueOrderWithFlag();
    void reloginLeavesTree();
    void presenceButtonIcons();
    void presenceButtonConnected();
    void presenceButtonDisconnected();

private:
    QList<Packet> sent(Command command) const
    {
        QList<Packet> out;
        // Looked up on each call, so only packets of the demo account's present connection count.
        // After a relogin the list starts afresh.
        const int id = m_server->connectionOf(QStringLiteral("demo"));
        for (const Packet &packet : m_server->receivedPackets(id)) {
            if (packet.command() == commandNumber(command))
                out << packet;
        }
        return out;
    }
    // The colleague ids in the proxy's order: "on" online spelled B, "off" offline spelled A.
    static QStringList colleagueOrder()
    {
        QStandardItemModel model;
        // The two rules disagree on these rows: online first gives "on", "off", while spelling
        // alone gives "off", "on". The result therefore tells which rule was used.
        for (const auto &row : {QStringList{"on", "B", "0"}, QStringList{"off", "A", "5"}}) {
            auto *item = new QStandardItem(row.at(0));
            item->setData(2, NodeTypeRole);
            item->setData(row.at(0), IdRole);
            item->setData(row.at(1), FullSpellRole);
            item->setData(row.at(2).toInt(), StateRole);
            model.appendRow(item);
        }
        organizationProxyModel proxy;
        // As the organisation tab sets it from the login.
        proxy.setOnlineFirst(!app()->loginValues().hasFeature(LoginValues::NoOnlineFirst));
        proxy.setSourceModel(&model);
        proxy.sort(0);
        return {proxy.index(0, 0).data(IdRole).toString(), proxy.index(1, 0).data(IdRole).toString()};
    }
    bool waitForSettled()
    {
        // Presence answers for the queued members come one batch a second.
        return m_queries->waitUntilSettled(app()->dataManager(), 15000);
    }

    // Held by pointer because initTestCase() creates it; the port it listens on is needed before
    // the client can be set up.
    std::unique_ptr<TestServer> m_server;
    // Made before the login, so it sees every presence query.
    std::unique_ptr<PresenceQueries> m_queries;
    // The entry of a presence in the button's menu.
    QAction *entry(int state) const
    {
        // Walks m_menu, which is null until the button has been clicked once. Gives null when no
        // entry carries the state.
        for (QAction *action : m_menu->actions()) {
            if (action->data().toInt() == state)
                return action;
        }
        return nullptr;
    }
    // Chooses from the button's menu as the user would.
    void choose(int state)
    {
        // Must be set before the click, since the chooser installed in initTestCase() reads it
        // while the click is being handled.
        m_choice = state;
        m_button->click();
    }

    std::unique_ptr<StatusButton> m_button;
    // Belongs to the button; the chooser stores it each time the menu is opened.
    QMenu *m_menu = nullptr;
    int m_choice = -1; // -1 dismisses the menu
    QStringList m_treeAfterLogin;
};

void TestOrgSession::initTestCase()
{
    // Accepts every message box, as nobody is there to close one and a waiting box would hold up
    // the run.
    QBaseMessageBox::setAnswerHandler([](QBaseMessageBox *) { return int(QDialog::Accepted); });
    StatusButton::setMenuChooser([this](QMenu *menu) {
        // Stored first because entry() on the next line searches this menu.
        m_menu = menu;
        return m_choice < 0 ? nullptr : entry(m_choice);
    });
    m_queries = std::make_unique<PresenceQueries>(app()->socket());
    m_server = std::make_unique<TestServer>();
    QString error;
    QVERIFY2(m_server->start(&error), qPrintable(error));
    // Set before the login, because the client learns its feature flags from the login.
    // colleagueOrderWithFlag() relies on it.
    m_server->company().account(QStringLiteral("demo"))->featureFlags = 0x100;
    app()->settings()->setNetSetting(QStringLiteral("velmor.test"), QStringLiteral("127.0.0.1"), false,
                                     m_server->messagingPort());
    VelApplication::Timing timing;
    // An hour is far longer than the run, so none of these timers sends or reconnects anything in
    // the middle of a check.
    timing.idleMsecs = 3600 * 1000;
    timing.watchdogMsecs = 3600 * 1000;
    timing.reloginTickMsecs = 3600 * 1000; // the test logs in again itself
    app()->setTiming(timing);
    m_button = std::make_unique<StatusButton>(app()->socket(), app()->session());
}

void TestOrgSession::colleagueOrderBeforeLogin()
{
    // The server already has the flag set, but the client has not logged in yet, so the default of
    // online first applies.
    QCOMPARE(colleagueOrder(), (QStringList{"on", "off"}));
}

void TestOrgSession::treeAfterLogin()
{
    app()->login(QStringLiteral("demo"), QStringLiteral("demo123"), false);
    QTRY_COMPARE(app()->loginState(), int(VelApplication::LoggedIn));
    // Online at once: the server tells others of the user, not the user.
    QCOMPARE(ownState(), PersonData::Online);
    const Company &company = m_server->company();
    // Being logged in does not mean the tree is there, so this waits for the top departments
    // before anything is compared.
    QTRY_COMPARE(org()->root()->departmentCount(), company.topDepartments().size());
    QCOMPARE(app()->settings()->orgSyncId(), company.orgSyncId());

    QStringList expected;
    for (const QString &id : company.topDepartments())
        companyDepartments(company, id, &expected);
    QStringList shown;
    treeDepartments(org()->root(), &shown);
    // Compares order as well as content: a department under the wrong parent, renamed or out of
    // sequence fails here.
    QCOMPARE(shown, expected);
    for (const QString &line : qAsConst(expected)) {
        // The id is the first field of the line and the name the last, so spaces in a name do no
        // harm.
        const Company::Department *d = company.department(line.section(' ', 0, 0));
        QStringList members;
        for (const auto &member : d->members)
            members << member.first;
        // Checks the department's own members only, in the server's order; those of its
        // subdepartments have lines of their own.
        QCOMPARE(org()->departmentNode(d->id)->getPersonList(), members);
    }

    // Open every department as a view would; the counters follow the presence answers.
    std::function<void(const QModelIndex &)> expand = [&](const QModelIndex &parent) {
        for (int row = 0; row < org()->model()->rowCount(parent); ++row) {
            const QModelIndex index = org()->model()->index(row, 0, parent);
            // Children have to be fetched before the recursion below, or it would find no rows and
            // leave the deeper departments unopened.
            if (org()->model()->canFetchMore(index))
                org()->model()->fetchMore(index);
            expand(index);
        }
    };
    expand(QModelIndex());
    QVERIFY(waitForSettled());
    // A check may start again as the last lists are applied: what holds once
    // its answers are in.
    QString problem;
    QTRY_VERIFY2(countersAgree(org()->root(), &problem), qPrintable(problem));
    QTRY_VERIFY(org()->root()->onlineCount() > 0);
    // Waits again because checks may have restarted since the first wait; the tree saved next is
    // the reference for the relogin test.
    QVERIFY(waitForSettled());
    m_treeAfterLogin = orgTreeLines(org()->model());
}

void TestOrgSession::searchAfterLogin()
{
    const Company &company = m_server->company();
    const Company::Person *chinese = nullptr;
    const Company::Person *latin = nullptr;
    for (const QString &id : company.personIds()) {
        const Company::Person *p = company.person(id);
        // U+4E00 is where the main block of Chinese characters starts, so this takes the first
        // three-character Chinese name. The other pick is the first name with a space in it.
        if (!chinese && p->name.at(0).unicode() >= 0x4e00 && p->name.size() == 3)
            chinese = p;
        if (!latin && p->name.contains(' '))
            latin = p;
    }
    QVERIFY(chinese && latin);
    QVERIFY(hitsFor(chinese->name).contains(chinese->id));
    // Upper case on purpose: the spelling has to match whatever the case.
    QVERIFY(hitsFor(chinese->fullSpell.toUpper()).contains(chinese->id));
    QVERIFY(hitsFor(chinese->initials).contains(chinese->id));
    // Takes what follows the first space, so "Ann Lee" is searched as "Lee": a hit need not begin
    // at the start of the name.
    QVERIFY(hitsFor(latin->name.section(' ', 1)).contains(latin->id));
    QVERIFY(hitsFor(latin->fullSpell).contains(latin->id));
}

void TestOrgSession::colleagueOrderWithFlag()
{
    QCOMPARE(app()->loginValues().featureFlags & 0x100, 0x100);
    // With the flag set presence no longer counts, and spelling A comes before B although its
    // owner is offline.
    QCOMPARE(colleagueOrder(), (QStringList{"off", "on"}));
}

void TestOrgSession::reloginLeavesTree()
{
    // The old connection's number is kept to recognise the new one by.
    const int before = m_server->connectionOf(QStringLiteral("demo"));
    m_server->closeConnection(before);
    // The client has to notice the loss before it is told to log in again; its own relogin timer
    // is set too long to do so.
    QTRY_COMPARE(app()->socket()->state(), QAbstractSocket::UnconnectedState);
    app()->reLogin(VelApplication::StateOnline);
    QTRY_VERIFY(m_server->connectionOf(QStringLiteral("demo")) != before);
    QTRY_COMPARE(app()->loginState(), int(VelApplication::LoggedIn));
    // The same rows and member counts; the online counts follow what the
    // presence answers after the relogin say.
    const QRegularExpression online(QStringLiteral("/\\d+$"));
    // Cuts the online count off the end of each line, so "12/5" becomes "12". replaceInStrings()
    // changes the list it is called on, so the saved tree loses its online counts here too.
    QCOMPARE(orgTreeLines(org()->model()).replaceInStrings(online, QString()),
             m_treeAfterLogin.replaceInStrings(online, QString()));
    QVERIFY(waitForSettled());
    QString problem;
    QTRY_VERIFY2(countersAgree(org()->root(), &problem), qPrintable(problem));
    // The relogin restores the user's presence on the new connection.
    QTRY_COMPARE(sent(Command::ChangeStatus).size(), 1);
    // Exactly one packet is expected although other functions send more, because sent() sees the
    // new connection alone.
    QCOMPARE(sent(Command::ChangeStatus).last().parameters(), QStringList{"1"});
}

void TestOrgSession::presenceButtonIcons()
{
    // Opens the menu and dismisses it, just to have m_menu set for the checks that follow.
    choose(-1);
    QVERIFY(m_menu);
    QCOMPARE(m_menu->actions().size(), 5);
    const QStringList texts{"Online", "Busy", "Away", "Do not disturb", "Offline"};
    for (int i = 0; i < 5; ++i)
        QCOMPARE(m_menu->actions().at(i)->text(), texts.at(i));
    // Cache keys are equal for copies of one icon, not for icons that merely look alike, so the
    // button has to share the icon of the menu entry.
    QCOMPARE(entry(VelApplication::StateOnline)->icon().cacheKey(), m_button->icon().cacheKey());

    // Idle has no entry of its own in the menu and is shown with the icon for away.
    m_button->setStatus(VelApplication::StateIdle);
    QCOMPARE(m_button->icon().cacheKey(), entry(VelApplication::StateAway)->icon().cacheKey());
    // Values outside the known states are ignored: the icon stays at away through both calls.
    m_button->setStatus(6);
    m_button->setStatus(-1);
    QCOMPARE(m_button->icon().cacheKey(), entry(VelApplication::StateAway)->icon().cacheKey());
    m_button->setStatus(VelApplication::StateOffline);
    QCOMPARE(m_button->icon().cacheKey(), entry(VelApplication::StateOffline)->icon().cacheKey());
    // Leaves the button as the next test function expects to find it.
    m_button->setStatus(VelApplication::StateOnline);
}

void TestOrgSession::presenceButtonConnected()
{
    QCOMPARE(app()->socket()->state(), QAbstractSocket::ConnectedState);
    // The relogin has already sent a status on this connection, so the checks count from here.
    const int before = sent(Command::ChangeStatus).size();
    choose(VelApplication::StateBusy);
    // Checked without waiting: while connected, the icon changes with the click and not with the
    // server's answer.
    QCOMPARE(m_button->icon().cacheKey(), entry(VelApplication::StateBusy)->icon().cacheKey());
    QTRY_COMPARE(sent(Command::ChangeStatus).size(), before + 1);
    QCOMPARE(sent(Command::ChangeStatus).last().parameters(), QStringList{"3"});
    QTRY_COMPARE(ownState(), PersonData::Busy);

    // Dismissing the menu does nothing.
    choose(-1);
    // An unchanged count proves nothing while a packet could still be on its way, so the server
    // first has to catch up with all the client sent.
    QVERIFY(serverHasCaughtUp(app()->socket(), *m_server));
    QCOMPARE(sent(Command::ChangeStatus).size(), before + 1);
    QCOMPARE(m_button->icon().cacheKey(), entry(VelApplication::StateBusy)->icon().cacheKey());

    choose(VelApplication::StateOffline);
    QTRY_COMPARE(sent(Command::ChangeStatus).size(), before + 2);
    QCOMPARE(sent(Command::ChangeStatus).last().parameters(), QStringList{"0"});
    QCOMPARE(m_button->icon().cacheKey(), entry(VelApplication::StateOffline)->icon().cacheKey());
}

// Without a connection the choice logs in again with that presence; the
// icon waits for the application's state.
void TestOrgSession::presenceButtonDisconnected()
{
    // The offline choice of the function before may or may not have ended the connection, so it is
    // closed only if still there.
    if (app()->socket()->state() != QAbstractSocket::UnconnectedState) {
        m_server->closeConnection(m_server->connectionOf(QStringLiteral("demo")));
        QTRY_COMPARE(app()->socket()->state(), QAbstractSocket::UnconnectedState);
    }
    // Gives the icon a known starting point, so the check after the choice can show that the click
    // alone left it unchanged.
    m_button->setStatus(VelApplication::StateOffline);
    const int before = m_server->connectionOf(QStringLiteral("demo"));
    choose(VelApplication::StateDoNotDisturb);
    QCOMPARE(m_button->icon().cacheKey(), entry(VelApplication::StateOffline)->icon().cacheKey());
    QTRY_VERIFY(m_server->connectionOf(QStringLiteral("demo")) != before);
    QTRY_COMPARE(app()->userState(), int(VelApplication::StateDoNotDisturb));
    // sent() now reads the new connection, so a status found here was sent after this login and
    // can't be left over from the old one.
    QTRY_VERIFY(!sent(Command::ChangeStatus).isEmpty());
    QCOMPARE(sent(Command::ChangeStatus).last().parameters(), QStringList{"5"});
}

int main(int argc, char **argv)
{
    // Declared before the application, so the folder is removed only after the application has
    // been destroyed.
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    const QByteArray root = QFile::encodeName(home.path());
    // These have to be set before the application object exists, so that settings, data and cache
    // go to the temporary folder and not to the user's own.
    qputenv("HOME", root);
    qputenv("XDG_CONFIG_HOME", root + "/.config");
    qputenv("XDG_DATA_HOME", root + "/.local/share");
    qputenv("XDG_CACHE_HOME", root + "/.cache");
    // A platform chosen by the caller is kept; otherwise the test runs without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    VelApplication application(argc, argv);
    application.loadData(argc);
    // Created after the application and so destroyed before it: the button and the presence
    // queries it owns were given the application's socket.
    TestOrgSession test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_orgsession.moc"
