// Three accounts in one group on the loopback test server: the client under
// test ("demo", the owner) with its group page, and two scripted members
// ("demo2" and "clear"). The member panel's roles and order, the
// mention and pinned bars, and transfer and removal with the server's
// acceptance and refusal.
#include "Chat/chatatwidget.h"
#include "Chat/Engine/chatmanager.h"
#include "Chat/groupchatdialog.h"
#include "Chat/grouplistmodel.h"
#include "Chat/grouplistnode.h"
#include "Chat/groupmemberpanel.h"
#include "View/groupproxymodel.h"
#include "Data/appsettings.h"
#include "Data/basemodel.h"
#include "Data/datamanager.h"
#include "Data/persondata.h"
#include "Data/recentmanager.h"
#include "Data/groupdata.h"
#include "Tool/addmemberdlg.h"
#include "Group/Engine/groupmanager.h"
#include "Network/packet.h"
#include "Network/commonsocket.h"
#include "Text/styletextbrowser.h"
#include "Tool/qbasemessagebox.h"
#include "Workstation/maindialog.h"
#include "Workstation/tabwidget_recent.h"
#include "grouprelay.h"
#include "rawclient.h"
#include "support/apptestmain.h"
#include "support/conversationlogin.h"
#include "support/packetfields.h"
#include "support/queryvalue.h"
#include "support/runningapp.h"
#include "support/recenttab.h"
#include "testserver.h"

#include <QApplication>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

namespace {

const QString Me = QStringLiteral("U00001");
const QString Anna = QStringLiteral("U00002"); // demo2
const QString Clear = QStringLiteral("U00003"); // clear

tabWidget_Recent *tab()
{
    return recentTab();
}

int storedBars(const QString &groupId)
{
    return queryValue("SELECT COUNT(*) FROM vel_Group_Top WHERE Group_ID = ?", {groupId}).toInt();
}

// Counts the member lists (416) the client gets while it lives. Connected
// after the client's own handling: counted once the client has used the list.
struct MemberListCounter
{
    MemberListCounter()
    {
        QObject::connect(app()->socket(), &CommonSocket::getPacket, &context, [this](Packet *packet, Packet *) {
            if (packet->command() == commandNumber(Command::GroupMembers))
                ++lists;
        });
    }
    int lists = 0;
    QObject context;
};

} // namespace

class TestGroupMemberTraffic : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void mentionWhileClosedRaisesBarOnce();
    void mentionOnOpenPageRaisesBar();
    void rolesAndOrder();
    void pinnedOnlyFromOwnerOrAdministrator();
    void pinnedWhileClosed_data();
    void pinnedWhileClosed();
    void pinsWaitingTogetherAskOnce();
    void refusedTransferAndRemovalChangeNothing();
    void acceptedRemovalAndTransfer();
    void invitedNameGoesOutWhole();

private:
    // A scripted member takes the next group push of the command and acknowledges it.
    bool take(RawClient &peer, quint16 command, Packet *push = nullptr);
    QString peerSends(RawClient &peer, const QString &vmf, const QString &subject, int msgFlag);
    // The two halves of peerSends: the message goes out, then its acceptance is read.
    QString post(RawClient &peer, const QString &vmf, const QString &subject, int msgFlag);
    bool accepted(RawClient &peer, const QString &msgId);
    GroupChatDialog *page() const { return tab()->getGroupDialog(m_group); }
    GroupMemberPanel *panel() const { return page()->memberPanel(); }
    QStringList shownOrder() const;
    // Selects the member's row of the panel.
    bool select(const QString &userId);
    void askMemberList();

    TestServer m_server;
    RawClient m_anna;
    RawClient m_clear;
    QString m_group;
    QStringList m_boxes;
};

void TestGroupMemberTraffic::initTestCase()
{
    QBaseMessageBox::setAnswerHandler([this](QBaseMessageBox *box) {
        m_boxes << box->text();
        return int(QDialog::Accepted);
    });
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
    QVERIFY(logInToConversations(m_server));
    QVERIFY(tab());

    QVERIFY(m_anna.connectTo(m_server.messagingPort()));
    QVERIFY(m_anna.login(QStringLiteral("demo2"), QStringLiteral("demo123")));
    QVERIFY(m_clear.connectTo(m_server.messagingPort()));
    QVERIFY(m_clear.login(QStringLiteral("clear"), QStringLiteral("clear123")));

    QSignalSpy chats(app()->chatManager(), &ChatManager::sgnSetChat);
    app()->socket()->addGroupCreatePacket(0, "Trio", "", "", Anna + ";Anna Becker|" + Clear + ";陈静",
                                          m_server.company().siteId(), 3);
    QTRY_COMPARE(chats.count(), 1);
    m_group = chats.first().at(1).toString();
    QVERIFY(take(m_anna, 803));
    QVERIFY(take(m_clear, 803));
    QTRY_COMPARE(m_server.groups().pendingFor(Me), 0);
}

void TestGroupMemberTraffic::cleanupTestCase()
{
    QBaseMessageBox::setAnswerHandler({});
}

bool TestGroupMemberTraffic::take(RawClient &peer, quint16 command, Packet *push)
{
    Packet taken;
    if (!peer.readUntil(command, &taken))
        return false;
    peer.send(groupAck(taken));
    if (push)
        *push = taken;
    return true;
}

QString TestGroupMemberTraffic::peerSends(RawClient &peer, const QString &vmf, const QString &subject, int msgFlag)
{
    const QString msgId = post(peer, vmf, subject, msgFlag);
    return accepted(peer, msgId) ? msgId : QString();
}

QString TestGroupMemberTraffic::post(RawClient &peer, const QString &vmf, const QString &subject, int msgFlag)
{
    const QString msgId = VelApplication::createUuid();
    peer.send(groupMessage(m_group, msgId, subject, vmf.toUtf8(), msgFlag));
    return msgId;
}

bool TestGroupMemberTraffic::accepted(RawClient &peer, const QString &msgId)
{
    Packet ack;
    if (!peer.readUntil(Command::GroupSend, &ack) || ack.parameterAt(0) != msgId)
        return false;
    // The other scripted member takes its notice, so pushes never pile up.
    RawClient &other = &peer == &m_anna ? m_clear : m_anna;
    return take(other, 804);
}

QStringList TestGroupMemberTraffic::shownOrder() const
{
    QStringList ids;
    QAbstractItemModel *model = panel()->view()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        ids << model->index(row, 0).data(IdRole).toString();
    return ids;
}

bool TestGroupMemberTraffic::select(const QString &userId)
{
    QAbstractItemModel *model = panel()->view()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, 0).data(IdRole).toString() == userId) {
            panel()->view()->setCurrentIndex(model->index(row, 0));
            return true;
        }
    }
    return false;
}

void TestGroupMemberTraffic::askMemberList()
{
    const MemberListCounter counter;
    app()->socket()->addGroupListUserPacket(m_group);
    QTRY_VERIFY(counter.lists >= 1);
}

void TestGroupMemberTraffic::mentionWhileClosedRaisesBarOnce()
{
    // The group's conversation (and page) closed: the mention is stored for later.
    tab()->CreateChat(BaseNode::Person, Anna);
    app()->dataManager()->recentManager()->closeChat(RecentManager::Group, m_group);
    QTRY_VERIFY(!page());

    const QString body = QStringLiteral("<VMF><at>%1;Demo</at><Text>look here</Text></VMF>").arg(Me);
    const QString msgId = peerSends(m_clear, body, QStringLiteral("@Demo look here"), 0);
    QVERIFY(!msgId.isEmpty());
    QTRY_COMPARE(queryValue("SELECT Type FROM vel_Group_Top WHERE Msg_ID = ?", {msgId}).toString(),
                 QStringLiteral("0"));
    QTRY_COMPARE(m_server.groups().pendingFor(Me), 0);

    tab()->CreateChat(BaseNode::Group, m_group);
    QVERIFY(page());
    askMemberList();
    QTRY_COMPARE(page()->members().size(), 3);
    QCOMPARE(page()->bars().size(), 1);
    QCOMPARE(page()->bars().first()->msgId(), msgId);
    QVERIFY(!page()->bars().first()->isStickyTop());

    // Every later member list leaves the shown bar single.
    askMemberList();
    askMemberList();
    QCOMPARE(page()->bars().size(), 1);

    // Closing it forgets the stored row.
    emit page()->bars().first()->sgnclose();
    QVERIFY(page()->bars().isEmpty());
    QCOMPARE(storedBars(m_group), 0);
    askMemberList();
    QVERIFY(page()->bars().isEmpty());
}

void TestGroupMemberTraffic::mentionOnOpenPageRaisesBar()
{
    QVERIFY(page());
    QVERIFY(page()->bars().isEmpty());
    const QString body = QStringLiteral("<VMF><Text>hi </Text><at>%1;Demo</at></VMF>").arg(Me);
    const QString msgId = peerSends(m_anna, body, QStringLiteral("hi @Demo"), 0);
    QVERIFY(!msgId.isEmpty());
    QTRY_COMPARE(page()->bars().size(), 1);
    QCOMPARE(page()->bars().first()->msgId(), msgId);
    QVERIFY(!page()->bars().first()->isStickyTop());
    // Shown as it came: nothing stored to bring it back.
    QCOMPARE(storedBars(m_group), 0);
    emit page()->bars().first()->clicked();
    QVERIFY(page()->bars().isEmpty());

    // A mention of someone else raises none.
    const QString other = QStringLiteral("<VMF><at>%1;Chen</at><Text>yours</Text></VMF>").arg(Clear);
    const QString otherId = peerSends(m_anna, other, QStringLiteral("@Chen yours"), 0);
    QTRY_VERIFY(page()->view()->getPosByMsgid(otherId) >= 0);
    QVERIFY(page()->bars().isEmpty());
    QTRY_COMPARE(m_server.groups().pendingFor(Me), 0);
}

void TestGroupMemberTraffic::rolesAndOrder()
{
    QVERIFY(page());
    QCOMPARE(page()->ownerId(), Me);
    QCOMPARE(page()->ownRole(), 2);
    QCOMPARE(shownOrder().first(), Me);
    QCOMPARE(page()->members().value(Clear), QStringLiteral("陈静"));

    // The owner makes Anna an administrator through the menu; the server agrees.
    QVERIFY(select(Anna));
    std::unique_ptr<QMenu> menu(panel()->buildMemberMenu());
    QVERIFY(menu);
    QStringList entries;
    for (QAction *action : menu->actions())
        entries << action->text();
    QCOMPARE(entries, (QStringList{"Send message", "@ him", "View profile", "Transfer Group", "Set Administrator",
                                   "Remove member"}));
    menu->actions().at(4)->trigger();
    const Company::Group *group = m_server.company().group(m_group);
    QTRY_COMPARE(group->members.at(group->memberIndex(Anna)).role, 1);
    QVERIFY(page()->admins().contains(Anna));
    QVERIFY(take(m_anna, 803));
    QVERIFY(take(m_clear, 803));
    QTRY_COMPARE(m_server.groups().pendingFor(Me), 0);
    QVERIFY(page()->admins().contains(Anna));
    // Owner, administrator, member, whatever their presence.
    QCOMPARE(shownOrder(), (QStringList{Me, Anna, Clear}));
}

void TestGroupMemberTraffic::pinnedOnlyFromOwnerOrAdministrator()
{
    // Left open by the test before; a failure there must not crash this one.
    QVERIFY(page());
    QVERIFY(page()->admins().contains(Anna));
    // A plain member's pinned message is shown as a message, never as a bar.
    const QString fromClear = peerSends(m_clear, "<VMF><Text>mine now</Text></VMF>", "mine now", MessageFlag::Pinned);
    QVERIFY(!fromClear.isEmpty());
    QTRY_VERIFY(queryValue("SELECT Msg_ID FROM vel_Msg_Group WHERE Msg_ID = ?", {fromClear}).isValid());
    QVERIFY(page()->bars().isEmpty());
    QCOMPARE(storedBars(m_group), 0);

    const QString fromAnna = peerSends(m_anna, "<VMF><Text>read the rules</Text></VMF>", "read the rules", MessageFlag::Pinned);
    QVERIFY(!fromAnna.isEmpty());
    QTRY_COMPARE(page()->bars().size(), 1);
    QVERIFY(page()->bars().first()->isStickyTop());
    QCOMPARE(page()->bars().first()->text(), QStringLiteral("read the rules"));
    QCOMPARE(storedBars(m_group), 1);

    // A member list later neither repeats it nor brings the plain member's back.
    askMemberList();
    QCOMPARE(page()->bars().size(), 1);
    QTRY_COMPARE(m_server.groups().pendingFor(Me), 0);
}

void TestGroupMemberTraffic::pinnedWhileClosed_data()
{
    QTest::addColumn<bool>("administrator");
    QTest::newRow("plain member") << false;
    QTest::newRow("administrator") << true;
}

// The page closed, the client asks the member list to learn who pinned.
void TestGroupMemberTraffic::pinnedWhileClosed()
{
    QFETCH(bool, administrator);
    tab()->CreateChat(BaseNode::Person, Anna);
    app()->dataManager()->recentManager()->closeChat(RecentManager::Group, m_group);
    QTRY_VERIFY(!page());

    const MemberListCounter counter;
    RawClient &peer = administrator ? m_anna : m_clear;
    const QString msgId = peerSends(peer, "<VMF><Text>pinned while away</Text></VMF>", "pinned while away", MessageFlag::Pinned);
    QVERIFY(!msgId.isEmpty());
    QTRY_VERIFY(counter.lists >= 1);
    QTRY_COMPARE(m_server.groups().pendingFor(Me), 0);
    // Kept on top once the member list that names the sender is applied.
    QTRY_COMPARE(queryValue("SELECT COUNT(*) FROM vel_Group_Top WHERE Msg_ID = ?", {msgId}).toInt(),
                 administrator ? 1 : 0);

    tab()->CreateChat(BaseNode::Group, m_group);
    askMemberList();
    QStringList shown;
    for (const ChatAtWidget *bar : page()->bars())
        shown << bar->msgId();
    QCOMPARE(shown.contains(msgId), administrator);
}

// A pin that comes while the member list asked for is on its way waits for
// that list: one question decides them all.
void TestGroupMemberTraffic::pinsWaitingTogetherAskOnce()
{
    tab()->CreateChat(BaseNode::Person, Anna);
    app()->dataManager()->recentManager()->closeChat(RecentManager::Group, m_group);
    QTRY_VERIFY(!page());
    // The cases after this one work on the page.
    const auto reopen = qScopeGuard([this] {
        tab()->CreateChat(BaseNode::Group, m_group);
        askMemberList();
    });
    while (m_server.waitForCommand(Command::GroupMembers, 10)) {
    }

    const QString first = post(m_anna, "<VMF><Text>first rule</Text></VMF>", "first rule", MessageFlag::Pinned);
    const QString second = post(m_anna, "<VMF><Text>second rule</Text></VMF>", "second rule", MessageFlag::Pinned);
    QVERIFY(accepted(m_anna, first));
    QVERIFY(accepted(m_anna, second));
    // Both kept, in order: the later pin replaces the earlier.
    QTRY_COMPARE(queryValue("SELECT COUNT(*) FROM vel_Group_Top WHERE Msg_ID = ?", {second}).toInt(), 1);
    QCOMPARE(queryValue("SELECT COUNT(*) FROM vel_Group_Top WHERE Msg_ID = ?", {first}).toInt(), 0);
    QTRY_COMPARE(m_server.groups().pendingFor(Me), 0);
    QVERIFY(m_server.waitForCommand(Command::GroupMembers, 1000));
    QVERIFY(!m_server.waitForCommand(Command::GroupMembers, 200));
}

void TestGroupMemberTraffic::refusedTransferAndRemovalChangeNothing()
{
    // Behind the client's back the server hands the group to Anna: the
    // client still offers transfer and removal, and the server refuses both.
    m_server.company().group(m_group)->ownerId = Anna;
    m_boxes.clear();

    QVERIFY(select(Clear));
    panel()->onGiveGroup();
    QCOMPARE(m_boxes.size(), 1); // the confirmation
    QTRY_COMPARE(m_boxes.size(), 2);
    QCOMPARE(m_boxes.last(), CommonSocket::getErrorString(912));
    QCOMPARE(page()->ownerId(), Me);
    QCOMPARE(page()->ownRole(), 2);

    QVERIFY(select(Clear));
    panel()->onRemovePerson();
    QTRY_COMPARE(m_boxes.size(), 4);
    QCOMPARE(m_boxes.last(), CommonSocket::getErrorString(912));
    QVERIFY(page()->members().contains(Clear));

    // An administrator change shows at once and goes back when refused.
    QVERIFY(select(Clear));
    panel()->onSetAdmin();
    QCOMPARE(panel()->listModel()->member(Clear)->role(), 1);
    QTRY_COMPARE(m_boxes.size(), 5);
    QCOMPARE(m_boxes.last(), CommonSocket::getErrorString(912));
    QCOMPARE(panel()->listModel()->member(Clear)->role(), 0);
    m_server.company().group(m_group)->ownerId = Me;
}

void TestGroupMemberTraffic::acceptedRemovalAndTransfer()
{
    m_boxes.clear();
    QVERIFY(select(Clear));
    panel()->onRemovePerson();
    QCOMPARE(m_boxes, QStringList{"Are you sure you want to delete 陈静 from group?"});
    // Listed until the server has taken it.
    QVERIFY(page()->members().contains(Clear));
    QTRY_VERIFY(!page()->members().contains(Clear));
    QCOMPARE(m_boxes.size(), 1);
    QVERIFY(take(m_anna, 803));

    QVERIFY(select(Anna));
    panel()->onGiveGroup();
    QCOMPARE(page()->ownerId(), Me);
    QTRY_COMPARE(page()->ownerId(), Anna);
    QCOMPARE(app()->dataManager()->groupManager()->groupData(m_group)->ownerId(), Anna);
    QCOMPARE(panel()->listModel()->member(Anna)->role(), 2);
    QCOMPARE(panel()->listModel()->member(Me)->role(), 0);
    QCOMPARE(shownOrder().first(), Anna);
    QVERIFY(!panel()->addUsersButton()->isVisibleTo(panel()));
    QCOMPARE(m_boxes.size(), 2);
}

void TestGroupMemberTraffic::invitedNameGoesOutWhole()
{
    QString id;
    for (const QString &candidate : m_server.company().personIds()) {
        if (candidate != Me && candidate != Anna && candidate != Clear) {
            id = candidate;
            break;
        }
    }
    QVERIFY(!id.isEmpty());
    app()->dataManager()->getPersonData(id)->setName(QStringLiteral("A|b;c%1"));

    panel()->onInviteUsers();
    auto *picker = qobject_cast<addMemberDlg *>(QApplication::activeModalWidget());
    QVERIFY(picker);
    QVERIFY(picker->pick(QStringLiteral("Person@") + id));
    picker->accept();
    Packet invite;
    QVERIFY(m_server.waitForCommand(Command::GroupInvite, 5000, &invite));
    const QString entry = id + QStringLiteral(";A%7Cb%3Bc%251");
    QCOMPARE(prop(invite, "ssid1_userinfos"), entry);
    QCOMPARE(prop(invite, "ssid2_userinfos"), entry);
}

VEL_APP_TEST_MAIN(TestGroupMemberTraffic)
#include "tst_groupmembertraffic.moc"
