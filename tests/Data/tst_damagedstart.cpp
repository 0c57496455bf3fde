#include "support/appsession.h"
#include "support/apptestmain.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QtTest>

// The whole client started on a per-user database that a crash or a full
// disk left damaged, with the sync id of its last run still stored.
class TestDamagedStart : public QObject
{
    Q_OBJECT

private slots:
    void damagedDatabaseIsReplacedAndRefilled();

private:
    AppSession m_session;
};

void TestDamagedStart::damagedDatabaseIsReplacedAndRefilled()
{
    AppSettings *settings = AppSession::app()->settings();
    settings->loadUserSetting();
    const QString folder = settings->dataPath() + QStringLiteral("/S10001/User/demo");
    QVERIFY(QDir().mkpath(folder));
    QByteArray damaged("SQLite format 3");
    damaged.append(char(0));
    damaged.append(QByteArray(16384, '\x5a'));
    {
        QFile file(folder + QStringLiteral("/data.db"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(damaged);
    }
    {
        // The server would answer this id with "no changes".
        QSettings ini(folder + QStringLiteral("/data.ini"), QSettings::IniFormat);
        ini.setValue(QStringLiteral("Organization/SyncID"), m_session.server.company().orgSyncId());
    }

    // Logged in with the whole organisation downloaded again.
    QVERIFY(m_session.login());
    QVERIFY(AppSession::directory()->isDatabaseOpen());
    // Told once (hot keys that fail on the test display have their own boxes).
    QTRY_COMPARE(m_session.boxes.filter(QStringLiteral("local data file")).size(), 1);
    const QString told = m_session.boxes.filter(QStringLiteral("local data file")).first();
    QVERIFY2(told.contains(QStringLiteral("was damaged")), qPrintable(told));

    // Kept, not deleted, and named in the message.
    const QStringList kept = QDir(folder).entryList({QStringLiteral("data.db.damaged-*")}, QDir::Files);
    QCOMPARE(kept.size(), 1);
    QVERIFY(told.contains(kept.first()));
    QFile file(folder + QLatin1Char('/') + kept.first());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), damaged);

    // The fresh file holds what came from the server.
    QSqlQuery rows;
    QVERIFY(rows.exec(QStringLiteral("SELECT COUNT(*) FROM vel_Org")));
    QVERIFY(rows.next());
    QVERIFY(rows.value(0).toInt() > 0);
}

VEL_APP_TEST_MAIN(TestDamagedStart)
#include "tst_damagedstart.moc"
