// What the user's own changes, the verification inbox and the history look
// like over two lifetimes of the application on one data folder: renaming
// one's own discussion leaves nothing unread, a friend request keeps the
// requester's department, and a history read back a page at a time shows one
// time divider above messages of the same minute.
//
// Each lifetime is a child process of this test in client mode (one
// application object a process); the test server lives in the parent.
#include "Chat/chatcomposer.h"
#include "Chat/Engine/chatmanager.h"
#include "Chat/Engine/verificationstore.h"
#include "Chat/personchatdialog.h"
#include "Chat/verifychatdialog.h"
#include "Data/baserecentnode.h"
#include "Data/contactsmanager.h"
#include "Data/datamanager.h"
#include "Data/persondata.h"
#include "Data/recentmanager.h"
#include "Data/recentmodel.h"
#include "Data/Store/userdatabase.h"
#include "Group/Engine/groupmanager.h"
#include "Network/commonsocket.h"
#include "Network/groupkind.h"
#include "Text/inputtextbrowser.h"
#include "Text/messageframeproperty.h"
#include "Text/styletextbrowser.h"
#include "Workstation/maindialog.h"
#include "Workstation/tabwidget_recent.h"
#include "rawclient.h"
#include "testserver.h"
#include "support/childclient.h"
#include "support/settledclient.h"
#include "support/recenttab.h"
#include "support/runningapp.h"

#include <QLabel>
#include <QListView>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextFrame>
#include <QtTest>

namespace {

const QString Anna = QStringLiteral("U00002");  // demo2
const QString Clear = QStringLiteral("U00003"); // clear, away all along
const QString TalkTip = QStringLiteral("Talk info updated");

// --- client mode -------------------------------------------------------------

using ChildClient::say;

int rows(const QString &sql, const QVariantList &values)
{
    QSqlQuery query(UserDatabase::connection());
    query.prepare(sql);
    for (const QVariant &value : values)
        query.addBindValue(value);
    return query.exec() && query.next() ? query.value(0).toInt() : -1;
}

// "talk": the user opens a discussion with Anna, turns to another chat, goes
// to the Groups tab and renames the discussion there; "talk <id>" once the
// rename came back.
void renameOwnTalk()
{
    QSignalSpy chats(app()->chatManager(), &ChatManager::sgnSetChat);
    app()->socket()->addGroupCreatePacket(GroupKind::Discussion, QStringLiteral("Plans"), QString(), QString(),
                                          Anna + QStringLiteral(";Anna Becker"), app()->loginValues().siteId, 2);
    if (!QTest::qWaitFor([&chats] { return chats.count() > 0; }, 10000))
        return say(QStringLiteral("timeout"));
    const QString id = chats.first().at(1).toString();
    // Another chat on screen, as when the user comes back to the list.
    QTest::qWait(0);
    recentTab()->CreateChat(BaseNode::Person, Clear);
    app()->mainDialog()->setCurrentTab(MainDialog::GroupTab);
    app()->socket()->addGroupModifyPacket(id, QStringLiteral("Plans for May"));
    const bool back = QTest::qWaitFor([id] {
        return rows("SELECT COUNT(*) FROM vel_Msg_Group WHERE Group_ID = ? AND Msg_Content = ?", {id, TalkTip}) > 0;
    }, 10000);
    app()->mainDialog()->setCurrentTab(MainDialog::RecentTab);
    say(back ? QStringLiteral("talk ") + id : QStringLiteral("timeout"));
}

// "unread <group>": "unread <count in the list> <tip rows stored unread>".
void unread(const QString &groupId)
{
    RecentManager *recent = app()->dataManager()->recentManager();
    (void)QTest::qWaitFor([recent, groupId] { return recent->getNode(RecentManager::Group, groupId) != nullptr; },
                          10000);
    BaseRecentNode *node = RecentModel::recentNode(recent->getNode(RecentManager::Group, groupId));
    say(QStringLiteral("unread %1 %2")
            .arg(node ? node->unreadCount : -1)
            .arg(rows("SELECT COUNT(*) FROM vel_Msg_Group WHERE Group_ID = ? AND Msg_ID = '' AND Msg_State = 1",
                      {groupId})));
}

// "burst <peer> <count>": that many messages, typed and sent one after the
// other within seconds; "sent" once the server took them all.
void burst(const QString &peer, int count)
{
    recentTab()->CreateChat(BaseNode::Person, peer);
    PersonChatDialog *page = recentTab()->getPersonDialog(peer);
    for (int i = 0; i < count; ++i) {
        page->composer()->input()->setPlainText(QStringLiteral("note %1").arg(i));
        page->onSendMessageButtonClicked();
    }
    const bool taken = QTest::qWaitFor([peer] {
        return rows("SELECT COUNT(*) FROM vel_Msg WHERE Receive_Id = ? AND Msg_State = ?",
                    {peer, int(ChatManager::Sending)}) == 0;
    }, 10000);
    say(taken ? QStringLiteral("sent") : QStringLiteral("timeout"));
}

// "dividers <peer>": the whole history read back a page at a time;
// "dividers <time dividers> <messages>".
void dividers(const QString &peer)
{
    recentTab()->CreateChat(BaseNode::Person, peer);
    PersonChatDialog *page = recentTab()->getPersonDialog(peer);
    while (page->hasMoreHistory())
        page->loadMore();
    int tips = 0;
    int messages = 0;
    for (QTextFrame *frame : page->view()->document()->rootFrame()->childFrames()) {
        const int side = frame->frameFormat().property(MsgSide).toInt();
        tips += side == SideTip ? 1 : 0;
        messages += side == SideOwn ? 1 : 0;
    }
    say(QStringLiteral("dividers %1 %2").arg(tips).arg(messages));
}

// "verify": the friend verification page; "dept <the department line of its
// newest entry>" once it shows one.
void verify()
{
    QLabel *department = nullptr;
    (void)QTest::qWaitFor([&department] {
        // The request may still be on its way.
        SettledClient::openInbox();
        VerifyChatDialog *page = recentTab()->getVerifyDialog(VerificationStore::friendKey());
        department = page && !page->boxes().isEmpty() ? page->boxes().first()->departmentLabel() : nullptr;
        return department && !department->text().isEmpty();
    }, 10000);
    say(QStringLiteral("dept ") + (department ? department->text() : QString()));
}

int runClient(int argc, char **argv, quint16 port, const QString &account, const QString &password)
{
    VelApplication application(argc, argv);
    ChildClient::logIn(application, argc, port, account, password);
    const bool ready = SettledClient::waitUntilSettled();
    say(ready ? QStringLiteral("ready") : QStringLiteral("failed"));

    return ChildClient::serve(application, [](const QStringList &words) {
        const QString command = words.first();
        if (command == QLatin1String("talk"))
            renameOwnTalk();
        else if (command == QLatin1String("unread"))
            unread(words.value(1));
        else if (command == QLatin1String("burst"))
            burst(words.value(1), words.value(2).toInt());
        else if (command == QLatin1String("dividers"))
            dividers(words.value(1));
        else if (command == QLatin1String("verify"))
            verify();
    });
}

} // namespace

// --- test mode -----------------------------------------------------------------

class TestEventRestart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void ownChangesInboxAndHistorySurviveRestart();

private:
    QString ask(const QString &line, const QString &answer)
    {
        QStringList reply;
        return m_client.ask(line, answer, &reply) ? reply.last() : QString();
    }

    TestServer m_server;
    ChildClient::Process m_client;
};

void TestEventRestart::initTestCase()
{
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
}

void TestEventRestart::cleanup()
{
    m_client.stop();
}

void TestEventRestart::ownChangesInboxAndHistorySurviveRestart()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const quint16 port = m_server.messagingPort();

    // First lifetime.
    QVERIFY(m_client.start(home.path(), port, QStringLiteral("demo"), QStringLiteral("demo123")));
    const QString talk = ask(QStringLiteral("talk"), QStringLiteral("talk")).section(QLatin1Char(' '), 1);
    QVERIFY(!talk.isEmpty());
    QCOMPARE(ask(QStringLiteral("unread ") + talk, QStringLiteral("unread")), QStringLiteral("unread 0 0"));
    // Fourteen messages: the newest page of history holds twelve.
    QCOMPARE(ask(QStringLiteral("burst %1 14").arg(Clear), QStringLiteral("sent")), QStringLiteral("sent"));
    QCOMPARE(ask(QStringLiteral("dividers ") + Clear, QStringLiteral("dividers")), QStringLiteral("dividers 1 14"));
    // Anna asks last, so the inbox heads the list at the next start.
    RawClient anna;
    QVERIFY(anna.connectTo(port) && anna.login(QStringLiteral("demo2"), QStringLiteral("demo123")));
    Packet invite(Command::FriendInvite);
    invite.setParameters({QStringLiteral("R-restart"), QStringLiteral("U00001"), QStringLiteral("0")});
    invite.addProperty(QStringLiteral("groupid"), QStringLiteral("CAT"));
    invite.addProperty(QStringLiteral("desc"), QStringLiteral("Anna from the office"));
    anna.send(invite);
    const QString department = ask(QStringLiteral("verify"), QStringLiteral("dept"));
    QVERIFY2(department.size() > 5, qPrintable(department));
    QVERIFY(m_client.quit());

    // Second, on the same data.
    QVERIFY(m_client.start(home.path(), port, QStringLiteral("demo"), QStringLiteral("demo123")));
    QCOMPARE(ask(QStringLiteral("verify"), QStringLiteral("dept")), department);
    QCOMPARE(ask(QStringLiteral("unread ") + talk, QStringLiteral("unread")), QStringLiteral("unread 0 0"));
    QCOMPARE(ask(QStringLiteral("dividers ") + Clear, QStringLiteral("dividers")), QStringLiteral("dividers 1 14"));
    QVERIFY(m_client.quit());
}

VEL_CHILD_CLIENT_MAIN(TestEventRestart)

#include "tst_eventrestart.moc"
