// Faults the soak of faults and kills found, each on its own: what the
// server is told was received must already be in the file, a group's
// messages are listed even before its record came, and the list counts what
// is stored unread.
#include "support/runningapp.h"
#include "Chat/Engine/chatmanager.h"
#include "Data/baserecentnode.h"
#include "Data/conversationscreen.h"
#include "Data/datamanager.h"
#include "Data/groupdata.h"
#include "Data/groupnode.h"
#include "Data/recentmanager.h"
#include "Data/recentmodel.h"
#include "Group/Engine/groupmanager.h"
#include "Network/commonsocket.h"
#include "Network/messagestate.h"
#include "Workstation/maindialog.h"
#include "Workstation/tabwidget_recent.h"
#include "support/apptestmain.h"
#include "support/directoryfixture.h"
#include "support/packetfields.h"
#include "support/packetrecorder.h"
#include "support/queryvalue.h"
#include "support/recenttab.h"
#include "Data/Store/userdatabase.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QScopeGuard>
#include <QtTest>

#include <memory>

namespace {

const QDateTime base(QDate(2024, 3, 1), QTime(9, 0));

Packet groupNotice(const QString &groupId, const QString &msgId)
{
    Packet packet(Command::GroupMessageNotice);
    packet.setParameters({groupId, "Team", msgId, "u1", "x", "Ann", micro(base)});
    packet.addProperty("subject", "subject of " + msgId);
    packet.addProperty("msgtype", QStringLiteral("0"));
    packet.addProperty("ack", "A" + msgId);
    packet.addProperty("ackparam", "P" + msgId);
    return packet;
}

Packet groupAnswer(const QString &groupId, const QString &msgId)
{
    Packet packet(Command::GroupFetch);
    packet.setParameters({groupId, msgId});
    packet.addProperty("senddate", micro(base));
    packet.addProperty("senderid", QStringLiteral("u1"));
    packet.addProperty("sendername", QStringLiteral("Ann"));
    packet.addProperty("subject", "subject of " + msgId);
    packet.addProperty("msgflag", QStringLiteral("0"));
    packet.addProperty("msgtype", QStringLiteral("0"));
    packet.setBody("<VMF><Text>hi</Text></VMF>");
    return packet;
}

Packet groupEvent(const QString &kind, const QString &groupId, const QVariantMap &properties = {})
{
    Packet packet(Command::GroupEvent);
    packet.setParameters({kind, groupId, "Team", micro(base)});
    for (auto it = properties.constBegin(); it != properties.constEnd(); ++it)
        packet.addProperty(it.key(), it.value().toString());
    packet.addProperty("ack", "A-" + kind);
    packet.addProperty("ackparam", "P-" + kind);
    return packet;
}

// A push that changes stored rows, acknowledged with 604.
Packet push(int command, const QStringList &parameters, const QVariantMap &properties)
{
    Packet packet(command);
    packet.setParameters(parameters);
    for (auto it = properties.constBegin(); it != properties.constEnd(); ++it)
        packet.addProperty(it.key(), it.value().toString());
    packet.addProperty("ack", QStringLiteral("A-%1").arg(command));
    packet.addProperty("ackparam", QStringLiteral("P-%1").arg(command));
    return packet;
}

Packet personNotice(const QString &msgId, const QString &senderId)
{
    Packet packet(Command::MessageNotice);
    packet.setParameters({msgId, senderId, "site", "Sender", micro(base)});
    packet.addProperty("msgtype", QStringLiteral("0"));
    packet.addProperty("msgflag", QStringLiteral("0"));
    packet.addProperty("subject", "subject of " + msgId);
    packet.addProperty("ack", "A" + msgId);
    packet.addProperty("ackparam", "P" + msgId);
    return packet;
}

Packet personAnswer(const QString &msgId, const QString &senderId)
{
    Packet packet(Command::MessageFetch);
    packet.setParameters({msgId, senderId, "site", "Sender"});
    packet.addProperty("msgtype", QStringLiteral("0"));
    packet.addProperty("msgflag", QStringLiteral("0"));
    packet.addProperty("senddate", micro(base));
    packet.addProperty("subject", "subject of " + msgId);
    packet.addProperty("receive-users", QStringLiteral("me"));
    packet.setBody("<VMF><Text>hi</Text></VMF>");
    return packet;
}

// The person's page is on screen, or off it, from the moment the message's
// row is stored until the conversation is listed.
class ScreenTurningAtStore : public ConversationScreen
{
public:
    ScreenTurningAtStore(const QString &userId, const QString &msgId, bool onAfterStore)
        : m_userId(userId)
        , m_msgId(msgId)
        , m_onAfterStore(onAfterStore)
    {
    }

    bool isShown(Conversation::Kind kind, const QString &id) const override
    {
        if (kind != Conversation::Person || id != m_userId)
            return false;
        const bool stored = queryValue("SELECT COUNT(*) FROM vel_Msg WHERE Msg_ID = ?", {m_msgId}).toInt() > 0;
        return stored == m_onAfterStore;
    }

private:
    QString m_userId;
    QString m_msgId;
    bool m_onAfterStore;
};

} // namespace

class TestSoakFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void groupMessageIsInTheFileBeforeItsAcknowledgement_data();
    void groupMessageIsInTheFileBeforeItsAcknowledgement();
    void groupEventIsInTheFileBeforeItsAcknowledgement();
    void pushIsInTheFileBeforeItsAcknowledgement_data();
    void pushIsInTheFileBeforeItsAcknowledgement();
    void groupKnownOnlyFromItsMessagesIsListed();
    void pageTurningBetweenStoreAndListingKeepsTheCount_data();
    void pageTurningBetweenStoreAndListingKeepsTheCount();
    void groupMessageIsCountedAsStored_data();
    void groupMessageIsCountedAsStored();
    // Last: it starts the directory again.
    void unreadWithoutRowIsListedAtStart();

private:
    RecentManager *recent() const { return m_fixture->manager->recentManager(); }
    void feed(Packet packet) { m_chat->getPacket(&packet, nullptr); }
    // Group rows another connection sees (only what is committed) whose
    // column holds the value.
    int committedRows(const QString &column, const QString &value) const;
    // A count another connection sees.
    int committedCount(const QString &statement, const QVariantList &values) const;

    std::unique_ptr<DirectoryFixture> m_fixture;
    std::unique_ptr<ChatManager> m_chat;
    int m_groups = 0;
};

void TestSoakFaults::initTestCase()
{
    m_fixture.reset(new DirectoryFixture);
    m_chat = std::make_unique<ChatManager>(m_fixture->login, runningApp()->socket(), *m_fixture->manager);
    m_chat->setHost(runningApp()->chatManager()->host());
    QVERIFY(m_chat->openDatabase());
    recent()->readSettings();
    m_chat->setSoundPlayer([](const QString &) {});
    m_fixture->settings->setRecvMsgTipShow(false);
    m_fixture->settings->setSoundMap({});
}

int TestSoakFaults::committedRows(const QString &column, const QString &value) const
{
    return committedCount(QStringLiteral("SELECT COUNT(*) FROM vel_Msg_Group WHERE %1 = ?").arg(column), {value});
}

int TestSoakFaults::committedCount(const QString &statement, const QVariantList &values) const
{
    const QString file = UserDatabase::connection().databaseName();
    int rows = -1;
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        other.setDatabaseName(file);
        if (other.open()) {
            QSqlQuery query(other);
            query.prepare(statement);
            for (const QVariant &value : values)
                query.addBindValue(value);
            if (query.exec() && query.next())
                rows = query.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    return rows;
}

void TestSoakFaults::groupMessageIsInTheFileBeforeItsAcknowledgement_data()
{
    QTest::addColumn<bool>("pushedAgain");
    QTest::newRow("answer") << false;
    QTest::newRow("notice pushed again") << true;
}

// A client killed after acknowledging a group message that waited in the
// open write batch lost it for good: the server does not push it again.
void TestSoakFaults::groupMessageIsInTheFileBeforeItsAcknowledgement()
{
    QFETCH(bool, pushedAgain);
    const QString id = QStringLiteral("G%1").arg(++m_groups);
    m_fixture->manager->groupManager()->addGroup(id, "Team", micro(base), "u9", "site", "Nine", QString(), 0);
    m_fixture->manager->commitWrites();
    PacketRecorder wire(runningApp()->socket());
    const QString msgId = VelApplication::createUuid();

    feed(groupNotice(id, msgId));
    feed(groupAnswer(id, msgId));
    if (pushedAgain)
        feed(groupNotice(id, msgId));
    QCOMPARE(wire.sent(Command::GroupAcknowledge).size(), pushedAgain ? 2 : 1);
    QCOMPARE(committedRows("Msg_ID", msgId), 1);
}

// Group events were acknowledged while their tip lines waited in the open
// write batch: a client killed then lost them for good.
void TestSoakFaults::groupEventIsInTheFileBeforeItsAcknowledgement()
{
    const QString id = QStringLiteral("G%1").arg(++m_groups);
    m_fixture->manager->groupManager()->addGroup(id, "Team", micro(base), "u9", "site", "Nine", QString(), 0);
    m_fixture->manager->commitWrites();
    PacketRecorder wire(runningApp()->socket());

    // A burst: the bulletin and two members joining.
    feed(groupEvent("NNC", id));
    feed(groupEvent("EUA", id, {{"ssid1_userinfos", "u1;Ann|u2;Bob"}}));
    QTRY_COMPARE(wire.sent(Command::GroupAcknowledge).size(), 2);
    QCOMPARE(committedRows("Group_ID", id), 3);
}

void TestSoakFaults::pushIsInTheFileBeforeItsAcknowledgement_data()
{
    // %1 stands for the message id, %2 for the group id.
    QTest::addColumn<QString>("row"); // stored before the push
    QTest::addColumn<int>("command");
    QTest::addColumn<QStringList>("parameters");
    QTest::addColumn<QVariantMap>("properties");
    QTest::addColumn<QString>("check"); // the push's change, committed

    QTest::newRow("read receipt") << "own" << int(Command::ReadReceipt) << QStringList{"%1", "u5"} << QVariantMap{{"subject", "s"}}
                                  << "SELECT COUNT(*) FROM vel_Msg WHERE Msg_ID = ? AND Msg_State = 0";
    QTest::newRow("read on another device") << "received" << int(Command::ReadElsewhere) << QStringList{"%1", "1", "u5"} << QVariantMap()
                                            << "SELECT COUNT(*) FROM vel_Msg WHERE Msg_ID = ? AND Msg_State = 4";
    QTest::newRow("group read on another device")
        << "group" << int(Command::GroupReadElsewhere) << QStringList{"%2", "Team", "%1", "1"} << QVariantMap()
        << "SELECT COUNT(*) FROM vel_Msg_Group WHERE Msg_ID = ? AND Msg_State = 4";
    QTest::newRow("friend request") << "" << int(Command::Verification) << QStringList{"NIVU", "%1", "u7", "Seven", micro(base)}
                                    << QVariantMap{{"desc", "hello"}}
                                    << "SELECT COUNT(*) FROM vel_Msg_Verify WHERE Msg_ID = ?";
}

// Read states and verifications were acknowledged while their rows waited in
// the open write batch: a client killed then lost them for good.
void TestSoakFaults::pushIsInTheFileBeforeItsAcknowledgement()
{
    QFETCH(QString, row);
    QFETCH(int, command);
    QFETCH(QStringList, parameters);
    QFETCH(QVariantMap, properties);
    QFETCH(QString, check);
    const QString msgId = VelApplication::createUuid();
    const QString group = QStringLiteral("G%1").arg(++m_groups);
    if (row == QLatin1String("own") || row == QLatin1String("received"))
        m_chat->addLog({"u5", msgId, base, "<VMF/>", "s", row == QLatin1String("own"), ChatManager::Unread, 0,
                       QString(), QString(), 0, QString(), 0});
    else if (row == QLatin1String("group"))
        m_chat->addGroupLog(group, "Team", msgId, base, "<VMF/>", "s", false, ChatManager::Unread, "u1", "Ann", 0, 0,
                           0);
    m_fixture->manager->commitWrites();
    PacketRecorder wire(runningApp()->socket());

    parameters.replaceInStrings("%1", msgId).replaceInStrings("%2", group);
    feed(push(command, parameters, properties));
    QTRY_COMPARE(wire.sent(Command::MessageAcknowledge).size(), 1);
    QCOMPARE(committedCount(check, {msgId}), 1);
}

// Messages of a group whose record had not come yet (a login brings the
// waiting pushes before the group list) were stored but never listed, nor
// counted: they wait for the group list, and are listed once it names the
// group, under the list's name, never under the one the messages carry.
void TestSoakFaults::groupKnownOnlyFromItsMessagesIsListed()
{
    const QString id = QStringLiteral("G%1").arg(++m_groups);
    const QString msgId = VelApplication::createUuid();
    m_chat->addGroupLog(id, "Secret board", msgId, base, "<VMF/>", "s", false, ChatManager::Unread, "u1", "Ann", 0, 0,
                        0);
    QCOMPARE(recent()->updateItem(base, RecentManager::Group, msgId, id, "Ann: s", 1), 1);
    QVERIFY(!recent()->getNode(RecentManager::Group, id));

    Packet request(Command::GroupList);
    Packet list(Command::GroupList);
    list.setParameters({QStringLiteral("0")});
    list.setBody(QStringLiteral("<l><g s1=\"%1\" s2=\"Team\" s4=\"u9\" n3=\"0\"><s15/></g></l>").arg(id).toUtf8());
    m_fixture->manager->getPacket(&list, &request);
    QTRY_VERIFY(recent()->getNode(RecentManager::Group, id));
    auto *node = static_cast<GroupNode *>(recent()->getNode(RecentManager::Group, id));
    QCOMPARE(RecentModel::recentNode(node)->unreadCount, 1);
    QCOMPARE(node->groupData()->name(), QStringLiteral("Team"));
}

void TestSoakFaults::pageTurningBetweenStoreAndListingKeepsTheCount_data()
{
    QTest::addColumn<bool>("onAfterStore");
    QTest::newRow("page comes on screen") << true;
    QTest::newRow("page leaves the screen") << false;
}

// A page coming on screen between a message's store (unread) and its
// conversation's listing left it unread in the table but not counted; one
// leaving the screen then counted a message stored read.
void TestSoakFaults::pageTurningBetweenStoreAndListingKeepsTheCount()
{
    QFETCH(bool, onAfterStore);
    const QString person = QStringLiteral("u%1").arg(100 + int(onAfterStore));
    const QString msgId = VelApplication::createUuid();
    const ConversationScreen *previous = recent()->screen();
    ScreenTurningAtStore screen(person, msgId, onAfterStore);
    recent()->setScreen(&screen);
    const auto restore = qScopeGuard([this, previous] { recent()->setScreen(previous); });

    feed(personNotice(msgId, person));
    Packet request(Command::MessageFetch);
    request.setParameters({msgId, "0", micro(base)});
    Packet answer = personAnswer(msgId, person);
    m_chat->getPacket(&answer, &request);
    QTRY_VERIFY(!m_chat->isStoring());

    const int stored = queryValue("SELECT COUNT(*) FROM vel_Msg WHERE User_ID = ? AND Msg_State = ?",
                                  {person, int(MessageState::Unread)})
                           .toInt();
    BaseRecentNode *node = RecentModel::recentNode(recent()->getNode(RecentManager::Person, person));
    QVERIFY(node);
    QCOMPARE(node->unreadCount, stored);
    QCOMPARE(stored, 0);
}

void TestSoakFaults::groupMessageIsCountedAsStored_data()
{
    QTest::addColumn<int>("pages"); // 0 none, 1 the group's, 2 another's over it
    QTest::addColumn<int>("unread");
    QTest::newRow("page on screen") << 1 << 0;
    QTest::newRow("page open behind another") << 2 << 1;
    QTest::newRow("no page") << 0 << 1;
}

// A group's page open behind another page stored its messages read, yet the
// list counted them: the count never went down again.
void TestSoakFaults::groupMessageIsCountedAsStored()
{
    QFETCH(int, pages);
    QFETCH(int, unread);
    VelApplication *app = runningApp();
    app->showMainDialog();
    app->mainDialog()->setCurrentTab(MainDialog::RecentTab);
    QVERIFY(QTest::qWaitForWindowExposed(app->mainDialog()));
    // The tab is the screen of the application's list; the engine here asks
    // the fixture's.
    recent()->setScreen(app->dataManager()->recentManager()->screen());
    QVERIFY(recent()->screen());
    const auto noScreen = qScopeGuard([this] { recent()->setScreen(nullptr); });
    const auto closePages = qScopeGuard([this] {
        recent()->closeAllChat();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
    const QString id = QStringLiteral("G%1").arg(++m_groups);
    m_fixture->manager->groupManager()->addGroup(id, "Team", micro(base), "u9", "site", "Nine", QString(), 0);
    if (pages >= 1)
        recentTab()->CreateChat(BaseNode::Group, id);
    if (pages == 2)
        recentTab()->CreateChat(BaseNode::Person, QStringLiteral("u5"));
    PacketRecorder wire(app->socket());

    const QString msgId = VelApplication::createUuid();
    feed(groupNotice(id, msgId));
    feed(groupAnswer(id, msgId));

    const int stored = queryValue("SELECT COUNT(*) FROM vel_Msg_Group WHERE Group_ID = ? AND Msg_State = ?",
                                  {id, int(MessageState::Unread)})
                           .toInt();
    BaseRecentNode *node = RecentModel::recentNode(recent()->getNode(RecentManager::Group, id));
    QVERIFY(node);
    QCOMPARE(node->unreadCount, stored);
    QCOMPARE(stored, unread);
    // The sender hears it was read only when it was.
    QCOMPARE(wire.sent(Command::GroupMarkRead).size(), 1 - unread);
}

// A conversation's row is written after its first messages are committed:
// a client killed in between started again with those messages stored
// unread and its list without them.
void TestSoakFaults::unreadWithoutRowIsListedAtStart()
{
    const QString person = QStringLiteral("u77");
    const QString group = QStringLiteral("G%1").arg(++m_groups);
    // A group of the user's, as the last group list named it.
    m_fixture->manager->groupManager()->addGroup(group, "Team", micro(base), "u9", "site", "Nine", QString(), 0);
    QString newest;
    for (int i = 0; i < 3; ++i) {
        newest = VelApplication::createUuid();
        m_chat->addLog({person, newest, base.addSecs(i), "<VMF/>", "s", false, ChatManager::Unread, 0, QString(),
                       QString(), 0, QString(), 0});
        m_chat->addGroupLog(group, "Team", VelApplication::createUuid(), base.addSecs(i), "<VMF/>", "s", false,
                           ChatManager::Unread, "u1", "Ann", 0, 0, 0);
    }
    QVERIFY(!recent()->getNode(RecentManager::Person, person));
    m_fixture->manager->commitWrites();

    m_fixture->restart();
    recent()->readSettings();
    const struct
    {
        RecentManager::Type kind;
        QString id;
    } cases[] = {{RecentManager::Person, person}, {RecentManager::Group, group}};
    for (const auto &c : cases) {
        BaseRecentNode *node = RecentModel::recentNode(recent()->getNode(c.kind, c.id));
        QVERIFY2(node, qPrintable(c.id));
        QCOMPARE(node->unreadCount, 3);
        QCOMPARE(queryValue("SELECT COUNT(*) FROM vel_Recent_Contact WHERE User_ID = ?", {c.id}).toInt(), 1);
    }
    QCOMPARE(RecentModel::recentNode(recent()->getNode(RecentManager::Person, person))->msgId, newest);
}

VEL_APP_TEST_MAIN(TestSoakFaults)
#include "tst_soakfaults.moc"
