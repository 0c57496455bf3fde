// The colleague search answered from memory finds what the table's own LIKE
// finds, in its order, and follows every write to the table.
#include "Data/Store/personrowstore.h"
#include "Data/personsearchindex.h"
#include "Data/pickersearchstore.h"
#include "Data/Store/schema.h"
#include "Data/Store/userdatabase.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Kept at file level because a message handler is a plain function that can carry no state. init()
// empties it before every test function and data row.
QStringList s_warnings;

// Replaces Qt's own handler while installed, so other messages are swallowed, not printed; only
// warnings of the category velmor.data are kept for followsWrites() to compare.
void keepDataWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && qstrcmp(context.category, "velmor.data") == 0)
        s_warnings.append(message);
}

// Takes no database argument: the tests rely on the statement reaching the file that m_db has
// open, so m_db must be opened first.
bool run(const QString &statement, const QVariantList &values = {})
{
    return UserDatabase::runStatement(nullptr, statement, values);
}

// The columns are variants so that a caller can store NULL. Every row gets the same Email, so a
// search for "hidden" would return the whole table if that column were searched.
bool addUser(const QString &id, const QVariant &name, const QVariant &simple, const QVariant &full,
             const QVariant &mobile, const QVariant &tel)
{
    return run(QStringLiteral("INSERT INTO vel_User (User_ID, Name, Simple_Spell, Full_Spell, Mobile, Tel, Email) "
                              "VALUES (?, ?, ?, ?, ?, ?, 'hidden@example.com')"),
               {id, name, simple, full, mobile, tel});
}

// The reference answer: the text becomes a LIKE pattern and the table itself is asked. Comparing
// whole lists checks the order as well as the rows.
QStringList bySql(UserDatabase &db, const QString &text, int limit)
{
    return PersonRowStore(db).search(PickerSearchStore::containsPattern(text), limit);
}

} // namespace

class TestPersonSearchIndex : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void findsWhatTheTableFinds_data();
    void findsWhatTheTableFinds();
    void followsWrites();

private:
    QTemporaryDir m_dir;
    UserDatabase m_db;
};

void TestPersonSearchIndex::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QCOMPARE(m_db.open(m_dir.filePath(QStringLiteral("user.db"))).state, LocalDatabase::State::Ready);
    // A new file has no tables, so the schema has to be in place before the first insert into
    // vel_User.
    QVERIFY(Schema::userDatabase().upgrade(m_db.database()));
    const QVariant null;
    // Ids out of their alphabetical order, so table order shows.
    QVERIFY(addUser(QStringLiteral("U9"), QStringLiteral("张伟"), QStringLiteral("zw"), QStringLiteral("ZhangWei"),
                    QStringLiteral("13800001111"), QStringLiteral("010-1234")));
    QVERIFY(addUser(QStringLiteral("U2"), QStringLiteral("Anna Becker"), QStringLiteral("ab"),
                    QStringLiteral("annabecker"), null, null));
    // "weiz" stands inside the name, but also where Full_Spell "wei" would meet Mobile "zhang" if
    // columns were simply joined.
    QVERIFY(addUser(QStringLiteral("U7"), QStringLiteral("Weizhang"), null, QStringLiteral("wei"),
                    QStringLiteral("zhang"), null));
    // Holds the percent sign, the underscore and one backslash, the characters that a LIKE pattern
    // could take for something other than themselves.
    QVERIFY(addUser(QStringLiteral("U1"), QStringLiteral("100%_sure\\ok"), null, null, null, null));
    QVERIFY(addUser(QStringLiteral("U5"), QStringLiteral("Äpfel"), null, null, null, QString()));
    // The emoji takes two QChars, a surrogate pair, so this row shows whether a match survives
    // text outside the basic plane.
    QVERIFY(addUser(QStringLiteral("U3"), QStringLiteral("a😀b"), QStringLiteral("AB"), null, null, null));
    // No searchable column has a value here. NULL LIKE '%%' is not true in SQL, so this row stays
    // out even when the text is empty.
    QVERIFY(addUser(QStringLiteral("U8"), null, null, null, null, null));
    QVERIFY(addUser(QStringLiteral("U6"), QStringLiteral("Qx"), QStringLiteral("foo"), QStringLiteral("bar"), null, null));
    // More rows than the limit of 7 used below. Each mobile number is "1390000" and four padded
    // digits, so n = 7 gives 13900000007, and all 30 contain "0000".
    for (int n = 0; n < 30; ++n)
        QVERIFY(addUser(QStringLiteral("M%1").arg(n), QStringLiteral("Member %1").arg(n), QStringLiteral("mb"),
                        QStringLiteral("member"), QStringLiteral("1390000%1").arg(n, 4, 10, QLatin1Char('0')), null));
}

void TestPersonSearchIndex::init()
{
    s_warnings.clear();
}

void TestPersonSearchIndex::findsWhatTheTableFinds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("expected"); // rows found
    QTest::newRow("ASCII letters ignore case") << "ZHANG" << 100 << 2;
    QTest::newRow("mixed case") << "aNnA" << 100 << 1;
    QTest::newRow("Chinese") << "张" << 100 << 1;
    // The 30 members and U9, whose 13800001111 has four zeros in a row.
    QTest::newRow("digits") << "0000" << 100 << 31;
    QTest::newRow("limit keeps table order") << "member" << 7 << 7;
    // U2 matches in Simple_Spell "ab" and again in "annabecker"; U3 matches through "AB", since
    // ASCII case is ignored.
    QTest::newRow("one row matching in two columns counts once") << "ab" << 100 << 2;
    QTest::newRow("not across columns") << "weiz" << 100 << 1;
    // U6 has "foo" and "bar" in neighbouring columns, so a hit here would mean that the columns
    // were searched as one string.
    QTest::newRow("never across columns") << "oobar" << 100 << 0;
    QTest::newRow("percent is itself") << "%" << 100 << 1;
    QTest::newRow("underscore is itself") << "%_s" << 100 << 1;
    QTest::newRow("backslash is itself") << "\\ok" << 100 << 1;
    QTest::newRow("other letters keep their case") << "Äpfel" << 100 << 1;
    // SQLite's LIKE folds only ASCII letters, so an index that lowered all of Unicode would
    // wrongly find U5 here.
    QTest::newRow("lower umlaut") << "äpfel" << 100 << 0;
    QTest::newRow("outside the basic plane") << "😀b" << 100 << 1;
    QTest::newRow("a column not searched") << "hidden" << 100 << 0;
    QTest::newRow("nothing") << "qqq" << 100 << 0;
    // 38 rows were added; all but U8 have at least one searchable value.
    QTest::newRow("empty text") << "" << 100 << 37;
    QTest::newRow("the separator") << QString(QChar(0x1)) << 100 << 0;
}

void TestPersonSearchIndex::findsWhatTheTableFinds()
{
    QFETCH(QString, text);
    QFETCH(int, limit);
    QFETCH(int, expected);
    // A new index for each row, so the first search cannot lean on what an earlier row loaded.
    PersonSearchIndex index(m_db);
    const QStringList found = index.search(text, limit);
    QCOMPARE(found, bySql(m_db, text, limit));
    // The fixed count catches the case where the index and the SQL reference are wrong in the same
    // way, such as both finding nothing.
    QCOMPARE(found.size(), expected);
    // Asked again, from what it keeps.
    QCOMPARE(index.search(text, limit), found);
}

void TestPersonSearchIndex::followsWrites()
{
    const auto previous = qInstallMessageHandler(keepDataWarnings);
    PersonSearchIndex index(m_db);
    // Searching before the first write makes the index load the table, so each later answer is
    // right only if it noticed the change.
    QCOMPARE(index.search(QStringLiteral("newcomer"), 100), QStringList());

    QVERIFY(addUser(QStringLiteral("N1"), QStringLiteral("Newcomer"), QVariant(), QVariant(), QVariant(), QVariant()));
    QCOMPARE(index.search(QStringLiteral("newcomer"), 100), QStringList{QStringLiteral("N1")});

    QVERIFY(run(QStringLiteral("UPDATE vel_User SET Tel = '555-newcomer' WHERE User_ID = 'U9'")));
    QCOMPARE(index.search(QStringLiteral("newcomer"), 100), bySql(m_db, QStringLiteral("newcomer"), 100));
    QCOMPARE(index.search(QStringLiteral("newcomer"), 100).size(), 2);

    QVERIFY(run(QStringLiteral("DELETE FROM vel_User WHERE User_ID = 'N1'")));
    QCOMPARE(index.search(QStringLiteral("newcomer"), 100), QStringList{QStringLiteral("U9")});

    // Another connection's commit.
    {
        // The inner scope destroys this handle before removeDatabase(), which would otherwise warn
        // that the connection is still in use.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        other.setDatabaseName(m_db.database().databaseName());
        QVERIFY(other.open());
        QVERIFY(QSqlQuery(other).exec(QStringLiteral("UPDATE vel_User SET Mobile = 'newcomer' WHERE User_ID = 'U2'")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    // U9 before U2 is the order of insertion; sorting by id would turn them round.
    QCOMPARE(index.search(QStringLiteral("newcomer"), 100), (QStringList{QStringLiteral("U9"), QStringLiteral("U2")}));

    // The file opened again has lost the watch; the index notices.
    const QString file = m_db.database().databaseName();
    m_db.close();
    QCOMPARE(m_db.open(file).state, LocalDatabase::State::Ready);
    QVERIFY(run(QStringLiteral("UPDATE vel_User SET Mobile = NULL WHERE User_ID = 'U2'")));
    QCOMPARE(index.search(QStringLiteral("newcomer"), 100), QStringList{QStringLiteral("U9")});
    qInstallMessageHandler(previous);
    // The handler is put back first, so a failure here is reported in the usual way.
    QCOMPARE(s_warnings, QStringList());
}

QTEST_GUILESS_MAIN(TestPersonSearchIndex)
#include "tst_personsearchindex.moc"
