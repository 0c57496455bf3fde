/*
 * Drives the login window of the running application through its widgets: the list of saved
 * accounts, the automatic login, the network page and the states a login passes through. The
 * application and its settings are shared by all tests, while the window is built anew for each
 * one that opens it. Before each test the accounts and login keys are emptied and the server is
 * set to a closed local port. A test then stores what it needs, opens the window, which fills
 * itself from the settings, and checks widgets, stored keys and the application's state signal.
 * The last test logs in to a real test server instead.
 */
#include "support/runningapp.h"
#include "Data/appsettings.h"
#include "Login/listviewwithdeletebutton.h"
#include "Login/logindialog.h"
#include "Login/networkcfgdlg.h"
#include "Login/rotatewidget.h"
#include "Tool/qbasemessagebox.h"
#include "support/apptestmain.h"
#include "testserver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTcpServer>
#include <QToolButton>

#include <memory>

namespace {

// One account for saveAccounts(). With save false the name is still listed, but its password is
// not kept for the form.
struct Saved
{
    QString name;
    QString password;
    bool save;
};

// QSettings can be neither copied nor moved, so this builds the object directly in the caller's
// place. Objects for the same store within one process see each other's changes at once, so a test
// may write through one and read through another.
QSettings systemStore()
{
    return QSettings(QStringLiteral("Sorkel"), QStringLiteral("SystemSettings"));
}

QStringList itemTexts(const QComboBox *box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

// Counts rows in the database itself, past the settings object and its list. A failed query gives
// -1, so it cannot pass for the 0 rows expected after a deletion.
int savedRows(const QString &name)
{
    QSqlQuery query(QSqlDatabase::database(QStringLiteral("UserSetting")));
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM User_Setting WHERE Name = ?"));
    query.addBindValue(name);
    return query.exec() && query.next() ? query.value(0).toInt() : -1;
}

} // namespace

// QtTest calls init() before and cleanup() after each test function and each of its data rows, so
// rows cannot see each other's accounts or window.
class TestLoginWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void emptyFieldsAreRefused_data();
    void emptyFieldsAreRefused();
    void savedAccountsFillTheForm();
    void typedAccountFillsOrClears_data();
    void typedAccountFillsOrClears();
    void changedPasswordIsNotOffered();
    void noSavedAccounts();
    void autoLoginOnlyForCurrentSavedAccount_data();
    void autoLoginOnlyForCurrentSavedAccount();
    void deleteButtonForgetsAccount();
    void openListFollowsDeletions();
    void chosenAccountIsReadable();

    void pagesSwitchAtOnce();
    void portValidation_data();
    void portValidation();
    void networkPageSavesThreeKeys_data();
    void networkPageSavesThreeKeys();

    void followsLoginStates();
    void refusedShortcutsDoNotBlockLogin();

private:
    void saveAccounts(const QList<Saved> &accounts, const QString &current, bool autoLogin,
                      bool passwordChanged = false);
    void openWindow();

    // Lives through the whole run, so whatever a test changes in its settings stays until init()
    // puts it back.
    VelApplication *m_app = nullptr;
    std::unique_ptr<RotateWidget> m_window;
    // Taken from m_window, so it is valid only from openWindow() to cleanup().
    LoginDialog *m_page = nullptr;
    quint16 m_closedPort = 0;
};

void TestLoginWindow::initTestCase()
{
    m_app = runningApp();
    QVERIFY(m_app->settings()->loadUserSetting());

    // A port nothing listens on: logins fail at once instead of after the
    // connect timeout.
    QTcpServer probe;
    // Without a port argument the system picks a free one. Closing the probe leaves a number that
    // was free a moment ago, which init() gives to each test as the server's port.
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    m_closedPort = probe.serverPort();
    probe.close();
}

void TestLoginWindow::init()
{
    AppSettings *settings = m_app->settings();
    // The list is read anew in each round because every removal shortens it, and the name is taken
    // out before its entry goes.
    while (!settings->savedAccounts().isEmpty()) {
        const QString name = settings->savedAccounts().first().name;
        settings->removeUserInfo(name);
    }
    // Drops the current account, the auto login and the changed password flag, so a login left on
    // by one test cannot start in the next.
    systemStore().clear();
    // The network page test and the server test store other values here; without this line later
    // tests would try to reach those.
    settings->setNetSetting(QStringLiteral("velmor.test"), QStringLiteral("127.0.0.1"), true, m_closedPort);
}

void TestLoginWindow::cleanup()
{
    // The window goes before the next init() empties the settings, so no old window is left to
    // react to that.
    m_window.reset();
    m_page = nullptr;
}

// Stores the accounts through the application's settings and the three login keys straight in the
// system store. Call it before openWindow(), since the form is filled from both as the window
// opens. The order of the list is the order of the names in the account box.
void TestLoginWindow::saveAccounts(const QList<Saved> &accounts, const QString &current,
                                   bool autoLogin, bool passwordChanged)
{
    for (const Saved &account : accounts)
        m_app->settings()->setUserNameAndPassword(account.name, account.password, account.save);
    QSettings store = systemStore();
    store.setValue(QStringLiteral("currentAccount"), current);
    store.setValue(QStringLiteral("AutoLogin"), autoLogin);
    store.setValue(QStringLiteral("PwdChanged"), passwordChanged);
}

// An automatic login may be queued in here, so a test that counts login states must set up its spy
// before this call.
void TestLoginWindow::openWindow()
{
    m_window = std::make_unique<RotateWidget>(*m_app->settings(), *m_app->session(), nullptr);
    m_page = m_window->loginPage();
    m_window->show();
}

void TestLoginWindow::emptyFieldsAreRefused_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("status");

    QTest::newRow("no account") << "" << "secret" << "Please input account";
    // With both fields empty the account is asked for first; the password message needs an
    // account.
    QTest::newRow("nothing") << "" << "" << "Please input account";
    QTest::newRow("no password") << "demo" << "" << "Please input password";
}

void TestLoginWindow::emptyFieldsAreRefused()
{
    QFETCH(QString, account);
    QFETCH(QString, password);
    QFETCH(QString, status);

    openWindow();
    // Watches the application rather than the page: a refused login must not even reach the state
    // LoggingIn.
    QSignalSpy states(m_app, &VelApplication::login_state_changed);
    m_page->accountEdit()->setText(account);
    m_page->passwordEdit()->setText(password);
    QTest::mouseClick(m_page->loginButton(), Qt::LeftButton);
    QCOMPARE(m_page->statusLabel()->text(), status);
    QCoreApplication::sendPostedEvents(); // where a login would be queued
    QCOMPARE(states.count(), 0);
    // Page 0 holds the form, page 1 the progress shown while logging in.
    QCOMPARE(m_page->currentPage(), 0);
}

void TestLoginWindow::savedAccountsFillTheForm()
{
    saveAccounts({{"alice", "a-pass", true}, {"bob", "b-pass", false}, {"carol", "c-pass", true}},
                 QStringLiteral("carol"), false);
    openWindow();
    QComboBox *box = m_page->accountBox();
    QCOMPARE(itemTexts(box), (QStringList{"alice", "bob", "carol"}));
    QCOMPARE(box->itemData(0).toString(), QStringLiteral("a-pass"));
    // bob was stored with save false, so he is listed but offers no password.
    QCOMPARE(box->itemData(1).toString(), QString());
    QCOMPARE(box->itemData(2).toString(), QStringLiteral("c-pass"));
    QCOMPARE(box->maxVisibleItems(), 10);
    // The current account is chosen by name, not by place: carol is the last of three, at index 2.
    QCOMPARE(box->currentIndex(), 2);
    QCOMPARE(m_page->passwordEdit()->text(), QStringLiteral("c-pass"));
    QCOMPARE(m_page->passwordEdit()->echoMode(), QLineEdit::Password);
    QVERIFY(m_page->savePasswordBox()->isChecked());
    QVERIFY(!m_page->autoLoginBox()->isChecked());
}

void TestLoginWindow::typedAccountFillsOrClears_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("autoLogin");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("saveChecked");
    QTest::addColumn<bool>("autoChecked");

    QTest::newRow("saved with password") << "alice" << false << "a-pass" << true << false;
    QTest::newRow("saved with password, auto") << "alice" << true << "a-pass" << true << true;
    QTest::newRow("saved without password") << "bob" << false << "" << false << false;
    // Auto login checks the save box too, so both end checked.
    QTest::newRow("saved without password, auto") << "bob" << true << "" << true << true;
    // A name that is not saved clears the password and both boxes, even though auto login is
    // stored as on.
    QTest::newRow("unknown") << "dave" << true << "" << false << false;
    // Names are matched exactly, so "Alice" does not get the password of "alice".
    QTest::newRow("other letter case") << "Alice" << true << "" << false << false;
}

void TestLoginWindow::typedAccountFillsOrClears()
{
    QFETCH(QString, typed);
    QFETCH(bool, autoLogin);
    QFETCH(QString, password);
    QFETCH(bool, saveChecked);
    QFETCH(bool, autoChecked);

    // No account is current here, so what the form shows at the end comes from the typing alone.
    saveAccounts({{"alice", "a-pass", true}, {"bob", "b-pass", false}}, QString(), autoLogin);
    openWindow();
    // Text left from before makes the clearing visible; with an empty field the rows that expect
    // no password would pass without it.
    m_page->passwordEdit()->setText(QStringLiteral("typed before"));
    m_page->accountEdit()->clear();
    // Keys are sent one by one, as a user types, so the form also has to cope with the unfinished
    // names on the way.
    QTest::keyClicks(m_page->accountEdit(), typed);
    QCOMPARE(m_page->passwordEdit()->text(), password);
    QCOMPARE(m_page->savePasswordBox()->isChecked(), saveChecked);
    QCOMPARE(m_page->autoLoginBox()->isChecked(), autoChecked);
}

// The changed password flag concerns the current account only: alice loses her offered password,
// while carol, saved the same way, keeps hers. The name stays filled in, and the auto login that
// is switched on must not start without a password.
void TestLoginWindow::changedPasswordIsNotOffered()
{
    saveAccounts({{"alice", "a-pass", true}, {"carol", "c-pass", true}}, QStringLiteral("alice"), true,
                 true);
    QSignalSpy states(m_app, &VelApplication::login_state_changed);
    openWindow();
    QCOMPARE(m_page->accountBox()->itemData(0).toString(), QString());
    QCOMPARE(m_page->accountBox()->itemData(1).toString(), QStringLiteral("c-pass"));
    QCOMPARE(m_page->accountEdit()->text(), QStringLiteral("alice"));
    QCOMPARE(m_page->passwordEdit()->text(), QString());
    QCoreApplication::sendPostedEvents(); // where a login would be queued
    QCOMPARE(states.count(), 0);
}

void TestLoginWindow::noSavedAccounts()
{
    // Only the switch is stored, without an account it could apply to, so the box must stay
    // unchecked and no login may start.
    systemStore().setValue(QStringLiteral("AutoLogin"), true);
    QSignalSpy states(m_app, &VelApplication::login_state_changed);
    openWindow();
    QCOMPARE(m_page->accountBox()->count(), 0);
    // An index of -1 is how a combo box says that nothing is chosen.
    QCOMPARE(m_page->accountBox()->currentIndex(), -1);
    QVERIFY(m_page->accountEdit()->text().isEmpty());
    QVERIFY(!m_page->savePasswordBox()->isChecked());
    QVERIFY(!m_page->autoLoginBox()->isChecked());
    QCoreApplication::sendPostedEvents(); // where a login would be queued
    QCOMPARE(states.count(), 0);
}

// A login starts by itself only when auto login is on, the current account is in the list with its
// password, and that password has not been changed since. Each row after the first breaks one of
// these conditions.
void TestLoginWindow::autoLoginOnlyForCurrentSavedAccount_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<bool>("autoLogin");
    QTest::addColumn<bool>("passwordChanged");
    QTest::addColumn<bool>("logsIn");

    QTest::newRow("current saved its password") << "alice" << true << false << true;
    QTest::newRow("auto login off") << "alice" << false << false << false;
    QTest::newRow("current did not save its password") << "bob" << true << false << false;
    // zoe is named as current but was never saved, so there is no password to log in with.
    QTest::newRow("current not listed") << "zoe" << true << false << false;
    QTest::newRow("password changed since") << "alice" << true << true << false;
}

void TestLoginWindow::autoLoginOnlyForCurrentSavedAccount()
{
    QFETCH(QString, current);
    QFETCH(bool, autoLogin);
    QFETCH(bool, passwordChanged);
    QFETCH(bool, logsIn);

    if (QCoreApplication::arguments().size() > 1)
        QSKIP("started with arguments: the window never logs in by itself");
    saveAccounts({{"alice", "a-pass", true}, {"bob", "b-pass", false}}, current, autoLogin,
                 passwordChanged);
    // Must exist before the window opens, or a state sent early would go unseen and the check for
    // zero would prove nothing.
    QSignalSpy states(m_app, &VelApplication::login_state_changed);
    openWindow();
    QCOMPARE(states.count(), 0); // never from inside the constructor
    if (logsIn) {
        // The closed port refuses the connection: logging in, then failed.
        QTRY_COMPARE(states.count(), 2);
        // The argument is the new state. Exactly two are expected, so a second try after the
        // failure would show up as a third.
        QCOMPARE(states.at(0).first().toInt(), int(VelApplication::LoggingIn));
        QCOMPARE(states.at(1).first().toInt(), int(VelApplication::LoginFailed));
        QCOMPARE(m_page->currentPage(), 0);
        QCOMPARE(m_page->statusLabel()->text(), m_app->lastLoginError());
        // The comparison above would also hold with two empty texts; this makes sure that the user
        // is told something.
        QVERIFY(!m_page->statusLabel()->text().isEmpty());
    } else {
        QCoreApplication::sendPostedEvents(); // where the auto-login would be queued
        QCOMPARE(states.count(), 0);
    }
}

void TestLoginWindow::deleteButtonForgetsAccount()
{
    saveAccounts({{"alice", "a-pass", true}, {"bob", "b-pass", false}, {"carol", "c-pass", true}},
                 QStringLiteral("alice"), false);
    openWindow();
    QComboBox *box = m_page->accountBox();
    box->showPopup();
    listViewWithDeleteButton *list = m_page->accountList();
    QTRY_VERIFY(list->isVisible());

    // The mouse over the second row shows the button at that row's end.
    const QRect row = list->visualRect(list->model()->index(1, 0));
    // A move with no button held, as when the mouse only passes over. Its place is given in the
    // viewport's coordinates, the same ones visualRect() uses.
    QMouseEvent move(QEvent::MouseMove, row.center(), list->viewport()->mapToGlobal(row.center()),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &move);
    QToolButton *button = list->deleteButton();
    QVERIFY(button->isVisible());
    // QRect counts both corners in, so the button covers the last 23 pixels of the row, from right
    // - 22 to right, over its full height.
    QCOMPARE(button->geometry(), QRect(QPoint(row.right() - 22, row.top()), row.bottomRight()));

    QSignalSpy deleted(list, &listViewWithDeleteButton::itemDelete);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(deleted.count(), 1);
    // The signal carries the row's index, and 1 is bob.
    QCOMPARE(deleted.first().first().toInt(), 1);
    // The deletion has to arrive in three places: the box, the list in the settings and the
    // database.
    QCOMPARE(itemTexts(box), (QStringList{"alice", "carol"}));
    QCOMPARE(m_app->settings()->savedAccounts().size(), 2);
    QCOMPARE(m_app->settings()->savedAccounts().at(1).name, QStringLiteral("carol"));
    QCOMPARE(savedRows(QStringLiteral("bob")), 0);
    // carol moves up to bob's old index. Her row is still there, so one click removed one account
    // and not the one that took its place.
    QCOMPARE(savedRows(QStringLiteral("carol")), 1);

    // The popup is still open here, so it is the mouse leaving that hides the button, not the
    // closing of the list.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(list->viewport(), &leave);
    QVERIFY(!button->isVisible());
    box->hidePopup();
}

void TestLoginWindow::openListFollowsDeletions()
{
    saveAccounts({{"alice", "a-pass", true}, {"bob", "b-pass", true}, {"carol", "c-pass", true}},
                 QStringLiteral("alice"), false);
    openWindow();
    QComboBox *box = m_page->accountBox();
    listViewWithDeleteButton *list = m_page->accountList();
    box->showPopup();
    QTRY_VERIFY(list->isVisible());
    // Measured while the list is full, since no row is left to measure once all are deleted.
    const int rowHeight = list->visualRect(list->model()->index(0, 0)).height();
    // Room left below the last row of the open list.
    auto blank = [list] {
        const int rows = list->model()->rowCount();
        // bottom() is the last pixel inside the row, hence the + 1: with three rows of 20 pixels
        // it is 59, and 60 are used. Without rows nothing is used and the whole viewport counts as
        // blank.
        const int used = rows ? list->visualRect(list->model()->index(rows - 1, 0)).bottom() + 1 : 0;
        return list->viewport()->height() - used;
    };
    // Less than one row may be left over. The same limit after the deletion shows whether the
    // popup shrank with its list.
    QVERIFY(blank() < rowHeight);

    // Calls the page directly with the row's index, without going through the button.
    m_page->onDeleteItem(1);
    // Waits rather than checks once, so the list may take a moment to be shown at its new size.
    QTRY_VERIFY(list->isVisible());
    QCOMPARE(itemTexts(box), (QStringList{"alice", "carol"}));
    QVERIFY2(blank() < rowHeight, "a blank row stays in the open list");

    // The higher index goes first: removing carol at 1 leaves alice at 0, so the second call still
    // hits the row it means.
    m_page->onDeleteItem(1);
    m_page->onDeleteItem(0);
    QVERIFY(itemTexts(box).isEmpty());
    // No empty box left over the password field.
    QVERIFY(!list->window()->isVisible());
}

void TestLoginWindow::chosenAccountIsReadable()
{
    // The row under the mouse is the chosen one in the open list.
    QFile style(QStringLiteral(":/style/velmor.qss"));
    QVERIFY(style.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(style.readAll()));
    // The style sheet belongs to the whole application. The guard takes it off again even when a
    // failed check returns early, so later tests measure the plain look.
    const auto plainStyle = qScopeGuard([] { qApp->setStyleSheet(QString()); });
    saveAccounts({{"alice", "a-pass", true}, {"bob", "b-pass", true}}, QStringLiteral("alice"), false);
    openWindow();
    QComboBox *box = m_page->accountBox();
    listViewWithDeleteButton *list = m_page->accountList();
    box->showPopup();
    QTRY_VERIFY(list->isVisible());
    const QModelIndex bob = list->model()->index(1, 0);
    // Sets the current row through the selection model, so the test does not depend on where the
    // real mouse is.
    list->selectionModel()->setCurrentIndex(bob, QItemSelectionModel::ClearAndSelect);
    const QRect row = list->visualRect(bob);
    list->viewport()->repaint();
    // Cut to bob's row, so the pixel coordinates below start at that row's corner.
    const QImage image = list->viewport()->grab(row).toImage();
    // The text must stand out from the row's own background.
    const QColor background = image.pixelColor(image.width() - 2, 1);
    // Counts pixels whose lightness, on a scale of 0 to 255, differs from the background by more
    // than 100. Text in nearly the same shade as the row leaves the count near zero.
    int contrasting = 0;
    for (int y = 0; y < image.height(); ++y) {
        // Leaves out the right end, where the delete button has its place, so its drawing cannot
        // be counted as text.
        for (int x = 0; x < image.width() - 30; ++x)
            contrasting += qAbs(image.pixelColor(x, y).lightness() - background.lightness()) > 100;
    }
    // Closed before the check, because a failing QVERIFY2 returns at once and would leave the
    // popup open.
    box->hidePopup();
    QVERIFY2(contrasting > 10, qPrintable(QStringLiteral("background %1").arg(background.name())));
}

void TestLoginWindow::pagesSwitchAtOnce()
{
    openWindow();
    QCOMPARE(m_window->size(), QSize(270, 380));
    QVERIFY(m_window->windowFlags() & Qt::FramelessWindowHint);
    QStackedWidget *pages = m_window->pages();
    // Compared without waiting, here and below, so a page change that took time to finish would
    // fail.
    QCOMPARE(pages->currentWidget(), m_page);

    m_page->onNetSetting();
    QCOMPARE(pages->currentWidget(), m_window->networkPage());
    // The page holds the address and port set in init(), which it accepts, so it goes back without
    // anything being typed.
    m_window->networkPage()->onAccept();
    QCOMPARE(pages->currentWidget(), m_page);
}

void TestLoginWindow::portValidation_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("acceptable");

    // The validator lets 0 through as a number in range. It is the network page that refuses it
    // when accepting, as the row "port 0" further down expects.
    QTest::newRow("lowest") << "0" << true;
    QTest::newRow("highest") << "65535" << true;
    QTest::newRow("above") << "65536" << false;
    QTest::newRow("negative") << "-1" << false;
    QTest::newRow("letters") << "80a" << false;
}

void TestLoginWindow::portValidation()
{
    QFETCH(QString, text);
    QFETCH(bool, acceptable);

    openWindow();
    QLineEdit *port = m_window->networkPage()->portEdit();
    QVERIFY(port->validator());
    // validate() takes the cursor position by reference, so it needs a variable even though the
    // value is not used.
    int pos = 0;
    // Only Acceptable counts. A validator may also call a text Intermediate, meaning that it could
    // still become valid, and that is not enough here.
    QCOMPARE(port->validator()->validate(text, pos) == QValidator::Acceptable, acceptable);
}

void TestLoginWindow::networkPageSavesThreeKeys_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("byReturn");
    QTest::addColumn<int>("saved"); // 0: refused on the page

    QTest::newRow("ok button") << "im.acme.example" << "6662" << false << 6662;
    QTest::newRow("return key") << "im.acme.example" << "7001" << true << 7001;
    QTest::newRow("highest port") << "im.acme.example" << "65535" << false << 65535;
    QTest::newRow("empty port") << "im.acme.example" << "" << false << 0;
    QTest::newRow("port 0") << "im.acme.example" << "0" << true << 0;
    QTest::newRow("port 99999") << "im.acme.example" << "99999" << false << 0;
    QTest::newRow("empty address") << "" << "6662" << true << 0;
    // Blanks alone count as no address, just like the empty row above.
    QTest::newRow("blank address") << "   " << "6662" << false << 0;
}

void TestLoginWindow::networkPageSavesThreeKeys()
{
    QFETCH(QString, address);
    QFETCH(QString, port);
    QFETCH(bool, byReturn);
    QFETCH(int, saved);

    openWindow();
    NetworkCfgDlg *network = m_window->networkPage();
    // The page has to start from the stored values; the refused rows compare with these same three
    // later on.
    QCOMPARE(network->getDomainName(), QStringLiteral("velmor.test"));
    QCOMPARE(network->getAddress(), QStringLiteral("127.0.0.1"));
    QCOMPARE(network->getPort(), int(m_closedPort));

    m_page->onNetSetting();
    network->companyCodeEdit()->setText(QStringLiteral("acme"));
    // The row's values replace whatever the page showed, and the company code is valid in every
    // row, so a refusal can only come from the address or the port.
    network->addressEdit()->setText(address);
    // Set, not typed: the validator would stop some of these at the keyboard,
    // but not in a pasted or stored value.
    network->portEdit()->setText(port);
    // Return in the port field and a click on the button have to do the same, so the rows are
    // spread over both ways.
    if (byReturn) {
        QTest::keyClick(network->portEdit(), Qt::Key_Return);
    } else {
        auto *ok = network->findChild<QPushButton *>(QStringLiteral("Login_Login"));
        QVERIFY(ok);
        QTest::mouseClick(ok, Qt::LeftButton);
    }

    const QSettings store(QStringLiteral("Sorkel"), QStringLiteral("NetworkSettings"));
    if (saved == 0) {
        // Refused where it can be mended; nothing is saved.
        QCOMPARE(m_window->pages()->currentWidget(), network);
        QVERIFY(!network->errorText().isEmpty());
        // All three keys are checked because a refusal must not save half: the company code was
        // fine, yet even that stays unsaved.
        QCOMPARE(store.value(QStringLiteral("domainName")).toString(), QStringLiteral("velmor.test"));
        QCOMPARE(store.value(QStringLiteral("currentHostAddress")).toString(), QStringLiteral("127.0.0.1"));
        QCOMPARE(store.value(QStringLiteral("currentHostPort")).toInt(), int(m_closedPort));
        // The running application must keep the old port too, not just the stored key.
        QCOMPARE(m_app->settings()->serverPort(), int(m_closedPort));

        // Mended, it goes through and the message is gone.
        network->addressEdit()->setText(QStringLiteral("im.acme.example"));
        // Address and port are both set again, so one repair serves every refused row, whichever
        // of the two was wrong.
        network->portEdit()->setText(QStringLiteral("6662"));
        QTest::keyClick(network->portEdit(), Qt::Key_Return);
        QCOMPARE(m_window->pages()->currentWidget(), m_page);
        QVERIFY(network->errorText().isEmpty());
        QCOMPARE(m_app->settings()->serverPort(), 6662);
        // The checks below are for rows accepted at the first try; here saved is 0 and would not
        // match.
        return;
    }
    QCOMPARE(m_window->pages()->currentWidget(), m_page);
    QVERIFY(network->errorText().isEmpty());
    // The company code is what gets stored as the domain name.
    QCOMPARE(store.value(QStringLiteral("domainName")).toString(), QStringLiteral("acme"));
    QCOMPARE(store.value(QStringLiteral("currentHostAddress")).toString(), address);
    QCOMPARE(store.value(QStringLiteral("currentHostPort")).toInt(), saved);
    // The new port counts at once, without loading the settings again.
    QCOMPARE(m_app->settings()->serverPort(), saved);

    // The page keeps what was saved when it is shown again.
    m_page->onNetSetting();
    QCOMPARE(network->getAddress(), address);
}

void TestLoginWindow::followsLoginStates()
{
    // Starts with the changed password flag set and auto login off, the opposite of what must be
    // stored after the login at the end.
    saveAccounts({{"alice", "a-pass", true}}, QStringLiteral("alice"), false, true);
    openWindow();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_page->accountEdit()->setText(QStringLiteral("alice"));
    m_page->passwordEdit()->setText(QStringLiteral("a-pass"));
    m_page->autoLoginBox()->setChecked(true);

    // The states are handed to the page directly, without a server, so each one can be looked at
    // by itself.
    m_page->onLoginStateChange(VelApplication::LoggingIn);
    QCOMPARE(m_page->currentPage(), 1);
    // The progress box slides from the logo down to the middle of the page.
    QWidget *progress = m_page->progressBox();
    // QRect::center() rounds down from the last pixel inside, hence the - 1: a height of 300 gives
    // 149. One pixel either way is allowed for rounding along the way.
    const int pageMiddle = (progress->parentWidget()->height() - 1) / 2;
    QTRY_VERIFY(qAbs(progress->geometry().center().y() - pageMiddle) <= 1);

    // The state carries no text, so the application is given the error first, and the page shows
    // what the application holds.
    m_app->onLoginFailed(QStringLiteral("Connection failed"));
    m_page->onLoginStateChange(VelApplication::LoginFailed);
    QCOMPARE(m_page->currentPage(), 0);
    QCOMPARE(m_page->statusLabel()->text(), QStringLiteral("Connection failed"));
    // What was typed survives the failure, so the user can try again without entering the name
    // anew.
    QCOMPARE(m_page->accountEdit()->text(), QStringLiteral("alice"));

    m_page->onLoginStateChange(VelApplication::LoggedIn);
    QVERIFY(!m_window->isVisible());
    QSettings store = systemStore();
    // The login keys are expected once the login has succeeded: the name in the form becomes the
    // current account, the checked box turns auto login on, and the changed password flag is
    // cleared.
    QCOMPARE(store.value(QStringLiteral("currentAccount")).toString(), QStringLiteral("alice"));
    QCOMPARE(store.value(QStringLiteral("AutoLogin")).toBool(), true);
    QCOMPARE(store.value(QStringLiteral("PwdChanged")).toBool(), false);
}

// The offscreen platform has no global shortcuts, so the first login meets
// the refusal of both; the boxes must come after the login, not in its way.
void TestLoginWindow::refusedShortcutsDoNotBlockLogin()
{
    TestServer server;
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    // Replaces the closed port from init(). This comes before openWindow(), so the window starts
    // with the real server.
    m_app->settings()->setNetSetting(QStringLiteral("velmor.test"), QStringLiteral("127.0.0.1"), true,
                                     server.messagingPort());

    // Notes the state at the moment a box appears. Looked at later, the login would be finished in
    // any case and would not show which came first.
    struct Box
    {
        QString text;
        int type;
        int loginState;
        bool windowVisible;
    };
    QList<Box> boxes;
    // Answers each box at once, so none waits for a click that nobody makes.
    QBaseMessageBox::setAnswerHandler([this, &boxes](QBaseMessageBox *box) {
        boxes.append({box->text(), box->messageType(), m_app->loginState(), m_window->isVisible()});
        return int(QDialog::Accepted);
    });
    // Declared after boxes and so destroyed before it: the handler refers to that list and must be
    // gone first, also when a check returns early.
    auto reset = qScopeGuard([] { QBaseMessageBox::setAnswerHandler(nullptr); });

    openWindow();
    m_page->accountEdit()->setText(QStringLiteral("demo"));
    m_page->passwordEdit()->setText(QStringLiteral("demo123"));
    QTest::mouseClick(m_page->loginButton(), Qt::LeftButton);
    // The server sees the login before the client has dealt with the reply, so the boxes are
    // waited for separately.
    QVERIFY(server.waitForLogin(QStringLiteral("demo"), 10000));
    QTRY_COMPARE(boxes.size(), 2);
    for (const Box &box : qAsConst(boxes)) {
        QCOMPARE(box.type, int(QBaseMessageBox::error));
        // Both boxes must come when the state is already LoggedIn and the window is hidden, which
        // shows that the refusal did not hold up the login.
        QCOMPARE(box.loginState, int(VelApplication::LoggedIn));
        QVERIFY(!box.windowVisible);
    }
    QCOMPARE(boxes.at(0).text, QStringLiteral("failed to register Ctrl+Alt+S !"));
    QCOMPARE(boxes.at(1).text, QStringLiteral("failed to register Ctrl+Alt+A !"));
    // The keys are named as the settings show them.
    QCOMPARE(m_app->settings()->hotKeyShowMainWnd(), QStringLiteral("Ctrl+Alt+S"));
    QCOMPARE(m_app->settings()->hotKeyScreenShot(), QStringLiteral("Ctrl+Alt+A"));

    // Edited hot keys are registered again from their stored form.
    boxes.clear();
    // Changing the keys is enough to have them registered again. The list was emptied first, so
    // the two boxes counted next belong to this change.
    m_app->settings()->setHotKeyInfo(QString(), QStringLiteral("Ctrl+Shift+X"), QStringLiteral("Meta+F8"));
    QTRY_COMPARE(boxes.size(), 2);
    QCOMPARE(boxes.at(0).text, QStringLiteral("failed to register Ctrl+Shift+X !"));
    QCOMPARE(boxes.at(1).text, QStringLiteral("failed to register Meta+F8 !"));
    // So are keys an earlier version stored in symbols.
    boxes.clear();
    // The symbols are those of the Mac keyboard, and Qt's names follow its own mapping: Command is
    // Ctrl and Control is Meta. So the first key reads Ctrl+Shift+Y and the second Meta+F9.
    m_app->settings()->setHotKeyInfo(QString(), QStringLiteral("\u2318\u21e7Y"), QStringLiteral("\u2303F9"));
    QTRY_COMPARE(boxes.size(), 2);
    QCOMPARE(boxes.at(0).text, QStringLiteral("failed to register Ctrl+Shift+Y !"));
    QCOMPARE(boxes.at(1).text, QStringLiteral("failed to register Meta+F9 !"));
}

VEL_APP_TEST_MAIN(TestLoginWindow)
#include "tst_loginwindow.moc"
