// The main panel by keyboard alone: every tab button is a stop and has a
// shortcut, the tab buttons' one stop follows the current page, the lists
// move with the arrows and open with Return, a long row made current is seen
// whole, the presence menu opens under its button, and a focused button
// shows that it has the focus.

#include "Chat/Engine/chatmanager.h"
#include "Chat/basechatwidget.h"
#include "Chat/chatcomposer.h"
#include "Text/inputtextbrowser.h"
#include "Data/groupdata.h"
#include "Tool/searchlineedit.h"
#include "View/organizationproxymodel.h"
#include "View/orgtreeview.h"
#include "Tool/basetoolbutton.h"
#include "Workstation/maindialog.h"
#include "Workstation/statusbutton.h"
#include "Workstation/tabwidget_app_popup.h"
#include "Workstation/tabwidget_contact.h"
#include "Workstation/tabwidget_group.h"
#include "Workstation/tabwidget_org.h"
#include "Workstation/tabwidget_recent.h"
#include "support/appsession.h"
#include "support/apptestmain.h"
#include "support/queryvalue.h"

#include <QDir>
#include <QListView>
#include <QMenu>
#include <QStackedWidget>

namespace {

// The first row below parent (depth first) that pred accepts.
QModelIndex findRow(const QAbstractItemModel *model, const std::function<bool(const QModelIndex &)> &pred,
                    const QModelIndex &parent = QModelIndex())
{
    // A row is tested before the rows below it, and its whole branch is searched before the next
    // sibling. A branch without a match gives an invalid index and the loop goes on, so the caller
    // gets an invalid index only when nothing at all matches. Only column 0 is looked at.
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        if (pred(index))
            return index;
        const QModelIndex below = findRow(model, pred, index);
        if (below.isValid())
            return below;
    }
    return QModelIndex();
}

// The tests compare this with 1 for a department, 2 for a colleague and 3 for a group. A row
// without the role gives 0, which matches none of them.
int typeOf(const QModelIndex &index)
{
    return index.data(NodeTypeRole).toInt();
}

} // namespace

// All tests work on one login and one window, and Qt Test runs them in the order declared here.
// The current tab, the focus and the open conversations carry over from one to the next, so a test
// calls focusPanel and sets the tab or the focus it starts from.
class TestKeyboard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void tabButtonsByKeyboard();
    void tabStopFollowsTheCurrentPage();
    void shortcutsChooseTabs();
    void organisationArrowsAndReturn();
    void currentRowIsSeenWhole();
    void returnOpensGroupsAndContacts();
    void returnOpensAnApplication();
    void presenceMenuOpensUnderItsButton();
    void focusedButtonShowsIt();
    void conversationListAndMessageBox();
    void emptySearchArrowsWalkRecentColleagues();

private:
    MainDialog *panel() const { return AppSession::app()->mainDialog(); }
    void focusPanel();

    AppSession m_session;
};

// The panel is looked at only after the login. Its fixed size keeps the number of rows in view the
// same from run to run, and it has to be on screen before a test can give it the focus. A failure
// here keeps Qt Test from running the tests.
void TestKeyboard::initTestCase()
{
    QVERIFY(m_session.login());
    QVERIFY(panel());
    panel()->resize(900, 600);
    AppSession::app()->showMainDialog();
    QVERIFY(QTest::qWaitForWindowExposed(panel()));
}

void TestKeyboard::cleanupTestCase()
{
    // build/screenshots, beside the tests' own folder.
    const QString folder = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots"));
    // Saving a picture does not create its folder; mkpath makes all missing levels and is content
    // if they exist.
    QDir().mkpath(folder);
    panel()->grab().save(folder + QStringLiteral("/keyboard-mainpanel.png"));
}

// QApplication::focusWidget() is null while no window of the application is active, and the tests
// send their keys to that widget. Waiting for the window to be active comes before any key press.
void TestKeyboard::focusPanel()
{
    panel()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(panel()));
}

void TestKeyboard::tabButtonsByKeyboard()
{
    focusPanel();
    panel()->setCurrentTab(MainDialog::RecentTab);
    panel()->tabButton(MainDialog::RecentTab)->setFocus(Qt::OtherFocusReason);
    QSet<QWidget *> reached;
    // Each press goes to the widget that has the focus at that moment, as from a real keyboard, so
    // the walk follows the tab order by itself. Coming by the same widget twice does no harm, as
    // the set holds it once.
    for (int i = 0; i < 30; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached << QApplication::focusWidget();
    }
    // The checked tab button stands for its group; the conversation list
    // is reached past the search box; the panel itself is no empty stop.
    QVERIFY(reached.contains(panel()->tabButton(MainDialog::RecentTab)));
    QVERIFY(reached.contains(static_cast<QWidget *>(panel()->searchEdit())));
    QVERIFY(reached.contains(static_cast<QWidget *>(qobject_cast<tabWidget_Recent *>(panel()->tabPage(MainDialog::RecentTab))->view())));
    QVERIFY(reached.contains(static_cast<QWidget *>(panel()->statusButton())));
    QVERIFY(!reached.contains(static_cast<QWidget *>(panel())));

    // Within the group the arrows go from tab to tab.
    panel()->tabButton(MainDialog::RecentTab)->setFocus(Qt::TabFocusReason);
    // One arrow press has to do two things, move the focus and turn the page, so both are compared
    // after each key.
    for (int tab = MainDialog::OrgTab; tab <= MainDialog::AppTab; ++tab) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), panel()->tabButton(tab));
        QCOMPARE(panel()->currentTab(), tab);
    }
    // The first loop ended on the last tab, so the way back starts with the one before it.
    for (int tab = MainDialog::GroupTab; tab >= MainDialog::RecentTab; --tab) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), panel()->tabButton(tab));
        QCOMPARE(panel()->currentTab(), tab);
    }
}

// The tab buttons are one Tab stop, the current page's, however that page
// was chosen: by a click, or by a page's own link to another.
void TestKeyboard::tabStopFollowsTheCurrentPage()
{
    focusPanel();
    // Walks 30 stops on from the search box and returns the tab buttons met, in tab order. A list
    // with exactly one entry therefore shows both that the group can be reached and that no second
    // button of it is a stop.
    auto tabStops = [this] {
        QSet<QWidget *> reached;
        panel()->searchEdit()->setFocus(Qt::OtherFocusReason);
        for (int i = 0; i < 30; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached << QApplication::focusWidget();
        }
        QList<int> tabs;
        for (int tab = MainDialog::RecentTab; tab <= MainDialog::AppTab; ++tab) {
            if (reached.contains(panel()->tabButton(tab)))
                tabs << tab;
        }
        return tabs;
    };
    // The keyboard stood on Organization last.
    QTest::mouseClick(panel()->tabButton(MainDialog::OrgTab), Qt::LeftButton);
    panel()->tabButton(MainDialog::OrgTab)->setFocus(Qt::TabFocusReason);
    QCOMPARE(tabStops(), QList<int>{MainDialog::OrgTab});

    // The Organization button had the keyboard focus last, but the page is now Groups. The stop
    // has to go with the page and not stay with the button focused before.
    QTest::mouseClick(panel()->tabButton(MainDialog::GroupTab), Qt::LeftButton);
    QCOMPARE(panel()->currentTab(), int(MainDialog::GroupTab));
    QCOMPARE(tabStops(), QList<int>{MainDialog::GroupTab});

    // Choosing a person by id turns to the organisation page without any tab button being pressed,
    // the second way a page can change.
    panel()->setcurrentTabItem(BaseNode::Person, AppSession::directory()->ownUserId());
    QCOMPARE(panel()->currentTab(), int(MainDialog::OrgTab));
    QCOMPARE(tabStops(), QList<int>{MainDialog::OrgTab});
    panel()->setCurrentTab(MainDialog::RecentTab);
}

void TestKeyboard::shortcutsChooseTabs()
{
    focusPanel();
    // The 1 comes last, after 5, so that its press has to change the tab as well.
    for (int tab : {2, 3, 4, 5, 1}) {
        // The digit keys have consecutive codes, so Qt::Key_0 + 2 is Qt::Key_2. The key goes to
        // the panel itself and not to a button, since a shortcut has to work wherever the focus
        // is.
        QTest::keyClick(panel(), Qt::Key(Qt::Key_0 + tab), Qt::ControlModifier);
        QCOMPARE(panel()->currentTab(), tab);
        QVERIFY(panel()->tabButton(tab)->isChecked());
    }
}

void TestKeyboard::organisationArrowsAndReturn()
{
    focusPanel();
    panel()->setCurrentTab(MainDialog::OrgTab);
    auto *org = qobject_cast<tabWidget_ORG *>(panel()->tabPage(MainDialog::OrgTab));
    OrgTreeView *view = org->view();
    const QAbstractItemModel *model = view->model();
    view->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(view->hasFocus());

    // A department: Down moves to the next row, Return opens or closes it.
    const QModelIndex department = findRow(model, [](const QModelIndex &i) { return typeOf(i) == 1; }, view->rootIndex());
    QVERIFY(department.isValid());
    // Return switches between open and closed, so the department is closed first; otherwise the
    // press could close it and the check below would fail.
    view->collapse(department);
    view->setCurrentIndex(department);
    QTest::keyClick(view, Qt::Key_Return);
    QVERIFY(view->isExpanded(department));
    // The department is open now, so the next row down is its own first child. Were it still
    // closed, Down would go past its children to a row outside it.
    QTest::keyClick(view, Qt::Key_Down);
    QCOMPARE(view->currentIndex(), model->index(0, 0, department));
    QTest::keyClick(view, Qt::Key_Up);
    QCOMPARE(view->currentIndex(), department);

    // A colleague: Return opens the conversation.
    const QString own = AppSession::directory()->ownUserId();
    // The user's own row is passed over, so that the conversation is with somebody else. The
    // search starts at the view's root, so a row outside what the view shows cannot be picked.
    const QModelIndex colleague = findRow(model, [&own](const QModelIndex &i) {
        return typeOf(i) == 2 && i.data(IdRole).toString() != own;
    }, view->rootIndex());
    QVERIFY(colleague.isValid());
    view->setCurrentIndex(colleague);
    // The spy is made just before the press, so the one signal counted below comes from Return and
    // not from the arrow keys above.
    QSignalSpy chats(AppSession::app()->chatManager(), &ChatManager::sgnSetChat);
    focusPanel();
    view->setFocus(Qt::TabFocusReason);
    QTest::keyClick(view, Qt::Key_Return);
    QCOMPARE(chats.count(), 1);
    QCOMPARE(chats.first(), (QVariantList{2, colleague.data(IdRole).toString()}));
    // Opening a conversation also turns the panel from the organisation to the conversations page.
    QCOMPARE(panel()->currentTab(), int(MainDialog::RecentTab));
}

void TestKeyboard::currentRowIsSeenWhole()
{
    focusPanel();
    panel()->setCurrentTab(MainDialog::OrgTab);
    auto *org = qobject_cast<tabWidget_ORG *>(panel()->tabPage(MainDialog::OrgTab));
    OrgTreeView *view = org->view();
    // Large avatar for the current row only: it grows as it becomes current.
    org->proxy()->setIconState(0);
    // With every department open, the 40 presses below pass colleagues as well as departments.
    view->expandAll();
    view->setCurrentIndex(view->model()->index(0, 0, view->rootIndex()));
    view->setFocus(Qt::TabFocusReason);
    int colleaguesSeen = 0;
    for (int i = 0; i < 40; ++i) {
        QTest::keyClick(view, Qt::Key_Down);
        const QModelIndex current = view->currentIndex();
        // visualRect is given in the viewport's coordinates, which is why it is compared with the
        // viewport's rectangle and not the view's. It is read straight after the key, so growing
        // and scrolling have to be done by then.
        const QRect row = view->visualRect(current);
        if (typeOf(current) == 2) {
            ++colleaguesSeen;
            // Height 60 shows that the row has already grown when it is measured. Without this, a
            // row still small could pass the check below and be cut off once it grew.
            QCOMPARE(row.height(), 60);
        }
        QVERIFY2(view->viewport()->rect().contains(row),
                 qPrintable(QStringLiteral("row %1 cut off: %2,%3 %4x%5").arg(i).arg(row.x()).arg(row.y())
                                .arg(row.width()).arg(row.height())));
    }
    // Guards the loop itself: if the presses met only departments, the height check would never
    // have run and the test would say nothing.
    QVERIFY(colleaguesSeen > 5);
}

void TestKeyboard::returnOpensGroupsAndContacts()
{
    focusPanel();
    // One spy covers both halves, so the count goes from 1 to 2 and last() is the newest signal
    // each time.
    QSignalSpy chats(AppSession::app()->chatManager(), &ChatManager::sgnSetChat);

    panel()->setCurrentTab(MainDialog::GroupTab);
    auto *groups = qobject_cast<tabWidget_Group *>(panel()->tabPage(MainDialog::GroupTab));
    // Searched from the top of the model and to any depth, so it makes no difference whether the
    // groups stand at the top level or under headings.
    const QModelIndex group = findRow(groups->view()->model(), [](const QModelIndex &i) { return typeOf(i) == 3; });
    QVERIFY(group.isValid());
    groups->view()->setCurrentIndex(group);
    groups->view()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(groups->view(), Qt::Key_Return);
    QCOMPARE(chats.count(), 1);
    QCOMPARE(chats.last(), (QVariantList{3, group.data(IdRole).toString()}));

    // The page is chosen anew because opening a conversation can turn the panel to the
    // conversations page, as the organisation test shows.
    panel()->setCurrentTab(MainDialog::ContactTab);
    auto *contacts = qobject_cast<tabWidget_contact *>(panel()->tabPage(MainDialog::ContactTab));
    const QModelIndex contact = findRow(contacts->view()->model(), [](const QModelIndex &i) { return typeOf(i) == 2; });
    QVERIFY(contact.isValid());
    contacts->view()->setCurrentIndex(contact);
    contacts->view()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(contacts->view(), Qt::Key_Return);
    QCOMPARE(chats.count(), 2);
    QCOMPARE(chats.last(), (QVariantList{2, contact.data(IdRole).toString()}));
}

void TestKeyboard::returnOpensAnApplication()
{
    focusPanel();
    panel()->setCurrentTab(MainDialog::AppTab);
    tabwidget_app_popup *apps = panel()->appPage();
    QListView *view = apps->view();
    QVERIFY(view->model()->rowCount() > 1);
    view->setCurrentIndex(view->model()->index(0, 0));
    view->setFocus(Qt::TabFocusReason);
    // Set up before the key press, so that a token that arrives quickly is counted too.
    QSignalSpy tokens(AppSession::app(), &VelApplication::getTokenFinished);
    QTest::keyClick(view, Qt::Key_Return);
    // The pressed key is known as soon as Return is handled, while the token comes later through
    // the event loop; hence a plain comparison here and a waiting one below.
    QCOMPARE(apps->pressedKey(), view->model()->index(0, 0).data(tabwidget_app_popup::KeyRole).toString());
    QTRY_COMPARE(tokens.count(), 1);
    // An application's window left open could take the active state from the panel, which the
    // following tests need. The class is asked for by name, and the panel itself is left out.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window != panel() && window->isVisible() && window->inherits("UrlView"))
            window->close();
    }
}

void TestKeyboard::presenceMenuOpensUnderItsButton()
{
    focusPanel();
    StatusButton *button = panel()->statusButton();
    // The pointer is put near the corner opposite the panel's origin, at 895, 595 for a size of
    // 900 by 600. A menu that opened at the pointer would then be far from the place expected
    // below.
    QCursor::setPos(panel()->mapToGlobal(QPoint(panel()->width() - 5, panel()->height() - 5)));
    QPoint shownAt;
    // Set before the key press and run while the menu is open: the position is compared right
    // after the press, with no wait in between. It waits for the popup, notes where it stands and
    // closes it, so that the press can return. With the button as context, the timer does nothing
    // if the button is gone.
    QTimer::singleShot(0, button, [&shownAt] {
        QTRY_VERIFY(QApplication::activePopupWidget());
        shownAt = QApplication::activePopupWidget()->pos();
        QApplication::activePopupWidget()->close();
    });
    button->setFocus(Qt::TabFocusReason);
    QTest::keyClick(button, Qt::Key_Space);
    // bottomLeft() is the last pixel row inside the button, not the first one below it: for a
    // height of 24 it is y = 23.
    QCOMPARE(shownAt, button->mapToGlobal(button->rect().bottomLeft()));
}

void TestKeyboard::focusedButtonShowsIt()
{
    focusPanel();
    BaseToolButton *button = panel()->tabButton(MainDialog::ContactTab);
    // The focus is put on another tab button first, so that the first picture surely shows the
    // button without it.
    panel()->tabButton(MainDialog::RecentTab)->setFocus(Qt::TabFocusReason);
    const QImage plain = button->grab().toImage();
    button->setFocus(Qt::TabFocusReason);
    QVERIFY(button->hasFocus());
    const QImage focused = button->grab().toImage();
    // The images are compared pixel by pixel, so any visible mark will do; the test does not fix
    // how the focus is drawn.
    QVERIFY2(focused != plain, "a focused tab button looks like any other");
}

// The conversation list and the open page's message box by keys alone: Tab
// from the search box lands in the list, the arrows show each row's page
// without taking the keys away, Return or Space opens the row into its
// message box, and Tab comes round to both again.
void TestKeyboard::conversationListAndMessageBox()
{
    ChatManager *chats = AppSession::app()->chatManager();
    const QString own = AppSession::directory()->ownUserId();
    // Two colleagues other than the user are enough: one row for Down to go to and one for Up to
    // come back to.
    QStringList people;
    for (const QString &id : m_session.server.company().personIds()) {
        if (id != own && people.size() < 2)
            people << id;
    }
    // Making each one the current conversation puts it into the list, which is what gives the list
    // its two rows.
    for (const QString &id : qAsConst(people))
        chats->setCurrentChat(BaseNode::Person, id);
    focusPanel();
    panel()->setCurrentTab(MainDialog::RecentTab);
    tabWidget_Recent *tab = panel()->recentTab();
    QListView *list = tab->view();
    QTRY_VERIFY(list->model()->rowCount() >= 2);
    // Looked up anew at each call, because the stack's current page changes with the row. It is
    // null when that page is no conversation, so the test checks it before asking for the
    // composer.
    const auto shownPage = [tab] { return qobject_cast<BaseChatWidget *>(tab->pageStack()->currentWidget()); };
    // Builds the same kind of key that getCurrentChatId returns, such as "Person@U00002", so the
    // selected row can be compared with the open page.
    const auto rowKey = [](const QModelIndex &row) {
        const auto type = BaseNode::Type(row.data(NodeTypeRole).toInt());
        return tabWidget_Recent::getSearchId(type, row.data(IdRole).toString());
    };

    panel()->searchEdit()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(panel()->searchEdit(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), list);
    QCOMPARE(panel()->currentTab(), int(MainDialog::RecentTab));
    // Back from the search box: the column of buttons, not the open page.
    panel()->searchEdit()->setFocus(Qt::TabFocusReason);
    // Qt reports Shift+Tab as a key of its own, Key_Backtab, with Shift still held.
    QTest::keyClick(panel()->searchEdit(), Qt::Key_Backtab, Qt::ShiftModifier);
    // Only the parent is compared, so any button in the tab buttons' column will do.
    QCOMPARE(QApplication::focusWidget()->parentWidget(), panel()->tabButton(MainDialog::RecentTab)->parentWidget());
    QCOMPARE(panel()->currentTab(), int(MainDialog::RecentTab));

    list->setCurrentIndex(list->model()->index(0, 0));
    list->setFocus(Qt::TabFocusReason);
    // The second step builds on the first: Down goes from row 0 to row 1, then Up from row 1 back
    // to row 0. Return and Space are shared out between them, so each opens a row once.
    const struct
    {
        Qt::Key move;
        Qt::Key open;
        int row;
    } steps[] = {{Qt::Key_Down, Qt::Key_Return, 1}, {Qt::Key_Up, Qt::Key_Space, 0}};
    for (const auto &step : steps) {
        QTest::keyClick(QApplication::focusWidget(), step.move);
        QCOMPARE(list->currentIndex().row(), step.row);
        // The page beside the list has changed by now, yet the focus must still be in the list, or
        // the next arrow would go elsewhere.
        QCOMPARE(QApplication::focusWidget(), list);
        // Compared before the opening key is pressed: the arrow alone already shows the row's
        // page.
        QCOMPARE(tab->getCurrentChatId(), rowKey(list->currentIndex()));

        QTest::keyClick(list, step.open);
        QVERIFY(shownPage());
        QCOMPARE(tab->getCurrentChatId(), rowKey(list->currentIndex()));
        QWidget *input = shownPage()->composer()->input();
        QCOMPARE(QApplication::focusWidget(), input);

        // Round the panel by Tab: the list and the message box are stops.
        bool reachedList = false;
        int presses = 0;
        // The walk starts in the message box, so a key has to be pressed before the end is tested.
        // It stops on coming back there, or after 60 presses, which keeps a tab order that never
        // returns from hanging the test; the comparison after the loop then fails.
        do {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reachedList = reachedList || QApplication::focusWidget() == list;
        } while (QApplication::focusWidget() != input && ++presses < 60);
        QCOMPARE(QApplication::focusWidget(), input);
        QVERIFY(reachedList);
        // Hands the keys back to the list, where the next step's arrow is expected to arrive.
        list->setFocus(Qt::BacktabFocusReason);
    }
    panel()->grab().save(QDir::cleanPath(QCoreApplication::applicationDirPath()
                                         + QStringLiteral("/../screenshots/keyboard-conversations.png")));
}

// Nothing typed: Down or Up leaves the search box for the tab's list; with
// text typed they move among the hits.
// In the empty search box the arrows walk the recent colleagues the box
// shows, and Return opens the chat of the one chosen.
void TestKeyboard::emptySearchArrowsWalkRecentColleagues()
{
    focusPanel();
    panel()->setCurrentTab(MainDialog::RecentTab);
    // The stored conversation with this colleague is dated 2099, later than those the other tests
    // open, and the first Down below is expected to land on it.
    const QString colleague = QStringLiteral("U00002");
    tabWidget_Recent *recent = qobject_cast<tabWidget_Recent *>(panel()->tabPage(MainDialog::RecentTab));
    // A conversation of earlier days, as the list stores one with messages.
    queryValue(QStringLiteral("INSERT OR REPLACE INTO vel_Recent_Contact (User_ID, Contact_Date, Recent_MSG, Type, "
                              "Msg_ID, ALWAYS_TOP) VALUES (?, '2099-01-01 09:00:00.000', 'hi', ?, 'R1', 'false')"),
               {colleague, int(BaseNode::Person)});
    SearchLineEdit *search = panel()->searchEdit();
    // The box must be empty, since with text in it the arrows would move among hits. The focus is
    // then put in the list, so that the click really brings it into the box.
    search->clear();
    recent->view()->setFocus(Qt::OtherFocusReason);
    QTest::mouseClick(search, Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(search));
    QCOMPARE(panel()->leftStack()->currentWidget(), static_cast<QWidget *>(panel()->searchView()));
    // The recent colleagues may arrive after the click, so the rows are waited for before an arrow
    // is sent.
    QTRY_VERIFY(panel()->searchView()->model()->rowCount() > 0);

    QTest::keyClick(search, Qt::Key_Down);
    // Down moves the current row of the search view while the focus stays in the box. That is why
    // Return is sent to the box as well and still opens the row chosen in the view.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(search));
    const QModelIndex chosen = panel()->searchView()->currentIndex();
    QVERIFY(chosen.isValid());
    QCOMPARE(chosen.data(IdRole).toString(), colleague);
    QTest::keyClick(search, Qt::Key_Return);
    QTRY_COMPARE(recent->getCurrentChatId(), QStringLiteral("Person@") + colleague);
}

VEL_APP_TEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
