// The client as a keyboard and a screen reader meet it, logged in to the
// test server: every dialog closes with Escape as its Cancel and takes
// Return as its OK, its buttons are Tab stops; every visible control, list
// item and Tab stop of the main windows, pop-ups and the picture viewer has
// a name; the compose box is text to type into, "What I do" lets Tab move
// on, the message history reads without the view's frame marks, and the
// status menu's entries are found under the status button.

#include "Chat/Bulk/sendbulkmessdialog.h"
#include "Chat/chatcomposer.h"
#include "Chat/chatfavourites.h"
#include "Chat/groupchatdialog.h"
#include "Chat/personchatdialog.h"
#include "Data/appsettings.h"
#include "Group/Engine/groupmanager.h"
#include "Login/rotatewidget.h"
#include "Text/inputtextbrowser.h"
#include "Text/styletextbrowser.h"
#include "Tool/MyCollection/collectionwidget.h"
#include "Tool/PersonInfoWidget/personalinfowidget.h"
#include "Tool/confirmpassworddialog.h"
#include "Tool/imagepreviewwidget.h"
#include "Tool/noticeopenmsgdialog.h"
#include "Tool/SystemSetting/autoreplywidget.h"
#include "Tool/SystemSetting/syssettingsdialog.h"
#include "Tool/qbasemessagebox.h"
#include "Workstation/maindialog.h"
#include "Workstation/shownewmessagetipwidget.h"
#include "Workstation/statusbutton.h"
#include "Workstation/tabwidget_recent.h"
#include "support/accessibletree.h"
#include "support/appsession.h"
#include "support/apptestmain.h"
#include "support/recenttab.h"
#include "support/screenshots.h"
#include "support/settingswindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include <memory>

namespace {

const QString Colleague = QStringLiteral("U00002");

// Searches the whole tree of children by object name and gives null when no child has both that
// name and the type T.
template <typename T = QWidget>
T *part(QWidget *window, const char *name)
{
    return window->findChild<T *>(QLatin1String(name));
}

// Waits until the window is exposed, not until it is active: a test that needs real activation
// calls qWaitForWindowActive itself afterwards.
bool showAndFocus(QWidget *window)
{
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowExposed(window);
}

// Where the window's keys go: its focused widget, the window without one.
// Asked of the window, so a window made active a turn late changes nothing.
QWidget *keyTarget(QWidget *window)
{
    // A window remembers its focused child even while it is not the active one, which is why this
    // works where QApplication::focusWidget() would give null.
    return window->focusWidget() ? window->focusWidget() : window;
}

// The profile window is fetched from the application's top-level windows after the static call
// that shows it. The first match is taken, so cleanup() destroys the window after each test; null
// means that none was opened.
PersonalInfoWidget *openProfile()
{
    PersonalInfoWidget::showPersonInfoWidgetById(AppSession::directory()->ownUserId(), *AppSession::app(),
                                                 AppSession::app()->mainDialog());
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *profile = qobject_cast<PersonalInfoWidget *>(window))
            return profile;
    }
    return nullptr;
}

} // namespace

// Qt Test runs each test once for every row of its _data function, with cleanup() after each row.
// Most tests get their window by name from window(), press keys on whatever keyTarget() reports,
// and compare the result with the settings or with the accessible interfaces. The login and the
// main window are made once and shared by all tests, so a test has to leave the pages it used in a
// usable state.
class TestAccessibility : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void settingsByKeyboard_data();
    void settingsByKeyboard();
    void dialogsCloseWithEscape_data();
    void dialogsCloseWithEscape();
    void returnAcceptsWhereThereIsAnOk();

    void everyControlHasAName_data();
    void everyControlHasAName();
    void comboBoxesAreNamedByTheirLabels_data();
    void comboBoxesAreNamedByTheirLabels();
    void composeBoxIsEditableText();
    void tabMovesOnFromWhatIDo();
    void viewerToolsByKeyboard_data();
    void viewerToolsByKeyboard();
    void readOnlyGroupNameIsNoTabStop();
    void historyReadsWithoutFrameMarks();
    void statusMenuIsUnderItsButton();

private:
    SysSettingsDialog *settings() const { return settingsWindow(*AppSession::app()); }
    PersonChatDialog *personPage();
    GroupChatDialog *groupPage();
    QWidget *window(const QString &which);

    AppSession m_session;
    // window() hands out bare pointers, so the fixture owns the login and favourites windows until
    // cleanup() or the next request for the same one.
    std::unique_ptr<RotateWidget> m_login;
    std::unique_ptr<CollectionWidget> m_favourites;
    // Windows a test opened, closed after it.
    QList<QPointer<QWidget>> m_closing;
};

// Accessibility is switched on before the login and before the main window is shown. A failed
// login stops the whole run here, as Qt Test skips the tests when initTestCase() fails.
void TestAccessibility::initTestCase()
{
    AccessibleTree::activate();
    QVERIFY(m_session.login());
    AppSession::app()->showMainDialog();
    QVERIFY(QTest::qWaitForWindowExposed(AppSession::app()->mainDialog()));
}

void TestAccessibility::cleanup()
{
    settings()->hide();
    PersonalInfoWidget::destroy();
    m_login.reset();
    m_favourites.reset();
    // Some of these windows delete themselves on closing, so one that a test has already closed
    // may be null here.
    for (const QPointer<QWidget> &window : qAsConst(m_closing)) {
        if (window)
            window->close();
    }
    m_closing.clear();
}

PersonChatDialog *TestAccessibility::personPage()
{
    recentTab()->CreateChat(BaseNode::Person, Colleague);
    return recentTab()->getPersonDialog(Colleague);
}

// Takes the first group in the registry instead of a fixed id, so the logged-in user must have at
// least one group: firstKey() has no answer for an empty map.
GroupChatDialog *TestAccessibility::groupPage()
{
    const QString group = AppSession::directory()->groupManager()->groupRegistry().firstKey();
    recentTab()->CreateChat(BaseNode::Group, group);
    return recentTab()->getGroupDialog(group);
}

// The settings window on the keyboard alone: Tab reaches its three buttons;
// a box ticked with Space is stored by Return and dropped by Escape, and
// Return on the focused Cancel is Cancel.
void TestAccessibility::settingsByKeyboard_data()
{
    QTest::addColumn<int>("key");
    // An empty name means that the key is pressed in the tick box itself; otherwise Tab first
    // moves to the button with this object name.
    QTest::addColumn<QString>("focused");
    QTest::addColumn<bool>("stored");

    QTest::newRow("return") << int(Qt::Key_Return) << QString() << true;
    QTest::newRow("enter") << int(Qt::Key_Enter) << QString() << true;
    QTest::newRow("escape") << int(Qt::Key_Escape) << QString() << false;
    QTest::newRow("return on cancel") << int(Qt::Key_Return) << "btn_cancel" << false;
    QTest::newRow("return on apply") << int(Qt::Key_Return) << "btn_apply" << true;
}

void TestAccessibility::settingsByKeyboard()
{
    QFETCH(int, key);
    QFETCH(QString, focused);
    QFETCH(bool, stored);

    SysSettingsDialog *dialog = settings();
    // Hidden first, so that every row begins with the window being shown anew, whatever state the
    // row before left it in.
    dialog->hide();
    QVERIFY(showAndFocus(dialog));
    auto *box = part<QCheckBox>(dialog, "checkBox_openDeparent");
    // The expectation is relative to the stored value, because rows that store flip it for the
    // next one: starting from false, "return" leaves true, and "enter" then starts at true and
    // leaves false.
    const bool before = AppSession::app()->settings()->openDepDirectory();
    QCOMPARE(box->isChecked(), before);

    QSet<QString> reached;
    box->setFocus(Qt::TabFocusReason);
    QTest::keyClick(box, Qt::Key_Space);
    QCOMPARE(box->isChecked(), !before);
    // Forty steps are an upper bound for a round through the window. With a button to find, the
    // loop stops as soon as the focus is on it, so that the key below lands there; without one, it
    // runs to the end to collect every stop.
    for (int i = 0; i < 40; ++i) {
        QTest::keyClick(keyTarget(dialog), Qt::Key_Tab);
        reached << keyTarget(dialog)->objectName();
        if (!focused.isEmpty() && reached.contains(focused))
            break;
    }
    if (focused.isEmpty()) {
        for (const char *button : {"btn_yes", "btn_cancel", "btn_apply"})
            QVERIFY2(reached.contains(QLatin1String(button)), button);
        // After forty Tabs the focus may be on any control, even on Cancel, where Return would
        // mean something else; the key has to come from the box.
        box->setFocus(Qt::TabFocusReason);
    } else {
        // Also fails when the forty steps ran out before the button was reached.
        QCOMPARE(keyTarget(dialog)->objectName(), focused);
    }

    QTest::keyClick(keyTarget(dialog), Qt::Key(key));
    QCOMPARE(AppSession::app()->settings()->openDepDirectory(), stored ? !before : before);
    // OK and Cancel close the window, Apply keeps it.
    QCOMPARE(dialog->isVisible(), focused == QLatin1String("btn_apply"));
}

void TestAccessibility::dialogsCloseWithEscape_data()
{
    QTest::addColumn<QString>("which");
    QTest::newRow("settings") << "settings";
    QTest::newRow("profile") << "profile";
    QTest::newRow("auto reply") << "auto reply";
    QTest::newRow("message box") << "message box";
}

void TestAccessibility::dialogsCloseWithEscape()
{
    QFETCH(QString, which);
    // Guarded, because the message box deletes itself on closing and must not be touched through a
    // stale pointer afterwards.
    QPointer<QWidget> shown = window(which);
    QVERIFY(shown);
    QVERIFY(showAndFocus(shown));
    auto *dialog = qobject_cast<QDialog *>(shown.data());
    QVERIFY(dialog);
    // The spy keeps its own record of the signal, so the count and the result code can still be
    // read once the dialog is gone.
    QSignalSpy finished(dialog, &QDialog::finished);

    QTest::keyClick(keyTarget(shown), Qt::Key_Escape);
    QTRY_VERIFY(!shown || !shown->isVisible());
    // Exactly one: a dialog that handled Escape twice would report its end twice.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toInt(), int(QDialog::Rejected));
}

// Return in a field presses the window's OK: the auto-reply texts are saved.
void TestAccessibility::returnAcceptsWhereThereIsAnOk()
{
    QPointer<AutoReplyWidget> editor = qobject_cast<AutoReplyWidget *>(window("auto reply"));
    QVERIFY(editor);
    QVERIFY(showAndFocus(editor));
    QSignalSpy finished(editor.data(), &QDialog::finished);
    editor->field(0)->setFocus();
    // With the old text selected, typing replaces it, so the saved text is exactly the new one.
    editor->field(0)->selectAll();
    QTest::keyClicks(editor->field(0), QStringLiteral("Back at two"));
    QTest::keyClick(editor->field(0), Qt::Key_Return);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toInt(), int(QDialog::Accepted));
    // The first field holds the text stored under "Away". Reading it back from the settings shows
    // that Return saved it and did not merely close the window.
    QCOMPARE(AppSession::app()->settings()->autoReplyMap().value(QStringLiteral("Away")),
             QStringLiteral("Back at two"));
}

// Opens or fetches the window a data row names, and returns null for an unknown name. Some windows
// come back already shown and others hidden, so callers show them in any case. Who disposes of
// them differs: the fixture's members own two, m_closing lists those that cleanup() closes, and
// the auto-reply editor and the message box are left to the tests, which close them with a key.
QWidget *TestAccessibility::window(const QString &which)
{
    MainDialog *panel = AppSession::app()->mainDialog();
    if (which == QLatin1String("main panel")) {
        panel->setCurrentTab(MainDialog::RecentTab);
        return panel;
    }
    if (which == QLatin1String("person page"))
        return personPage()->window();
    if (which == QLatin1String("group page"))
        return groupPage()->window();
    if (which == QLatin1String("profile"))
        return openProfile();
    if (which == QLatin1String("favourites")) {
        m_favourites = std::make_unique<CollectionWidget>(
            *AppSession::app(), std::make_unique<ChatFavourites>(*AppSession::app()->chatManager()));
        return m_favourites.get();
    }
    if (which == QLatin1String("login")) {
        m_login = std::make_unique<RotateWidget>(*AppSession::app()->settings(), *AppSession::app()->session());
        return m_login.get();
    }
    // The prefix catches all four settings rows, which share one window and differ only in the
    // page selected.
    if (which.startsWith(QLatin1String("settings"))) {
        SysSettingsDialog *dialog = settings();
        dialog->hide();
        dialog->show();
        const QStringList pages{"settings", "settings message", "settings hotkeys", "settings security"};
        const int page[] = {SysSettingsDialog::GeneralPage, SysSettingsDialog::MessagePage,
                            SysSettingsDialog::HotkeysPage, SysSettingsDialog::SecurityPage};
        // Both lists go by the same index: "settings hotkeys" is at 2 and so picks HotkeysPage. A
        // name that is not listed gives -1, which qMax turns into 0, the general page.
        dialog->pageList()->setCurrentRow(page[qMax(0, pages.indexOf(which))]);
        return dialog;
    }
    if (which == QLatin1String("bulk compose")) {
        // Its page holds it; a window of its own here.
        auto *page = new QWidget;
        // Closing the page in cleanup() deletes it, and the bulk message dialog with it as its
        // child.
        page->setAttribute(Qt::WA_DeleteOnClose);
        page->setWindowTitle(QStringLiteral("Bulk message"));
        auto *layout = new QVBoxLayout(page);
        layout->addWidget(new SendBulkMessDialog(QStringLiteral("a11y-bulk"), *AppSession::app()->chatManager(), page));
        page->resize(600, 420);
        m_closing << page;
        return page;
    }
    if (which == QLatin1String("picture viewer")) {
        ImagePreviewWidget *viewer = ImagePreviewWidget::getInstance(*AppSession::app());
        // A picture made in memory, so the viewer needs no file or download.
        QImage picture(200, 150, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        viewer->setInfo(picture, QStringLiteral("a11y.png"));
        m_closing << viewer;
        return viewer;
    }
    if (which == QLatin1String("password")) {
        auto *box = new ConfirmPasswordDialog(*AppSession::app(), panel);
        box->setAttribute(Qt::WA_DeleteOnClose);
        m_closing << box;
        return box;
    }
    if (which == QLatin1String("new message")) {
        ShowNewMessageTipWidget::showNewMessageTip(*AppSession::app(), BaseNode::Person, Colleague, QPixmap(),
                                                   QStringLiteral("Anna Becker"), QStringLiteral("Lunch?"));
        // The tip is opened by a static function, so its window is taken from the class's static
        // pointer, which has to be read after the call.
        m_closing << ShowNewMessageTipWidget::m_showW;
        return ShowNewMessageTipWidget::m_showW;
    }
    if (which == QLatin1String("message read")) {
        NoticeOpenMsgDialog::showNoticeOpenMsgDialog(*AppSession::app(), BaseNode::Person, Colleague,
                                                     QStringLiteral("Anna Becker"), QStringLiteral("Lunch?"),
                                                     QDateTime::currentDateTime());
        m_closing << NoticeOpenMsgDialog::m_dialog.data();
        return NoticeOpenMsgDialog::m_dialog;
    }
    if (which == QLatin1String("auto reply")) {
        // Not listed in m_closing: the tests that ask for the editor end it themselves, with
        // Escape or Return.
        auto *editor = new AutoReplyWidget(*AppSession::app()->settings(), QString(), QString(), QString(), panel);
        return editor;
    }
    if (which == QLatin1String("message box")) {
        auto *box = new QBaseMessageBox(panel, QBaseMessageBox::TipBox);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setTypeAndText(QStringLiteral("Continue?"), QBaseMessageBox::question);
        // Gives the question a Cancel button beside its OK, the choice that Escape stands for.
        box->showCancelBtn();
        return box;
    }
    return nullptr;
}

void TestAccessibility::everyControlHasAName_data()
{
    QTest::addColumn<QString>("which");
    // Each entry is both the row's name in the test log and the argument for window(), so a new
    // entry needs a branch there as well.
    for (const char *which : {"main panel", "person page", "group page", "profile", "favourites", "login", "settings",
                              "settings message", "settings hotkeys", "settings security", "bulk compose",
                              "picture viewer", "password", "new message", "message read"})
        QTest::newRow(which) << which;
}

namespace {

// The visible controls of a window; the names of those without one.
int countControls(QWidget *window)
{
    int controls = 0;
    AccessibleTree::walk(QAccessible::queryAccessibleInterface(window), [&controls](QAccessibleInterface *iface) {
        controls += AccessibleTree::isControl(iface->role()) ? 1 : 0;
    });
    return controls;
}

// Every item of the window's lists says what it is, a tile of a bare "+" too.
QStringList unnamedItems(QWidget *window)
{
    QStringList unnamed;
    AccessibleTree::walk(QAccessible::queryAccessibleInterface(window), [&unnamed](QAccessibleInterface *iface) {
        // Only the direct children of a list are looked at; other elements are passed over, and
        // the walk goes on to the next.
        if (iface->role() != QAccessible::List)
            return;
        for (int i = 0; i < iface->childCount(); ++i) {
            QAccessibleInterface *item = iface->child(i);
            // An item without an interface is skipped, while a name of nothing but spaces counts
            // as missing, since a reader would say nothing for it.
            if (item && item->text(QAccessible::Name).trimmed().isEmpty())
                unnamed << AccessibleTree::describe(iface) + QStringLiteral(" item %1").arg(i);
        }
    });
    return unnamed;
}

} // namespace

// Looks at the window twice: first as it opens, then after a round of Tab, which can bring further
// controls into sight. All unnamed controls are gathered before the check, so one run lists every
// one of them.
void TestAccessibility::everyControlHasAName()
{
    QFETCH(QString, which);
    QWidget *shown = window(which);
    QVERIFY(shown);
    shown->show();
    QVERIFY(QTest::qWaitForWindowExposed(shown));

    QAccessibleInterface *root = QAccessible::queryAccessibleInterface(shown);
    QVERIFY(root);
    QVERIFY2(!root->text(QAccessible::Name).isEmpty(), "the window has no name");
    // Pop-ups that only tell something have no controls until Tab shows them.
    const bool toast = which == QLatin1String("new message") || which == QLatin1String("message read");
    const int controls = countControls(shown);
    // Guards against a pass on an empty tree: finding no unnamed control means little if no
    // control was found at all. The picture viewer is excused only here, since its tools are still
    // out of sight.
    QVERIFY(controls > 0 || toast || which == QLatin1String("picture viewer"));
    const QStringList unnamed = AccessibleTree::unnamedControls(shown) + unnamedItems(shown);
    QVERIFY2(unnamed.isEmpty(), qPrintable(QStringLiteral("%1 of %2 controls unnamed:\n").arg(unnamed.size()).arg(controls)
                                           + unnamed.join(QLatin1Char('\n'))));

    // Every Tab stop, those that show only then included, says what it is.
    if (!shown->isActiveWindow() && !(shown->windowFlags() & Qt::ToolTip)) {
        shown->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(shown));
    }
    // The Tab round needs an active window; without one the test ends here with the names checked
    // so far.
    if (!shown->isActiveWindow())
        return;
    QStringList silent;
    for (int i = 0; i < 40; ++i) {
        // The target is asked for again at each step, as every Tab may have moved the focus.
        QTest::keyClick(keyTarget(shown), Qt::Key_Tab);
        QWidget *stop = keyTarget(shown);
        QAccessibleInterface *reached = QAccessible::queryAccessibleInterface(stop);
        if (!reached || reached->text(QAccessible::Name).trimmed().isEmpty())
            silent << QLatin1String(stop->metaObject()->className()) + QLatin1Char(' ') + stop->objectName();
    }
    // Forty Tabs go round a small window several times, so the same silent stop may have been
    // noted more than once.
    silent.removeDuplicates();
    QVERIFY2(silent.isEmpty(), qPrintable(silent.join(QLatin1Char('\n'))));
    // What Tab brought into sight is named too.
    QVERIFY(countControls(shown) > 0 || toast);
    const QStringList shownByTab = AccessibleTree::unnamedControls(shown);
    QVERIFY2(shownByTab.isEmpty(), qPrintable(shownByTab.join(QLatin1Char('\n'))));
}

// A combo box is read by the question it answers, its value apart: not
// "demo" or "Male" alone.
void TestAccessibility::comboBoxesAreNamedByTheirLabels_data()
{
    QTest::addColumn<QString>("which");
    // The expected names in the order of the walk through the window; each list is the complete
    // set of its combo boxes.
    QTest::addColumn<QStringList>("names");
    QTest::newRow("login") << "login" << QStringList{"Name"};
    QTest::newRow("profile") << "profile" << QStringList{"Gender"};
    QTest::newRow("favourites") << "favourites" << QStringList{"Kind"};
}

void TestAccessibility::comboBoxesAreNamedByTheirLabels()
{
    QFETCH(QString, which);
    QFETCH(QStringList, names);
    QWidget *shown = window(which);
    QVERIFY(shown);
    shown->show();
    QVERIFY(QTest::qWaitForWindowExposed(shown));
    // An account typed in, as at every start after the first.
    for (QComboBox *box : shown->findChildren<QComboBox *>()) {
        // With an empty value, the check that name and value differ would pass whatever the name
        // was, so an editable box gets a text first.
        if (box->isEditable() && box->currentText().isEmpty())
            box->setEditText(QStringLiteral("demo"));
    }

    QStringList read;
    AccessibleTree::walk(QAccessible::queryAccessibleInterface(shown), [&read](QAccessibleInterface *iface) {
        if (iface->role() != QAccessible::ComboBox)
            return;
        auto *box = qobject_cast<QComboBox *>(iface->object());
        // A failed check in here leaves only the lambda: the failure is recorded and the walk goes
        // on.
        QVERIFY(box);
        const QString value = box->isEditable() ? box->lineEdit()->text() : box->currentText();
        QCOMPARE(iface->text(QAccessible::Value), value);
        QVERIFY2(iface->text(QAccessible::Name) != value, qPrintable(value));
        read << iface->text(QAccessible::Name);
    });
    // Compares the whole list, so an additional combo box or a changed order fails as well.
    QCOMPARE(read, names);
}

void TestAccessibility::composeBoxIsEditableText()
{
    PersonChatDialog *page = personPage();
    InPutTextBrowser *input = page->composer()->input();
    QAccessibleInterface *iface = AccessibleTree::find(page->window(), input);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::EditableText);
    QVERIFY(iface->state().editable);
    QVERIFY(!iface->state().readOnly);
    QVERIFY(!iface->text(QAccessible::Name).isEmpty());

    // The offsets below count from the start of the text, so nothing may be left in the box from
    // earlier.
    input->clear();
    QAccessibleEditableTextInterface *editable = iface->editableTextInterface();
    QVERIFY(editable);
    editable->insertText(0, QStringLiteral("hello there"));
    // Replaces the five letters of "hello" with the eight of "good day"; with the six characters
    // of " there" behind them, that makes 14.
    editable->replaceText(0, 5, QStringLiteral("good day"));
    QCOMPARE(input->toPlainText(), QStringLiteral("good day there"));
    QCOMPARE(iface->textInterface()->characterCount(), 14);
    // The first argument is the number of the selection, the others are its bounds: positions 9 to
    // 14 are the last word of "good day there".
    iface->textInterface()->setSelection(0, 9, 14);
    QCOMPARE(input->textCursor().selectedText(), QStringLiteral("there"));
    // A reader asks for the word at the caret at the end, or where the end
    // was before a cut: an answer, not a hang.
    int start = -1;
    int end = -1;
    // 14 is the end of the text, 15 and 40 lie beyond it. No word is at or after such an offset,
    // and the word before it is the last one.
    for (int offset : {14, 15, 40}) {
        QCOMPARE(iface->textInterface()->textAtOffset(offset, QAccessible::WordBoundary, &start, &end), QString());
        QCOMPARE(iface->textInterface()->textAfterOffset(offset, QAccessible::WordBoundary, &start, &end), QString());
        QCOMPARE(iface->textInterface()->textBeforeOffset(offset, QAccessible::WordBoundary, &start, &end),
                 QStringLiteral("there"));
    }
    // One step back, offset 13 is the final letter of "there" and so is still inside the word.
    QCOMPARE(iface->textInterface()->textAtOffset(13, QAccessible::WordBoundary, &start, &end),
             QStringLiteral("there"));
    // historyReadsWithoutFrameMarks() types into the chat with the same person, so no text is left
    // behind for it.
    input->clear();
}

// "What I do" is a plain line of text: Tab, as a keyboard user moves on,
// never types over it.
void TestAccessibility::tabMovesOnFromWhatIDo()
{
    PersonalInfoWidget *profile = openProfile();
    QVERIFY(profile);
    QVERIFY(showAndFocus(profile));
    QVERIFY(QTest::qWaitForWindowActive(profile));
    // The edit button has to come first: the check below expects a note that can be written to.
    QTest::mouseClick(part<QPushButton>(profile, "btn_EditInfo"), Qt::LeftButton);
    auto *note = part<QTextEdit>(profile, "textEdit");
    QVERIFY(note && !note->isReadOnly());
    note->setFocus(Qt::TabFocusReason);
    note->selectAll();
    QTest::keyClicks(note, QStringLiteral("Product planning"));
    // Selected once more, so that a Tab taken as text would replace the whole note and show in the
    // comparison.
    note->selectAll();
    QTest::keyClick(note, Qt::Key_Tab);
    QCOMPARE(note->toPlainText(), QStringLiteral("Product planning"));
    QVERIFY(keyTarget(profile) != note);
    // Leaves the edit mode by Cancel, so the typed text is not kept through a save.
    QTest::mouseClick(part<QPushButton>(profile, "btn_CancelEdit"), Qt::LeftButton);
}

void TestAccessibility::viewerToolsByKeyboard_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Space") << int(Qt::Key_Space);
}

// The picture viewer's tools, shown only under the mouse, come into sight
// and take the focus from the keyboard, where Return or Space presses them.
void TestAccessibility::viewerToolsByKeyboard()
{
    QFETCH(int, key);
    QWidget *viewer = window(QStringLiteral("picture viewer"));
    QVERIFY(showAndFocus(viewer));
    QVERIFY(QTest::qWaitForWindowActive(viewer));
    QStringList reached;
    // Eight steps for the five tools checked below leave room for other stops or a second round.
    // Each stop must also be visible at the moment it holds the focus.
    for (int i = 0; i < 8; ++i) {
        QTest::keyClick(keyTarget(viewer), Qt::Key_Tab);
        reached << QAccessible::queryAccessibleInterface(keyTarget(viewer))->text(QAccessible::Name);
        QVERIFY(keyTarget(viewer)->isVisible());
    }
    for (const char *tool : {"Close", "1:1", "Full screen", "Save as", "Quit preview"})
        QVERIFY2(reached.contains(QLatin1String(tool)), qPrintable(reached.join(QLatin1String(", "))));
    auto nameOfFocus = [viewer] {
        return QAccessible::queryAccessibleInterface(keyTarget(viewer))->text(QAccessible::Name);
    };
    // Ends because the loop above has already found "Full screen" among the Tab stops.
    while (nameOfFocus() != QLatin1String("Full screen"))
        QTest::keyClick(keyTarget(viewer), Qt::Key_Tab);
    QTest::keyClick(keyTarget(viewer), Qt::Key(key));
    // The focus stays on the same tool, whose name now tells the opposite action. The second press
    // shows that this works in both directions and leaves the viewer out of full screen.
    QCOMPARE(nameOfFocus(), QStringLiteral("Restore"));
    QTest::keyClick(keyTarget(viewer), Qt::Key(key));
    QCOMPARE(nameOfFocus(), QStringLiteral("Full screen"));
}

// The group chat's name field, read-only until its pencil opens it, is no
// Tab stop of its own.
void TestAccessibility::readOnlyGroupNameIsNoTabStop()
{
    GroupChatDialog *page = groupPage();
    QVERIFY(page);
    QLineEdit *name = nullptr;
    for (QLineEdit *edit : page->findChildren<QLineEdit *>()) {
        // The field is found by the name a screen reader gets, so renaming it makes the check
        // below fail on a null pointer.
        if (edit->accessibleName() == QLatin1String("Group Name"))
            name = edit;
    }
    QVERIFY(name && name->isReadOnly());
    // The policies are bit sets: StrongFocus and WheelFocus include the TabFocus bit as well,
    // while ClickFocus and NoFocus do not.
    QVERIFY(!(name->focusPolicy() & Qt::TabFocus));
}

// A sent message sits in a frame of its own; the reader gets its words with
// line breaks where the frames meet, never the document's frame marks.
void TestAccessibility::historyReadsWithoutFrameMarks()
{
    PersonChatDialog *page = personPage();
    InPutTextBrowser *input = page->composer()->input();
    input->setFocus();
    for (const QString &text : {QStringLiteral("first words"), QStringLiteral("second words")}) {
        QTest::keyClicks(input, text);
        // Return sends the text, so each pass of the loop makes a message of its own.
        QTest::keyClick(input, Qt::Key_Return);
    }
    StyleTextBrowser *view = page->view();
    QTRY_VERIFY(view->toPlainText().contains(QStringLiteral("second words")));
    // At least two, since the chat may already hold other messages.
    QVERIFY(view->document()->rootFrame()->childFrames().size() >= 2);

    QAccessibleInterface *iface = AccessibleTree::find(page->window(), view);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::Document);
    QVERIFY(iface->state().readOnly);
    // A reader must find no way to edit the history, in contrast to the compose box, which has to
    // offer this interface.
    QVERIFY(!iface->editableTextInterface());
    QAccessibleTextInterface *text = iface->textInterface();
    QVERIFY(text);
    const QString all = text->text(0, text->characterCount());
    QCOMPARE(iface->text(QAccessible::Value), all);
    QVERIFY(all.contains(QStringLiteral("first words")));
    QVERIFY(all.contains(QStringLiteral("second words")));
    // A failure prints the mark in hexadecimal, as "fdd0", because the character itself would not
    // be readable in the log.
    for (QChar mark : {QChar(0xfdd0), QChar(0xfdd1)})
        QVERIFY2(!all.contains(mark), qPrintable(QString::number(mark.unicode(), 16)));
    // Offsets are document positions: the reader's word is where the cursor finds it.
    const int at = all.indexOf(QStringLiteral("second"));
    int start = 0;
    int end = 0;
    // Two characters past the start of "second" is well inside the word; the call writes the
    // word's bounds to start and end.
    QCOMPARE(text->textAtOffset(at + 2, QAccessible::WordBoundary, &start, &end), QStringLiteral("second"));
    // The bounds are used on the document itself: had the accessible text dropped the frame marks
    // instead of putting something in their place, every later offset would be too small and the
    // cursor would select other letters.
    QTextCursor cursor(view->document());
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    QCOMPARE(cursor.selectedText(), QStringLiteral("second"));
    page->window()->grab().save(screenshotFolder() + QStringLiteral("/accessibility-person-page.png"));
}

void TestAccessibility::statusMenuIsUnderItsButton()
{
    MainDialog *panel = AppSession::app()->mainDialog();
    // Looked up by walking down from the main window, so the button must be reachable in the
    // accessible tree and not merely exist as a widget.
    QAccessibleInterface *button = AccessibleTree::find(panel, panel->statusButton());
    QVERIFY(button);
    QCOMPARE(button->role(), QAccessible::ButtonMenu);
    QVERIFY(!button->text(QAccessible::Name).isEmpty());
    QCOMPARE(button->childCount(), 1);
    QAccessibleInterface *menu = button->child(0);
    QVERIFY(menu);
    QCOMPARE(menu->role(), QAccessible::PopupMenu);
    // Parent and child must agree: a reader that starts at the menu finds its place under the
    // button by this index.
    QCOMPARE(button->indexOfChild(menu), 0);
    QStringList entries;
    // The entries are read without opening the menu, so their names must be there while it is
    // closed.
    for (int i = 0; i < menu->childCount(); ++i)
        entries << menu->child(i)->text(QAccessible::Name);
    // The order counts too. The extra parentheses keep the macro from taking the commas in the
    // list for separators between its arguments.
    QCOMPARE(entries, (QStringList{"Online", "Busy", "Away", "Do not disturb", "Offline"}));
}

VEL_APP_TEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
