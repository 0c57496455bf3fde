// The tables made by the migration list against files from each earlier
// state: a file taken up step by step, or one written before the steps were
// counted, ends with the same definitions and keeps its rows.
#include "Data/Store/schema.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The statements the client ran at every login before the files carried a
// version; the ALTERs failed once their column existed.
const char *const uncountedLogin[] = {
    "CREATE TABLE IF NOT EXISTS vel_User (User_ID varchar(50) COLLATE NOCASE PRIMARY KEY, Name varchar(255), "
    "SSID varchar(50), Position varchar(255), Tel varchar(50), Short_Number varchar(50), Address varchar(255), "
    "Mobile varchar(50), Email varchar(255), Head varchar(255), \"DESC\" varchar(255), Birthday datetime, "
    "Full_Spell varchar(50), Simple_Spell varchar(50), Sex int, Account_state int, brandid varchar(255))",
    "CREATE UNIQUE INDEX PK_vel_User_1 ON vel_User (User_ID)",
    "CREATE TABLE IF NOT EXISTS vel_Org (Org_ID varchar(50) COLLATE NOCASE PRIMARY KEY, Name varchar(255), "
    "Head varchar(255), Parent_ID varchar(50), \"DESC\" varchar(255), Type int, Item_Index int, "
    "Simple_Spell varchar(50))",
    "CREATE TABLE IF NOT EXISTS vel_User_Relation (Parent_ID varchar(50) COLLATE NOCASE, Child_ID varchar(50), "
    "Item_Index int)",
    "CREATE TABLE IF NOT EXISTS vel_GroupShare (File_Web_ID varchar(50), Group_ID varchar(50), "
    "Group_SSID varchar(50), Local_Path varchar(255))",
    "DROP TABLE vel_Group_Top",
    "CREATE TABLE IF NOT EXISTS vel_Group_Top (Group_ID varchar(50), Msg_ID uniqueidentifier, "
    "Send_Time datetime, Msg_Content Image, Type int)",
    "CREATE TABLE IF NOT EXISTS vel_Msg_App (User_ID varchar(50), Msg_ID uniqueidentifier, "
    "Send_Time datetime, Msg_Content Image, Msg_Subject varchar(50), Msg_State int, "
    "Receive_Id Image, App_ID varchar(20))",
    "CREATE TABLE IF NOT EXISTS vel_Msg_Verify (User_ID varchar(50), User_Name varchar(50), "
    "Msg_ID uniqueidentifier, Send_Time datetime, Msg_Content Image, Msg_State int, "
    "Group_ID varchar(50), Type int, Msg_Sender int)",
    "CREATE TABLE IF NOT EXISTS vel_Msg_Bulk (User_ID varchar(50), Msg_ID uniqueidentifier, "
    "Send_Time datetime, Msg_Content Image, Msg_Subject varchar(50), Msg_Sender bool, "
    "Msg_State int, Msg_Flag int, Receive_Id Image, Attachments Image, DataPath Image)",
    "CREATE TABLE IF NOT EXISTS vel_Msg (User_ID varchar(50), Msg_ID uniqueidentifier, "
    "Send_Time datetime, Msg_Content Image, Msg_Subject varchar(50), Msg_Sender bool, "
    "Msg_State int, Msg_Flag int, Msg_Type int, Receive_Id Image)",
    "ALTER TABLE vel_Msg ADD Attachments Image",
    "ALTER TABLE vel_Msg ADD DataPath Image",
    "ALTER TABLE vel_Msg ADD PlatForm int",
    "CREATE INDEX PK_vel_Msg_1 ON vel_Msg (User_ID)",
    "CREATE INDEX PK_vel_Msg_2 ON vel_Msg (Send_Time)",
    "CREATE INDEX PK_vel_Msg_3 ON vel_Msg (Msg_ID)",
    "CREATE TABLE IF NOT EXISTS vel_Msg_Group (Group_ID varchar(50), Group_Name varchar(50), "
    "Msg_ID uniqueidentifier, Send_Time datetime, Msg_Content Image, Msg_Subject varchar(50), "
    "Msg_Sender bool, Msg_State int, Msg_Flag int, Sender_ID varchar(50), Sender_Name varchar(50))",
    "ALTER TABLE vel_Msg_Group ADD Msg_Type int",
    "ALTER TABLE vel_Msg_Group ADD PlatForm int",
    "CREATE INDEX PK_vel_Msg_Group_1 ON vel_Msg_Group (Group_ID)",
    "CREATE INDEX PK_vel_Msg_Group_2 ON vel_Msg_Group (Send_Time)",
    "CREATE INDEX PK_vel_Msg_Group_3 ON vel_Msg_Group (Msg_ID)",
    "CREATE TABLE IF NOT EXISTS vel_Msg_Attach (File_Name varchar(255) COLLATE NOCASE, "
    "File_Size bigint, MSG_ID varchar(50), Local_Path varchar(255), File_Source int)",
    "CREATE TABLE IF NOT EXISTS vel_User_Face (Face_Guid varchar(50) COLLATE NOCASE PRIMARY KEY, "
    "Face_Id varchar(255), File_Path varchar(255), Add_Time datetime)",
    "CREATE TABLE IF NOT EXISTS vel_Msg_MultiDevice (Msg_ID varchar(50) COLLATE NOCASE PRIMARY KEY, "
    "PlatForm int, Send_Time datetime, Msg_Content Image, DataPath Image, Msg_Sender bool, "
    "Folder_Name Image)",
    "CREATE TABLE IF NOT EXISTS vel_Collection_Msg (Msg_ID varchar(50) COLLATE NOCASE PRIMARY KEY, "
    "Sender_ID varchar(50), Sender_Name varchar(50), Source varchar(50), Create_Time datetime, "
    "Msg_Flag int, Msg_Type int, Msg_Content Image, Save_path varchar(50))",
    "CREATE TABLE IF NOT EXISTS vel_Group (Group_ID varchar(50), Group_Name varchar(50), "
    "Group_Desc varchar(50), Owner_ID varchar(50), Owner_Name varchar(50), Create_Date datetime, Type int)",
    "ALTER TABLE vel_Group ADD ShieldFlag bool DEFAULT 'false'",
    "CREATE TABLE IF NOT EXISTS vel_Recent_Contact (User_ID varchar(50) COLLATE NOCASE PRIMARY KEY, "
    "Contact_Date datetime, Recent_MSG varchar(50), Type int default '0', Msg_ID varchar(50), "
    "ALWAYS_TOP bool DEFAULT 'false')",
    "ALTER TABLE vel_Recent_Contact ADD ALWAYS_TOP bool DEFAULT 'false'",
};

// Rows every earlier file can hold; they must come through an upgrade.
const char *const rows[] = {
    "INSERT INTO vel_User (User_ID, Name) VALUES ('u1', 'Ann')",
    "INSERT INTO vel_Msg (User_ID, Msg_ID, Msg_Content, Msg_State) VALUES ('u1', 'm1', 'hello', 1)",
    "INSERT INTO vel_Msg_Group (Group_ID, Msg_ID, Msg_Content) VALUES ('g1', 'm2', 'all')",
    "INSERT INTO vel_Group (Group_ID, Group_Name, Type) VALUES ('g1', 'Sales', 0)",
    "INSERT INTO vel_Recent_Contact (User_ID, Type, Msg_ID) VALUES ('u1', 0, 'm1')",
};

struct File
{
    QString name;
    QSqlDatabase db;
};

} // namespace

// Each test builds one file with the current migration list as the reference and another in an
// older state, upgrades the second and compares the two by the definitions SQLite stores. Rows put
// in beforehand are read back to show that the upgrade kept them. Every file lies in one temporary
// directory and has its own named connection.
class TestSchema : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // QtTest calls this after each test function and after each data row, so no connection
    // outlives the row that opened it.
    void cleanup();
    void upgradedEqualsMade_data();
    void upgradedEqualsMade();
    void settingsFileUpgraded();
    void failedStepLeavesItsVersion();

private:
    QSqlDatabase open(const QString &name);
    // The definitions of tables and indexes, by name.
    static QMap<QString, QString> definitions(const QSqlDatabase &db);
    // Stops at the first statement that fails and logs it; what ran before stays in the file. Used
    // where every statement has to succeed.
    static bool run(const QSqlDatabase &db, const QStringList &statements);
    static QStringList read(const QSqlDatabase &db, const QString &statement);

    // Deletes the directory and the files in it when the test object goes, by which time cleanup()
    // has closed the connections.
    QTemporaryDir m_dir;
    // Names of the connections opened since the last cleanup. Qt removes a connection by its name,
    // so open() has to record each one.
    QStringList m_connections;
};

// Runs once before the tests. A failure here keeps them from running, since open() needs the
// directory for its files.
void TestSchema::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void TestSchema::cleanup()
{
    for (const QString &name : qAsConst(m_connections)) {
        // The false asks for the connection without opening it again. The returned handle is a
        // temporary that is gone at the end of the line, and the test's own handles went when it
        // returned, so removeDatabase finds none still in use.
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }
    m_connections.clear();
}

// Opens a new, empty file on each call, even for a name used before: the running number is part of
// both the connection name and the file name. Two calls with "settings" thus give two separate
// files.
QSqlDatabase TestSchema::open(const QString &name)
{
    static int files = 0;
    const QString connection = QStringLiteral("%1-%2").arg(name).arg(++files);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    db.setDatabaseName(m_dir.filePath(connection + QStringLiteral(".db")));
    m_connections.append(connection);
    // A failure is only logged. The handle is returned anyway, and statements run on it will fail
    // in the calling test.
    if (!db.open())
        qWarning() << "cannot open" << connection;
    return db;
}

// Maps each name to its type, its table and the SQL text SQLite keeps for it. The map is ordered
// by name, so the order of creation does not matter when two files are compared, but the wording
// does: the same columns written differently count as a difference.
QMap<QString, QString> TestSchema::definitions(const QSqlDatabase &db)
{
    QMap<QString, QString> found;
    QSqlQuery query(db);
    // Names starting with sqlite_ belong to SQLite itself, such as the automatic indexes behind
    // primary keys, which have no SQL text of their own.
    query.exec(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_%'"));
    while (query.next()) {
        found.insert(query.value(1).toString(),
                     QStringList{query.value(0).toString(), query.value(2).toString(), query.value(3).toString()}
                         .join(QLatin1Char('|')));
    }
    return found;
}

bool TestSchema::run(const QSqlDatabase &db, const QStringList &statements)
{
    QSqlQuery query(db);
    for (const QString &statement : statements) {
        if (!query.exec(statement)) {
            qWarning() << statement << query.lastError().text();
            return false;
        }
    }
    return true;
}

// Returns one string for each row, with the columns joined by colons. A NULL becomes an empty
// part, so a row ending in a NULL column ends in a colon.
QStringList TestSchema::read(const QSqlDatabase &db, const QString &statement)
{
    QStringList values;
    QSqlQuery query(db);
    // A failed statement gives a single entry, "failed", which keeps it apart from a query that
    // found no rows and gives an empty list.
    if (!query.exec(statement))
        return {QStringLiteral("failed")};
    while (query.next()) {
        QStringList row;
        for (int i = 0; i < query.record().count(); ++i)
            row.append(query.value(i).toString());
        values.append(row.join(QLatin1Char(':')));
    }
    return values;
}

// A row describes the older file in two parts: the step the migration list is run up to, and
// statements then executed outside the list. Counted files use the first part, uncounted ones the
// second.
void TestSchema::upgradedEqualsMade_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<QStringList>("earlier");

    QStringList login;
    for (const char *statement : uncountedLogin)
        login.append(QLatin1String(statement));
    // Before the columns were added: the CREATEs alone, the recent table
    // without its pin.
    QStringList older;
    for (const QString &statement : qAsConst(login)) {
        // Dropping the ALTERs leaves out the columns they add, such as PlatForm in vel_Msg. The
        // pin column also stands in the CREATE of the recent table, so it is cut from the text as
        // well; the copy is needed because remove() changes the string in place.
        if (statement.startsWith(QLatin1String("CREATE")))
            older.append(QString(statement).remove(QStringLiteral(", ALWAYS_TOP bool DEFAULT 'false'")));
    }

    QTest::newRow("nothing") << 0 << QStringList();
    QTest::newRow("counted, step 1") << 1 << QStringList();
    QTest::newRow("counted, step 2") << 2 << QStringList();
    QTest::newRow("counted, step 3") << 3 << QStringList();
    // Two logins, as the client did it: statements that fail are passed by.
    QTest::newRow("uncounted, as the last client left it") << 0 << login + login;
    QTest::newRow("uncounted, before the added columns") << 0 << older;
}

// Makes the reference file, brings a second file to the older state, fills it, upgrades it and
// compares. The order matters: the rows must be in place before the upgrade for their survival to
// mean anything.
void TestSchema::upgradedEqualsMade()
{
    QFETCH(int, from);
    QFETCH(QStringList, earlier);
    const Schema &schema = Schema::userDatabase();

    // The reference goes from an empty file to the newest version in one call.
    const QSqlDatabase made = open(QStringLiteral("made"));
    QVERIFY(schema.upgrade(made));
    QCOMPARE(Schema::version(made), schema.version());
    QVERIFY(definitions(made).contains(QStringLiteral("vel_Recent_Contact")));

    const QSqlDatabase file = open(QStringLiteral("earlier"));
    // Stops at the given step. With 0 the file stays at version 0, which the check below confirms.
    QVERIFY(schema.upgrade(file, from));
    // Results are ignored here, unlike in run(): in a repeated login the CREATE INDEX and ALTER
    // statements fail because their index or column is already there.
    QSqlQuery uncounted(file);
    for (const QString &statement : qAsConst(earlier))
        uncounted.exec(statement);
    // Statements run outside the list do not move the version. An uncounted file therefore still
    // says 0 although it has tables, and the upgrade has to cope with finding them.
    QCOMPARE(Schema::version(file), from);
    QStringList inserts;
    for (const char *statement : rows)
        inserts.append(QLatin1String(statement));
    // False only for the row "nothing", where no table exists yet to take the inserts. From step 1
    // on, the tables named in rows must be there.
    const bool filled = from > 0 || !earlier.isEmpty();
    if (filled)
        QVERIFY(run(file, inserts));

    QVERIFY(schema.upgrade(file));
    QCOMPARE(Schema::version(file), schema.version());
    // Compares every table and index, so a missing column, an index left out or one too many fails
    // here.
    QCOMPARE(definitions(file), definitions(made));
    // Running the list again changes nothing.
    QVERIFY(schema.upgrade(file));
    QCOMPARE(definitions(file), definitions(made));
    // A received application message is looked up by id before it is
    // stored, and a person's departments by the person: the file's indexes
    // answer, the tables are not scanned.
    const struct
    {
        const char *lookup;
        const char *index;
    } lookups[] = {
        {"SELECT 1 FROM vel_Msg_App WHERE Msg_ID = 'a1' LIMIT 1", "PK_vel_Msg_App_1"},
        {"SELECT Parent_ID FROM vel_User_Relation WHERE Child_ID = 'u1'", "PK_vel_User_Relation_1"},
    };
    for (const auto &lookup : lookups) {
        // SQLite describes the plan in a text column, and joining columns and rows gives one
        // string to search.
        const QString plan = read(file, QStringLiteral("EXPLAIN QUERY PLAN ") + QLatin1String(lookup.lookup))
                                 .join(QLatin1Char(' '));
        // SQLite writes COVERING when the index alone can answer the query without going to the
        // table, so both wordings are accepted. On failure the plan itself is printed.
        QVERIFY2(plan.contains(QRegularExpression(QStringLiteral("USING (COVERING )?INDEX ")
                                                  + QLatin1String(lookup.index))),
                 qPrintable(plan));
    }

    if (!filled)
        return;
    // The insert gave no PlatForm, so the value is NULL and the expected text ends in a colon.
    // This holds whether the column was there before or came with the upgrade.
    QCOMPARE(read(file, QStringLiteral("SELECT User_ID, Msg_ID, Msg_Content, Msg_State, PlatForm FROM vel_Msg")),
             QStringList{"u1:m1:hello:1:"});
    QCOMPARE(read(file, QStringLiteral("SELECT Group_ID, Msg_ID, Msg_Content, Msg_Type FROM vel_Msg_Group")),
             QStringList{"g1:m2:all:"});
    QCOMPARE(read(file, QStringLiteral("SELECT User_ID, Name FROM vel_User")), QStringList{"u1:Ann"});
    // Added flag columns read as the text the tables are queried with.
    QCOMPARE(read(file, QStringLiteral("SELECT Group_ID, Group_Name, ShieldFlag FROM vel_Group")),
             QStringList{"g1:Sales:false"});
    // The insert did not set the pin, so the row is found only if the default was filled in as the
    // text 'false', also where the column was added after the row.
    QCOMPARE(read(file, QStringLiteral("SELECT User_ID, Msg_ID FROM vel_Recent_Contact WHERE ALWAYS_TOP = 'false'")),
             QStringList{"u1:m1"});
}

// The same comparison for the settings file, whose older form has a name and a password column but
// no SavePasswd.
void TestSchema::settingsFileUpgraded()
{
    const Schema &schema = Schema::settingsFile();
    const QSqlDatabase made = open(QStringLiteral("settings"));
    QVERIFY(schema.upgrade(made));

    // The name repeats the one above, but open() numbers its files, so this one starts empty.
    const QSqlDatabase uncounted = open(QStringLiteral("settings"));
    QVERIFY(run(uncounted, {QStringLiteral("CREATE TABLE IF NOT EXISTS User_Setting ( Name varchar(255) "
                                           "COLLATE NOCASE PRIMARY KEY, Password varchar(255))"),
                            QStringLiteral("INSERT INTO User_Setting (Name, Password) VALUES ('ann', 'x')")}));
    QVERIFY(schema.upgrade(uncounted));
    QCOMPARE(definitions(uncounted), definitions(made));
    // The row written before the upgrade keeps its values, and the column it never had reads as
    // empty.
    QCOMPARE(read(uncounted, QStringLiteral("SELECT Name, Password, SavePasswd FROM User_Setting")),
             QStringList{"ann:x:"});
}

// A step that cannot finish is logged and leaves the file at the step
// before it, so the next start tries it again.
void TestSchema::failedStepLeavesItsVersion()
{
    const QSqlDatabase file = open(QStringLiteral("blocked"));
    // Tables and views share one set of names in SQLite, so this view occupies the name vel_Group
    // and a statement that needs the table fails.
    QVERIFY(run(file, {QStringLiteral("CREATE VIEW vel_Group AS SELECT 1 AS Group_ID")}));
    // Has to be announced before the upgrade runs. It also checks the logging, since the test
    // fails if no such warning appears.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("statement failed: .*vel_Group.*")));
    QVERIFY(!Schema::userDatabase().upgrade(file));
    // Checks a range and not a fixed number, so the test does not depend on which step first
    // touches vel_Group.
    QVERIFY(Schema::version(file) < Schema::userDatabase().version());
    QVERIFY(Schema::version(file) >= 0);
}

QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
