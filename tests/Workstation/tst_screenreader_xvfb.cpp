// The client as a blind user meets it: keys on the real widgets, and what a
// screen reader hears read from the accessibility bus (AT-SPI), not from
// Qt's interfaces in this process. Logged in to the test server as demo.

#include "Chat/personchatdialog.h"
#include "Data/groupdata.h"
#include "Data/persondata.h"
#include "Text/styletextbrowser.h"
#include "Data/recentmanager.h"
#include "Group/grouppanemembers.h"
#include "Group/groupsettingwidget.h"
#include "Network/groupkind.h"
#include "Tool/groupnoticeedit.h"
#include "Network/memberrole.h"
#include "Tool/SystemSetting/syssettingsdialog.h"
#include "Tool/searchlineedit.h"
#include "View/orgtreeview.h"
#include "Workstation/maindialog.h"
#include "Workstation/tabwidget_group.h"
#include "support/appsession.h"
#include "support/apptestmain.h"
#include "support/atspibus.h"
#include "support/grouppane.h"
#include "support/loggedwarnings.h"
#include "support/recenttab.h"
#include "support/screenshots.h"
#include "support/testfiles.h"
#include "support/testtime.h"
#include "support/settingswindow.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAbstractItemView>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextFrame>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QX11Info>

using AtspiBus::Node;

namespace {

const QString Colleague = QStringLiteral("U00002");
// Nobody's chat is open with this one.
const QString Writer = QStringLiteral("U00003");

// Controls a screen reader stops at and must be able to name.
bool isControl(const Node &node)
{
    static const QStringList roles{"push button", "toggle button", "check box", "radio button", "page tab",
                                   "text", "entry", "table", "list", "tree", "combo box", "password text"};
    return roles.contains(node.role);
}

QStringList unnamed(const QList<Node> &nodes)
{
    QStringList found;
    for (const Node &node : nodes) {
        if (node.shown() && isControl(node) && node.name.trimmed().isEmpty())
            found << AtspiBus::describe(node);
    }
    return found;
}

QString dump(const QList<Node> &nodes)
{
    QStringList lines;
    for (const Node &node : nodes)
        lines << QString(node.depth, QLatin1Char(' ')) + AtspiBus::describe(node);
    return lines.join(QLatin1Char('\n'));
}

// The cells of a table or list node: its children one level down.
QList<Node> cellsOf(const QList<Node> &nodes, int at)
{
    QList<Node> cells;
    for (const Node &node : AtspiBus::below(nodes, at)) {
        if (node.depth == nodes.at(at).depth + 1 && node.role == QLatin1String("table cell"))
            cells << node;
    }
    return cells;
}

QWidget *focusOf(QWidget *window)
{
    return window->focusWidget() ? window->focusWidget() : window;
}

} // namespace

class TestScreenReader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void memberTableIsOneTabStop();
    void memberTableReadsEveryColumn();
    void groupPaneNamesEveryControl_data();
    void groupPaneNamesEveryControl();
    void pageButtonsArePageTabs();
    void tabLeavesTheBulletinAsItWas();
    void conversationRowsTellWhatIsUnread();
    void soundAndHotkeyTablesAreRead();
    void searchArrowsDrawTheRecentColleague();
    void messagesSayWhoWroteWhat();
    void minimisedPanelKeepsItsName();
    void soundsTableTabsQuietly();
    void looks();

private:
    MainDialog *panel() const { return AppSession::app()->mainDialog(); }
    GroupSettingWidget *openGroupPane();
    QTableView *openMemberPage(GroupSettingWidget *pane);
    QList<Node> readPanel();

    AppSession m_session;
};

void TestScreenReader::initTestCase()
{
    if (!QX11Info::isPlatformX11())
        QSKIP("needs an X server (run under xvfb-run)");
    if (AtspiBus::busPid() <= 0)
        QSKIP(qPrintable(QStringLiteral("no accessibility bus: %1").arg(AtspiBus::failure())));
    QVERIFY(m_session.login());
    AppSession::app()->showMainDialog();
    QVERIFY(QTest::qWaitForWindowExposed(panel()));
    panel()->activateWindow();
}

QList<Node> TestScreenReader::readPanel()
{
    const QList<Node> nodes = AtspiBus::read(QRegularExpression::escape(panel()->windowTitle()));
    if (nodes.isEmpty())
        qWarning() << "accessibility bus:" << AtspiBus::failure();
    return nodes;
}

// Picks the first group of the Groups tab with the mouse, as a user does.
GroupSettingWidget *TestScreenReader::openGroupPane()
{
    return openFirstGroupPane(panel());
}

// The Member page with more members than it shows at once.
QTableView *TestScreenReader::openMemberPage(GroupSettingWidget *pane)
{
    auto *member = pane->findChild<QPushButton *>(QStringLiteral("btn_member"));
    QTest::mouseClick(member, Qt::LeftButton);
    auto *table = pane->findChild<QTableView *>(QStringLiteral("tableView"));
    if (!table || !QTest::qWaitFor([table] { return table->model()->rowCount() > 0; }, scaledMsecs(10000)))
        return nullptr;
    QStringList joined;
    for (int i = 0; i < 30; ++i)
        joined << QStringLiteral("U%1;Member %2").arg(i + 10, 5, 10, QLatin1Char('0')).arg(i);
    pane->addItems(joined);
    return QTest::qWaitFor([pane] { return pane->members()->pendingRows() == 0; }) ? table : nullptr;
}

// Tab enters the member table once and leaves it; arrows move from member
// to member, the current one drawn and scrolled to; Escape and Ctrl+Tab
// leave it too.
void TestScreenReader::memberTableIsOneTabStop()
{
    GroupSettingWidget *pane = openGroupPane();
    QVERIFY(pane);
    QTableView *table = openMemberPage(pane);
    QVERIFY(table);
    QVERIFY(table->model()->rowCount() > table->viewport()->height() / table->rowHeight(0));
    QWidget *window = pane->window();

    auto *member = pane->findChild<QPushButton *>(QStringLiteral("btn_member"));
    member->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 10 && focusOf(window) != table; ++i)
        QTest::keyClick(focusOf(window), Qt::Key_Tab);
    QCOMPARE(focusOf(window), table);
    QCOMPARE(table->currentIndex().row(), 0);

    const int rows = table->model()->rowCount();
    for (int i = 0; i < rows + 2; ++i)
        QTest::keyClick(table, Qt::Key_Down);
    const QModelIndex current = table->currentIndex();
    QCOMPARE(current.row(), rows - 1);
    QVERIFY(table->selectionModel()->isRowSelected(current.row(), QModelIndex()));
    QVERIFY(table->viewport()->rect().contains(table->visualRect(current)));
    QVERIFY(table->verticalScrollBar()->value() > 0);
    // Its scroll bar looks like every other list's, not flattened by the
    // pane's grey.
    // Grabbing the bar first settles a geometry its table may still have
    // pending, so the reference takes the size the bar is drawn at.
    QScrollBar *bar = table->verticalScrollBar();
    const QImage drawn = bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QScrollBar plain(Qt::Vertical);
    plain.setRange(bar->minimum(), bar->maximum());
    plain.setPageStep(bar->pageStep());
    plain.setValue(bar->value());
    plain.setFixedSize(bar->size());
    QCOMPARE(drawn, plain.grab().toImage().convertToFormat(QImage::Format_RGB32));
    QVERIFY(table->grab().save(screenshotFolder() + QStringLiteral("/screenreader-member-table.png")));

    const struct
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } leaving[] = {{Qt::Key_Tab, Qt::NoModifier},
                   {Qt::Key_Backtab, Qt::ShiftModifier},
                   {Qt::Key_Escape, Qt::NoModifier},
                   {Qt::Key_Tab, Qt::ControlModifier}};
    for (const auto &key : leaving) {
        table->setFocus(Qt::TabFocusReason);
        QCOMPARE(focusOf(window), table);
        QTest::keyClick(table, key.key, key.modifiers);
        QVERIFY2(focusOf(window) != table, qPrintable(QKeySequence(key.key | key.modifiers).toString()));
        // Where it went is a control a reader can name.
        QAccessibleInterface *reached = QAccessible::queryAccessibleInterface(focusOf(window));
        QVERIFY(reached && !reached->text(QAccessible::Name).isEmpty());
        QCOMPARE(table->currentIndex().row(), rows - 1);
    }
}

// Through the bus every cell of a member's row says its own column: the
// badge the member's name and role, then name, nickname, department and title.
void TestScreenReader::memberTableReadsEveryColumn()
{
    GroupSettingWidget *pane = openGroupPane();
    QVERIFY(pane);
    QTableView *table = openMemberPage(pane);
    QVERIFY(table);
    const QList<Node> nodes = readPanel();
    const int at = AtspiBus::find(nodes, QStringLiteral("table"), QStringLiteral("Members"));
    QVERIFY2(at >= 0, qPrintable(dump(nodes)));
    const QList<Node> cells = cellsOf(nodes, at);
    QVERIFY2(cells.size() >= 5 * 2, qPrintable(dump(cells)));

    const QAbstractItemModel *model = table->model();
    for (int row = 0; row < 2; ++row) {
        const QModelIndex first = model->index(row, 0);
        const QString role = first.data(MemberRoleRole).toInt() == MemberRole::Owner ? QStringLiteral("Owner")
                           : first.data(MemberRoleRole).toInt() == MemberRole::Admin ? QStringLiteral("Administrator")
                                                                                     : QStringLiteral("Member");
        // The badge cell, where the arrows walk, names the member first.
        QStringList expected{first.data(560).toString() + QStringLiteral(", ") + role};
        for (int role : {560, int(Qt::DisplayRole), 561, 562}) {
            const QString text = first.data(role).toString();
            expected << (!text.trimmed().isEmpty() ? text
                         : role == Qt::DisplayRole  ? QStringLiteral("No nickname")
                         : role == 561              ? QStringLiteral("No department")
                                                    : QStringLiteral("No title"));
        }
        QStringList read;
        for (int column = 0; column < 5; ++column)
            read << cells.at(row * 5 + column).name;
        QVERIFY2(read == expected, qPrintable(dump(cells.mid(0, 10))));
    }
    // No cell of a row borrows another column's text.
    QVERIFY(cells.at(3).name != cells.at(1).name);
}

void TestScreenReader::groupPaneNamesEveryControl_data()
{
    QTest::addColumn<QString>("page");
    QTest::newRow("profile") << "btn_profile";
    QTest::newRow("member") << "btn_member";
    QTest::newRow("setting") << "btn_setting";
}

// Each control of the pane has a name of its own on the bus, and every Tab
// stop is such a control.
void TestScreenReader::groupPaneNamesEveryControl()
{
    QFETCH(QString, page);
    GroupSettingWidget *pane = openGroupPane();
    QVERIFY(pane);
    // The owner's controls shown, as the owner sees them.
    for (const char *name : {"btn_editName", "btn_describeEdit", "btn_noticeEdit", "m_inviteMemberFrame"})
        pane->findChild<QWidget *>(QLatin1String(name))->show();
    QTest::mouseClick(pane->findChild<QPushButton *>(page), Qt::LeftButton);

    const QList<Node> nodes = readPanel();
    int at = -1;
    for (int i = 0; i < nodes.size() && at < 0; ++i)
        at = nodes.at(i).name == pane->accessibleName() ? i : -1;
    QVERIFY2(at >= 0, qPrintable(dump(nodes)));
    const QList<Node> controls = AtspiBus::below(nodes, at);
    const QStringList missing = unnamed(controls);
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char('\n'))));
    QStringList buttons;
    for (const Node &node : controls) {
        if (node.shown() && node.role == QLatin1String("push button"))
            buttons << node.name;
    }
    QVERIFY(buttons.size() >= 2);
    QCOMPARE(QSet<QString>(buttons.begin(), buttons.end()).size(), buttons.size());

    QWidget *window = pane->window();
    pane->findChild<QPushButton *>(page)->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 12; ++i) {
        QTest::keyClick(focusOf(window), Qt::Key_Tab);
        QWidget *stop = focusOf(window);
        if (!pane->isAncestorOf(stop))
            continue;
        QAccessibleInterface *reached = QAccessible::queryAccessibleInterface(stop);
        QVERIFY2(reached && !reached->text(QAccessible::Name).isEmpty(), stop->metaObject()->className());
    }
    QVERIFY(pane->grab().save(screenshotFolder() + QStringLiteral("/screenreader-group-%1.png").arg(page)));
}

// Editing the bulletin, Tab moves on to Save and Cancel as a keyboard user
// expects; the selected text is never replaced by a tab. Cancel from the
// keyboard leaves it as it was and the keyboard on it.
void TestScreenReader::tabLeavesTheBulletinAsItWas()
{
    GroupSettingWidget *pane = openGroupPane();
    QVERIFY(pane);
    QTest::mouseClick(pane->findChild<QPushButton *>(QStringLiteral("btn_profile")), Qt::LeftButton);
    auto *edit = pane->findChild<QToolButton *>(QStringLiteral("btn_noticeEdit"));
    // The owner's pencil, as the owner sees it.
    edit->show();
    QTest::mouseClick(edit, Qt::LeftButton);
    auto *box = pane->findChild<GroupNoticeEdit *>(QStringLiteral("textEdit_notice"));
    QVERIFY(box && box->isEditing());
    const QString before = box->toPlainText();
    QSignalSpy changed(box, &GroupNoticeEdit::noticeChanged);
    box->setFocus(Qt::MouseFocusReason);
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), box->saveButton());
    QTest::keyClick(box->saveButton(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), box->cancelButton());
    QCOMPARE(box->toPlainText(), before);
    QVERIFY(!box->toPlainText().contains(QLatin1Char('\t')));
    QTest::keyClick(box->cancelButton(), Qt::Key_Space);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(box->toPlainText(), before);
    QCOMPARE(QApplication::focusWidget(), box);
}

// The panel's tab buttons and the pane's page buttons read as page tabs,
// the one showing its page selected.
void TestScreenReader::pageButtonsArePageTabs()
{
    GroupSettingWidget *pane = openGroupPane();
    QVERIFY(pane);
    QTest::mouseClick(pane->findChild<QPushButton *>(QStringLiteral("btn_profile")), Qt::LeftButton);
    const QList<Node> nodes = readPanel();
    QStringList tabs;
    QStringList selected;
    for (const Node &node : nodes) {
        QVERIFY2(node.role != QLatin1String("check box") || !node.shown(), qPrintable(AtspiBus::describe(node)));
        if (node.role == QLatin1String("page tab") && node.shown()) {
            tabs << node.name;
            if (node.has("selected"))
                selected << node.name;
        }
    }
    for (const QString &name : {QStringLiteral("Conversation"), QStringLiteral("Organization"),
                                QStringLiteral("Contacts"), QStringLiteral("Groups"), QStringLiteral("Profile"),
                                QStringLiteral("Member"), QStringLiteral("Setting")})
        QVERIFY2(tabs.contains(name), qPrintable(tabs.join(QLatin1String(", "))));
    QCOMPARE(selected, (QStringList{"Groups", "Profile"}));
}

// A conversation row says its name, how many are unread, the newest text
// and its time.
void TestScreenReader::conversationRowsTellWhatIsUnread()
{
    RecentManager *recent = AppSession::directory()->recentManager();
    // Older than every other conversation: the row goes last, away from
    // the list's current row.
    const QDateTime then(QDate(2020, 3, 1), QTime(9, 0));
    // With a chat open, a conversation that comes in is listed, not opened.
    panel()->setCurrentTab(MainDialog::RecentTab);
    recentTab()->CreateChat(BaseNode::Person, Colleague);
    QCOMPARE(recentTab()->getCurrentPersonId(), Colleague);
    QCOMPARE(recent->updateItem(then, RecentManager::Person, QStringLiteral("screenreader-1"), Writer,
                                QStringLiteral("Lunch at noon?"), 3),
             3);
    const QString name = AppSession::directory()->getPersonData(Writer)->name();

    const QList<Node> nodes = readPanel();
    QString row;
    for (const Node &node : nodes) {
        if (node.role == QLatin1String("list item") && node.name.startsWith(name))
            row = node.name;
    }
    QVERIFY2(!row.isEmpty(), qPrintable(dump(nodes)));
    QCOMPARE(row, QStringLiteral("%1, 3 unread, Lunch at noon?, 20-03-01").arg(name));
}

// The Sounds table: each sound's row is read with its Test, Status and file
// controls, each named; the hotkey cells say their keys.
void TestScreenReader::soundAndHotkeyTablesAreRead()
{
    SysSettingsDialog *dialog = settingsWindow(*AppSession::app());
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    const auto hide = qScopeGuard([dialog] { dialog->hide(); });
    struct Expected
    {
        int page;
        QString table;
        int named;
        QStringList controls;
    } pages[] = {{SysSettingsDialog::SoundsPage, QStringLiteral("Alert sounds"), 3 * 5,
                  {QStringLiteral("table cell New Message"), QStringLiteral("push button Test the \"New Message\" sound"),
                   QStringLiteral("push button Switch the \"Notice\" sound on or off"),
                   QStringLiteral("text File of the \"Contact Online\" sound")}},
                 {SysSettingsDialog::HotkeysPage, QStringLiteral("Global Hotkeys:"), 2 * 2,
                  {QStringLiteral("table cell Screenshot"), QStringLiteral("text Hotkey for \"Show mainwindow\"")}}};
    for (const Expected &expected : pages) {
        dialog->pageList()->setCurrentRow(expected.page);
        const QList<Node> nodes = AtspiBus::read(QRegularExpression::escape(dialog->windowTitle()));
        const int at = AtspiBus::find(nodes, QStringLiteral("table"), expected.table);
        QVERIFY2(at >= 0, qPrintable(AtspiBus::failure() + dump(nodes)));
        QStringList read;
        QStringList empty;
        for (const Node &node : AtspiBus::below(nodes, at)) {
            (node.name.trimmed().isEmpty() ? empty : read) << node.role + QLatin1Char(' ') + node.name;
        }
        QVERIFY2(empty.isEmpty(), qPrintable(empty.join(QLatin1Char('\n'))));
        QVERIFY2(read.size() >= expected.named, qPrintable(read.join(QLatin1Char('\n'))));
        for (const QString &control : expected.controls)
            QVERIFY2(read.contains(control), qPrintable(control + QLatin1String(" in:\n") + read.join(QLatin1Char('\n'))));
    }
}

// In the empty search box Down and Up walk the recent colleagues: the row
// the reader is at is the one drawn highlighted, and its buttons stay
// inside the list.
void TestScreenReader::searchArrowsDrawTheRecentColleague()
{
    AppSession::directory()->recentManager()->updateItem(QDateTime::currentDateTime(), RecentManager::Person,
                                                         QStringLiteral("screenreader-2"), Colleague,
                                                         QStringLiteral("Hello"), 0);
    panel()->setCurrentTab(MainDialog::RecentTab);
    SearchLineEdit *edit = panel()->searchEdit();
    OrgTreeView *list = panel()->searchView();
    edit->clear();
    QTest::mouseClick(edit, Qt::LeftButton);
    QTRY_VERIFY(edit->hasFocus());
    QTRY_VERIFY(list->isVisible() && list->model()->rowCount() > 0);

    QTest::keyClick(edit, Qt::Key_Down);
    const QModelIndex first = list->currentIndex();
    QCOMPARE(first.row(), 0);
    const QColor highlight(203, 237, 254);
    const QRect row = list->visualRect(first);
    QImage drawn = list->viewport()->grab().toImage();
    QCOMPARE(drawn.pixelColor(1, row.center().y()), highlight);
    if (list->model()->rowCount() > 1) {
        QTest::keyClick(edit, Qt::Key_Down);
        QTest::keyClick(edit, Qt::Key_Up);
        QCOMPARE(list->currentIndex(), first);
    }
    for (QToolButton *button : list->viewport()->findChildren<QToolButton *>()) {
        if (button->isVisible()) {
            const QRect shown(button->mapTo(list->viewport(), QPoint(0, 0)), button->size());
            QVERIFY2(list->viewport()->rect().contains(shown), qPrintable(button->toolTip()));
        }
    }
    QVERIFY(panel()->grab().save(screenshotFolder() + QStringLiteral("/screenreader-search-recent.png")));
    QTest::keyClick(edit, Qt::Key_Escape);
}

// The conversation's messages, read through the bus: each says who wrote
// it, when, and what it holds; a file card's link the keyboard stands on
// is focused there.
void TestScreenReader::messagesSayWhoWroteWhat()
{
    panel()->setCurrentTab(MainDialog::RecentTab);
    recentTab()->CreateChat(BaseNode::Person, Colleague);
    PersonChatDialog *page = recentTab()->getPersonDialog(Colleague);
    QVERIFY(page);
    StyleTextBrowser *view = page->view();
    const QDateTime at(QDate(2026, 12, 18), QTime(8, 24));
    view->appendTextMessage(Colleague, at, QStringLiteral("Hello, first one-to-one line"), true);
    QTemporaryDir dir;
    const QString report = dir.filePath(QStringLiteral("report.pdf"));
    writeFile(report, QByteArray(4096, 'r'));
    QTextCursor cursor(view->document());
    cursor.movePosition(QTextCursor::End);
    QDateTime last = at;
    const QString own = AppSession::directory()->ownUserId();
    view->addFinishUpload(cursor, last, QStringLiteral("screenreader-card"), own, QStringLiteral("report.pdf"), report,
                          4096, at, MessageState::Read, false);
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    view->setFocus(Qt::TabFocusReason);
    // On to the card's "Open": the card's links are its last stops. A
    // reader hears each as the keyboard gets there.
    AtspiBus::FocusListener listener(QStringLiteral("^Open$"));
    QVERIFY(listener.ready());
    QTest::keyClick(view, Qt::Key_Backtab, Qt::ShiftModifier);
    QTest::keyClick(view, Qt::Key_Backtab, Qt::ShiftModifier);
    const QStringList heard = listener.heard();
    QVERIFY2(heard.contains(QStringLiteral("link Open directory")), qPrintable(heard.join(QLatin1Char('\n'))));
    QVERIFY2(heard.contains(QStringLiteral("link Open")), qPrintable(heard.join(QLatin1Char('\n'))));

    const QList<Node> nodes = readPanel();
    const int document = AtspiBus::find(nodes, QStringLiteral("document frame"), QStringLiteral("Messages"));
    QVERIFY2(document >= 0, qPrintable(dump(nodes)));
    QStringList messages;
    QString focused;
    for (const Node &node : AtspiBus::below(nodes, document)) {
        if (node.role == QLatin1String("list item"))
            messages << node.name;
        if (node.has("focused"))
            focused = node.role + QLatin1Char(' ') + node.name;
    }
    const QString colleague = AppSession::directory()->getPersonData(Colleague)->name();
    const QString me = AppSession::directory()->getPersonData(own)->name();
    QVERIFY2(messages.contains(QStringLiteral("%1, 12/18 08:24: Hello, first one-to-one line").arg(colleague)),
             qPrintable(messages.join(QLatin1Char('\n'))));
    const QString card = QStringLiteral("%1, 12/18 08:24: file report.pdf, %2, ").arg(me, QLocale().formattedDataSize(4096));
    QVERIFY2(!messages.filter(card).isEmpty(), qPrintable(messages.join(QLatin1Char('\n'))));
    QCOMPARE(focused, QStringLiteral("link Open"));
    QVERIFY(panel()->grab().save(screenshotFolder() + QStringLiteral("/screenreader-message-link.png")));
}

// Minimised, the panel is still found on the bus by its name.
void TestScreenReader::minimisedPanelKeepsItsName()
{
    panel()->showMinimized();
    QTRY_VERIFY(panel()->isMinimized());
    const QList<Node> nodes = readPanel();
    panel()->showNormal();
    panel()->activateWindow();
    QVERIFY2(!nodes.isEmpty(), qPrintable(AtspiBus::failure()));
    QCOMPARE(nodes.first().name, panel()->windowTitle());
}

// Walking the Sounds table with the bus listening tells of every cell the
// keyboard reaches, never of one the table does not have.
void TestScreenReader::soundsTableTabsQuietly()
{
    SysSettingsDialog *dialog = settingsWindow(*AppSession::app());
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    const auto hide = qScopeGuard([dialog] { dialog->hide(); });
    dialog->pageList()->setCurrentRow(SysSettingsDialog::SoundsPage);
    dialog->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    QTableWidget *table = nullptr;
    for (QTableWidget *found : dialog->findChildren<QTableWidget *>()) {
        if (found->isVisible())
            table = found;
    }
    QVERIFY(table);
    LoggedWarnings warnings;
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, table->visualRect(table->model()->index(0, 0)).center());
    for (int i = 0; i < 3 * table->columnCount() * table->rowCount(); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    for (int row = 0; row < table->rowCount(); ++row)
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                          table->visualRect(table->model()->index(row, 0)).center());
    // The bus reads what the events told of.
    QVERIFY(!AtspiBus::read(QRegularExpression::escape(dialog->windowTitle())).isEmpty());
    const QStringList told = warnings.containing(QStringLiteral("Cannot create accessible child"));
    QVERIFY2(told.isEmpty(), qPrintable(told.join(QLatin1Char('\n'))));
}

// A contact without a signature has its name in the middle of its row, not
// in the upper half over a blank one; long names end in "…" at the panel's
// edge (seen in the screenshots).
void TestScreenReader::looks()
{
    panel()->setCurrentTab(MainDialog::ContactTab);
    auto *contacts = panel()->tabPage(MainDialog::ContactTab)->findChild<QAbstractItemView *>();
    QVERIFY(contacts);
    QTRY_VERIFY(contacts->isVisible());
    const QAbstractItemModel *model = contacts->model();
    QModelIndex bare;
    for (int folder = 0; folder < model->rowCount() && !bare.isValid(); ++folder) {
        const QModelIndex parent = model->index(folder, 0);
        for (int row = 0; row < model->rowCount(parent) && !bare.isValid(); ++row) {
            const QModelIndex index = model->index(row, 0, parent);
            if (index.data(NodeTypeRole).toInt() == BaseNode::Person && index.data(NoteRole).toString().isEmpty())
                bare = index;
        }
    }
    QVERIFY(bare.isValid());
    contacts->scrollTo(bare);
    QRect row = contacts->visualRect(bare);
    QVERIFY(row.height() >= 40);
    const QImage drawn = contacts->viewport()->grab().toImage();
    row = row.intersected(QRect(QPoint(0, 0), drawn.size()));
    const QColor background = drawn.pixelColor(row.right() - 2, row.center().y());
    // Ink on the row's middle line, right of the picture.
    int ink = 0;
    for (int x = row.left() + 50; x < qMin(row.right(), row.left() + 150); ++x) {
        const QColor pixel = drawn.pixelColor(x, row.center().y());
        ink += qAbs(pixel.lightness() - background.lightness()) > 80 ? 1 : 0;
    }
    QVERIFY2(ink > 0, qPrintable(bare.data().toString()));
    QVERIFY(panel()->grab().save(screenshotFolder() + QStringLiteral("/screenreader-contacts.png")));
    panel()->setCurrentTab(MainDialog::OrgTab);
    QVERIFY(panel()->grab().save(screenshotFolder() + QStringLiteral("/screenreader-organisation.png")));
}

VEL_APP_ATSPI_TEST_MAIN(TestScreenReader)
#include "tst_screenreader_xvfb.moc"
