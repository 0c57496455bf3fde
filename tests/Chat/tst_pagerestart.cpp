// Chat pages that open by themselves at start-up, over three lifetimes of the
// application on one data folder: the group the user owns and wrote in last
// opens at the next login with the owner's header and tool bar buttons and
// the owner crowned at the head of the member list; a one-to-one page that
// opens at login offers no "Add to friend" for a contact. Both learn their
// owner and contacts only after the page was built.
//
// Each lifetime is a child process of this test in client mode (one
// application object a process); the test server lives in the parent.
#include "Chat/chatcomposer.h"
#include "Chat/Engine/chatmanager.h"
#include "Chat/groupchatdialog.h"
#include "Chat/groupmemberpanel.h"
#include "View/groupproxymodel.h"
#include "Chat/personchatdialog.h"
#include "Data/appsettings.h"
#include "Data/basemodel.h"
#include "Data/contactsmanager.h"
#include "Data/datamanager.h"
#include "Data/groupdata.h"
#include "Data/organizationmanager.h"
#include "Data/orgdepnode.h"
#include "Data/persondata.h"
#include "Group/Engine/groupmanager.h"
#include "Network/commonsocket.h"
#include "Network/memberrole.h"
#include "Text/inputtextbrowser.h"
#include "Tool/PersonInfoWidget/changeheadpicdialog.h"
#include "Tool/PersonInfoWidget/personalinfowidget.h"
#include "Tool/qbasemessagebox.h"
#include "Tool/userpixmapbutton.h"
#include "Tool/basetoolbutton.h"
#include "Workstation/maindialog.h"
#include "Workstation/tabwidget_recent.h"
#include "testserver.h"
#include "support/besidepanel.h"
#include "support/childclient.h"
#include "support/paintsettled.h"
#include "support/screenshots.h"
#include "support/testtime.h"
#include "support/settledclient.h"
#include "support/runningapp.h"
#include "support/recenttab.h"
#include "velapplication.h"
#include "Data/Store/userdatabase.h"

#include <QApplication>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

namespace {

const QString Anna = QStringLiteral("U00002"); // demo2, a contact of demo

// --- client mode -------------------------------------------------------------

using ChildClient::say;

int stateOf(const char *table, const QString &msgId)
{
    QSqlQuery query(UserDatabase::connection());
    query.prepare(QStringLiteral("SELECT Msg_State FROM %1 WHERE Msg_ID = ?").arg(QLatin1String(table)));
    query.addBindValue(msgId);
    return query.exec() && query.next() ? query.value(0).toInt() : -1;
}

// Types into the page and waits until the server has taken the message.
bool sendOn(BaseChatWidget *page, const char *table)
{
    page->composer()->input()->setPlainText(QStringLiteral("before the restart"));
    page->onSendMessageButtonClicked();
    const QString msgId = page->messages().last().msgId;
    return QTest::qWaitFor([table, msgId] { return stateOf(table, msgId) != int(ChatManager::Sending); }, 10000);
}

// "group": creates a group of the user and Anna and writes in it.
void makeGroup()
{
    QSignalSpy chats(app()->chatManager(), &ChatManager::sgnSetChat);
    app()->socket()->addGroupCreatePacket(0, QStringLiteral("Restart"), QString(), QString(),
                                          Anna + QStringLiteral(";Anna Becker"), app()->loginValues().siteId, 2);
    if (!QTest::qWaitFor([&chats] { return chats.count() > 0; }, 10000)) {
        say(QStringLiteral("timeout"));
        return;
    }
    const QString id = chats.first().at(1).toString();
    recentTab()->CreateChat(BaseNode::Group, id);
    GroupChatDialog *page = recentTab()->getGroupDialog(id);
    say(page && sendOn(page, "vel_Msg_Group") ? QStringLiteral("group ") + id : QStringLiteral("timeout"));
}

// "person <id>": writes to the person.
void writeTo(const QString &userId)
{
    recentTab()->CreateChat(BaseNode::Person, userId);
    PersonChatDialog *page = recentTab()->getPersonDialog(userId);
    say(page && sendOn(page, "vel_Msg") ? QStringLiteral("ok") : QStringLiteral("timeout"));
}

// "dump": the page on screen once its group's owner and members are in.
// Lines "page <kind> <id>", "addUsers <0|1>", "sticky <0|1>", "head <id> <role>",
// "addContact <0|1>".
void dump()
{
    tabWidget_Recent *tab = recentTab();
    const QStringList current = tab ? tab->getCurrentChatId().split(QLatin1Char('@')) : QStringList();
    if (current.size() < 2) {
        say(QStringLiteral("end"));
        return;
    }
    say(QStringLiteral("page %1 %2").arg(current.at(0), current.at(1)));
    if (GroupChatDialog *group = tab->getGroupDialog(current.at(1))) {
        GroupManager *groups = app()->dataManager()->groupManager();
        GroupMemberPanel *panel = group->memberPanel();
        // The group list and the member list, in whatever order they come.
        // The header buttons follow the user's role in the list, which may
        // come after the list: until they show what the role allows.
        const QString me = app()->loginValues().userId;
        (void)QTest::qWaitFor([groups, panel, group, me] {
            const GroupData *record = groups->groupData(group->chatId());
            const int role = panel->roleOf(me);
            return record && !record->ownerId().isEmpty() && panel->listProxy()->rowCount() > 1
                && !group->addUsersButton()->isHidden() == (role > int(MemberRole::Member))
                && !group->stickyButton()->isHidden() == (role == int(MemberRole::Owner));
        }, 10000);
        say(QStringLiteral("addUsers %1").arg(int(!group->addUsersButton()->isHidden())));
        say(QStringLiteral("sticky %1").arg(int(!group->stickyButton()->isHidden())));
        const QModelIndex head = panel->listProxy()->index(0, 0);
        say(QStringLiteral("head %1 %2").arg(head.data(IdRole).toString()).arg(head.data(MemberRoleRole).toInt()));
    } else if (PersonChatDialog *person = tab->getPersonDialog(current.at(1))) {
        say(QStringLiteral("addContact %1").arg(int(!person->addContactButton()->isHidden())));
    }
    say(QStringLiteral("end"));
}

// "panel <width> <height> <name>": the page on screen at that size with the
// member panel opened by its button; "panel ok", or what lies out of sight.
// Leaves a screenshot named after it and closes the panel again.
void showPanel(const QStringList &words)
{
    // The page of the group written in last opens by itself at a start.
    GroupChatDialog *group = nullptr;
    (void)QTest::qWaitFor([&group] {
        tabWidget_Recent *tab = recentTab();
        const QStringList current = tab ? tab->getCurrentChatId().split(QLatin1Char('@')) : QStringList();
        group = current.size() == 2 ? tab->getGroupDialog(current.at(1)) : nullptr;
        return group != nullptr;
    }, 10000);
    if (!group || words.size() != 4)
        return say(QStringLiteral("panel no group page"));
    MainDialog *main = app()->mainDialog();
    main->resize(QSize(words.at(1).toInt(), words.at(2).toInt()).expandedTo(main->minimumSize()));
    // The history of the page, then the panel.
    (void)QTest::qWaitFor([group] { return !group->messages().isEmpty() && group->isVisible(); }, 10000);
    QTest::mouseClick(group->membersButton(), Qt::LeftButton);
    const QStringList problems = group->memberOverlay()->isVisible() ? framesOutOfSight(group)
                                                                     : QStringList{QStringLiteral("no panel")};
    settlePaints(main);
    main->grab().save(screenshotFolder() + QStringLiteral("/grouppanel-%1.png").arg(words.at(3)));
    QTest::mouseClick(group->membersButton(), Qt::LeftButton);
    say(QStringLiteral("panel ") + (problems.isEmpty() ? QStringLiteral("ok") : problems.join(QStringLiteral("; "))));
}

// "picture": the user takes one of the offered pictures in the profile
// window, opened from the panel's picture, as a person does.
void takePicture()
{
    MainDialog *panel = app()->mainDialog();
    QTest::mouseClick(panel->avatarButton(), Qt::LeftButton);
    PersonalInfoWidget *window = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *found = qobject_cast<PersonalInfoWidget *>(widget))
            window = found;
    }
    auto *change = window ? window->findChild<QToolButton *>(QStringLiteral("btn_ChangHeadPic")) : nullptr;
    if (!change)
        return say(QStringLiteral("failed"));
    change->click();
    auto *dialog = window->findChild<ChangeHeadPicDialog *>();
    if (!dialog)
        return say(QStringLiteral("failed"));
    dialog->findChild<QToolButton *>(QStringLiteral("btn_girlPic"))->click();
    dialog->okButton()->click();
    const bool taken = QTest::qWaitFor([window] { return !window->findChild<ChangeHeadPicDialog *>(); }, 10000);
    say(taken ? QStringLiteral("taken") : QStringLiteral("timeout"));
}

// What the user's own bubbles show: the picture, the letter or nothing.
QString ownAvatarKind()
{
    const PersonData *record = app()->dataManager()->findPersonData(app()->loginValues().userId);
    if (!record)
        return QStringLiteral("none");
    return record->isLetterAvatar() || record->image().isNull() ? QStringLiteral("letter") : QStringLiteral("picture");
}

// Notes what the own bubbles show when a person page with the user's own
// messages first paints its messages.
class FirstPaint : public QObject
{
public:
    QString kind;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!kind.isEmpty() || event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        for (QWidget *widget = static_cast<QWidget *>(watched); widget; widget = widget->parentWidget()) {
            auto *page = qobject_cast<PersonChatDialog *>(widget);
            if (!page)
                continue;
            for (const PageMessage &message : page->messages()) {
                if (message.senderId == app()->loginValues().userId) {
                    kind = ownAvatarKind();
                    break;
                }
            }
            break;
        }
        return false;
    }
};

FirstPaint &firstPaint()
{
    static FirstPaint watcher;
    return watcher;
}

// "avatar": "avatar <first paint> <now>", each picture, letter or none.
void ownAvatar()
{
    (void)QTest::qWaitFor([] { return !firstPaint().kind.isEmpty(); }, 10000);
    say(QStringLiteral("avatar %1 %2").arg(firstPaint().kind, ownAvatarKind()));
}

int runClient(int argc, char **argv, quint16 port, const QString &account, const QString &password)
{
    VelApplication application(argc, argv);
    application.installEventFilter(&firstPaint());
    ChildClient::logIn(application, argc, port, account, password);
    const bool ready = SettledClient::waitUntilSettled();
    say(ready ? QStringLiteral("ready") : QStringLiteral("failed"));

    return ChildClient::serve(application, [](const QStringList &words) {
        if (words.first() == QLatin1String("dump"))
            dump();
        else if (words.first() == QLatin1String("group"))
            makeGroup();
        else if (words.first() == QLatin1String("person") && words.size() == 2)
            writeTo(words.at(1));
        else if (words.first() == QLatin1String("avatar"))
            ownAvatar();
        else if (words.first() == QLatin1String("picture"))
            takePicture();
        else if (words.first() == QLatin1String("panel"))
            showPanel(words);
    });
}

} // namespace

// --- test mode -----------------------------------------------------------------

class TestPageRestart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void pagesOpenedAtLoginKnowTheUsersRole();
    void ownBubblesShowThePictureAfterRestart();
    void ownLinesBesideTheMemberPanelAfterRestart();

private:
    bool start(const QString &home);

    TestServer m_server;
    ChildClient::Process m_client;
};

void TestPageRestart::initTestCase()
{
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
}

void TestPageRestart::cleanup()
{
    m_client.stop();
}

bool TestPageRestart::start(const QString &home)
{
    return m_client.start(home, m_server.messagingPort(), QStringLiteral("demo"), QStringLiteral("demo123"));
}

void TestPageRestart::pagesOpenedAtLoginKnowTheUsersRole()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString me = m_server.company().account(QStringLiteral("demo"))->userId;

    // First lifetime: the user makes a group and writes in it last.
    QVERIFY(start(home.path()));
    QStringList reply;
    QVERIFY(m_client.ask(QStringLiteral("group"), QStringLiteral("group "), &reply));
    const QString group = reply.last().section(QLatin1Char(' '), 1);
    QVERIFY(!group.isEmpty());
    QVERIFY(m_client.quit());

    // Second: the group's page opens by itself, owned.
    QVERIFY(start(home.path()));
    reply.clear();
    QVERIFY(m_client.ask(QStringLiteral("dump"), QStringLiteral("end"), &reply));
    QCOMPARE(reply, (QStringList{QStringLiteral("page Group ") + group, "addUsers 1", "sticky 1",
                                 QStringLiteral("head %1 %2").arg(me).arg(int(MemberRole::Owner)), "end"}));
    reply.clear();
    QVERIFY(m_client.ask(QStringLiteral("person ") + Anna, QStringLiteral("ok"), &reply));
    QVERIFY(m_client.quit());

    // Third: the contact's page opens by itself, without "Add to friend".
    QVERIFY(start(home.path()));
    reply.clear();
    QVERIFY(m_client.ask(QStringLiteral("dump"), QStringLiteral("end"), &reply));
    QCOMPARE(reply, (QStringList{QStringLiteral("page Person ") + Anna, "addContact 0", "end"}));
    QVERIFY(m_client.quit());
}

void TestPageRestart::ownBubblesShowThePictureAfterRestart()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    Company::Person *me = m_server.company().person(m_server.company().account(QStringLiteral("demo"))->userId);
    QVERIFY(me);
    auto noPicture = qScopeGuard([me] { me->avatarPath.clear(); });

    // First lifetime: the user writes to Anna, then takes a picture.
    QVERIFY(start(home.path()));
    QStringList reply;
    QVERIFY(m_client.ask(QStringLiteral("person ") + Anna, QStringLiteral("ok"), &reply));
    QVERIFY(m_client.ask(QStringLiteral("picture"), QStringLiteral("taken"), &reply));
    QTRY_VERIFY(!me->avatarPath.isEmpty());
    // Quit once the client has taken the server's answer, not just sent the picture.
    QTRY_VERIFY_WITH_TIMEOUT(m_client.ask(QStringLiteral("avatar"), QStringLiteral("avatar"), &reply)
                                 && reply.last().endsWith(QLatin1String(" picture")),
                             scaledMsecs(20000));
    QVERIFY(m_client.quit());

    // Second, on the same data: the user's bubbles show it from the start.
    QVERIFY(start(home.path()));
    reply.clear();
    QVERIFY(m_client.ask(QStringLiteral("avatar"), QStringLiteral("avatar"), &reply));
    QCOMPARE(reply.last(), QStringLiteral("avatar picture picture"));
    QVERIFY(m_client.quit());
}

// The user's own lines stand beside the open member panel, in the page where
// they were written and in the one that opens with them at the next start,
// in a large window and a small one.
void TestPageRestart::ownLinesBesideTheMemberPanelAfterRestart()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QStringList sizes{QStringLiteral("1600 1000"), QStringLiteral("800 600")};
    QStringList reply;
    for (const QString &lifetime : {QStringLiteral("before"), QStringLiteral("after")}) {
        QVERIFY(start(home.path()));
        if (lifetime == QLatin1String("before"))
            QVERIFY(m_client.ask(QStringLiteral("group"), QStringLiteral("group "), &reply));
        for (const QString &size : sizes) {
            const QString name = QString(size).replace(QLatin1Char(' '), QLatin1Char('x')) + QLatin1Char('-') + lifetime;
            reply.clear();
            QVERIFY(m_client.ask(QStringLiteral("panel %1 %2").arg(size, name), QStringLiteral("panel"), &reply));
            QCOMPARE(reply.last(), QStringLiteral("panel ok"));
        }
        QVERIFY(m_client.quit());
    }
}

VEL_CHILD_CLIENT_MAIN(TestPageRestart)

#include "tst_pagerestart.moc"
