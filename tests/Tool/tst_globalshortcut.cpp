// Global shortcuts where the system offers none (the offscreen platform, as
// on Wayland): every registration fails cleanly. The X11 grabs themselves are
// tested under Xvfb (tests/Platform/tst_x11platform_xvfb.cpp).

#include "Tool/HotKey/hotkeytext.h"
#include "Tool/HotKey/qxtglobalshortcut.h"
#include "support/loggedwarnings.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

class TestGlobalShortcut : public QObject
{
    Q_OBJECT

private slots:
    void storedTextToSequence_data();
    void storedTextToSequence();
    void sequenceToStoredText_data();
    void sequenceToStoredText();

    void registrationFailsWithoutX11();
    void firstKeyOfSequenceOnly();
    void enabling();
};

// A text either yields one complete key combination or an empty sequence; there is no partial
// result, so modifiers without a key count as nothing.
void TestGlobalShortcut::storedTextToSequence_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QKeySequence>("sequence");

    QTest::newRow("show main window default") << "Ctrl+Alt+S" << QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S);
    QTest::newRow("screenshot default") << "Ctrl+Alt+A" << QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_A);
    QTest::newRow("meta and function key") << "Meta+F1" << QKeySequence(Qt::META | Qt::Key_F1);
    QTest::newRow("page down") << "Ctrl+PgDown" << QKeySequence(Qt::CTRL | Qt::Key_PageDown);
    QTest::newRow("digit") << "Alt+1" << QKeySequence(Qt::ALT | Qt::Key_1);
    QTest::newRow("empty") << "" << QKeySequence();
    QTest::newRow("modifiers only") << "Ctrl+Alt+" << QKeySequence();
    QTest::newRow("unreadable key") << "Ctrl+Nonsense" << QKeySequence();
    // Two keys are refused here as a whole, unlike in QxtGlobalShortcut, which keeps the first key
    // of such a sequence (see firstKeyOfSequenceOnly()).
    QTest::newRow("two keys") << "Ctrl+A, B" << QKeySequence();
    // As an earlier version stored them.
    QTest::newRow("symbols") << "⌘⌥S" << QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S);
    QTest::newRow("symbols in any order") << "⇧⌘K" << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K);
    // The sign ⌃ reads as Meta and ⌘ as Ctrl, the way Qt pairs these keys on macOS. Swapping them
    // would change which keys a stored text stands for.
    QTest::newRow("symbols and page up") << "⌃PageUp" << QKeySequence(Qt::META | Qt::Key_PageUp);
    QTest::newRow("symbols only") << "⌘⌥" << QKeySequence();
    QTest::newRow("symbols, unreadable key") << "⌘Nonsense" << QKeySequence();
}

void TestGlobalShortcut::storedTextToSequence()
{
    QFETCH(QString, text);
    QFETCH(QKeySequence, sequence);
    QCOMPARE(HotKeyText::toKeySequence(text), sequence);
}

void TestGlobalShortcut::sequenceToStoredText_data()
{
    QTest::addColumn<QKeySequence>("sequence");
    QTest::addColumn<QString>("text");

    QTest::newRow("ctrl alt") << QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S) << "Ctrl+Alt+S";
    // The written order is fixed as Meta, Ctrl, Alt, Shift. The order in the expression has no
    // influence, because the flags are merged into one number.
    QTest::newRow("all four") << QKeySequence(Qt::META | Qt::SHIFT | Qt::ALT | Qt::CTRL | Qt::Key_Space)
                              << "Meta+Ctrl+Alt+Shift+Space";
    QTest::newRow("function key") << QKeySequence(Qt::SHIFT | Qt::Key_F12) << "Shift+F12";
    QTest::newRow("empty") << QKeySequence() << "";
}

void TestGlobalShortcut::sequenceToStoredText()
{
    QFETCH(QKeySequence, sequence);
    QFETCH(QString, text);
    QCOMPARE(HotKeyText::fromKeySequence(sequence), text);
    // Reading the text back must give the same sequence, so each row here also checks the round
    // trip, the empty one included.
    QCOMPARE(HotKeyText::toKeySequence(text), sequence);
}

// A refused combination was never held, so replacing or dropping it gives
// nothing back and warns of nothing.
void TestGlobalShortcut::registrationFailsWithoutX11()
{
    // Declared outside the inner block so that it outlives the shortcut and is still there when
    // the shortcut's destructor runs.
    LoggedWarnings warnings;
    {
        QxtGlobalShortcut shortcut;
        QSignalSpy failed(&shortcut, &QxtGlobalShortcut::registerFailed);
        // The expected warning has to be announced before the call that logs it. QtTest also fails
        // the test if the message does not come, so this line checks the wording too.
        QTest::ignoreMessage(QtWarningMsg, "QxtGlobalShortcut failed to register: Ctrl+Alt+S");
        QVERIFY(!shortcut.setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S)));
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first().first().toString(), QStringLiteral("Ctrl+Alt+S"));
        // The refused combination is kept as the shortcut asked for.
        QCOMPARE(shortcut.shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S));

        // This second call replaces a combination that was refused. Trying to release the old one
        // would log an "unregister" warning, which the check after the block looks for.
        QTest::ignoreMessage(QtWarningMsg, "QxtGlobalShortcut failed to register: Meta+F2");
        QVERIFY(!shortcut.setShortcut(QKeySequence(Qt::META | Qt::Key_F2)));
        QCOMPARE(failed.count(), 2);
        QCOMPARE(failed.last().first().toString(), QStringLiteral("Meta+F2"));
    }
    QCOMPARE(warnings.containing(QStringLiteral("unregister")), QStringList());
}

void TestGlobalShortcut::firstKeyOfSequenceOnly()
{
    // The constructor registers at once, so the warning is announced before the object exists. It
    // names "Ctrl+A", which shows that the second key was dropped before registering.
    QTest::ignoreMessage(QtWarningMsg, "QxtGlobalShortcut failed to register: Ctrl+A");
    QxtGlobalShortcut shortcut(QKeySequence(QStringLiteral("Ctrl+A, B")));
    QCOMPARE(shortcut.shortcut(), QKeySequence(Qt::CTRL | Qt::Key_A));
}

// Enabling works on its own, with no combination set, and starts out on.
void TestGlobalShortcut::enabling()
{
    QxtGlobalShortcut shortcut;
    QVERIFY(shortcut.isEnabled());
    shortcut.setDisabled();
    QVERIFY(!shortcut.isEnabled());
    shortcut.setEnabled();
    QVERIFY(shortcut.isEnabled());
    // The shortcut is enabled again at this point, so the check shows that the property really
    // reaches the object. Had the class no such property, Qt would just store a dynamic one and
    // isEnabled() would stay true.
    shortcut.setProperty("enabled", false);
    QVERIFY(!shortcut.isEnabled());
}

QTEST_MAIN(TestGlobalShortcut)
#include "tst_globalshortcut.moc"
