// The main panel on a real X server after logging in to the test server as
// the demo account: the organisation tree with people, presence and
// counters, and a colleague found by pinyin and opened from the results.

#include "support/runningapp.h"
#include "Chat/Engine/chatmanager.h"
#include "Data/appsettings.h"
#include "Data/datamanager.h"
#include "Data/organizationmanager.h"
#include "Tool/qbasemessagebox.h"
#include "Tool/searchlineedit.h"
#include "View/organizationproxymodel.h"
#include "View/orgtreeview.h"
#include "Workstation/maindialog.h"
#include "Data/searchmodel.h"
#include "Workstation/tabwidget_org.h"
#include "support/apptestmain.h"
#include "testserver.h"
#include "support/testtime.h"
#include "support/xdotool.h"

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QX11Info>

namespace {

// Rows of the view's model below the parent, loading departments on the way.
int visibleRows(const QAbstractItemModel *model, const QModelIndex &parent, int *people, int *departments)
{
    int rows = 0;
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        ++rows;
        if (index.data(NodeTypeRole).toInt() == 2)
            ++*people;
        else
            ++*departments;
    }
    return rows;
}

} // namespace

class TestMainDialogX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void organisationAfterLogin();
    void searchByPinyinOpensChat();

private:
    MainDialog *panel() const { return runningApp()->mainDialog(); }

    TestServer m_server;
};

void TestMainDialogX11::initTestCase()
{
    if (!QX11Info::isPlatformX11())
        QSKIP("needs an X server (run under xvfb-run)");
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
    QBaseMessageBox::setAnswerHandler([](QBaseMessageBox *) { return int(QDialog::Accepted); });

    VelApplication *app = runningApp();
    app->settings()->setNetSetting(QStringLiteral("velmor.test"), QStringLiteral("127.0.0.1"), true,
                                   m_server.messagingPort());
    app->loadData(1);
    app->login(QStringLiteral("demo"), QStringLiteral("demo123"), false);
    QTRY_COMPARE_WITH_TIMEOUT(app->loginState(), int(VelApplication::LoggedIn), scaledMsecs(10000));
    QVERIFY(panel());
    QVERIFY(QTest::qWaitForWindowExposed(panel()));
}

void TestMainDialogX11::cleanupTestCase()
{
    QBaseMessageBox::setAnswerHandler(nullptr);
}

void TestMainDialogX11::organisationAfterLogin()
{
    MainDialog *main = panel();
    QCOMPARE(main->currentTab(), 1);
    main->setCurrentTab(MainDialog::OrgTab);
    auto *org = qobject_cast<tabWidget_ORG *>(main->tabPage(MainDialog::OrgTab));
    QVERIFY(org);
    QTRY_VERIFY_WITH_TIMEOUT(org->view()->model()->rowCount(org->view()->rootIndex()) > 0, scaledMsecs(10000));

    // The demo company has several divisions at the top: all are shown.
    const QAbstractItemModel *model = org->view()->model();
    QVERIFY(model->rowCount() > 1);
    QVERIFY(!org->view()->rootIndex().isValid());
    int people = 0;
    int departments = 0;
    visibleRows(model, org->view()->rootIndex(), &people, &departments);
    QVERIFY(departments > 0);

    // Open the first department: its colleagues come with presence and it
    // counts its members.
    QModelIndex first;
    for (int row = 0; row < model->rowCount(org->view()->rootIndex()); ++row) {
        const QModelIndex index = model->index(row, 0, org->view()->rootIndex());
        if (index.data(NodeTypeRole).toInt() == 1) {
            first = index;
            break;
        }
    }
    QVERIFY(first.isValid());
    org->onItemClicked(first);
    QVERIFY(org->view()->isExpanded(first));
    QTRY_VERIFY(model->rowCount(first) > 0);
    QVERIFY(first.data(PersonCountRole).toInt() > 0);
    QTRY_VERIFY_WITH_TIMEOUT(first.data(OnlineCountRole).toInt() > 0, scaledMsecs(10000));
    int inside = 0;
    int below = 0;
    visibleRows(model, first, &inside, &below);
    QVERIFY(inside > 0);
    // Online colleagues come first once their presence has arrived.
    QTRY_VERIFY_WITH_TIMEOUT(model->index(0, 0, first).data(StateRole).toInt() != 5, scaledMsecs(10000));
    QVERIFY(model->index(0, 0, first).data(NodeTypeRole).toInt() == 2);

    QTest::qWait(300); // a screenshot: pictures and presence icons still arriving are welcome in it
    const QString folder = qEnvironmentVariable("VEL_SCREENSHOT_DIR", QDir::tempPath());
    const QString file = folder + QStringLiteral("/velmor-mainpanel.png");
    QVERIFY(main->grab().save(file));
    qInfo("main panel screenshot: %s", qPrintable(file));
}

void TestMainDialogX11::searchByPinyinOpensChat()
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("needs xdotool (scripts/setup installs it)");
    MainDialog *main = panel();
    main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(main));
    SearchLineEdit *edit = main->searchEdit();
    const QPoint centre = edit->mapToGlobal(edit->rect().center());
    QVERIFY(xdotool({"mousemove", QString::number(centre.x()), QString::number(centre.y()), "click", "1"}));
    QTRY_VERIFY(edit->hasFocus());
    QCOMPARE(main->leftStack()->currentIndex(), 0);

    // The pinyin initials of 陈静 (the "clear" account).
    QVERIFY(xdotool({"type", "--delay", "30", "cj"}));
    QTRY_COMPARE(edit->text(), QStringLiteral("cj"));
    searchModel *results = main->resultModel();
    QModelIndex colleagues;
    for (int row = 0; row < results->rowCount(); ++row) {
        if (results->index(row, 0).data().toString() == QLatin1String("Colleague"))
            colleagues = results->index(row, 0);
    }
    QVERIFY(colleagues.isValid());
    int target = -1;
    for (int row = 0; row < results->rowCount(colleagues); ++row) {
        if (results->index(row, 0, colleagues).data(IdRole).toString() == QLatin1String("U00003"))
            target = row;
    }
    QVERIFY(target >= 0);

    // Down to the colleague and Return: the chat opens on the conversations tab.
    QSignalSpy chats(runningApp()->chatManager(), &ChatManager::sgnSetChat);
    main->searchView()->setCurrentIndex(QModelIndex());
    while (main->searchView()->currentIndex() != results->index(target, 0, colleagues)) {
        const QModelIndex previous = main->searchView()->currentIndex();
        QVERIFY(xdotool({"key", "Down"}));
        QTRY_VERIFY(main->searchView()->currentIndex() != previous);
    }
    QVERIFY(xdotool({"key", "Return"}));
    QTRY_COMPARE(chats.count(), 1);
    QCOMPARE(chats.first().at(1).toString(), QStringLiteral("U00003"));
    QTRY_COMPARE(main->currentTab(), 1);
    QVERIFY(!edit->hasFocus());
}

VEL_APP_XVFB_TEST_MAIN(TestMainDialogX11)
#include "tst_maindialog_xvfb.moc"
