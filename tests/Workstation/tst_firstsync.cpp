// The first login to a company of a few thousand people on a fresh data
// folder: the organisation, the user list and the first presence documents
// arrive and are stored while the event loop keeps turning, and what is
// stored is whole.
#include "support/runningapp.h"
#include "Data/appsettings.h"
#include "Data/datamanager.h"
#include "Data/organizationmanager.h"
#include "Data/orgdepnode.h"
#include "Data/persondata.h"
#include "Tool/qbasemessagebox.h"
#include "support/apptestmain.h"
#include "support/serverthread.h"
#include "Data/Store/userdatabase.h"

#include <QElapsedTimer>

#include <QSqlQuery>
#include <QtTest>

namespace {

constexpr int People = 2000;
// Processor time of the client's thread between two turns of its event
// loop; counting processor time, not the clock, keeps a busy machine from
// failing the test.
constexpr double LongestTurnMsecs = 100;
#ifdef __SANITIZE_ADDRESS__
// The sanitized build unwinds every allocation the slow way: its turns say
// nothing about ours, so there the test checks only the result.
constexpr bool TurnsMeasured = false;
#else
constexpr bool TurnsMeasured = true;
#endif

int storedNames()
{
    QSqlQuery query(QStringLiteral("SELECT COUNT(*) FROM vel_User WHERE Name <> ''"), UserDatabase::connection());
    return query.next() ? query.value(0).toInt() : -1;
}

} // namespace

class FirstSyncTest : public QObject
{
    Q_OBJECT

private slots:
    void largeCompanyKeepsTheLoopTurning();
};

void FirstSyncTest::largeCompanyKeepsTheLoopTurning()
{
    VelApplication *app = runningApp();
    QBaseMessageBox::setAnswerHandler([](QBaseMessageBox *) { return int(QDialog::Accepted); });
    app->loadData(0);

    ServerThread server(People);
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    int memberships = 0;
    int people = 0;
    QString userSyncId;
    server.run([&](TestServer &s) {
        const Company &company = s.company();
        for (const QString &id : company.personIds())
            memberships += company.person(id)->departments.size();
        people = company.personCount();
        userSyncId = company.userSyncId();
    });

    DataManager *data = app->dataManager();
    app->settings()->setNetSetting(QStringLiteral("velmor.test"), QStringLiteral("127.0.0.1"), false, server.port());
    app->login(QStringLiteral("demo"), QStringLiteral("demo123"), false);
    // From the login reply on: what the login itself builds is not measured.
    QVERIFY(waitUntil([&] { return data->ownNode(); }, 30000));
    LoopGap gap;
    gap.start();
    QVERIFY(waitUntil([&] { return data->organizationManager()->root()->memberCount() == memberships; }, 120000));
    // The list makes no record for people nothing shows: its rows count.
    QElapsedTimer counted;
    counted.start();
    int stored = 0;
    QVERIFY(waitUntil([&] {
        if (counted.elapsed() >= 100) {
            counted.restart();
            stored = storedNames();
        }
        return stored >= people;
    }, 120000));
    QVERIFY(waitUntil([&] { return app->settings()->userSyncId() == userSyncId; }, 10000));
    QVERIFY(waitUntil([&] { return !app->settings()->orgSyncId().isEmpty(); }, 10000));
    // A third of the company is online: the first presence answers are in.
    QVERIFY(waitUntil([&] { return data->organizationManager()->root()->onlineCount() > 20; }, 30000));
    waitUntil([] { return false; }, 500);

    QVERIFY2(!TurnsMeasured || gap.longestCpuMsecs() < LongestTurnMsecs,
             qPrintable(QStringLiteral("the event loop waited %1 ms of processor time").arg(gap.longestCpuMsecs())));
    QCOMPARE(storedNames(), people);
}

VEL_APP_TEST_MAIN(FirstSyncTest)
#include "tst_firstsync.moc"
