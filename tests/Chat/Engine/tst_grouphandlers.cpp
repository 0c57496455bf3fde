// The group side of the message engine fed with fabricated server packets:
// group events, group messages with their notice and fetch, the answers to
// the user's membership changes, the shared-file notice, group cards and the
// typing notice.
#include "Chat/Engine/chatmanager.h"
#include "Chat/groupchatdialog.h"
#include "Chat/Engine/groupeventhandler.h"
#include "Chat/grouplistmodel.h"
#include "Chat/groupmemberpanel.h"
#include "Chat/personchatdialog.h"
#include "Data/appsettings.h"
#include "Data/baserecentnode.h"
#include "Data/datamanager.h"
#include "Data/groupdata.h"
#include "Data/organizationmanager.h"
#include "Data/persondata.h"
#include "Data/recentmanager.h"
#include "Data/recentmodel.h"
#include "Data/soundfile.h"
#include "Group/discussiongroupprofilewidget.h"
#include "Group/grouplistmodelfortable.h"
#include "Group/grouppanemembers.h"
#include "Group/Engine/groupmanager.h"
#include "Group/groupsettingwidget.h"
#include "Network/commonsocket.h"
#include "Network/fieldbounds.h"
#include "Text/styletextbrowser.h"
#include "Workstation/maindialog.h"
#include "Workstation/shownewmessagetipwidget.h"
#include "Workstation/tabwidget_recent.h"
#include "support/directoryfixture.h"
#include "support/loggedwarnings.h"
#include "support/navigatorfixture.h"
#include "support/packetfields.h"
#include "support/packetrecorder.h"
#include "support/queryvalue.h"
#include "support/screenshots.h"
#include "support/statementcount.h"
#include "support/recenttab.h"
#include "support/rowsperturn.h"

#include <QApplication>
#include <QTextDocument>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// Fixed clock values keep results independent of when the suite runs. Groups are created at base,
// and notices and answers are dated by it with 789 added as micro()'s second argument. The events
// carry later, one hour on, as their own time. A test that compares a stored time formats these
// same values, so shifting them is harmless as long as base stays before later.
const QDateTime base(QDate(2024, 6, 3), QTime(10, 0));
const QDateTime later = base.addSecs(3600);

// A missing row and a stored 0 both come out as 0, because an invalid QVariant converts to 0. A
// test that has to tell them apart asks queryValue() for isValid(), as answers() does for the Type
// column, where 0 is a real value.
int count(const QString &sql, const QVariantList &binds = {})
{
    return queryValue(sql, binds).toInt();
}

// The meaning of the third parameter depends on the kind: a time for most kinds, the new owner's
// id for EGT, 1 or 0 for setting or cancelling an administrator in NRO, and a member id for NNN.
// The fourth exists just for NNN's card text and is left off when empty, so other events have four
// parameters.
Packet groupEvent(const QString &kind, const QString &groupId, const QString &third, const QVariantMap &properties = {},
             const QString &fourth = QString())
{
    Packet packet(Command::GroupEvent);
    QStringList parameters{kind, groupId, "Team", third};
    if (!fourth.isEmpty())
        parameters << fourth;
    packet.setParameters(parameters);
    for (auto it = properties.constBegin(); it != properties.constEnd(); ++it)
        packet.addProperty(it.key(), it.value().toString());
    // The acknowledgement values are derived from the kind, so an EUA event carries "A-EUA" and
    // "P-EUA". events() expects exactly these two back after the group id, which shows that the
    // reply belongs to the event just fed.
    packet.addProperty("ack", "A-" + kind);
    packet.addProperty("ackparam", "P-" + kind);
    return packet;
}

// Announces a message without its body; the handler has to fetch that, and groupAnswer() builds
// the reply. Both share the message id, sender, subject and date, so a pair made with the same
// arguments describes one message. The date is also what the fetch request must repeat, which
// noticeFetchesAndAcknowledgesOnceStored() compares. With read set, the message counts as seen on
// another device; without withAck there is nothing to acknowledge.
Packet groupNotice(const QString &groupId, const QString &msgId, const QString &senderId, bool read = false,
                   bool withAck = true)
{
    Packet packet(Command::GroupMessageNotice);
    packet.setParameters({groupId, "Notice name", msgId, senderId, "x", senderId + "-name", micro(base, 789)});
    packet.addProperty("subject", "subject of " + msgId);
    packet.addProperty("msgtype", QStringLiteral("0"));
    if (read)
        packet.addProperty("isreaded", QStringLiteral("1"));
    if (withAck) {
        packet.addProperty("ack", "A" + msgId);
        packet.addProperty("ackparam", "P" + msgId);
    }
    return packet;
}

// The reply to a fetch, with the full message. Flags travel as decimal text, so
// MessageFlag::Pinned is passed as its integer value. The subject holds the message id, which lets
// a test recognise in the conversation list or in a toast which of several messages is shown.
Packet groupAnswer(const QString &groupId, const QString &msgId, const QString &senderId, int flags = 0,
                   const QString &body = QStringLiteral("<VMF><Text>hi</Text></VMF>"))
{
    Packet packet(Command::GroupFetch);
    packet.setParameters({groupId, msgId});
    packet.addProperty("senddate", micro(base, 789));
    packet.addProperty("senderid", senderId);
    packet.addProperty("sendername", senderId + "-name");
    packet.addProperty("subject", "subject of " + msgId);
    packet.addProperty("msgflag", QString::number(flags));
    packet.addProperty("msgtype", QStringLiteral("0"));
    packet.setBody(body.toUtf8());
    return packet;
}

// The XML is taken as it is, without a check, so a test can also pass a list that breaks off, such
// as "<l><u", to see what the handlers do when nothing can be read from it.
Packet memberList(const QString &groupId, const QString &xml)
{
    Packet packet(Command::GroupMembers);
    packet.setParameters({groupId});
    packet.setBody(xml.toUtf8());
    return packet;
}

} // namespace

// Runs the real chat manager, recent list, pages and panes against one directory and one database
// for the whole run. Packets go in through feed(), and results are read from four places: the
// database, the conversation list, the open widgets and the packets recorded in m_wire. Since the
// database outlives a test, each test works on group ids of its own, while init() and cleanup()
// reset the clock, settings, sounds, toast and recorder.
class TestGroupHandlers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void events_data();
    void events();
    void eventsReachTheOpenPageAndPanes();
    void repeatedNoticeChangesAskOnce();
    void ownChangesAreNoNews_data();
    void ownChangesAreNoNews();
    void changesWaitingForEventsStayBounded();
    void joinedGroupOpensItsPage();
    void eventBurstSharesOneTransaction();
    void hostileMemberEventsStayBounded_data();
    void hostileMemberEventsStayBounded();
    void largeJoinReadsOnlyWhatIsDrawn();
    void memberListKeepsWhatItCan_data();
    void memberListKeepsWhatItCan();
    void eventsOfGroupsTheUserIsNotIn_data();
    void eventsOfGroupsTheUserIsNotIn();
    void groupNamesShowOnOneLine();

    void noticeFetchesAndAcknowledgesOnceStored();
    void answers_data();
    void answers();
    void bodyIsReadWhole();
    void hostileSubjectAndSenderAreCut();
    void pinNeedsOwnerOrAdministrator_data();
    void pinNeedsOwnerOrAdministrator();
    void readElsewherePlaceholderIsFilled();
    void unknownGroupIsStoredUnderTheNoticeName();
    void heldMessagesAnnouncedOnceListed_data();
    void heldMessagesAnnouncedOnceListed();
    void pushedAgainAddsNothing();
    void alerts_data();
    void alerts();
    void mentions_data();
    void mentions();

    void created_data();
    void created();
    void membersAddedAndRemoved();
    void refusedMemberChangesChangeNothing();
    void sharedFile_data();
    void sharedFile();

    void cardAndTyping();

private:
    // Filled by answers_data() and read by answers(): bodies expected in the history as the
    // refusal line instead of their own text. Qt Test runs the data function before the test's
    // rows, so the list is complete when the first row looks at it.
    QStringList m_refusedBodies;
    tabWidget_Recent *tab() const { return recentTab(); }
    RecentManager *recent() const { return m_fixture->manager->recentManager(); }
    GroupData *group(const QString &id) const { return m_fixture->manager->groupManager()->groupData(id); }
    // The settings pane, showing the group.
    GroupSettingWidget *settingsOf(const QString &id) const
    {
        // The getter is not told which group is meant; the next call points the pane at it. That
        // has to come before populate() and before events are fed, since the tests expect the pane
        // to follow the group it shows and to ignore others.
        GroupSettingWidget *settings = GroupSettingWidget::getGroupSettingWidget(*m_fixture->manager);
        settings->initCurrentGroupSettingWidget(id);
        return settings;
    }
    // Gives 0 both for a conversation without unread messages and for one that is not listed.
    // Where the difference matters, a test asks getNode() itself, as
    // unknownGroupIsStoredUnderTheNoticeName() does.
    int unread(const QString &groupId) const
    {
        BaseRecentNode *node = RecentModel::recentNode(recent()->getNode(RecentManager::Group, groupId));
        return node ? node->unreadCount : 0;
    }
    QString listText(const QString &groupId) const
    {
        BaseRecentNode *node = RecentModel::recentNode(recent()->getNode(RecentManager::Group, groupId));
        return node ? node->lastText : QString();
    }
    // Goes through the same entry point for events, messages and answers. The packet is taken by
    // value, so the handlers work on a copy and the caller can feed or alter its own packet again.
    // The request is the packet an answer replies to; it stays null for what the server sends
    // unasked, and an answer fed without one cannot tell whom a membership change was about.
    void feed(Packet packet, Packet *request = nullptr) { m_chat->getPacket(&packet, request); }
    // Tips of the group's history, oldest first.
    QStringList tips(const QString &groupId) const
    {
        // Tips are stored in the same table as messages and differ by their empty Msg_ID. Several
        // tips of one event share a send time, so the order is taken from rowid, the order of
        // insertion.
        return queryRows("SELECT Msg_Content FROM vel_Msg_Group WHERE Group_ID = ? AND Msg_ID = '' ORDER BY rowid",
                         {groupId});
    }
    QString newGroup(int kind = 0);

    // The declaration order matters: members are destroyed from the last to the first. The
    // recorder goes before the view it listens to, the view before the chat manager and connection
    // it was given, and the chat manager before the connection and the fixture whose login and
    // directory it was built with.
    std::unique_ptr<DirectoryFixture> m_fixture;
    std::unique_ptr<CommonSocket> m_connection;
    std::unique_ptr<ChatManager> m_chat;
    std::unique_ptr<NavigatorFixture> m_view;
    // Borrowed from m_view, which owns the panel; it must not be deleted here.
    MainDialog *m_panel = nullptr;
    std::unique_ptr<PacketRecorder> m_wire;
    // What the chat manager's clock returns. A test moves time by assigning to it, so waits of
    // many seconds cost nothing; init() puts it back to base.
    QDateTime m_now;
    QStringList m_sounds;
    // Counts up through the whole run and is not reset in init(), because the groups, their
    // history and their conversations stay in the shared database. The ids starting with NOSUCH
    // and LATE take their numbers from it too.
    int m_groups = 0;
};

// Builds the objects in the order in which they need each other: directory, connection, chat
// manager, then the view over all three. The database is opened next. A failed check in here makes
// Qt Test skip the tests, so they can rely on an open database and a visible panel.
void TestGroupHandlers::initTestCase()
{
    m_fixture.reset(new DirectoryFixture);
    m_fixture->login.displayName = QStringLiteral("Me");
    m_connection = std::make_unique<CommonSocket>();
    m_chat = std::make_unique<ChatManager>(m_fixture->login, m_connection.get(), *m_fixture->manager);
    m_view = std::make_unique<NavigatorFixture>(*m_fixture, *m_chat, *m_connection);
    QVERIFY(m_chat->openDatabase());
    recent()->readSettings();
    // Both hooks are installed once and capture this, so they see later changes of the members.
    // The sound hook notes the path instead of playing it, which lets a test check that exactly
    // one sound was asked for, or none.
    m_chat->setClock([this] { return m_now; });
    m_chat->setSoundPlayer([this](const QString &path) { m_sounds << path; });
    // Names for events that carry an id without a name: "u3" in a quit or an ownership event turns
    // into "Cid" in the tip. Ids without an entry, such as "nobody", give an empty name, and
    // several expected tips depend on that.
    m_fixture->manager->getPersonData("u3")->setName("Cid");
    m_fixture->manager->getPersonData("u1")->setName("Ann");

    m_panel = m_view->panel.get();
    m_panel->setCurrentTab(MainDialog::RecentTab);
    QVERIFY(QTest::qWaitForWindowExposed(m_panel));
    QVERIFY(tab());
}

void TestGroupHandlers::cleanupTestCase()
{
    // Pages go before the directory, as in the application: their member
    // rows point into its person records.
    recent()->closeAllChat();
    // Widgets closed with deleteLater() go when their deferred delete event is delivered. No event
    // loop runs after this point to deliver it, so the events are sent by hand while the directory
    // still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Qt Test calls this before each data row, not just before each test function, so a row does not
// inherit the clock, sounds or recorded packets of the one before.
void TestGroupHandlers::init()
{
    m_now = base;
    m_sounds.clear();
    // Toasts and sounds start switched off, and the tests about alerts switch them on themselves.
    // Otherwise any message fed elsewhere could put up a window and take the activation that the
    // open-page tests rely on.
    m_fixture->settings->setRecvMsgTipShow(false);
    m_fixture->settings->setSoundMap({});
    // Some tests leave the panel minimised to provoke a toast; it has to be restored before it can
    // be made the active window.
    m_panel->showNormal();
    // Only a page in the window in front reads what comes.
    QApplication::setActiveWindow(m_panel);
    QTRY_VERIFY(m_panel->isActiveWindow());
    // The recorder is made last, so that it starts empty and the tests can compare absolute
    // numbers of sent packets.
    m_wire.reset(new PacketRecorder(&m_view->connection));
}

// Takes down what a row may leave behind: the recorder, a toast still on screen, and widgets
// waiting for deferred deletion. A leftover toast would make the next row's check of m_showW fail
// or pass for the wrong reason.
void TestGroupHandlers::cleanup()
{
    m_wire.reset();
    ShowNewMessageTipWidget::destroy();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A fresh group of the registry, so conversations never carry over.
QString TestGroupHandlers::newGroup(int kind)
{
    // The ids have a capital letter. Tests that feed id.toLower() therefore check that the
    // handlers match ids in any case and still store and send the capital form. The owner is u9
    // and the name "Team", both of which the expected values repeat. A kind of 2 makes the tips
    // say "talk" instead of "group".
    const QString id = QStringLiteral("G%1").arg(++m_groups);
    m_fixture->manager->groupManager()->addGroup(id, "Team", micro(base), "u9", "site", "Nine", QString(), kind);
    return id;
}

// --- group events --------------------------------------------------------------

void TestGroupHandlers::events_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("groupKind");
    QTest::addColumn<QString>("third");
    QTest::addColumn<QVariantMap>("properties");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("countChange");
    // True where the tip takes the time in the event's third parameter, false where it takes the
    // local clock because the parameter is an id or a flag. For rows without tips the value has no
    // effect, as there is no row whose time could be compared.
    QTest::addColumn<bool>("datedByEvent");

    const QString at = micro(later);
    QTest::newRow("EGC group") << "EGC" << 0 << at << QVariantMap{{"type", "0"}} << QStringList{"You join group Team."} << 0 << true;
    QTest::newRow("EGC talk") << "EGC" << 2 << at << QVariantMap{{"type", "2"}} << QStringList{"You join talk Team."} << 0 << true;
    QTest::newRow("EGC other type") << "EGC" << 0 << at << QVariantMap{{"type", "7"}} << QStringList{""} << 0 << true;
    QTest::newRow("EGF") << "EGF" << 0 << at << QVariantMap{} << QStringList{"Group Team disband"} << 0 << true;
    // Members come as "id;name" entries joined with a bar. Two entries give two tips and a count
    // of 10 + 2 = 12. In the row with the bare id "u3", the name is looked up in the directory
    // instead.
    QTest::newRow("EUA group") << "EUA" << 0 << at << QVariantMap{{"ssid1_userinfos", "u1;Ann|u2;Bob"}}
                               << QStringList{"Ann join group.", "Bob join group."} << 2 << true;
    QTest::newRow("EUA talk") << "EUA" << 2 << at << QVariantMap{{"ssid1_userinfos", "u1;Ann"}}
                              << QStringList{"Ann join talk."} << 1 << true;
    QTest::newRow("EUA id only") << "EUA" << 0 << at << QVariantMap{{"ssid1_userinfos", "u3"}}
                                 << QStringList{"Cid join group."} << 1 << true;
    // The tip is stored and dated like the others, but this kind also opens the group's page, so
    // events() leaves out its checks for an unread conversation.
    QTest::newRow("NUA") << "NUA" << 2 << at << QVariantMap{} << QStringList{"You have to join talk Team."} << 0 << true;
    QTest::newRow("ERA") << "ERA" << 0 << at << QVariantMap{{"ssid1_userinfos", "u3"}} << QStringList{"Cid quit group."}
                         << -1 << true;
    QTest::newRow("ERA talk") << "ERA" << 2 << at << QVariantMap{{"ssid1_userinfos", "u3"}}
                              << QStringList{"Cid quit talk."} << -1 << true;
    QTest::newRow("EGT") << "EGT" << 0 << "u3" << QVariantMap{} << QStringList{"The group has been transfered to Cid"}
                         << 0 << false;
    // An unknown owner does not suppress the tip: the sentence is stored with an empty name, so
    // the expected text ends in a blank.
    QTest::newRow("EGT unknown owner") << "EGT" << 0 << "nobody" << QVariantMap{}
                                       << QStringList{"The group has been transfered to "} << 0 << false;
    // One tip per listed user. The user without a name gives an empty tip rather than none, so two
    // are expected here, and the conversation list ends up showing the empty one, being the last.
    QTest::newRow("NRO set") << "NRO" << 0 << "1" << QVariantMap{{"users", "u3|nobody"}}
                             << QStringList{"Cid setAdmin", ""} << 0 << false;
    QTest::newRow("NRO cancel") << "NRO" << 0 << "0" << QVariantMap{{"users", "u3"}} << QStringList{"Cid CancelAdmin"}
                                << 0 << false;
    QTest::newRow("NRA") << "NRA" << 0 << at << QVariantMap{} << QStringList{"you have been quit from group Team"} << 0
                         << true;
    QTest::newRow("NNC") << "NNC" << 0 << at << QVariantMap{} << QStringList{"Group bulletin updated"} << 0 << true;
    QTest::newRow("EGM group") << "EGM" << 0 << at << QVariantMap{} << QStringList{"Group info updated"} << 0 << true;
    QTest::newRow("EGM talk") << "EGM" << 2 << at << QVariantMap{} << QStringList{"Talk info updated"} << 0 << true;
    // A changed group card leaves no tip in the history; like the unknown kind in the next row, it
    // must still be acknowledged.
    QTest::newRow("NNN") << "NNN" << 0 << "u3" << QVariantMap{} << QStringList{} << 0 << false;
    QTest::newRow("other kind") << "XYZ" << 0 << at << QVariantMap{} << QStringList{} << 0 << true;
    // Such a small number is not taken as a moment in time: the tip gets the local clock's time
    // instead of a date far in the past, which would put it at the wrong end of the history.
    QTest::newRow("time of 5 is now") << "NNC" << 0 << "5" << QVariantMap{} << QStringList{"Group bulletin updated"}
                                      << 0 << false;
}

void TestGroupHandlers::events()
{
    QFETCH(QString, kind);
    QFETCH(int, groupKind);
    QFETCH(QString, third);
    QFETCH(QVariantMap, properties);
    QFETCH(QStringList, expected);
    QFETCH(int, countChange);
    QFETCH(bool, datedByEvent);

    const QString id = newGroup(groupKind);
    // Starts from 10 so that both directions show: two joiners give 12, one leaver gives 9, and a
    // change wrongly clamped at zero would be noticed.
    group(id)->setMemberCount(10, true, true);
    // The event's own time lies before the local clock's, as it comes.
    m_now = later.addSecs(60);
    // Ids arrive in any case.
    feed(groupEvent(kind, id.toLower(), third, properties, kind == "NNN" ? "Card" : QString()));

    QCOMPARE(tips(id), expected);
    QCOMPARE(group(id)->memberCount(), 10 + countChange);
    const QDateTime dated = datedByEvent ? later : m_now;
    // The time is part of the condition, so a wrongly dated tip makes the number too small. With
    // the clock at 11:01, a tip dated by its event must be stored as 2024-06-03 11:00:00.000 and
    // any other as 11:01:00.000. The same query checks that a tip has no sender.
    QCOMPARE(count("SELECT COUNT(*) FROM vel_Msg_Group WHERE Group_ID = ? AND Send_Time = ? AND Group_Name = 'Team' "
                   "AND Msg_Sender = 'false' AND Sender_ID = ''",
                   {id, dated.toString("yyyy-MM-dd hh:mm:ss.zzz")}),
             expected.size());
    // No page is open in these rows, so each tip counts as unread: the number in the list and the
    // rows stored with state 1 must agree. NUA is left out because its page opens and the user
    // sees the tip at once.
    if (!expected.isEmpty() && kind != "NUA") {
        QCOMPARE(listText(id), expected.last());
        QCOMPARE(unread(id), expected.size());
        QCOMPARE(count("SELECT COUNT(*) FROM vel_Msg_Group WHERE Group_ID = ? AND Msg_State = 1", {id}), expected.size());
    }
    // Polled, because the acknowledgement need not have gone out when feed() returns. The count of
    // 1 also means that an event with several tips is acknowledged once, and the id comes back in
    // capitals although the event had it in small letters.
    QTRY_COMPARE(m_wire->sent(Command::GroupAcknowledge).size(), 1);
    QCOMPARE(m_wire->sent(Command::GroupAcknowledge).first().parameters(), (QStringList{id, "A-" + kind, "P-" + kind}));
}

namespace {

// What became of a group change the user asked for.
enum class Outcome { Taken, Refused, Lost, Unanswered };

} // namespace

// Lets QVariant, and with it the test's data columns, carry the enum. The macro specialises a
// template of Qt and has to stand at global scope, which is why the unnamed namespace is closed
// above it.
Q_DECLARE_METATYPE(Outcome)

void TestGroupHandlers::ownChangesAreNoNews_data()
{
    QTest::addColumn<int>("request");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<int>("waitedSecs");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("third");
    QTest::addColumn<QVariantMap>("properties");
    QTest::addColumn<bool>("counted");

    const QString at = micro(later);
    // One second past the time for which a change is remembered. The other rows wait 5 seconds and
    // stay within it, so the limit is tried from both sides.
    const int late = GroupEventHandler::OwnChangeSecs + 1;
    const int rename = int(Command::GroupRename);
    const Outcome taken = Outcome::Taken;
    QTest::newRow("rename") << rename << taken << 5 << "EGM" << at << QVariantMap{} << false;
    QTest::newRow("notice") << int(Command::GroupSetNotice) << taken << 5 << "NNC" << at << QVariantMap{} << false;
    // One request that names two people is answered by one event with two tips. Neither may be
    // counted, so the remembered change has to cover the whole event and not just its first tip.
    QTest::newRow("invite") << int(Command::GroupInvite) << taken << 5 << "EUA" << at
                            << QVariantMap{{"ssid1_userinfos", "u1;Ann|u2;Bob"}} << false;
    QTest::newRow("remove") << int(Command::GroupRemove) << taken << 5 << "ERA" << at
                            << QVariantMap{{"ssid1_userinfos", "u3"}} << false;
    QTest::newRow("administrator") << int(Command::GroupSetManagers) << taken << 5 << "NRO" << "1"
                                   << QVariantMap{{"users", "u3"}} << false;
    QTest::newRow("owner") << int(Command::GroupSetOwner) << taken << 5 << "EGT" << "u3" << QVariantMap{} << false;
    // Someone else's change is news.
    QTest::newRow("other kind") << int(Command::GroupSetNotice) << taken << 5 << "EGM" << at << QVariantMap{} << true;
    QTest::newRow("event too late") << rename << taken << late << "EGM" << at << QVariantMap{} << true;
    // A change the server did not take leaves nothing that would hide the
    // next one, whoever makes it.
    QTest::newRow("refused") << rename << Outcome::Refused << 5 << "EGM" << at << QVariantMap{} << true;
    QTest::newRow("refused invite") << int(Command::GroupInvite) << Outcome::Refused << 5 << "EUA" << at
                                    << QVariantMap{{"ssid1_userinfos", "u1;Ann"}} << true;
    QTest::newRow("line lost") << rename << Outcome::Lost << 5 << "EGM" << at << QVariantMap{} << true;
    QTest::newRow("unanswered") << rename << Outcome::Unanswered << 5 << "EGM" << at << QVariantMap{} << true;
}

// Sends the request through the socket, plays the server's reaction, moves the clock and feeds the
// event. The change is remembered when the server accepts it, not when it is sent, and the first
// matching event uses it up.
void TestGroupHandlers::ownChangesAreNoNews()
{
    QFETCH(int, request);
    QFETCH(Outcome, outcome);
    QFETCH(int, waitedSecs);
    QFETCH(QString, kind);
    QFETCH(QString, third);
    QFETCH(QVariantMap, properties);
    QFETCH(bool, counted);

    const QString id = newGroup(2);
    const QString other = newGroup(2);
    group(id)->setMemberCount(10, true, true);
    CommonSocket &socket = *m_connection;
    switch (Command(request)) {
    case Command::GroupRename:
        // Asked with the id in small letters while the event brings it in capitals: the two must
        // still be recognised as the same group.
        socket.addGroupModifyPacket(id.toLower(), "Ours");
        break;
    case Command::GroupSetNotice:
        socket.addGroupSetNoticePacket(id, "Read this");
        break;
    case Command::GroupInvite:
        socket.addGroupInviteUserPacket(id, "Team", "site", "u1;Ann|u2;Bob", "u1;Ann|u2;Bob");
        break;
    case Command::GroupRemove:
        socket.addGroupRemoveUserPacket(id, "Team", "site", "u3");
        break;
    case Command::GroupSetManagers:
        socket.addGroupSetManagerPacket(id, 1, "u3");
        break;
    default:
        socket.addGroupUpdateOwnerPacket(id, "u3", "site", "Cid");
        break;
    }
    // The packet as it was really sent becomes the request handed in with the answer. The handler
    // thus reads the fields the socket writes, and a change in how the socket builds the packet
    // shows up here.
    const QList<Packet> sent = m_wire->sent(request);
    QCOMPARE(sent.size(), 1);
    Packet asked = sent.first();
    // Earlier rows can leave changes waiting in the shared handler, for example the notice change
    // whose event never came in the row with another kind. So the difference is compared, not the
    // number itself.
    const int waiting = m_chat->groupEventHandler().ownChangesWaiting();
    Packet answer(request);
    answer.setParameters({id});
    answer.setErrorFlag(outcome == Outcome::Refused ? 1 : 0);
    // Through the routing table, the one way answers and losses come.
    if (outcome == Outcome::Taken || outcome == Outcome::Refused)
        feed(answer, &asked);
    else if (outcome == Outcome::Lost)
        m_chat->requestFailed(&asked);
    QCOMPARE(m_chat->groupEventHandler().ownChangesWaiting(), waiting + (outcome == Outcome::Taken ? 1 : 0));
    // The clock moves after the answer and before the event, so the waiting time runs from the
    // moment the change was accepted.
    m_now = base.addSecs(waitedSecs);
    feed(groupEvent(kind, id, third, properties));
    // Expecting tips(id).size() instead of 1 covers events with several tips. For an own change
    // the tips are still written to the history, but with a state other than 1, which the next
    // check confirms.
    QCOMPARE(unread(id), counted ? tips(id).size() : 0);
    QCOMPARE(count("SELECT COUNT(*) FROM vel_Msg_Group WHERE Group_ID = ? AND Msg_State = 1", {id}), unread(id));
    // One change, one event: the next one and other groups' are news.
    const int before = unread(id);
    feed(groupEvent(kind, id, third, properties));
    QVERIFY(unread(id) > before);
    feed(groupEvent(kind, other, third, properties));
    QVERIFY(unread(other) > 0);
}

void TestGroupHandlers::changesWaitingForEventsStayBounded()
{
    // A thousand times what a user does in the time a change waits: every
    // change answered and its event never sent, then as many never answered.
    const int many = 1000 * GroupEventHandler::MaxOwnChanges;
    const QString id = newGroup(2);
    // Mixes both commands with the same and with different groups: i = 0 is a notice change in id,
    // i = 1 a rename in G1, i = 2 a notice change in G2, i = 3 a rename in id. The clock stays at
    // base, so nothing expires by age and the limit on the number alone has to hold after each
    // answer.
    for (int i = 0; i < many; ++i) {
        Packet asked(i % 2 ? Command::GroupRename : Command::GroupSetNotice);
        asked.setParameters({i % 3 ? QStringLiteral("G%1").arg(i) : id});
        Packet answer(asked.command());
        answer.setParameters({asked.parameterAt(0)});
        feed(answer, &asked);
        QVERIFY(m_chat->groupEventHandler().ownChangesWaiting() <= GroupEventHandler::MaxOwnChanges);
    }
    // Requests without an answer must not be remembered as changes. The number therefore stays
    // exactly at the maximum that the first loop reached, neither growing nor pushing others out.
    for (int i = 0; i < many; ++i)
        m_connection->addGroupModifyPacket(id, QStringLiteral("Name %1").arg(i));
    QCOMPARE(m_chat->groupEventHandler().ownChangesWaiting(), GroupEventHandler::MaxOwnChanges);
    // The user's latest change is still known when its event comes.
    Packet asked(Command::GroupRename);
    // The list is full at this point. The newest change must still find a place, at the expense of
    // another; if it were turned away instead, the event fed below would count as unread.
    asked.setParameters({id});
    Packet answer(Command::GroupRename);
    answer.setParameters({id});
    feed(answer, &asked);
    feed(groupEvent("EGM", id, micro(later)));
    QCOMPARE(unread(id), 0);
}

// Feeds one event of each member-related kind and checks the open page, the settings pane and the
// discussion's profile pane after it. The events build on each other, so their order matters: the
// administrator, owner and card checks all need u3, who joins first and is still there after
// others leave.
void TestGroupHandlers::eventsReachTheOpenPageAndPanes()
{
    const QString id = newGroup();
    const QString talk = newGroup(2);
    tab()->CreateChat(BaseNode::Group, id);
    GroupChatDialog *page = tab()->getGroupDialog(id);
    QVERIFY(page);
    GroupSettingWidget *settings = settingsOf(id);
    // In this list s1 is the id and s3 the name. The pane starts with Eve, while the page receives
    // no list, so the two hold different members from the start and each must apply an event to
    // what it has.
    settings->populate("<l><u s1=\"U7\" s3=\"Eve\"/></l>");
    DiscussionGroupProfileWidget *profile = DiscussionGroupProfileWidget::getDiscussionProfileWidgetById(*m_fixture->manager);
    profile->initDiscussion(talk);
    profile->populate("<l/>");

    feed(groupEvent("EUA", id, micro(later), {{"ssid1_userinfos", "u1;Ann|u3;Cid"}}));
    QCOMPARE(page->members().keys(), (QStringList{"u1", "u3"}));
    QCOMPARE(settings->memberNames(), (QStringList{"Eve", "Ann", "Cid"}));
    // U7 is known to the pane alone. The page must cope with the removal of someone it does not
    // hold, and the tip reads " quit group." with no name, since the directory has no name for
    // that id and the event gives none.
    feed(groupEvent("ERA", id, micro(later), {{"ssid1_userinfos", "u1|U7"}}));
    QCOMPARE(page->members().keys(), QStringList{"u3"});
    QCOMPARE(settings->memberNames(), QStringList{"Cid"});
    feed(groupEvent("NRO", id, "1", {{"users", "u3"}}));
    QVERIFY(page->admins().contains("u3"));
    feed(groupEvent("EGT", id, "u3"));
    QCOMPARE(page->ownerId(), QStringLiteral("u3"));
    feed(groupEvent("NNN", id, "u3", {}, "Captain"));
    QCOMPARE(page->members().value("u3"), QStringLiteral("Captain"));
    // groupEvent() writes "Team" as the name, so the parameters are replaced as a whole to carry
    // the new one. The acknowledgement properties set by it stay in the packet.
    Packet rename = groupEvent("EGM", id, micro(later));
    rename.setParameters({"EGM", id, "Renamed", micro(later)});
    feed(rename);
    QCOMPARE(page->title(), QStringLiteral("Renamed"));

    // Tips show on the page as read tip lines, in order.
    QStringList shown;
    for (const PageMessage &message : page->messages()) {
        QVERIFY(message.msgId.isEmpty());
        QCOMPARE(message.flags & 1, 1);
        shown << message.tip;
    }
    QCOMPARE(shown, (QStringList{"Ann join group.", "Cid join group.", "Ann quit group.", " quit group.",
                                 "Cid setAdmin", "The group has been transfered to Cid", "Group info updated"}));
    // The page is what the user sees: nothing counted, stored as seen.
    QCOMPARE(unread(id), 0);
    // State 4 marks what the user saw on arrival, in contrast to the 1 expected in events(), where
    // no page is open. It depends on the active window that init() sets up.
    QCOMPARE(count("SELECT COUNT(*) FROM vel_Msg_Group WHERE Group_ID = ? AND Msg_State = 4", {id}), shown.size());

    // The discussion's pane follows its own events only.
    feed(groupEvent("EUA", talk, micro(later), {{"ssid1_userinfos", "u1;Ann"}}));
    QCOMPARE(profile->memberNames(), QStringList{"Ann"});
    QCOMPARE(settings->memberNames(), QStringList{"Cid"});
    feed(groupEvent("ERA", talk, micro(later), {{"ssid1_userinfos", "u1"}}));
    QVERIFY(profile->memberNames().isEmpty());
}

// A server repeating "notice changed" makes one request for the notice while
// one is on its way, once more after its answer (or its loss) for changes
// meanwhile, and none for a group the user does not hold.
void TestGroupHandlers::repeatedNoticeChangesAskOnce()
{
    const QString id = newGroup();
    m_wire->clear();
    for (int i = 0; i < 50; ++i)
        feed(groupEvent("NNC", id, micro(later)));
    feed(groupEvent("NNC", "not-held", micro(later)));
    // Fifty events have led to one request, and the event for the group not held has led to none,
    // since the one request names id.
    QList<Packet> asked = m_wire->sent(Command::GroupNotice);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().parameterAt(0), id);

    Packet answer(Command::GroupNotice);
    answer.setParameters({id, "0"});
    // Through the routing table, the one way answers come.
    feed(answer, &asked.first());
    // The other 49 changes arrived while the first request was under way, so its answer may
    // already be outdated. They are made up for by one further request, not by 49.
    asked = m_wire->sent(Command::GroupNotice);
    QCOMPARE(asked.size(), 2);
    // Lost, with nothing new meanwhile: nothing more is asked.
    m_chat->requestFailed(&asked.last());
    QCOMPARE(m_wire->sent(Command::GroupNotice).size(), 2);
    // After the loss no request is open, so a new event must ask at once. Had the lost request
    // still counted as under way, the notice would not be asked for again.
    feed(groupEvent("NNC", id, micro(later)));
    QCOMPARE(m_wire->sent(Command::GroupNotice).size(), 3);
}

// The event itself opens the page. One line is expected on it and one in the history, so a tip
// that was both loaded from the history and added as new would be caught.
void TestGroupHandlers::joinedGroupOpensItsPage()
{
    const QString id = newGroup();
    QVERIFY(!tab()->getGroupDialog(id));
    feed(groupEvent("NUA", id, micro(later)));
    GroupChatDialog *page = tab()->getGroupDialog(id);
    QVERIFY(page);
    QCOMPARE(page->messages().size(), 1);
    QCOMPARE(page->messages().first().tip, QStringLiteral("You have to join group Team."));
    QCOMPARE(tips(id), QStringList{"You have to join group Team."});
}

void TestGroupHandlers::eventBurstSharesOneTransaction()
{
    DataManager *data = m_fixture->manager.get();
    // Ends a batch left by an earlier test. The second call does the same for what creating the
    // group wrote, so the batch seen open after the first event can only come from that event.
    data->commitWrites();
    const QString id = newGroup();
    data->commitWrites();
    QVERIFY(!data->isBatchOpen());
    feed(groupEvent("NNC", id, micro(later)));
    QVERIFY(data->isBatchOpen());
    feed(groupEvent("EUA", id, micro(later), {{"ssid1_userinfos", "u1;Ann|u2;Bob"}}));
    feed(groupEvent("EGM", id, micro(later)));
    QVERIFY(data->isBatchOpen());
    // The batch is not closed by feed() but later, once the event loop runs, so the three events
    // share it. The four tips are one for the notice, two for the joiners and one for the group
    // info.
    QTRY_VERIFY(!data->isBatchOpen());
    QCOMPARE(tips(id).size(), 4);
}

// A hostile server names thousands of members in one event, with the page and
// the settings pane of the group open. The work is counted: statements, model
// changes, edits of the page's view, conversation list updates.
void TestGroupHandlers::hostileMemberEventsStayBounded_data()
{
    // Both sizes are at or above the number of members a group can hold. The limits in the test
    // are multiples of that number and not of joiners, so the row with 100,000 has to manage with
    // the same work as the one with 5,000.
    QTest::addColumn<int>("joiners");
    QTest::newRow("5,000 join, then leave") << 5000;
    QTest::newRow("100,000 join, then leave") << 100000;
}

void TestGroupHandlers::hostileMemberEventsStayBounded()
{
    QFETCH(int, joiners);
    constexpr int Most = GroupEventHandler::MaxMembers;
    const QString id = newGroup();
    group(id)->setMemberCount(1, true, true);
    tab()->CreateChat(BaseNode::Group, id);
    GroupChatDialog *page = tab()->getGroupDialog(id);
    QVERIFY(page);
    GroupSettingWidget *settings = settingsOf(id);
    settings->populate("<l><u s1=\"U7\" s3=\"Eve\"/></l>");

    // The join event needs "id;name" entries, the leave event bare ids. Both lists have the same
    // order, so cutting each after the same number of entries keeps and then removes the same
    // people.
    QStringList entries;
    QStringList ids;
    entries.reserve(joiners);
    ids.reserve(joiners);
    for (int i = 0; i < joiners; ++i) {
        ids << QStringLiteral("H%1").arg(i);
        entries << QStringLiteral("H%1;Hostile %1").arg(i);
    }
    QAbstractItemModel *pageList = page->memberPanel()->listModel();
    QAbstractItemModel *paneTable = settings->members()->model();
    // The models are watched from before the event. A loop that inserted members one by one would
    // give the right final contents but thousands of signals, and this is what the counts below
    // catch.
    QSignalSpy pageInserts(pageList, &QAbstractItemModel::rowsInserted);
    QSignalSpy pageResets(pageList, &QAbstractItemModel::modelReset);
    QSignalSpy pageRemovals(pageList, &QAbstractItemModel::rowsRemoved);
    QSignalSpy paneInserts(paneTable, &QAbstractItemModel::rowsInserted);
    QSignalSpy paneResets(paneTable, &QAbstractItemModel::modelReset);
    QSignalSpy paneRemovals(paneTable, &QAbstractItemModel::rowsRemoved);
    QSignalSpy viewEdits(page->view()->document(), &QTextDocument::contentsChange);
    QSignalSpy listUpdates(recent()->model(), &QAbstractItemModel::dataChanged);
    StatementCount statements;
    // Without tracing the counter would stay at 0 and meet every upper limit below, so the test
    // would pass without having measured anything.
    QVERIFY(statements.isTracing());

    feed(groupEvent("EUA", id, micro(later), {{"ssid1_userinfos", entries.join('|')}}));
    // No group holds more: the rest of the list is not believed.
    QCOMPARE(page->members().size(), Most);
    // One more than the limit, because Eve was in the pane already; the member count likewise
    // started at 1.
    QCOMPARE(settings->members()->count(), 1 + Most);
    QCOMPARE(group(id)->memberCount(), 1 + Most);
    QCOMPARE(tips(id).size(), Most);
    QCOMPARE(tips(id).last(), QStringLiteral("Hostile %1 join group.").arg(Most - 1));
    // One insertion into each list, one edit of the page's view, a few
    // repaints of the conversation (the member count, the last tip) and a
    // few statements per member.
    QCOMPARE(pageInserts.count(), 1);
    QCOMPARE(paneInserts.count(), 1);
    QCOMPARE(viewEdits.count(), 1);
    QVERIFY(listUpdates.count() <= 3);
    QVERIFY2(statements.count() <= 6 * Most, qPrintable(QString::number(statements.count())));
    QVERIFY(page->messages().size() <= BaseChatWidget::MaxShownMessages);
    // The directory does not know the joiners, so their details may be asked for, but at most once
    // for each member accepted and not for the entries cut off.
    QVERIFY(m_wire->sent(Command::GetUserInfo).size() <= Most);

    // The statement counter and the signal spies keep adding up. The number is noted here so the
    // leave event can be measured alone; the spies below are compared with totals for both events
    // instead, for example two view edits.
    const int joinStatements = statements.count();
    feed(groupEvent("ERA", id, micro(later), {{"ssid1_userinfos", ids.join('|')}}));
    QVERIFY(page->members().isEmpty());
    QCOMPARE(settings->memberNames(), QStringList{"Eve"});
    QCOMPARE(group(id)->memberCount(), 1);
    QCOMPARE(tips(id).size(), 2 * Most);
    // Leaving in bulk must rebuild each list with one reset. Removing row by row would make the
    // views react thousands of times, so no single removal is allowed.
    QCOMPARE(pageResets.count(), 1);
    QCOMPARE(paneResets.count(), 1);
    QCOMPARE(pageRemovals.count() + paneRemovals.count(), 0);
    QCOMPARE(viewEdits.count(), 2);
    QVERIFY(listUpdates.count() <= 6);
    QVERIFY2(statements.count() - joinStatements <= 3 * Most, qPrintable(QString::number(statements.count())));
    QVERIFY(page->messages().size() <= 2 * BaseChatWidget::MaxShownMessages);
    QTRY_COMPARE(m_wire->sent(Command::GroupAcknowledge).size(), 2);
    // The page with its thousands of members is closed, so later tests do not carry it along.
    recent()->closeChat(RecentManager::Group, id);
}

// A thousand colleagues join a group whose page and settings pane are open.
// The directory's person table is read a few times for all of them, not once
// a member, and the pane reads a member's department and title only for the
// rows it draws.
void TestGroupHandlers::largeJoinReadsOnlyWhatIsDrawn()
{
    constexpr int Most = GroupEventHandler::MaxMembers;
    OrganizationManager *org = m_fixture->manager->organizationManager();
    // Puts J0000 alone into the directory, with a department. The other joiners are known just
    // from the event, so the end of the test has one person whose department can be compared.
    QVERIFY(org->populate("<r><ao><o s2=\"D9\" s3=\"Joiners\" s4=\"1\"><u s1=\"J0000\" s2=\"Jo\" s3=\"1\"/>"
                          "</o></ao></r>",
                          0));
    const QString id = newGroup();
    tab()->CreateChat(BaseNode::Group, id);
    GroupChatDialog *page = tab()->getGroupDialog(id);
    QVERIFY(page);
    GroupSettingWidget *settings = settingsOf(id);
    settings->populate("<l/>");
    settings->resize(640, 520);
    // The pane has to be visible with its member table in front, hence the click on the button
    // below; a hidden table draws nothing and would read no departments at all.
    settings->show();
    QVERIFY(QTest::qWaitForWindowExposed(settings));
    // A failed check leaves the function at once. The guard hides the pane and closes the page on
    // that way out too, so they do not disturb the tests that follow.
    const auto hide = qScopeGuard([&] {
        settings->hide();
        recent()->closeChat(RecentManager::Group, id);
    });
    QTest::mouseClick(settings->findChild<QPushButton *>(QStringLiteral("btn_member")), Qt::LeftButton);
    auto *table = settings->findChild<QTableView *>();
    QVERIFY(table && table->isVisible());

    QStringList entries;
    for (int i = 0; i < Most; ++i)
        entries << QStringLiteral("J%1;Joiner %1").arg(i, 4, 10, QLatin1Char('0'));
    StatementCount statements;
    QVERIFY(statements.isTracing());
    feed(groupEvent("EUA", id, micro(later), {{"ssid1_userinfos", entries.join('|')}}));
    QCOMPARE(page->members().size(), Most);
    QCOMPARE(settings->members()->count(), Most);
    // Taken before the table is drawn: up to here just the joining itself may have read anything.
    // The relation table holds the departments, and not one of them may have been read yet.
    const int personReads = statements.count("FROM vel_User WHERE");
    QVERIFY2(personReads <= 4, qPrintable(QString::number(personReads)));
    QCOMPARE(statements.count("FROM vel_User_Relation"), 0);

    // repaint() draws at once instead of posting an event, so the reads it causes are complete
    // when it returns. The extra row allows for one cut off at the lower edge: a viewport 310 high
    // with rows of 30 gives 10 + 1 = 11.
    table->viewport()->repaint();
    const int drawable = table->viewport()->height() / table->rowHeight(0) + 1;
    const int departmentReads = statements.count("FROM vel_User_Relation");
    QVERIFY2(departmentReads > 0 && departmentReads <= drawable,
             qPrintable(QStringLiteral("%1 of %2").arg(departmentReads).arg(drawable)));
    QVERIFY(statements.count("FROM vel_User WHERE") - personReads <= drawable);
    QTRY_COMPARE(m_wire->sent(Command::GroupAcknowledge).size(), 1);
    QVERIFY(settings->grab().save(screenshotFolder() + QStringLiteral("/groupsettingsjoiners.png")));

    // A row not drawn yet still tells its department when asked.
    const QModelIndexList first =
        settings->members()->model()->match(settings->members()->model()->index(0, 0), IdRole, "J0000");
    QCOMPARE(first.size(), 1);
    QCOMPARE(first.first().data(GroupListModelForTable::MemberDepartmentRole).toString(), QStringLiteral("Joiners"));
}

// A group's member list: one entry with a character XML cannot carry costs
// only its own text, or the entry when its id is touched, a list longer than
// any group is cut, each with one line in the log; the page's member panel
// and the open settings pane make their rows a few per turn.
void TestGroupHandlers::memberListKeepsWhatItCan_data()
{
    // In the hostile rows the bad entry comes in addition to the listed ones. If its card is bad
    // it is kept, giving listed + 1; if its id is bad it is left out, giving listed. The last row
    // lists three more than the limit and keeps the limit.
    QTest::addColumn<int>("listed");
    QTest::addColumn<QString>("touched"); // the attribute of the hostile entry; empty: none
    QTest::addColumn<int>("kept");
    QTest::addColumn<QString>("warning");
    QTest::newRow("one hostile card") << 3 * GroupMemberPanel::RowsPerTurn << "s3" << 3 * GroupMemberPanel::RowsPerTurn + 1
                                      << QStringLiteral("3 characters XML cannot carry replaced, 1 entries cleaned (the first: HBAD)");
    QTest::newRow("one hostile id") << 3 * GroupMemberPanel::RowsPerTurn << "s1" << 3 * GroupMemberPanel::RowsPerTurn
                                    << QStringLiteral("3 characters XML cannot carry replaced, 0 entries cleaned (the first: ), 1 left out");
    QTest::newRow("past the bound") << MemberList::MaxMembers + 3 << "" << MemberList::MaxMembers
                                    << QStringLiteral("member list cut");
}

void TestGroupHandlers::memberListKeepsWhatItCan()
{
    QFETCH(int, listed);
    QFETCH(QString, touched);
    QFETCH(int, kept);
    QFETCH(QString, warning);
    const bool hostile = !touched.isEmpty();
    const QString id = newGroup();
    tab()->CreateChat(BaseNode::Group, id);
    GroupChatDialog *page = tab()->getGroupDialog(id);
    QVERIFY(page);
    GroupSettingWidget *settings = settingsOf(id);

    // A zero byte, a control character and a reference to one, in a card.
    const QByteArray bad = QByteArray("Bad\x01na", 6) + '\0' + QByteArray("me&#1;");
    QByteArray body = "<l>";
    for (int i = 0; i < listed; ++i) {
        // The bad entry goes in second, with good ones on both sides, so a reader that stopped at
        // it or lost its neighbours would end with the wrong number.
        if (i == 1 && touched == QLatin1String("s3"))
            body += "<m s1=\"HBAD\" s3=\"" + bad + "\" n4=\"0\"/>";
        else if (i == 1 && touched == QLatin1String("s1"))
            body += "<m s1=\"" + bad + "\" s3=\"Bad\" n4=\"0\"/>";
        body += "<m s1=\"H" + QByteArray::number(i) + "\" s3=\"Member\" n4=\"0\"/>";
    }
    body += "</l>";
    Packet packet(Command::GroupMembers);
    packet.setParameters({id});
    packet.setBody(body);

    // The rows of both lists are added up, since the panel and the pane fill at the same time and
    // share the turns of the event loop. The take() after feed() also counts the rows made before
    // control returned.
    GroupMemberPanel *panel = page->memberPanel();
    const auto rows = [&] { return panel->listModel()->rowCount() + settings->members()->count(); };
    RowsPerTurn perTurn(rows);
    LoggedWarnings warnings;
    feed(packet);
    perTurn.take();
    // A member who leaves while the rows come does not come back with them.
    const QString leaver = QStringLiteral("H%1").arg(qMin(listed, MemberList::MaxMembers) - 1);
    if (!hostile) {
        // Waits for the middle of the filling, with some rows made and others pending in both
        // lists. Feeding the event earlier or later would test an ordinary removal. One member
        // fewer is expected afterwards.
        QTRY_VERIFY_WITH_TIMEOUT(rows() > 0, 30000);
        QVERIFY(panel->pendingMembers() > 0 && settings->members()->pendingRows() > 0);
        feed(groupEvent("ERA", id, micro(later), {{"ssid1_userinfos", leaver}}));
        --kept;
    }
    QTRY_COMPARE_WITH_TIMEOUT(rows(), 2 * kept, 30000);
    QTRY_VERIFY(panel->pendingMembers() == 0 && settings->members()->pendingRows() == 0);
    const int most = perTurn.most();

    QCOMPARE(panel->listModel()->rowCount(), kept);
    QCOMPARE(settings->members()->count(), kept);
    // In the hostile rows nobody leaves, so the last member must be present; in the row past the
    // bound the member has left and must be absent from both lists.
    QCOMPARE(panel->containsPerson(leaver), hostile);
    QCOMPARE(settings->members()->contains(leaver), hostile);
    QVERIFY2(most <= GroupMemberPanel::RowsPerTurn + GroupPaneMembers::RowsPerTurn, qPrintable(QString::number(most)));
    // Exactly one line however many characters were replaced, so a damaged list cannot flood the
    // log.
    QCOMPARE(warnings.containing(warning).size(), 1);
    // The card was Bad, a control character, na, a zero byte, me and a character reference. Each
    // of the three becomes one replacement character and the letters around them survive, which
    // matches the 3 in the expected warning.
    if (touched == QLatin1String("s3"))
        QCOMPARE(page->members().value(QStringLiteral("HBAD")), QStringLiteral("Bad\uFFFDna\uFFFDme\uFFFD"));
    // An id that names nobody makes no row.
    for (const QString &member : page->members().keys())
        QVERIFY2(!member.contains(QChar::ReplacementCharacter), qPrintable(member));
    // For the list past the bound this is an entry beyond the cut, which must not show up. In the
    // hostile rows it is the same member as leaver.
    const QString last = QStringLiteral("H%1").arg(listed - 1);
    QCOMPARE(panel->containsPerson(last), hostile);
    QCOMPARE(settings->members()->contains(last), hostile);
}

void TestGroupHandlers::eventsOfGroupsTheUserIsNotIn_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("third");
    QTest::addColumn<QVariantMap>("properties");
    QTest::addColumn<bool>("left"); // the user was in it, the conversation still shows it

    const QString at = micro(later);
    const QVariantMap joined{{"ssid1_userinfos", "u1;Ann"}};
    // Each kind is tried for an id that was never a group and for a group the user has left with
    // the page still open. The second is the harder case, because the conversation and its page
    // could still take the event.
    for (bool left : {false, true}) {
        const char *where = left ? "left" : "unknown";
        QTest::addRow("EUA, %s", where) << "EUA" << at << joined << left;
        QTest::addRow("ERA, %s", where) << "ERA" << at << QVariantMap{{"ssid1_userinfos", "u1"}} << left;
        QTest::addRow("EGF, %s", where) << "EGF" << at << QVariantMap{} << left;
        QTest::addRow("EGT, %s", where) << "EGT" << "u3" << QVariantMap{} << left;
        QTest::addRow("NRO, %s", where) << "NRO" << "1" << QVariantMap{{"users", "u3"}} << left;
        QTest::addRow("NNC, %s", where) << "NNC" << at << QVariantMap{} << left;
        QTest::addRow("EGM, %s", where) << "EGM" << at << QVariantMap{} << left;
    }
    QTest::addRow("NRA, unknown") << "NRA" << at << QVariantMap{} << false;
}

void TestGroupHandlers::eventsOfGroupsTheUserIsNotIn()
{
    QFETCH(QString, kind);
    QFETCH(QString, third);
    QFETCH(QVariantMap, properties);
    QFETCH(bool, left);

    QString id = QStringLiteral("NOSUCH%1").arg(++m_groups);
    if (left) {
        id = newGroup();
        tab()->CreateChat(BaseNode::Group, id);
        // The record stays available after the deletion, as the next check shows. Finding a record
        // is therefore not enough to conclude that the user belongs to the group, and the handlers
        // have to look further.
        m_fixture->manager->groupManager()->deleteGroup(id);
        QVERIFY(group(id));
    }
    // Taken after the page was opened, so an unchanged number means that the event did not create
    // a conversation for the group.
    const int listed = recent()->model()->rowCount();
    feed(groupEvent(kind, id, third, properties));

    QVERIFY(tips(id).isEmpty());
    QCOMPARE(recent()->model()->rowCount(), listed);
    if (left) {
        QVERIFY(tab()->getGroupDialog(id)->messages().isEmpty());
        QVERIFY(tab()->getGroupDialog(id)->members().isEmpty());
        recent()->closeChat(RecentManager::Group, id);
    }
    // Acknowledged all the same, so the server stops sending it.
    QTRY_COMPARE(m_wire->sent(Command::GroupAcknowledge).size(), 1);
}

// Names from the server may hold line breaks and direction controls. A break becomes one blank and
// a control disappears, so "Two", a break, "lines " and a control before "esrever" give "Two lines
// esrever". This is checked for the page title and for both member and group names in tips.
void TestGroupHandlers::groupNamesShowOnOneLine()
{
    const QString id = newGroup();
    tab()->CreateChat(BaseNode::Group, id);
    GroupChatDialog *page = tab()->getGroupDialog(id);
    Packet rename = groupEvent("EGM", id, micro(later));
    rename.setParameters({"EGM", id, QString::fromUtf8("Two\nlines \u202Eesrever"), micro(later)});
    feed(rename);
    QCOMPARE(page->title(), QStringLiteral("Two lines esrever"));
    feed(groupEvent("EUA", id, micro(later), {{"ssid1_userinfos", QString::fromUtf8("u1;Ann\n\u202Eevil")}}));
    QCOMPARE(tips(id).last(), QStringLiteral("Ann evil join group."));
    m_panel->resize(900, 640);
    QCoreApplication::processEvents();
    QVERIFY(page->window()->grab().save(screenshotFolder() + QStringLiteral("/groupnameoneline.png")));
    // Here a carriage return and a line feed together give a single blank, and the pair of
    // isolating controls vanishes. The tip uses the name from the event and not the one the group
    // had before.
    Packet disband = groupEvent("EGF", id, micro(later));
    disband.setParameters({"EGF", id, QString::fromUtf8("Old\r\n\u2067team\u2069"), micro(later)});
    feed(disband);
    QCOMPARE(tips(id).last(), QStringLiteral("Group Old team disband"));
    recent()->closeChat(RecentManager::Group, id);
}

// --- group messages --------------------------------------------------------------

void TestGroupHandlers::noticeFetchesAndAcknowledgesOnceStored()
{
    // The notice leads to a fetch that repeats the notice's id and date. The acknowledgement waits
    // until the answer is stored: once acknowledged, the server stops sending the message, so an
    // earlier one could lose it if the fetch failed.
    const QString id = newGroup();
    const QString msgId = ChatManager::newId();
    feed(groupNotice(id.toLower(), msgId, "u1"));
    const QList<Packet> fetches = m_wire->sent(Command::GroupFetch);
    QCOMPARE(fetches.size(), 1);
    QCOMPARE(fetches.first().parameters(), (QStringList{id, msgId, micro(base, 789)}));
    QVERIFY(m_wire->sent(Command::GroupAcknowledge).isEmpty());

    feed(groupAnswer(id.toLower(), msgId, "u1"));
    QCOMPARE(count("SELECT Msg_State FROM vel_Msg_Group WHERE Msg_ID = ?", {msgId}), 1);
    const QList<Packet> acks = m_wire->sent(Command::GroupAcknowledge);
    QCOMPARE(acks.size(), 1);
    QCOMPARE(acks.first().parameters(), (QStringList{id, "A" + msgId, "P" + msgId}));

    // Without an "ack" nothing is acknowledged.
    m_wire->clear();
    const QString second = ChatManager::newId();
    feed(groupNotice(id, second, "u1", false, false));
    feed(groupAnswer(id, second, "u1"));
    QCOMPARE(m_wire->sent(Command::GroupFetch).size(), 1);
    QVERIFY(m_wire->sent(Command::GroupAcknowledge).isEmpty());
}

// The expected states are 1 for an unread message, 4 for one seen on the open page and 0 for the
// user's own with the page closed. Own messages come from another device, have platform 1 and are
// not counted. The top type is 0 for a mention and 1 for a pinned message.
void TestGroupHandlers::answers_data()
{
    QTest::addColumn<bool>("own");
    QTest::addColumn<bool>("pageOpen");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("platform");
    QTest::addColumn<int>("unreadAdded");
    QTest::addColumn<int>("topType"); // -1: no top row

    const QString plain = "<VMF><Text>hi</Text></VMF>";
    const QString atMe = "<VMF><at>me;Me</at><Text>hi</Text></VMF>";
    const QString atOtherFirst = "<VMF><at>u5;Eve</at><at>me;Me</at></VMF>";
    // Deep enough to overflow the stack of a recursive reader; kept as the
    // line saying it was refused.
    const QString deep = "<VMF><at>me;Me</at><Text>" + QStringLiteral("<b>").repeated(60000)
        + QStringLiteral("</b>").repeated(60000) + "</Text></VMF>";
    m_refusedBodies = QStringList{deep};
    QTest::newRow("other, page closed") << false << false << 0 << plain << 1 << 0 << 1 << -1;
    QTest::newRow("other, page closed, mentions me") << false << false << 0 << atMe << 1 << 0 << 1 << 0;
    QTest::newRow("other, page closed, nested 60,000 levels") << false << false << 0 << deep << 1 << 0 << 1 << -1;
    // The user is named, but not in the first mention, so no top row is made. This is narrower
    // than hasAtMe(), which also accepts a later one and decides about alerts.
    QTest::newRow("other, first at names another") << false << false << 0 << atOtherFirst << 1 << 0 << 1 << -1;
    // The message is pinned and mentions the user as well; one top row results, and the pin
    // decides its type.
    QTest::newRow("other, pinned") << false << false << int(MessageFlag::Pinned) << atMe << 1 << 0 << 1 << 1;
    QTest::newRow("other, page open") << false << true << 0 << plain << 4 << 0 << 0 << -1;
    QTest::newRow("other, page open, pinned") << false << true << int(MessageFlag::Pinned) << plain << 4 << 0 << 0 << 1;
    QTest::newRow("other, page open, nested 60,000 levels") << false << true << 0 << deep << 4 << 0 << 0 << -1;
    QTest::newRow("own, page closed") << true << false << 0 << plain << 0 << 1 << 0 << -1;
    QTest::newRow("own, page open") << true << true << 0 << plain << 4 << 1 << 0 << -1;
}

void TestGroupHandlers::answers()
{
    QFETCH(bool, own);
    QFETCH(bool, pageOpen);
    QFETCH(int, flags);
    QFETCH(QString, body);
    QFETCH(int, state);
    QFETCH(int, platform);
    QFETCH(int, unreadAdded);
    QFETCH(int, topType);

    const QString id = newGroup();
    if (pageOpen) {
        tab()->CreateChat(BaseNode::Group, id);
        // Only an administrator's (or the owner's) pinned message shows.
        tab()->getGroupDialog(id)->populateModel("<l><u s1=\"u1\" n4=\"1\"/></l>");
    }
    const QString sender = own ? QStringLiteral("me") : QStringLiteral("u1");
    const QString msgId = ChatManager::newId();
    feed(groupNotice(id, msgId, sender));
    feed(groupAnswer(id, msgId, sender, flags, body));
    // The member list a pinned message asks for: u1 administers.
    feed(memberList(id, "<l><u s1=\"u1\" n4=\"1\"/></l>"));

    QCOMPARE(count("SELECT Msg_State FROM vel_Msg_Group WHERE Msg_ID = ?", {msgId}), state);
    QCOMPARE(count("SELECT PlatForm FROM vel_Msg_Group WHERE Msg_ID = ?", {msgId}), platform);
    QCOMPARE(queryValue("SELECT Msg_Sender FROM vel_Msg_Group WHERE Msg_ID = ?", {msgId}).toString(),
             own ? QStringLiteral("true") : QStringLiteral("false"));
    QCOMPARE(queryValue("SELECT Group_Name FROM vel_Msg_Group WHERE Msg_ID = ?", {msgId}).toString(), QStringLiteral("Team"));
    QCOMPARE(queryValue("SELECT Msg_Content FROM vel_Msg_Group WHERE Msg_ID = ?", {msgId}).toString(),
             m_refusedBodies.contains(body) ? QStringLiteral("<VMF><Cut refused=\"1\"/></VMF>") : body);
    QCOMPARE(unread(id), unreadAdded);
    // In the list, another person's message is introduced by the sender's name, the user's own by
    // the subject alone.
    QCOMPARE(listText(id), own ? "subject of " + msgId : "u1-name: subject of " + msgId);
    // Asks whether the row exists before looking at its type. Comparing the number alone would
    // confuse a missing row with the type 0 of a mention.
    QCOMPARE(queryValue("SELECT Type FROM vel_Group_Top WHERE Msg_ID = ?", {msgId}).isValid(), topType >= 0);
    if (topType >= 0) {
        QCOMPARE(count("SELECT Type FROM vel_Group_Top WHERE Msg_ID = ?", {msgId}), topType);
        // The content depends on the type: a pinned message keeps its subject, a mention keeps the
        // id of the person who wrote it.
        QCOMPARE(queryValue("SELECT Msg_Content FROM vel_Group_Top WHERE Msg_ID = ?", {msgId}).toString(),
                 topType == 1 ? "subject of " + msgId : sender);
    }

    const QList<Packet> receipts = m_wire->sent(Command::GroupMarkRead);
    // Seeing the message on the open page sends one receipt to the server, for own messages from
    // another device too. With the page closed nothing has been read, so nothing may be sent.
    QCOMPARE(receipts.size(), pageOpen ? 1 : 0);
    if (pageOpen) {
        QCOMPARE(receipts.first().parameterAt(0), id);
        QCOMPARE(receipts.first().parameterAt(1), msgId);
        QCOMPARE(receipts.first().property("senderid"), sender.toUtf8());
        GroupChatDialog *page = tab()->getGroupDialog(id);
        QCOMPARE(page->messages().size(), 1);
        const PageMessage &shown = page->messages().first();
        QCOMPARE(shown.msgId, msgId);
        // Own messages carry both bits on the page, those of others neither.
        QCOMPARE(shown.flags & 2, own ? 2 : 0);
        QCOMPARE(shown.flags & 4, own ? 4 : 0);
        QCOMPARE(page->topBars().size(), topType == 1 ? 1 : 0);
    }
}

void TestGroupHandlers::bodyIsReadWhole()
{
    // A zero byte inside the body used to cut it there, leaving XML that no
    // reader takes: the message was stored but never shown.
    const QString id = newGroup();
    tab()->CreateChat(BaseNode::Group, id);
    const QString msgId = ChatManager::newId();
    const QString body = QStringLiteral("<VMF><Text>a") + QChar(0) + QStringLiteral("b</Text></VMF>");
    feed(groupNotice(id, msgId, "u1"));
    feed(groupAnswer(id, msgId, "u1", 0, body));

    // The zero is replaced by one character and not dropped, so the letters on either side stay
    // apart. The page must show the same text that is stored.
    const QString stored = QStringLiteral("<VMF><Text>a") + QChar(0xFFFD) + QStringLiteral("b</Text></VMF>");
    QCOMPARE(queryValue("SELECT Msg_Content FROM vel_Msg_Group WHERE Msg_ID = ?", {msgId}).toString(), stored);
    GroupChatDialog *page = tab()->getGroupDialog(id);
    QCOMPARE(page->messages().size(), 1);
    QCOMPARE(page->messages().first().body, stored);
}

void TestGroupHandlers::hostileSubjectAndSenderAreCut()
{
    // A megabyte of subject and of sender name, with markup, a direction
    // control and a line break: stored and listed cut, on one line.
    const QString id = newGroup();
    const QString msgId = ChatManager::newId();
    // The awkward characters stand at the front, where they survive the cut; at the end they would
    // be cut off and their handling would go unseen.
    const QString huge = QStringLiteral("<b>s\u202Eubj</b>\nx") + QString(1 << 20, QLatin1Char('w'));
    feed(groupNotice(id, msgId, "u1"));
    Packet answer = groupAnswer(id, msgId, "u1");
    answer.addProperty("subject", huge);
    answer.addProperty("sendername", huge);
    feed(answer);
    QTRY_VERIFY(!queryValue("SELECT Msg_ID FROM vel_Msg_Group WHERE Msg_ID = ?", {msgId}).isNull());
    const QString subject = queryValue("SELECT Msg_Subject FROM vel_Msg_Group WHERE Msg_ID = ?", {msgId}).toString();
    // One less than the limit fits a text that is first cut to the limit and then loses its one
    // direction control. The line break turns into a blank and so does not change the length. The
    // markup is kept as plain characters.
    QCOMPARE(subject.size(), FieldBounds::Subject - 1);
    QVERIFY(subject.startsWith(QStringLiteral("<b>subj</b> x")));
    const QString sender = queryValue("SELECT Sender_Name FROM vel_Msg_Group WHERE Msg_ID = ?", {msgId}).toString();
    QVERIFY2(sender.size() <= FieldBounds::Name, qPrintable(QString::number(sender.size())));
    const BaseRecentNode *row = RecentModel::recentNode(recent()->getNode(RecentManager::Group, id));
    QVERIFY(row);
    QVERIFY2(row->lastText.size() <= FieldBounds::Subject && !row->lastText.contains(QChar(0x202E)),
             qPrintable(QString::number(row->lastText.size())));
}

void TestGroupHandlers::pinNeedsOwnerOrAdministrator_data()
{
    QTest::addColumn<bool>("pageOpen");
    QTest::addColumn<int>("groupKind");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("members"); // empty: no member list comes
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("kept");
    // An undecided pin waits for the next list that parses (here one naming
    // the sender administrator); a decided one stays decided.
    QTest::addColumn<bool>("keptAfterList");

    // The id of the administrator is in capitals here while the message names the sender "u1", so
    // the comparison has to ignore case. An n4 of 1 marks an administrator.
    const QString admin = "<l><u s1=\"U1\" n4=\"1\"/><u s1=\"u2\" n4=\"0\"/></l>";
    for (bool open : {false, true}) {
        const QByteArray where = open ? "page open, " : "page closed, ";
        // The owner is known from the group's own record, so the pin is accepted without asking
        // for a member list.
        QTest::newRow(where + "owner") << open << 0 << "u9" << "" << false << true << true;
        QTest::newRow(where + "administrator") << open << 0 << "u1" << admin << true << true << true;
        QTest::newRow(where + "plain member") << open << 0 << "u2" << admin << true << false << false;
        QTest::newRow(where + "not listed") << open << 0 << "u3" << admin << true << false << false;
        QTest::newRow(where + "no list yet") << open << 0 << "u1" << "" << true << false << true;
        // A list that cannot be read decides nothing. The pin stays undecided, as if no list had
        // come, and is accepted with the next readable one.
        QTest::newRow(where + "list does not parse") << open << 0 << "u1" << "<l><u" << true << false << true;
    }
    // In a group of kind 1 being listed as an administrator is not enough to pin; the row after it
    // shows that the owner still can.
    QTest::newRow("team, listed as administrator") << false << 1 << "u1" << admin << true << false << false;
    QTest::newRow("team owner") << false << 1 << "u9" << "" << false << true << true;
}

// Whether the group's page is open or not, a pinned message stays only when
// its sender is the owner or an administrator.
void TestGroupHandlers::pinNeedsOwnerOrAdministrator()
{
    QFETCH(bool, pageOpen);
    QFETCH(int, groupKind);
    QFETCH(QString, sender);
    QFETCH(QString, members);
    QFETCH(bool, asked);
    QFETCH(bool, kept);
    QFETCH(bool, keptAfterList);

    const QString id = newGroup(groupKind);
    if (pageOpen)
        tab()->CreateChat(BaseNode::Group, id);
    // Forgets what creating the group and opening the page may have sent, so that asked is about
    // the pinned message alone.
    m_wire->clear();
    const QString msgId = ChatManager::newId();
    feed(groupNotice(id, msgId, sender));
    feed(groupAnswer(id, msgId, sender, MessageFlag::Pinned));
    const QList<Packet> requests = m_wire->sent(Command::GroupMembers);
    QCOMPARE(!requests.isEmpty(), asked);
    if (asked)
        QCOMPARE(requests.last().parameterAt(0), id);
    if (!members.isEmpty())
        feed(memberList(id, members));

    // The message itself is always stored.
    QCOMPARE(count("SELECT COUNT(*) FROM vel_Msg_Group WHERE Msg_ID = ?", {msgId}), 1);
    QCOMPARE(count("SELECT COUNT(*) FROM vel_Group_Top WHERE Msg_ID = ? AND Type = 1", {msgId}), kept ? 1 : 0);
    if (pageOpen) {
        const QList<GroupChatDialog::TopBar> bars = tab()->getGroupDialog(id)->topBars();
        QCOMPARE(bars.size(), kept ? 1 : 0);
        if (kept)
            QCOMPARE(bars.first().msgId, msgId);
    }
    // Names the sender as administrator in each row. A plain member whose pin was already rejected
    // stays rejected, though the new list would now allow it, whereas the pin that had no usable
    // list until now appears.
    feed(memberList(id, "<l><u s1=\"" + sender + "\" n4=\"1\"/></l>"));
    QCOMPARE(count("SELECT COUNT(*) FROM vel_Group_Top WHERE Msg_ID = ?", {msgId}), keptAfterList ? 1 : 0);
}

void TestGroupHandlers::readElsewherePlaceholderIsFilled()
{
    const QString id = newGroup();
    tab()->CreateChat(BaseNode::Group, id);
    // A second conversation is opened on top, so the group's page exists but is not the one in
    // view. An ordinary message would then count as unread; this one must not, because it was read
    // on another device.
    tab()->CreateChat(BaseNode::Person, "someone");
    const QString msgId = ChatManager::newId();
    feed(groupNotice(id, msgId, "u1", true));
    // The notice alone already stores a row, without content and with state 0. The answer has to
    // fill this row; adding a second one would show the message twice.
    QCOMPARE(count("SELECT COUNT(*) FROM vel_Msg_Group WHERE Msg_ID = ? AND Msg_State = 0 AND Msg_Content = ''",
                   {msgId}),
             1);
    // With the sound switched on, the silence checked below is a result of the message being read
    // already and not of the settings.
    m_fixture->settings->setSoundMapData("NewMsg", SoundFile::builtIn("NewMsg"), true);
    feed(groupAnswer(id, msgId, "u1"));
    QCOMPARE(count("SELECT COUNT(*) FROM vel_Msg_Group WHERE Msg_ID = ?", {msgId}), 1);
    QCOMPARE(queryValue("SELECT Msg_Content FROM vel_Msg_Group WHERE Msg_ID = ?", {msgId}).toString(),
             QStringLiteral("<VMF><Text>hi</Text></VMF>"));
    QCOMPARE(tab()->getGroupDialog(id)->messages().size(), 1);
    QCOMPARE(unread(id), 0);
    QVERIFY(m_wire->sent(Command::GroupMarkRead).isEmpty());
    QVERIFY(m_sounds.isEmpty());
    QCOMPARE(m_wire->sent(Command::GroupAcknowledge).size(), 1);
}

void TestGroupHandlers::unknownGroupIsStoredUnderTheNoticeName()
{
    m_fixture->settings->setSoundMapData("NewMsg", "new.wav", true);
    const QString msgId = ChatManager::newId();
    // The notice brings the group's name, since the directory has none for this id. The id is
    // stored in capitals although it arrives in small letters.
    feed(groupNotice("g-new", msgId, "u1"));
    feed(groupAnswer("g-new", msgId, "u1"));
    QCOMPARE(queryValue("SELECT Group_Name FROM vel_Msg_Group WHERE Msg_ID = ? AND Group_ID = 'G-NEW'", {msgId})
                 .toString(),
             QStringLiteral("Notice name"));
    // Kept for the group list, but neither listed nor heard until it names the group.
    QVERIFY(!recent()->getNode(RecentManager::Group, "G-NEW"));
    QVERIFY(m_sounds.isEmpty());
    // The unknown id makes the client ask for the group list once. The message is acknowledged all
    // the same, because it is stored and does not have to be sent again.
    QCOMPARE(m_wire->sent(Command::GroupList).size(), 1);
    QCOMPARE(m_wire->sent(Command::GroupAcknowledge).size(), 1);

    // Pinned there: no owner to know it by, so not pinned, and no member
    // list asked for a group a server may have made up.
    const QString pinId = ChatManager::newId();
    feed(groupNotice("g-new", pinId, "u1"));
    feed(groupAnswer("g-new", pinId, "u1", MessageFlag::Pinned));
    QCOMPARE(count("SELECT COUNT(*) FROM vel_Msg_Group WHERE Msg_ID = ?", {pinId}), 1);
    QCOMPARE(count("SELECT COUNT(*) FROM vel_Group_Top WHERE Msg_ID = ?", {pinId}), 0);
    QVERIFY(m_wire->sent(Command::GroupMembers).isEmpty());
}

void TestGroupHandlers::heldMessagesAnnouncedOnceListed_data()
{
    QTest::addColumn<int>("messages");
    QTest::addColumn<bool>("muted");
    // The position of the message that mentions the user. With 0 it is the oldest of three: it
    // breaks through the mute although the toast then shows the newest message, which mentions
    // nobody.
    QTest::addColumn<int>("mentionAt"); // -1: none
    QTest::addColumn<bool>("heard");
    QTest::newRow("three") << 3 << false << -1 << true;
    QTest::newRow("a thousand times a user's") << 3000 << false << -1 << true;
    QTest::newRow("muted") << 3 << true << -1 << false;
    QTest::newRow("muted, an older one mentions me") << 3 << true << 0 << true;
}

// The group list lags behind the group's messages: two lists without the
// group, then one with it. The messages show then, with one sound and one
// toast for the newest.
void TestGroupHandlers::heldMessagesAnnouncedOnceListed()
{
    QFETCH(int, messages);
    QFETCH(bool, muted);
    QFETCH(int, mentionAt);
    QFETCH(bool, heard);
    m_fixture->settings->setRecvMsgTipShow(true);
    m_fixture->settings->setSoundMapData("NewMsg", SoundFile::builtIn("NewMsg"), true);
    // Sounds and toasts are wanted while the user is not looking at the window, so it is minimised
    // before the messages come.
    m_panel->showMinimized();
    QTRY_VERIFY(m_panel->isMinimized());

    const QString id = QStringLiteral("LATE%1").arg(++m_groups);
    QString last;
    for (int i = 0; i < messages; ++i) {
        last = ChatManager::newId();
        const QString body = i == mentionAt ? "<VMF><at>me;Me</at></VMF>" : "<VMF><Text>hi</Text></VMF>";
        feed(groupNotice(id, last, "u1"));
        feed(groupAnswer(id, last, "u1", 0, body));
    }
    QVERIFY(recent()->isHeld(id));
    // Two lists without the group must neither discard the held messages nor announce them.
    // Dropping them after the first would lose messages whose group is merely late.
    recent()->groupsListed();
    recent()->groupsListed();
    QVERIFY(!recent()->getNode(RecentManager::Group, id));
    QVERIFY(m_sounds.isEmpty());
    QVERIFY(!ShowNewMessageTipWidget::m_showW);

    m_fixture->manager->groupManager()->addGroup(id, "Late", micro(base), "u9", "site", "Nine", QString(), 0);
    // The mute has to be set before the next call, because the announcement happens inside it.
    group(id)->setShieldFlag(muted);
    recent()->groupsListed();
    QCOMPARE(unread(id), messages);
    QCOMPARE(listText(id), "u1-name: subject of " + last);
    // Comparing the whole list also limits the number: 3000 held messages still make a single
    // sound.
    QCOMPARE(m_sounds, heard ? QStringList{SoundFile::builtIn("NewMsg")} : QStringList());
    ShowNewMessageTipWidget *shown = ShowNewMessageTipWidget::m_showW;
    QCOMPARE(shown != nullptr, heard);
    if (shown) {
        QCOMPARE(shown->conversationId(), id);
        QCOMPARE(shown->messageId(), last);
    }
    // Announced once.
    recent()->groupsListed();
    QCOMPARE(m_sounds.size(), heard ? 1 : 0);
}

void TestGroupHandlers::pushedAgainAddsNothing()
{
    const QString id = newGroup();
    tab()->CreateChat(BaseNode::Group, id);
    // Puts another conversation in front, so the group's message stays unread and a second count
    // for it would be visible.
    tab()->CreateChat(BaseNode::Person, "someone");
    const QString msgId = ChatManager::newId();
    feed(groupNotice(id, msgId, "u1"));
    feed(groupAnswer(id, msgId, "u1"));
    // The notice again (its acknowledgement was lost) and a second answer.
    feed(groupNotice(id, msgId, "u1"));
    // An answer nobody asked for now, as the message is stored already. The repeated notice must
    // not fetch again, hence one fetch, but must be acknowledged again, hence two
    // acknowledgements; otherwise the server would keep repeating it.
    feed(groupAnswer(id, msgId, "u1"));
    QCOMPARE(count("SELECT COUNT(*) FROM vel_Msg_Group WHERE Msg_ID = ?", {msgId}), 1);
    QCOMPARE(tab()->getGroupDialog(id)->messages().size(), 1);
    QCOMPARE(unread(id), 1);
    QCOMPARE(m_wire->sent(Command::GroupFetch).size(), 1);
    QCOMPARE(m_wire->sent(Command::GroupAcknowledge).size(), 2);
}

void TestGroupHandlers::alerts_data()
{
    QTest::addColumn<bool>("own");
    QTest::addColumn<bool>("muted");
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("toast");
    QTest::addColumn<bool>("sound");

    const QString plain = "<VMF><Text>hi</Text></VMF>";
    // The mention of the user comes second. For alerts any mention among the top-level ones is
    // enough to override the mute, unlike the top row in answers(), which looks at the first.
    const QString secondAtMe = "<VMF><at>u5;Eve</at><at>me;Me</at></VMF>";
    QTest::newRow("other") << false << false << plain << true << true;
    QTest::newRow("muted") << false << true << plain << false << false;
    QTest::newRow("muted, mentions me second") << false << true << secondAtMe << true << true;
    QTest::newRow("own from another device") << true << false << plain << false << false;
}

void TestGroupHandlers::alerts()
{
    QFETCH(bool, own);
    QFETCH(bool, muted);
    QFETCH(QString, body);
    QFETCH(bool, toast);
    QFETCH(bool, sound);

    const QString id = newGroup();
    group(id)->setShieldFlag(muted);
    m_fixture->settings->setRecvMsgTipShow(true);
    m_fixture->settings->setSoundMapData("NewMsg", SoundFile::builtIn("NewMsg"), true);
    m_panel->showMinimized();
    QTRY_VERIFY(m_panel->isMinimized());
    const QString sender = own ? QStringLiteral("me") : QStringLiteral("u1");
    const QString msgId = ChatManager::newId();
    feed(groupNotice(id, msgId, sender));
    feed(groupAnswer(id, msgId, sender, 0, body));

    ShowNewMessageTipWidget *shown = ShowNewMessageTipWidget::m_showW;
    QCOMPARE(shown != nullptr, toast);
    if (shown) {
        QCOMPARE(int(shown->conversationType()), int(BaseNode::Group));
        QCOMPARE(shown->conversationId(), id);
        QCOMPARE(shown->titleText(), QStringLiteral("Team"));
        // The toast may break its text over lines, so line breaks are turned into blanks before
        // the beginning is compared.
        QVERIFY(shown->bodyText().replace('\n', ' ').startsWith("u1-name:subject of"));
        QCOMPARE(shown->messageId(), msgId);
    }
    QCOMPARE(m_sounds, sound ? QStringList{SoundFile::builtIn("NewMsg")} : QStringList());
    // A mute silences the toast and the sound but not the count: a muted message is unread like
    // any other.
    QCOMPARE(unread(id), own ? 0 : 1);
}

// A mention counts when it is a direct child of the root and the id before the semicolon equals
// the user's as a whole, so "me2" does not match "me". The text must also be well-formed: in the
// row that is not XML the mention is complete, yet it is ignored because the root is not closed.
void TestGroupHandlers::mentions_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("atMe");
    QTest::newRow("first") << "<VMF><at>me;Me</at></VMF>" << true;
    QTest::newRow("second") << "<VMF><at>u1;A</at><Text/><at>me;Me</at></VMF>" << true;
    QTest::newRow("another") << "<VMF><at>u1;A</at></VMF>" << false;
    QTest::newRow("nested is no child") << "<VMF><Text><at>me;Me</at></Text></VMF>" << false;
    QTest::newRow("prefix") << "<VMF><at>me2;Me</at></VMF>" << false;
    QTest::newRow("not XML") << "<VMF><at>me;Me</at>" << false;
    QTest::newRow("none") << "<VMF/>" << false;
}

void TestGroupHandlers::mentions()
{
    QFETCH(QString, body);
    QFETCH(bool, atMe);
    QCOMPARE(m_chat->hasAtMe(body), atMe);
}

// --- membership answers ------------------------------------------------------

void TestGroupHandlers::created_data()
{
    // Besides a refusal, the rows cover accepted answers with an unusable id: an empty one, and
    // the user's own id where a group's should be. Neither may open a conversation.
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("groupId");
    QTest::addColumn<bool>("selected");
    QTest::newRow("created") << false << "G77" << true;
    QTest::newRow("refused") << true << "G78" << false;
    QTest::newRow("no id") << false << "" << false;
    QTest::newRow("own id") << false << "me" << false;
}

void TestGroupHandlers::created()
{
    QFETCH(bool, refused);
    QFETCH(QString, groupId);
    QFETCH(bool, selected);
    QSignalSpy chats(m_chat.get(), &ChatManager::sgnSetChat);
    // Starts on another tab, so that the change to tab 1 after a successful creation can be seen.
    // The last line puts the panel back for the tests that follow.
    m_panel->setCurrentTab(2);
    Packet reply(Command::GroupCreate);
    reply.setParameters({"2", "Talk", groupId, micro(base)});
    reply.setErrorFlag(refused ? 1 : 0);
    feed(reply);
    QCOMPARE(chats.size(), selected ? 1 : 0);
    if (selected) {
        QCOMPARE(chats.first().at(0).toInt(), int(BaseNode::Group));
        QCOMPARE(chats.first().at(1).toString(), groupId);
        QCOMPARE(m_panel->currentTab(), 1);
    }
    m_panel->setCurrentTab(MainDialog::RecentTab);
}

// The answers carry just the group's id. Who was added or removed is read from the request they
// belong to, which is why feed() is given both packets. The counts go from 4 to 7 with three added
// and to 6 with one removed.
void TestGroupHandlers::membersAddedAndRemoved()
{
    const QString id = newGroup();
    const QString talk = newGroup(2);
    group(id)->setMemberCount(4, true, true);
    group(talk)->setMemberCount(4, true, true);
    tab()->CreateChat(BaseNode::Group, id);
    GroupSettingWidget *settings = settingsOf(id);
    settings->populate("<l/>");
    DiscussionGroupProfileWidget *profile = DiscussionGroupProfileWidget::getDiscussionProfileWidgetById(*m_fixture->manager);
    // The profile pane is pointed at the plain group on purpose. It must stay empty through that
    // group's answers, as they belong to the page and the settings pane.
    profile->initDiscussion(id);
    profile->populate("<l/>");

    Packet invite(Command::GroupInvite);
    invite.setParameters({id, "Team"});
    invite.addProperty("ssid1_userinfos", QStringLiteral("u1;Ann|u2;Bob|u3;Cid"));
    Packet added(Command::GroupInvite);
    added.setParameters({id});
    feed(added, &invite);
    QCOMPARE(group(id)->memberCount(), 7);
    QCOMPARE(tab()->getGroupDialog(id)->members().size(), 3);
    QCOMPARE(settings->memberNames(), (QStringList{"Ann", "Bob", "Cid"}));

    Packet remove(Command::GroupRemove);
    remove.setParameters({id, "Team"});
    remove.addProperty("ssid1_userinfos", QStringLiteral("u2"));
    Packet removed(Command::GroupRemove);
    removed.setParameters({id});
    feed(removed, &remove);
    QCOMPARE(group(id)->memberCount(), 6);
    QCOMPARE(tab()->getGroupDialog(id)->members().keys(), (QStringList{"u1", "u3"}));
    QCOMPARE(settings->memberNames(), (QStringList{"Ann", "Cid"}));

    // A discussion's answer goes to its profile pane, only when it shows that discussion.
    remove.setParameters({talk, "Talk"});
    removed.setParameters({talk});
    feed(removed, &remove);
    QCOMPARE(group(talk)->memberCount(), 3);
    QVERIFY(profile->memberNames().isEmpty());
    QCOMPARE(settings->memberNames(), (QStringList{"Ann", "Cid"}));
    // Answers change the lists and the counts but write no tips, so the history stays empty for
    // both groups.
    QCOMPARE(count("SELECT COUNT(*) FROM vel_Msg_Group WHERE Group_ID IN (?, ?)", {id, talk}), 0);
}

// Covers three answers that must leave the count at 4: a refusal whose first parameter is not the
// group's id, a refusal that does name the group, and an accepted removal without its request,
// which does not say who was removed.
void TestGroupHandlers::refusedMemberChangesChangeNothing()
{
    const QString id = newGroup();
    group(id)->setMemberCount(4, true, true);
    Packet invite(Command::GroupInvite);
    invite.setParameters({id, "Team"});
    invite.addProperty("ssid1_userinfos", QStringLiteral("u1;Ann"));
    Packet refused(Command::GroupInvite);
    refused.setParameters({"912"});
    refused.setErrorFlag(1);
    feed(refused, &invite);
    Packet refusedForGroup(Command::GroupInvite);
    refusedForGroup.setParameters({id});
    refusedForGroup.setErrorFlag(1);
    feed(refusedForGroup, &invite);
    Packet alone(Command::GroupRemove);
    alone.setParameters({id});
    feed(alone);
    QCOMPARE(group(id)->memberCount(), 4);
}

void TestGroupHandlers::sharedFile_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("known");
    QTest::addColumn<QString>("flag");
    QTest::addColumn<QString>("uploader");
    QTest::addColumn<bool>("tip");
    // The one combination that gives a tip: type "group", a known group, flag 0 and another person
    // as uploader. Each of the other rows changes exactly one of these, so it shows that this
    // condition alone is enough to prevent the tip.
    QTest::newRow("new file") << "group" << true << "0" << "u1" << true;
    QTest::newRow("another type") << "board" << true << "0" << "u1" << false;
    QTest::newRow("unknown group") << "group" << false << "0" << "u1" << false;
    QTest::newRow("flag set") << "group" << true << "1" << "u1" << false;
    QTest::newRow("uploaded by the user") << "group" << true << "0" << "me" << false;
}

void TestGroupHandlers::sharedFile()
{
    QFETCH(QString, type);
    QFETCH(bool, known);
    QFETCH(QString, flag);
    QFETCH(QString, uploader);
    QFETCH(bool, tip);
    const QString id = known ? newGroup() : QStringLiteral("G-UNKNOWN");
    Packet notice(Command::SharedFile);
    // The handler needs the type, the group, the flag, the uploader's id and the name, in this
    // order; the places marked "x" are fillers that must not affect the result. The name in the
    // tip is the last parameter.
    notice.setParameters({"x", type, id, "x", flag, "x", uploader, "Ann"});
    feed(notice);
    const QStringList expected = tip ? QStringList{"Ann upload new file,Please go to group sharing!"} : QStringList();
    QCOMPARE(tips(id), expected);
    if (tip) {
        QCOMPARE(unread(id), 1);
        QCOMPARE(listText(id), expected.first());
        QCOMPARE(count("SELECT Msg_State FROM vel_Msg_Group WHERE Group_ID = ?", {id}), 1);
    }
}

// --- group cards and typing ------------------------------------------------------

void TestGroupHandlers::cardAndTyping()
{
    const QString id = newGroup();
    Packet card(Command::GroupCard);
    card.setParameters({id, "u3", "Captain"});
    feed(card); // no page: nothing to change
    tab()->CreateChat(BaseNode::Group, id);
    GroupChatDialog *page = tab()->getGroupDialog(id);
    feed(card);
    // Not listed (yet): the name the view labels u3's messages with.
    QCOMPARE(page->nameMap().value("u3"), QStringLiteral("Captain"));
    // One tip although the card was fed twice: the first time no page was open, and nothing of it
    // may be kept and shown later.
    QCOMPARE(page->messages().size(), 1);
    QCOMPARE(page->messages().first().tip, QStringLiteral("Modify group card success"));

    tab()->CreateChat(BaseNode::Person, "u5");
    PersonChatDialog *person = tab()->getPersonDialog("u5");
    // The sender must have the form of an id followed by an at sign and more. An empty id, a
    // missing at sign and an empty text are each ignored, although two of them contain the id of
    // the open conversation.
    for (const char *chater : {"@u5", "u5", ""}) {
        Packet typing(Command::PeerTyping);
        typing.addProperty("chater", QString::fromLatin1(chater));
        feed(typing);
        QVERIFY2(!person->isPeerTyping(), chater);
    }
    Packet typing(Command::PeerTyping);
    // The id ends at the first at sign, so a further one does not matter and u5 is recognised.
    typing.addProperty("chater", QStringLiteral("u5@site@more"));
    feed(typing);
    QVERIFY(person->isPeerTyping());
    QCOMPARE(person->typingTimer()->interval(), PersonChatDialog::TypingMsecs);
}

// Provides the program's entry point for this test class. The include after it is needed because
// the class with Q_OBJECT is declared in a source file: without the generated code the program
// would not link.
VEL_PANEL_TEST_MAIN(TestGroupHandlers)
#include "tst_grouphandlers.moc"
