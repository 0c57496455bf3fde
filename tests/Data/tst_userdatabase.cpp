/*
 * Runs UserDatabase on SQLite files in a temporary directory. A test opens a file, creates its
 * table over the shared connection and then writes through runStatement(), inside or outside a
 * batch. A second connection acts as witness or rival: it counts the rows that are committed,
 * tries a write of its own or locks the file. Batches and some signals finish on the event loop,
 * so several checks wait for it. The tests share the directory but not their file names, so none
 * depends on another's tables.
 */
#include "Data/Store/localdatabase.h"
#include "Data/Store/userdatabase.h"
#include "support/testtime.h"

#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Rows another connection sees, that is rows committed to the file.
int committedRows(const QString &path)
{
    // -1 remains when the file can't be opened or has no table t, so a failed read is not mistaken
    // for an empty table, which gives 0.
    int rows = -1;
    {
        // The inner block ends the query and the database handle before removeDatabase() is
        // called; Qt warns about a connection that is still in use when it is removed.
        QSqlDatabase reader = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reader"));
        reader.setDatabaseName(path);
        if (reader.open()) {
            QSqlQuery query(reader);
            if (query.exec(QStringLiteral("SELECT COUNT(*) FROM t")) && query.next())
                rows = query.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("reader"));
    return rows;
}

// Filled by keepDataWarnings() while that is the installed handler. It outlives a single test, so
// it is cleared before use.
QStringList s_logged;

// Replaces Qt's message handler, so messages of another type or category are dropped while it is
// installed, not printed.
void keepDataWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && qstrcmp(context.category, "velmor.data") == 0)
        s_logged.append(message);
}

// Names no UserDatabase object, yet the row lands in whichever file is open on the shared
// connection. The result is false when the statement fails, for example on a locked file.
bool insert(int value)
{
    return UserDatabase::runStatement(nullptr, QStringLiteral("INSERT INTO t (v) VALUES (?)"), {value});
}

} // namespace

class TestUserDatabase : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pendingWritesSurviveClose();
    void batchBegunByAReadKeepsItsWrites();
    void keptStatementsBelongToTheFile();
    void writeFailureToldOncePerFile();
    void failedStatementLogged();

private:
    QTemporaryDir m_dir;
    QString path(const char *name) const { return m_dir.filePath(QLatin1String(name)); }
};

void TestUserDatabase::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // A write that meets another connection's lock gives up after about 50 ms, which keeps the
    // tests with a rival connection short. It is set here, before the first file is opened.
    LocalDatabase::setBusyTimeout(50);
}

// Neither a batch nor a caller's forgotten transaction is rolled back by a
// close, and the next file's outermost commit still writes.
void TestUserDatabase::pendingWritesSurviveClose()
{
    const QString file = path("pending.db");
    {
        UserDatabase db;
        QCOMPARE(db.open(file).state, LocalDatabase::State::Ready);
        QVERIFY(QSqlQuery(UserDatabase::connection()).exec(QStringLiteral("CREATE TABLE t (v int)")));

        // From here the inserts gather in one transaction, which stays invisible to other
        // connections until it is committed.
        db.batchWrites();
        QVERIFY(insert(1));
        QVERIFY(db.transaction()); // joins the batch
        QVERIFY(insert(2));
        // Ends only the inner level. The batch around it is still open, so the other connection
        // counts 0 rows, not 2.
        QVERIFY(db.commit());
        QCOMPARE(committedRows(file), 0);
        // Nothing here ends the batch by a call: it commits by itself once the event loop runs,
        // which this waiting check lets happen.
        QTRY_COMPARE_WITH_TIMEOUT(committedRows(file), 2, scaledMsecs(2000));
        QVERIFY(!db.isBatchOpen());

        db.batchWrites();
        QVERIFY(insert(3));
        QVERIFY(db.transaction()); // left open by its caller
        // close() commits although two levels are open, the batch and the transaction inside it:
        // the count goes from 2 to 3.
        db.close();
        QVERIFY(!db.isOpen());
        QVERIFY(!db.transaction());
        QCOMPARE(committedRows(file), 3);

        QCOMPARE(db.open(file).state, LocalDatabase::State::Ready);
        // Two levels again: the first commit() only steps back to the outer one and the count
        // stays 3, the second writes row 4. A level carried over from before close() would keep
        // that second commit from writing.
        QVERIFY(db.transaction());
        QVERIFY(db.transaction());
        QVERIFY(insert(4));
        QVERIFY(db.commit());
        QCOMPARE(committedRows(file), 3);
        QVERIFY(db.commit());
        QCOMPARE(committedRows(file), 4);
        // With no transaction left open, commit() reports false.
        QVERIFY(!db.commit());
    }
    // The connection's name is free again for the next user's database.
    QVERIFY(!QSqlDatabase::contains(UserDatabase::connectionName()));
    UserDatabase next;
    QCOMPARE(next.open(file).state, LocalDatabase::State::Ready);
    QCOMPARE(committedRows(file), 4);
}

// A batch that a look-up opens still takes the writes that follow, whatever
// another connection tries meanwhile: it holds the write lock from the start.
void TestUserDatabase::batchBegunByAReadKeepsItsWrites()
{
    const QString file = path("readfirst.db");
    UserDatabase db;
    QCOMPARE(db.open(file).state, LocalDatabase::State::Ready);
    QVERIFY(QSqlQuery(UserDatabase::connection()).exec(QStringLiteral("CREATE TABLE t (v int)")));

    db.batchWrites();
    // After SQLite's plain BEGIN a SELECT takes only a read lock. Another connection could then
    // get the write lock first, and the batch's own insert would fail.
    QVERIFY(UserDatabase::runStatement(nullptr, QStringLiteral("SELECT COUNT(*) FROM t"), {},
                                       [](QSqlQuery &query) { QVERIFY(query.next()); }));
    bool otherWrote = false;
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        other.setDatabaseName(file);
        // Qt's SQLite driver waits 5 seconds for a lock by default. This connection is opened
        // directly through Qt, so it sets its own short wait.
        other.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=50"));
        if (other.open())
            otherWrote = QSqlQuery(other).exec(QStringLiteral("INSERT INTO t (v) VALUES (7)"));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    QVERIFY(!otherWrote);
    QVERIFY(insert(1));
    db.commitWrites();
    // One row is the batch's own insert; the rival's row with 7 would make it two.
    QCOMPARE(committedRows(file), 1);
}

void TestUserDatabase::keptStatementsBelongToTheFile()
{
    UserDatabase db;
    // With no file open there is nothing to prepare on, and the answer is null.
    QVERIFY(!db.preparedQuery(QStringLiteral("SELECT 1")));
    QCOMPARE(db.open(path("first.db")).state, LocalDatabase::State::Ready);
    QVERIFY(QSqlQuery(UserDatabase::connection()).exec(QStringLiteral("CREATE TABLE t (v int, w text)")));

    const QString statement = QStringLiteral("INSERT INTO t (v, w) VALUES (?, ?)");
    QVERIFY(UserDatabase::runStatement(&db, statement, {1, QStringLiteral("a")}));
    // The statement text is the key: asking twice gives the same pointer. The query belongs to db,
    // so the caller must not delete it.
    QSqlQuery *kept = db.preparedQuery(statement);
    QVERIFY(kept);
    QCOMPARE(db.preparedQuery(statement), kept);
    // A question mark inside a literal is no placeholder to fill: not kept,
    // the statement still runs freshly prepared.
    const QString literal = QStringLiteral("INSERT INTO t (v, w) VALUES (?, '?')");
    // One value is passed though the text has two question marks. The quoted one is stored as it
    // stands, which gives the row "3:?" below.
    QVERIFY(UserDatabase::runStatement(&db, literal, {3}));
    QStringList rows;
    QVERIFY(UserDatabase::runStatement(&db, QStringLiteral("SELECT v, w FROM t ORDER BY v"), {},
                                       [&rows](QSqlQuery &query) {
                                           // The query arrives before its first row, so the
                                           // callback calls next() itself.
                                           while (query.next())
                                               rows << query.value(0).toString() + QLatin1Char(':')
                                                           + query.value(1).toString();
                                       }));
    QCOMPARE(rows, QStringList({"1:a", "3:?"}));

    // Another file has no such table: nothing kept from the first may run on it.
    QCOMPARE(db.open(path("second.db")).state, LocalDatabase::State::Ready);
    // Preparing fails here because second.db has no table t. A pointer would mean that the
    // statement of the first file was still kept.
    QVERIFY(!db.preparedQuery(statement));
    QVERIFY(!UserDatabase::runStatement(&db, statement, {4, QStringLiteral("d")}));
    QVERIFY(!db.preparedQuery(QStringLiteral("SELECT nothing FROM no_such_table")));
}

// Another program holds the file: of the writes that fail, the first is
// told; the next opened file may tell its own.
void TestUserDatabase::writeFailureToldOncePerFile()
{
    const QString file = path("locked.db");
    UserDatabase db;
    // One spy serves both openings, so it is cleared in between.
    QSignalSpy failed(&db, &UserDatabase::writeFailed);
    // Leaves the connection "other" registered: its handles live until the lambda returns, so each
    // caller removes it afterwards. A failed QVERIFY in here leaves only the lambda, not the test.
    const auto lockAndFail = [&]() {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        other.setDatabaseName(file);
        QVERIFY(other.open());
        QSqlQuery lock(other);
        QVERIFY(lock.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        QVERIFY(!insert(1));
        QVERIFY(!insert(2));
        // The signal may come later than the failed insert, so the event loop runs for up to two
        // seconds. It comes from db although insert() was given no object.
        QVERIFY(QTest::qWaitFor([&failed] { return failed.count() > 0; }, 2000));
        QVERIFY(lock.exec(QStringLiteral("ROLLBACK")));
    };

    QCOMPARE(db.open(file).state, LocalDatabase::State::Ready);
    QVERIFY(QSqlQuery(UserDatabase::connection()).exec(QStringLiteral("CREATE TABLE t (v int)")));
    lockAndFail();
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    // Delivers a signal that is still queued, so a second one would be counted below.
    QCoreApplication::processEvents();
    QCOMPARE(failed.count(), 1);
    QVERIFY2(failed.at(0).at(0).toString().contains(QStringLiteral("locked")),
             qPrintable(failed.at(0).at(0).toString()));
    // The failure leaves the connection usable: once the lock is gone, the next write succeeds.
    QVERIFY(insert(3));

    // Opening counts as a new start even for the same path, so the next failure is told again.
    QCOMPARE(db.open(file).state, LocalDatabase::State::Ready);
    failed.clear();
    lockAndFail();
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    QCoreApplication::processEvents();
    QCOMPARE(failed.count(), 1);
}

// A failed statement is logged once with its text and the driver's error,
// never with its values (they can be message text); the file is on a
// connection of its own name, not Qt's default one.
void TestUserDatabase::failedStatementLogged()
{
    UserDatabase db;
    QCOMPARE(db.open(path("logged.db")).state, LocalDatabase::State::Ready);
    QVERIFY(!QSqlDatabase::contains(QLatin1String(QSqlDatabase::defaultConnection)));
    QVERIFY(QSqlQuery(UserDatabase::connection()).exec(QStringLiteral("CREATE TABLE t (v text UNIQUE)")));

    s_logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepDataWarnings);
    // Puts the earlier handler back on an early return as well, so later messages are printed
    // again.
    const auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });
    const QString insert = QStringLiteral("INSERT INTO t (v) VALUES (?)");
    // The column is UNIQUE, so this first insert succeeds and logs nothing, while the same value
    // fails on the next line.
    QVERIFY(UserDatabase::runStatement(&db, insert, {QStringLiteral("secret words")}));
    QVERIFY(s_logged.isEmpty());
    QVERIFY(!UserDatabase::runStatement(&db, insert, {QStringLiteral("secret words")}));
    QVERIFY(!UserDatabase::runStatement(nullptr, QStringLiteral("SELECT v FROM missing WHERE v = ?"),
                                        {QStringLiteral("secret words")}));
    // A query prepared outside runStatement(), to check that bindAndRun() and exec() log their
    // failures too.
    QSqlQuery kept(UserDatabase::connection());
    QVERIFY(kept.prepare(insert));
    QVERIFY(!UserDatabase::bindAndRun(kept, {QStringLiteral("secret words")}));
    QVERIFY(!db.preparedQuery(QStringLiteral("DELETE FROM gone")));
    QVERIFY(!UserDatabase::exec(kept, QStringLiteral("UPDATE nowhere SET v = 1")));

    // Five calls failed and each left one line, in call order: the duplicate through db, the
    // missing table, the duplicate through bindAndRun(), the DELETE that could not be prepared and
    // the UPDATE.
    QCOMPARE(s_logged.size(), 5);
    QVERIFY2(s_logged.at(0).contains(insert) && s_logged.at(0).contains(QLatin1String("UNIQUE")),
             qPrintable(s_logged.at(0)));
    QVERIFY2(s_logged.at(1).contains(QLatin1String("FROM missing"))
                 && s_logged.at(1).contains(QLatin1String("no such table")),
             qPrintable(s_logged.at(1)));
    QVERIFY2(s_logged.at(2).contains(insert), qPrintable(s_logged.at(2)));
    QVERIFY2(s_logged.at(3).contains(QLatin1String("DELETE FROM gone")), qPrintable(s_logged.at(3)));
    QVERIFY2(s_logged.at(4).contains(QLatin1String("UPDATE nowhere")), qPrintable(s_logged.at(4)));
    for (const QString &line : qAsConst(s_logged))
        QVERIFY2(!line.contains(QLatin1String("secret")), qPrintable(line));
}

QTEST_GUILESS_MAIN(TestUserDatabase)
#include "tst_userdatabase.moc"
