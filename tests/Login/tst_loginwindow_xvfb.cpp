// The login window on a real X server, typed into with xdotool as a user
// would, logging in to the test server.

#include "support/runningapp.h"
#include "Data/appsettings.h"
#include "Login/logindialog.h"
#include "Login/rotatewidget.h"
#include "Tool/qbasemessagebox.h"
#include "Workstation/maindialog.h"
#include "support/apptestmain.h"
#include "testserver.h"
#include "support/testtime.h"
#include "support/xdotool.h"

#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QX11Info>

namespace {

// Moves the real pointer to the widget's centre and presses button 1 there, so the click arrives
// through the X server instead of as a posted Qt event. The widget must already be on screen,
// since its global position is where the pointer goes.
bool clickOn(QWidget *widget)
{
    const QPoint centre = widget->mapToGlobal(widget->rect().center());
    return xdotool({"mousemove", QString::number(centre.x()), QString::number(centre.y()), "click",
                    "1"});
}

// Replaces whatever the field holds: ctrl+a and BackSpace empty it first, so typing "demo123" over
// a leftover "wrong" gives just "demo123". Keystrokes arrive asynchronously, so success means the
// field came to hold exactly the text within five seconds.
bool typeInto(QLineEdit *edit, const QString &text)
{
    // xdotool types into whatever has the focus, so no key is sent until the click has given it to
    // this field.
    if (!clickOn(edit) || !QTest::qWaitFor([edit] { return edit->hasFocus(); }, 5000))
        return false;
    return xdotool({"key", "ctrl+a", "BackSpace"}) && xdotool({"type", "--delay", "15", text})
        && QTest::qWaitFor([&] { return edit->text() == text; }, 5000);
}

} // namespace

// The slots run in declaration order and share one application and one server: the idleness test
// relies on the login that typedLoginReachesServer() leaves behind.
class TestLoginWindowX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void typedLoginReachesServer();
    void pointerMovementEndsIdleness_data();
    void pointerMovementEndsIdleness();

private:
    TestServer m_server;
    // Texts of the boxes answered so far; never cleared, so the check after login also covers
    // those raised during start-up.
    QStringList m_boxes;
};

void TestLoginWindowX11::initTestCase()
{
    // A skip in initTestCase() skips every test function of the class.
    if (!QX11Info::isPlatformX11())
        QSKIP("needs an X server (run under xvfb-run)");
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("needs xdotool (scripts/setup installs it)");
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));

    // A box (a refused global shortcut, say) answers itself instead of
    // waiting for a click.
    QBaseMessageBox::setAnswerHandler([this](QBaseMessageBox *box) {
        m_boxes << box->text();
        return int(QDialog::Accepted);
    });
    VelApplication *app = runningApp();
    // Comes after the server's start because the port is asked of the running server.
    app->settings()->setNetSetting(QStringLiteral("velmor.test"), QStringLiteral("127.0.0.1"), true,
                                   m_server.messagingPort());
    app->loadData(1);
}

void TestLoginWindowX11::cleanupTestCase()
{
    // The handler captures this object, so it must not outlive it.
    QBaseMessageBox::setAnswerHandler(nullptr);
}

void TestLoginWindowX11::typedLoginReachesServer()
{
    VelApplication *app = runningApp();
    RotateWidget window(*app->settings(), *app->session(), nullptr);
    LoginDialog *page = window.loginPage();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // A wrong password first: the server's refusal shows under the logo and
    // the form comes back with what was typed.
    QSignalSpy states(app, &VelApplication::login_state_changed);
    QVERIFY(typeInto(page->accountEdit(), QStringLiteral("demo")));
    QVERIFY(typeInto(page->passwordEdit(), QStringLiteral("wrong")));
    QVERIFY(clickOn(page->loginButton()));
    // Exactly two changes are expected, LoggingIn then LoginFailed, which the index checks below
    // rely on.
    QTRY_COMPARE_WITH_TIMEOUT(states.count(), 2, scaledMsecs(10000));
    QCOMPARE(states.at(0).first().toInt(), int(VelApplication::LoggingIn));
    QCOMPARE(states.at(1).first().toInt(), int(VelApplication::LoginFailed));
    QCOMPARE(page->currentPage(), 0);
    QVERIFY(!page->statusLabel()->text().isEmpty());
    QCOMPARE(page->statusLabel()->text(), app->lastLoginError());
    QCOMPARE(page->accountEdit()->text(), QStringLiteral("demo"));
    QVERIFY(window.isVisible());

    // Then the right one, sent with Return from the password field.
    states.clear();
    // The account is not typed again; it still holds "demo", as checked above.
    QVERIFY(typeInto(page->passwordEdit(), QStringLiteral("demo123")));
    QVERIFY(xdotool({"key", "Return"}));
    QVERIFY(m_server.waitForLogin(QStringLiteral("demo"), 10000));
    QTRY_COMPARE_WITH_TIMEOUT(app->loginState(), int(VelApplication::LoggedIn), scaledMsecs(10000));
    QTRY_VERIFY(!window.isVisible());
    // With the spy cleared, the first entry belongs to this second attempt. Only the first and
    // last are compared, so states in between are allowed.
    QCOMPARE(states.first().first().toInt(), int(VelApplication::LoggingIn));
    QCOMPARE(states.last().first().toInt(), int(VelApplication::LoggedIn));
    QCOMPARE(QSettings(QStringLiteral("Sorkel"), QStringLiteral("SystemSettings"))
                 .value(QStringLiteral("currentAccount"))
                 .toString(),
             QStringLiteral("demo"));
    // The global shortcuts registered on this display without complaint.
    QVERIFY2(m_boxes.isEmpty(), qPrintable(m_boxes.join(QLatin1Char('\n'))));
}

// Motion over the application's own window reaches it as ordinary mouse events; motion over the
// desktop does not, so each case needs its own row.
void TestLoginWindowX11::pointerMovementEndsIdleness_data()
{
    QTest::addColumn<bool>("overOwnWindow");

    QTest::newRow("over the desktop") << false;
    QTest::newRow("over the main panel") << true;
}

void TestLoginWindowX11::pointerMovementEndsIdleness()
{
    QFETCH(bool, overOwnWindow);

    VelApplication *app = runningApp();
    // Fails at once if the login test did not succeed or was left out of the run.
    QCOMPARE(app->loginState(), int(VelApplication::LoggedIn));
    QWidget *panel = app->mainDialog();
    QVERIFY(panel);
    QPoint target(5, 5);
    if (overOwnWindow) {
        panel->showNormal();
        QVERIFY(QTest::qWaitForWindowExposed(panel));
        target = panel->mapToGlobal(panel->rect().center());
    } else {
        // Hidden so that the panel cannot lie under the target at (5, 5).
        panel->hide();
    }
    // Parks the pointer 40 pixels off both ways, (45, 45) for the desktop row, because a later
    // move to where it already stood would produce no motion.
    QVERIFY(xdotool({"mousemove", QString::number(target.x() + 40), QString::number(target.y() + 40)}));
    // The X server hands another client's motion on in its own time; nothing marks its arrival.
    QTest::qWait(100);

    // Set only after the parking move has settled; its late arrival could otherwise end the
    // idleness early and let the test pass without the second move.
    app->setUserState(VelApplication::StateIdle);
    QCOMPARE(app->userState(), int(VelApplication::StateIdle));
    QVERIFY(xdotool({"mousemove", QString::number(target.x()), QString::number(target.y())}));
    QTRY_COMPARE(app->userState(), int(VelApplication::StateOnline));
}

VEL_APP_XVFB_TEST_MAIN(TestLoginWindowX11)
#include "tst_loginwindow_xvfb.moc"
