#ifndef USERDATABASE_H
#define USERDATABASE_H

#include "localdatabase.h"

#include <QHash>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QTimer>
#include <QVariantList>

#include <functional>
#include <memory>

class QSqlQuery;

// The logged-in user's SQLite file on a connection of its own name: opened
// through the file checks, nested transactions, short write batches and
// statements prepared once and kept for the hot paths.
class UserDatabase : public QObject
{
    Q_OBJECT

public:
    explicit UserDatabase(QObject *parent = nullptr);
    // Commits, closes and gives the connection's name up, so a later
    // database can register it afresh.
    ~UserDatabase() override;

    // The name the user's file is registered under with Qt's SQL module.
    static QString connectionName();
    // The user's connection, invalid while no database registered it. Like
    // Qt's own default connection it is opened again when asked to.
    static QSqlDatabase connection(bool open = true);
    // Runs statement on query's connection; a failure is logged with the
    // statement and the driver's error.
    static bool exec(QSqlQuery &query, const QString &statement);
    // Logs the failure of the query's last statement, without its values.
    static void logFailure(const QSqlQuery &query);

    // Points the connection at path and opens it through the file checks; an
    // open file is closed first. A usable file runs with write-ahead logging.
    LocalDatabase::Result open(const QString &path);
    // Commits what is pending, drops the kept statements and checkpoints.
    void close();
    bool isOpen() const { return m_database.isOpen(); }
    QSqlDatabase database() const { return m_database; }

    // Transactions nest: only the outermost commit writes, and one taken
    // while a write batch is open joins the batch.
    bool transaction();
    bool commit();
    // Opens a write batch unless one is open: the writes that follow share
    // one transaction, committed a moment later (batchCommitDelay) or when
    // the connection closes, the application quits or the database goes.
    // A burst of messages then costs a few commits instead of one per row.
    void batchWrites();
    void commitWrites();
    bool isBatchOpen() const { return m_batchOpen; }
    static constexpr int batchCommitDelay = 25; // ms

    // The statement prepared once on the open connection and kept; null
    // while the database is closed or the text fails to prepare. Every kept
    // statement goes whenever the connection closes or reopens, so none is
    // ever run against a dead handle. A caller binds by position and
    // finishes a SELECT once read.
    QSqlQuery *preparedQuery(const QString &statement);
    // Binds the values by position and runs the statement on the kept copy
    // of database (none for null); should that fail, a freshly prepared
    // statement on the user's connection gets the same chance. A kept copy
    // holds its last values, so it is only used when every placeholder gets
    // a new one. `read` sees the query that ran, before it is finished.
    // False when neither ran.
    static bool runStatement(UserDatabase *database, const QString &statement, const QVariantList &values,
                             const std::function<void(QSqlQuery &)> &read = {});
    // Binds the values by position and runs the prepared query; a failure
    // is logged.
    static bool bindAndRun(QSqlQuery &query, const QVariantList &values);

signals:
    // Once per opened file: SQLite failed to store something in it.
    void writeFailed(const QString &message);

private:
    void onFailure(int code, const QString &message);
    // preparedQuery without the log; failure gets the driver's error.
    QSqlQuery *keptQuery(const QString &statement, QString *failure);

    QSqlDatabase m_database;
    QTimer m_batchTimer;
    bool m_batchOpen = false;
    int m_transactionDepth = 0;
    // SQLite's failure count when the file opened; later ones are this file's.
    int m_failureBaseline = 0;
    bool m_failureReported = false;
    QHash<QString, std::shared_ptr<QSqlQuery>> m_preparedQueries;
};

#endif // USERDATABASE_H
