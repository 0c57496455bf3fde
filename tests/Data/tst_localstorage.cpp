#include "support/directoryfixture.h"
#include "support/temporaryhome.h"
#include "Data/Store/userdatabase.h"

#include "Data/Store/localdatabase.h"
#include "Network/privatefiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class Damage { Truncated, Random, Empty, Folder, Locked, BlockedFolder, ReadOnlyFolder };

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QString iniValue(const QString &iniPath, const QString &key)
{
    return QSettings(iniPath, QSettings::IniFormat).value(key).toString();
}

int userRows()
{
    QSqlQuery query(QStringLiteral("SELECT COUNT(*) FROM vel_User"), UserDatabase::connection());
    return query.next() ? query.value(0).toInt() : -1;
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

QFileDevice::Permissions modeOf(const QString &path)
{
    // Qt adds the user's own bits to the owner's; only the owner's and the
    // others' tell anything here.
    return QFileInfo(path).permissions()
        & (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
           | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther
           | QFileDevice::ExeOther);
}

constexpr QFileDevice::Permissions FolderMode =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions FileMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

} // namespace

Q_DECLARE_METATYPE(Damage)

class TestLocalStorage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void damagedUserDatabase_data();
    void damagedUserDatabase();
    void lostWritesAreToldOnce();
    void quitLeavesNoLog();
    void onlyAnUntouchedFileSkipsItsCheck();
    void logIsWrittenBackApart();
    void savedAccounts_data();
    void savedAccounts();
    void privateModes();
};

void TestLocalStorage::initTestCase()
{
    useTemporaryHome();
    QStandardPaths::setTestModeEnabled(true);
    // A lock is given up on quickly here; the client waits longer.
    LocalDatabase::setBusyTimeout(100);
}

void TestLocalStorage::cleanup()
{
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
}

void TestLocalStorage::damagedUserDatabase_data()
{
    QTest::addColumn<Damage>("damage");
    QTest::addColumn<bool>("recovered");
    QTest::addColumn<QString>("told");

    QTest::newRow("cut to half") << Damage::Truncated << true << "was damaged";
    QTest::newRow("random bytes") << Damage::Random << true << "was damaged";
    QTest::newRow("emptied") << Damage::Empty << false << QString();
    QTest::newRow("a folder") << Damage::Folder << false << "cannot be opened or written (it is a folder)";
    QTest::newRow("locked by another") << Damage::Locked << false << "cannot be opened or written";
    QTest::newRow("folder blocked by a file") << Damage::BlockedFolder << false << "cannot be opened or written";
    QTest::newRow("read-only folder") << Damage::ReadOnlyFolder << false << "cannot be opened or written";
}

// The file of the last run is damaged or unusable at the next start: nothing
// of it is deleted, the user is told once, and the organisation is asked
// for in full again.
void TestLocalStorage::damagedUserDatabase()
{
    QFETCH(Damage, damage);
    QFETCH(bool, recovered);
    QFETCH(QString, told);
    if (damage == Damage::ReadOnlyFolder && ::geteuid() == 0)
        QSKIP("root writes into read-only folders");

    DirectoryFixture fixture(false);
    fixture.settings->loadDataSetting();
    const QString ini = fixture.settings->iniPath();
    const QString file = fixture.userFolder() + QStringLiteral("/data.db");

    // The last run's file, with enough rows to span several pages, and the
    // sync ids that say it is up to date.
    fixture.manager->openDatabase();
    QVERIFY(fixture.manager->isDatabaseOpen());
    fixture.settings->setOrgSyncID(QStringLiteral("org-7"));
    fixture.settings->setUserSyncID(QStringLiteral("user-7"));
    QVERIFY(fixture.manager->dbtransaction());
    for (int i = 0; i < 400; ++i)
        QVERIFY(DirectoryFixture::insertUser(QStringLiteral("u%1").arg(i), QStringLiteral("Name %1").arg(i)));
    QVERIFY(fixture.manager->dbcommit());
    fixture.manager->closeDatabase();
    fixture.settings->waitForWrites();
    QCOMPARE(iniValue(ini, "Organization/SyncID"), QStringLiteral("org-7"));

    QByteArray original = readAll(file);
    QVERIFY(original.size() > 8192);
    QSqlDatabase other;
    switch (damage) {
    case Damage::Truncated:
        original.truncate(original.size() / 2);
        QVERIFY(writeAll(file, original));
        break;
    case Damage::Random:
        for (int i = 0; i < original.size(); ++i)
            original[i] = char(QRandomGenerator::global()->bounded(256));
        QVERIFY(writeAll(file, original));
        break;
    case Damage::Empty:
        original.clear();
        QVERIFY(writeAll(file, original));
        break;
    case Damage::Folder:
        QVERIFY(QFile::remove(file));
        QVERIFY(QDir().mkpath(file + QStringLiteral("/inside")));
        break;
    case Damage::Locked: {
        other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        other.setDatabaseName(file);
        QVERIFY(other.open());
        QSqlQuery lock(other);
        QVERIFY(lock.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        break;
    }
    case Damage::BlockedFolder:
        // The user's folder cannot be made: a file stands where it goes.
        QVERIFY(QDir(fixture.folder.path() + QStringLiteral("/site/User")).removeRecursively());
        QVERIFY(writeAll(fixture.folder.path() + QStringLiteral("/site/User"), "not a folder"));
        break;
    case Damage::ReadOnlyFolder:
        QVERIFY(QFile::remove(file));
        QVERIFY(QFile::setPermissions(fixture.userFolder(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        break;
    }
    const QStringList before = entries(fixture.userFolder());

    // The next start.
    const std::unique_ptr<DataManager> nextManager = fixture.makeManager();
    DataManager &next = *nextManager;
    fixture.manager.reset();
    QSignalSpy told_(&next, &DataManager::storageProblem);
    next.openDatabase();
    QCoreApplication::processEvents();

    if (told.isEmpty()) {
        QCOMPARE(told_.count(), 0);
    } else {
        QCOMPARE(told_.count(), 1);
        const QString message = told_.at(0).at(0).toString();
        QVERIFY2(message.contains(told), qPrintable(message));
        QVERIFY2(!message.contains(QLatin1Char('\n')), qPrintable(message));
    }
    // Asked for in full: nothing would stop a fresh download.
    QCOMPARE(fixture.settings->orgSyncId(), QString());
    QCOMPARE(fixture.settings->userSyncId(), QString());
    QCOMPARE(iniValue(ini, "Organization/SyncID"), QString());

    if (recovered || damage == Damage::Empty) {
        // A fresh file that takes writes.
        QVERIFY(next.isDatabaseOpen());
        QCOMPARE(userRows(), 0);
        QVERIFY(DirectoryFixture::insertUser(QStringLiteral("new"), QStringLiteral("New")));
        QCOMPARE(userRows(), 1);
        // Later sync ids are stored as before.
        fixture.settings->setOrgSyncID(QStringLiteral("org-8"));
        fixture.settings->waitForWrites();
        QCOMPARE(iniValue(ini, "Organization/SyncID"), QStringLiteral("org-8"));
    } else {
        QVERIFY(!next.isDatabaseOpen());
        // Nothing could be kept: later sync ids would claim what the file
        // lacks.
        fixture.settings->setOrgSyncID(QStringLiteral("org-8"));
        fixture.settings->waitForWrites();
        QCOMPARE(fixture.settings->orgSyncId(), QStringLiteral("org-8"));
        QCOMPARE(iniValue(ini, "Organization/SyncID"), QString());
        // Told once, however often the client tries again.
        next.openDatabase();
        QCoreApplication::processEvents();
        QCOMPARE(told_.count(), 1);
    }

    // Nothing of the user's is gone: the damaged file is kept, named with the time.
    const QStringList after = entries(fixture.userFolder());
    if (recovered) {
        QStringList kept = after.filter(QStringLiteral("data.db.damaged-"));
        QCOMPARE(kept.size(), 1);
        QCOMPARE(readAll(fixture.userFolder() + QLatin1Char('/') + kept.first()), original);
        QVERIFY2(told_.at(0).at(0).toString().contains(kept.first()), qPrintable(told_.at(0).at(0).toString()));
    } else {
        // The note of how the last run left the file is the client's own,
        // and goes once the file is opened.
        for (const QString &name : before)
            QVERIFY2(after.contains(name) || name.endsWith(QLatin1String(".closed")), qPrintable(name));
    }
    if (damage == Damage::Folder)
        QVERIFY(QFileInfo(file + QStringLiteral("/inside")).isDir());
    if (damage == Damage::ReadOnlyFolder)
        QFile::setPermissions(fixture.userFolder(), FolderMode);
    if (other.isValid()) {
        QSqlQuery(other).exec(QStringLiteral("ROLLBACK"));
        other.close();
        other = QSqlDatabase();
    }
}

// Another program takes the file during the session: the writes that fail
// are told once, and the next start downloads everything again.
void TestLocalStorage::lostWritesAreToldOnce()
{
    DirectoryFixture fixture(false);
    fixture.settings->loadDataSetting();
    fixture.manager->openDatabase();
    fixture.settings->setOrgSyncID(QStringLiteral("org-7"));
    QSignalSpy told(fixture.manager.get(), &DataManager::storageProblem);
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        other.setDatabaseName(fixture.userFolder() + QStringLiteral("/data.db"));
        QVERIFY(other.open());
        QSqlQuery lock(other);
        QVERIFY(lock.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        QVERIFY(!DirectoryFixture::insertUser(QStringLiteral("a"), QStringLiteral("A")));
        QVERIFY(!DirectoryFixture::insertUser(QStringLiteral("b"), QStringLiteral("B")));
        QVERIFY(QTest::qWaitFor([&told] { return told.count() > 0; }, 2000));
        QVERIFY(lock.exec(QStringLiteral("ROLLBACK")));
    }
    QCoreApplication::processEvents();
    QCOMPARE(told.count(), 1);
    QVERIFY2(told.at(0).at(0).toString().contains(QStringLiteral("locked")), qPrintable(told.at(0).at(0).toString()));
    QCOMPARE(QSettings(fixture.settings->iniPath(), QSettings::IniFormat).value("Organization/SyncID").toString(),
             QString());
    QVERIFY(DirectoryFixture::insertUser(QStringLiteral("c"), QStringLiteral("C")));
}

void TestLocalStorage::quitLeavesNoLog()
{
    DirectoryFixture fixture;
    QVERIFY(fixture.manager->dbtransaction());
    for (int i = 0; i < 300; ++i)
        QVERIFY(DirectoryFixture::insertUser(QStringLiteral("u%1").arg(i), QStringLiteral("Name %1").arg(i)));
    QVERIFY(fixture.manager->dbcommit());
    const QString log = fixture.userFolder() + QStringLiteral("/data.db-wal");
    QVERIFY(QFileInfo(log).size() > 0);
    fixture.manager.reset();
    // Whole by itself: whatever happens to the log, the rows are in the file.
    QVERIFY(!QFileInfo::exists(log) || QFileInfo(log).size() == 0);
    QVERIFY(QFileInfo(fixture.userFolder() + QStringLiteral("/data.db")).size() > 8192);
}

// The check reads the whole file, which a large company makes slow: a file
// closed whole skips it, but any later write to it, or a run that never
// closed it, brings it back.
void TestLocalStorage::onlyAnUntouchedFileSkipsItsCheck()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("data.db"));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("untouched"));
    const auto reopen = [&db, &path] {
        const LocalDatabase::Result opened = LocalDatabase::open(db, path);
        return opened.state == LocalDatabase::State::Ready ? opened.checked : false;
    };
    const auto rows = [&db] {
        QSqlQuery query(QStringLiteral("SELECT COUNT(*) FROM t"), db);
        return query.next() ? query.value(0).toInt() : -1;
    };

    QVERIFY(reopen());
    QSqlQuery fill(db);
    QVERIFY(fill.exec(QStringLiteral("PRAGMA journal_mode=WAL")));
    QVERIFY(fill.exec(QStringLiteral("CREATE TABLE t(v TEXT)")));
    QVERIFY(fill.exec(QStringLiteral("INSERT INTO t VALUES ('a'), ('b')")));
    fill.finish();
    LocalDatabase::close(db);
    QCOMPARE(modeOf(path + QStringLiteral(".closed")), FileMode);

    QVERIFY(!reopen());
    QCOMPARE(rows(), 2);
    // Never closed, as by a run that ended in a crash.
    db.close();
    QVERIFY(reopen());
    LocalDatabase::close(db);

    // Written since by another program: the same size, most likely within
    // the same tick of the file system's clock.
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        other.setDatabaseName(path);
        QVERIFY(other.open());
        QVERIFY(QSqlQuery(other).exec(QStringLiteral("UPDATE t SET v = 'c' WHERE v = 'a'")));
        other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    QVERIFY(reopen());
    QCOMPARE(rows(), 2);
    LocalDatabase::close(db);
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("untouched"));
}

// Long runs of writes: the log is written back into the file by a worker,
// not by the committing connection, and stays bounded; the file is whole.
void TestLocalStorage::logIsWrittenBackApart()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("data.db"));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("apart"));
    QCOMPARE(LocalDatabase::open(db, path).state, LocalDatabase::State::Ready);
    QSqlQuery query(db);
    QVERIFY(query.exec(QStringLiteral("CREATE TABLE t(v BLOB)")));
    // About 12,000 pages in 40 commits: twelve times the log's limit.
    const QByteArray page(4000, 'x');
    for (int commit = 0; commit < 40; ++commit) {
        QVERIFY(db.transaction());
        for (int row = 0; row < 300; ++row) {
            query.prepare(QStringLiteral("INSERT INTO t(v) VALUES(?)"));
            query.addBindValue(page + QByteArray::number(commit * 300 + row));
            QVERIFY(query.exec());
        }
        QVERIFY(db.commit());
        LocalDatabase::waitForCheckpoints();
    }
    LocalDatabase::waitForCheckpoints();
    const qint64 log = QFileInfo(path + QStringLiteral("-wal")).size();
    QVERIFY2(log < 3 * 1000 * 4096, qPrintable(QString::number(log)));
    QVERIFY(QFileInfo(path).size() > 40 * 300 * 4000);
    query.finish();
    LocalDatabase::close(db);
    QVERIFY(LocalDatabase::isIntact(path));
    QSqlDatabase::removeDatabase(QStringLiteral("apart"));
}

void TestLocalStorage::savedAccounts_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<QString>("told");

    QTest::newRow("random bytes") << QByteArray(4096, 'x') << false << "was damaged";
    QTest::newRow("a folder") << QByteArray() << true << "cannot be opened or written";
}

void TestLocalStorage::savedAccounts()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, folder);
    QFETCH(QString, told);

    QTemporaryDir data;
    const QString file = data.path() + QStringLiteral("/data.db");
    if (folder)
        QVERIFY(QDir().mkpath(file));
    else
        QVERIFY(writeAll(file, content));

    QSettings(QStringLiteral("Sorkel"), QStringLiteral("SystemSettings")).setValue("DataDir", data.path());
    {
        const LoginValues nobody;
        AppSettings settings(nobody);
        QSignalSpy problems(&settings, &AppSettings::storageProblem);
        QCOMPARE(settings.loadUserSetting(), !folder);
        QCOMPARE(problems.count(), 1);
        QVERIFY2(problems.at(0).at(0).toString().contains(told), qPrintable(problems.at(0).at(0).toString()));
        QVERIFY(settings.savedAccounts().isEmpty());

        // Saving the password works on the fresh file, or is told about
        // (once, with the opening) when there is none.
        settings.setUserNameAndPassword(QStringLiteral("ann"), QStringLiteral("pw"), true);
        settings.setUserNameAndPassword(QStringLiteral("bob"), QStringLiteral("pw"), true);
        QCOMPARE(problems.count(), 1);
    }
    if (!folder) {
        const LoginValues nobody;
        AppSettings again(nobody);
        QVERIFY(again.loadUserSetting());
        QCOMPARE(again.savedAccounts().size(), 2);
        const QStringList kept = entries(data.path()).filter(QStringLiteral("data.db.damaged-"));
        QCOMPARE(kept.size(), 1);
        QCOMPARE(readAll(data.path() + QLatin1Char('/') + kept.first()), content);
    } else {
        QVERIFY(QFileInfo(file).isDir());
    }
    QSettings(QStringLiteral("Sorkel"), QStringLiteral("SystemSettings")).remove("DataDir");
}

// What the client writes under the data folder is its user's alone, and
// what an older version left readable is tightened.
void TestLocalStorage::privateModes()
{
    const mode_t old = ::umask(022);
    DirectoryFixture fixture;
    fixture.settings->loadDataSetting();
    fixture.settings->setOrgSyncID(QStringLiteral("x"));
    QVERIFY(DirectoryFixture::insertUser(QStringLiteral("u"), QStringLiteral("U")));
    QCOMPARE(modeOf(fixture.userFolder() + QStringLiteral("/data.db")), FileMode);
    QCOMPARE(modeOf(fixture.userFolder() + QStringLiteral("/data.db-wal")), FileMode);
    for (const QString &folder : {fixture.userFolder(), fixture.avatarFolder(),
                                  fixture.folder.path() + QStringLiteral("/site")})
        QCOMPARE(modeOf(folder), FolderMode);

    // Left by an older run: readable by everyone, and a link that must not
    // be followed out of the folder.
    QTemporaryDir outside;
    QVERIFY(writeAll(outside.path() + QStringLiteral("/theirs"), "x"));
    QFile::setPermissions(outside.path() + QStringLiteral("/theirs"),
                          FileMode | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    const QString old1 = fixture.avatarFolder() + QStringLiteral("/deep/er");
    QVERIFY(QDir().mkpath(old1));
    QVERIFY(writeAll(old1 + QStringLiteral("/pic.png"), "png"));
    QFile::setPermissions(old1, FolderMode | QFileDevice::ReadOther | QFileDevice::ExeOther);
    QVERIFY(QFile::link(outside.path() + QStringLiteral("/theirs"), old1 + QStringLiteral("/link")));
    QVERIFY(modeOf(old1 + QStringLiteral("/pic.png")) != FileMode);

    // The id goes to the user's file on the settings' writer thread.
    fixture.settings->waitForWrites();
    fixture.manager->closeDatabase();
    fixture.manager->openDatabase();
    // The walk runs on a worker.
    QThreadPool::globalInstance()->waitForDone();
    QCOMPARE(modeOf(old1), FolderMode);
    QCOMPARE(modeOf(old1 + QStringLiteral("/pic.png")), FileMode);
    QCOMPARE(modeOf(fixture.settings->iniPath()), FileMode);
    QCOMPARE(modeOf(outside.path() + QStringLiteral("/theirs")),
             FileMode | QFileDevice::ReadGroup | QFileDevice::ReadOther);

    // A new folder path gets owner-only folders all the way down.
    QVERIFY(PrivateFiles::makeFolder(outside.path() + QStringLiteral("/a/b/c")));
    QCOMPARE(modeOf(outside.path() + QStringLiteral("/a")), FolderMode);
    QCOMPARE(modeOf(outside.path() + QStringLiteral("/a/b/c")), FolderMode);
    ::umask(old);
}

QTEST_MAIN(TestLocalStorage)
#include "tst_localstorage.moc"
