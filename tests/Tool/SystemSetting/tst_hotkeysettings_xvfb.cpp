// A hot key typed into the settings window and stored with OK is pressed on
// a real X server: the hidden main panel comes back, the old key does nothing.
// When the client ends, both keys go back to the desktop without a warning.

#include "support/runningapp.h"
#include "Tool/SystemSetting/syssettingsdialog.h"
#include "Tool/SystemSetting/hotkeysettingspage.h"
#include "Workstation/maindialog.h"
#include "support/appsession.h"
#include "support/apptestmain.h"
#include "support/loggedwarnings.h"
#include "support/settingswindow.h"
#include "support/xdotool.h"

#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QX11Info>

#include <cstdio>

class TestHotKeySettingsX11 : public QObject
{
    Q_OBJECT

private slots:
    void typedKeyShowsTheMainPanel();
};

void TestHotKeySettingsX11::typedKeyShowsTheMainPanel()
{
    if (!QX11Info::isPlatformX11())
        QSKIP("needs an X server (run under xvfb-run)");
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("needs xdotool (scripts/setup installs it)");
    AppSession session(QDialog::Accepted, 20);
    QVERIFY(session.login());
    VelApplication *app = runningApp();
    QTRY_VERIFY(app->mainDialog());

    SysSettingsDialog *dialog = settingsWindow(*app);
    dialog->show();
    dialog->setIndexPage(SysSettingsDialog::HotkeysPage);
    auto *table = dialog->findChild<QTableWidget *>(QStringLiteral("tableWidget_Hotkey"));
    QTest::keyClick(table->cellWidget(HotKeySettingsPage::ShowMainHotKey, 1), Qt::Key_K,
                    Qt::ControlModifier | Qt::AltModifier);
    dialog->findChild<QPushButton *>(QStringLiteral("btn_yes"))->click();
    QVERIFY(!dialog->isVisible());
    QVERIFY(session.boxes.isEmpty());

    MainDialog *main = app->mainDialog();
    main->hide();
    QVERIFY(xdotool({"key", "ctrl+alt+s"}));
    // The X server passes a grabbed key on in its own time; nothing marks a key that was not grabbed.
    QTest::qWait(300);
    QVERIFY(main->isHidden());
    QVERIFY(xdotool({"key", "ctrl+alt+k"}));
    QTRY_VERIFY(main->isVisible());
    QVERIFY(session.boxes.isEmpty());
}

// The keys are released as the application object goes, which no test
// function sees: the warnings of that end are checked here.
int main(int argc, char *argv[])
{
    useX11WhenDisplayed();
    useTemporaryHome();
    QStandardPaths::setTestModeEnabled(true);
    prepareWebEngine();
    LoggedWarnings warnings;
    int failed = 0;
    {
        VelApplication app(argc, argv);
        TestHotKeySettingsX11 test;
        QTEST_SET_MAIN_SOURCE_PATH
        failed = QTest::qExec(&test, argc, argv);
    }
    const QStringList unreleased = warnings.containing(QStringLiteral("unregister"));
    if (!unreleased.isEmpty()) {
        std::fprintf(stderr, "FAIL! the hot keys were not released as the client ended:\n%s\n",
                     qPrintable(unreleased.join(QLatin1Char('\n'))));
        ++failed;
    }
    return failed;
}
#include "tst_hotkeysettings_xvfb.moc"
