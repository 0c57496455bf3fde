// Global hot keys and desktop-wide input activity on a real X server, driven
// with xdotool the way a user's keyboard and mouse would.

#include "Platform/x11activitymonitor.h"
#include "Platform/x11errortrap.h"
#include "Tool/HotKey/qxtglobalshortcut.h"
#include "support/loggedwarnings.h"
#include "support/xdotool.h"

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QX11Info>

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

// Lets the server deliver what xdotool sent before counting: another client's
// requests reach this one in the server's own time, and nothing marks that.
void settle(int msecs = 150)
{
    // Events already queued are kept (False), and the wait below lets Qt deliver them to the
    // spies.
    XSync(QX11Info::display(), False);
    QTest::qWait(msecs);
}

// Another X client, as another program holding key grabs would be.
class OtherClient
{
public:
    // A connection of its own makes this a separate client to the server, although it lives in the
    // same process. It is null when the display cannot be opened, so isOpen() is asked before
    // grab().
    OtherClient()
        : m_display(XOpenDisplay(nullptr))
    {
    }
    ~OtherClient()
    {
        // Closing the connection makes the server drop the key grabs it held.
        if (m_display)
            XCloseDisplay(m_display);
    }
    bool isOpen() const { return m_display != nullptr; }

    // True when the server granted the grab to this client.
    bool grab(KeySym keysym, unsigned modifiers)
    {
        // XGrabKey gives no reply; a refusal comes back later as an X error. The trap therefore
        // has to stand before the request is made and is asked after it.
        X11ErrorTrap trap(m_display);
        XGrabKey(m_display, XKeysymToKeycode(m_display, keysym), modifiers, DefaultRootWindow(m_display),
                 True, GrabModeAsync, GrabModeAsync);
        return !trap.hasError();
    }

private:
    Display *m_display;
};

} // namespace

// The tests share one X server, whose lock keys, grabs and pointer outlast a single test. Each
// therefore undoes what it switched on, or sets the state it needs before it starts counting.
class TestX11Platform : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void hotKeyReachesSlot_data();
    void hotKeyReachesSlot();
    void disabledHotKeyStaysSilent();
    void refusedGrabIsFailedRegistration();
    void destroyedShortcutReleasesCombination();

    void inputActivity_data();
    void inputActivity();
    void ownWindowsCountOnce();
    void stoppedMonitorHearsNothing();
};

void TestX11Platform::initTestCase()
{
    if (!QX11Info::isPlatformX11())
        QSKIP("needs an X server (run under xvfb-run)");
    // Without xdotool no input could be made, so the whole class is skipped instead of failing in
    // every test.
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("needs xdotool (scripts/setup installs it)");
    QVERIFY(X11ActivityMonitor::isAvailable());
}

void TestX11Platform::hotKeyReachesSlot_data()
{
    QTest::addColumn<QString>("lock");

    // X counts a lock that is on as one more modifier, and a grab matches its modifiers exactly.
    // These rows check that the shortcut works all the same.
    QTest::newRow("no lock") << QString();
    QTest::newRow("caps lock on") << "Caps_Lock";
    QTest::newRow("num lock on") << "Num_Lock";
}

void TestX11Platform::hotKeyReachesSlot()
{
    QFETCH(QString, lock);

    QxtGlobalShortcut shortcut;
    QVERIFY(shortcut.setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_K)));
    QSignalSpy activated(&shortcut, &QxtGlobalShortcut::activated);
    if (!lock.isEmpty())
        QVERIFY(xdotool({"key", lock}));
    // The lock tapped above is still on here; the second tap at the end turns it off again.
    QVERIFY(xdotool({"key", "ctrl+alt+k"}));
    QTRY_COMPARE(activated.count(), 1);

    // Another key, or the key without its modifiers, is not the shortcut.
    QVERIFY(xdotool({"key", "ctrl+alt+l", "k"}));
    // A signal that should not come cannot be waited for, so time is given for it to arrive before
    // counting.
    settle();
    QCOMPARE(activated.count(), 1);
    if (!lock.isEmpty())
        QVERIFY(xdotool({"key", lock}));
}

void TestX11Platform::disabledHotKeyStaysSilent()
{
    QxtGlobalShortcut shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F7));
    QSignalSpy activated(&shortcut, &QxtGlobalShortcut::activated);
    // The shortcut is only switched off, not destroyed: the same object has to answer again once
    // enabled.
    shortcut.setDisabled();
    QVERIFY(xdotool({"key", "ctrl+shift+F7"}));
    settle();
    QCOMPARE(activated.count(), 0);

    shortcut.setEnabled();
    QVERIFY(xdotool({"key", "ctrl+shift+F7"}));
    QTRY_COMPARE(activated.count(), 1);
}

void TestX11Platform::refusedGrabIsFailedRegistration()
{
    // Declared outside the block so that it also hears what the shortcut logs while it is
    // destroyed there.
    LoggedWarnings warnings;
    {
        OtherClient other;
        QVERIFY(other.isOpen());
        // Mod1 is Alt in the usual X modifier mapping, so this is the same Ctrl+Alt+J asked for
        // below.
        QVERIFY(other.grab(XK_j, ControlMask | Mod1Mask));

        QxtGlobalShortcut shortcut;
        QSignalSpy failed(&shortcut, &QxtGlobalShortcut::registerFailed);
        QSignalSpy activated(&shortcut, &QxtGlobalShortcut::activated);
        // Announced before the call that logs it; QtTest fails the test if the warning does not
        // come.
        QTest::ignoreMessage(QtWarningMsg, "QxtGlobalShortcut failed to register: Ctrl+Alt+J");
        QVERIFY(!shortcut.setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_J)));
        // The refusal is told in two ways, by the return value and by one signal that names the
        // combination.
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first().first().toString(), QStringLiteral("Ctrl+Alt+J"));

        // The other program keeps its key: a press reaches it, not us.
        QVERIFY(xdotool({"key", "ctrl+alt+j"}));
        settle();
        QCOMPARE(activated.count(), 0);
    }
    // The refused key was never ours: dropping it warns of nothing.
    QCOMPARE(warnings.containing(QStringLiteral("unregister")), QStringList());
    // Once the other program is gone the combination can be had.
    QxtGlobalShortcut shortcut;
    // The other client went at the end of the block, and its grab with its connection, so the same
    // request now succeeds.
    QVERIFY(shortcut.setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_J)));
}

void TestX11Platform::destroyedShortcutReleasesCombination()
{
    {
        QxtGlobalShortcut shortcut(QKeySequence(Qt::META | Qt::Key_F9));
        OtherClient other;
        // The refusal shows that the server really holds the grab for the shortcut. Mod4 is the
        // usual place of the Meta key.
        QVERIFY(!other.grab(XK_F9, Mod4Mask));
    }
    // Tried again only after the block has destroyed the shortcut, this time with success.
    OtherClient other;
    QVERIFY(other.grab(XK_F9, Mod4Mask));
}

void TestX11Platform::inputActivity_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<int>("events");

    // The numbers are signals, not X events: a click counts once for its press and release
    // together, a letter key twice. The middle button, the wheel (button 4 is a step up) and a
    // lone modifier count for nothing.
    QTest::newRow("left click") << QStringList{"click", "1"} << 1;
    QTest::newRow("right click") << QStringList{"click", "3"} << 1;
    QTest::newRow("middle click") << QStringList{"click", "2"} << 0;
    QTest::newRow("wheel") << QStringList{"click", "4"} << 0;
    QTest::newRow("letter key") << QStringList{"key", "a"} << 2;
    QTest::newRow("modifier key") << QStringList{"key", "Shift_L"} << 0;
    QTest::newRow("pointer movement") << QStringList{"mousemove", "300", "200"} << 1;
}

void TestX11Platform::inputActivity()
{
    QFETCH(QStringList, command);
    QFETCH(int, events);

    // xdotool --sync waits long when the pointer is already there.
    QVERIFY(xdotool({"mousemove", "20", "20"}));
    settle();
    X11ActivityMonitor monitor;
    QVERIFY(monitor.start());
    QVERIFY(monitor.isListening());
    QSignalSpy activity(&monitor, &X11ActivityMonitor::activity);
    QVERIFY(xdotool(command));
    // A longer pause, so that a signal too many would show up in the count as well.
    settle(300);
    QCOMPARE(activity.count(), events);
}

void TestX11Platform::ownWindowsCountOnce()
{
    QLineEdit edit;
    edit.show();
    edit.activateWindow();
    // The line edit needs the focus, or the typed letter would not reach it.
    QVERIFY(QTest::qWaitForWindowActive(&edit));

    X11ActivityMonitor monitor;
    QVERIFY(monitor.start());
    QSignalSpy activity(&monitor, &X11ActivityMonitor::activity);
    QVERIFY(xdotool({"type", "--delay", "20", "x"}));
    QTRY_COMPARE(edit.text(), QStringLiteral("x"));
    settle();
    // The key goes to the program's own window and to the monitor, yet the count is 2, as for a
    // letter key typed elsewhere, and not 4.
    QCOMPARE(activity.count(), 2);
}

void TestX11Platform::stoppedMonitorHearsNothing()
{
    X11ActivityMonitor first;
    X11ActivityMonitor second;
    QVERIFY(first.start());
    QVERIFY(second.start());
    QSignalSpy heardFirst(&first, &X11ActivityMonitor::activity);
    QSignalSpy heardSecond(&second, &X11ActivityMonitor::activity);

    first.stop();
    // Stopping a monitor that is already stopped has to do no harm, and must not silence the
    // second one either.
    first.stop();
    QVERIFY(xdotool({"click", "1"}));
    settle();
    QCOMPARE(heardFirst.count(), 0);
    QCOMPARE(heardSecond.count(), 1);

    second.stop();
    QVERIFY(xdotool({"click", "1"}));
    settle();
    // Still the one click from before: with both monitors stopped the new click is heard by
    // neither.
    QCOMPARE(heardSecond.count(), 1);
}

int main(int argc, char *argv[])
{
    // Set before QApplication picks its platform plugin. Without a DISPLAY the setting is left
    // alone, and initTestCase skips the tests when the platform is not X11.
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    TestX11Platform test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_x11platform_xvfb.moc"
