// The settings window of a client logged in to the test server, in a fresh
// home: what a new user sees on every page, what OK and Apply store and
// where, the fields that refuse what they cannot take, the password change
// answered by the server and the relogin that follows, login reminders, the
// reply editors and moving the data folder.

#include "Data/appsettings.h"
#include "Data/datamanager.h"
#include "Data/organizationmanager.h"
#include "Data/orgdepnode.h"
#include "Network/command.h"
#include "Network/packet.h"
#include "Tool/HotKey/hotkeylineedit.h"
#include "Tool/HotKey/hotkeytext.h"
#include "Tool/SystemSetting/autoreplywidget.h"
#include "Tool/SystemSetting/copydatadialog.h"
#include "Tool/SystemSetting/syssettingsdialog.h"
#include "Tool/SystemSetting/soundsettingspage.h"
#include "Tool/addmemberdlg.h"
#include "Data/searchmodel.h"
#include "Data/soundfile.h"
#include "Platform/alertsound.h"
#include "company.h"
#include "messageserver.h"
#include "support/appsession.h"
#include "support/apptestmain.h"
#include "support/fakealertplayer.h"
#include "support/queryvalue.h"
#include "support/runningapp.h"
#include "support/settingswindow.h"
#include "support/testtime.h"
#include "support/textrecorder.h"
#include "support/whenmodal.h"
#include "Data/Store/userdatabase.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTranslator>

namespace {

// The demo account's password as this session starts. passwordChange() leaves the account with
// another one, so a test placed after it cannot log in with this value.
const QString OwnPassword = QStringLiteral("demo123");
const quint16 ChangePasswordCommand = quint16(Command::ChangePassword);
const quint16 SetUserConfigCommand = quint16(Command::SetUserConfig);

// Looks among all descendants of the dialog, by object name and type together. A name that belongs
// to a widget of another class gives null just as an unknown name does; callers use the result at
// once, so the warning names the part before the null is followed.
template <typename T = QWidget>
T *part(QWidget *dialog, const char *name)
{
    T *child = dialog->findChild<T *>(QLatin1String(name));
    if (!child)
        qWarning() << "no" << name;
    return child;
}

// QSettings can be neither copied nor moved. Returning the temporary works because C++17 builds it
// straight in the caller's variable; storing it in a named local first would not compile.
QSettings systemScope()
{
    return QSettings(QStringLiteral("Sorkel"), QStringLiteral("SystemSettings"));
}

// The path is asked for at each call because dataFolderMove() changes it. A key that is not in the
// file gives an invalid QVariant, which reads as false, 0 or an empty string, so an expected value
// of that kind also matches a key that was not written.
QVariant iniValue(const QString &key)
{
    QSettings ini(app()->settings()->iniPath(), QSettings::IniFormat);
    return ini.value(key);
}

// The user ids a configuration command carries, and its mode.
QStringList reminderIds(const Packet &packet, int *mode)
{
    // The body is the ids, each followed by a semicolon, then a line break and the mode. In
    // "U9001;U9002;\r\n1" the separator is found at 11: the first 11 characters split into two
    // ids, and the text from 14 on gives mode 1. With no ids the separator is at 0 and the list is
    // empty.
    const QString text = QString::fromUtf8(Packet::untilNul(packet.body()));
    const int end = text.indexOf(QStringLiteral(";\r\n"));
    *mode = text.mid(end + 3).toInt();
    return text.left(end).split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

// One key press, as the keyboard sends it: the modifiers held, no extra
// presses of the modifier keys themselves.
void pressKey(QWidget *widget, int key, Qt::KeyboardModifiers modifiers)
{
    // sendEvent() delivers before it returns and does not take the event over, so it may live on
    // the stack and the caller can read the field right away. It goes to the widget given, whether
    // or not that has the focus.
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(widget, &event);
}

// The smallest department with the user and others in it, sub-departments counted.
QString departmentWithUser(OrganizationManager *org, const QString &own)
{
    // Stays empty if no department qualifies. The smallest one is wanted because loginReminders()
    // also needs somebody outside it.
    QString best;
    int bestSize = 0;
    // A queue walked breadth first: departments are taken from the front and their children added
    // at the back, until nothing is left.
    QList<DepNode *> pending{org->root()};
    while (!pending.isEmpty()) {
        auto *department = static_cast<OrgDepNode *>(pending.takeFirst());
        for (DepNode *child : department->departments())
            pending << child;
        const QStringList members = org->getDepPersonList(department);
        // More than two members means the user and at least two others, so a reminder list made
        // from them still has an entry after one is removed. The strict comparison keeps the first
        // of equals: of sizes 12, 5 and 5, the first department with 5 is returned.
        if (members.contains(own) && members.size() > 2 && (best.isEmpty() || members.size() < bestSize)) {
            best = department->departmentId();
            bestSize = members.size();
        }
    }
    return best;
}

// Writes one byte, replacing what the file held. The folder must exist, as QFile creates none.
// QVERIFY in a helper marks the test as failed but returns from the helper alone, so the caller
// runs on.
void touchFile(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
}

} // namespace

// One login, one home and one AppSettings serve all the tests, and Qt Test runs the slots in the
// order declared here. That order matters: freshUserDefaults() and autoLeaveField() need the
// values of a new user, which okStoresEveryPage() then replaces, and several later tests start
// from what that one stored.
class TestSysSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void freshUserDefaults();
    void autoLeaveField_data();
    void autoLeaveField();
    void okStoresEveryPage();
    void soundAndHotKeyButtons();
    void soundTableShowsItsTexts();
    void testTellsWhenNoSoundPlays();
    void soundControlsReachedWithoutMouse();
    void hotKeyField_data();
    void hotKeyField();
    void modifiersAloneAreRefused();
    void keysStoredInSymbols();
    void passwordChange();
    void passwordsStayOutOfTheLog();
    void loginReminders();
    void autoReplyKeepsBlankTexts_data();
    void autoReplyKeepsBlankTexts();
    void quickRepliesKeepSemicolons_data();
    void quickRepliesKeepSemicolons();
    void failedWriteIsTold();
    void copyUndoesOnlyItsOwnFiles_data();
    void copyUndoesOnlyItsOwnFiles();
    void packetsWaitWhileFilesAreClosed();
    void dataFolderMove_data();
    void dataFolderMove();
    void withoutSecurityPage();
    void screenshots();
    void folderFoundUnderTranslatedName();

private:
    SysSettingsDialog *shown();
    // The boxes shown, but for the offscreen platform's refusals of hot keys.
    QStringList boxes() const;
    void press(int row, int column);

    // Made in initTestCase() and kept to the end. It holds the test server as well as the texts of
    // the message boxes and the answer given to them.
    std::unique_ptr<AppSession> m_session;
    // Owned here; the dialog class gets the plain pointer. It is a member so that it lasts through
    // every rebuilding of the window.
    std::unique_ptr<AlertSound> m_sound;
    QString m_pickedFolder;
    // The fake player's static list of played paths. cleanup() does not empty it: a test that
    // compares it must clear it first, or be the first that plays anything.
    QStringList &m_played = FakeAlertPlayer::played;
};

// Runs once, before all the tests. If the login fails, QVERIFY returns and Qt Test runs none of
// them.
void TestSysSettings::initTestCase()
{
    m_session = std::make_unique<AppSession>(QDialog::Accepted, 40);
    QVERIFY(m_session->login());
    // Real file dialogs would wait for a user. The pickers are set on the class, not on a window,
    // so they still answer after Destory() and a new window.
    SysSettingsDialog::setFolderPicker([this](QWidget *) { return m_pickedFolder; });
    SysSettingsDialog::setFilePicker([this](QWidget *, const QString &) { return m_pickedFolder; });
    // The factory gives AlertSound a player that notes the path instead of making a sound, which
    // lets the tests check what would have been heard.
    m_sound = std::make_unique<AlertSound>([](QObject *parent) { return new FakeAlertPlayer(parent); });
    SysSettingsDialog::setAlertSound(m_sound.get());
}

// Qt Test calls this after every test function and every data row, failed ones included, so one
// row's boxes or a refusing answer do not reach the next. settingsWindow() builds a window if the
// test destroyed its own.
void TestSysSettings::cleanup()
{
    settingsWindow(*app())->hide();
    m_session->boxes.clear();
    m_session->boxAnswer = QDialog::Accepted;
}

QStringList TestSysSettings::boxes() const
{
    QStringList shown;
    // qAsConst keeps the range loop from detaching, and so copying, the shared list.
    for (const QString &text : qAsConst(m_session->boxes)) {
        // Only the start of the text is compared, since the rest varies. Code that reads
        // m_session->boxes directly sees these refusals too.
        if (!text.startsWith(QLatin1String("failed to register")))
            shown << text;
    }
    return shown;
}

// Gives the window as a user finds it on opening it, without the edits a previous step left
// unsaved.
SysSettingsDialog *TestSysSettings::shown()
{
    SysSettingsDialog *dialog = settingsWindow(*app());
    // show() on a visible window does nothing. Hiding it first makes this a true reopening, which
    // tests rely on to get the stored values back: passwordChange() types into its fields without
    // clearing them.
    dialog->hide();
    dialog->show();
    return dialog;
}

// Presses a sound table's cell button as the user would.
void TestSysSettings::press(int row, int column)
{
    SysSettingsDialog *dialog = settingsWindow(*app());
    // The page is brought to the front first, so that the button is visible and has its place when
    // the click falls on its centre.
    dialog->pageList()->setCurrentRow(SysSettingsDialog::SoundsPage);
    auto *table = part<QTableWidget>(dialog, "SoundtableWidget");
    // Column 1 tests the sound, 2 switches it and 4 chooses its file. Any other kind of cell gives
    // null here and fails the next check.
    auto *button = qobject_cast<QToolButton *>(table->cellWidget(row, column));
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

// Has to see the settings before any test stores something. It only reads, so the tests after it
// still find a new user's values.
void TestSysSettings::freshUserDefaults()
{
    SysSettingsDialog *dialog = shown();
    AppSettings *settings = app()->settings();
    QCOMPARE(dialog->pageList()->count(), 5);
    QCOMPARE(dialog->pages()->currentIndex(), int(SysSettingsDialog::GeneralPage));
    QVERIFY(part<QRadioButton>(dialog, "hideOnQuitBtn")->isChecked());
    QVERIFY(!part<QCheckBox>(dialog, "autoLoginCheckbox")->isChecked());
    QCOMPARE(part<QLineEdit>(dialog, "Edit_timeAutoLeave")->text(), QStringLiteral("15"));
    QVERIFY(!part<QCheckBox>(dialog, "checkBox_openDeparent")->isChecked());
    QVERIFY(part<QCheckBox>(dialog, "checkBox_RecvMsg")->isChecked());
    QVERIFY(part<QCheckBox>(dialog, "checkBox_OpenMsg")->isChecked());
    QVERIFY(!part<QCheckBox>(dialog, "checkBox_EnableReply")->isChecked());
    QCOMPARE(part<QLineEdit>(dialog, "lineEdit_FilePath")->text(), settings->defaultDownloadPath());
    QCOMPARE(part<QLineEdit>(dialog, "lineEdit_DataPath")->text(), settings->dataPath());
    QVERIFY(part<QRadioButton>(dialog, "radio_openPartReminder")->isChecked());

    auto *sounds = part<QTableWidget>(dialog, "SoundtableWidget");
    // The names are in row order, as each makes the expected path of its row: row 0 must show the
    // data folder followed by /NewMsg.wav.
    const QStringList names{"NewMsg", "Online", "NewAlert"};
    for (int row = 0; row < 3; ++row) {
        QCOMPARE(qobject_cast<QToolButton *>(sounds->cellWidget(row, 2))->text(), QStringLiteral("Open"));
        const QString file = QStringLiteral("%1/%2.wav").arg(settings->dataPath(), names.at(row));
        QCOMPARE(qobject_cast<QLineEdit *>(sounds->cellWidget(row, 3))->text(), file);
        // The field shows no more than a path; this proves that a playable file was really put
        // there for the new user.
        QVERIFY2(SoundFile::isPlayable(file), qPrintable(file));
    }
    // Row 0 holds the key that shows the main window, row 1 the screenshot key; column 1 is the
    // field.
    auto *keys = part<QTableWidget>(dialog, "tableWidget_Hotkey");
    // Written as this desktop writes them.
    QCOMPARE(qobject_cast<QLineEdit *>(keys->cellWidget(0, 1))->text(), QStringLiteral("Ctrl+Alt+S"));
    QCOMPARE(qobject_cast<QLineEdit *>(keys->cellWidget(1, 1))->text(), QStringLiteral("Ctrl+Alt+A"));
}

// The field takes 1 to 99. A leading 0 is refused as it is typed, so "0" leaves nothing and "05"
// leaves "5"; a third digit is dropped, so "123" leaves "12".
void TestSysSettings::autoLeaveField_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("zero") << "0" << "";
    QTest::newRow("leading zero") << "05" << "5";
    QTest::newRow("one digit") << "5" << "5";
    QTest::newRow("largest") << "99" << "99";
    QTest::newRow("three digits") << "123" << "12";
}

void TestSysSettings::autoLeaveField()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    // The local variable hides the method of the same name, hence this->.
    auto *field = part<QLineEdit>(this->shown(), "Edit_timeAutoLeave");
    field->clear();
    // Typed key by key, so that each character passes the field's own check; setText() would get
    // round an input validator.
    QTest::keyClicks(field, typed);
    QCOMPARE(field->text(), shown);

    // An empty field stops both buttons and gets the stored number back.
    if (!shown.isEmpty())
        return;
    SysSettingsDialog *dialog = settingsWindow(*app());
    // A pending change on the same window, used as a probe: if either button stored anything in
    // spite of the refusal, the last check of this test would find it.
    part<QCheckBox>(dialog, "checkBox_openDeparent")->setChecked(true);
    for (const char *button : {"btn_apply", "btn_yes"}) {
        // Emptied in each round, because the refusal for the first button has put the stored
        // number back.
        field->clear();
        part<QPushButton>(dialog, button)->click();
        // takeLast() also removes the text, so the second button has to bring its own message.
        QCOMPARE(m_session->boxes.takeLast(), QStringLiteral("Please input number between 1 and 99"));
        // 15 is the number a new user starts with. Run after okStoresEveryPage(), which stores 7,
        // this would not hold.
        QCOMPARE(field->text(), QStringLiteral("15"));
        QVERIFY(dialog->isVisible());
    }
    QVERIFY(!app()->settings()->openDepDirectory());
}

// Edits several pages in one opening, since a single OK must store them all, then checks each
// value where it is kept rather than in the window.
void TestSysSettings::okStoresEveryPage()
{
    SysSettingsDialog *dialog = shown();
    part<QRadioButton>(dialog, "quitBtn")->setChecked(true);
    part<QCheckBox>(dialog, "savePasswordCheckbox")->setChecked(false);
    // A real click, because setChecked() emits toggled() but not clicked(). Auto login needs the
    // saved password, so ticking it must tick the box that was cleared just before.
    QTest::mouseClick(part<QCheckBox>(dialog, "autoLoginCheckbox"), Qt::LeftButton);
    QVERIFY(part<QCheckBox>(dialog, "savePasswordCheckbox")->isChecked());
    auto *leave = part<QLineEdit>(dialog, "Edit_timeAutoLeave");
    leave->clear();
    QTest::keyClicks(leave, "7");
    part<QCheckBox>(dialog, "checkBox_openDeparent")->setChecked(true);
    part<QCheckBox>(dialog, "checkBox_RecvMsg")->setChecked(false);
    part<QCheckBox>(dialog, "checkBox_EnableReply")->setChecked(true);
    // All three sounds start switched on. Row 1 goes off and on again, row 2 goes off, which gives
    // true, true, false.
    press(1, 2);
    press(1, 2);
    press(2, 2);
    QCOMPARE(dialog->soundSwitches(), (QList<bool>{true, true, false}));
    dialog->pageList()->setCurrentRow(SysSettingsDialog::HotkeysPage);
    auto *keys = part<QTableWidget>(dialog, "tableWidget_Hotkey");
    // keyClick() also presses Ctrl and Alt by themselves before the K. The field may show an
    // unfinished "Ctrl+" on the way; the press of K then writes the whole key.
    QTest::keyClick(keys->cellWidget(0, 1), Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    QCOMPARE(dialog->hotKeys().first(), QStringLiteral("Ctrl+Alt+K"));

    part<QPushButton>(dialog, "btn_yes")->click();
    QVERIFY(!dialog->isVisible());
    QVERIFY(boxes().isEmpty());
    // What happens on closing, and auto login, lie in the system scope; the other values read
    // below from the ini file belong to the logged-in user.
    QSettings scope = systemScope();
    QCOMPARE(scope.value("HideOnQuit").toBool(), false);
    QCOMPARE(scope.value("Quit").toBool(), true);
    QCOMPARE(scope.value("AutoLogin").toBool(), true);
    QCOMPARE(iniValue("General/AutoLeaveTime").toInt(), 7);
    QCOMPARE(iniValue("General/openDepDirectory").toBool(), true);
    QCOMPARE(iniValue("MsgSetting/RecvMsgTipShow").toBool(), false);
    QCOMPARE(iniValue("MsgSetting/EnableAutoReply").toBool(), true);
    QCOMPARE(iniValue("SoundSwitch/Online").toBool(), true);
    QCOMPARE(iniValue("SoundSwitch/NewAlert").toBool(), false);
    QCOMPARE(iniValue("HotKey/showMainWnd").toString(), QStringLiteral("Ctrl+Alt+K"));
    // Also true if the key is not in the file at all: in both cases no hot key is recorded for it.
    QCOMPARE(iniValue("HotKey/ViewMsg").toString(), QString());
    QVERIFY(app()->settings()->getCurrentUserInfo().savePassword);

    // Edits dropped by Cancel are gone at the next opening.
    dialog = shown();
    // RecvMsg was stored as false above, so a tick that survived Cancel would show at the next
    // opening.
    part<QCheckBox>(dialog, "checkBox_RecvMsg")->setChecked(true);
    QTest::mouseClick(part<QPushButton>(dialog, "btn_cancel"), Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    dialog = shown();
    QVERIFY(!part<QCheckBox>(dialog, "checkBox_RecvMsg")->isChecked());
    QVERIFY(part<QRadioButton>(dialog, "quitBtn")->isChecked());
}

void TestSysSettings::soundAndHotKeyButtons()
{
    SysSettingsDialog *dialog = shown();
    // The working copy before any edit: it tells which file "Test" must play and what a cancelled
    // picker must leave as it was.
    const QStringList before = dialog->soundPaths();
    press(0, 1);
    QCOMPARE(m_played, QStringList{before.at(0)});

    // Nothing needs to exist at this path for it to be chosen; the file is looked for when the
    // sound is tested.
    m_pickedFolder = QStringLiteral("/tmp/chosen.wav");
    press(1, 4);
    QCOMPARE(dialog->soundPaths().at(1), m_pickedFolder);
    // A chosen file that is gone is not played; the user is told why.
    QFile::remove(m_pickedFolder);
    m_played.clear();
    press(1, 1);
    QVERIFY(m_played.isEmpty());
    QCOMPARE(boxes(), QStringList{SoundSettingsPage::tr("The sound file \"%1\" cannot be played: it is missing or "
                                                        "is not a PCM WAV file.")
                                      .arg(m_pickedFolder)});
    // Choosing with an empty answer is the user's cancel: row 2 keeps its file.
    m_pickedFolder.clear();
    press(2, 4);
    QCOMPARE(dialog->soundPaths().at(2), before.at(2));

    // Reset goes back to the files under baseDataPath(), not those in the current data folder, and
    // turns every switch on: the third one had been stored as off by okStoresEveryPage().
    part<QPushButton>(dialog, "Btn_resetSound")->click();
    const QString base = app()->settings()->baseDataPath();
    QCOMPARE(dialog->soundPaths(), (QStringList{base + "/NewMsg.wav", base + "/Online.wav", base + "/NewAlert.wav"}));
    QCOMPARE(dialog->soundSwitches(), (QList<bool>{true, true, true}));
    // The first key was stored as Ctrl+Alt+K, so this shows a real return to the default. Nothing
    // is applied here, and the next opening has the stored key again.
    QTest::mouseClick(part<QPushButton>(dialog, "Btn_resetHOTKEY"), Qt::LeftButton);
    QCOMPARE(dialog->hotKeys(), (QStringList{"Ctrl+Alt+S", "Ctrl+Alt+A"}));
}

// At the dialog's size the sound names show whole in either language, the
// table with its folder buttons fits the page, and a long path shows its end
// with its file name after an ellipsis, all of it in its tool tip.
void TestSysSettings::soundTableShowsItsTexts()
{
    // Resources linked in from a static library are not registered by themselves; without this the
    // translation file might not be found under ":/".
    Q_INIT_RESOURCE(translations);
    // 5 + 4 × 26 + 10 = 119 characters, too long for the path column, which forces the shortening
    // checked at the end.
    m_pickedFolder = QStringLiteral("/tmp/") + QStringLiteral("a-folder-with-a-long-name/").repeated(4)
                     + QStringLiteral("Chosen.wav");
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh_CN")}) {
        QTranslator translator;
        if (language != QLatin1String("en")) {
            QVERIFY(translator.load(QStringLiteral(":/Velmor5.qm")));
            QCoreApplication::installTranslator(&translator);
        }
        // Declared after the translator and so run before it is destroyed, also when a check
        // returns early. In the English round nothing was installed, and removing it has no
        // effect.
        const auto removeTranslator = qScopeGuard([&] { QCoreApplication::removeTranslator(&translator); });
        // The window takes its texts when it is built. One made before the translator was
        // installed would keep the other language.
        SysSettingsDialog::Destory();
        SysSettingsDialog *dialog = shown();
        press(SoundSettingsPage::OnlineSound, SoundSettingsPage::ChooseColumn);
        auto *table = part<QTableWidget>(dialog, "SoundtableWidget");

        // The recorder collects the texts as they are painted. A name cut short for lack of room
        // is painted with an ellipsis and would not be in the list, which reading the item's text
        // could not show.
        TextRecorder tableText;
        table->render(&tableText);
        for (const QString &name : {SoundSettingsPage::tr("New Message"), SoundSettingsPage::tr("Contact Online"),
                                    SoundSettingsPage::tr("Notice")})
            QVERIFY2(tableText.texts().contains(name), qPrintable(language + QLatin1Char(' ') + name));

        // The whole table, its folder buttons last, lies within the page.
        QWidget *page = dialog->pages()->currentWidget();
        QVERIFY(page->rect().contains(table->geometry()));
        int columns = 0;
        for (int column = 0; column < table->columnCount(); ++column)
            columns += table->columnWidth(column);
        // The viewport leaves out the frame and any scroll bar, so columns no wider than it mean
        // that nothing has to be scrolled sideways.
        QVERIFY2(columns <= table->viewport()->width(),
                 qPrintable(QStringLiteral("%1: columns %2 wide in %3").arg(language).arg(columns).arg(table->width())));
        for (int row = 0; row < SoundSettingsPage::SoundCount; ++row) {
            QWidget *choose = table->cellWidget(row, SoundSettingsPage::ChooseColumn);
            // A cell widget's geometry is relative to the table's viewport. It is mapped to the
            // page for the first comparison and used as it is for the second.
            const QRect onPage(choose->mapTo(page, QPoint()), choose->size());
            QVERIFY2(page->rect().contains(onPage) && table->viewport()->rect().contains(choose->geometry()),
                     qPrintable(language));
        }

        auto *path =
            qobject_cast<QLineEdit *>(table->cellWidget(SoundSettingsPage::OnlineSound, SoundSettingsPage::PathColumn));
        QVERIFY(path);
        // The field still holds the whole path and the tool tip offers it; the shortening is in
        // the painting alone, so what is saved is complete.
        QCOMPARE(path->text(), m_pickedFolder);
        QCOMPARE(path->toolTip(), m_pickedFolder);
        TextRecorder pathText;
        path->render(&pathText);
        // A line may be painted in several pieces, so they are joined before looking at its start
        // and end.
        const QString shown = pathText.texts().join(QString());
        QVERIFY2(shown.startsWith(QChar(0x2026)) && shown.endsWith(QStringLiteral("-name/Chosen.wav")),
                 qPrintable(shown));
    }
    m_pickedFolder.clear();
    // The last window was built with Chinese texts. It must go, so that the next test gets one in
    // English.
    SysSettingsDialog::Destory();
}

// Without a sound output "Test" would be silence alone: the user is told, once
// per press; an alert failing later is not taken for the test's.
void TestSysSettings::testTellsWhenNoSoundPlays()
{
    shown();
    // A static switch of the fake player, so it would reach the later tests as well; the guard
    // sets it back even if a check fails.
    FakeAlertPlayer::noOutput = true;
    const auto restore = qScopeGuard([] { FakeAlertPlayer::noOutput = false; });
    // Counts every failure of the shared AlertSound, whoever asked for the sound, whereas boxes()
    // counts those told to the user.
    QSignalSpy failed(m_sound.get(), &AlertSound::failed);
    const QString told = SoundSettingsPage::tr(
        "No sound can be played: this computer has no working sound output, or it is in use.");
    press(SoundSettingsPage::NewMessageSound, SoundSettingsPage::TestColumn);
    QTRY_COMPARE(boxes(), QStringList{told});
    // An alert as the application plays it, without the button. It fails too and makes the second
    // failure, but the user pressed nothing and must see no second box.
    m_sound->play(SoundFile::builtIn(QStringLiteral("NewMsg")));
    // Waiting for this failure is what gives the next line its meaning: compared earlier, the
    // boxes would be unchanged simply because nothing had happened yet.
    QTRY_COMPARE(failed.count(), 2);
    QCOMPARE(boxes(), QStringList{told});
    press(SoundSettingsPage::OnlineSound, SoundSettingsPage::TestColumn);
    QTRY_COMPARE(boxes(), (QStringList{told, told}));
}

// A screen reader walks the tree down from the window: it finds the sound
// table by its name and in it every control of every row by the sound it is
// for. Tab reaches them all, and Space on "Test" tests that row's sound.
void TestSysSettings::soundControlsReachedWithoutMouse()
{
    SysSettingsDialog *dialog = shown();
    dialog->pageList()->setCurrentRow(SysSettingsDialog::SoundsPage);
    auto *table = part<QTableWidget>(dialog, "SoundtableWidget");

    // Nine names, row by row: test, switch, choose. The same list serves for the order in the
    // accessible tree and for the order of the Tab key.
    QStringList expected;
    for (const char *sound : {"New Message", "Contact Online", "Notice"}) {
        const QString name = SoundSettingsPage::tr(sound);
        expected << SoundSettingsPage::tr("Test the \"%1\" sound").arg(name)
                 << SoundSettingsPage::tr("Switch the \"%1\" sound on or off").arg(name)
                 << SoundSettingsPage::tr("Choose the file of the \"%1\" sound").arg(name);
    }
    // Breadth first from root through what is shown, as a screen reader goes.
    const auto walk = [](QAccessibleInterface *root) {
        QList<QAccessibleInterface *> reached;
        QList<QAccessibleInterface *> pending{root};
        while (!pending.isEmpty()) {
            QAccessibleInterface *node = pending.takeFirst();
            for (int i = 0; i < node->childCount(); ++i) {
                QAccessibleInterface *child = node->child(i);
                // An invisible node is left out together with everything below it, as it is not
                // queued. The root itself is not part of the result.
                if (child && !child->state().invisible) {
                    reached << child;
                    pending << child;
                }
            }
        }
        return reached;
    };
    QAccessibleInterface *tableNode = nullptr;
    for (QAccessibleInterface *node : walk(QAccessible::queryAccessibleInterface(dialog))) {
        // Matched by the widget behind the node, so the table is found even if its name is wrong;
        // the name is then checked by itself.
        if (node->object() == table)
            tableNode = node;
    }
    QVERIFY(tableNode);
    QCOMPARE(tableNode->text(QAccessible::Name), SoundSettingsPage::tr("Alert sounds"));
    QStringList buttons;
    for (QAccessibleInterface *node : walk(tableNode)) {
        // The table also has titles and path fields; by role only the buttons remain, and their
        // order must be that of the rows.
        if (node->role() == QAccessible::Button)
            buttons << node->text(QAccessible::Name);
    }
    QCOMPARE(buttons, expected);
    // The button's name stays the same whether the sound is on or off, so the state has to be told
    // in the description.
    QCOMPARE(QAccessible::queryAccessibleInterface(table->cellWidget(0, SoundSettingsPage::StatusColumn))
                 ->text(QAccessible::Description),
             SoundSettingsPage::tr("Open"));

    // Qt has a focus widget only in the active window. Without this focusWidget() could be null
    // and the Tab presses would have nowhere to go.
    QApplication::setActiveWindow(dialog);
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    dialog->pageList()->setFocus(Qt::OtherFocusReason);
    QCOMPARE(QApplication::focusWidget(), dialog->pageList());
    QStringList tabbed;
    // The limit of 40 ends the loop if a control cannot be reached. Other widgets on the way are
    // passed over, and a name counts at its first visit, so going round twice does not disturb the
    // order.
    for (int i = 0; i < 40 && tabbed.size() < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget());
        const QString name = QApplication::focusWidget()->accessibleName();
        if (expected.contains(name) && !tabbed.contains(name))
            tabbed << name;
    }
    QCOMPARE(tabbed, expected);

    m_played.clear();
    QWidget *test = table->cellWidget(SoundSettingsPage::OnlineSound, SoundSettingsPage::TestColumn);
    // The focus is on the second row's button, so playing that row's path shows that Space acts on
    // the focused row and not on the first.
    test->setFocus();
    QTest::keyClick(test, Qt::Key_Space);
    QCOMPARE(m_played, QStringList{dialog->soundPaths().at(SoundSettingsPage::OnlineSound)});
}

void TestSysSettings::hotKeyField_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");
    // The stored key of row 1, which the field shows at each opening. Rows that expect it are keys
    // the field must ignore, leaving its text alone.
    const QString previous = QStringLiteral("Ctrl+Alt+A");
    QTest::newRow("ctrl alt S") << int(Qt::Key_S) << int(Qt::ControlModifier | Qt::AltModifier) << "Ctrl+Alt+S";
    // A modifier key's own press reports its modifier as the event adds it.
    QTest::newRow("ctrl alone") << int(Qt::Key_Control) << 0 << "Ctrl+";
    QTest::newRow("shift F12") << int(Qt::Key_F12) << int(Qt::ShiftModifier) << "Shift+F12";
    // Modifiers are written in a fixed order, here Meta before Alt.
    QTest::newRow("order of modifiers") << int(Qt::Key_Left) << int(Qt::MetaModifier | Qt::AltModifier) << "Meta+Alt+Left";
    QTest::newRow("page down") << int(Qt::Key_PageDown) << int(Qt::ControlModifier) << "Ctrl+PgDown";
    QTest::newRow("escape") << int(Qt::Key_Escape) << int(Qt::AltModifier) << "Alt+Esc";
    QTest::newRow("letter alone") << int(Qt::Key_S) << 0 << "S";
    // Backspace empties the field, also with a modifier held: this is how a user gives up a hot
    // key.
    QTest::newRow("backspace") << int(Qt::Key_Backspace) << int(Qt::ControlModifier) << "";
    QTest::newRow("meta key alone") << int(Qt::Key_Meta) << 0 << previous;
    QTest::newRow("tab") << int(Qt::Key_Tab) << 0 << previous;
    QTest::newRow("space") << int(Qt::Key_Space) << int(Qt::ControlModifier) << previous;
    QTest::newRow("comma") << int(Qt::Key_Comma) << 0 << previous;
}

void TestSysSettings::hotKeyField()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    SysSettingsDialog *dialog = shown();
    dialog->pageList()->setCurrentRow(SysSettingsDialog::HotkeysPage);
    auto *field = part<QTableWidget>(dialog, "tableWidget_Hotkey")->cellWidget(1, 1);
    // keyClick() would not do here: for Ctrl+Space it presses Ctrl first, which turns the field
    // into "Ctrl+", while the row expects the previous key untouched.
    pressKey(field, key, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(qobject_cast<QLineEdit *>(field)->text(), text);
    // The field's text and the working copy that OK stores are separate, so both are compared.
    QCOMPARE(dialog->hotKeys().at(1), text);
    // What the field writes, the registration reads.
    if (text.size() > 1 && text != QLatin1String("Ctrl+Alt+A") && !text.endsWith(QLatin1Char('+')))
        QCOMPARE(HotKeyText::fromKeySequence(HotKeyText::toKeySequence(text)), text);

    // Leaving an empty field shows "null"; the working copy stays empty.
    if (text.isEmpty()) {
        // Sent by hand, so the result does not depend on which window the platform has made
        // active.
        QFocusEvent out(QEvent::FocusOut);
        QCoreApplication::sendEvent(field, &out);
        QCOMPARE(qobject_cast<QLineEdit *>(field)->text(), QStringLiteral("null"));
        // "null" is for the eye alone; stored as text it would be taken for a key.
        QCOMPARE(dialog->hotKeys().at(1), QString());
    }
}

void TestSysSettings::modifiersAloneAreRefused()
{
    SysSettingsDialog *dialog = shown();
    const QString stored = app()->settings()->hotKeyScreenShot();
    part<QCheckBox>(dialog, "checkBox_openDeparent")->setChecked(!app()->settings()->openDepDirectory());
    dialog->pageList()->setCurrentRow(SysSettingsDialog::HotkeysPage);
    // Ctrl is held and Shift is the key itself, so both count as modifiers and no real key
    // follows: the text ends in a plus sign.
    pressKey(part<QTableWidget>(dialog, "tableWidget_Hotkey")->cellWidget(1, 1), Qt::Key_Shift,
             Qt::ControlModifier);
    QCOMPARE(dialog->hotKeys().at(1), QStringLiteral("Ctrl+Shift+"));
    part<QPushButton>(dialog, "btn_yes")->click();
    // boxes() leaves out the platform's own refusals, so the one text here is the window's
    // complaint about the key.
    QCOMPARE(boxes().size(), 1);
    QVERIFY(boxes().first().contains(QStringLiteral("Ctrl+Shift+")));
    QVERIFY(dialog->isVisible());
    // Both the value in memory and the one in the file must be the old one, since either could be
    // changed without the other.
    QCOMPARE(app()->settings()->hotKeyScreenShot(), stored);
    QCOMPARE(iniValue("HotKey/ScreenShot").toString(), stored);
}

void TestSysSettings::keysStoredInSymbols()
{
    // An earlier version wrote the keys in symbols; they show as the desktop writes them.
    AppSettings *settings = app()->settings();
    const QString stored = settings->hotKeyScreenShot();
    // Set in memory only and not saved. The symbols are the Command and Shift signs of a Mac
    // keyboard; Command is read as Ctrl, which gives Ctrl+Shift+X.
    settings->setHotKeyScreenShot(QStringLiteral("\u2318\u21e7X"));
    auto restore = qScopeGuard([&] { settings->setHotKeyScreenShot(stored); });
    SysSettingsDialog *dialog = shown();
    auto *field = qobject_cast<QLineEdit *>(part<QTableWidget>(dialog, "tableWidget_Hotkey")->cellWidget(1, 1));
    QCOMPARE(field->text(), QStringLiteral("Ctrl+Shift+X"));
    // The working copy is converted too, so pressing OK would store the written form and not the
    // symbols.
    QCOMPARE(dialog->hotKeys().at(1), QStringLiteral("Ctrl+Shift+X"));
}

// Four attempts, each in a freshly opened window: unfinished, refused locally, refused by the
// server, accepted. The order matters, since the last one changes the password for good.
void TestSysSettings::passwordChange()
{
    const auto fill = [](SysSettingsDialog *dialog, const QString &old, const QString &typed, const QString &again) {
        for (auto field : {std::make_pair("edit_oldPassword", old), std::make_pair("edit_newPassword", typed),
                           std::make_pair("edit_reNewPassword", again)}) {
            // A null string means that the field is left untouched.
            if (!field.second.isNull())
                QTest::keyClicks(part<QLineEdit>(dialog, field.first), field.second);
        }
    };
    const auto security = [this] {
        SysSettingsDialog *dialog = shown();
        dialog->pageList()->setCurrentRow(SysSettingsDialog::SecurityPage);
        return dialog;
    };
    // Waits up to 300 ms and takes the packet out of the session's record. A request seen here is
    // therefore not found again by a later look.
    const auto wasSent = [this] { return m_session->nextPacket(ChangePasswordCommand, nullptr, 300); };

    // No repetition: nothing is sent and nothing is said.
    SysSettingsDialog *dialog = security();
    fill(dialog, OwnPassword, QStringLiteral("fresh-one"), QString());
    part<QPushButton>(dialog, "btn_apply")->click();
    QVERIFY(!wasSent());
    QVERIFY2(boxes().isEmpty(), qPrintable(boxes().join('|')));

    // A wrong current password is caught here.
    dialog = security();
    fill(dialog, QStringLiteral("wrong"), QStringLiteral("fresh-one"), QStringLiteral("fresh-one"));
    // With the new password repeated correctly, the label beside the field shows a picture.
    QVERIFY(!part<QLabel>(dialog, "label_renewPassword")->pixmap(Qt::ReturnByValue).isNull());
    part<QPushButton>(dialog, "btn_apply")->click();
    // This message comes without asking the server: the typed password is compared with the saved
    // record, and the next line shows that no request went out.
    QCOMPARE(boxes(), QStringList{"ModifyPswd failed!"});
    QVERIFY(!wasSent());
    m_session->boxes.clear();

    // The server refuses (the password changed elsewhere): its words, nothing local changes.
    Company::Account *account = m_session->server.company().account(QStringLiteral("demo"));
    // Changed at the server alone. The local comparison still succeeds, so the request is sent and
    // the server has to refuse it.
    account->password = QStringLiteral("changed-elsewhere");
    dialog = security();
    fill(dialog, OwnPassword, QStringLiteral("fresh-one"), QStringLiteral("fresh-one"));
    part<QPushButton>(dialog, "btn_apply")->click();
    // Also clears the refused request away, so that the accepted attempt below reads its own
    // packet.
    QVERIFY(wasSent());
    QTRY_COMPARE(boxes(), QStringList{"Old password error"});
    QCOMPARE(app()->settings()->getCurrentUserInfo().password, OwnPassword);
    QVERIFY(dialog->isVisible());
    account->password = OwnPassword;
    m_session->boxes.clear();

    // Accepted: saved record, the login window's flag and the relogin follow.
    dialog = security();
    fill(dialog, OwnPassword, QStringLiteral("fresh-one"), QStringLiteral("fresh-one"));
    // OK instead of Apply, since an accepted change must also close the window.
    part<QPushButton>(dialog, "btn_yes")->click();
    Packet request;
    QVERIFY(m_session->nextPacket(ChangePasswordCommand, &request));
    QCOMPARE(request.property(QStringLiteral("newpwd")), QByteArray("fresh-one"));
    QTRY_COMPARE(boxes(), QStringList{"ModifyPswd successful!"});
    // The account belongs to the server, so this is the server's side of the change; the next line
    // is the client's saved record.
    QCOMPARE(account->password, QStringLiteral("fresh-one"));
    QCOMPARE(app()->settings()->getCurrentUserInfo().password, QStringLiteral("fresh-one"));
    QVERIFY(systemScope().value("PwdChanged").toBool());
    QVERIFY(!dialog->isVisible());

    VelApplication::Timing timing = app()->timing();
    // A short tick, so that the relogin starts within moments instead of after the normal wait.
    timing.reloginTickMsecs = 10;
    app()->setTiming(timing);
    const int before = m_session->server.connectionOf(QStringLiteral("demo"));
    // Cuts the line from the server's side. The server now takes the new password alone, so coming
    // back online proves that the relogin used it.
    m_session->server.closeConnection(before);
    // Offline must be seen first; otherwise the wait for Online could be satisfied by the state
    // before the cut.
    QTRY_COMPARE(app()->userState(), int(VelApplication::StateOffline));
    QTRY_VERIFY_WITH_TIMEOUT(m_session->server.connectionOf(QStringLiteral("demo")) != before, scaledMsecs(10000));
    QTRY_COMPARE_WITH_TIMEOUT(app()->userState(), int(VelApplication::StateOnline), scaledMsecs(10000));
}

void TestSysSettings::passwordsStayOutOfTheLog()
{
    Packet change(ChangePasswordCommand);
    change.setParameters({QStringLiteral("0"), QStringLiteral("extra")});
    change.addProperty(QStringLiteral("oldpwd"), QStringLiteral("old-secret"));
    change.addProperty(QStringLiteral("newpwd"), QStringLiteral("new-secret"));
    const QString logged = MessageServer::dump(change);
    // An empty dump would contain no password either and make the next check worthless.
    QVERIFY(!logged.isEmpty());
    // Searched for as hex pairs with spaces, "73 65 63 72 65 74". Both passwords end in this word,
    // so one search covers the old and the new.
    QVERIFY(!logged.contains(QString::fromLatin1(QByteArray("secret").toHex(' '))));
}

void TestSysSettings::loginReminders()
{
    OrganizationManager *org = app()->dataManager()->organizationManager();
    const QString own = app()->loginValues().userId;
    const QString department = departmentWithUser(org, own);
    const QStringList members = org->getDepPersonList(department);
    QVERIFY(members.size() > 1);
    QString outsider;
    // Any person outside the department will do; the loop keeps the last one it meets.
    for (const QString &id : app()->dataManager()->personRegistry().keys()) {
        if (!members.contains(id) && id != own)
            outsider = id;
    }
    QVERIFY(!outsider.isEmpty());
    SysSettingsDialog *dialog = shown();
    // Drops configuration commands that were sent earlier, so the next one read is the one the
    // button causes.
    m_session->skipPackets(SetUserConfigCommand);

    // The department with the user in it, and one member twice over; the
    // server's answer is lost, so the application's copy is not refreshed.
    m_session->server.replyMissing(SetUserConfigCommand);
    // Has to be arranged before the click: the picker is modal, and click() does not return until
    // it is closed.
    whenModal<addMemberDlg>([&](addMemberDlg *picker) {
        picker->pick(QStringLiteral("Dep@") + department);
        picker->pick(QStringLiteral("Person@") + members.last());
        picker->okButton()->click();
    });
    part<QPushButton>(dialog, "btn_addReminder")->click();
    Packet sent;
    QVERIFY(m_session->nextPacket(SetUserConfigCommand, &sent));
    // A leading semicolon would mean an empty id at the head of the list.
    QVERIFY(!Packet::untilNul(sent.body()).startsWith(';'));
    int mode = -1;
    QStringList expected = members;
    // Users get no reminder of their own login. With members A, own and B, and B picked once more,
    // the packet must carry A and B, each once.
    expected.removeAll(own);
    QCOMPARE(reminderIds(sent, &mode), expected);
    QCOMPARE(mode, 0);
    QCOMPARE(dialog->reminderIds(), expected);

    // A second change keeps the first.
    whenModal<addMemberDlg>([&](addMemberDlg *picker) {
        // As the answer to the first change was lost, the application's list is out of date. The
        // new packet must be built on the window's list, or the department would vanish from it.
        picker->pick(QStringLiteral("Person@") + outsider);
        picker->okButton()->click();
    });
    part<QPushButton>(dialog, "btn_addReminder")->click();
    QVERIFY(m_session->nextPacket(SetUserConfigCommand, &sent));
    expected << outsider;
    QCOMPARE(reminderIds(sent, &mode), expected);

    // Removal by the row's mark; the server's list comes back without it.
    const QModelIndex first = dialog->reminderModel()->index(0, 0);
    dialog->onReminderListItemClicked(first);
    QVERIFY(m_session->nextPacket(SetUserConfigCommand, &sent));
    expected.removeFirst();
    QCOMPARE(reminderIds(sent, &mode), expected);
    // The row is gone at once, while the application's list on the next line waits for the
    // server's answer.
    QCOMPARE(dialog->reminderModel()->rowCount(), expected.size());
    QTRY_COMPARE_WITH_TIMEOUT(app()->onlineReminderList(), expected, scaledMsecs(8000));

    // A cancelled picker sends nothing.
    whenModal<addMemberDlg>([](addMemberDlg *picker) { picker->reject(); });
    part<QPushButton>(dialog, "btn_addReminder")->click();
    // That nothing is sent can only be shown by waiting a little.
    QVERIFY(!m_session->nextPacket(SetUserConfigCommand, nullptr, 300));
}

void TestSysSettings::autoReplyKeepsBlankTexts_data()
{
    QTest::addColumn<QString>("busy");
    QTest::addColumn<QString>("stored");
    // Emptied or filled with blanks, the reply keeps its earlier text. The last row types 60
    // characters, of which 50 are kept.
    QTest::newRow("emptied") << "" << "I am busy now. I will contact you later.";
    QTest::newRow("spaces") << "   " << "I am busy now. I will contact you later.";
    QTest::newRow("new text") << "In a meeting" << "In a meeting";
    QTest::newRow("too long") << QString(60, QLatin1Char('b')) << QString(50, QLatin1Char('b'));
}

void TestSysSettings::autoReplyKeepsBlankTexts()
{
    QFETCH(QString, busy);
    QFETCH(QString, stored);
    AppSettings *settings = app()->settings();
    // The reply is set anew for each row, because an earlier row may have stored another text and
    // the blank rows expect this one.
    QMap<QString, QString> replies = settings->autoReplyMap();
    replies.insert(QStringLiteral("Busy"), QStringLiteral("I am busy now. I will contact you later."));
    settings->replaceAutoReplies(replies);
    shown()->onBtnAutoReplyClicked();
    auto *editor = settingsWindow(*app())->findChild<AutoReplyWidget *>();
    QVERIFY(editor);
    // Field 1 is the reply for Busy. It is cleared first, as typing would otherwise add to its
    // text.
    editor->field(1)->clear();
    QTest::keyClicks(editor->field(1), busy);
    editor->onSave();
    QCOMPARE(settings->autoReplyMap().value(QStringLiteral("Busy")), stored);
    // The editor may be deleted through the event loop, so its end is waited for; the next row
    // must find a new one.
    QTRY_VERIFY(!settingsWindow(*app())->findChild<AutoReplyWidget *>());
}

void TestSysSettings::quickRepliesKeepSemicolons_data()
{
    QTest::addColumn<QStringList>("phrases");
    QTest::newRow("semicolon") << QStringList{"Yes; later", "No"};
    QTest::newRow("backslash") << QStringList{"C:\\dir\\", "a\\;b"};
    QTest::newRow("ends in separator") << QStringList{";", "x;"};
}

void TestSysSettings::quickRepliesKeepSemicolons()
{
    QFETCH(QStringList, phrases);
    AppSettings *settings = app()->settings();
    settings->setQuickReplies(phrases);
    QVERIFY(settings->saveDataSetting());
    // Emptied between saving and loading, so the phrases compared below can only come from the
    // file.
    settings->setQuickReplies({});
    settings->loadDataSetting();
    QCOMPARE(settings->quickReplies(), phrases);
}

void TestSysSettings::failedWriteIsTold()
{
    AppSettings *settings = app()->settings();
    QTemporaryDir root;
    touchFile(root.filePath(QStringLiteral("plain-file")));
    const QString iniPath = settings->iniPath();
    // A path that goes through a plain file cannot be created by any user, whereas a
    // write-protected folder would not stop root.
    settings->setIniPath(root.filePath(QStringLiteral("plain-file/data.ini")));
    QSignalSpy told(settings, &AppSettings::storageProblem);
    QVERIFY(!settings->saveDataSetting());
    // The real path is put back before the checks, as a failed one returns at once and would leave
    // later tests with a file that cannot be written.
    settings->setIniPath(iniPath);
    QCOMPARE(told.count(), 1);
    QVERIFY(told.first().first().toString().contains(QStringLiteral("plain-file")));
    // A failure must not stick: with the path restored, saving works again.
    QVERIFY(settings->saveDataSetting());
}

void TestSysSettings::copyUndoesOnlyItsOwnFiles_data()
{
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("cancelled") << true << int(CopyFileThread::Cancelled);
    QTest::newRow("damaged database") << false << int(CopyFileThread::Damaged);
}

// A copy that ends early has to take back what it made, subfolders included, and touch neither the
// source nor files that were in the target before.
void TestSysSettings::copyUndoesOnlyItsOwnFiles()
{
    QFETCH(bool, cancelled);
    QFETCH(int, exitCode);
    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkpath("from/sub") && QDir(root.path()).mkpath("to"));
    touchFile(root.filePath("from/sub/a.txt"));
    touchFile(root.filePath("from/b.txt"));
    touchFile(root.filePath("to/mine.txt"));
    QFile damaged(root.filePath("from/x.db"));
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    // A block of one repeated letter is no valid database, so the copy has to end as Damaged.
    damaged.write(QByteArray(4096, 'z'));
    damaged.close();

    CopyFileThread thread(root.filePath("from"), root.filePath("to"));
    // Cancelled before it starts, so the outcome does not depend on how far a running copy gets.
    if (cancelled)
        thread.cancel();
    thread.start();
    QVERIFY(thread.wait(10000));
    QCOMPARE(thread.m_exitCode, exitCode);
    // Lists folders as well as files: a leftover "sub" would fail this as much as a leftover copy.
    QCOMPARE(QDir(root.filePath("to")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"mine.txt"});
    QVERIFY(QFile::exists(root.filePath("from/sub/a.txt")));
}

void TestSysSettings::packetsWaitWhileFilesAreClosed()
{
    const QStringList before = app()->onlineReminderList();
    app()->holdPackets(true);
    {
        // The packet lives on the stack and is gone at the end of this block, before packets are
        // let through. The one delivered later must therefore be a copy of its own.
        Packet answer(quint16(Command::GetUserConfig));
        answer.setParameters({QStringLiteral("contact"), app()->loginValues().userId});
        answer.setBody(QByteArray("U9001;U9002;\r\n1"));
        app()->onGetPacket(&answer, nullptr);
    }
    QCOMPARE(app()->onlineReminderList(), before);
    app()->holdPackets(false);
    // Compared without waiting: lifting the hold delivers the waiting packet before the call
    // returns. The 1 after the line break becomes the flag.
    QCOMPARE(app()->onlineReminderList(), (QStringList{"U9001", "U9002"}));
    QCOMPARE(app()->onlineReminderFlag(), 1);
    // The two ids are made up, so the former list is put back for the tests that follow.
    app()->noteOnlineReminderList(before);
}

void TestSysSettings::dataFolderMove_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("moves");
    QTest::newRow("empty folder") << "empty" << true;
    QTest::newRow("folder with files") << "full" << true;
    QTest::newRow("declined folder with files") << "declined" << false;
    QTest::newRow("the data folder") << "same" << false;
    QTest::newRow("inside the data folder") << "inside" << false;
    QTest::newRow("cannot be written") << "unwritable" << false;
}

void TestSysSettings::dataFolderMove()
{
    QFETCH(QString, kind);
    QFETCH(bool, moves);
    // Static because the data folder stays in here after a successful row and the next row starts
    // from it. A folder for each row would be deleted while still in use.
    static QTemporaryDir root;
    static int turn = 0;
    AppSettings *settings = app()->settings();
    const QString old = settings->dataPath();
    // The same folder is given with a trailing slash, so comparing the two texts would not
    // recognise it. Only the last branch counts up, so the first three rows get data1, data2 and
    // data3.
    const QString target = kind == QLatin1String("same") ? old + QStringLiteral("/")
        : kind == QLatin1String("inside")                ? old + QStringLiteral("/inner")
        : kind == QLatin1String("unwritable")            ? root.filePath(QStringLiteral("plain-file/data"))
                                                         : root.filePath(QStringLiteral("data%1").arg(++turn));
    if (kind == QLatin1String("unwritable"))
        touchFile(root.filePath(QStringLiteral("plain-file")));
    if (kind == QLatin1String("full") || kind == QLatin1String("declined")) {
        QVERIFY(QDir().mkpath(target));
        // Stands for a stranger's file, which makes the client ask before it uses the folder and
        // must still be there after the move.
        touchFile(target + QStringLiteral("/someone-elses.txt"));
    }
    if (kind == QLatin1String("declined"))
        m_session->boxAnswer = QDialog::Rejected;

    // History of this folder, to be found again after the move.
    const QString marker = QStringLiteral("moved %1").arg(kind);
    {
        // The query ends with this block. One still open would hold the connection while the move
        // closes the database.
        QSqlQuery write(UserDatabase::connection());
        QVERIFY(write.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS test_marker (note TEXT)")));
        write.prepare(QStringLiteral("INSERT INTO test_marker (note) VALUES (?)"));
        write.addBindValue(marker);
        QVERIFY(write.exec());
    }
    const QString database = UserDatabase::connection().databaseName();
    // The part after the data folder, with its leading slash. Put behind the target, it gives the
    // place where the database has to be after the move.
    const QString user = database.mid(old.size());

    SysSettingsDialog *dialog = shown();
    m_pickedFolder = target;
    part<QPushButton>(dialog, "btn_changeDataPath")->click();
    QCOMPARE(part<QLineEdit>(dialog, "lineEdit_DataPath")->text(), target);
    // Choosing a folder changes the field alone; nothing moves until Apply.
    QVERIFY(settings->dataPath() == old);
    part<QPushButton>(dialog, "btn_apply")->click();

    if (moves) {
        QTRY_COMPARE_WITH_TIMEOUT(settings->dataPath(), target, scaledMsecs(10000));
        // The path changes before the database is open again, so this is a second wait; the
        // queries further down need the connection.
        QTRY_VERIFY(app()->dataManager()->isDatabaseOpen());
        QCOMPARE(UserDatabase::connection().databaseName(), target + user);
        QVERIFY(QFile::exists(target + QStringLiteral("/data.db")));
        QCOMPARE(settings->iniPath(), target + QFileInfo(user).path() + QStringLiteral("/data.ini"));
        if (kind == QLatin1String("full"))
            QVERIFY(QFile::exists(target + QStringLiteral("/someone-elses.txt")));
        QCOMPARE(QSettings(QStringLiteral("Sorkel"), QStringLiteral("SystemSettings")).value("DataDir").toString(),
                 target);
    } else {
        QTRY_VERIFY(!boxes().isEmpty());
        // After a refusal the client must end up with its old database open, whether or not it had
        // been closed for the attempt.
        QTRY_VERIFY(app()->dataManager()->isDatabaseOpen());
        QCOMPARE(settings->dataPath(), old);
        QCOMPARE(UserDatabase::connection().databaseName(), database);
        // Someone who declines keeps the chosen folder in the field and may think again; a folder
        // that cannot be used is replaced by the old one.
        QCOMPARE(part<QLineEdit>(dialog, "lineEdit_DataPath")->text(),
                 kind == QLatin1String("declined") ? target : old);
        if (kind == QLatin1String("unwritable"))
            QCOMPARE(boxes().last(), QStringLiteral("Failed to migrate data"));
    }
    // Each row writes a marker of its own, so exactly one means that this history came along and
    // was not doubled.
    QVERIFY(queryValue(QStringLiteral("SELECT COUNT(*) FROM test_marker WHERE note = ?"), {marker}).toInt() == 1);
    QVERIFY(queryValue(QStringLiteral("SELECT COUNT(*) FROM vel_User")).toInt() > 0);
    QVERIFY(!settings->savedAccounts().isEmpty());
    // The old folder keeps its copy of everything.
    QVERIFY(QFile::exists(database));
}

void TestSysSettings::withoutSecurityPage()
{
    // Each row's title names the page it shows, whichever pages are there.
    const auto rowsMatchPages = [](SysSettingsDialog *dialog) {
        // The page names do not follow the order of the rows, so a wrong pairing of title and page
        // shows up.
        const QMap<QString, QString> pageOf{{"General", "page"}, {"Message", "page_5"}, {"Sounds", "page_3"},
                                           {"Hotkeys", "page_4"}, {"Security", "page_2"}};
        for (int row = 0; row < dialog->pageList()->count(); ++row) {
            const QString title = dialog->pageList()->item(row)->text();
            QCOMPARE(dialog->pages()->widget(row)->objectName(), pageOf.value(title));
        }
    };
    auto &values = const_cast<LoginValues &>(app()->loginValues());
    // Bit 0x2 of the login's feature flags takes the Security page away. The values are given out
    // as const, hence the cast; only this bit is touched, here and on the way back.
    values.featureFlags |= 0x2;
    // The window looks at the flags while it is built, so the old one has to go first.
    SysSettingsDialog::Destory();
    SysSettingsDialog *dialog = settingsWindow(*app());
    QCOMPARE(dialog->pageList()->count(), 4);
    QCOMPARE(dialog->pages()->count(), 4);
    // The page's fields must be gone altogether, not merely hidden.
    QVERIFY(!dialog->findChild<QLineEdit *>(QStringLiteral("edit_oldPassword")));
    rowsMatchPages(dialog);
    dialog->show();
    dialog->showQuickReplyWidget();
    // With a page fewer, opening the quick replies must still leave the window on General.
    QCOMPARE(dialog->pages()->currentIndex(), int(SysSettingsDialog::GeneralPage));
    values.featureFlags &= ~0x2;
    SysSettingsDialog::Destory();
    QCOMPARE(settingsWindow(*app())->pageList()->count(), 5);
    rowsMatchPages(settingsWindow(*app()));
}

void TestSysSettings::screenshots()
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QDir().mkpath(folder);
    Q_INIT_RESOURCE(translations);
    // In the order of the page indexes, since the loop uses its counter for both the page and the
    // file name.
    const char *pages[] = {"general", "message", "sounds", "hotkeys", "security"};
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh_CN")}) {
        QTranslator translator;
        if (language != QLatin1String("en")) {
            QVERIFY(translator.load(QStringLiteral(":/Velmor5.qm")));
            QCoreApplication::installTranslator(&translator);
        }
        SysSettingsDialog::Destory();
        SysSettingsDialog *dialog = shown();
        // A window not yet laid out would give an unfinished picture.
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        for (int page = 0; page < 5; ++page) {
            dialog->setIndexPage(page);
            // A few characters make the picture show a field in use. Nothing is applied, so it
            // does not matter that the password has changed by now.
            if (page == SysSettingsDialog::SecurityPage)
                QTest::keyClicks(part<QLineEdit>(dialog, "edit_oldPassword"), OwnPassword.left(3));
            // For the third page in Chinese this gives syssettings-sounds-zh_CN.png.
            const QString file = QStringLiteral("%1/syssettings-%2-%3.png").arg(folder, pages[page], language);
            QVERIFY(dialog->grab().save(file));
        }
        dialog->hide();
        QCoreApplication::removeTranslator(&translator);
    }
    SysSettingsDialog::Destory();
}

// Last: it reads the folders anew.
void TestSysSettings::folderFoundUnderTranslatedName()
{
    AppSettings *settings = app()->settings();
    const QString data = settings->dataPath();
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/Velmor5.qm")));
    QCoreApplication::installTranslator(&translator);
    const QString translated = AppSettings::tr("SystemSettings");
    // If both names were equal, the rest would find the folder under the plain name and prove
    // nothing.
    QVERIFY(translated != QLatin1String("SystemSettings"));
    {
        // Both objects end with this block, and a QSettings writes its changes out at the latest
        // when it is destroyed.
        QSettings plain(QStringLiteral("Sorkel"), QStringLiteral("SystemSettings"));
        plain.remove(QStringLiteral("DataDir"));
        QSettings older(QStringLiteral("Sorkel"), translated);
        older.setValue(QStringLiteral("DataDir"), data);
    }
    // Points the settings elsewhere, so that the old path can come back only by being looked up.
    settings->setDataStorgePath(QDir::tempPath());
    // Removed once more after the call above, which may have stored its folder under the plain
    // name. The translated name is then the only place left to look.
    QSettings(QStringLiteral("Sorkel"), QStringLiteral("SystemSettings")).remove(QStringLiteral("DataDir"));
    QVERIFY(settings->loadUserSetting());
    QCOMPARE(settings->dataPath(), data);
    // Found once, it is kept under the one name: the language may change again.
    QCoreApplication::removeTranslator(&translator);
    // Without the translator the translated name can no longer be asked for, so a second success
    // shows that the first one stored the folder under the plain name.
    QVERIFY(settings->loadUserSetting());
    QCOMPARE(settings->dataPath(), data);
    settings->setDataStorgePath(data);
}

VEL_APP_TEST_MAIN(TestSysSettings)
#include "tst_syssettings.moc"
