#include "Chat/Engine/chatmanager.h"
#include "Data/Store/messagestore.h"
#include "Chat/personchatdialog.h"
#include "Data/appsettings.h"
#include "Data/baserecentnode.h"
#include "Data/chatbulknode.h"
#include "Data/datamanager.h"
#include "Data/depnode.h"
#include "Data/groupdata.h"
#include "Data/recentmanager.h"
#include "Data/recentmodel.h"
#include "Group/Engine/groupmanager.h"
#include "Network/commonsocket.h"
#include "Network/fieldbounds.h"
#include "Network/loginvalues.h"
#include "Network/servertime.h"
#include "Data/avatarpainter.h"
#include "Workstation/maindialog.h"
#include "Workstation/tabwidget_recent.h"
#include "Data/Store/userdatabase.h"
#include "Data/webapplicationservice.h"
#include "Network/packet.h"
#include "support/screenshots.h"
#include "support/stubpanelhost.h"
#include "support/recenttab.h"

#include <QListView>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const QDateTime base(QDate(2024, 5, 1), QTime(12, 0));

QDateTime at(int minutes)
{
    return base.addSecs(60 * minutes);
}

// One run of the client on the per-user data of a folder: the directory hub
// with its managers and the message tables.
struct Run
{
    Run(const QString &folder, LoginValues *login)
        : settings(std::make_unique<AppSettings>(*login))
        , web(*login, network, [this] { return manager ? manager->appImagePath() : QString(); })
    {
        settings->setDataStorgePath(folder);
        manager = std::make_unique<DataManager>(icons, *settings, *login, socket, network, web,
                                                DataManager::ReminderCheck(), makeGroupSide);
        manager->openDatabase();
        chat = std::make_unique<ChatManager>(*login, nullptr, *manager);
        chat->openDatabase();
    }
    ~Run()
    {
        manager.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    RecentManager *recent() const { return manager->recentManager(); }
    RecentModel *model() const { return recent()->model(); }

    // "id" or "id*" (pinned) of each row, top first.
    QStringList rows() const
    {
        QStringList result;
        for (int i = 0; i < model()->rowCount(); ++i) {
            const QModelIndex index = model()->index(i, 0);
            result << index.data(IdRole).toString() + (index.data(AlwaysTopRole).toBool() ? "*" : "");
        }
        return result;
    }

    int unread(RecentManager::Type kind, const QString &id) const
    {
        BaseRecentNode *node = RecentModel::recentNode(recent()->getNode(kind, id));
        return node ? node->unreadCount : -1;
    }

    // The server's application list, of those names.
    void listApplications(const QStringList &names)
    {
        QByteArray document("<l>");
        for (const QString &name : names)
            document += "<a s4=\"" + name.toUtf8() + "\" s2=\"1\"/>";
        Packet packet(Command::GetPlugins);
        packet.setParameters({QStringLiteral("0")});
        packet.setBody(document + "</l>");
        web.handleCmdGetPlugins(&packet);
    }

    // A notice as the engine takes it: stored, then listed.
    void notice(int minutes, const QString &msgId, const QString &appKey)
    {
        const QString body = QStringLiteral("<app_data><app_name>%1</app_name><title>Notice %2</title>"
                                            "<desc>Details of notice %2</desc></app_data>")
                                 .arg(appKey, msgId);
        chat->store().notices().addApplicationLog("sender", msgId, at(minutes), body, msgId, QString(), appKey);
        const bool known = recent()->getNode(RecentManager::Board, appKey);
        recent()->updateItem(at(minutes), RecentManager::Board, msgId, appKey, msgId, known ? 1 : 0);
    }

    CommonSocket socket;
    QNetworkAccessManager network;
    std::unique_ptr<AppSettings> settings;
    AvatarPainter icons;
    WebApplicationService web;
    std::unique_ptr<DataManager> manager;
    std::unique_ptr<ChatManager> chat;
};

QStringList tableRows()
{
    QStringList rows;
    QSqlQuery query(QStringLiteral("SELECT User_ID, Type, Msg_ID, ALWAYS_TOP FROM vel_Recent_Contact "
                                   "ORDER BY User_ID"),
                    UserDatabase::connection());
    while (query.next()) {
        rows << QStringLiteral("%1:%2:%3:%4").arg(query.value(0).toString(), query.value(1).toString(),
                                                  query.value(2).toString(), query.value(3).toString());
    }
    return rows;
}

QString groupList(const QStringList &ids)
{
    QString document = QStringLiteral("<l>");
    for (const QString &id : ids)
        document += QStringLiteral("<g s1=\"%1\" s2=\"Group %1\" s17=\"0\" n3=\"0\"><s15/></g>").arg(id);
    return document + QStringLiteral("</l>");
}

} // namespace

class TestRecentManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void listSurvivesRestart();
    void wholeTextsOfOlderVersionsReadBackBounded();
    void groupConversationsBeforeGroupList();
    void groupsOutsideTheListStayOut();
    void heldGroupsWaitForALaterList();
    void heldGroupsAreBounded();
    void storedTimesFarAheadAreClamped();
    void noticeBoardsBeforeApplicationList();
    void placementByBlockAndTime();
    void pinningMovesBetweenBlocks();
    void openingConversations();
    void capAtHundredRows();
    void unreadTotal();
    void onScreenChatIsNotCounted();
    void removingAndWithdrawal();
    void modelRoles();

private:
    std::unique_ptr<Run> start() { return std::make_unique<Run>(m_folder->path(), &m_login); }

    LoginValues m_login;
    std::unique_ptr<QTemporaryDir> m_folder;
};

void TestRecentManager::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    m_login.userId = QStringLiteral("me");
    m_login.siteId = QStringLiteral("site");
    m_login.accountKey = QStringLiteral("acct");
}

void TestRecentManager::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
}

void TestRecentManager::cleanup()
{
    m_folder.reset();
}

void TestRecentManager::listSurvivesRestart()
{
    {
        auto run = start();
        run->manager->groupManager()->populateGroupModel(groupList({"G1"}));
        run->recent()->readSettings();
        run->chat->addLog({"u2", "M2", at(2), "b", "two", false, ChatManager::Unread, 0, "", "", 0, "", 0});
        run->chat->addLog({"u2", "M3", at(3), "b", "three", false, ChatManager::Unread, 0, "", "", 0, "", 0});
        run->recent()->updateItem(at(1), RecentManager::Person, "M1", "u1", "one", 1);
        run->recent()->updateItem(at(3), RecentManager::Person, "M3", "u2", "three", 1);
        run->recent()->updateItem(at(4), RecentManager::Group, "M4", "G1", "Anna:four", 0);
        run->recent()->updateItem(at(5), RecentManager::Verify, "V1", "Verify#1", "join?", 1);
        run->recent()->setTop(run->recent()->getNode(RecentManager::Person, "u1"), true);
        QCOMPARE(run->rows(), (QStringList{"u1*", "Verify#1", "G1", "u2"}));
        // Rows recorded without the flag read back as not pinned.
        QCOMPARE(tableRows(), (QStringList{"G1:3:M4:false", "u1:2:M1:true", "u2:2:M3:false",
                                           "Verify#1:6:V1:false"}));
    }
    auto run = start();
    QCOMPARE(run->model()->rowCount(), 0);
    run->recent()->readSettings();
    QCOMPARE(run->rows(), (QStringList{"u1*", "Verify#1", "G1", "u2"}));
    // Counts come from the message tables: u2 has two unread messages stored.
    QCOMPARE(run->unread(RecentManager::Person, "u2"), 2);
    QCOMPARE(run->unread(RecentManager::Person, "u1"), 0);
    QCOMPARE(run->recent()->totalUnread(), 2);
    const QModelIndex group = run->model()->index(2, 0);
    QCOMPARE(group.data(NoteRole).toString(), QStringLiteral("Anna:four"));
    QCOMPARE(group.data(RecentTimeRole).toDateTime(), at(4));
    QCOMPARE(group.data().toString(), QStringLiteral("Group G1"));

    // Loading happens once.
    run->recent()->readSettings();
    QCOMPARE(run->model()->rowCount(), 4);
}

void TestRecentManager::wholeTextsOfOlderVersionsReadBackBounded()
{
    // As an older version kept them: a listed row's text and an unlisted
    // unread message's subject, a megabyte each, with markup, a direction
    // control and line breaks.
    const QString huge = QStringLiteral("<b>s\u202Eubj</b>\nx ") + QString(1 << 20, QLatin1Char('w'));
    {
        auto run = start();
        run->recent()->readSettings();
        run->recent()->updateItem(at(1), RecentManager::Person, "M1", "u1", "one", 0);
        run->chat->addLog({"u2", "M2", at(2), "b", huge, false, ChatManager::Unread, 0, "", "", 0, "", 0});
    }
    {
        // Not through the client, which no longer writes such a row.
        auto run = start();
        QSqlQuery write(UserDatabase::connection());
        QVERIFY(write.prepare(QStringLiteral("UPDATE vel_Recent_Contact SET Recent_MSG = ? WHERE User_ID = 'u1'")));
        write.addBindValue(huge);
        QVERIFY(write.exec());
        QCOMPARE(write.numRowsAffected(), 1);
    }
    auto run = start();
    run->recent()->readSettings();
    const QString shown = QStringLiteral("<b>subj</b> x ");
    for (const char *id : {"u1", "u2"}) {
        const BaseRecentNode *node = RecentModel::recentNode(run->recent()->getNode(RecentManager::Person, id));
        QVERIFY2(node, id);
        QCOMPARE(node->lastText.size(), FieldBounds::Subject - 1);
        QVERIFY(node->lastText.startsWith(shown));
    }
    // The stored row is cut once, so the next start reads no more.
    QSqlQuery read(QStringLiteral("SELECT MAX(length(Recent_MSG)) FROM vel_Recent_Contact"), UserDatabase::connection());
    QVERIFY(read.next());
    QVERIFY2(read.value(0).toInt() <= FieldBounds::Subject, qPrintable(read.value(0).toString()));
}

void TestRecentManager::groupConversationsBeforeGroupList()
{
    {
        auto run = start();
        GroupManager *groups = run->manager->groupManager();
        groups->populateGroupModel(groupList({"G1", "G2"}));
        groups->groupData("G2")->updateShieldFlag(true);
        run->recent()->readSettings();
        run->recent()->updateItem(at(1), RecentManager::Group, "M1", "G1", "hi", 1);
        run->recent()->updateItem(at(2), RecentManager::Group, "M2", "G2", "ho", 1);
    }
    // At the next start the list shows both before the server answers.
    auto run = start();
    run->recent()->readSettings();
    QCOMPARE(run->rows(), (QStringList{"G2", "G1"}));
    GroupManager *groups = run->manager->groupManager();
    QVERIFY(groups->groupData("G2")->shieldFlag());
    QCOMPARE(groups->groupData("G1")->name(), QStringLiteral("Group G1"));

    // The group list then fills the group model; the conversations stay once.
    QSignalSpy resets(run->model(), &QAbstractItemModel::modelReset);
    groups->populateGroupModel(groupList({"G1", "G2"}));
    run->recent()->readSettings();
    QCOMPARE(resets.count(), 0);
    QCOMPARE(run->rows(), (QStringList{"G2", "G1"}));
    QCOMPARE(groups->groupsFolder()->personCount(), 2);
    QCOMPARE(groups->groupData("G1")->nodes().size(), 2);
}

void TestRecentManager::groupsOutsideTheListStayOut()
{
    {
        auto run = start();
        run->recent()->readSettings();
        // Messages of two groups before the first group list: G1 it names,
        // the other it never does, whatever name its notices give it.
        int minute = 0;
        for (const QString &id : {QStringLiteral("G1"), QStringLiteral("SECRET")}) {
            const QString msgId = id + "-M";
            run->chat->addGroupLog(id, "Secret board", msgId, at(++minute), "<VMF/>", "hi", false,
                                   ChatManager::Unread, "u1", "Ann", 0, 0, 0);
            QCOMPARE(run->recent()->updateItem(at(minute), RecentManager::Group, msgId, id, "Ann: hi", 1), 1);
        }
        QVERIFY(run->rows().isEmpty());
        QVERIFY(!run->recent()->updateItem(RecentManager::Group, "SECRET"));

        Packet request(Command::GroupList);
        Packet list(Command::GroupList);
        list.setParameters({QStringLiteral("0")});
        list.setBody(groupList({"G1"}).toUtf8());
        run->manager->getPacket(&list, &request);
        QTRY_COMPARE(run->rows(), QStringList{"G1"});
        QCOMPARE(run->unread(RecentManager::Group, "G1"), 1);
        QCOMPARE(run->recent()->totalUnread(), 1);
        QVERIFY(!run->recent()->updateItem(RecentManager::Group, "SECRET"));
        // An older version listed it under the notice's name.
        QSqlQuery(QStringLiteral("INSERT INTO vel_Recent_Contact (User_ID, Contact_Date, Recent_MSG, Type, Msg_ID) "
                                 "VALUES ('SECRET', '2024-05-01 12:09:00.000', 'hi', 3, 'SECRET-M')"),
                  UserDatabase::connection());
    }
    // Nor does the next start list it.
    auto run = start();
    run->recent()->readSettings();
    QCOMPARE(run->rows(), QStringList{"G1"});
}

// A list written before the server added the group: its messages wait,
// however many lists it takes, and are listed once one names it.
void TestRecentManager::heldGroupsWaitForALaterList()
{
    auto run = start();
    run->recent()->readSettings();
    for (int i = 1; i <= 3; ++i) {
        const QString msgId = QStringLiteral("LATE-M%1").arg(i);
        run->chat->addGroupLog("LATE", "Late", msgId, at(i), "<VMF/>", QStringLiteral("hi %1").arg(i), false,
                               ChatManager::Unread, "u1", "Anna Becker", 0, 0, 0);
        run->recent()->updateItem(at(i), RecentManager::Group, msgId, "LATE", "Anna Becker: hi", 1);
    }
    QSignalSpy listed(run->recent(), &RecentManager::heldGroupListed);
    const auto answerList = [&](const QStringList &ids) {
        Packet request(Command::GroupList);
        Packet list(Command::GroupList);
        list.setParameters({QStringLiteral("0")});
        list.setBody(groupList(ids).toUtf8());
        run->manager->getPacket(&list, &request);
    };
    answerList({"G1"});
    QTRY_VERIFY(run->manager->groupManager()->groupData("G1"));
    answerList({"G1", "G2"});
    QTRY_VERIFY(run->manager->groupManager()->groupData("G2"));
    QVERIFY(run->rows().isEmpty());
    QVERIFY(run->recent()->isHeld("LATE"));
    QCOMPARE(listed.count(), 0);

    answerList({"G1", "G2", "LATE"});
    QTRY_COMPARE(run->rows(), QStringList{"LATE"});
    QCOMPARE(run->unread(RecentManager::Group, "LATE"), 3);
    // As a row written live reads.
    QCOMPARE(RecentModel::recentNode(run->recent()->getNode(RecentManager::Group, "LATE"))->lastText,
             QStringLiteral("Anna Becker: hi 3"));
    QCOMPARE(listed.count(), 1);
    QCOMPARE(listed.at(0).at(0).toString(), QStringLiteral("LATE"));
    QVERIFY(!run->recent()->isHeld("LATE"));
    answerList({"G1", "G2", "LATE"});
    QTRY_VERIFY(run->manager->groupManager()->groupData("LATE"));
    QCOMPARE(listed.count(), 1);
}

// A server naming ever new groups, or groups of huge ids, in a thousand
// times the messages a user meets before a list.
void TestRecentManager::heldGroupsAreBounded()
{
    {
        auto run = start();
        run->recent()->readSettings();
        const int many = 1000 * 6;
        QVERIFY(many > RecentManager::MaxHeldGroups);
        for (int i = 0; i < many; ++i)
            run->recent()->updateItem(at(1), RecentManager::Group, "M", QStringLiteral("X%1").arg(i), "hi", 1);
        QCOMPARE(run->recent()->heldGroupCount(), RecentManager::MaxHeldGroups);
        QVERIFY(run->rows().isEmpty());
    }
    m_folder = std::make_unique<QTemporaryDir>();
    auto run = start();
    run->recent()->readSettings();
    const QString longId(64 * 1024, QLatin1Char('Z'));
    for (int i = 0; i < 1000; ++i)
        run->recent()->updateItem(at(1), RecentManager::Group, "M", longId + QString::number(i), "hi", 1);
    QVERIFY(run->recent()->heldGroupCount() > 0);
    QVERIFY(qint64(run->recent()->heldGroupCount()) * longId.size() * 2 <= RecentManager::MaxHeldBytes);
}

void TestRecentManager::storedTimesFarAheadAreClamped()
{
    {
        auto run = start();
        run->recent()->readSettings();
        run->recent()->updateItem(at(1), RecentManager::Person, "M1", "u1", "hi", 0);
        // As an older version stored a send time of the year 9999.
        QSqlQuery(QStringLiteral("INSERT INTO vel_Recent_Contact (User_ID, Contact_Date, Recent_MSG, Type, Msg_ID) "
                                 "VALUES ('u2', '9999-12-31 23:00:00.000', 'ho', 2, 'M2')"),
                  UserDatabase::connection());
    }
    auto run = start();
    run->recent()->readSettings();
    QCOMPARE(run->rows(), (QStringList{"u2", "u1"}));
    const QDateTime loaded = RecentModel::recentNode(run->recent()->getNode(RecentManager::Person, "u2"))->time;
    // The slack is the server's clock's: it may run ahead of a slow local one.
    const qint64 slack = ServerTime::MaxSkewSecs + FieldBounds::TimeAheadSecs;
    QVERIFY(loaded <= QDateTime::currentDateTime().addSecs(slack));
    // A message a little later than the slack goes above it.
    const QDateTime later = QDateTime::currentDateTime().addSecs(slack + 60);
    run->recent()->updateItem(later, RecentManager::Person, "M3", "u3", "new", 0);
    QCOMPARE(run->rows(), (QStringList{"u3", "u2", "u1"}));
}

void TestRecentManager::noticeBoardsBeforeApplicationList()
{
    const QString notices = QStringLiteral("公告");
    const QString approvals = QStringLiteral("审批");
    {
        auto run = start();
        run->recent()->readSettings();
        run->listApplications({notices, approvals});
        run->notice(1, "N1", notices);
        run->notice(2, "N2", notices);
        run->notice(3, "A1", approvals);
        // An application the list does not name gets no board, and says why once.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("application \"Ghost\" .*names no such application"));
        run->notice(4, "G1", "Ghost");
        run->notice(5, "G2", "Ghost");
        QCOMPARE(run->rows(), (QStringList{approvals, notices}));
        QCOMPARE(run->unread(RecentManager::Board, notices), 2);
    }

    // At the next start the boards show with their counts before the list comes.
    auto run = start();
    run->recent()->readSettings();
    QCOMPARE(run->rows(), (QStringList{approvals, notices}));
    QCOMPARE(run->unread(RecentManager::Board, notices), 2);
    QCOMPARE(run->unread(RecentManager::Board, approvals), 1);
    QCOMPARE(run->recent()->totalUnread(), 3);
    QCOMPARE(run->model()->index(1, 0).data().toString(), notices);
    {
        StubPanelHost host;
        host.directory = run->manager.get();
        host.chat = run->chat.get();
        host.appSettings = run->settings.get();
        MainDialog panel(host);
        panel.resize(720, 420);
        panel.setCurrentTab(1);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QVERIFY(recentTab());
        QCOMPARE(recentTab()->view()->model()->rowCount(), 2);
        QVERIFY(panel.grab().save(screenshotFolder() + QStringLiteral("/recent_boards_after_restart.png")));
    }
    // A notice before the list opens a board too.
    run->notice(6, "L1", "Later");
    QCOMPARE(run->rows(), (QStringList{"Later", approvals, notices}));

    // The list names one of them and one new application with notices kept
    // earlier: the board of the application gone goes, table row and count.
    run->chat->store().notices().addApplicationLog("sender", "K1", at(0), "<app_data/>", "kept", QString(), "Kept");
    QSignalSpy totals(run->recent(), &RecentManager::totalUnreadChanged);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("application \"Later\" .*no such"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("application \".+\" .*no such"));
    run->listApplications({notices, "Kept"});
    QCOMPARE(run->rows(), (QStringList{notices, "Kept"}));
    QCOMPARE(run->unread(RecentManager::Board, "Kept"), 1);
    QCOMPARE(run->recent()->totalUnread(), 3);
    QCOMPARE(totals.last().at(0).toInt(), 3);
    QVERIFY(!tableRows().join(' ').contains(approvals));
    QVERIFY(tableRows().join(' ').contains("Kept:5:K1"));

    // A list that does not read drops nothing.
    Packet broken(Command::GetPlugins);
    broken.setBody("no xml");
    run->web.handleCmdGetPlugins(&broken);
    QCOMPARE(run->rows(), (QStringList{notices, "Kept"}));
}

void TestRecentManager::placementByBlockAndTime()
{
    auto run = start();
    RecentManager *recent = run->recent();
    recent->readSettings();
    recent->updateItem(at(5), RecentManager::Person, "m", "a", "", 0);
    recent->updateItem(at(1), RecentManager::Person, "m", "b", "", 0);
    recent->updateItem(at(3), RecentManager::Person, "m", "c", "", 0);
    QCOMPARE(run->rows(), (QStringList{"a", "c", "b"}));
    // Equal times: the newcomer goes below.
    recent->updateItem(at(3), RecentManager::Person, "m", "d", "", 0);
    QCOMPARE(run->rows(), (QStringList{"a", "c", "d", "b"}));
    // A newer message moves the entry up, an older one down.
    recent->updateItem(at(9), RecentManager::Person, "m", "b", "", 0);
    QCOMPARE(run->rows(), (QStringList{"b", "a", "c", "d"}));
    recent->updateItem(at(0), RecentManager::Person, "m", "a", "", 0);
    QCOMPARE(run->rows(), (QStringList{"b", "c", "d", "a"}));
    // A pinned entry stays above newer unpinned ones.
    recent->setTop(recent->getNode(RecentManager::Person, "a"), true);
    recent->updateItem(at(20), RecentManager::Person, "m", "e", "", 0);
    QCOMPARE(run->rows(), (QStringList{"a*", "e", "b", "c", "d"}));
}

void TestRecentManager::pinningMovesBetweenBlocks()
{
    auto run = start();
    RecentManager *recent = run->recent();
    recent->readSettings();
    for (int i = 0; i < 4; ++i)
        recent->updateItem(at(i), RecentManager::Person, "m", QString("p%1").arg(i), "", 0);
    QCOMPARE(run->rows(), (QStringList{"p3", "p2", "p1", "p0"}));
    recent->setTop(recent->getNode(RecentManager::Person, "p1"), true);
    recent->setTop(recent->getNode(RecentManager::Person, "p0"), true);
    QCOMPARE(run->rows(), (QStringList{"p1*", "p0*", "p3", "p2"}));
    recent->setTop(recent->getNode(RecentManager::Person, "p1"), false);
    QCOMPARE(run->rows(), (QStringList{"p0*", "p3", "p2", "p1"}));

    // Without a time an entry goes to the top of its new block, and pinning
    // writes its whole row.
    BaseNode *fresh = recent->updateItem(RecentManager::Person, "fresh");
    QCOMPARE(run->rows(), (QStringList{"p0*", "fresh", "p3", "p2", "p1"}));
    QVERIFY(!tableRows().join(' ').contains("fresh"));
    recent->setTop(fresh, true);
    QCOMPARE(run->rows(), (QStringList{"fresh*", "p0*", "p3", "p2", "p1"}));
    QVERIFY(tableRows().contains("fresh:2::true"));
    recent->setTop(fresh, false);
    QCOMPARE(run->rows(), (QStringList{"p0*", "fresh", "p3", "p2", "p1"}));
    QVERIFY(tableRows().contains("fresh:2::false"));
}

void TestRecentManager::openingConversations()
{
    auto run = start();
    RecentManager *recent = run->recent();
    recent->readSettings();
    run->chat->addLog({"u1", "OLD", at(0), "b", "old text", true, ChatManager::Unread, 0, "", "", 0, "", 0});
    run->chat->addLog({"u1", "NEW", at(1), "b", "new text", false, ChatManager::Unread, 0, "", "", 0, "", 0});
    run->chat->addLog({"me", "B1", at(2), "b", "bulk text", true, ChatManager::Read, 1, "x;y", "", 0, "", 0});
    recent->updateItem(at(9), RecentManager::Person, "m", "other", "", 0);

    BaseNode *node = recent->updateItem(RecentManager::Person, "u1");
    QVERIFY(node);
    QCOMPARE(run->rows(), (QStringList{"u1", "other"}));
    BaseRecentNode *opened = RecentModel::recentNode(node);
    QCOMPARE(opened->msgId, QStringLiteral("NEW"));
    QCOMPARE(opened->lastText, QStringLiteral("new text"));
    QCOMPARE(opened->time, at(1));
    QCOMPARE(opened->unreadCount, 0);
    QCOMPARE(tableRows(), QStringList{"other:2:m:false"});

    // An existing person moves to the top although its message is old.
    recent->updateItem(at(10), RecentManager::Person, "m", "newest", "", 0);
    QCOMPARE(recent->updateItem(RecentManager::Person, "u1"), node);
    QCOMPARE(run->rows(), (QStringList{"u1", "newest", "other"}));

    BaseNode *bulk = recent->updateItem(RecentManager::Bulk, "B1");
    QVERIFY(bulk);
    QCOMPARE(run->model()->getIndexByNode(bulk).data().toString(), QStringLiteral("Bulk-"));
    QCOMPARE(dynamic_cast<ChatBulkNode *>(bulk)->senderId(), QStringLiteral("me"));
    recent->updateItem(RecentManager::Person, "other");
    QCOMPARE(recent->updateItem(RecentManager::Bulk, "B1"), bulk);
    QCOMPARE(run->rows().indexOf("B1"), 1);

    QVERIFY(!recent->updateItem(RecentManager::Board, "app"));
    QVERIFY(!recent->updateItem(RecentManager::Verify, "Verify#0"));
    QVERIFY(!recent->updateItem(RecentManager::Group, "unknown"));
    QVERIFY(!recent->updateItem(RecentManager::Type(7), "x"));
}

void TestRecentManager::capAtHundredRows()
{
    auto run = start();
    RecentManager *recent = run->recent();
    recent->readSettings();
    for (int i = 0; i < 100; ++i)
        recent->updateItem(at(100 + i), RecentManager::Person, "m", QString("p%1").arg(i), "", i == 0 ? 3 : 0);
    QCOMPARE(run->model()->rowCount(), 100);
    QCOMPARE(recent->totalUnread(), 3);

    // The oldest entry goes, with its row, its key and its unread count.
    QSignalSpy totals(recent, &RecentManager::totalUnreadChanged);
    recent->updateItem(at(500), RecentManager::Person, "m", "new", "", 1);
    QCOMPARE(run->model()->rowCount(), 100);
    QVERIFY(!recent->getNode(RecentManager::Person, "p0"));
    QVERIFY(!tableRows().join(' ').contains("p0:"));
    QCOMPARE(recent->totalUnread(), 1);
    // Told once, the dropped count already gone: the badge is drawn once a message.
    QCOMPARE(totals.count(), 1);
    QCOMPARE(totals.last().at(0).toInt(), 1);

    // A conversation older than every other is the one that goes.
    recent->updateItem(at(0), RecentManager::Person, "m", "ancient", "", 1);
    QCOMPARE(run->model()->rowCount(), 100);
    QVERIFY(!recent->getNode(RecentManager::Person, "ancient"));
    QCOMPARE(recent->totalUnread(), 1);
    QCOMPARE(run->rows().first(), QStringLiteral("new"));

    // Recording it again creates it anew.
    recent->updateItem(at(1000), RecentManager::Person, "m", "p0", "", 0);
    QCOMPARE(run->rows().first(), QStringLiteral("p0"));

    // The cap applies to recording only: a larger table loads whole.
    QSqlQuery query(UserDatabase::connection());
    for (int i = 0; i < 10; ++i) {
        query.prepare("INSERT INTO vel_Recent_Contact VALUES (?, ?, '', 2, 'm', 'true')");
        query.addBindValue(QString("top%1").arg(i));
        query.addBindValue(at(i).toString("yyyy-MM-dd hh:mm:ss.zzz"));
        QVERIFY(query.exec());
    }
    run.reset();
    auto later = start();
    later->recent()->readSettings();
    QCOMPARE(later->model()->rowCount(), 110);
    QCOMPARE(later->rows().first(), QStringLiteral("top9*"));
    later.reset();

    // Conversations left without a row load no further than the list
    // holds, the most recent first: any number of senders may have written.
    {
        auto writer = start();
        for (int i = 0; i < RecentManager::MaxRows + 20; ++i)
            writer->chat->addLog({QString("s%1").arg(i), QString("S%1").arg(i), at(2000 + i), "b", "s", false,
                                  ChatManager::Unread, 0, "", "", 0, "", 0});
    }
    auto recovered = start();
    recovered->recent()->readSettings();
    QCOMPARE(recovered->model()->rowCount(), 110 + RecentManager::MaxRows);
    QCOMPARE(recovered->rows().at(10), QString("s%1").arg(RecentManager::MaxRows + 19));
    QVERIFY(recovered->recent()->getNode(RecentManager::Person, "s20"));
    QVERIFY(!recovered->recent()->getNode(RecentManager::Person, "s19"));
}

void TestRecentManager::unreadTotal()
{
    auto run = start();
    RecentManager *recent = run->recent();
    recent->readSettings();
    QSignalSpy totals(recent, &RecentManager::totalUnreadChanged);
    recent->updateItem(at(1), RecentManager::Bulk, "sender", "B1", "", 1);
    recent->changeUnread(RecentManager::Bulk, "B1", 1199);
    QCOMPARE(recent->totalUnread(), 1200);
    QCOMPARE(totals.last().at(0).toInt(), 999);
    recent->updateItem(at(2), RecentManager::Person, "m", "u1", "", 3);
    QCOMPARE(totals.last().at(0).toInt(), 999);
    recent->cheanUnread(RecentManager::Bulk, "B1");
    QCOMPARE(totals.last().at(0).toInt(), 3);
    QCOMPARE(recent->totalUnread(), 3);

    // Counts stop at 0 and the total stays the sum of the counts.
    recent->changeUnread(RecentManager::Person, "u1", -5);
    QCOMPARE(run->unread(RecentManager::Person, "u1"), 0);
    QCOMPARE(recent->totalUnread(), 0);
    recent->updateItem(at(3), RecentManager::Person, "m", "u1", "", 2);
    QCOMPARE(recent->totalUnread(), 2);

    // Boards and verification keep their counts when cleared.
    recent->updateItem(at(4), RecentManager::Verify, "m", "Verify#0", "", 4);
    recent->cheanUnread(RecentManager::Verify, "Verify#0");
    QCOMPARE(run->unread(RecentManager::Verify, "Verify#0"), 4);
    recent->changeUnread(RecentManager::Verify, "Verify#0", -1);
    QCOMPARE(recent->totalUnread(), 5);
    recent->closeChat(RecentManager::Verify, "Verify#0");
    QCOMPARE(recent->totalUnread(), 2);
    QCOMPARE(totals.last().at(0).toInt(), 2);
}

void TestRecentManager::onScreenChatIsNotCounted()
{
    auto run = start();
    RecentManager *recent = run->recent();
    recent->readSettings();
    StubPanelHost host;
    host.directory = run->manager.get();
    host.chat = run->chat.get();
    host.appSettings = run->settings.get();
    MainDialog panel(host);
    panel.setCurrentTab(1);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    tabWidget_Recent *tab = recentTab();
    QVERIFY(tab);
    tab->CreateChat(BaseNode::Person, "u1");
    QCOMPARE(tab->getCurrentPersonId(), QStringLiteral("u1"));
    QVERIFY(tab->getPersonDialog("u1"));

    QCOMPARE(recent->updateItem(at(1), RecentManager::Person, "M1", "u1", "hi", 1), 0);
    QCOMPARE(recent->updateItem(at(2), RecentManager::Person, "M2", "u2", "hi", 1), 1);
    QCOMPARE(recent->updateItem(at(3), RecentManager::Bulk, "s", "B1", "hi", 1), 1);
    QCOMPARE(run->unread(RecentManager::Person, "u1"), 0);
    QCOMPARE(recent->totalUnread(), 2);

    panel.showMinimized();
    QTRY_VERIFY(panel.isMinimized());
    QCOMPARE(recent->updateItem(at(4), RecentManager::Person, "M3", "u1", "hi", 1), 1);
    panel.hide();
    QCOMPARE(recent->updateItem(at(5), RecentManager::Person, "M4", "u1", "hi", 1), 1);
    QCOMPARE(run->unread(RecentManager::Person, "u1"), 2);
}

void TestRecentManager::removingAndWithdrawal()
{
    auto run = start();
    RecentManager *recent = run->recent();
    recent->readSettings();
    recent->updateItem(at(1), RecentManager::Person, "M1", "u1", "hello", 2);
    recent->updateItem(at(2), RecentManager::Bulk, "sender", "B1", "bulk", 1);
    recent->updateItem(at(3), RecentManager::Person, "M3", "u3", "three", 0);

    recent->withoutItem(RecentManager::Person, "u1", "OTHER", "gone");
    QCOMPARE(RecentModel::recentNode(recent->getNode(RecentManager::Person, "u1"))->lastText,
             QStringLiteral("hello"));
    recent->withoutItem(RecentManager::Person, "u1", "M1", "You withdrew a message.");
    BaseRecentNode *u1 = RecentModel::recentNode(recent->getNode(RecentManager::Person, "u1"));
    QCOMPARE(u1->lastText, QStringLiteral("You withdrew a message."));
    QVERIFY(u1->msgId.isEmpty());
    QVERIFY(tableRows().contains("u1:2::false"));
    recent->withoutItem(RecentManager::Bulk, "sender", "B1", "gone");
    QVERIFY(!recent->getNode(RecentManager::Bulk, "B1"));
    QCOMPARE(recent->totalUnread(), 2);

    // Clearing keeps the entry for this run, without text or time.
    recent->cheanChat(RecentManager::Person, "u3");
    BaseRecentNode *u3 = RecentModel::recentNode(recent->getNode(RecentManager::Person, "u3"));
    QVERIFY(u3->lastText.isEmpty());
    QVERIFY(!u3->time.isValid());
    QVERIFY(!tableRows().join(' ').contains("u3:"));

    recent->closeChat(RecentManager::Person, "u1");
    QVERIFY(!recent->getNode(RecentManager::Person, "u1"));
    QCOMPARE(recent->totalUnread(), 0);
    QVERIFY(!tableRows().join(' ').contains("u1:"));
    recent->closeChat(RecentManager::Person, "nobody");
    recent->closeAllChat();
    QCOMPARE(run->model()->rowCount(), 0);
}

void TestRecentManager::modelRoles()
{
    auto run = start();
    RecentManager *recent = run->recent();
    recent->readSettings();
    run->manager->groupManager()->populateGroupModel(groupList({"G1"}));
    recent->updateItem(at(1), RecentManager::Person, "M1", "u1", QStringLiteral("hi"), 1);
    recent->updateItem(at(2), RecentManager::Group, "M2", "G1", QStringLiteral("yo"), 0);
    recent->updateItem(at(3), RecentManager::Bulk, "me", "B1", QStringLiteral("all"), 0);
    recent->updateItem(at(4), RecentManager::Verify, "V", "Verify#1", QStringLiteral("join"), 0);
    recent->updateItem(at(5), RecentManager::Verify, "V", "Verify#0", QStringLiteral("add"), 0);
    RecentModel *model = run->model();
    QCOMPARE(model->rowCount(), 5);

    const QStringList names{"Friend verification", "Group verification", "Bulk-", "Group G1", ""};
    const QList<int> types{6, 6, 4, 3, 2};
    for (int row = 0; row < 5; ++row) {
        const QModelIndex index = model->index(row, 0);
        QCOMPARE(index.data(NodeTypeRole).toInt(), types.at(row));
        QCOMPARE(index.data(Qt::SizeHintRole).toSize(), QSize(50, 60));
        QVERIFY(!index.data(Qt::ToolTipRole).isValid());
        QVERIFY(!index.data(257).isValid());
        QVERIFY(!index.data(460).isValid());
        QCOMPARE(index.data(Qt::EditRole), index.data(Qt::DisplayRole));
        QCOMPARE(index.data(Qt::StatusTipRole), index.data(Qt::DisplayRole));
        QCOMPARE(index.data(RecentTimeRole).toDateTime(), at(5 - row));
        if (row < 4)
            QCOMPARE(index.data().toString(), names.at(row));
        QVERIFY(index.data(Qt::DecorationRole).isValid());
    }
    QCOMPARE(model->index(0, 0).data(IdRole).toString(), QStringLiteral("Verify#0"));
    QCOMPARE(model->index(2, 0).data(IdRole).toString(), QStringLiteral("B1"));
    QCOMPARE(model->index(4, 0).data(NoteRole).toString(), QStringLiteral("hi"));
    QCOMPARE(model->index(4, 0).data(UnreadCountRole).toInt(), 1);
    QCOMPARE(model->index(4, 0).data(AlwaysTopRole).toBool(), false);
    QVERIFY(!qvariant_cast<QIcon>(model->index(2, 0).data(Qt::DecorationRole)).isNull());
    QVERIFY(!qvariant_cast<QIcon>(model->index(1, 0).data(Qt::DecorationRole)).isNull());

    // Indexes of another model are refused.
    RecentModel other(nullptr);
    QVERIFY(!model->data(other.index(0, 0), Qt::DisplayRole).isValid());
    QVERIFY(!model->data(QModelIndex(), Qt::DisplayRole).isValid());
}

QTEST_MAIN(TestRecentManager)
#include "tst_recentmanager.moc"
