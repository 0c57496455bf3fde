#include "Data/localdatabase.h"
#include "Data/userdatabase.h"

#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Rows another connection sees, that is rows committed to the file.
int committedRows(const QString &path)
{
    int rows = -1;
    {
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
    void keptStatementsBelongToTheFile();
    void writeFailureToldOncePerFile();

private:
    QTemporaryDir m_dir;
    QString path(const char *name) const { return m_dir.filePath(QLatin1String(name)); }
};

void TestUserDatabase::initTestCase()
{
    QVERIFY(m_dir.isValid());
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
        QVERIFY(QSqlQuery().exec(QStringLiteral("CREATE TABLE t (v int)")));

        db.batchWrites();
        QVERIFY(insert(1));
        QVERIFY(db.transaction()); // joins the batch
        QVERIFY(insert(2));
        QVERIFY(db.commit());
        QCOMPARE(committedRows(file), 0);
        QTRY_COMPARE_WITH_TIMEOUT(committedRows(file), 2, 2000);
        QVERIFY(!db.isBatchOpen());

        db.batchWrites();
        QVERIFY(insert(3));
        QVERIFY(db.transaction()); // left open by its caller
        db.close();
        QVERIFY(!db.isOpen());
        QVERIFY(!db.transaction());
        QCOMPARE(committedRows(file), 3);

        QCOMPARE(db.open(file).state, LocalDatabase::State::Ready);
        QVERIFY(db.transaction());
        QVERIFY(db.transaction());
        QVERIFY(insert(4));
        QVERIFY(db.commit());
        QCOMPARE(committedRows(file), 3);
        QVERIFY(db.commit());
        QCOMPARE(committedRows(file), 4);
        QVERIFY(!db.commit());
    }
    // The default connection is free again for the next user's database.
    QVERIFY(!QSqlDatabase::contains(QLatin1String(QSqlDatabase::defaultConnection)));
    UserDatabase next;
    QCOMPARE(next.open(file).state, LocalDatabase::State::Ready);
    QCOMPARE(committedRows(file), 4);
}

void TestUserDatabase::keptStatementsBelongToTheFile()
{
    UserDatabase db;
    QVERIFY(!db.preparedQuery(QStringLiteral("SELECT 1")));
    QCOMPARE(db.open(path("first.db")).state, LocalDatabase::State::Ready);
    QVERIFY(QSqlQuery().exec(QStringLiteral("CREATE TABLE t (v int, w text)")));

    const QString statement = QStringLiteral("INSERT INTO t (v, w) VALUES (?, ?)");
    QVERIFY(UserDatabase::runStatement(&db, statement, {1, QStringLiteral("a")}));
    QSqlQuery *kept = db.preparedQuery(statement);
    QVERIFY(kept);
    QCOMPARE(db.preparedQuery(statement), kept);
    // A question mark inside a literal is no placeholder to fill: not kept,
    // the statement still runs freshly prepared.
    const QString literal = QStringLiteral("INSERT INTO t (v, w) VALUES (?, '?')");
    QVERIFY(UserDatabase::runStatement(&db, literal, {3}));
    QStringList rows;
    QVERIFY(UserDatabase::runStatement(&db, QStringLiteral("SELECT v, w FROM t ORDER BY v"), {},
                                       [&rows](QSqlQuery &query) {
                                           while (query.next())
                                               rows << query.value(0).toString() + QLatin1Char(':')
                                                           + query.value(1).toString();
                                       }));
    QCOMPARE(rows, QStringList({"1:a", "3:?"}));

    // Another file has no such table: nothing kept from the first may run on it.
    QCOMPARE(db.open(path("second.db")).state, LocalDatabase::State::Ready);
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
    QSignalSpy failed(&db, &UserDatabase::writeFailed);
    const auto lockAndFail = [&]() {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        other.setDatabaseName(file);
        QVERIFY(other.open());
        QSqlQuery lock(other);
        QVERIFY(lock.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        QVERIFY(!insert(1));
        QVERIFY(!insert(2));
        QVERIFY(QTest::qWaitFor([&failed] { return failed.count() > 0; }, 2000));
        QVERIFY(lock.exec(QStringLiteral("ROLLBACK")));
    };

    QCOMPARE(db.open(file).state, LocalDatabase::State::Ready);
    QVERIFY(QSqlQuery().exec(QStringLiteral("CREATE TABLE t (v int)")));
    lockAndFail();
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    QCoreApplication::processEvents();
    QCOMPARE(failed.count(), 1);
    QVERIFY2(failed.at(0).at(0).toString().contains(QStringLiteral("locked")),
             qPrintable(failed.at(0).at(0).toString()));
    QVERIFY(insert(3));

    QCOMPARE(db.open(file).state, LocalDatabase::State::Ready);
    failed.clear();
    lockAndFail();
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    QCoreApplication::processEvents();
    QCOMPARE(failed.count(), 1);
}

QTEST_GUILESS_MAIN(TestUserDatabase)
#include "tst_userdatabase.moc"
