// The main panel of a client logged in to the test server: lazily made tabs,
// the badge, the search results with their keyboard and mouse handling, the
// tab button menus, the create menu, and closing.

#include "Chat/Engine/chatmanager.h"
#include "Data/groupdata.h"
#include "Data/persondata.h"
#include "Data/personnode.h"
#include "Tool/creategroupdialog.h"
#include "Tool/PersonInfoWidget/personalinfowidget.h"
#include "Tool/SystemSetting/syssettingsdialog.h"
#include "Tool/searchlineedit.h"
#include "View/orgtreeview.h"
#include "Tool/basetoolbutton.h"
#include "Tool/userpixmapbutton.h"
#include "Workstation/maindialog.h"
#include "Data/searchdepnode.h"
#include "Data/searchmodel.h"
#include "Workstation/tabwidget_app_popup.h"
#include "Workstation/tabwidget_org.h"
#include "Workstation/tabwidget_recent.h"
#include "support/appsession.h"
#include "support/apptestmain.h"
#include "support/recenttab.h"
#include "support/screenshots.h"
#include "support/settingswindow.h"
#include "support/textrecorder.h"
#include "support/viewoptions.h"
#include "Data/recentmanager.h"
#include "View/recentcontactdelegate.h"
#include "Data/Store/userdatabase.h"

#include <QFrame>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSettings>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QToolButton>

namespace {

// The popup menu that the next call opens, closed at once; its top-level
// entries are collected.
struct PopupProbe
{
    // The look is queued before the caller opens its menu. A menu run with its own event loop
    // blocks the caller, but that loop still fires the timer, so the probe can read and close the
    // menu from inside. Hence a probe has to be constructed before the line that opens the popup.
    PopupProbe()
    {
        QTimer::singleShot(0, &context, [this] { look(); });
    }
    // Makes up to 20 looks: the first when the event loop next runs, then 19 more at 10 ms
    // intervals, about 190 ms in all. If no QMenu is the active popup by then, shown stays false
    // and entries stays empty, and no error is raised.
    void look()
    {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            shown = true;
            // The texts are copied before close(), because the code that opened the menu may
            // delete it as soon as it is closed. An entry with a submenu gives the submenu's
            // title.
            for (QAction *action : menu->actions())
                entries << (action->menu() ? action->menu()->title() : action->text());
            menu->close();
        } else if (++tries < 20) {
            QTimer::singleShot(10, &context, [this] { look(); });
        }
    }
    QObject context; // no look after the probe is gone
    bool shown = false;
    int tries = 0;
    QStringList entries;
};

// Reads one level only. With the default invalid parent that is the top level, which for search
// results means the category names or, in a flat list, the hits themselves.
QStringList rowTexts(const QAbstractItemModel *model, const QModelIndex &parent = QModelIndex())
{
    QStringList texts;
    for (int row = 0; row < model->rowCount(parent); ++row)
        texts << model->index(row, 0, parent).data().toString();
    return texts;
}

// Index of a path "row" or "row.child" of the result model.
QModelIndex resultAt(const QAbstractItemModel *model, const QString &path)
{
    // An empty path gives the invalid index, which the callers use for "no current row".
    if (path.isEmpty())
        return QModelIndex();
    const QStringList parts = path.split(QLatin1Char('.'));
    QModelIndex index = model->index(parts.at(0).toInt(), 0);
    if (parts.size() > 1)
        index = model->index(parts.at(1).toInt(), 0, index);
    return index;
}

// Inverse of resultAt() for the two levels the results have: child 0 of row 1 gives "1.0",
// top-level row 1 gives "1", and an invalid index gives the empty string.
QString pathOf(const QModelIndex &index)
{
    if (!index.isValid())
        return QString();
    if (index.parent().isValid())
        return QStringLiteral("%1.%2").arg(index.parent().row()).arg(index.row());
    return QString::number(index.row());
}

// The single profile window while it exists, else null.
PersonalInfoWidget *profileWindow()
{
    // allWidgets() also lists hidden windows and those with a parent, so a result other than null
    // does not mean that the window is on screen. Callers check isVisible() separately.
    for (QWidget *widget : QApplication::allWidgets()) {
        if (auto *window = qobject_cast<PersonalInfoWidget *>(widget))
            return window;
    }
    return nullptr;
}

} // namespace

// Qt Test runs the slots in the order of their declaration, and they share one login and one
// panel. State such as the current tab, the search results or an open window passes from one test
// to the next, so a test sets the tab it starts from or leaves a known one behind. A slot ending
// in _data supplies the rows for the slot of the same name without that ending.
class TestMainDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void startsOnConversations();
    void tabsAreMadeOnce_data();
    void tabsAreMadeOnce();
    void applicationsAndUnknownTabs();
    void badge_data();
    void badge();
    void recentColleaguesForEmptySearch();
    void searchCategories();
    void keyboardNavigation_data();
    void keyboardNavigation();
    void openingHits();
    void hoverFrameFollowsRow();
    void hoveredRowEndsShortOfItsButtons();
    void searchFocusBringsBackTab();
    void escapeAndOpeningLeaveTheSearch_data();
    void escapeAndOpeningLeaveTheSearch();
    void tabButtonMenus();
    void createGroupFromMenu();
    void avatarAndSettingsButtons();
    void scrolledConversationListKeepsRowsInSight();
    void closingHidesOrQuits();

private:
    // Asks the application on each call instead of keeping a pointer, so it can be used only after
    // the login in initTestCase() has produced the panel.
    MainDialog *panel() const { return AppSession::app()->mainDialog(); }
    QString ownId() const { return AppSession::directory()->ownUserId(); }
    // Categories "A" (two departments) and "B" (two colleagues), or two
    // colleagues without categories.
    void fillResults(bool categories);

    AppSession m_session;
    // The first three user ids of the test company other than the own one, filled in
    // initTestCase(). Tests index them from 0 to 2, so the company needs at least three persons
    // besides the logged-in user.
    QStringList m_colleagues;
};

void TestMainDialog::initTestCase()
{
    // A failure in initTestCase() makes Qt Test skip the remaining test functions, so the others
    // can use the session and panel() without checking them again.
    QVERIFY(m_session.login());
    QVERIFY(panel());
    panel()->show();
    QVERIFY(QTest::qWaitForWindowExposed(panel()));
    for (const QString &id : m_session.server.company().personIds()) {
        if (id != ownId() && m_colleagues.size() < 3)
            m_colleagues << id;
    }
}

// Checks the state straight after login, so it has to stay ahead of the tests that switch tabs or
// touch the search box.
void TestMainDialog::startsOnConversations()
{
    MainDialog *main = panel();
    QCOMPARE(main->currentTab(), 1);
    QVERIFY(main->tabButton(1)->isChecked());
    QVERIFY(qobject_cast<tabWidget_Recent *>(main->tabPage(1)));
    QCOMPARE(recentTab(), main->tabPage(1));
    // Focus in the search box would replace the conversations with the results page, see
    // searchFocusBringsBackTab().
    QVERIFY(!main->searchEdit()->hasFocus());
    QCOMPARE(main->tabButton(1)->toolTip(), QStringLiteral("Conversation"));
    QCOMPARE(main->createButton()->toolTip(), QStringLiteral("Create group"));
    QVERIFY(main->settingsButton()->isCheckable());
    QVERIFY(!main->createButton()->isCheckable());
    // Only the conversations and organisation buttons have menus.
    const Qt::ContextMenuPolicy expected[] = {Qt::CustomContextMenu, Qt::CustomContextMenu,
                                              Qt::DefaultContextMenu, Qt::DefaultContextMenu,
                                              Qt::DefaultContextMenu};
    // Tabs count from 1 and the array from 0: tab 2, the organisation, is compared with
    // expected[1].
    for (int tab = 1; tab <= 5; ++tab)
        QCOMPARE(main->tabButton(tab)->contextMenuPolicy(), expected[tab - 1]);
}

// Tab 1 is missing here because it exists from the start, and tab 5 because it has a page outside
// the left stack, see applicationsAndUnknownTabs().
void TestMainDialog::tabsAreMadeOnce_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("className");

    QTest::newRow("organisation") << 2 << "tabWidget_ORG";
    QTest::newRow("contacts") << 3 << "tabWidget_contact";
    QTest::newRow("groups") << 4 << "tabWidget_Group";
}

void TestMainDialog::tabsAreMadeOnce()
{
    QFETCH(int, tab);
    QFETCH(QString, className);

    MainDialog *main = panel();
    main->setCurrentTab(1);
    // An earlier test may already have opened this tab, so the expected growth of the stack
    // depends on it: one more page if the tab was still missing, none if it existed.
    const bool existed = main->tabPage(tab) != nullptr;
    const int pages = main->leftStack()->count();
    main->setCurrentTab(tab);
    QWidget *page = main->tabPage(tab);
    QVERIFY(page);
    QCOMPARE(page->metaObject()->className(), qPrintable(className));
    QCOMPARE(main->leftStack()->count(), pages + (existed ? 0 : 1));
    QCOMPARE(main->leftStack()->currentWidget(), page);
    QCOMPARE(main->currentTab(), tab);
    QVERIFY(main->tabButton(tab)->isChecked());
    QWidget *pane = main->rightStack()->currentWidget();
    QVERIFY(pane);

    main->setCurrentTab(1);
    // Leaving and coming back has to give the same objects, not equal ones: the left page and the
    // right pane are compared by pointer, and the page count must not have grown again.
    main->setCurrentTab(tab);
    QCOMPARE(main->tabPage(tab), page);
    QCOMPARE(main->rightStack()->currentWidget(), pane);
    QCOMPARE(main->leftStack()->count(), pages + (existed ? 0 : 1));
}

void TestMainDialog::applicationsAndUnknownTabs()
{
    MainDialog *main = panel();
    // Tab 3 is chosen first so that there is a known page in the left stack for the unknown id
    // below to return to.
    main->setCurrentTab(3);
    main->setCurrentTab(5);
    QCOMPARE(main->currentTab(), 5);
    QVERIFY(main->appPage()->isVisible());
    QVERIFY(!main->leftStack()->isVisible());
    QVERIFY(main->tabButton(5)->isChecked());

    // Any other id only brings the splitter back.
    main->setCurrentTab(9);
    QVERIFY(main->leftStack()->isVisible());
    // An unknown id selects nothing itself. The left stack still holds the page of tab 3, so that
    // is the current tab again, while the button checked last, 5, stays checked.
    QCOMPARE(main->currentTab(), 3);
    QVERIFY(main->tabButton(5)->isChecked());
    main->setCurrentTab(1);
}

void TestMainDialog::badge_data()
{
    QTest::addColumn<int>("unread");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("buttonCount");

    // Zero has an empty text, not "0", and numbers above 999 are cut to 999 in the text as well as
    // on the button: 1500 gives "999" and 999.
    QTest::newRow("none") << 0 << "" << 0;
    QTest::newRow("twelve") << 12 << "12" << 12;
    QTest::newRow("1,500") << 1500 << "999" << 999;
}

void TestMainDialog::badge()
{
    QFETCH(int, unread);
    QFETCH(QString, text);
    QFETCH(int, buttonCount);

    MainDialog *main = panel();
    main->onSetNum(unread);
    QCOMPARE(main->badgeText(), text);
    // grab() renders the button at once, without waiting for the event loop, so its number is read
    // after a paint.
    main->tabButton(1)->grab();
    QCOMPARE(main->tabButton(1)->num(), buttonCount);
    QSystemTrayIcon *tray = AppSession::app()->trayIcon();
    // The tray mentions unread messages only when there are some, and its tooltip ends with the
    // same capped text as the badge: for 1500 it ends with "999".
    QCOMPARE(tray->toolTip().contains(QStringLiteral("Unread messages")), unread > 0);
    if (unread > 0)
        QVERIFY(tray->toolTip().endsWith(text));
    // The panel is shared, so the count is taken back for the tests that follow.
    main->onSetNum(0);
}

// Writes the recent contacts straight into the user's database and checks which of them an empty
// search box offers, and in what order.
void TestMainDialog::recentColleaguesForEmptySearch()
{
    QSqlQuery query(UserDatabase::connection());
    query.exec(QStringLiteral("DELETE FROM vel_Recent_Contact"));
    const struct
    {
        QString id;
        int type;
        const char *date;
    } rows[] = {
        {m_colleagues.at(0), 2, "2024-03-01 10:00:00.000"},
        {m_colleagues.at(1), 2, "2024-03-05 10:00:00.000"},
        {QStringLiteral("G0001"), 3, "2024-03-09 10:00:00.000"},
        {m_colleagues.at(2), 2, "2024-02-01 10:00:00.000"},
    };
    for (const auto &row : rows) {
        query.prepare(QStringLiteral("INSERT INTO vel_Recent_Contact (User_ID, Contact_Date, Type) VALUES (?, ?, ?)"));
        query.addBindValue(row.id);
        query.addBindValue(QString::fromLatin1(row.date));
        query.addBindValue(row.type);
        QVERIFY(query.exec());
    }

    MainDialog *main = panel();
    QFocusEvent focusIn(QEvent::FocusIn);
    // The event is sent directly to the box and handled before sendEvent() returns. This works
    // without the window being active, but the box does not really get the keyboard focus, so
    // hasFocus() says nothing here.
    QApplication::sendEvent(main->searchEdit(), &focusIn);
    // Page 0 of the left stack holds the search results; the tabs start at 1.
    QCOMPARE(main->leftStack()->currentIndex(), 0);
    searchModel *results = main->resultModel();
    QStringList ids;
    for (int row = 0; row < results->rowCount(); ++row)
        ids << results->index(row, 0).data(IdRole).toString();
    QCOMPARE(ids, (QStringList{m_colleagues.at(1), m_colleagues.at(0), m_colleagues.at(2)}));

    QFocusEvent focusOut(QEvent::FocusOut);
    QApplication::sendEvent(main->searchEdit(), &focusOut);
    // Losing the focus with an empty box leads back to the tab shown before the search, here the
    // conversations.
    QCOMPARE(main->currentTab(), 1);
    query.exec(QStringLiteral("DELETE FROM vel_Recent_Contact"));
}

// Searches the real directory and checks the shape of the result: categories in a fixed order,
// none of them empty, all expanded.
void TestMainDialog::searchCategories()
{
    MainDialog *main = panel();
    searchModel *results = main->resultModel();
    const QStringList order{QStringLiteral("DepartMent"), QStringLiteral("Colleague"), QStringLiteral("Group")};

    // A department's and a group's own names find them in their categories.
    const GroupData *group = AppSession::directory()->groupManager()->groupRegistry().first();
    const QString department = AppSession::directory()->organizationManager()->root()->departments().first()->name();
    for (const QString &text : {QStringLiteral("cj"), group->name(), department}) {
        main->search(text);
        const QStringList categories = rowTexts(results);
        QVERIFY2(!categories.isEmpty(), qPrintable(text));
        int last = -1;
        for (int row = 0; row < categories.size(); ++row) {
            const int position = order.indexOf(categories.at(row));
            // The position has to grow from row to row. This one comparison catches a wrong order,
            // a category listed twice (equal position) and an unknown name: indexOf() gives -1 for
            // it, which is not above the initial -1.
            QVERIFY2(position > last, qPrintable(categories.join(',')));
            last = position;
            const QModelIndex category = results->index(row, 0);
            QVERIFY(results->rowCount(category) > 0);
            QVERIFY(main->searchView()->isExpanded(category));
        }
    }
    // The loop above accepts any categories in the right order. These searches make sure that the
    // one expected for each text is really among them.
    main->search(QStringLiteral("cj"));
    QVERIFY(rowTexts(results).contains(QStringLiteral("Colleague")));
    main->search(group->name());
    QVERIFY(rowTexts(results).contains(QStringLiteral("Group")));
    main->search(department);
    QVERIFY(rowTexts(results).contains(QStringLiteral("DepartMent")));
    main->search(QStringLiteral("qqzzxxqq"));
    QCOMPARE(results->rowCount(), 0);
}

// Puts a small known tree into the result model without a search. With categories, the paths for
// resultAt() are "0" for A with "0.0" and "0.1", and "1" for B with "1.0" and "1.1"; the last two
// are m_colleagues 0 and 1. Without categories the same two colleagues are "0" and "1".
void TestMainDialog::fillResults(bool categories)
{
    searchModel *results = panel()->resultModel();
    // The nodes are changed directly, behind the back of the view, so the change has to lie
    // between the begin and the end of a model reset. Otherwise the view would go on using indexes
    // of nodes that clear() has removed.
    results->velBeginResetModel();
    results->root()->clear();
    if (categories) {
        auto *a = new search_DepNode(QStringLiteral("A"), QString(), results);
        a->addDepartment(new search_DepNode(QStringLiteral("a0"), QStringLiteral("D9000"), results));
        a->addDepartment(new search_DepNode(QStringLiteral("a1"), QStringLiteral("D9001"), results));
        auto *b = new search_DepNode(QStringLiteral("B"), QString(), results);
        b->addPerson(new PersonNode(m_colleagues.at(0), results));
        b->addPerson(new PersonNode(m_colleagues.at(1), results));
        results->root()->addDepartment(a);
        results->root()->addDepartment(b);
    } else {
        results->root()->addPerson(new PersonNode(m_colleagues.at(0), results));
        results->root()->addPerson(new PersonNode(m_colleagues.at(1), results));
    }
    results->velEndResetModel();
    // A reset leaves the tree collapsed, so the categories are opened again afterwards; the rows
    // below them then have a place in the view.
    panel()->searchView()->expandAll();
}

// In keys, each letter is one key press: D for down, U for up. An empty start means no current
// row, and expected is the path as pathOf() writes it.
void TestMainDialog::keyboardNavigation_data()
{
    QTest::addColumn<bool>("categories");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("expected");

    QTest::newRow("down from nothing: first hit") << true << "" << "D" << "0.0";
    // Category rows are passed over: from nothing to "0.0", then "0.1", then straight to "1.0"
    // without stopping at "1".
    QTest::newRow("down across categories") << true << "" << "DDD" << "1.0";
    QTest::newRow("down stops at the last hit") << true << "" << "DDDDDD" << "1.1";
    QTest::newRow("up from nothing: last hit") << true << "" << "U" << "1.1";
    QTest::newRow("up across categories") << true << "1.0" << "U" << "0.1";
    QTest::newRow("up stops at the first hit") << true << "0.0" << "U" << "0.0";
    // A category row can still be current, for example after a click. From "1", down goes to its
    // own first hit "1.0" and up to the last hit of the category before, "0.1".
    QTest::newRow("down from a category row") << true << "1" << "D" << "1.0";
    QTest::newRow("up from a category row") << true << "1" << "U" << "0.1";
    QTest::newRow("flat: down from nothing") << false << "" << "D" << "0";
    QTest::newRow("flat: down stops") << false << "" << "DDD" << "1";
    QTest::newRow("flat: up stops") << false << "0" << "U" << "0";
    QTest::newRow("flat: up from nothing") << false << "" << "U" << "1";
}

void TestMainDialog::keyboardNavigation()
{
    QFETCH(bool, categories);
    QFETCH(QString, start);
    QFETCH(QString, keys);
    QFETCH(QString, expected);

    MainDialog *main = panel();
    fillResults(categories);
    // The start row is set after filling, since the model reset in fillResults() drops the current
    // row.
    main->searchView()->setCurrentIndex(resultAt(main->resultModel(), start));
    // Calls the panel's slots directly, so the test needs neither focus nor an active window.
    for (const QChar key : keys) {
        if (key == QLatin1Char('D'))
            main->onKeyDown();
        else
            main->onKeyUp();
    }
    QCOMPARE(pathOf(main->searchView()->currentIndex()), expected);
}

void TestMainDialog::openingHits()
{
    MainDialog *main = panel();
    ChatManager *chat = AppSession::app()->chatManager();
    // The spy stays connected for the whole test, so the counts add up: 1 after the colleague,
    // still 1 after the own entry and the department, 2 after the group.
    QSignalSpy chats(chat, &ChatManager::sgnSetChat);

    // Starts away from the conversations, so that the change to tab 1 can only come from opening
    // the chat.
    main->setCurrentTab(3);
    fillResults(true);
    main->onSearchDoubleClicked(resultAt(main->resultModel(), "1"));
    main->onSearchDoubleClicked(resultAt(main->resultModel(), "1.1"));
    // Two double clicks, one chat: the category row "1" opens nothing, and "1.1" opens a chat of
    // type 2 with the second colleague.
    QCOMPARE(chats.count(), 1);
    QCOMPARE(chats.at(0), (QVariantList{2, m_colleagues.at(1)}));
    QCOMPARE(main->currentTab(), 1);

    // The own entry only leaves the search.
    main->setCurrentTab(3);
    main->resultModel()->velBeginResetModel();
    main->resultModel()->root()->clear();
    main->resultModel()->root()->addPerson(new PersonNode(ownId(), main->resultModel()));
    main->resultModel()->velEndResetModel();
    main->onSearchDoubleClicked(main->resultModel()->index(0, 0));
    QCOMPARE(chats.count(), 1);
    QCOMPARE(main->currentTab(), 3);

    // A department is shown in the organisation tab.
    const auto *top = static_cast<OrgDepNode *>(AppSession::directory()->organizationManager()->root()->departments().first());
    main->resultModel()->velBeginResetModel();
    main->resultModel()->root()->clear();
    // Built by hand with the id of a real department. The ones from fillResults() would not do,
    // because the organisation tab has to find this department in its own tree.
    auto *category = new search_DepNode(QStringLiteral("DepartMent"), QString(), main->resultModel());
    category->addDepartment(new search_DepNode(top->name(), top->departmentId(), main->resultModel()));
    main->resultModel()->root()->addDepartment(category);
    main->resultModel()->velEndResetModel();
    main->onSearchReturn(); // no current row: nothing
    QCOMPARE(main->currentTab(), 3);
    main->searchView()->setCurrentIndex(resultAt(main->resultModel(), "0.0"));
    main->onSearchReturn();
    QCOMPARE(main->currentTab(), 2);
    auto *org = qobject_cast<tabWidget_ORG *>(main->tabPage(2));
    // Polled, so that the tree may still select the department after the tab has changed.
    QTRY_COMPARE(org->view()->currentIndex().data(IdRole).toString(), top->departmentId());

    // A group opens its conversation.
    const QString groupId = AppSession::directory()->groupManager()->groupRegistry().firstKey();
    // This time a real search fills the model. It may bring other hits too, so the group is looked
    // up by its id among the children of the categories instead of at a fixed path.
    main->search(AppSession::directory()->groupManager()->groupData(groupId)->name());
    QModelIndex groupRow;
    for (int row = 0; row < main->resultModel()->rowCount(); ++row) {
        const QModelIndex index = main->resultModel()->index(row, 0);
        for (int child = 0; child < main->resultModel()->rowCount(index); ++child) {
            if (main->resultModel()->index(child, 0, index).data(IdRole).toString() == groupId)
                groupRow = main->resultModel()->index(child, 0, index);
        }
    }
    QVERIFY(groupRow.isValid());
    main->onSearchDoubleClicked(groupRow);
    QCOMPARE(chats.count(), 2);
    QCOMPARE(chats.at(1), (QVariantList{3, groupId}));
}

// The frame with the buttons belongs to the current row: it appears on hits, disappears on
// category rows and without a current row, and offers the profile button for colleagues only.
void TestMainDialog::hoverFrameFollowsRow()
{
    MainDialog *main = panel();
    QFocusEvent focusIn(QEvent::FocusIn);
    // The focus has to come before fillResults(): with an empty box it lists the recent colleagues
    // in the same model and would overwrite the prepared tree.
    QApplication::sendEvent(main->searchEdit(), &focusIn);
    fillResults(true);
    QFrame *frame = main->hoverFrame();
    OrgTreeView *view = main->searchView();

    view->setCurrentIndex(resultAt(main->resultModel(), "1.0"));
    // isVisibleTo() asks whether the frame itself is shown within the viewport, whatever the state
    // of the window around it.
    QVERIFY(frame->isVisibleTo(view->viewport()));
    QVERIFY(main->viewInfoButton()->isVisibleTo(frame));
    const QRect row = view->visualRect(view->currentIndex());
    // The frame ends one pixel before the row's right edge. Vertically a difference of one pixel
    // is allowed, since QRect rounds its centre to whole pixels.
    QCOMPARE(frame->geometry().right(), row.right() - 1);
    QCOMPARE(frame->width(), frame->sizeHint().width() + 1);
    QVERIFY(qAbs(frame->geometry().center().y() - row.center().y()) <= 1);

    view->setCurrentIndex(resultAt(main->resultModel(), "0.1"));
    QVERIFY(frame->isVisibleTo(view->viewport()));
    QVERIFY(!main->viewInfoButton()->isVisibleTo(frame));

    view->setCurrentIndex(resultAt(main->resultModel(), "0"));
    QVERIFY(!frame->isVisibleTo(view->viewport()));
    // A hit is made current first, so that the frame is showing again and the invalid index really
    // has something to hide.
    view->setCurrentIndex(resultAt(main->resultModel(), "1.1"));
    view->setCurrentIndex(QModelIndex());
    QVERIFY(!frame->isVisibleTo(view->viewport()));

    // "View Profile" asks for the colleague's profile and shows it.
    view->setCurrentIndex(resultAt(main->resultModel(), "1.1"));
    // Done before the action, so that a request left from an earlier step is not taken for the one
    // that onSearchViewInfo() sends.
    m_session.skipPackets(Command::GetUserInfo);
    main->onSearchViewInfo();
    QVERIFY(m_session.nextPacketFor(Command::GetUserInfo, m_colleagues.at(1)));
    QVERIFY(profileWindow());
    QCOMPARE(profileWindow()->currentUserId(), m_colleagues.at(1));

    // "View in the main panel" reveals the colleague in the organisation tree.
    main->onSearchViewInOrg();
    // No row was chosen again: the slot works on the row that is still current, "1.1", which is
    // the second colleague.
    QCOMPARE(main->currentTab(), 2);
    auto *org = qobject_cast<tabWidget_ORG *>(main->tabPage(2));
    QTRY_COMPARE(org->view()->currentIndex().data(IdRole).toString(), m_colleagues.at(1));
    QFocusEvent focusOut(QEvent::FocusOut);
    QApplication::sendEvent(main->searchEdit(), &focusOut);
}

// A long name in the hovered row ends in "…" left of the buttons laid over
// the row; the other rows keep the row's whole width.
void TestMainDialog::hoveredRowEndsShortOfItsButtons()
{
    MainDialog *main = panel();
    QFocusEvent focusIn(QEvent::FocusIn);
    QApplication::sendEvent(main->searchEdit(), &focusIn);
    PersonData *first = AppSession::directory()->getPersonData(m_colleagues.at(0));
    PersonData *second = AppSession::directory()->getPersonData(m_colleagues.at(1));
    const QString names[] = {first->name(), second->name()};
    // A failing QVERIFY or QCOMPARE returns from the function at once. The guard runs on that path
    // as well, so the long names and the search page do not leak into the tests that follow.
    auto restore = qScopeGuard([&] {
        first->setName(names[0]);
        second->setName(names[1]);
        QFocusEvent focusOut(QEvent::FocusOut);
        QApplication::sendEvent(main->searchEdit(), &focusOut);
    });
    const QString longName = QStringLiteral("Anna Becker(研发中心综合管理部平台架构组第三小组)");
    first->setName(longName);
    second->setName(longName);
    // Both names are already long at this point, so the two rows differ only in which one is
    // hovered.
    fillResults(false);
    OrgTreeView *view = main->searchView();
    QTRY_VERIFY(view->isVisible());
    QFrame *frame = main->hoverFrame();

    const QRect hovered = view->visualRect(main->resultModel()->index(0, 0));
    // The event goes to the window, not to the view, so the row's centre is converted from
    // viewport to window coordinates. Hovering also makes the row current, which is checked below.
    QTest::mouseMove(main->windowHandle(), view->viewport()->mapTo(main, hovered.center()));
    QTRY_VERIFY(frame->isVisible());
    QCOMPARE(view->currentIndex().row(), 0);
    QVERIFY(main->grab().save(screenshotFolder() + QStringLiteral("/search-hovered-row.png")));

    TextRecorder drawn;
    // Paints the list into a recorder that keeps each drawn text with its area, so the elided text
    // can be compared instead of pixels.
    view->viewport()->render(&drawn);
    const QRect other = view->visualRect(main->resultModel()->index(1, 0));
    QString hoveredText;
    QString otherText;
    qreal hoveredRight = 0;
    qreal otherRight = 0;
    for (int i = 0; i < drawn.texts().size(); ++i) {
        const QRectF area = drawn.textAreas().at(i);
        // A text belongs to the row that contains its centre. A name may be drawn in several
        // pieces, for instance when its scripts need different fonts, so the pieces are joined and
        // the rightmost edge counts.
        if (hovered.contains(area.center().toPoint())) {
            hoveredText += drawn.texts().at(i);
            hoveredRight = qMax(hoveredRight, area.right());
        } else if (other.contains(area.center().toPoint())) {
            otherText += drawn.texts().at(i);
            otherRight = qMax(otherRight, area.right());
        }
    }
    const QString seen = QStringLiteral("\"%1\" to %2, \"%3\" to %4, buttons from %5")
                             .arg(hoveredText).arg(hoveredRight).arg(otherText).arg(otherRight)
                             .arg(frame->geometry().left());
    // Without its last character, the ellipsis, the drawn text has to be the beginning of the
    // name: "Anna Bec…" would become "Anna Bec" and pass.
    QVERIFY2(hoveredText.endsWith(QChar(0x2026)) && longName.startsWith(hoveredText.chopped(1)), qPrintable(seen));
    QVERIFY2(hoveredRight < frame->geometry().left(), qPrintable(seen));
    // The same name in the other row has to run past the left edge of the buttons. This also
    // proves that the name is long enough for the elision above to mean anything.
    QVERIFY2(otherRight > frame->geometry().left() && otherText.size() > hoveredText.size(), qPrintable(seen));

    // The mouse leaves the list: the row has its whole width again.
    QTest::mouseMove(main->windowHandle(), main->searchEdit()->mapTo(main, QPoint(2, 2)));
    QTRY_VERIFY(!frame->isVisible());
}

void TestMainDialog::searchFocusBringsBackTab()
{
    MainDialog *main = panel();
    main->setCurrentTab(4);
    QFocusEvent focusIn(QEvent::FocusIn);
    QApplication::sendEvent(main->searchEdit(), &focusIn);
    // While the results are shown, the current tab is 0.
    QCOMPARE(main->currentTab(), 0);
    QVERIFY(main->searchEdit()->m_clearButton->isVisibleTo(main->searchEdit()));
    // A tab button shows its page directly while the results are up.
    main->setCurrentTab(3);
    QCOMPARE(main->currentTab(), 3);
    QApplication::sendEvent(main->searchEdit(), &focusIn);
    QFocusEvent focusOut(QEvent::FocusOut);
    QApplication::sendEvent(main->searchEdit(), &focusOut);
    // The search returns to the tab that was current when it began, which is now 3 and no longer
    // the 4 from the start of the test.
    QCOMPARE(main->currentTab(), 3);
    QVERIFY(!main->searchEdit()->m_clearButton->isVisibleTo(main->searchEdit()));
}

void TestMainDialog::escapeAndOpeningLeaveTheSearch_data()
{
    QTest::addColumn<QString>("how");

    QTest::newRow("escape") << "escape";
    QTest::newRow("return on a hit") << "return";
    QTest::newRow("show in organisation") << "organisation";
}

void TestMainDialog::escapeAndOpeningLeaveTheSearch()
{
    QFETCH(QString, how);

    MainDialog *main = panel();
    main->setCurrentTab(3);
    main->activateWindow();
    // Unlike the tests that send focus events, this one needs the real keyboard focus, which a
    // widget only gets in an active window.
    QVERIFY(QTest::qWaitForWindowActive(main));
    SearchLineEdit *edit = main->searchEdit();
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());
    QTest::keyClicks(edit, QStringLiteral("cj"));
    QCOMPARE(main->currentTab(), 0);
    QVERIFY(main->resultModel()->rowCount() > 0);

    if (how == QLatin1String("escape")) {
        QTest::keyClick(edit, Qt::Key_Escape);
        QCOMPARE(main->currentTab(), 3);
    } else {
        // The first colleague found.
        const QModelIndex colleagues = main->resultModel()->match(main->resultModel()->index(0, 0), Qt::DisplayRole,
                                                                  QStringLiteral("Colleague"), 1, Qt::MatchExactly).value(0);
        // match() searches the top level only, as no recursive flag is given. Without such a
        // category the list is empty and value(0) gives an invalid index, which is caught here
        // before its child is used.
        QVERIFY(colleagues.isValid());
        main->searchView()->setCurrentIndex(main->resultModel()->index(0, 0, colleagues));
        if (how == QLatin1String("return"))
            QTest::keyClick(edit, Qt::Key_Return);
        else
            main->onSearchViewInOrg();
        // Opening the colleague ends in the conversations (1), showing them in the organisation in
        // tab 2. Neither may lead back to tab 3 as Escape does.
        QVERIFY(main->currentTab() == 1 || main->currentTab() == 2);
    }
    // Nothing of the search stays behind over the tabs.
    QVERIFY(edit->text().isEmpty());
    QVERIFY(!edit->hasFocus());
    QVERIFY(!edit->m_clearButton->isVisibleTo(edit));

    // Text left in a box that lost the focus keeps its clear button.
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());
    QTest::keyClicks(edit, QStringLiteral("cj"));
    // Moves only the focus, without a click on the button, so nothing but the loss of focus acts
    // on the box.
    main->tabButton(4)->setFocus();
    QTRY_VERIFY(!edit->hasFocus());
    QVERIFY(edit->m_clearButton->isVisibleTo(edit));
    // Empties the box for the tests that follow, since text left in it would no longer count as an
    // empty search.
    edit->onClear();
    QVERIFY(edit->text().isEmpty());
}

void TestMainDialog::tabButtonMenus()
{
    MainDialog *main = panel();
    main->setCurrentTab(1);
    {
        // The block ends this probe before the next one is made. Its pending looks end with it, so
        // it cannot close the menu meant for the second probe.
        PopupProbe probe;
        // Emits what a right click on the button would. The organisation's menu belongs to its
        // open tab, so nothing may appear while the conversations are shown.
        emit main->tabButton(2)->customContextMenuRequested(QPoint(5, 5));
        QCoreApplication::processEvents(); // the probe's first look
        QVERIFY(!probe.shown);
    }
    main->setCurrentTab(2);
    PopupProbe probe;
    emit main->tabButton(2)->customContextMenuRequested(QPoint(5, 5));
    QTRY_VERIFY(probe.shown);
    QCOMPARE(probe.entries, (QStringList{"Avatar", "Sort Display", "Hide offline contacts"}));
}

void TestMainDialog::createGroupFromMenu()
{
    MainDialog *main = panel();
    // The menu is handed over to the caller, who deletes it below.
    QMenu *menu = main->createGroupMenu();
    QStringList entries;
    for (QAction *action : menu->actions()) {
        entries << action->text();
        QVERIFY(action->shortcut().isEmpty());
    }
    QCOMPARE(entries, (QStringList{"Create a group", "Create a discussion"}));

    // Runs the entry without showing the menu. The actions go with their menu, so the menu is
    // deleted only afterwards.
    menu->actions().first()->trigger();
    delete menu;
    // The QPointer becomes null when the dialog is destroyed, which is how the end of this test
    // sees that it has closed.
    QPointer<CreateGroupDialog> dialog = CreateGroupDialog::m_createGroupDialog.data();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QVERIFY(!dialog->parent());
    QCOMPARE(dialog->counterText(), QStringLiteral("Contacts selected 0/1000"));

    // The dialog sends the creation and closes when the server confirms it.
    m_session.skipPackets(Command::GroupCreate);
    // The spaces are part of the test: those at the ends are dropped and the run in the middle
    // becomes one, so the request below carries "Launch team".
    dialog->setGroupName(QStringLiteral("  Launch   team "));
    QVERIFY(dialog->pick(QStringLiteral("Person@") + m_colleagues.at(0)));
    // The own user cannot be picked as a member, so the list sent below begins with the colleague.
    QVERIFY(!dialog->pick(QStringLiteral("Person@") + ownId()));
    dialog->onAccept();
    Packet request;
    QVERIFY(m_session.nextPacket(Command::GroupCreate, &request));
    QCOMPARE(request.parameterAt(0), QStringLiteral("0"));
    QCOMPARE(request.parameterAt(1), QStringLiteral("Launch team"));
    QVERIFY(QString::fromUtf8(request.property(QStringLiteral("ssid1_userinfos"))).startsWith(m_colleagues.at(0) + ';'));
    // Waits for the server's answer: the dialog does not go away on onAccept() itself but when the
    // confirmation arrives.
    QTRY_VERIFY(!dialog);
}

void TestMainDialog::avatarAndSettingsButtons()
{
    MainDialog *main = panel();
    m_session.skipPackets(Command::GetUserInfo);
    // The first opening of the window, as after the start.
    PersonalInfoWidget::destroy();
    QVERIFY(!profileWindow());
    QTest::mouseClick(main->avatarButton(), Qt::LeftButton);
    QVERIFY(m_session.nextPacketFor(Command::GetUserInfo, ownId()));
    QCOMPARE(profileWindow()->currentUserId(), ownId());
    QCOMPARE(profileWindow()->parentWidget(), main);
    QVERIFY(profileWindow()->isVisible());
    // The own profile can be edited from the first opening on.
    auto *edit = profileWindow()->findChild<QPushButton *>(QStringLiteral("btn_EditInfo"));
    QVERIFY(edit && edit->isVisible());
    // Escape closes it as its cross does.
    QTest::keyClick(profileWindow(), Qt::Key_Escape);
    // The closed window is destroyed, not just hidden, and that may take another turn of the event
    // loop, so the test polls for it.
    QTRY_VERIFY(!profileWindow());
    // A fresh window, for the own picture again: "Edit" at once.
    QTest::mouseClick(main->avatarButton(), Qt::LeftButton);
    QVERIFY(profileWindow() && profileWindow()->isVisible());
    QVERIFY(profileWindow()->findChild<QPushButton *>(QStringLiteral("btn_EditInfo"))->isVisible());
    profileWindow()->close();
    QTRY_VERIFY(!profileWindow());

    // A real click would check the button before its slot runs. That is imitated here, so the
    // check further down shows that the slot releases the button again.
    main->settingsButton()->setChecked(true);
    main->onCfgbtnClicked();
    QVERIFY(settingsWindow(*AppSession::app())->isVisible());
    QCOMPARE(settingsWindow(*AppSession::app())->parentWidget(), main);
    QVERIFY(!main->settingsButton()->isChecked());
    // And the settings, as their Cancel does.
    QTest::keyClick(settingsWindow(*AppSession::app()), Qt::Key_Escape);
    // Unlike the profile window, the settings window survives being closed: it is only hidden, so
    // it can still be asked for its visibility.
    QVERIFY(!settingsWindow(*AppSession::app())->isVisible());
}

// With more conversations than the panel shows, the scroll bar stands beside
// the rows: badges, times and previews end inside the viewport.
void TestMainDialog::scrolledConversationListKeepsRowsInSight()
{
    MainDialog *main = panel();
    main->setCurrentTab(1);
    // At the smallest size, twelve conversations no longer fit and the scroll bar has to appear.
    main->resize(main->minimumSize());
    RecentManager *recent = AppSession::directory()->recentManager();
    const QString preview = QStringLiteral("The release notes are ready for review, please have a look before 15:00");
    int added = 0;
    for (const QString &id : m_session.server.company().personIds()) {
        if (id == ownId() || added == 12)
            continue;
        ++added;
        // Each conversation is one second newer than the one before. The unread counts run from 7
        // to 84, so badges with one and with two digits are both covered.
        recent->updateItem(QDateTime::currentDateTime().addSecs(added), RecentManager::Person,
                           QStringLiteral("scroll-%1").arg(added), id, preview, added * 7);
    }
    tabWidget_Recent *tab = recentTab();
    QListView *view = tab->view();
    QTRY_VERIFY(view->verticalScrollBar()->isVisible());
    QWidget *viewport = view->viewport();
    // A scroll bar laid over the rows would leave the viewport as wide as the view. The narrower
    // viewport proves that the bar takes its own space.
    QVERIFY(viewport->width() < view->width() - 1);

    const auto *delegate = qobject_cast<RecentContactDelegate *>(view->itemDelegate());
    QVERIFY(delegate);
    const QFontMetrics metrics(view->font());
    int checked = 0;
    for (int row = 0; row < view->model()->rowCount(); ++row) {
        const QModelIndex index = view->model()->index(row, 0);
        const QStyleOptionViewItem option = ViewOptions::of(view, index);
        // The model also holds rows scrolled out of sight; only those at least partly inside the
        // viewport are checked.
        if (!option.rect.intersects(viewport->rect()))
            continue;
        const auto layout = RecentContactDelegate::rowLayout(option, index, metrics, QDateTime::currentDateTime());
        const QString name = index.data().toString();
        // Takes left edge, top and height from the row but the width from the viewport, so a row
        // laid out wider than the visible area fails the checks below.
        const QRect inSight(option.rect.left(), option.rect.top(), viewport->width(), option.rect.height());
        for (const QRect &part : {layout.name, layout.time, layout.text})
            QVERIFY2(inSight.contains(part), qPrintable(name));
        if (index.data(UnreadCountRole).toInt() > 0) {
            ++checked;
            QVERIFY2(inSight.contains(layout.badge), qPrintable(name));
            QVERIFY2(layout.text.right() < layout.badge.left(), qPrintable(name));
        }
        // The preview is too long for the smallest panel, so its last line has to end in an
        // ellipsis instead of being cut off.
        if (index.data(NoteRole).toString() == preview)
            QVERIFY2(layout.lastText.endsWith(QChar(0x2026)), qPrintable(layout.lastText));
    }
    // Guards against passing for nothing: at least five rows with a badge must really have been
    // checked.
    QVERIFY(checked >= 5);
    viewport->repaint();
    QVERIFY(main->grab().save(screenshotFolder() + QStringLiteral("/conversations-scrolled.png")));
}

// Last: a quit ends every event loop of the run.
void TestMainDialog::closingHidesOrQuits()
{
    MainDialog *main = panel();
    QSettings settings(QStringLiteral("Sorkel"), QStringLiteral("SystemSettings"));
    // With Quit off, closing must keep the panel alive: hidden when there is a tray, minimised
    // when there is none. The pointer comparisons confirm that it is still the same object.
    settings.setValue(QStringLiteral("Quit"), false);
    // Into the tray when there is one.
    QSystemTrayIcon *tray = AppSession::app()->trayIcon();
    tray->show();
    main->close();
    QVERIFY(main->isHidden());
    QCOMPARE(AppSession::app()->mainDialog(), main);

    // Without a tray nothing could bring a hidden panel back: it is minimised.
    tray->hide();
    main->showNormal();
    main->close();
    QVERIFY(main->isVisible());
    QVERIFY(main->isMinimized());
    QCOMPARE(AppSession::app()->mainDialog(), main);
    AppSession::app()->showMainDialog();
    QVERIFY(!main->isMinimized());

    main->show();
    settings.setValue(QStringLiteral("Quit"), true);
    // Writes the value out before the panel is closed, as the choice between hiding and quitting
    // depends on it.
    settings.sync();
    QEventLoop loop;
    // The close is queued because a quit only ends loops that are already running; called before
    // exec(), it would have no loop to end.
    QTimer::singleShot(0, main, &QWidget::close);
    // The way out if no quit comes. A quit ends the loop with 0, while this timer ends it with 7
    // after three seconds, so the comparison tells the two apart and the test cannot hang.
    QTimer::singleShot(3000, &loop, [&loop] { loop.exit(7); });
    QCOMPARE(loop.exec(), 0);
    QVERIFY(main->isHidden());
}

VEL_APP_TEST_MAIN(TestMainDialog)
#include "tst_maindialog.moc"
