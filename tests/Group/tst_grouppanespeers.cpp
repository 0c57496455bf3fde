// Two real clients on the loopback test server: the owner ("demo", this
// process) renames a group and changes its notice through the group
// settings pane; the member ("demo2", a child process of this test) sees
// both in its own pane and the new name on its group page.

#include "support/runningapp.h"
#include "Chat/groupchatdialog.h"
#include "Group/Engine/groupmanager.h"
#include "Group/groupsettingwidget.h"
#include "Tool/groupnamelineedit.h"
#include "Tool/groupnoticeedit.h"
#include "support/chatpeer.h"
#include "support/recenttab.h"
#include "testserver.h"

#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {

const QString Me = QStringLiteral("U00001");
const QString Anna = QStringLiteral("U00002"); // demo2

// "show <groupId>": the member's pane (shown once the group is known, then
// left to follow) and its group page, as lines "name", "notice", "title".
void runPaneCommand(const QStringList &words)
{
    if (words.value(0) != QLatin1String("show"))
        return ChatPeer::runCommand(words);
    const QString id = words.value(1);
    GroupSettingWidget *pane = GroupSettingWidget::getGroupSettingWidget(*runningApp()->dataManager());
    if (pane->currentGroupId() != id || !pane->isEnabled())
        pane->initCurrentGroupSettingWidget(id);
    if (pane->isEnabled() && !recentTab()->getGroupDialog(id))
        recentTab()->CreateChat(BaseNode::Group, id);
    GroupChatDialog *page = recentTab()->getGroupDialog(id);
    ChatPeer::say(QStringLiteral("name ") + pane->findChild<GroupNameLineedit *>(QStringLiteral("edit_name"))->text());
    ChatPeer::say(QStringLiteral("notice ")
                  + pane->findChild<GroupNoticeEdit *>(QStringLiteral("textEdit_notice"))->toPlainText());
    ChatPeer::say(QStringLiteral("title ") + (page ? page->title() : QString()));
    ChatPeer::say(QStringLiteral("end"));
}

} // namespace

class TestGroupPanesPeers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void memberFollowsTheOwnersEdits();

private:
    // The member's view once it shows the wanted name and notice.
    QStringList memberShows(const QString &name, const QString &notice);

    TestServer m_server;
    QTemporaryDir m_peerHome;
    ChatPeer::Process m_peer;
    QString m_group;
};

void TestGroupPanesPeers::initTestCase()
{
    QBaseMessageBox::setAnswerHandler([](QBaseMessageBox *) { return int(QDialog::Accepted); });
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
    for (const QString &id : m_server.company().groupsOf(Me)) {
        const Company::Group *group = m_server.company().group(id);
        if (group->kind == 0 && group->ownerId == Me && group->memberIndex(Anna) >= 0) {
            m_group = id;
            break;
        }
    }
    QVERIFY(!m_group.isEmpty());
    QVERIFY(logInToConversations(m_server));
    QVERIFY(m_peer.start(m_peerHome.path(), m_server.messagingPort(), QStringLiteral("demo2"),
                         QStringLiteral("demo123")));
}

void TestGroupPanesPeers::cleanupTestCase()
{
    QVERIFY(m_peer.quit());
    QBaseMessageBox::setAnswerHandler({});
}

QStringList TestGroupPanesPeers::memberShows(const QString &name, const QString &notice)
{
    QStringList answer;
    // The caller's checks say what was missing when this runs out.
    (void)QTest::qWaitFor([&] {
        answer.clear();
        m_peer.ask(QStringLiteral("show ") + m_group, &answer);
        return answer.contains(QStringLiteral("name ") + name) && answer.contains(QStringLiteral("notice ") + notice)
            && answer.contains(QStringLiteral("title ") + name);
    }, 30000);
    return answer;
}

void TestGroupPanesPeers::memberFollowsTheOwnersEdits()
{
    const Company::Group *group = m_server.company().group(m_group);
    const QString name = group->name;
    const QString notice = group->notice;
    // The member's pane shows the group as it was before anything changes.
    QStringList seen = memberShows(name, notice);
    QVERIFY2(seen.contains(QStringLiteral("title ") + name), qPrintable(seen.join('\n')));

    VelApplication *app = runningApp();
    QTRY_VERIFY(app->dataManager()->groupManager()->groupData(m_group));
    GroupSettingWidget *pane = GroupSettingWidget::getGroupSettingWidget(*app->dataManager());
    pane->initCurrentGroupSettingWidget(m_group);
    QVERIFY(pane->isOwner());

    const QString newName = QStringLiteral("Renamed by owner");
    pane->findChild<QToolButton *>(QStringLiteral("btn_editName"))->click();
    auto *field = pane->findChild<GroupNameLineedit *>(QStringLiteral("edit_name"));
    field->selectAll();
    QTest::keyClicks(field, newName);
    emit field->editingFinished();

    const QString newNotice = QStringLiteral("Notice from the owner");
    pane->findChild<QToolButton *>(QStringLiteral("btn_noticeEdit"))->click();
    auto *box = pane->findChild<GroupNoticeEdit *>(QStringLiteral("textEdit_notice"));
    box->setPlainText(newNotice);
    box->saveButton()->click();

    seen = memberShows(newName, newNotice);
    QVERIFY2(seen.contains(QStringLiteral("name ") + newName), qPrintable(seen.join('\n')));
    QVERIFY2(seen.contains(QStringLiteral("notice ") + newNotice), qPrintable(seen.join('\n')));
    QVERIFY2(seen.contains(QStringLiteral("title ") + newName), qPrintable(seen.join('\n')));
    // And the owner's own pane shows what the server took.
    QTRY_COMPARE(field->text(), newName);
    QCOMPARE(box->toPlainText(), newNotice);
}

VEL_PEER_MAIN(TestGroupPanesPeers, (void)0, runPaneCommand)
#include "tst_grouppanespeers.moc"
