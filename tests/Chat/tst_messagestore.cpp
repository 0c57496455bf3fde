// The message tables on their own: the repair at a login, a message's life
// from sending to acknowledged or withdrawn, and rows filled in later.
#include "Data/Store/messagestore.h"
#include "Data/Store/storedtime.h"
#include "Data/Store/schema.h"
#include "Data/Store/userdatabase.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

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

int state(const QString &table, const QString &msgId)
{
    const QVariant found = value(QStringLiteral("SELECT Msg_State FROM %1 WHERE Msg_ID = ?").arg(table), {msgId});
    return found.isValid() ? found.toInt() : -100;
}

const QDateTime base(QDate(2024, 3, 1), QTime(9, 0));

Conversation::Kind kindOf(bool group)
{
    return group ? Conversation::Group : Conversation::Person;
}

} // namespace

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
    void nullTextsAreFoundAgain();
    void historyPages_data();
    void historyPages();
    void historyPageReadsItsIndex_data();
    void historyPageReadsItsIndex();

private:
    QTemporaryDir m_dir;
    MessageStore m_store;
};

void TestMessageStore::init()
{
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), UserDatabase::connectionName());
    // A file of its own for every case and data row.
    static int cases = 0;
    database.setDatabaseName(m_dir.filePath(QStringLiteral("%1.db").arg(++cases)));
    QVERIFY(database.open());
    QVERIFY(Schema::userDatabase().upgrade(database));
    m_store.open({});
}

void TestMessageStore::cleanup()
{
    {
        QSqlDatabase database = UserDatabase::connection();
        database.close();
    }
    QSqlDatabase::removeDatabase(UserDatabase::connectionName());
}

void TestMessageStore::openFailsOnlyUnawaitedSends()
{
    m_store.personMessages().addLog({"u1", "SENT", base, "b", "s", true, MessageState::Sending, 0, "", "", 0, "", 0});
    m_store.personMessages().addLog({"u1", "WAIT", base, "b", "s", true, MessageState::Sending, 0, "", "", 0, "", 0});
    m_store.personMessages().addLog({"u1", "READ", base, "b", "s", false, MessageState::Read, 0, "", "", 0, "", 0});
    m_store.groupMessages().addGroupLog("g1", "G", "GSENT", base, "b", "s", true, MessageState::Sending, "me", "Me", 0,
                                        0, 0);
    m_store.groupMessages().addGroupLog("g1", "G", "GWAIT", base, "b", "s", true, MessageState::Sending, "me", "Me", 0,
                                        0, 0);
    m_store.bulkMessages().addBulkLog("me", "BULK", base, "b", "s", true, MessageState::Sending, "a;b", "", 0, "");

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
    QVERIFY(messages.findSent("M1", &chatId, &storedTime));
    QCOMPARE(chatId, group ? QStringLiteral("g1") : QStringLiteral("u1"));
    QCOMPARE(StoredTime::parse(storedTime), base);
    QVERIFY(!messages.findSent("other", &chatId, &storedTime));
    // The other kind's table does not answer for it.
    QVERIFY(!m_store.conversation(kindOf(!group)).findSent("M1", &chatId, &storedTime));

    const QDateTime server = base.addSecs(3);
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

void TestMessageStore::withdrawal()
{
    QFETCH(bool, group);
    const QString table = group ? "vel_Msg_Group" : "vel_Msg";
    if (group) {
        m_store.groupMessages().addGroupLog("g1", "G", "M1", base, "secret", "s", false, MessageState::Read, "u", "U",
                                            0, 0, 0);
        m_store.tops().addGroupTop("g1", "M1", "secret", base, 1);
    } else {
        m_store.personMessages().addLog(
            {"u1", "M1", base, "secret", "s", false, MessageState::Read, 0, "", "", 0, "", 0});
    }
    m_store.personMessages().addLog({"u1", "KEEP", base, "kept", "s", false, MessageState::Read, 0, "", "", 0, "", 0});

    m_store.withdraw("M1", "withdrawn", kindOf(group));

    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Msg_ID = 'M1'").arg(table)).toInt(), 0);
    QCOMPARE(value(QStringLiteral("SELECT Msg_State FROM %1 WHERE Msg_Content = 'withdrawn' "
                                  "AND Msg_Subject = 'withdrawn' AND Msg_ID = ''").arg(table))
                 .toInt(),
             int(MessageState::Withdrawn));
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Msg_Content = 'secret'").arg(table)).toInt(), 0);
    QCOMPARE(value("SELECT COUNT(*) FROM vel_Group_Top").toInt(), 0);
    QCOMPARE(state("vel_Msg", "KEEP"), int(MessageState::Read));
}

void TestMessageStore::noticedRowGetsItsBody()
{
    // Stored from notices that said "read", still without their bodies.
    m_store.personMessages().addLog({"peer", "IN", base, "", "s", false, MessageState::Read, 0, "", "", 0, "p", 0});
    m_store.personMessages().addLog({"me", "OWN", base, "", "s", false, MessageState::Read, 0, "", "", 0, "p", 0});
    m_store.personMessages().addLog(
        {"peer", "UNREAD", base, "", "s", false, MessageState::Unread, 0, "", "", 0, "p", 0});

    QCOMPARE(m_store.personMessages().noticedRowOwner("IN"), QStringLiteral("peer"));
    QCOMPARE(m_store.personMessages().noticedRowOwner("OWN"), QStringLiteral("me"));
    QVERIFY(m_store.personMessages().noticedRowOwner("UNREAD").isNull());
    QVERIFY(m_store.personMessages().noticedRowOwner("NONE").isNull());

    m_store.personMessages().fillNoticedRow("IN", "body 1", false, "ignored");
    m_store.personMessages().fillNoticedRow("OWN", "body 2", true, "friend");
    QCOMPARE(value("SELECT User_ID || '|' || Msg_Content || '|' || Msg_Sender FROM vel_Msg WHERE Msg_ID = 'IN'")
                 .toString(),
             QStringLiteral("peer|body 1|false"));
    QCOMPARE(value("SELECT User_ID || '|' || Msg_Content || '|' || Msg_Sender FROM vel_Msg WHERE Msg_ID = 'OWN'")
                 .toString(),
             QStringLiteral("friend|body 2|true"));
}

void TestMessageStore::nullTextsAreFoundAgain()
{
    m_store.personMessages().addLog({QString(), "M1", base, QString(), QString(), true, MessageState::Sending, 0,
                                     QString(), QString(), 0, QString(), 0});
    m_store.attachments().addFileLog("a.txt", 5000000000ULL, "M1", QString(), true);
    m_store.personMessages().updateState("M1", MessageState::Failed);
    QCOMPARE(value("SELECT COUNT(*) FROM vel_Msg WHERE User_ID = ? AND Msg_Content = ?", {"", ""}).toInt(), 1);
    QCOMPARE(state("vel_Msg", "M1"), int(MessageState::Failed));
    QCOMPARE(value("SELECT File_Size FROM vel_Msg_Attach WHERE MSG_ID = 'M1'").toLongLong(), 5000000000LL);
    // A file without a local path is no file to forward.
    QVERIFY(m_store.attachments().attachmentPath("M1").isEmpty());
    m_store.attachments().addFileLog("a.txt", 1, "M1", "/tmp/a.txt", true);
    QCOMPARE(m_store.attachments().attachmentPath("M1"), QStringLiteral("/tmp/a.txt"));
}

void TestMessageStore::historyPages_data()
{
    QTest::addColumn<bool>("group");
    QTest::newRow("person") << false;
    QTest::newRow("group") << true;
}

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
    for (int page = 0; page < 5; ++page) {
        const QList<MessageRecord> found = messages.history(chatId, window);
        if (found.isEmpty())
            break;
        QVERIFY(found.size() <= 2);
        for (const MessageRecord &row : found)
            read.append(row.msgId);
        window.before = true;
        window.beforeTime = found.last().sendTime;
        window.beforeTie = found.last().tie;
    }
    QCOMPARE(read.join(""), QStringLiteral("EDCBA"));

    // Everything since a time, however many rows.
    MessageStore::HistoryWindow since;
    since.since = base.addSecs(60);
    QCOMPARE(messages.history(chatId, since).size(), 4);

    MessageRecord position;
    QVERIFY(messages.record(chatId, "C", &position));
    window.beforeTime = position.sendTime;
    window.beforeTie = position.tie;
    window.limit = 0;
    read.clear();
    for (const MessageRecord &row : messages.history(chatId, window))
        read.append(row.msgId);
    QCOMPARE(read.join(""), QStringLiteral("BA"));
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
    window.limit = since ? 0 : 12;
    window.before = before;
    window.beforeTime = StoredTime::text(base);
    window.beforeTie = group ? QVariant(7) : QVariant(QStringLiteral("M7"));
    if (since)
        window.since = base;
    const MessageStore::HistoryQuery history =
        ConversationTable::historyQuery(kindOf(group), QStringLiteral("c1"), window);

    QSqlQuery query(UserDatabase::connection());
    QVERIFY(query.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + history.statement));
    for (int i = 0; i < history.values.size(); ++i)
        query.bindValue(i, history.values.at(i));
    QVERIFY(query.exec());
    QStringList plan;
    while (query.next())
        plan.append(query.value(3).toString());
    QVERIFY2(!plan.join(QLatin1Char('\n')).contains(QLatin1String("TEMP B-TREE")), qPrintable(plan.join(" / ")));
    QVERIFY2(plan.size() == 1 && plan.first().contains(QStringLiteral("INDEX %1 (").arg(index)),
             qPrintable(plan.join(" / ")));
}

QTEST_GUILESS_MAIN(TestMessageStore)
#include "tst_messagestore.moc"
