// The message tables on their own: the repair at a login, a message's life
// from sending to acknowledged or withdrawn, and rows filled in later.
#include "Data/Store/messagestore.h"
#include "Data/Store/storedtime.h"
#include "Data/Store/schema.h"
#include "Data/Store/userdatabase.h"
#include "Network/fieldbounds.h"
#include "support/statementcount.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

namespace {

// Runs one statement on the open user database and gives the first column of its first row. Values
// bind by position, in the order of the question marks. A statement that fails and one that finds
// no row both give an invalid QVariant, which converts to 0 or to an empty string.
QVariant value(const QString &statement, const QVariantList &values = {})
{
    QSqlQuery query(UserDatabase::connection());
    query.prepare(statement);
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    if (!query.exec() || !query.next())
        return QVariant();
    return query.value(0);
}

// The table name goes in as text because SQL cannot bind an identifier; the message id is bound.
int state(const QString &table, const QString &msgId)
{
    const QVariant found = value(QStringLiteral("SELECT Msg_State FROM %1 WHERE Msg_ID = ?").arg(table), {msgId});
    // A missing row must not read as state 0, which is what an invalid QVariant converts to, so it
    // gets a number of its own.
    return found.isValid() ? found.toInt() : -100;
}

// A fixed time, so that offsets such as base.addSecs(60) and the times read back compare exactly
// on every run.
const QDateTime base(QDate(2024, 3, 1), QTime(9, 0));

// The most SQLite held at once while it lives, beyond what it held before:
// a value it loads whole shows here at its full size.
class SqliteHeld
{
public:
    // The last argument resets SQLite's high-water mark to what is in use now, so most() starts
    // from zero. The mark is one for the whole process: a second object resets it for the first,
    // so two must not measure at the same time.
    SqliteHeld()
    {
        sqlite3_int64 highwater = 0;
        sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &m_before, &highwater, 1);
    }
    qint64 most() const
    {
        sqlite3_int64 current = 0;
        sqlite3_int64 highwater = 0;
        // Read without a reset, so most() can be called again for the failure text and still give
        // the peak.
        sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &current, &highwater, 0);
        return highwater - m_before;
    }

private:
    sqlite3_int64 m_before = 0;
};

// A body as an older version kept it, whole, far past what one is cut to.
QString olderBody(int chars)
{
    // The markup adds 24 characters, 11 before the text and 13 after, so the whole body is chars +
    // 24 long.
    return QStringLiteral("<VMF><Text>") + QString(chars, QLatin1Char('w')) + QStringLiteral("</Text></VMF>");
}

// Turns the data column "group" into the kind that selects the person or the group table, so one
// test body can run against both.
Conversation::Kind kindOf(bool group)
{
    return group ? Conversation::Group : Conversation::Person;
}

} // namespace

// Qt Test calls init() before and cleanup() after every case and every data row. The one
// MessageStore lives through them all while the database under it is replaced each time, so no
// case may count on rows left by another.
class TestMessageStore : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void openFailsOnlyUnawaitedSends();
    void acknowledgement_data();
    void acknowledgement();
    void withdrawal_data();
    void withdrawal();
    void noticedRowGetsItsBody();
    void receivedAloneOrInChunks_data();
    void receivedAloneOrInChunks();
    void nullTextsAreFoundAgain();
    void historyPages_data();
    void historyPages();
    void historyPageReadsItsIndex_data();
    void historyPageReadsItsIndex();
    void olderBodyReadInPart_data();
    void olderBodyReadInPart();
    void rewriteKeepsToItsMessage_data();
    void rewriteKeepsToItsMessage();
    void noticeRowIsNoMessageBody();

private:
    // Holds the database files of all cases and deletes them when the test object goes.
    QTemporaryDir m_dir;
    MessageStore m_store;
};

void TestMessageStore::init()
{
    // Registered under the name UserDatabase uses, since value() reaches the database through
    // UserDatabase::connection() and not through this handle.
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), UserDatabase::connectionName());
    // A file of its own for every case and data row.
    static int cases = 0;
    database.setDatabaseName(m_dir.filePath(QStringLiteral("%1.db").arg(++cases)));
    QVERIFY(database.open());
    // As a file an older version made may keep its text.
    if (QByteArray(QTest::currentDataTag()).startsWith("UTF-16"))
        QVERIFY(QSqlQuery(database).exec(QStringLiteral("PRAGMA encoding = 'UTF-16le'")));
    // Creates the tables. SQLite fixes a file's text encoding once the file has content, so the
    // encoding has to be chosen before this step.
    QVERIFY(Schema::userDatabase().upgrade(database));
    // The tables are still empty here, so the repair of unfinished sends finds nothing to change.
    m_store.open({});
}

void TestMessageStore::cleanup()
{
    {
        // The handle lives in a block of its own: Qt wants no QSqlDatabase object left on a
        // connection when removeDatabase() is called, and warns that it is still in use otherwise.
        QSqlDatabase database = UserDatabase::connection();
        database.close();
    }
    QSqlDatabase::removeDatabase(UserDatabase::connectionName());
}

// Rows in state Sending at a login are left over from an earlier run. Those whose ids are passed
// to open() may still be answered and keep their state; the others turn to Failed. Both opens here
// work on the same rows.
void TestMessageStore::openFailsOnlyUnawaitedSends()
{
    // The record starts with the conversation's id and the message's id; the state is the seventh
    // field and the message type the eighth.
    m_store.personMessages().addLog({"u1", "SENT", base, "b", "s", true, MessageState::Sending, 0, "", "", 0, "", 0});
    m_store.personMessages().addLog({"u1", "WAIT", base, "b", "s", true, MessageState::Sending, 0, "", "", 0, "", 0});
    m_store.personMessages().addLog({"u1", "READ", base, "b", "s", false, MessageState::Read, 0, "", "", 0, "", 0});
    m_store.groupMessages().addGroupLog("g1", "G", "GSENT", base, "b", "s", true, MessageState::Sending, "me", "Me", 0,
                                        0, 0);
    m_store.groupMessages().addGroupLog("g1", "G", "GWAIT", base, "b", "s", true, MessageState::Sending, "me", "Me", 0,
                                        0, 0);
    // Not named among the awaited ids below, yet expected to stay at Sending: the repair covers
    // the person and group tables and leaves the bulk table alone.
    m_store.bulkMessages().addBulkLog("me", "BULK", base, "b", "s", true, MessageState::Sending, "a;b", "", 0, "");

    // One list serves both kinds: WAIT is a one-to-one message and GWAIT a group message.
    m_store.open({"WAIT", "GWAIT"});

    QCOMPARE(state("vel_Msg", "SENT"), int(MessageState::Failed));
    QCOMPARE(state("vel_Msg", "WAIT"), int(MessageState::Sending));
    QCOMPARE(state("vel_Msg", "READ"), int(MessageState::Read));
    QCOMPARE(state("vel_Msg_Group", "GSENT"), int(MessageState::Failed));
    QCOMPARE(state("vel_Msg_Group", "GWAIT"), int(MessageState::Sending));
    QCOMPARE(state("vel_Msg_Bulk", "BULK"), int(MessageState::Sending));

    // Without awaited sends every unfinished one fails.
    m_store.open({});
    QCOMPARE(state("vel_Msg", "WAIT"), int(MessageState::Failed));
    QCOMPARE(state("vel_Msg_Group", "GWAIT"), int(MessageState::Failed));
}

void TestMessageStore::acknowledgement_data()
{
    QTest::addColumn<bool>("group");
    QTest::addColumn<bool>("withTime");
    QTest::newRow("person, server time") << false << true;
    QTest::newRow("person, no time") << false << false;
    QTest::newRow("group, server time") << true << true;
    QTest::newRow("group, no time") << true << false;
}

// Follows a sent message until its acknowledgement: findSent() gives its conversation and stored
// time, then acknowledge() sets the state and, when the server named a time, the send time as
// well.
void TestMessageStore::acknowledgement()
{
    QFETCH(bool, group);
    QFETCH(bool, withTime);
    const QString table = group ? "vel_Msg_Group" : "vel_Msg";
    if (group)
        m_store.groupMessages().addGroupLog("g1", "G", "M1", base, "b", "s", true, MessageState::Sending, "me", "Me", 0,
                                            0, 0);
    else
        m_store.personMessages().addLog({"u1", "M1", base, "b", "s", true, MessageState::Sending, 0, "", "", 0, "", 0});

    QString chatId;
    QString storedTime;
    ConversationTable &messages = m_store.conversation(kindOf(group));
    // The time comes back as the stored text, so it goes through StoredTime::parse() before it is
    // compared.
    QVERIFY(messages.findSent("M1", &chatId, &storedTime));
    QCOMPARE(chatId, group ? QStringLiteral("g1") : QStringLiteral("u1"));
    QCOMPARE(StoredTime::parse(storedTime), base);
    QVERIFY(!messages.findSent("other", &chatId, &storedTime));
    // The other kind's table does not answer for it.
    QVERIFY(!m_store.conversation(kindOf(!group)).findSent("M1", &chatId, &storedTime));

    // Three seconds off the local time, so a replaced stamp can be told from a kept one.
    const QDateTime server = base.addSecs(3);
    // A null QDateTime means the server gave no time: the state still changes, and Send_Time keeps
    // the time of sending.
    messages.acknowledge("M1", MessageState::Unread, withTime ? server : QDateTime());
    QCOMPARE(state(table, "M1"), int(MessageState::Unread));
    const QString stamp = value(QStringLiteral("SELECT Send_Time FROM %1 WHERE Msg_ID = 'M1'").arg(table)).toString();
    QCOMPARE(StoredTime::parse(stamp), withTime ? server : base);
}

void TestMessageStore::withdrawal_data()
{
    QTest::addColumn<bool>("group");
    QTest::newRow("person") << false;
    QTest::newRow("group") << true;
}

// Withdrawing replaces the body and the subject with a notice, empties the message id and sets the
// state, so the row keeps its place in the conversation while the old text is gone.
void TestMessageStore::withdrawal()
{
    QFETCH(bool, group);
    const QString table = group ? "vel_Msg_Group" : "vel_Msg";
    if (group) {
        m_store.groupMessages().addGroupLog("g1", "G", "M1", base, "secret", "s", false, MessageState::Read, "u", "U",
                                            0, 0, 0);
        // A group's pinned entry carries its own copy of the text, so it has to go along with the
        // message.
        m_store.tops().addGroupTop("g1", "M1", "secret", base, 1);
    } else {
        m_store.personMessages().addLog(
            {"u1", "M1", base, "secret", "s", false, MessageState::Read, 0, "", "", 0, "", 0});
    }
    // A bystander in the person table for both data rows: it shows that neither kind of withdrawal
    // touches another message.
    m_store.personMessages().addLog({"u1", "KEEP", base, "kept", "s", false, MessageState::Read, 0, "", "", 0, "", 0});

    m_store.withdraw("M1", "withdrawn", kindOf(group));

    // Nothing is found under the old id any more; the next check finds the row by its empty id and
    // the notice text.
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Msg_ID = 'M1'").arg(table)).toInt(), 0);
    QCOMPARE(value(QStringLiteral("SELECT Msg_State FROM %1 WHERE Msg_Content = 'withdrawn' "
                                  "AND Msg_Subject = 'withdrawn' AND Msg_ID = ''").arg(table))
                 .toInt(),
             int(MessageState::Withdrawn));
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Msg_Content = 'secret'").arg(table)).toInt(), 0);
    // Only the group row of the data put an entry here; for a person the table was empty from the
    // start.
    QCOMPARE(value("SELECT COUNT(*) FROM vel_Group_Top").toInt(), 0);
    QCOMPARE(state("vel_Msg", "KEEP"), int(MessageState::Read));
}

// A row that is read but has no body waits for its text. noticedRowOwner() names the user such a
// row is stored under, and fillNoticedRow() adds the body and corrects whose message it is.
void TestMessageStore::noticedRowGetsItsBody()
{
    // Stored from notices that said "read", still without their bodies.
    m_store.personMessages().addLog({"peer", "IN", base, "", "s", false, MessageState::Read, 0, "", "", 0, "p", 0});
    m_store.personMessages().addLog({"me", "OWN", base, "", "s", false, MessageState::Read, 0, "", "", 0, "p", 0});
    m_store.personMessages().addLog(
        {"peer", "UNREAD", base, "", "s", false, MessageState::Unread, 0, "", "", 0, "p", 0});

    QCOMPARE(m_store.personMessages().noticedRowOwner("IN"), QStringLiteral("peer"));
    QCOMPARE(m_store.personMessages().noticedRowOwner("OWN"), QStringLiteral("me"));
    // The answer is a null string both for an unread row, even one with an empty body, and for an
    // id that is not stored.
    QVERIFY(m_store.personMessages().noticedRowOwner("UNREAD").isNull());
    QVERIFY(m_store.personMessages().noticedRowOwner("NONE").isNull());

    // With false the message came from the other side: the row stays under "peer" and the last
    // argument is not used.
    m_store.personMessages().fillNoticedRow("IN", "body 1", false, "ignored");
    // With true the message is the user's own: the row was filed under "me" and moves to the
    // conversation with "friend".
    m_store.personMessages().fillNoticedRow("OWN", "body 2", true, "friend");
    // The columns are joined because value() returns just one. A NULL in any of them would make
    // the whole result NULL and fail the comparison.
    QCOMPARE(value("SELECT User_ID || '|' || Msg_Content || '|' || Msg_Sender FROM vel_Msg WHERE Msg_ID = 'IN'")
                 .toString(),
             QStringLiteral("peer|body 1|false"));
    QCOMPARE(value("SELECT User_ID || '|' || Msg_Content || '|' || Msg_Sender FROM vel_Msg WHERE Msg_ID = 'OWN'")
                 .toString(),
             QStringLiteral("friend|body 2|true"));
}

// A message looked up by itself (a notice) and among many (a store pass,
// its ids a chunk to a statement) is found alike, among more than a chunk.
void TestMessageStore::receivedAloneOrInChunks_data()
{
    QTest::addColumn<QString>("msgId");
    QTest::addColumn<int>("msgType");
    QTest::addColumn<int>("expected");
    using R = MessageStore::Received;
    QTest::newRow("absent") << "NONE" << 0 << int(R::Absent);
    // Placeholder takes both a read state and an empty body; the next row, unread with an empty
    // body, counts as stored.
    QTest::newRow("read, no body yet") << "PLACE" << 0 << int(R::Placeholder);
    QTest::newRow("unread, no body") << "EMPTY" << 0 << int(R::Stored);
    QTest::newRow("with body") << "BODY" << 0 << int(R::Stored);
    // Two rows share this id, one with a body and one without; the one with a body decides.
    QTest::newRow("noticed row and stored row") << "TWICE" << 0 << int(R::Stored);
    // Stored as MULTI-A and asked for as MULTI-a: ids from other devices match whatever their
    // case, while ids in the person table must match exactly, as the next row shows.
    QTest::newRow("other device, case differs") << "MULTI-a" << 0 << int(R::Stored);
    QTest::newRow("id differs in case only") << "body" << 0 << int(R::Absent);
    // The message type picks the table. A bulk row without a body is a placeholder even though it
    // is unread, unlike a one-to-one row.
    QTest::newRow("bulk, no body yet") << "BULK" << int(MessageKind::Bulk) << int(R::Placeholder);
    QTest::newRow("bulk id, asked as chat") << "BULK" << 0 << int(R::Absent);
}

void TestMessageStore::receivedAloneOrInChunks()
{
    QFETCH(QString, msgId);
    QFETCH(int, msgType);
    QFETCH(int, expected);
    PersonMessageStore &persons = m_store.personMessages();
    persons.addLog({"peer", "PLACE", base, "", "s", false, MessageState::Read, 0, "", "", 0, "p", 0});
    persons.addLog({"peer", "EMPTY", base, "", "s", false, MessageState::Unread, 0, "", "", 0, "p", 0});
    persons.addLog({"peer", "BODY", base, "<VMF/>", "s", false, MessageState::Read, 0, "", "", 0, "p", 0});
    persons.addLog({"peer", "TWICE", base, "", "s", false, MessageState::Read, 0, "", "", 0, "p", 0});
    persons.addLog({"peer", "TWICE", base, "<VMF/>", "s", false, MessageState::Read, 0, "", "", 0, "p", 0});
    m_store.multiDevice().addMultiDeviceLog("MULTI-A", 0, base, "<VMF/>", "", false, "");
    m_store.bulkMessages().addBulkLog("peer", "BULK", base, QString(), "s", false, MessageState::Unread, "", "", 0, "");

    QCOMPARE(int(m_store.received(msgId, msgType)), expected);
    QList<QPair<QString, int>> many;
    // With the id under test this makes two full chunks and 18 more, so the lookup cannot be done
    // in one or two statements of LookupChunk ids.
    for (int i = 0; i < 2 * TableStatements::LookupChunk + 17; ++i)
        many.append({QStringLiteral("OTHER%1").arg(i), 0});
    // Placed beyond the first chunk's worth of ids, so an answer kept from the first statement
    // alone would miss it.
    many.insert(TableStatements::LookupChunk + 3, {msgId, msgType});
    const QHash<QString, MessageStore::Received> found = m_store.received(many);
    // Every id asked for has an entry of its own, absent ones too. Without this check, value() on
    // a missing key would quietly hand back a default.
    QCOMPARE(found.size(), many.size());
    QCOMPARE(int(found.value(msgId)), expected);
    QCOMPARE(int(found.value(QStringLiteral("OTHER0"))), int(MessageStore::Received::Absent));
}

// Qt binds a null QString as SQL NULL, and NULL equals nothing in a WHERE clause. Null texts must
// therefore be stored as empty ones, or later lookups with an empty string would not find the row.
void TestMessageStore::nullTextsAreFoundAgain()
{
    m_store.personMessages().addLog({QString(), "M1", base, QString(), QString(), true, MessageState::Sending, 0,
                                     QString(), QString(), 0, QString(), 0});
    // The size is above 4294967295, the most 32 bits can hold, so a narrower type anywhere on the
    // way would change it.
    m_store.attachments().addFileLog("a.txt", 5000000000ULL, "M1", QString(), true);
    m_store.personMessages().updateState("M1", MessageState::Failed);
    QCOMPARE(value("SELECT COUNT(*) FROM vel_Msg WHERE User_ID = ? AND Msg_Content = ?", {"", ""}).toInt(), 1);
    QCOMPARE(state("vel_Msg", "M1"), int(MessageState::Failed));
    QCOMPARE(value("SELECT File_Size FROM vel_Msg_Attach WHERE MSG_ID = 'M1'").toLongLong(), 5000000000LL);
    // A file without a local path is no file to forward.
    QVERIFY(m_store.attachments().attachmentPath("M1").isEmpty());
    // The same file logged again, now with a path: the earlier log without one does not hide it.
    m_store.attachments().addFileLog("a.txt", 1, "M1", "/tmp/a.txt", true);
    QCOMPARE(m_store.attachments().attachmentPath("M1"), QStringLiteral("/tmp/a.txt"));
}

void TestMessageStore::historyPages_data()
{
    QTest::addColumn<bool>("group");
    QTest::newRow("person") << false;
    QTest::newRow("group") << true;
}

// Pages run from newest to oldest, and each starts after the last row of the one before, named by
// its time and its tie. With a limit of 2 they come as ED, CB, A and then an empty one.
void TestMessageStore::historyPages()
{
    QFETCH(bool, group);
    // Three rows share a send time across the page boundary; another
    // conversation's row is never read.
    const QList<QPair<QString, int>> rows{{"A", 0}, {"B", 60}, {"C", 60}, {"D", 60}, {"E", 120}};
    for (const auto &row : rows) {
        if (group)
            m_store.groupMessages().addGroupLog("g1", "G", row.first, base.addSecs(row.second), row.first, "s", false,
                                                MessageState::Read, "u", "U", 0, 0, 0);
        else
            m_store.personMessages().addLog({"u1", row.first, base.addSecs(row.second), row.first, "s", false,
                                             MessageState::Read, 0, "", "", 0, "", 0});
    }
    if (group)
        m_store.groupMessages().addGroupLog("g2", "G", "X", base, "X", "s", false, MessageState::Read, "u", "U", 0, 0,
                                            0);
    else
        m_store.personMessages().addLog({"u2", "X", base, "X", "s", false, MessageState::Read, 0, "", "", 0, "", 0});
    const QString chatId = group ? "g1" : "u1";

    ConversationTable &messages = m_store.conversation(kindOf(group));
    QStringList read;
    MessageStore::HistoryWindow window;
    window.limit = 2;
    // Four passes are enough; the bound ends the loop if a page were ever to repeat itself.
    for (int page = 0; page < 5; ++page) {
        const QList<MessageRecord> found = messages.history(chatId, window);
        if (found.isEmpty())
            break;
        QVERIFY(found.size() <= 2);
        for (const MessageRecord &row : found)
            read.append(row.msgId);
        // The time alone would not do: D ends the first page at 60 seconds, and C and B have the
        // same time. Asking for earlier times would skip them, and asking for the same time would
        // bring D back.
        window.before = true;
        window.beforeTime = found.last().sendTime;
        window.beforeTie = found.last().tie;
    }
    QCOMPARE(read.join(""), QStringLiteral("EDCBA"));

    // Everything since a time, however many rows.
    MessageStore::HistoryWindow since;
    // The start time itself is included, so B, C and D at 60 seconds count along with E, which
    // makes 4.
    since.since = base.addSecs(60);
    QCOMPARE(messages.history(chatId, since).size(), 4);

    MessageRecord position;
    // A single message gives a position to page from as well. The window still has "before" set
    // from the loop.
    QVERIFY(messages.record(chatId, "C", &position));
    window.beforeTime = position.sendTime;
    window.beforeTie = position.tie;
    // A limit of 0 means no limit, so everything older than C comes at once: B by its tie, A by
    // its time.
    window.limit = 0;
    read.clear();
    for (const MessageRecord &row : messages.history(chatId, window))
        read.append(row.msgId);
    QCOMPARE(read.join(""), QStringLiteral("BA"));
    // The message id alone is not enough: C exists, but not in the conversation asked for.
    QVERIFY(!messages.record("g2", "C", &position));
}

void TestMessageStore::historyPageReadsItsIndex_data()
{
    QTest::addColumn<bool>("group");
    QTest::addColumn<bool>("before");
    QTest::addColumn<bool>("since");
    QTest::addColumn<QString>("index");
    QTest::newRow("person, newest page") << false << false << false << "PK_vel_Msg_1";
    QTest::newRow("person, older page") << false << true << false << "PK_vel_Msg_1";
    QTest::newRow("person, since a time") << false << false << true << "PK_vel_Msg_1";
    QTest::newRow("group, newest page") << true << false << false << "PK_vel_Msg_Group_1";
    QTest::newRow("group, older page") << true << true << false << "PK_vel_Msg_Group_1";
    QTest::newRow("group, since a time") << true << false << true << "PK_vel_Msg_Group_1";
}

// A page is read off the conversation's index in its order: sorting the
// whole conversation for every page made paging back cost its length.
void TestMessageStore::historyPageReadsItsIndex()
{
    QFETCH(bool, group);
    QFETCH(bool, before);
    QFETCH(bool, since);
    QFETCH(QString, index);
    MessageStore::HistoryWindow window;
    // The newest and older pages have a limit, while reading since a time takes every row, so both
    // forms of the statement are checked.
    window.limit = since ? 0 : 12;
    window.before = before;
    window.beforeTime = StoredTime::text(base);
    // The tie differs by kind: a number for group rows, the message id as text for one-to-one
    // rows.
    window.beforeTie = group ? QVariant(7) : QVariant(QStringLiteral("M7"));
    if (since)
        window.since = base;
    // Only builds the statement and its values, so the test examines the query that history pages
    // are meant to use and needs no rows for it.
    const MessageStore::HistoryQuery history =
        ConversationTable::historyQuery(kindOf(group), QStringLiteral("c1"), window);

    QSqlQuery query(UserDatabase::connection());
    QVERIFY(query.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + history.statement));
    for (int i = 0; i < history.values.size(); ++i)
        query.bindValue(i, history.values.at(i));
    QVERIFY(query.exec());
    QStringList plan;
    // Column 3 of SQLite's plan output is the readable description of a step.
    while (query.next())
        plan.append(query.value(3).toString());
    // SQLite reports a sort of its own as a temporary B-tree, which means the index did not supply
    // the order.
    QVERIFY2(!plan.join(QLatin1Char('\n')).contains(QLatin1String("TEMP B-TREE")), qPrintable(plan.join(" / ")));
    // One step only, and the bracket after the index name matters: SQLite lists there the terms it
    // searches by, while a scan along the whole index has none.
    QVERIFY2(plan.size() == 1 && plan.first().contains(QStringLiteral("INDEX %1 (").arg(index)),
             qPrintable(plan.join(" / ")));
}

void TestMessageStore::olderBodyReadInPart_data()
{
    QTest::addColumn<bool>("group");
    QTest::addColumn<QString>("reader");
    for (const char *encoding : {"UTF-8", "UTF-16"}) {
        for (const char *reader : {"page", "quote", "message view"}) {
            for (bool group : {false, true}) {
                // Only one-to-one bodies are read for the message view; the
                // file's encoding is the same to both tables.
                if (group && (qstrcmp(reader, "message view") == 0 || qstrcmp(encoding, "UTF-8") != 0))
                    continue;
                // The encoding comes first in the tag because init() reads it from there. The
                // loops leave eight rows: five in UTF-8 and three in UTF-16.
                QTest::addRow("%s, %s, %s", encoding, group ? "group" : "person", reader) << group << reader;
            }
        }
    }
}

// A row an older version kept whole costs a page, a quote or the message
// view no more than its start: SQLite never holds the whole value, and the
// body read cut is written back so.
void TestMessageStore::olderBodyReadInPart()
{
    QFETCH(bool, group);
    QFETCH(QString, reader);

    // 4194304 characters, which take at least as many bytes in UTF-8 and twice as many in UTF-16.
    const int chars = 4 << 20;
    const QString chatId = QStringLiteral("c1");
    if (group)
        m_store.groupMessages().addGroupLog(chatId, "G", "OLD", base, olderBody(chars), "s", false,
                                            MessageState::Read, "u1", "U", 0, 0, 0);
    else
        m_store.personMessages().addLog(
            {chatId, "OLD", base, olderBody(chars), "s", false, MessageState::Read, 0, "", "", 0, "", 0});
    const QString table = group ? QStringLiteral("vel_Msg_Group") : QStringLiteral("vel_Msg");
    // The two-argument arg() fills both places in one pass and puts "%1" back in the first, so the
    // column can be chosen at each later use.
    const QString stored = QStringLiteral("SELECT %1 FROM %2 WHERE Msg_ID = 'OLD'").arg("%1", table);
    {
        // What reading it whole costs, as SQL's own functions do.
        const SqliteHeld held;
        // The control for the measurement: substr() needs ten characters, yet SQLite loads the
        // whole value for it. If this did not show, the low figure further down would prove
        // nothing.
        QCOMPARE(value(stored.arg("length(substr(Msg_Content, 1, 10))")).toInt(), 10);
        QVERIFY2(held.most() >= chars, qPrintable(QString::number(held.most())));
    }

    ConversationTable &messages = m_store.conversation(kindOf(group));
    QString content;
    // Created before the read, so the count checked at the end covers both the read and the wait
    // for the rewrite.
    const StatementCount statements;
    // Created after the control block has ended, which resets the mark that the whole read had
    // pushed up.
    const SqliteHeld held;
    if (reader == QLatin1String("page")) {
        MessageStore::HistoryWindow window;
        window.limit = 10;
        const QList<MessageRecord> rows = messages.history(chatId, window);
        QCOMPARE(rows.size(), 1);
        content = rows.first().content;
    } else if (reader == QLatin1String("quote")) {
        QString author;
        QVERIFY(messages.authorAndContent("OLD", &author, &content));
        // A group row names its sender separately; in a one-to-one conversation the author of a
        // received message is the conversation's own id.
        QCOMPARE(author, group ? QStringLiteral("u1") : chatId);
    } else {
        QVERIFY(m_store.personMessages().messageBody(chatId, "OLD", &content));
    }
    // Under 1048576 bytes, a quarter of the smallest size the whole body can have. It is checked
    // before the table is read back below, since that read goes through value() and has no bound.
    QVERIFY2(held.most() < chars / 4, qPrintable(QString::number(held.most())));
    // The cut keeps the markup well formed: the text element is closed after MessageChars
    // characters, and a Cut element with a chars attribute follows.
    QVERIFY2(content.startsWith(QStringLiteral("<VMF><Text>") + QString(FieldBounds::MessageChars, QLatin1Char('w'))
                                + QStringLiteral("</Text><Cut chars=\"")),
             qPrintable(content.left(20) + content.right(60)));
    // The markup matched above takes 30 of the 100 characters; the rest is room for the number and
    // the closing tags.
    QVERIFY(content.size() < FieldBounds::MessageChars + 100);
    // Written back as read, in a later turn, by a worker: freeing the pages
    // of a 30 MB body takes most of a turn.
    QTRY_COMPARE(value(stored.arg("Msg_Content")).toString(), content);
    // The new body is in the table by now, yet no statement setting it was counted here.
    QCOMPARE(statements.count("SET Msg_Content"), 0);
}

void TestMessageStore::rewriteKeepsToItsMessage_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("withdrawn") << "withdrawn";
    QTest::newRow("deleted, its number given to another") << "deleted";
    QTest::newRow("its body set anew") << "set";
}

// A body read cut is written back a little later: by then its row may hold
// something else, which stays.
void TestMessageStore::rewriteKeepsToItsMessage()
{
    QFETCH(QString, change);

    PersonMessageStore &messages = m_store.personMessages();
    // Just long enough to be cut: with its markup the body is MessageChars + 124 characters.
    const QString older = olderBody(FieldBounds::MessageChars + 100);
    // Written back in the same turn as OLD: its rewrite says when OLD's has run.
    messages.addLog({"u2", "OTHER", base, older, "s", false, MessageState::Read, 0, "", "", 0, "", 0});
    messages.addLog({"u1", "OLD", base, older, "s", false, MessageState::Read, 0, "", "", 0, "", 0});
    // The row number is kept because the message id does not last: withdrawing empties it and
    // clearing the conversation removes it.
    const qint64 row = value("SELECT rowid FROM vel_Msg WHERE Msg_ID = 'OLD'").toLongLong();
    MessageStore::HistoryWindow window;
    window.limit = 10;
    // Reading is what asks for the rewrite, and the shorter content shows that the cut took place.
    // OLD is read before OTHER, so its rewrite is asked for first.
    QVERIFY(messages.history("u1", window).first().content.size() < older.size());
    QVERIFY(messages.history("u2", window).first().content.size() < older.size());

    QString now = QStringLiteral("<VMF><Text>new</Text></VMF>");
    if (change == QLatin1String("withdrawn")) {
        now = QStringLiteral("You withdrew a message.");
        messages.withdraw("OLD", now);
    } else if (change == QLatin1String("deleted")) {
        // SQLite gives a new row the highest number in use plus one. OTHER is row 1 and OLD was
        // row 2, so with OLD gone NEW becomes row 2, and a rewrite that went by the number alone
        // would hit it.
        messages.clearConversation("u1");
        messages.addLog({"u1", "NEW", base, now, "s", false, MessageState::Read, 0, "", "", 0, "", 0});
        QCOMPARE(value("SELECT rowid FROM vel_Msg WHERE Msg_ID = 'NEW'").toLongLong(), row);
    } else {
        messages.setContent("OLD", now);
    }
    // Waits with the event loop running until OTHER has become shorter, the sign that the pending
    // rewrites have been carried out.
    QTRY_VERIFY(value("SELECT length(Msg_Content) FROM vel_Msg WHERE Msg_ID = 'OTHER'").toInt() < older.size());
    QCOMPARE(value("SELECT Msg_Content FROM vel_Msg WHERE rowid = ?", {row}).toString(), now);
}

// An application's notice kept among one-to-one rows is no message body: it
// is read back as stored, to the text's bound, never with the body's cut that
// left a link a few characters long.
void TestMessageStore::noticeRowIsNoMessageBody()
{
    // 41 characters of markup come before the title and the title has MessageChars - 10, so the
    // bound falls inside the title and the link lies wholly beyond it.
    const QString notice = QStringLiteral("<app_data><app_name>crm</app_name><title>")
        + QString(FieldBounds::MessageChars - 10, QLatin1Char('t'))
        + QStringLiteral("</title><url>https://apps.example/approve?id=42</url></app_data>");
    // The type in the eighth field is what marks the row as a notice; it sits in the same table as
    // one-to-one messages.
    m_store.personMessages().addLog({"sys", "APP", base, notice, "s", false, MessageState::Read,
                                     int(MessageKind::Application), "", "", 0, "", 0});
    MessageStore::HistoryWindow window;
    window.limit = 10;
    // A plain cut at the bound: no tags are closed and no Cut element is added, unlike with a
    // message body.
    const QString kept = notice.left(FieldBounds::MessageChars);
    QCOMPARE(m_store.personMessages().history("sys", window).first().content, kept);
    QString author;
    QString content;
    // The quote path has to apply the same rule as the history page, so both are compared with the
    // same text.
    QVERIFY(m_store.personMessages().authorAndContent("APP", &author, &content));
    QCOMPARE(content, kept);
}

// Supplies a main() with a QCoreApplication, whose event loop the waiting checks need, and without
// any window system.
QTEST_GUILESS_MAIN(TestMessageStore)
#include "tst_messagestore.moc"
