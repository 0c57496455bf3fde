// The groups tab of a client logged in to the test server: menus by kind
// and ownership, the actions and the packets they send, the detail panes,
// the message log address, and the pass-through proxy's row heights.

#include "Chat/Engine/chatmanager.h"
#include "Data/groupdata.h"
#include "Data/groupnode.h"
#include "Group/discussiongroupprofilewidget.h"
#include "Group/groupsettingwidget.h"
#include "Network/commonsocket.h"
#include "Network/groupkind.h"
#include "Network/loginvalues.h"
#include "Tool/gettextdialog.h"
#include "Tool/urlview.h"
#include "View/baseproxymodel.h"
#include "View/orgtreeview.h"
#include "Workstation/defaultpicwidget.h"
#include "Workstation/tabwidget_group.h"
#include "support/appsession.h"
#include "support/apptestmain.h"
#include "support/menuentries.h"
#include "support/screenshots.h"

#include <QMenu>
#include <QPushButton>
#include <QStandardItemModel>
#include <QUrlQuery>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {

// Searches depth first and returns null when nothing matches. An action's own text is compared
// before its submenu is entered, which is how "Receive with Alerts" is found inside the message
// setting entry.
QAction *entry(const QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
        if (action->menu()) {
            if (QAction *inner = entry(action->menu(), text))
                return inner;
        }
    }
    return nullptr;
}

} // namespace

// The cases share one login and one tab and run in the order they are declared. Most fetch a group
// by kind, turn it into a row with rowOf() and then either select that row or build its menu.
// Where ownership matters, the owner is changed in the local GroupData and put back afterwards.
// exitAsks() gives up groups, so the cases that need particular groups come before it.
class TestTabWidgetGroup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void menus_data();
    void menus();
    void alertEntryKeepsTheChosenSetting();
    void actionsActOnTheClickedGroup();
    void selectingShowsPaneAndAsksServer();
    void foldersAndDoubleClicks();
    void messageLog();
    // Leaves or disbands the groups it uses.
    void exitAsks_data();
    void exitAsks();
    void rowHeights_data();
    void rowHeights();
    void everyGroupRowShowsAPicture_data();
    void everyGroupRowShowsAPicture();

private:
    // A group of the kind from the registry; null when there is none.
    GroupData *groupOfKind(int kind, const GroupData *other = nullptr) const;
    // The index is one of the proxy, the model the view and the menu builder work with.
    QModelIndex rowOf(const GroupData *group) const;
    // Compared with a group's ownerId() to decide ownership; setting it as the owner makes the
    // menus offer the owner's entries.
    QString ownId() const { return AppSession::directory()->ownUserId(); }

    // Large enough for the demo account to be in a team as well.
    AppSession m_session{QDialog::Accepted, 400};
    tabWidget_Group *m_tab = nullptr;
    QWidget *m_detail = nullptr;
};

// The final check covers the cases below, which use the result of groupOfKind() without testing it
// for null. A second group of kind Group is checked where it is needed.
void TestTabWidgetGroup::initTestCase()
{
    QVERIFY(m_session.login());
    m_tab = new tabWidget_Group(*AppSession::app());
    m_detail = m_tab->createChild();
    m_tab->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_tab));
    QVERIFY(groupOfKind(GroupKind::Group) && groupOfKind(GroupKind::Team) && groupOfKind(GroupKind::Discussion));
}

// The handler is static and would outlive the test. The detail widget is deleted apart from the
// tab, as createChild() handed it out separately.
void TestTabWidgetGroup::cleanupTestCase()
{
    GetTextDialog::setAnswerHandler(nullptr);
    delete m_detail;
    delete m_tab;
}

// Takes the first match in the order of the registry. Passing a group already found as other gives
// a second one of the same kind.
GroupData *TestTabWidgetGroup::groupOfKind(int kind, const GroupData *other) const
{
    for (GroupData *group : AppSession::directory()->groupManager()->groupRegistry()) {
        if (group->kind() == kind && group != other)
            return group;
    }
    return nullptr;
}

// Goes from the group to its node, from the node to the index in the source model, and from there
// to the proxy's index. The result is a plain QModelIndex that may go stale when rows change, so
// it is fetched again for each use.
QModelIndex TestTabWidgetGroup::rowOf(const GroupData *group) const
{
    GroupManager *groups = AppSession::directory()->groupManager();
    const GroupNode *node = group->findNodeInModel(groups->model());
    // getIndexByNode() takes a pointer to a non-const node, while the lookup on a const group
    // gives a const one.
    return m_tab->proxy()->mapFromSource(groups->model()->getIndexByNode(const_cast<GroupNode *>(node)));
}

// Owners of teams and groups get "Rename group", "Modify group head" and "Disband group"; others
// get "Exit group" instead. A discussion has no group card, and even its owner is offered an exit
// rather than a way to disband it.
void TestTabWidgetGroup::menus_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("owner");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("own team") << int(GroupKind::Team) << true
                              << QStringList{"Send group message", "Modify group card", "Group msg setting",
                                             "Rename group", "Modify group head", "Message log", "-",
                                             "Disband group"};
    QTest::newRow("team of another") << int(GroupKind::Team) << false
                                     << QStringList{"Send group message", "Modify group card", "Group msg setting",
                                                    "Message log", "-", "Exit group"};
    QTest::newRow("own group") << int(GroupKind::Group) << true
                               << QStringList{"Send group message", "Modify group card", "Group msg setting",
                                              "Rename group", "Modify group head", "Message log", "-",
                                              "Disband group"};
    QTest::newRow("own discussion") << int(GroupKind::Discussion) << true
                                    << QStringList{"Send discussion message", "Discussion groupmsg setting",
                                                   "Modify theme", "Message log", "-", "Exit discuss group"};
}

void TestTabWidgetGroup::menus()
{
    QFETCH(int, kind);
    QFETCH(bool, owner);
    QFETCH(QStringList, expected);

    GroupData *group = groupOfKind(kind);
    const QString keptOwner = group->ownerId();
    // Ownership is set locally to suit the case, so any group of the kind will do. "U09999" stands
    // for someone other than the logged-in user.
    group->setOwnerId(owner ? ownId() : QStringLiteral("U09999"));
    QMenu *menu = m_tab->buildContextMenu(rowOf(group));
    QCOMPARE(menuEntries(menu), expected);
    // The two alert entries are in a submenu. It is reached through the parent of one of its
    // actions, so that its contents can be compared apart from the top level.
    const QMenu *alerts = entry(menu, QStringLiteral("Receive with Alerts"))->parentWidget()
        ? qobject_cast<QMenu *>(entry(menu, QStringLiteral("Receive with Alerts"))->parentWidget())
        : nullptr;
    QVERIFY(alerts);
    QCOMPARE(menuEntries(alerts), (QStringList{"Receive with Alerts", "Receive without Alerts"}));
    delete menu;
    // The registry's group is shared by all cases, so the real owner is put back once the menu has
    // been compared.
    group->setOwnerId(keptOwner);

    // A folder and an unknown group get a menu without entries.
    menu = m_tab->buildContextMenu(m_tab->proxy()->index(0, 0));
    QVERIFY(menu->actions().isEmpty());
    delete menu;
}

void TestTabWidgetGroup::alertEntryKeepsTheChosenSetting()
{
    GroupData *group = groupOfKind(GroupKind::Group);
    // Starts from a known setting, so that the checks below do not depend on what the server
    // delivered.
    group->updateShieldFlag(false);
    // Builds a new menu each time, so the check mark shows the setting as stored in the group at
    // that moment. The mark is read before the trigger, which may change it.
    auto choose = [&](const QString &text) {
        QMenu *menu = m_tab->buildContextMenu(rowOf(group));
        QAction *action = entry(menu, text);
        const bool checked = action->isChecked();
        action->trigger();
        delete menu;
        return checked;
    };
    QVERIFY(choose(QStringLiteral("Receive with Alerts")));
    QCOMPARE(group->shieldFlag(), false);
    QVERIFY(!choose(QStringLiteral("Receive without Alerts")));
    QCOMPARE(group->shieldFlag(), true);
    // Choosing the entry that is already checked must leave the flag at true. An entry that merely
    // toggled would switch the alerts back on here.
    QVERIFY(choose(QStringLiteral("Receive without Alerts")));
    QCOMPARE(group->shieldFlag(), true);
    QVERIFY(!choose(QStringLiteral("Receive with Alerts")));
    QCOMPARE(group->shieldFlag(), false);
}

// One group is selected and another one's menu is opened. Each packet and signal must name the
// clicked group; an action that used the current row would give the other id.
void TestTabWidgetGroup::actionsActOnTheClickedGroup()
{
    GroupData *current = groupOfKind(GroupKind::Group);
    GroupData *clicked = groupOfKind(GroupKind::Group, current);
    QVERIFY(clicked);
    m_tab->view()->setCurrentIndex(rowOf(current));
    QCOMPARE(m_tab->getCurrentGroupId(), current->id());

    GetTextDialog::setAnswerHandler([](GetTextDialog *dialog) {
        // The surplus spaces test the clean-up: "  Card  name " must reach the server as "Card
        // name".
        dialog->setText(QStringLiteral("  Card  name "));
        return int(QDialog::Accepted);
    });
    m_session.skipPackets(Command::GroupCard);
    QMenu *menu = m_tab->buildContextMenu(rowOf(clicked));
    entry(menu, QStringLiteral("Modify group card"))->trigger();
    delete menu;
    Packet request;
    QVERIFY(m_session.nextPacket(Command::GroupCard, &request));
    QCOMPARE(request.parameters(), (QStringList{clicked->id(), ownId(), QStringLiteral("Card name")}));

    // Renaming offers the current name, which cannot be confirmed unchanged.
    const QString keptOwner = clicked->ownerId();
    // The menu has "Rename group" only for the owner. Without this, entry() would return null.
    clicked->setOwnerId(ownId());
    QStringList seen;
    GetTextDialog::setAnswerHandler([&seen](GetTextDialog *dialog) {
        seen << dialog->windowTitle() << dialog->text() << QString::number(dialog->isAcceptable());
        dialog->setText(QStringLiteral("Renamed"));
        return int(QDialog::Accepted);
    });
    m_session.skipPackets(Command::GroupRename);
    menu = m_tab->buildContextMenu(rowOf(clicked));
    entry(menu, QStringLiteral("Rename group"))->trigger();
    delete menu;
    // The handler noted the title, the text offered and whether it could be confirmed before it
    // typed anything. "0" is false as a number: the current name counts as taken.
    QCOMPARE(seen, (QStringList{"Modify theme", clicked->name(), "0"}));
    QVERIFY(m_session.nextPacket(Command::GroupRename, &request));
    QCOMPARE(request.parameters(), (QStringList{clicked->id(), QStringLiteral("Renamed")}));
    clicked->setOwnerId(keptOwner);
    GetTextDialog::setAnswerHandler(nullptr);

    // "Send group message" opens the clicked group's conversation.
    QSignalSpy chats(AppSession::app()->chatManager(), &ChatManager::sgnSetChat);
    menu = m_tab->buildContextMenu(rowOf(clicked));
    entry(menu, QStringLiteral("Send group message"))->trigger();
    delete menu;
    QCOMPARE(chats.count(), 1);
    QCOMPARE(chats.at(0), (QVariantList{3, clicked->id()}));
}

// Only an owner disbanding sends GroupDelete. The creator of a discussion leaves it with
// GroupExit, like an ordinary member, though with a question of its own.
void TestTabWidgetGroup::exitAsks_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("owner");
    QTest::addColumn<QString>("question");
    QTest::addColumn<int>("command");

    QTest::newRow("member of a group") << int(GroupKind::Group) << false << "Sure to quit the group?" << int(Command::GroupExit);
    QTest::newRow("owner of a team") << int(GroupKind::Team) << true << "Sure to disband the group?" << int(Command::GroupDelete);
    QTest::newRow("creator of a discussion") << int(GroupKind::Discussion) << true << "Sure to quit the talk?" << int(Command::GroupExit);
}

void TestTabWidgetGroup::exitAsks()
{
    QFETCH(int, kind);
    QFETCH(bool, owner);
    QFETCH(QString, question);
    QFETCH(int, command);

    GroupData *group = groupOfKind(kind);
    const QString keptOwner = group->ownerId();
    group->setOwnerId(owner ? ownId() : QStringLiteral("U09999"));
    // The same distinction as in the menus: the kind is looked at first, and ownership matters
    // only for groups and teams.
    const QString exitText = kind == GroupKind::Discussion ? QStringLiteral("Exit discuss group")
                                       : (owner ? QStringLiteral("Disband group") : QStringLiteral("Exit group"));
    // Cleared so that the comparison below sees only this action's question. The session was
    // created with Accepted as its answer, so the action goes on to send its packet.
    m_session.boxes.clear();
    m_session.skipPackets(quint16(command));
    QMenu *menu = m_tab->buildContextMenu(rowOf(group));
    entry(menu, exitText)->trigger();
    delete menu;
    QCOMPARE(m_session.boxes, QStringList{question});
    Packet request;
    QVERIFY(m_session.nextPacket(quint16(command), &request));
    QCOMPARE(request.parameters(), (QStringList{group->id(), group->name()}));
    group->setOwnerId(keptOwner);
}

// Follows the detail pane from a team to a discussion and on to a folder. Each kind has its own
// pane and its own set of requests.
void TestTabWidgetGroup::selectingShowsPaneAndAsksServer()
{
    QStackedWidget *detail = m_tab->detailPane();
    const GroupData *team = groupOfKind(GroupKind::Team);
    // Earlier cases have selected groups too, so requests from those selections are skipped before
    // the row changes.
    m_session.skipPackets(Command::GroupNotice);
    m_session.skipPackets(Command::GroupInfo);
    m_tab->view()->setCurrentIndex(rowOf(team));
    QVERIFY(m_session.nextPacketFor(Command::GroupNotice, team->id()));
    QVERIFY(m_session.nextPacketFor(Command::GroupInfo, team->id()));
    QCOMPARE(detail->currentWidget(), GroupSettingWidget::getGroupSettingWidget());
    QCOMPARE(GroupSettingWidget::getGroupSettingWidget()->currentGroupId(), team->id());
    // The member list arrives later and fills the pane.
    GroupSettingWidget::getGroupSettingWidget()->populate(
        QStringLiteral("<l><m s1=\"u1\" s3=\"Card\"/><m s1=\"u2\" s3=\"Two\"/></l>"));
    QCOMPARE(GroupSettingWidget::getGroupSettingWidget()->memberNames(), (QStringList{"Card", "Two"}));

    const GroupData *discussion = groupOfKind(GroupKind::Discussion);
    m_session.skipPackets(Command::GroupNotice);
    m_tab->view()->setCurrentIndex(rowOf(discussion));
    QVERIFY(m_session.nextPacketFor(Command::GroupInfo, discussion->id()));
    QVERIFY(m_session.nextPacketFor(Command::GroupMembers, discussion->id()));
    // A discussion asks for its information and its members but for no notice. The wait is short
    // because nothing should come.
    QVERIFY(!m_session.nextPacketFor(Command::GroupNotice, discussion->id(), nullptr, 300));
    QCOMPARE(detail->currentWidget(), DiscussionGroupProfileWidget::getDiscussionProfileWidgetById());

    // "Start session" on either pane opens the shown group's conversation,
    // once however often the tab showed the pane.
    m_tab->view()->setCurrentIndex(rowOf(team));
    QSignalSpy chats(AppSession::app()->chatManager(), &ChatManager::sgnSetChat);
    // The discussion's pane is hidden at this point but keeps the discussion it last showed.
    // click() works on a hidden button as long as it is enabled.
    for (QWidget *pane : {static_cast<QWidget *>(GroupSettingWidget::getGroupSettingWidget()),
                          static_cast<QWidget *>(DiscussionGroupProfileWidget::getDiscussionProfileWidgetById())})
        pane->findChild<QPushButton *>(QStringLiteral("btn_startSession"))->click();
    QCOMPARE(chats.count(), 2);
    QCOMPARE(chats.at(0), (QVariantList{3, team->id()}));
    QCOMPARE(chats.at(1), (QVariantList{3, discussion->id()}));

    m_tab->view()->setCurrentIndex(m_tab->proxy()->index(0, 0));
    QVERIFY(qobject_cast<DefaultPicWidget *>(detail->currentWidget()));
}

// Clicks on folders toggle them, double clicks open conversations for groups only, and a new
// discussion opens its closed folder.
void TestTabWidgetGroup::foldersAndDoubleClicks()
{
    const QModelIndex folder = rowOf(groupOfKind(GroupKind::Group)).parent();
    QVERIFY(m_tab->view()->isExpanded(folder));
    m_tab->onItemClicked(folder);
    QVERIFY(!m_tab->view()->isExpanded(folder));
    m_tab->onItemClicked(folder);
    QVERIFY(m_tab->view()->isExpanded(folder));

    QSignalSpy chats(AppSession::app()->chatManager(), &ChatManager::sgnSetChat);
    m_tab->onViewDoubleClicked(folder);
    QCOMPARE(chats.count(), 0);
    const GroupData *group = groupOfKind(GroupKind::Discussion);
    m_tab->onViewDoubleClicked(rowOf(group));
    QCOMPARE(chats.count(), 1);
    QCOMPARE(chats.at(0), (QVariantList{3, group->id()}));

    // A discussion the user creates shows, though its folder was closed.
    const QPersistentModelIndex talks = rowOf(group).parent();
    OrgTreeView *view = m_tab->view();
    // visualRect() is useful for a click only when the row lies inside the viewport, so the folder
    // is scrolled into view first. A real mouse click is sent here instead of calling
    // onItemClicked().
    view->scrollTo(talks);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(talks).center());
    QVERIFY(!view->isExpanded(talks));
    const int before = m_tab->proxy()->rowCount(talks);
    QStringList members;
    // Picks the first two people other than the user. Each is written as id;name and the two are
    // joined with "|", as in "A;Ann|B;Bob".
    for (const QString &id : m_session.server.company().personIds()) {
        if (id != ownId() && members.size() < 2)
            members << id + QLatin1Char(';') + m_session.server.company().person(id)->name;
    }
    AppSession::app()->socket()->addGroupCreatePacket(2, QStringLiteral("Fresh talk"), QString(), QString(),
                                                      members.join(QLatin1Char('|')),
                                                      AppSession::app()->loginValues().siteId, 3);
    // The row appears only after the server has answered, hence the polling. The expansion is
    // checked afterwards, as it comes with the new row.
    QTRY_COMPARE(m_tab->proxy()->rowCount(talks), before + 1);
    QVERIFY(view->isExpanded(talks));
}

// Covers the address on its own, then the way from the menu through the token to the window, and
// last a token that this tab did not ask for.
void TestTabWidgetGroup::messageLog()
{
    // Values are percent-encoded into the address.
    const QUrl odd = tabWidget_Group::messageLogUrl(AppSession::app()->loginValues(), QStringLiteral("G 1&x=2"));
    // The space becomes %20, "&" becomes %26 and "=" becomes %3D. Left as they are, "&x=2" would
    // be read as a second parameter and the group id would end at "G 1".
    QVERIFY(odd.toString(QUrl::FullyEncoded).contains(QStringLiteral("selected=G%201%26x%3D2&uid=")));
    QCOMPARE(QUrlQuery(odd).queryItemValue(QStringLiteral("selected"), QUrl::FullyDecoded),
             QStringLiteral("G 1&x=2"));

    // Asked twice before the token comes: one window, for the clicked group.
    const QString key = QStringLiteral("message_manager");
    // The window is found by its key, so one left open would be mistaken for the new one. Deleting
    // null is harmless when there is none.
    delete UrlView::window(key);
    const GroupData *current = groupOfKind(GroupKind::Group);
    const GroupData *clicked = groupOfKind(GroupKind::Team);
    m_tab->view()->setCurrentIndex(rowOf(current));
    QSignalSpy tokens(AppSession::app(), &VelApplication::getTokenFinished);
    for (int i = 0; i < 2; ++i) {
        QMenu *menu = m_tab->buildContextMenu(rowOf(clicked));
        entry(menu, QStringLiteral("Message log"))->trigger();
        delete menu;
    }
    // Waits for both tokens, so that a second window or a wrong group caused by the second answer
    // would already have happened.
    QTRY_COMPARE(tokens.count(), 2);
    UrlView *window = UrlView::window(key);
    QVERIFY(window);
    // The requested address is used because it is known as soon as loading is asked for, whether
    // or not the page can be loaded.
    const QUrl url = window->findChild<QWebEngineView *>()->page()->requestedUrl();
    const QUrlQuery query(url);
    QCOMPARE(query.queryItemValue(QStringLiteral("selected")), clicked->id());
    QCOMPARE(query.queryItemValue(QStringLiteral("uid")), ownId());
    QCOMPARE(query.queryItemValue(QStringLiteral("ssid")), AppSession::app()->loginValues().siteId);
    QVERIFY(!query.queryItemValue(QStringLiteral("token")).isEmpty());
    QVERIFY(url.toString().startsWith(AppSession::app()->loginValues().webServer + "/addin/roam/group.html?"));

    // A later token, asked for by someone else, opens nothing here.
    delete window;
    AppSession::app()->getToken();
    // The spy goes on counting from the two tokens above, so 3 means that one more has arrived.
    QTRY_COMPARE(tokens.count(), 3);
    QVERIFY(!UrlView::window(key));
}

// Only a group in mode 1 gets the tall row of 60; a folder in that mode and both rows in mode 2
// stay at 28.
void TestTabWidgetGroup::rowHeights_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("height");

    QTest::newRow("large avatars, group") << 1 << 3 << 60;
    QTest::newRow("large avatars, folder") << 1 << 1 << 28;
    QTest::newRow("small avatars, group") << 2 << 3 << 28;
    QTest::newRow("small avatars, person") << 2 << 2 << 28;
}

// Needs neither the tab nor the server: a small standard model stands in as the source, with the
// row type set through NodeTypeRole.
void TestTabWidgetGroup::rowHeights()
{
    QFETCH(int, mode);
    QFETCH(int, type);
    QFETCH(int, height);

    QStandardItemModel source;
    auto *parent = new QStandardItem(QStringLiteral("folder"));
    parent->setData(type, NodeTypeRole);
    // Every case gets a child in the source. The last check can then show that the proxy reports
    // children for type 1 only and hides them for types 2 and 3.
    parent->appendRow(new QStandardItem(QStringLiteral("child")));
    source.appendRow(parent);
    baseProxyModel proxy;
    proxy.setSourceModel(&source);
    proxy.m_rowMode = mode;
    QCOMPARE(proxy.index(0, 0).data(Qt::SizeHintRole).toSize(), QSize(50, height));
    QVERIFY(proxy.hasChildren());
    QCOMPARE(proxy.hasChildren(proxy.index(0, 0)), type == 1);
}

void TestTabWidgetGroup::everyGroupRowShowsAPicture_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("team") << int(GroupKind::Team);
    QTest::newRow("group") << int(GroupKind::Group);
    QTest::newRow("discussion") << int(GroupKind::Discussion);
}

// Checks the picture twice: as data from the model, and as pixels in the painted view, where an
// icon that is present but not drawn would show up.
void TestTabWidgetGroup::everyGroupRowShowsAPicture()
{
    QFETCH(int, kind);

    // Each row of the kind, as the tab's view reads it and as it is painted.
    OrgTreeView *view = m_tab->view();
    int rows = 0;
    for (GroupData *group : AppSession::directory()->groupManager()->groupRegistry()) {
        if (group->kind() != kind)
            continue;
        const QModelIndex row = rowOf(group);
        QVERIFY(row.isValid());
        const QIcon icon = qvariant_cast<QIcon>(row.data(Qt::DecorationRole));
        // An icon can exist and still give no pixmap, so it is also rendered at the size the view
        // uses.
        QVERIFY2(!icon.isNull() && !icon.pixmap(view->iconSize()).isNull(), qPrintable(group->name()));
        ++rows;

        // Only what lies in the viewport can be grabbed, so the row is brought into view before
        // its rectangle is read.
        view->scrollTo(row);
        const QRect rect = view->visualRect(row);
        const QImage shown = view->viewport()->grab(QRect(rect.left(), rect.top(), 60, rect.height())).toImage();
        // The top left pixel is taken as the background, and every pixel that differs from it
        // counts as drawn.
        const QRgb background = shown.pixel(0, 0);
        int drawn = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x)
                drawn += shown.pixel(x, y) != background;
        }
        // A strip 60 wide and 60 high has 3600 pixels at a device pixel ratio of 1, so the limit
        // of 200 is about one in eighteen. A few stray pixels are not enough to pass.
        QVERIFY2(drawn > 200, qPrintable(QStringLiteral("%1: %2 pixels").arg(group->name()).arg(drawn)));
    }
    // Without this, a kind with no groups left would pass without one row having been looked at.
    QVERIFY(rows > 0);

    view->scrollToTop();
    // A fixed size keeps the picture's dimensions the same between runs. The file name is the same
    // for each kind, so the last case's picture remains.
    m_tab->resize(280, 525);
    QVERIFY(m_tab->grab().save(screenshotFolder() + QStringLiteral("/groups-tab.png")));
}

VEL_APP_TEST_MAIN(TestTabWidgetGroup)
#include "tst_tabwidget_group.moc"
