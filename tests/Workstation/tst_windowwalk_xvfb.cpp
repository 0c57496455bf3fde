// Every window a user can open, walked with Tab as a blind user walks it:
// real key presses on the real window, and what a screen reader hears of
// each stop taken from the accessibility bus. Every stop must tell of itself
// (a focus event comes) and be named by more than its role, and Tab must
// come round. A window fails with the whole list of what it got wrong.

#include "Chat/Engine/chatmanager.h"
#include "Chat/chatfavourites.h"
#include "Chat/groupchatdialog.h"
#include "Chat/groupmemberpanel.h"
#include "Chat/personchatdialog.h"
#include "Data/Store/messagestore.h"
#include "Data/groupdata.h"
#include "Data/recentmanager.h"
#include "Data/recentmodel.h"
#include "Data/webapplicationservice.h"
#include "Group/Engine/groupmanager.h"
#include "Group/groupsettingwidget.h"
#include "Network/groupkind.h"
#include "Tool/MyCollection/collectionwidget.h"
#include "Tool/PersonInfoWidget/personalinfowidget.h"
#include "Tool/SystemSetting/syssettingsdialog.h"
#include "Tool/confirmpassworddialog.h"
#include "Tool/imagepreviewwidget.h"
#include "View/orgtreeview.h"
#include "Workstation/maindialog.h"
#include "Workstation/shownewmessagetipwidget.h"
#include "Workstation/tabwidget_group.h"
#include "Workstation/tabwidget_recent.h"
#include "support/appsession.h"
#include "support/apptestmain.h"
#include "support/atspibus.h"
#include "support/grouppane.h"
#include "support/recenttab.h"
#include "support/screenshots.h"
#include "support/settingswindow.h"
#include "support/testtime.h"

#include <QAccessible>
#include <QListView>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QX11Info>

#include <memory>

namespace {

// Colleague is the other side of the chat, notice and toast cases; Other joins in for the bulk
// message, which goes to two people.
const QString Colleague = QStringLiteral("U00002");
const QString Other = QStringLiteral("U00003");

// More stops than any window has: a walk that has not come round by then
// is caught in a loop that misses its start.
constexpr int MaxStops = 120;

// A name that only repeats the kind of control tells a listener nothing.
bool namesOnlyItsRole(const QString &name, const QString &role)
{
    // The comparison ignores case and outer spaces: " Push Button " with the role "push button"
    // counts as unnamed, while "Save" does not. An empty name counts as unnamed whatever the role.
    const QString bare = name.trimmed();
    return bare.isEmpty() || bare.compare(role, Qt::CaseInsensitive) == 0;
}

// Key presses go to the widget that has the focus within the window, or to the window itself while
// nothing in it has. The walk relies on the second case to recognise a window without stops.
QWidget *keyTarget(QWidget *window)
{
    return window->focusWidget() ? window->focusWidget() : window;
}

// Builds the text that points a reader of the fault list to a control: class name, then object
// name and quoted accessible name where they exist. A button might read: QPushButton btn_profile
// "Profile".
QString describe(QWidget *widget)
{
    QString text = QLatin1String(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        text += QLatin1Char(' ') + widget->objectName();
    if (QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget)) {
        const QString name = iface->text(QAccessible::Name);
        if (!name.isEmpty())
            text += QStringLiteral(" \"%1\"").arg(name);
    }
    return text;
}

} // namespace

// For each row the test opens a window with open(), finds a working recorder with listen() and
// then calls walk(), which uses m_recorder without checking it. That order must hold. One login
// and one main panel serve all rows, while cleanup() puts away the smaller windows in between.
class TestWindowWalk : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void everyStopIsNamedAndTold_data();
    void everyStopIsNamedAndTold();

private:
    // Valid once initTestCase() has shown the main dialog; the functions that use it do not test
    // for null.
    MainDialog *panel() const { return AppSession::app()->mainDialog(); }
    QWidget *open(const QString &which);
    QWidget *panelPage(int tab);
    GroupSettingWidget *openGroupPane();
    QStringList walk(QWidget *window);
    bool listen(QWidget *window);

    AppSession m_session;
    std::unique_ptr<AtspiBus::FocusRecorder> m_recorder;
    // The favourites window belongs to the test and has no other owner, so cleanup() deletes it by
    // resetting this pointer.
    std::unique_ptr<CollectionWidget> m_favourites;
    // Windows to close after the row. They are not owned here, and one may already have deleted
    // itself, which the QPointer shows by turning null.
    QList<QPointer<QWidget>> m_closing;
};

void TestWindowWalk::initTestCase()
{
    // A skip in initTestCase() skips the whole class, so the rows never run without an X server or
    // an accessibility bus.
    if (!QX11Info::isPlatformX11())
        QSKIP("needs an X server (run under xvfb-run)");
    if (AtspiBus::busPid() <= 0)
        QSKIP(qPrintable(QStringLiteral("no accessibility bus: %1").arg(AtspiBus::failure())));
    QVERIFY(m_session.login());
    AppSession::app()->showMainDialog();
    QVERIFY(QTest::qWaitForWindowExposed(panel()));
}

// A recorder that hears this window, one per window: the bridge learns of a
// listener by a signal it can miss while it starts, so one that hears
// nothing of the first Tab is started again.
bool TestWindowWalk::listen(QWidget *window)
{
    const auto any = [](const AtspiBus::FocusRecorder::Event &) { return true; };
    // Dropping the previous window's recorder first also lets the loop start, since it runs only
    // while m_recorder is empty.
    m_recorder.reset();
    for (int attempt = 0; attempt < 5 && !m_recorder; ++attempt) {
        auto recorder = std::make_unique<AtspiBus::FocusRecorder>();
        // A recorder that cannot be made ready ends the search at once; the retries are for one
        // that is ready but hears nothing.
        if (!recorder->ready())
            return false;
        // Each attempt moves the focus one stop on, so walk() may begin anywhere in the window.
        // That does not matter, because it goes round from wherever it starts.
        QTest::keyClick(keyTarget(window), Qt::Key_Tab);
        if (!recorder->take(any, scaledMsecs(3000)).isEmpty())
            m_recorder = std::move(recorder);
    }
    return bool(m_recorder);
}

void TestWindowWalk::cleanup()
{
    // The settings window stays open from page to page, as a user goes
    // through them.
    PersonalInfoWidget::destroy();
    m_favourites.reset();
    for (const QPointer<QWidget> &window : qAsConst(m_closing)) {
        // The picture viewer, the password box and the toast come through here. The null check
        // covers a window that was deleted during the test.
        if (window)
            window->close();
    }
    m_closing.clear();
}

QWidget *TestWindowWalk::panelPage(int tab)
{
    // The tabs are pages of one window, so the panel itself is returned and the walk covers its
    // shared controls along with the page.
    panel()->setCurrentTab(tab);
    return panel();
}

// The first group (not a discussion) of the Groups tab, picked with the mouse.
GroupSettingWidget *TestWindowWalk::openGroupPane()
{
    return openFirstGroupPane(panel());
}

QWidget *TestWindowWalk::open(const QString &which)
{
    if (which == QLatin1String("conversations"))
        return panelPage(MainDialog::RecentTab);
    if (which == QLatin1String("organisation"))
        return panelPage(MainDialog::OrgTab);
    if (which == QLatin1String("contacts"))
        return panelPage(MainDialog::ContactTab);
    if (which == QLatin1String("groups"))
        return panelPage(MainDialog::GroupTab);
    if (which == QLatin1String("applications"))
        return panelPage(MainDialog::AppTab);
    if (which == QLatin1String("one-to-one chat")) {
        panel()->setCurrentTab(MainDialog::RecentTab);
        recentTab()->CreateChat(BaseNode::Person, Colleague);
        PersonChatDialog *page = recentTab()->getPersonDialog(Colleague);
        // The walk needs the top-level window, because it asks that window for its focus widget
        // and activates it; the chat page alone would not do.
        return page ? page->window() : nullptr;
    }
    if (which == QLatin1String("group chat")) {
        panel()->setCurrentTab(MainDialog::RecentTab);
        // firstKey() needs a registry that is not empty, so the session's user must be in at least
        // one group.
        const QString group = AppSession::directory()->groupManager()->groupRegistry().firstKey();
        recentTab()->CreateChat(BaseNode::Group, group);
        GroupChatDialog *page = recentTab()->getGroupDialog(group);
        if (!page)
            return nullptr;
        QTest::mouseClick(page->membersButton(), Qt::LeftButton);
        // The member list is opened before the walk so that its controls are among the stops. If
        // it does not appear in time, the null result fails the row.
        return QTest::qWaitFor([page] { return page->memberOverlay()->isVisible(); }) ? page->window() : nullptr;
    }
    if (which.startsWith(QLatin1String("group settings"))) {
        GroupSettingWidget *pane = openGroupPane();
        if (!pane)
            return nullptr;
        // The owner's controls shown, as the owner sees them.
        for (const char *name : {"btn_editName", "btn_describeEdit", "btn_noticeEdit", "m_inviteMemberFrame"})
            pane->findChild<QWidget *>(QLatin1String(name))->show();
        // Takes everything from the third word on: "group settings member" gives "member", and so
        // the button "btn_member" below.
        const QString page = which.section(QLatin1Char(' '), 2);
        if (page == QLatin1String("editors")) {
            // The three edit buttons are clicked after the profile page has been chosen, which
            // puts the name, description and notice editors into the walk together.
            QTest::mouseClick(pane->findChild<QPushButton *>(QStringLiteral("btn_profile")), Qt::LeftButton);
            for (const char *name : {"btn_editName", "btn_describeEdit", "btn_noticeEdit"})
                QTest::mouseClick(pane->findChild<QToolButton *>(QLatin1String(name)), Qt::LeftButton);
        } else {
            QTest::mouseClick(pane->findChild<QPushButton *>(QStringLiteral("btn_") + page), Qt::LeftButton);
        }
        return pane->window();
    }
    if (which == QLatin1String("bulk compose")) {
        panel()->setCurrentTab(MainDialog::RecentTab);
        // The recipients go in as one string with a semicolon between them, here "U00002;U00003".
        AppSession::app()->chatManager()->createBulk(Colleague + QLatin1Char(';') + Other);
        return panel();
    }
    if (which == QLatin1String("notices")) {
        panel()->setCurrentTab(MainDialog::RecentTab);
        WebApplicationService *web = AppSession::app()->webApplications();
        // The applications may still be loading after login. Waiting until there is one also makes
        // the firstKey() call below valid.
        if (!QTest::qWaitFor([web] { return !web->plugins().isEmpty(); }))
            return nullptr;
        const QString board = web->plugins().firstKey();
        // Two notices, each with its link.
        const QDateTime at(QDate(2026, 12, 18), QTime(9, 0));
        // The two notices get the ids walk-notice-0 and walk-notice-1 and are stamped 9:00:00 and
        // 9:00:01.
        for (int i = 0; i < 2; ++i) {
            AppSession::app()->chatManager()->store().notices().addApplicationLog(
                Colleague, QStringLiteral("walk-notice-%1").arg(i), at.addSecs(i),
                QStringLiteral("<app_data><app_name>%1</app_name><title>Notice %2</title><icon>i.png</icon>"
                               "<desc>Details</desc><url>[webserver]/app/notice.html</url></app_data>")
                    .arg(board)
                    .arg(i),
                QStringLiteral("s"), QString(), board);
        }
        RecentManager *recent = AppSession::directory()->recentManager();
        // Storing notices is followed by an entry in the recent list, since the click below needs
        // a row for this board. It names the later of the two notices.
        recent->updateItem(at.addSecs(2), RecentManager::Board, QStringLiteral("walk-notice-1"), board,
                           QStringLiteral("Notice 1"), 0);
        // Its row clicked, as a user opens it.
        QListView *rows = recentTab()->view();
        const QModelIndex row = recent->model()->getIndexByNode(recent->getNode(RecentManager::Board, board));
        // A row outside the visible part has a rectangle outside the viewport, and a click at its
        // centre would miss. Scrolling comes first for that reason, and the click goes to the
        // viewport because visualRect() uses its coordinates.
        rows->scrollTo(row);
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, Qt::NoModifier, rows->visualRect(row).center());
        return QTest::qWaitFor([board] { return recentTab()->getBoardDialog(board) != nullptr; }) ? panel() : nullptr;
    }
    if (which == QLatin1String("favourites")) {
        m_favourites = std::make_unique<CollectionWidget>(
            *AppSession::app(), std::make_unique<ChatFavourites>(*AppSession::app()->chatManager()));
        return m_favourites.get();
    }
    if (which == QLatin1String("picture viewer")) {
        ImagePreviewWidget *viewer = ImagePreviewWidget::getInstance(*AppSession::app());
        // A plain picture made in memory keeps the case independent of image files.
        QImage picture(200, 150, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        viewer->setInfo(picture, QStringLiteral("walk.png"));
        m_closing << viewer;
        return viewer;
    }
    if (which == QLatin1String("profile")) {
        PersonalInfoWidget::showPersonInfoWidgetById(AppSession::directory()->ownUserId(), *AppSession::app(),
                                                     panel());
        // The call above hands back no window here, so the profile is looked up by its type among
        // the top-level widgets. cleanup() removes it through PersonalInfoWidget::destroy().
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (auto *profile = qobject_cast<PersonalInfoWidget *>(window))
                return profile;
        }
        return nullptr;
    }
    if (which.startsWith(QLatin1String("settings"))) {
        SysSettingsDialog *dialog = settingsWindow(*AppSession::app());
        // Hiding the window first makes the show() below a real reopening, so the walk also covers
        // a window that comes back after being put away.
        if (which == QLatin1String("settings reopened"))
            dialog->hide();
        dialog->show();
        const QStringList pages{"general", "message", "sounds", "hotkeys", "security"};
        const int page[] = {SysSettingsDialog::GeneralPage, SysSettingsDialog::MessagePage, SysSettingsDialog::SoundsPage,
                            SysSettingsDialog::HotkeysPage, SysSettingsDialog::SecurityPage};
        // Both lists must keep the same order: "settings sounds" is found at index 2 and so picks
        // SoundsPage. "settings reopened" is not found, and qMax turns the -1 into 0, the general
        // page.
        dialog->pageList()->setCurrentRow(page[qMax(0, pages.indexOf(which.section(QLatin1Char(' '), 1)))]);
        return dialog;
    }
    if (which == QLatin1String("password")) {
        auto *box = new ConfirmPasswordDialog(*AppSession::app(), panel());
        // Closing the box in cleanup() then deletes it as well; otherwise it would stay a child of
        // the panel until the panel went.
        box->setAttribute(Qt::WA_DeleteOnClose);
        m_closing << box;
        return box;
    }
    if (which == QLatin1String("new message")) {
        ShowNewMessageTipWidget::showNewMessageTip(*AppSession::app(), BaseNode::Person, Colleague, QPixmap(),
                                                   QStringLiteral("Anna Becker"), QStringLiteral("Lunch?"));
        m_closing << ShowNewMessageTipWidget::m_showW;
        return ShowNewMessageTipWidget::m_showW;
    }
    // A name that no branch knows ends here, and the test reports that the window did not open.
    return nullptr;
}

// Presses Tab until the first stop comes round; every fault, one line each.
QStringList TestWindowWalk::walk(QWidget *window)
{
    QStringList faults;
    QWidget *first = nullptr;
    // If nothing has the focus yet, this is the window itself, which the check for a window
    // without stops looks for on the first round.
    QWidget *last = keyTarget(window);
    const int told = scaledMsecs(3000);
    for (int i = 0; i < MaxStops; ++i) {
        // Without a window manager another window of ours may take the
        // keyboard back a turn late: a user would click this one again.
        if (!window->isActiveWindow()) {
            window->activateWindow();
            if (!QTest::qWaitForWindowActive(window)) {
                faults << QStringLiteral("the window does not keep the keyboard");
                return faults;
            }
        }
        // Events of the previous stop are thrown away before the key press, so that a late one is
        // not taken for an answer to this press.
        m_recorder->clear();
        QTest::keyClick(keyTarget(window), Qt::Key_Tab);
        // Under X the focus may move a turn after the key.
        QTest::qWaitFor([window, last] { return window->focusWidget() != last; }, told);
        QWidget *stop = window->focusWidget();
        // A pop-up that only tells something has no stops at all.
        if (!stop && i == 0 && last == window)
            return faults;
        if (!stop) {
            faults << QStringLiteral("Tab from %1 leaves nothing focused").arg(describe(last));
            return faults;
        }
        // A view tells of its current item, not of itself.
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(stop);
        // In a list the current row has a name of its own, and that is the name the bus is
        // expected to announce.
        if (iface && iface->focusChild())
            iface = iface->focusChild();
        const QString name = iface ? iface->text(QAccessible::Name) : QString();
        const QList<AtspiBus::FocusRecorder::Event> events = m_recorder->take(
            [&name](const AtspiBus::FocusRecorder::Event &event) { return event.name == name; }, told);
        auto heard = std::find_if(events.cbegin(), events.cend(),
                                  [&name](const AtspiBus::FocusRecorder::Event &event) { return event.name == name; });
        // With no event of the expected name, the last one heard is judged instead. A stop is
        // therefore silent only if nothing at all was heard, and a name that differs from the
        // expected one is not a fault in itself.
        if (heard == events.cend() && !events.isEmpty())
            heard = events.cend() - 1;
        if (heard == events.cend())
            faults << QStringLiteral("silent focus: %1").arg(describe(stop));
        else if (namesOnlyItsRole(heard->name, heard->role))
            faults << QStringLiteral("unnamed %1: %2").arg(heard->role, describe(stop));
        // The comparison comes after the stop has been judged, so the first stop is checked again
        // on the way round. Starting from C in a window with stops A, B and C, Tab gives A, B, C
        // and A, and the walk ends on the fourth press.
        if (stop == first)
            return faults;
        if (stop == last) {
            faults << QStringLiteral("Tab stays on %1").arg(describe(stop));
            return faults;
        }
        if (!first)
            first = stop;
        last = stop;
    }
    // A walk that goes A, B, C, B, C and so on ends here: it never meets A again, and no stop
    // equals the one just before it.
    faults << QStringLiteral("Tab does not come round in %1 stops").arg(MaxStops);
    return faults;
}

void TestWindowWalk::everyStopIsNamedAndTold_data()
{
    QTest::addColumn<QString>("which");
    for (const char *which :
         {"conversations", "organisation", "contacts", "groups", "applications", "one-to-one chat", "group chat",
          "group settings profile", "group settings member", "group settings setting", "group settings editors",
          "bulk compose", "notices", "favourites", "picture viewer", "profile", "password", "new message"})
        QTest::newRow(which) << which;
    for (const char *page : {"general", "message", "sounds", "hotkeys", "security"})
        QTest::newRow(qPrintable(QStringLiteral("settings %1").arg(QLatin1String(page))))
            << QStringLiteral("settings %1").arg(QLatin1String(page));
    // Placed last, after the rows that have already used the settings window.
    QTest::newRow("settings reopened") << "settings reopened";
}

void TestWindowWalk::everyStopIsNamedAndTold()
{
    QFETCH(QString, which);
    QWidget *window = open(which);
    QVERIFY2(window, "the window did not open");
    // Some of the windows come back from open() without having been shown. show() also returns at
    // once for the password dialog, so the test can go on to press keys.
    window->show();
    window->raise();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY2(QTest::qWaitForWindowActive(window), "the window does not take the keyboard");
    // replace() changes its string in place, so it works on a copy. "group settings member" gives
    // "/walk-group-settings-member.png".
    const QString file = QStringLiteral("/walk-%1.png").arg(QString(which).replace(QLatin1Char(' '), QLatin1Char('-')));
    QVERIFY(window->grab().save(screenshotFolder() + file));
    // A pop-up that only tells something has no stops: its name is what is read.
    const QList<QWidget *> children = window->findChildren<QWidget *>();
    // A child counts as a stop if it takes Tab, is enabled and would be visible when the window
    // is. Without such a child no focus event can be expected, so the test ends on the window's
    // name before listen() could fail for lack of one.
    if (std::none_of(children.cbegin(), children.cend(), [window](QWidget *child) {
            return (child->focusPolicy() & Qt::TabFocus) && child->isVisibleTo(window) && child->isEnabled();
        })) {
        QVERIFY(!QAccessible::queryAccessibleInterface(window)->text(QAccessible::Name).trimmed().isEmpty());
        return;
    }
    // This must succeed before the walk, since it is what sets the recorder that walk() reads.
    QVERIFY2(listen(window), "no focus event of the window reaches the accessibility bus");
    const QStringList faults = walk(window);
    // The leading line break puts the first fault on a line of its own, in line with the others.
    QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("\n") + faults.join(QLatin1Char('\n'))));
}

VEL_APP_ATSPI_TEST_MAIN(TestWindowWalk)
#include "tst_windowwalk_xvfb.moc"
