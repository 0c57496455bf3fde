#include "localdatabase.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QMutex>
#include <QSaveFile>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QThreadPool>
#include <QVariant>

#include <sqlite3.h>
#include <sys/stat.h>

int LocalDatabase::s_busyTimeout = 3000;
std::atomic<int> LocalDatabase::s_failures{0};

namespace {

QPointer<LocalDatabase> &theWatch()
{
    static QPointer<LocalDatabase> watch;
    return watch;
}

// Errors that mean the file did not take what was written, or cannot be
// read; a statement's own mistakes (a table that exists, a missing column)
// are not among them.
bool isStorageFailure(int code)
{
    switch (code & 0xff) {
    case SQLITE_PERM:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_READONLY:
    case SQLITE_IOERR:
    case SQLITE_CORRUPT:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
    case SQLITE_NOTADB:
        return true;
    default:
        return false;
    }
}

bool isDamage(int code)
{
    return (code & 0xff) == SQLITE_CORRUPT || (code & 0xff) == SQLITE_NOTADB;
}

int nativeCode(const QSqlError &error)
{
    return error.nativeErrorCode().toInt();
}

// SQLite's log must be set before the library first starts, which is before
// any connection opens: so when the program loads.
const bool logInstalled = [] {
    return sqlite3_config(SQLITE_CONFIG_LOG, &LocalDatabase::logged, nullptr) == SQLITE_OK;
}();

const char *const JournalSuffixes[] = {"-wal", "-shm", "-journal"};

// SQLite's own busy timeout gives up without a word; this one waits the same
// and then counts the write that is lost.
int waitWhileBusy(void *, int attempt)
{
    constexpr int Step = 20;
    if (attempt * Step < LocalDatabase::busyTimeout()) {
        sqlite3_sleep(Step);
        return 1;
    }
    LocalDatabase::logged(nullptr, SQLITE_BUSY, "database is locked");
    return 0;
}

QString closedNote(const QString &path)
{
    return path + QLatin1String(".closed");
}

bool hasLog(const QString &path)
{
    const QFileInfo log(path + QLatin1String("-wal"));
    return log.exists() && log.size() > 0;
}

// How a file was left: size, time to the nanosecond, inode and a digest of
// its two ends, which tells a cut or a new header apart even within one tick
// of the file system's clock. Empty when it cannot be read.
QByteArray fileState(const QString &path)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return QByteArray();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    constexpr qint64 End = 4096;
    QCryptographicHash ends(QCryptographicHash::Sha256);
    ends.addData(file.read(End));
    if (file.size() > End && file.seek(qMax(End, file.size() - End)))
        ends.addData(file.read(End));
    return QByteArray::number(qint64(info.st_size)) + ' ' + QByteArray::number(qint64(info.st_mtim.tv_sec)) + '.'
        + QByteArray::number(qint64(info.st_mtim.tv_nsec)) + ' ' + QByteArray::number(qulonglong(info.st_ino)) + ' '
        + ends.result().toHex();
}

// Whether the file is as close() left it, with no log of later writes.
bool isAsClosed(const QString &path)
{
    QFile note(closedNote(path));
    if (!note.open(QIODevice::ReadOnly))
        return false;
    const QByteArray noted = note.read(512);
    return !noted.isEmpty() && !hasLog(path) && noted == fileState(path);
}

// Pages of log after which a checkpoint starts, as SQLite's own would.
constexpr int CheckpointPages = 1000;

// Checkpoints run on a thread of their own: a commit on the GUI thread would
// otherwise copy the log into the file and wait for two flushes to the disk.
QThreadPool &checkpointPool()
{
    static QThreadPool pool;
    return pool;
}

QMutex checkpointMutex;
// Files with a checkpoint queued or running: one at a time each.
QSet<QString> checkpointing;

void checkpointApart(const QString &path)
{
    {
        QMutexLocker locker(&checkpointMutex);
        if (checkpointing.contains(path))
            return;
        checkpointing.insert(path);
    }
    checkpointPool().start([path] {
        // Never creates a file that was moved or removed in the meantime.
        sqlite3 *connection = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &connection, SQLITE_OPEN_READWRITE, nullptr)
            == SQLITE_OK) {
            // Passive: it waits for no reader or writer, least of all the
            // connection that asked for it. The pragma, unlike the bare
            // call, first reads the header that says the file keeps a log.
            sqlite3_exec(connection, "PRAGMA wal_checkpoint(PASSIVE)", nullptr, nullptr, nullptr);
        }
        sqlite3_close(connection);
        QMutexLocker locker(&checkpointMutex);
        checkpointing.remove(path);
    });
}

// In place of SQLite's automatic checkpoint, which runs in the committing
// thread.
int walCommitted(void *, sqlite3 *connection, const char *name, int pages)
{
    if (pages >= CheckpointPages) {
        if (const char *file = sqlite3_db_filename(connection, name))
            checkpointApart(QFile::decodeName(file));
    }
    return SQLITE_OK;
}

sqlite3 *nativeHandle(QSqlDatabase &db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.data());
}

void watchBusy(QSqlDatabase &db)
{
    if (sqlite3 *connection = nativeHandle(db))
        sqlite3_busy_handler(connection, &waitWhileBusy, nullptr);
}

} // namespace

LocalDatabase::LocalDatabase(QObject *parent)
    : QObject(parent)
{
}

LocalDatabase *LocalDatabase::watch()
{
    QPointer<LocalDatabase> &watch = theWatch();
    if (!watch)
        watch = new LocalDatabase;
    return watch;
}

void LocalDatabase::logged(void *, int code, const char *message)
{
    if (!isStorageFailure(code))
        return;
    ++s_failures;
    // Any thread may write; the watch announces on its own.
    LocalDatabase *watch = theWatch().data();
    if (!watch)
        return;
    const QString text = QString::fromUtf8(message);
    QMetaObject::invokeMethod(
        watch, [watch, code, text] { emit watch->failed(code & 0xff, text); }, Qt::QueuedConnection);
}

LocalDatabase::Result LocalDatabase::open(QSqlDatabase &db, const QString &path)
{
    Q_UNUSED(logInstalled)
    Result result;
    db.close();
    if (QFileInfo(path).isDir()) {
        result.reason = tr("it is a folder");
        return result;
    }
    // Read before the connection can write a byte.
    const bool asClosed = isAsClosed(path);
    const bool fresh = QFileInfo(path).size() == 0;
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(s_busyTimeout));
    db.setDatabaseName(path);
    if (!db.open()) {
        result.reason = db.lastError().driverText();
        return result;
    }
    watchBusy(db);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    // A file that is no database at all fails the first read; one cut short
    // or overwritten in part fails the check.
    QString damage;
    if (!asClosed) {
        result.checked = true;
        QSqlQuery check(db);
        if (!check.exec(QStringLiteral("PRAGMA quick_check"))) {
            if (isDamage(nativeCode(check.lastError())))
                damage = check.lastError().databaseText();
            else
                result.reason = check.lastError().databaseText();
        } else if (check.next() && check.value(0).toString() != QLatin1String("ok")) {
            damage = check.value(0).toString();
        }
    }
    if (!damage.isEmpty()) {
        db.close();
        result.movedTo = moveAside(path);
        if (result.movedTo.isEmpty() || !db.open()) {
            result.reason = damage;
            db.close();
            return result;
        }
        watchBusy(db);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        result.reason = damage;
    } else if (!result.reason.isEmpty()) {
        db.close();
        return result;
    }

    // Another program's lock or a read-only file shows here, not on the
    // first write the user makes.
    QSqlQuery probe(db);
    if (!probe.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        result.reason = probe.lastError().databaseText();
        db.close();
        return result;
    }
    probe.exec(QStringLiteral("ROLLBACK"));
    // From here on the file changes; until here it was only read.
    QFile::remove(closedNote(path));
    // Write-ahead logging keeps readers and the one writer apart and makes
    // small writes several times cheaper: a commit waits for no flush to the
    // disk. With it, NORMAL sync still never corrupts the file; a power cut
    // can only lose the last transactions.
    // A new file holds nothing a cut could lose: its switch to the log, the
    // one write made with a rollback journal, waits for no flush either.
    if (fresh && result.movedTo.isEmpty())
        probe.exec(QStringLiteral("PRAGMA synchronous=OFF"));
    probe.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    probe.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    if (sqlite3 *connection = nativeHandle(db))
        sqlite3_wal_hook(connection, &walCommitted, nullptr);
    result.state = result.movedTo.isEmpty() ? State::Ready : State::Recovered;
    return result;
}

void LocalDatabase::close(QSqlDatabase &db)
{
    if (!db.isOpen())
        return;
    const QString path = db.databaseName();
    // Nothing but this connection may write the file once it is noted.
    waitForCheckpoints();
    checkpoint(db);
    db.close();
    // Another connection's log holds writes the file lacks.
    if (hasLog(path))
        return;
    const QByteArray state = fileState(path);
    QSaveFile note(closedNote(path));
    if (state.isEmpty() || !note.open(QIODevice::WriteOnly))
        return;
    note.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    note.write(state);
    note.commit();
}

QString LocalDatabase::moveAside(const QString &path)
{
    const QString target = QStringLiteral("%1.damaged-%2")
                               .arg(path, QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss")));
    QString name = target;
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = QStringLiteral("%1-%2").arg(target).arg(n);
    if (!QFile::rename(path, name))
        return QString();
    // The journals belong to the damaged file and would be read into the
    // fresh one.
    for (const char *suffix : JournalSuffixes) {
        const QString journal = path + QLatin1String(suffix);
        if (QFileInfo::exists(journal))
            QFile::rename(journal, name + QLatin1String(suffix));
    }
    return name;
}

bool LocalDatabase::isIntact(const QString &path)
{
    // A connection of its own, read-only, so the check never changes the copy.
    const QString name = QStringLiteral("integrity-%1").arg(quintptr(&path));
    bool intact = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (QFileInfo(path).isFile() && db.open()) {
            QSqlQuery query(db);
            intact = query.exec(QStringLiteral("PRAGMA integrity_check")) && query.next()
                && query.value(0).toString() == QLatin1String("ok");
            query.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return intact;
}

void LocalDatabase::waitForCheckpoints()
{
    checkpointPool().waitForDone();
}

void LocalDatabase::writeApart(const QString &path, std::function<void(sqlite3 *)> write)
{
    checkpointPool().start([path, write = std::move(write)] {
        sqlite3 *connection = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &connection, SQLITE_OPEN_READWRITE, nullptr)
            == SQLITE_OK) {
            sqlite3_busy_timeout(connection, s_busyTimeout);
            write(connection);
        }
        sqlite3_close(connection);
    });
}

void LocalDatabase::checkpoint(QSqlDatabase &db)
{
    if (!db.isOpen())
        return;
    QSqlQuery query(db);
    query.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}
