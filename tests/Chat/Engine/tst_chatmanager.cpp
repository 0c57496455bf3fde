// The message engine without a widget side: its tables, the rows its
// writers store, the pinned-message limits and the emoticon table.
#include "Chat/Engine/chatmanager.h"
#include "Chat/Engine/sendtracker.h"
#include "Network/messagestate.h"
#include "support/queryvalue.h"
#include "support/directoryfixture.h"
#include "Data/Store/userdatabase.h"

#include <QImage>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTranslator>
#include <QtTest>

#include <memory>

namespace {

// Lets a test put a message on the wire without sending it.
class Engine : public ChatManager
{
public:
    using ChatManager::ChatManager;
    // Goes through the inherited sends() and records the id with an empty PendingSend, so the id
    // counts as waiting although nothing is transmitted. The repair test relies on this.
    void awaitAcknowledgement(const QString &msgId) { sends().track(msgId, PendingSend()); }
};

QStringList columns(const QString &table)
{
    QStringList names;
    QSqlQuery query(QStringLiteral("PRAGMA table_info(%1)").arg(table), UserDatabase::connection());
    while (query.next())
        names << query.value(1).toString() + QLatin1Char(' ') + query.value(2).toString().toUpper();
    return names;
}

// Returns the explicitly created indexes as "name(column)". Only the first column of an index is
// read, so a second one would go unnoticed here.
QStringList indexes(const QString &table)
{
    QStringList names;
    QSqlQuery query(QStringLiteral("PRAGMA index_list(%1)").arg(table), UserDatabase::connection());
    while (query.next()) {
        const QString name = query.value(1).toString();
        // SQLite creates these itself for primary key and unique constraints. Skipping them is why
        // tables with a text primary key expect an empty index list below.
        if (name.startsWith(QLatin1String("sqlite_autoindex")))
            continue;
        QSqlQuery info(QStringLiteral("PRAGMA index_info(%1)").arg(name), UserDatabase::connection());
        info.next();
        names << name + QLatin1Char('(') + info.value(2).toString() + QLatin1Char(')');
    }
    names.sort();
    return names;
}

// Cuts one column's definition out of the stored CREATE TABLE text, because table_info reports no
// collation. The cut runs from the first "column " to the next comma, or to the end of the
// statement for the last column. The column name must be spelled as in the schema.
QString collation(const QString &table, const QString &column)
{
    QSqlQuery query(UserDatabase::connection());
    query.prepare(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = ?"));
    query.addBindValue(table);
    if (!query.exec() || !query.next())
        return QString();
    const QString sql = query.value(0).toString();
    const int at = sql.indexOf(column + QLatin1Char(' '));
    const int end = sql.indexOf(QLatin1Char(','), at);
    return sql.mid(at, end < 0 ? -1 : end - at);
}

// A fixed start time keeps stored values and their order the same in each run. Tests that need an
// order add seconds to it.
const QDateTime base(QDate(2024, 3, 1), QTime(9, 0));

} // namespace

// Qt Test runs init() before and cleanup() after each test function and each data row, so every
// case starts with its own fixture and engine. A slot ending in _data only supplies the rows for
// the slot it is named after.
class TestChatManager : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void schema_data();
    void schema();
    void reopenKeepsRowsAndEmptiesTops();
    void repairLeavesBulkAndWaitingSends();
    void noSiteIdTouchesNothing();
    void writersStoreValuesAsGiven();
    void groupTopLimits_data();
    void groupTopLimits();
    void collectionKeepsExistingIdWithoutCase();
    void stateAndWithdrawal();
    void emoticonTable();
    void emoticonNamesFollowTranslation();

private:
    // Declared before m_chat so that it is destroyed after it: the engine is constructed from the
    // fixture's login and manager.
    std::unique_ptr<DirectoryFixture> m_fixture;
    std::unique_ptr<Engine> m_chat;
};

void TestChatManager::init()
{
    m_fixture.reset(new DirectoryFixture);
    m_chat.reset(new Engine(m_fixture->login, nullptr, *m_fixture->manager));
    // A failure here keeps the test function from running, so the tests can take an open database
    // for granted.
    QVERIFY(m_chat->openDatabase());
}

void TestChatManager::cleanup()
{
    // The engine goes first, while the login and manager it was built from still exist.
    m_chat.reset();
    m_fixture.reset();
}

// Each row holds a table name, its columns in declaration order and its named indexes. The order
// matters beyond this test, since writersStoreValuesAsGiven() reads vel_Msg by position.
void TestChatManager::schema_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("index");

    QTest::newRow("vel_Msg") << "vel_Msg"
        << QStringList{"User_ID varchar(50)", "Msg_ID uniqueidentifier", "Send_Time datetime",
                       "Msg_Content Image", "Msg_Subject varchar(50)", "Msg_Sender bool",
                       "Msg_State int", "Msg_Flag int", "Msg_Type int", "Receive_Id Image",
                       "Attachments Image", "DataPath Image", "PlatForm int"}
        << QStringList{"PK_vel_Msg_1(User_ID)", "PK_vel_Msg_2(Send_Time)", "PK_vel_Msg_3(Msg_ID)"};
    QTest::newRow("vel_Msg_Group") << "vel_Msg_Group"
        << QStringList{"Group_ID varchar(50)", "Group_Name varchar(50)", "Msg_ID uniqueidentifier",
                       "Send_Time datetime", "Msg_Content Image", "Msg_Subject varchar(50)",
                       "Msg_Sender bool", "Msg_State int", "Msg_Flag int", "Sender_ID varchar(50)",
                       "Sender_Name varchar(50)", "Msg_Type int", "PlatForm int"}
        << QStringList{"PK_vel_Msg_Group_1(Group_ID)", "PK_vel_Msg_Group_2(Send_Time)",
                       "PK_vel_Msg_Group_3(Msg_ID)"};
    QTest::newRow("vel_Msg_Bulk") << "vel_Msg_Bulk"
        << QStringList{"User_ID varchar(50)", "Msg_ID uniqueidentifier", "Send_Time datetime",
                       "Msg_Content Image", "Msg_Subject varchar(50)", "Msg_Sender bool",
                       "Msg_State int", "Msg_Flag int", "Receive_Id Image", "Attachments Image",
                       "DataPath Image", "Dropped_Files int"}
        << QStringList{};
    QTest::newRow("vel_Msg_App") << "vel_Msg_App"
        << QStringList{"User_ID varchar(50)", "Msg_ID uniqueidentifier", "Send_Time datetime",
                       "Msg_Content Image", "Msg_Subject varchar(50)", "Msg_State int",
                       "Receive_Id Image", "App_ID varchar(20)"}
        << QStringList{"PK_vel_Msg_App_1(Msg_ID)"};
    QTest::newRow("vel_Msg_Verify") << "vel_Msg_Verify"
        << QStringList{"User_ID varchar(50)", "User_Name varchar(50)", "Msg_ID uniqueidentifier",
                       "Send_Time datetime", "Msg_Content Image", "Msg_State int",
                       "Group_ID varchar(50)", "Type int", "Msg_Sender int"}
        << QStringList{};
    // The id column is spelled MSG_ID here and Msg_ID in the other tables. SQL ignores the
    // difference, but the list comparison does not.
    QTest::newRow("vel_Msg_Attach") << "vel_Msg_Attach"
        << QStringList{"File_Name varchar(255)", "File_Size bigint", "MSG_ID varchar(50)",
                       "Local_Path varchar(255)", "File_Source int"}
        << QStringList{};
    // Face_Guid is the primary key, yet no index is expected: the one SQLite builds for the key is
    // filtered out by indexes(). The same holds for vel_Msg_MultiDevice and vel_Collection_Msg.
    QTest::newRow("vel_User_Face") << "vel_User_Face"
        << QStringList{"Face_Guid varchar(50)", "Face_Id varchar(255)", "File_Path varchar(255)",
                       "Add_Time datetime"}
        << QStringList{};
    QTest::newRow("vel_Msg_MultiDevice") << "vel_Msg_MultiDevice"
        << QStringList{"Msg_ID varchar(50)", "PlatForm int", "Send_Time datetime", "Msg_Content Image",
                       "DataPath Image", "Msg_Sender bool", "Folder_Name Image"}
        << QStringList{};
    QTest::newRow("vel_Collection_Msg") << "vel_Collection_Msg"
        << QStringList{"Msg_ID varchar(50)", "Sender_ID varchar(50)", "Sender_Name varchar(50)",
                       "Source varchar(50)", "Create_Time datetime", "Msg_Flag int", "Msg_Type int",
                       "Msg_Content Image", "Save_path varchar(50)"}
        << QStringList{};
    QTest::newRow("vel_Group_Top") << "vel_Group_Top"
        << QStringList{"Group_ID varchar(50)", "Msg_ID uniqueidentifier", "Send_Time datetime",
                       "Msg_Content Image", "Type int"}
        << QStringList{};
}

void TestChatManager::schema()
{
    QFETCH(QString, table);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, index);

    // SQLite reports some declared types in upper case.
    for (QString &column : expected)
        column = column.section(QLatin1Char(' '), 0, 0) + QLatin1Char(' ') + column.section(QLatin1Char(' '), 1).toUpper();
    // Whole lists are compared, so a missing, extra or moved column fails. By now "User_ID
    // varchar(50)" has become "User_ID VARCHAR(50)" on both sides, with the name left alone.
    QCOMPARE(columns(table), expected);
    QCOMPARE(indexes(table), index);
}

// Opens the database a second time on the same engine. Message rows must survive this, while the
// pinned and mention rows in vel_Group_Top must be emptied.
void TestChatManager::reopenKeepsRowsAndEmptiesTops()
{
    // The keys and collations the schema promises.
    QVERIFY(collation(QStringLiteral("vel_User_Face"), QStringLiteral("Face_Guid"))
                .contains(QLatin1String("COLLATE NOCASE PRIMARY KEY")));
    QVERIFY(collation(QStringLiteral("vel_Msg_MultiDevice"), QStringLiteral("Msg_ID"))
                .contains(QLatin1String("COLLATE NOCASE PRIMARY KEY")));
    QVERIFY(collation(QStringLiteral("vel_Collection_Msg"), QStringLiteral("Msg_ID"))
                .contains(QLatin1String("COLLATE NOCASE PRIMARY KEY")));
    // This column only compares without case; unlike the three above, it is not checked for being
    // a key.
    QVERIFY(collation(QStringLiteral("vel_Msg_Attach"), QStringLiteral("File_Name"))
                .contains(QLatin1String("COLLATE NOCASE")));

    m_chat->addLog({"u1", "M1", base, "body", "hi", false, ChatManager::Unread, 0, "", "", 0, "", 0});
    m_chat->addGroupLog("g1", "G", "M2", base, "body", "hi", false, ChatManager::Unread, "u1", "U", 0, 0, 0);
    m_chat->addGroupTop("g1", "M2", "pinned", base, 1);
    // Proves that the row existed before the second open, so the later count of 0 can only come
    // from reopening.
    QCOMPARE(queryValue("SELECT COUNT(*) FROM vel_Group_Top").toInt(), 1);

    QVERIFY(m_chat->openDatabase());
    QCOMPARE(queryValue("SELECT COUNT(*) FROM vel_Msg").toInt(), 1);
    QCOMPARE(queryValue("SELECT COUNT(*) FROM vel_Msg_Group").toInt(), 1);
    QCOMPARE(queryValue("SELECT COUNT(*) FROM vel_Group_Top").toInt(), 0);
    // Creating or upgrading the tables again must not append columns: both message tables stay at
    // the 13 listed in schema_data().
    QCOMPARE(columns("vel_Msg").size(), 13);
    QCOMPARE(columns("vel_Msg_Group").size(), 13);
}

// Opening the database moves messages left in Sending (2) to state 3. Two kinds are exempt: ids
// still tracked as waiting for an acknowledgement, and all rows of vel_Msg_Bulk.
void TestChatManager::repairLeavesBulkAndWaitingSends()
{
    m_chat->addLog({"u1", "SENT", base, "b", "s", true, ChatManager::Sending, 0, "", "", 0, "", 0});
    m_chat->addLog({"u1", "WAIT", base, "b", "s", true, ChatManager::Sending, 0, "", "", 0, "", 0});
    // A control row: its state is Unread (1), not Sending, so the repair must pass it by.
    m_chat->addLog({"u1", "DONE", base, "b", "s", true, ChatManager::Unread, 0, "", "", 0, "", 0});
    m_chat->addGroupLog("g1", "G", "GSENT", base, "b", "s", true, ChatManager::Sending, "me", "Me", 0, 0, 0);
    m_chat->addGroupLog("g1", "G", "GWAIT", base, "b", "s", true, ChatManager::Sending, "me", "Me", 0, 0, 0);
    // Nothing tracks this id, so it stays at 2 only because the repair leaves the bulk table out.
    m_chat->addBulkLog("me", "BULK", base, "b", "s", true, ChatManager::Sending, "a;b", "", 0, "");

    // A relogin while two messages are still on the wire.
    m_chat->awaitAcknowledgement("WAIT");
    // Private and group ids go into the same tracker, so the repair of both tables has to consult
    // it.
    m_chat->awaitAcknowledgement("GWAIT");
    QVERIFY(m_chat->openDatabase());

    // A table name cannot be bound as an SQL parameter, so it is formatted into the text, while
    // the id is bound.
    auto state = [](const QString &table, const QString &id) {
        return queryValue(QStringLiteral("SELECT Msg_State FROM %1 WHERE Msg_ID = ?").arg(table), {id}).toInt();
    };
    QCOMPARE(state("vel_Msg", "SENT"), 3);
    QCOMPARE(state("vel_Msg", "WAIT"), 2);
    QCOMPARE(state("vel_Msg", "DONE"), 1);
    QCOMPARE(state("vel_Msg_Group", "GSENT"), 3);
    QCOMPARE(state("vel_Msg_Group", "GWAIT"), 2);
    QCOMPARE(state("vel_Msg_Bulk", "BULK"), 2);
}

// Without a site id openDatabase() must return false before it clears the pins or repairs any
// state. The rows are written first, while the database opened by init() is in use.
void TestChatManager::noSiteIdTouchesNothing()
{
    m_chat->addGroupTop("g1", "M1", "pinned", base, 1);
    m_chat->addLog({"u1", "SENT", base, "b", "s", true, ChatManager::Sending, 0, "", "", 0, "", 0});
    // The engine already exists, so this works only because it sees changes made to the fixture's
    // login after construction.
    m_fixture->login.siteId.clear();

    QVERIFY(!m_chat->openDatabase());
    // Had the open gone ahead, this count would be 0 and the state below would be 3.
    QCOMPARE(queryValue("SELECT COUNT(*) FROM vel_Group_Top").toInt(), 1);
    QCOMPARE(queryValue("SELECT Msg_State FROM vel_Msg").toInt(), 2);
}

void TestChatManager::writersStoreValuesAsGiven()
{
    // The 42 milliseconds check the padding: they must be stored as ".042", not ".42".
    const QDateTime time(QDate(2024, 3, 1), QTime(9, 5, 7, 42));
    // The quotes and the angle brackets must reach the table unescaped and unaltered, which also
    // shows that a quote does not break the statement.
    m_chat->addLog({"u1", "M1", time, "it's <b>", "don't", true, ChatManager::Sending, 5, "r", "a",
                    MessageFlag::MustSign, "path", 1});
    QSqlQuery row(QStringLiteral("SELECT * FROM vel_Msg"), UserDatabase::connection());
    QVERIFY(row.next());
    // Follows the column order of the table, not the argument order: MustSign is passed after the
    // type 5 but stored before it. The sender flag is stored as the text "true", and Sending as 2.
    const QVariantList expected{"u1", "M1", "2024-03-01 09:05:07.042", "it's <b>", "don't", "true",
                                2, int(MessageFlag::MustSign), 5, "r", "a", "path", 1};
    // The list mixes text and integers, so both sides are compared as strings.
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(row.value(i).toString(), expected.at(i).toString());

    m_chat->addGroupLog("g1", "Team", "M2", time, "c", "s", false, ChatManager::ReadElsewhere, "u2",
                        "Anna", MessageFlag::Pinned, 0, 1);
    // In SQL, joining with || gives NULL as soon as one part is NULL, so this comparison also
    // proves that none of the four columns was left unset.
    QCOMPARE(queryRows("SELECT Msg_Sender || '|' || Msg_State || '|' || Sender_Name || '|' || PlatForm "
                  "FROM vel_Msg_Group"),
             QStringList{"false|4|Anna|1"});

    // The size lies above 4294967295, so it would be cut if it passed through 32 bits. The last
    // argument is stored inverted: true gives File_Source 0 and false gives 1.
    m_chat->addFileLog("a.txt", 5000000000ULL, "M3", "/tmp/a.txt", true);
    m_chat->addFileLog("b.txt", 1, "M4", "/tmp/b.txt", false);
    QCOMPARE(queryRows("SELECT File_Name || '|' || File_Size || '|' || File_Source FROM vel_Msg_Attach"),
             (QStringList{"a.txt|5000000000|0", "b.txt|1|1"}));

    // A second emoticon or device copy of a key that exists is refused.
    m_chat->addFaceLog("GUID", "1", "/p/a.png", time);
    // "guid" equals "GUID" under the NOCASE key, so the insert is refused and Face_Id stays "1"
    // instead of being replaced by "2".
    m_chat->addFaceLog("guid", "2", "/p/b.png", time);
    QCOMPARE(queryRows("SELECT Face_Id FROM vel_User_Face"), QStringList{"1"});
    m_chat->addMultiDeviceLog("D1", 0, time, "c", "", false, "");
    m_chat->addMultiDeviceLog("d1", 1, time, "c2", "", true, "");
    // The first copy survives whole: content "c" followed by the sender text "false". An overwrite
    // would give "c2true".
    QCOMPARE(queryRows("SELECT Msg_Content || Msg_Sender FROM vel_Msg_MultiDevice"), QStringList{"cfalse"});
}

// Type 1 is a pin and type 0 a mention. A group keeps at most five rows and one pin, and the rows
// below cover how the two limits meet.
void TestChatManager::groupTopLimits_data()
{
    QTest::addColumn<QStringList>("existing"); // id:type, oldest first
    QTest::addColumn<QString>("added");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("pinned");

    // Two rows leave for one that arrives: A as the oldest of five, and B because F takes over as
    // the pin. Four remain.
    QTest::newRow("full, new pin drops the oldest and the old pin")
        << QStringList{"A:0", "B:1", "C:0", "D:0", "E:0"} << "F:1" << QStringList{"C", "D", "E", "F"} << "F";
    // The fifth row still fits, so nothing is dropped.
    QTest::newRow("four, mention") << QStringList{"A:0", "B:1", "C:0", "D:0"} << "E:0"
                                   << QStringList{"A", "B", "C", "D", "E"} << "B";
    // A mention only pushes out the oldest row, A. The pin B stays because no new pin replaces it.
    QTest::newRow("full, mention") << QStringList{"A:0", "B:1", "C:0", "D:0", "E:0"} << "F:0"
                                   << QStringList{"B", "C", "D", "E", "F"} << "B";
    // A is both the oldest row and the old pin, so a single removal meets both limits and five
    // rows remain.
    QTest::newRow("oldest was the pin") << QStringList{"A:1", "B:0", "C:0", "D:0", "E:0"} << "F:1"
                                        << QStringList{"B", "C", "D", "E", "F"} << "F";
    // The old pin goes even though the group is far from full.
    QTest::newRow("pin replaces pin") << QStringList{"A:1", "B:0"} << "C:1" << QStringList{"B", "C"} << "C";
}

void TestChatManager::groupTopLimits()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, added);
    QFETCH(QStringList, expected);
    QFETCH(QString, pinned);

    // One counter serves both groups, so each row is a minute later than the one before. With five
    // existing rows A to E take minutes 0 to 4, X takes 5 and the added row 6, which leaves no
    // ties for "oldest".
    int minute = 0;
    auto add = [&](const QString &group, const QString &entry) {
        const QStringList parts = entry.split(QLatin1Char(':'));
        m_chat->addGroupTop(group, parts.at(0), "c", base.addSecs(60 * minute++), parts.at(1).toInt());
    };
    for (const QString &entry : existing)
        add("g1", entry);
    // Another group's rows are never pruned.
    add("g2", "X:1");
    add("g1", added);

    QCOMPARE(queryRows("SELECT Msg_ID FROM vel_Group_Top WHERE Group_ID = 'g1' ORDER BY Send_Time"), expected);
    // Comparing with a one-element list also checks that no second pin is left over.
    QCOMPARE(queryRows("SELECT Msg_ID FROM vel_Group_Top WHERE Group_ID = 'g1' AND Type = 1"), QStringList{pinned});
    QCOMPARE(queryRows("SELECT Msg_ID FROM vel_Group_Top WHERE Group_ID = 'g2'"), QStringList{"X"});
}

// The message id is a NOCASE primary key, so "ABC-1" counts as the existing "abc-1". The first row
// is kept and the later one dropped without overwriting it, while "abc-2" is stored as usual.
void TestChatManager::collectionKeepsExistingIdWithoutCase()
{
    m_chat->addCollectionMsgLog("abc-1", "u1", "U", "src", base, 0, 0, "first", "");
    m_chat->addCollectionMsgLog("ABC-1", "u2", "V", "src", base, 0, 0, "second", "");
    m_chat->addCollectionMsgLog("abc-2", "u2", "V", "src", base, 0, 0, "third", "/tmp/x");
    QCOMPARE(queryRows("SELECT Msg_Content FROM vel_Collection_Msg ORDER BY Msg_ID"),
             (QStringList{"first", "third"}));
}

// Follows a private and then a group message through a state change and a withdrawal. Withdrawing
// keeps the row but empties its id, sets the state to -1 and puts the notice in place of the
// content.
void TestChatManager::stateAndWithdrawal()
{
    m_chat->addLog({"u1", "M1", base, "b", "s", true, ChatManager::Unread, 0, "", "", 0, "", 0});
    m_chat->sqlUpdateState("m1", ChatManager::Read); // ids compare exactly
    QCOMPARE(queryValue("SELECT Msg_State FROM vel_Msg").toInt(), 1);
    m_chat->sqlUpdateState("M1", ChatManager::Read);
    QCOMPARE(queryValue("SELECT Msg_State FROM vel_Msg").toInt(), 0);

    m_chat->sqlWidthDrawState("M1", "You withdrew a message.");
    // The leading "|" shows an id that is empty, not NULL, since a NULL would have turned the
    // whole joined value into NULL.
    QCOMPARE(queryRows("SELECT Msg_ID || '|' || Msg_State || '|' || Msg_Content || '|' || Msg_Subject FROM vel_Msg"),
             QStringList{"|-1|You withdrew a message.|You withdrew a message."});
    // The emptied id no longer matches "M1", so a late state change finds no row and cannot undo
    // the withdrawal.
    m_chat->sqlUpdateState("M1", ChatManager::Read); // gone for good
    QCOMPARE(queryValue("SELECT Msg_State FROM vel_Msg").toInt(), -1);

    m_chat->addGroupLog("g1", "G", "P1", base, "b", "s", false, ChatManager::Unread, "u1", "U", MessageFlag::Pinned, 0, 0);
    m_chat->addGroupTop("g1", "P1", "s", base, 1);
    // A mention in the same group, which neither displaces the pin P1 nor may disappear along with
    // it.
    m_chat->addGroupTop("g1", "P2", "u1", base.addSecs(1), 0);
    m_chat->sqlUpdateGroupState("P1", ChatManager::ReadElsewhere);
    QCOMPARE(queryValue("SELECT Msg_State FROM vel_Msg_Group").toInt(), 4);
    m_chat->sqlWithDrawGroupState("P1", "Anna withdrew a message.");
    QCOMPARE(queryRows("SELECT Msg_ID || '|' || Msg_State || '|' || Msg_Content FROM vel_Msg_Group"),
             QStringList{"|-1|Anna withdrew a message."});
    // Withdrawing a group message also removes its row from vel_Group_Top, matched by id, so P2 is
    // left.
    QCOMPARE(queryRows("SELECT Msg_ID FROM vel_Group_Top"), QStringList{"P2"});
}

void TestChatManager::emoticonTable()
{
    const EmoticonMap &map = m_chat->m_emoticonMap;
    // The pictures are numbered from 0, so 58 entries end at 57.png, as checked for "/:yy".
    QCOMPARE(map.size(), 58);
    QCOMPARE(map.value("/:wx").first, QStringLiteral(":/images/Chat/0.png"));
    QCOMPARE(map.value("/:ok").first, QStringLiteral(":/images/Chat/55.png"));
    QCOMPARE(map.value("/:yy").first, QStringLiteral(":/images/Chat/57.png"));
    // With no translator installed the display name falls back to the key itself.
    QCOMPARE(map.value("/:kf").second, QStringLiteral("/:kf"));
    // An unknown key gives a pair of empty strings, not an error.
    QCOMPARE(map.value("/:nope"), (QPair<QString, QString>()));

    // Scanning text takes the first key the rest begins with: no key may
    // hide another, and every picture must exist.
    const QStringList keys = map.keys();
    // If both "/:a" and "/:ab" were keys, a text with "/:ab" could stop at "/:a" and leave the "b"
    // behind. Every pair is tested in both directions, and a key is skipped against itself because
    // it is its own prefix.
    for (const QString &key : keys) {
        QVERIFY(key.startsWith(QLatin1String("/:")));
        for (const QString &other : keys)
            QVERIFY2(key == other || !other.startsWith(key), qPrintable(key + " prefixes " + other));
        // QImage is null when the resource is absent and also when it cannot be decoded, so both
        // cases are caught.
        QVERIFY2(!QImage(map.value(key).first).isNull(), qPrintable(map.value(key).first));
    }
}

// Display names must follow the installed translator in both directions, without a new engine
// being created.
void TestChatManager::emoticonNamesFollowTranslation()
{
    QTranslator translator;
    // The translation is loaded from the Qt resources, so it has to be linked into the test
    // binary.
    QVERIFY(translator.load(QStringLiteral(":/Velmor5.qm")));
    QCoreApplication::installTranslator(&translator);
    const EmoticonMap &map = m_chat->m_emoticonMap;
    QCOMPARE(map.value("/:kf").second, QStringLiteral("咖啡"));
    QCOMPARE(map.value("/:wx").second, QStringLiteral("微笑"));
    QCOMPARE(map.value("/:ok").second, QStringLiteral("OK"));
    // A name equal to its key is the untranslated fallback, so this loop finds entries the
    // translation lacks and prints their keys.
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        QVERIFY2(it.value().second != it.key() || it.key() == QLatin1String("/:ok"), qPrintable(it.key()));
    QCoreApplication::removeTranslator(&translator);
    // Read through the same reference as before, so the names must revert in the existing map once
    // the translator is gone.
    QCOMPARE(map.value("/:kf").second, QStringLiteral("/:kf"));
}

// Starts a QCoreApplication without a GUI, which is enough for the database, QImage and
// translators used here. The moc include after it is needed because the Q_OBJECT class is declared
// in a source file.
QTEST_GUILESS_MAIN(TestChatManager)
#include "tst_chatmanager.moc"
