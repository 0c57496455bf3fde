#include "Network/privatefiles.h"
#include "support/appsession.h"
#include "support/apptestmain.h"
#include "Data/Store/userdatabase.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSettings>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QThreadPool>
#include <QtTest>

// The whole client started on data files that a crash, a full disk or an
// older version left damaged and readable by everyone: each is set aside or
// ignored, the client starts, and what it keeps is its user's alone.
namespace {

enum class Fate
{
    SetAside, // kept beside as <name>.damaged-<time>, a fresh one in its place
    Ignored, // left where it is, read as nothing
};

struct DataFile
{
    const char *name;
    QString path;
    QByteArray bytes;
    Fate fate;
};

QByteArray damagedDatabase()
{
    QByteArray damaged("SQLite format 3");
    damaged.append(char(0));
    damaged.append(QByteArray(16384, '\x5a'));
    return damaged;
}

QByteArray garbage()
{
    QByteArray bytes;
    for (int i = 0; i < 4096; ++i)
        bytes.append(char((i * 37 + 11) & 0xff));
    return bytes;
}

constexpr QFileDevice::Permissions Shared = QFileDevice::ReadGroup | QFileDevice::WriteGroup
    | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

bool isPrivate(const QString &path)
{
    return !(QFileInfo(path).permissions() & Shared);
}

// Written as an older version left it: readable by everyone, folder too.
bool plant(const QString &path, const QByteArray &bytes)
{
    const QString folder = QFileInfo(path).path();
    QFile file(path);
    if (!QDir().mkpath(folder) || !file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(bytes) < 0)
        return false;
    file.close();
    return QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ReadGroup | QFileDevice::ReadOther)
        && QFile::setPermissions(folder, QFile::permissions(folder) | QFileDevice::ReadGroup | QFileDevice::ExeGroup
                                             | QFileDevice::ReadOther | QFileDevice::ExeOther);
}

QStringList setAside(const QString &path)
{
    const QFileInfo info(path);
    QStringList kept;
    for (const QString &name : info.dir().entryList({info.fileName() + QStringLiteral(".damaged-*")}, QDir::Files))
        kept.append(info.dir().filePath(name));
    return kept;
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

Q_DECLARE_METATYPE(Fate)

class TestDamagedStart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void damagedDatabaseIsReplacedAndRefilled();
    void eachDataFile_data();
    void eachDataFile();
    void everythingKeptIsPrivate_data();
    void everythingKeptIsPrivate();

private:
    AppSession m_session;
    QList<DataFile> m_files;
    QString m_documents;
    QString m_data;
    QString m_userFolder;
    QString m_config;
    QString m_cache;
};

// Every file damaged at once, then one start.
void TestDamagedStart::initTestCase()
{
    m_documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/Sorkel");
    m_data = m_documents + QStringLiteral("/Data");
    m_userFolder = m_data + QStringLiteral("/S10001/User/demo");
    m_config = QFileInfo(QSettings(QStringLiteral("Sorkel"), QStringLiteral("SystemSettings")).fileName()).path();
    m_cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    {
        // The server would answer this id with "no changes".
        QVERIFY(QDir().mkpath(m_userFolder));
        QSettings ini(m_userFolder + QStringLiteral("/data.ini"), QSettings::IniFormat);
        ini.setValue(QStringLiteral("Organization/SyncID"), m_session.server.company().orgSyncId());
    }
    m_files = {
        {"saved accounts", m_data + QStringLiteral("/data.db"), damagedDatabase(), Fate::SetAside},
        {"user database (favourites, faces)", m_userFolder + QStringLiteral("/data.db"), damagedDatabase(),
         Fate::SetAside},
        {"user settings", m_userFolder + QStringLiteral("/data.ini"), garbage(), Fate::Ignored},
        {"system settings", m_config + QStringLiteral("/SystemSettings.conf"), garbage(), Fate::Ignored},
        {"server settings", m_config + QStringLiteral("/NetworkSettings.conf"), garbage(), Fate::Ignored},
        {"avatar cache", m_data + QStringLiteral("/S10001/UserHead/u1.png"), garbage(), Fate::Ignored},
        {"picture cache", m_data + QStringLiteral("/FileCache/f1.png"), garbage(), Fate::Ignored},
        {"faces", m_documents + QStringLiteral("/Expression/demo/face.gif"), garbage(), Fate::Ignored},
        {"copied pictures", m_cache + QStringLiteral("/VELMOR5/copy.png"), garbage(), Fate::Ignored},
    };
    for (const DataFile &file : qAsConst(m_files))
        QVERIFY2(plant(file.path, file.bytes), file.name);

    // Logged in with the whole organisation downloaded again.
    QVERIFY(m_session.login());
    QVERIFY(AppSession::directory()->isDatabaseOpen());
}

void TestDamagedStart::damagedDatabaseIsReplacedAndRefilled()
{
    // Told once (hot keys that fail on the test display have their own boxes).
    QTRY_COMPARE(m_session.boxes.filter(QStringLiteral("local data file")).size(), 1);
    const QString told = m_session.boxes.filter(QStringLiteral("local data file")).first();
    QVERIFY2(told.contains(QStringLiteral("was damaged")), qPrintable(told));
    const QStringList kept = setAside(m_userFolder + QStringLiteral("/data.db"));
    QCOMPARE(kept.size(), 1);
    QVERIFY(told.contains(QFileInfo(kept.first()).fileName()));

    // The fresh file holds what came from the server.
    QSqlQuery rows(UserDatabase::connection());
    QVERIFY(rows.exec(QStringLiteral("SELECT COUNT(*) FROM vel_Org")));
    QVERIFY(rows.next());
    QVERIFY(rows.value(0).toInt() > 0);
}

void TestDamagedStart::eachDataFile_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Fate>("fate");
    for (const DataFile &file : qAsConst(m_files))
        QTest::newRow(file.name) << file.path << file.bytes << file.fate;
}

void TestDamagedStart::eachDataFile()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, bytes);
    QFETCH(Fate, fate);

    const QStringList kept = setAside(path);
    if (fate == Fate::SetAside) {
        // Kept, not deleted, and a fresh one in its place.
        QCOMPARE(kept.size(), 1);
        QCOMPARE(contents(kept.first()), bytes);
        QVERIFY(isPrivate(kept.first()));
        QVERIFY(QFileInfo::exists(path));
        QVERIFY(contents(path) != bytes);
    } else {
        QVERIFY(kept.isEmpty());
    }
    if (QFileInfo::exists(path))
        QVERIFY(isPrivate(path));
    QVERIFY(isPrivate(QFileInfo(path).path()));
}

void TestDamagedStart::everythingKeptIsPrivate_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("data") << m_data;
    QTest::newRow("settings") << m_config;
    QTest::newRow("faces") << m_documents + QStringLiteral("/Expression");
    QTest::newRow("cache") << m_cache;
}

// Files and folders made before they were kept private, and those made now.
void TestDamagedStart::everythingKeptIsPrivate()
{
    QFETCH(QString, folder);
    // The walks over folders that grow run on a worker.
    QThreadPool::globalInstance()->waitForDone();
    QVERIFY(QFileInfo(folder).isDir());
    QStringList shared;
    if (!isPrivate(folder))
        shared.append(folder);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (!it.fileInfo().isSymLink() && !isPrivate(it.filePath()))
            shared.append(it.filePath());
    }
    QVERIFY2(shared.isEmpty(), qPrintable(shared.join(QLatin1Char(' '))));
}

// As the program does first of all.
VEL_APP_TEST_MAIN_PREPARED(TestDamagedStart, PrivateFiles::restrictProcess())
#include "tst_damagedstart.moc"
