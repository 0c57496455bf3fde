#ifndef LOCALDATABASE_H
#define LOCALDATABASE_H

#include <QObject>
#include <QSqlDatabase>
#include <QString>

#include <atomic>
#include <functional>

struct sqlite3;

// Opens, checks and watches the client's SQLite files. A file that fails its
// check is moved aside, never deleted; SQLite's own failures (busy, read-only,
// full, damaged, input/output) are counted for the whole process and
// announced on the thread that made the watch.
class LocalDatabase : public QObject
{
    Q_OBJECT

public:
    enum class State {
        Ready,       // opened and writable
        Recovered,   // the damaged file was moved aside; a fresh one is open
        Unavailable, // cannot be opened or written; closed again
    };
    Q_ENUM(State)

    struct Result
    {
        State state = State::Unavailable;
        // Where a damaged file was moved, when it was.
        QString movedTo;
        // Why it is unavailable, or what was wrong with the damaged file.
        QString reason;
        // Whether the whole file was read for damage: one found as close()
        // left it is not.
        bool checked = false;
    };

    // Points db at path and opens it with a busy timeout, the file owner-only.
    // A quick check decides whether it is damaged: then it is moved aside and
    // a fresh file opened in its place. The file must take a write lock.
    // A file unchanged since close() closed it whole skips the check, which
    // reads all of it. The file keeps a write-ahead log, flushed at
    // checkpoints rather than at every commit.
    static Result open(QSqlDatabase &db, const QString &path);
    // Writes the log back into the file, closes it and notes beside it how
    // the file was left, for the next open.
    static void close(QSqlDatabase &db);
    // Renames the file and its journal files to "<name>.damaged-<time>";
    // the new name, or empty when the file could not be moved.
    static QString moveAside(const QString &path);
    // PRAGMA integrity_check on the file, through a read-only connection of
    // its own; false for a missing, unreadable or damaged file.
    static bool isIntact(const QString &path);
    // Writes the write-ahead log back into the file and empties it.
    static void checkpoint(QSqlDatabase &db);
    // The log of a file open()ed here is written back by a worker thread
    // once it has grown; this returns when no such checkpoint runs.
    static void waitForCheckpoints();
    // Runs write on a connection of its own to path, on the checkpoints'
    // worker, so close() waits for it too; nothing runs where path cannot
    // be opened for writing.
    static void writeApart(const QString &path, std::function<void(sqlite3 *)> write);

    // Milliseconds a statement waits for another connection's lock.
    static int busyTimeout() { return s_busyTimeout; }
    static void setBusyTimeout(int msecs) { s_busyTimeout = msecs; }

    // Failures SQLite reported since the start of the process.
    static int failureCount() { return s_failures.load(); }
    // The process's watch, made on first use; its failed() comes on the
    // thread of that first use.
    static LocalDatabase *watch();
    // SQLite's error log, installed when the program loads.
    static void logged(void *, int code, const char *message);

signals:
    void failed(int code, const QString &message);

private:
    explicit LocalDatabase(QObject *parent = nullptr);

    static int s_busyTimeout;
    static std::atomic<int> s_failures;
};

#endif // LOCALDATABASE_H
