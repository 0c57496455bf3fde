// Two clients exchange one-to-one and group messages through the test server
// while it drops the line, answers "220", delays and withholds
// acknowledgements and pushes twice, and one client is killed and started
// again on its home. In the end every message is stored exactly once on
// each side, acknowledged (failed sends are sent again, as the user would),
// nothing waits in the engine, the unread counts and the conversation list
// match the tables, and both files pass SQLite's integrity check.
//
// VEL_SOAK_MESSAGES sets the number of messages (both clients together),
// VEL_SOAK_SEED the seed of the faults and kills (printed at the start),
// VEL_SOAK_KILLS how often the first client is killed.
#include "support/runningapp.h"
#include "Chat/Engine/chatmanager.h"
#include "Data/Store/messagestore.h"
#include "Chat/Engine/sendtracker.h"
#include "Data/appsettings.h"
#include "Data/datamanager.h"
#include "Data/recentmanager.h"
#include "Data/recentmodel.h"
#include "Data/baserecentnode.h"
#include "Group/Engine/groupmanager.h"
#include "Network/commonsocket.h"
#include "Network/loginvalues.h"
#include "Network/messagestate.h"
#include "Tool/qbasemessagebox.h"
#include "support/apptestmain.h"
#include "support/serverthread.h"
#include "support/temporaryhome.h"
#include "support/testtime.h"
#include "grouprelay.h"
#include "testserver.h"
#include "Data/Store/userdatabase.h"

#include <QDirIterator>
#include <QProcess>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// Fixed namespace for the name-based ids below. Client and parent processes both derive ids from
// it, so a changed value must reach both, which it does because they run the same executable.
const QUuid IdSpace = QUuid(QStringLiteral("{6f1c2a7e-3b0d-4e55-9a61-0c8d2f4b7a10}"));
// Also the grain of the kills: the parent learns a client's position only from these reports, so a
// kill point of 30 takes effect at the report of 50.
constexpr int ProgressEvery = 25;
// Sends on the wire that the client lets wait for an answer before it sends more.
constexpr int MaxInFlight = 100;

// The k-th message of a client: every third one goes to the group.
bool isGroupMessage(int k)
{
    // True for k = 2, 5, 8 and so on. With 150 messages per client that makes 50 group and 100
    // one-to-one messages. verifyFile() uses the same rule to know which table an id belongs in.
    return k % 3 == 2;
}

QString messageId(const QString &tag, int k)
{
    // A version 5 UUID depends only on namespace and name, so the same tag and k give the same id
    // in any process. A restarted client can thus recognise what it has already stored, and the
    // parent can work out the expected ids without being told them.
    return QUuid::createUuidV5(IdSpace, QStringLiteral("%1-%2").arg(tag).arg(k))
        .toString(QUuid::WithoutBraces)
        .toUpper();
}

void say(const QString &line)
{
    // Stdout is the line protocol to the parent. On a pipe stdio would hold the text back until
    // its buffer fills, so each line is flushed; otherwise the parent would see progress late and
    // a kill would lose it.
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// Runs a counting query with positional values. A failed query gives -1, which keeps it apart from
// a true count of zero.
int countOf(const QString &sql, const QVariantList &values)
{
    QSqlQuery query(UserDatabase::connection());
    query.prepare(sql);
    for (const QVariant &value : values)
        query.addBindValue(value);
    return query.exec() && query.next() ? query.value(0).toInt() : -1;
}

// Returns the first column of each row. A failed query gives an empty list, the same as no rows,
// so callers cannot tell the two apart.
QStringList idsOf(const QString &sql, const QVariantList &values)
{
    QSqlQuery query(UserDatabase::connection());
    query.prepare(sql);
    for (const QVariant &value : values)
        query.addBindValue(value);
    QStringList ids;
    if (query.exec()) {
        while (query.next())
            ids << query.value(0).toString();
    }
    return ids;
}

// --- the client ---------------------------------------------------------------

struct ClientPlan
{
    // The peer's user id, not its account name; it is matched against User_ID in the message
    // table.
    QString peerId;
    QString groupId;
    QString tag;
    // Messages this client sends over its whole life, restarts included; k runs from 0 to count -
    // 1.
    int count = 0;
};

// Drives the real chat engine inside the child process. start() sends the plan from a timer,
// finish() begins the resending of failed messages, and check() compares engine, conversation list
// and tables once all is quiet.
class SoakClient : public QObject
{
public:
    SoakClient(VelApplication *app, const ClientPlan &plan)
        : m_app(app)
        , m_chat(app->chatManager())
        , m_plan(plan)
    {
    }

    void start()
    {
        // After a kill the home still holds the rows written before it. Their ids are loaded
        // first, so that the run can begin again at k = 0 and skip what is already stored instead
        // of sending it twice.
        const QStringList own = ownIds();
        m_sent = QSet<QString>(own.begin(), own.end());
        m_next = 0;
        m_sendTimer.setInterval(5);
        connect(&m_sendTimer, &QTimer::timeout, this, [this] { sendSome(); });
        m_sendTimer.start();
    }

    void finish()
    {
        // The timer keeps running after everything has settled; m_settled sees to it that the
        // parent is told once.
        m_settleTimer.setInterval(500);
        connect(&m_settleTimer, &QTimer::timeout, this, [this] { settle(); });
        m_settleTimer.start();
    }

    // Returns the first mismatch as text, or an empty string when all agrees. The engine's queues
    // are looked at first, because the counts below can still change while something is open
    // there.
    QString check() const
    {
        if (m_chat->sends().pendingCount() != 0)
            return QStringLiteral("sends still watched: %1").arg(m_chat->sends().pendingIds().join(QLatin1Char(',')));
        if (!m_chat->pendingFetches().isEmpty())
            return QStringLiteral("fetches still open: %1").arg(m_chat->pendingFetches().join(QLatin1Char(',')));
        if (m_chat->isStoring())
            return QStringLiteral("fetched messages not yet stored");
        RecentManager *recent = m_app->dataManager()->recentManager();
        // The sender filter matters: an acknowledged message of one's own may also rest in the
        // Unread state, as verifyFile() accepts, and would otherwise be counted as unread here.
        const int personUnread = countOf(QStringLiteral("SELECT COUNT(*) FROM vel_Msg WHERE User_ID = ? AND Msg_State = ? "
                                                        "AND Msg_Type = ? AND Msg_Sender = 'false'"),
                                         {m_plan.peerId, int(MessageState::Unread), int(MessageType::Plain)});
        // No sender filter is needed here, since one's own group messages end as ReadElsewhere or
        // Read, not as Unread.
        const int groupUnread = countOf(QStringLiteral("SELECT COUNT(*) FROM vel_Msg_Group WHERE Group_ID = ? AND Msg_State = ?"),
                                        {m_plan.groupId, int(MessageState::Unread)});
        const struct
        {
            RecentManager::Type kind;
            QString id;
            int unread;
            const char *table;
            const char *column;
        } conversations[] = {
            {RecentManager::Person, m_plan.peerId, personUnread, "vel_Msg", "User_ID"},
            {RecentManager::Group, m_plan.groupId, groupUnread, "vel_Msg_Group", "Group_ID"},
        };
        int total = 0;
        for (const auto &c : conversations) {
            BaseNode *node = recent->getNode(c.kind, c.id);
            if (!node)
                return QStringLiteral("conversation %1 not listed").arg(c.id);
            // The number the conversation list holds in memory must equal the one counted from the
            // table, so a push delivered twice must not raise it twice.
            const int shown = RecentModel::recentNode(node)->unreadCount;
            if (shown != c.unread)
                return QStringLiteral("conversation %1 shows %2 unread, the table has %3").arg(c.id).arg(shown).arg(c.unread);
            total += shown;
            // One stored row per conversation, even after repeated pushes and a restart.
            const QStringList listed = idsOf(QStringLiteral("SELECT Msg_ID FROM vel_Recent_Contact WHERE User_ID = ?"), {c.id});
            if (listed.size() != 1)
                return QStringLiteral("conversation %1 has %2 stored rows").arg(c.id).arg(listed.size());
            // Table and column names cannot be bound as values, so they are put into the text;
            // they come from the constants above. The message the conversation names must exist
            // exactly once and belong to that same conversation.
            const int named = countOf(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ? AND Msg_ID = ?")
                                          .arg(QLatin1String(c.table), QLatin1String(c.column)),
                                      {c.id, listed.first()});
            if (named != 1)
                return QStringLiteral("conversation %1 names message %2, stored %3 times").arg(c.id, listed.first()).arg(named);
        }
        // The total must be the sum of the two conversations, which also shows that no further
        // conversation adds unread messages of its own.
        if (recent->totalUnread() != total)
            return QStringLiteral("total unread %1, conversations %2").arg(recent->totalUnread()).arg(total);
        return QString();
    }

private:
    // Ids of all own rows in both tables, whatever their state: a failed or unanswered message
    // counts as sent here, and settle() takes care of it later.
    QStringList ownIds() const
    {
        return idsOf(QStringLiteral("SELECT Msg_ID FROM vel_Msg WHERE Msg_Sender = 'true' UNION ALL "
                                    "SELECT Msg_ID FROM vel_Msg_Group WHERE Msg_Sender = 'true'"),
                     {});
    }

    // Both conditions are needed: a connected socket may not be logged in yet, and the login state
    // alone does not show that the line is up.
    bool online() const
    {
        return m_app->loginState() == VelApplication::LoggedIn
            && m_app->socket()->state() == QAbstractSocket::ConnectedState;
    }

    void sendSome()
    {
        // The limit is tested once per tick, before a batch of up to five, so the number in flight
        // may end slightly above MaxInFlight. A tick without a connection does nothing; m_next
        // stays where it is and the next tick tries again.
        if (!online() || m_chat->sends().pendingCount() >= MaxInFlight)
            return;
        // Skipped ids advance m_next but not batch, so a restarted client runs through its stored
        // messages in one tick and still sends up to five new ones.
        for (int batch = 0; batch < 5 && m_next < m_plan.count; ++m_next) {
            const QString id = messageId(m_plan.tag, m_next);
            if (m_sent.contains(id))
                continue;
            send(m_next, id);
            m_sent.insert(id);
            ++batch;
            // The number is the position in the plan, not the count of this process. After a
            // restart it therefore stays comparable with the parent's kill points. Skipped
            // messages report nothing.
            if ((m_next + 1) % ProgressEvery == 0)
                say(QStringLiteral("progress %1").arg(m_next + 1));
        }
        // Reached also by a restarted client with nothing left to send. "sent" means handed to the
        // engine, not acknowledged.
        if (m_next >= m_plan.count) {
            m_sendTimer.stop();
            say(QStringLiteral("sent"));
        }
    }

    // Queues the packet and stores the row under the same id, in state Sending. That row is what a
    // restart, settle() and the parent's final check go by.
    void send(int k, const QString &id)
    {
        const QString subject = QStringLiteral("soak %1 %2").arg(m_plan.tag).arg(k);
        const QString body = QStringLiteral("<VMF><Font name=\"Sans\" size=\"15\" clr=\"0\" flags=\"1\" />"
                                            "<Text>%1</Text></VMF>")
                                 .arg(subject);
        const LoginValues &login = m_app->loginValues();
        if (isGroupMessage(k)) {
            m_chat->addGroupSendMsgPacket(m_plan.groupId, id, subject, body, 0);
            m_chat->addGroupLog(m_plan.groupId, QString(), id, m_chat->now(), body, subject, true,
                                ChatManager::Sending, login.userId, login.displayName, 0, 0, 0);
        } else {
            m_chat->addMsgSendMsgPacket(m_plan.peerId, QString(), id, subject, body, 0);
            m_chat->addLog({m_plan.peerId, id, m_chat->now(), body, subject, true, ChatManager::Sending, 0,
                            QString(), QString(), 0, QString(), 0});
        }
    }

    // Failed sends go again, as the user's resend does, until each is acknowledged.
    void settle()
    {
        if (!online())
            return;
        const struct
        {
            const char *table;
            bool group;
        } tables[] = {{"vel_Msg", false}, {"vel_Msg_Group", true}};
        // Counts own rows still Sending or Failed, including those sent again in this pass. They
        // must be found in a final state by a later tick before the client can report itself
        // settled.
        int open = 0;
        for (const auto &t : tables) {
            QSqlQuery query(UserDatabase::connection());
            query.prepare(QStringLiteral("SELECT Msg_ID, Msg_Content, Msg_Subject, Msg_State FROM %1 "
                                         "WHERE Msg_Sender = 'true' AND Msg_State IN (?, ?)")
                              .arg(QLatin1String(t.table)));
            query.addBindValue(int(ChatManager::Sending));
            query.addBindValue(int(ChatManager::Failed));
            // A failed query proves nothing about open messages, so the pass ends without a
            // verdict and the timer tries again.
            if (!query.exec())
                return;
            while (query.next()) {
                ++open;
                const QString id = query.value(0).toString();
                // A row in Sending is still waiting for its answer and is left alone. A failed one
                // that the tracker still watches is skipped too, so the same id is not in flight
                // twice.
                if (query.value(3).toInt() != int(ChatManager::Failed) || m_chat->sends().isPending(id))
                    continue;
                // The stored subject and body go out again under the old id, so the resend stays
                // the same message and adds no second row. Setting the state back to Sending keeps
                // the next tick from sending it once more.
                if (t.group) {
                    m_chat->addGroupSendMsgPacket(m_plan.groupId, id, query.value(2).toString(),
                                                  query.value(1).toString(), 0);
                    m_chat->sqlUpdateGroupState(id, ChatManager::Sending);
                } else {
                    m_chat->addMsgSendMsgPacket(m_plan.peerId, QString(), id, query.value(2).toString(),
                                                query.value(1).toString(), 0);
                    m_chat->sqlUpdateState(id, ChatManager::Sending);
                }
                ++m_resent;
            }
        }
        // Both views must agree: no open row in the tables and no send watched by the engine.
        if (open == 0 && m_chat->sends().pendingCount() == 0 && !m_settled) {
            m_settled = true;
            say(QStringLiteral("settled %1").arg(m_resent));
        }
    }

    VelApplication *m_app;
    ChatManager *m_chat;
    ClientPlan m_plan;
    // Ids found in the tables at start plus those sent since; sendSome() skips them.
    QSet<QString> m_sent;
    int m_next = 0;
    int m_resent = 0;
    bool m_settled = false;
    QTimer m_sendTimer;
    QTimer m_settleTimer;
};

// Body of the child process. It logs in, sends at once, and then obeys "finish" and "check" from
// stdin. Returns 2 when the login fails; otherwise the result is the exit code of the event loop.
int runClient(quint16 port, const QString &account, const QString &password, const ClientPlan &plan)
{
    VelApplication::Timing timing;
    // One hour for both, so neither timer interferes during a run of ordinary length, while the
    // short relogin tick brings the client back quickly after a dropped line.
    timing.idleMsecs = 3600 * 1000;
    timing.watchdogMsecs = 3600 * 1000;
    timing.reloginTickMsecs = 20;
    VelApplication *app = runningApp();
    app->setTiming(timing);
    app->loadData(0);
    app->settings()->setNetSetting(QStringLiteral("velmor.test"), QStringLiteral("127.0.0.1"), false, port);
    app->login(account, password, false);
    if (!QTest::qWaitFor([app] { return app->loginState() == VelApplication::LoggedIn; }, 20000)) {
        // The parent turns this line into a verdict, so the test fails with the login as the
        // reason rather than with a client that merely ended.
        say(QStringLiteral("failed"));
        return 2;
    }
    // No sounds and no message popups, which would slow down or disturb a run with hundreds of
    // incoming messages.
    app->settings()->setSoundMap({});
    app->settings()->setRecvMsgTipShow(false);
    app->chatManager()->setSendCheckInterval(500);
    app->chatManager()->setSoundPlayer([](const QString &) {});

    SoakClient client(app, plan);
    client.start();
    say(QStringLiteral("ready"));
    // Commands arrive through the event loop, so the engine keeps working between them. fgets()
    // may buffer more than one line while the notifier watches the descriptor alone, so the parent
    // must have one command under way at a time; it waits for "settled" between "finish" and
    // "check".
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        if (!std::fgets(buffer, sizeof buffer, stdin)) {
            // End of input means the parent has gone. The descriptor stays readable at its end, so
            // the notifier is switched off before the loop is left.
            input.setEnabled(false);
            QCoreApplication::exit(3);
            return;
        }
        const QByteArray line = QByteArray(buffer).trimmed();
        if (line == "finish") {
            client.finish();
        } else if (line == "check") {
            // Gives fetches and stores still in progress up to ten seconds. If they take longer,
            // check() names what is left.
            ChatManager *chat = app->chatManager();
            (void)QTest::qWaitFor([chat] { return !chat->isStoring() && chat->pendingFetches().isEmpty(); }, 10000);
            const QString why = client.check();
            say(why.isEmpty() ? QStringLiteral("ok") : QStringLiteral("bad ") + why);
            (void)QTest::qWaitFor([app] { return app->socket()->bytesToWrite() == 0; }, 5000);
            // Exit code 0 follows a "bad" verdict too. The verdict travels as text, and the exit
            // code is left to tell of crashes and sanitizer reports.
            QCoreApplication::exit(0);
        }
    });
    return app->exec();
}

// --- the parent -----------------------------------------------------------------

class Client
{
public:
    // A failing QVERIFY returns from the test early; the destructor then ends the child, so none
    // is left running.
    ~Client() { kill(); }

    void launch(const QString &home, const QStringList &arguments)
    {
        // A killed client may have left half a line behind, which would otherwise be joined to the
        // first line of the new process.
        m_pending.clear();
        // The child's stderr goes straight to the test's own, which keeps stdout free for the
        // protocol.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The test starts its own executable. The flag, the home and seven further arguments make
        // argc 10, the number main() looks for.
        m_process.start(QCoreApplication::applicationFilePath(),
                        QStringList{QStringLiteral("--soak-client"), home} + arguments);
    }

    void kill()
    {
        // SIGKILL leaves the client no chance to close its database or flush anything, which is
        // the case under test. Waiting for the end matters because the next process opens the same
        // home.
        if (m_process.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(m_process.processId()), SIGKILL);
        m_process.waitForFinished(10000);
    }

    void write(const QByteArray &line) { m_process.write(line + '\n'); }
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    // Also true for a process that has ended, so a wait on it returns at once instead of running
    // into its timeout.
    bool hasOutput() const { return m_process.bytesAvailable() > 0 || !running(); }

    // Lines that came since the last call.
    QStringList lines()
    {
        // A read may end in the middle of a line. With "progress 2" now and "5" plus a newline
        // next time, the first call returns nothing and the second "progress 25".
        m_pending += m_process.readAllStandardOutput();
        QStringList out;
        int newline;
        while ((newline = m_pending.indexOf('\n')) >= 0) {
            out << QString::fromUtf8(m_pending.left(newline));
            m_pending.remove(0, newline + 1);
        }
        return out;
    }

    QProcess m_process;

private:
    QByteArray m_pending;
};

// What the parent knows of one client. The home belongs to the side and not to the process, so a
// relaunched client finds its old data; it is removed when the test returns.
struct Side
{
    QString account;
    QString password;
    QString userId;
    QString tag;
    QTemporaryDir home;
    Client client;
    int progress = 0;
    bool sent = false;
    bool settled = false;
    // Empty until the client has judged itself; then "ok", or a text beginning with "bad".
    QString verdict;
};

// Finds the account's data.db by its folder, since a home may hold other files of that name. Empty
// when there is none.
QString databaseOf(const QString &home, const QString &account)
{
    QDirIterator found(home, {QStringLiteral("data.db")}, QDir::Files, QDirIterator::Subdirectories);
    while (found.hasNext()) {
        const QString path = found.next();
        if (path.contains(QStringLiteral("/User/%1/").arg(account)))
            return path;
    }
    return QString();
}

// An unset variable or one that is not a number gives the fallback.
int envNumber(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : fallback;
}

} // namespace

class TestSoak : public QObject
{
    Q_OBJECT

private slots:
    void messagesSurviveFaults();

private:
    // What the file of one side holds of the messages: each id once, in its
    // final state; empty when it is so.
    static QString verifyFile(const QString &file, const Side &own, const Side &peer, const QString &groupId,
                              int perClient);
};

QString TestSoak::verifyFile(const QString &file, const Side &own, const Side &peer, const QString &groupId,
                             int perClient)
{
    // A separate named connection, so the parent application's own default connection is not
    // touched. Called after both clients have exited.
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("soak"));
    database.setDatabaseName(file);
    // Qt wants no handle or query left on a connection when it is removed, so the local handle is
    // emptied first. The guard is declared before the query and therefore runs after the query's
    // destruction, on every return path.
    auto closing = qScopeGuard([&database] {
        database.close();
        database = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("soak"));
    });
    if (!database.open())
        return QStringLiteral("cannot open %1").arg(file);
    QSqlQuery query(database);
    if (!query.exec(QStringLiteral("PRAGMA integrity_check")) || !query.next() || query.value(0).toString() != QLatin1String("ok"))
        return QStringLiteral("integrity check of %1: %2").arg(file, query.value(0).toString());

    // id -> (count, state) of each table's own and received rows.
    struct Rows
    {
        QHash<QString, int> count;
        QHash<QString, int> state;
    };
    // Adds the rows of one query to the two maps. When an id occurs twice, the state of the later
    // row remains, but the count of 2 is reported before the state is looked at.
    auto read = [&query](const QString &sql, const QVariantList &keys, Rows *rows) {
        query.prepare(sql);
        for (const QVariant &key : keys)
            query.addBindValue(key);
        if (!query.exec())
            return false;
        while (query.next()) {
            const QString id = query.value(0).toString();
            ++rows->count[id];
            rows->state[id] = query.value(1).toInt();
        }
        return true;
    };
    Rows ownPerson, ownGroup, peerPerson, peerGroup;
    const QString person = QStringLiteral("SELECT Msg_ID, Msg_State FROM vel_Msg WHERE User_ID = ? AND Msg_Sender = ?");
    const QString group = QStringLiteral("SELECT Msg_ID, Msg_State FROM vel_Msg_Group WHERE Group_ID = ? AND Msg_Sender = ?");
    // The query object is shared and the chain stops at the first failure, so lastError() below
    // belongs to the query that failed. Received group rows are limited to those of the peer.
    if (!read(person, {peer.userId, QStringLiteral("true")}, &ownPerson)
        || !read(person, {peer.userId, QStringLiteral("false")}, &peerPerson)
        || !read(group, {groupId, QStringLiteral("true")}, &ownGroup)
        || !read(group + QStringLiteral(" AND Sender_ID = ?"), {groupId, QStringLiteral("false"), peer.userId}, &peerGroup))
        return QStringLiteral("query failed: %1").arg(query.lastError().text());

    const struct
    {
        const Side *sender;
        bool group;
        const Rows *rows;
        QList<int> states; // final ones: acknowledged, or read or not (a page may be open)
        const char *what;
    } expected[] = {
        {&own, false, &ownPerson, {MessageState::Unread, MessageState::Read}, "own one-to-one"},
        {&own, true, &ownGroup, {MessageState::ReadElsewhere, MessageState::Read}, "own group"},
        {&peer, false, &peerPerson, {MessageState::Unread, MessageState::Read}, "received one-to-one"},
        {&peer, true, &peerGroup, {MessageState::Unread, MessageState::Read, MessageState::ReadElsewhere}, "received group"},
    };
    for (const auto &e : expected) {
        QStringList problems;
        int wanted = 0;
        // The expected ids are computed anew rather than taken from the clients, so a message that
        // got lost on both sides is noticed as well.
        for (int k = 0; k < perClient; ++k) {
            if (isGroupMessage(k) != e.group)
                continue;
            ++wanted;
            const QString id = messageId(e.sender->tag, k);
            // An id that is missing gives 0, so one comparison catches both lost and doubled
            // messages.
            const int times = e.rows->count.value(id);
            if (times != 1)
                problems << QStringLiteral("%1 #%2 stored %3 times").arg(id).arg(k).arg(times);
            else if (!e.states.contains(e.rows->state.value(id)))
                problems << QStringLiteral("%1 #%2 in state %3").arg(id).arg(k).arg(e.rows->state.value(id));
        }
        // The loop above cannot see ids that were not planned. As each wanted id is present once,
        // a larger number of ids means foreign ones.
        if (e.rows->count.size() != wanted)
            problems << QStringLiteral("%1 ids stored, %2 sent").arg(e.rows->count.size()).arg(wanted);
        if (!problems.isEmpty())
            return QStringLiteral("%1 messages in %2: %3").arg(QLatin1String(e.what), file, problems.mid(0, 10).join(QStringLiteral("; ")));
    }
    return QString();
}

void TestSoak::messagesSurviveFaults()
{
    // At least six messages, so that each client has three and the third, k = 2, goes to the
    // group. An odd number is rounded down: 301 gives 150 per client.
    const int total = qMax(6, envNumber("VEL_SOAK_MESSAGES", 300));
    const int perClient = total / 2;
    const int kills = envNumber("VEL_SOAK_KILLS", total >= 2000 ? 2 : 1);
    // Kept below 2^30 so that the seed fits the int that envNumber() returns, and the printed
    // value can be passed back unchanged.
    const quint32 seed = quint32(envNumber("VEL_SOAK_SEED", int(QRandomGenerator::global()->bounded(1 << 30))));
    qInfo("soak: %d messages, %d kills, seed %u (VEL_SOAK_SEED=%u repeats it)", perClient * 2, kills, seed, seed);
    QRandomGenerator random(seed);
    QElapsedTimer clock;
    clock.start();

    ServerThread server;
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    // Rates are in parts per thousand: 20 stands for about one in fifty, 2 for one in five
    // hundred.
    MessageServer::FaultPlan plan;
    plan.seed = seed;
    plan.dropPerMille = 2;
    plan.busyPerMille = 20;
    plan.latePerMille = 20;
    plan.lateMsecs = 400;
    plan.withholdPerMille = 5;
    plan.repeatPerMille = 20;

    Side a, b;
    a.account = QStringLiteral("demo");
    b.account = QStringLiteral("demo2");
    a.password = b.password = QStringLiteral("demo123");
    // The letter keeps the ids of the two sides apart, and the seed makes them differ from run to
    // run.
    a.tag = QStringLiteral("a%1").arg(seed);
    b.tag = QStringLiteral("b%1").arg(seed);
    QString groupId;
    // The server's objects are reached through run(), and the code after it relies on the captured
    // variables being filled when it returns.
    server.run([&](TestServer &s) {
        a.userId = s.company().account(a.account)->userId;
        b.userId = s.company().account(b.account)->userId;
        const QStringList shared = s.company().groupsOf(a.userId);
        for (const QString &id : shared) {
            // The group must have both accounts as members, or one side would never receive the
            // other's group messages.
            if (s.company().groupsOf(b.userId).contains(id) && s.company().group(id)->kind == 0) {
                groupId = id;
                break;
            }
        }
        s.messaging().setFaultPlan(plan);
    });
    QVERIFY(!groupId.isEmpty());

    auto launch = [&](Side &side, const Side &peer) {
        // The order must match the argv indexes read in main(): port, account, password, peer id,
        // group id, tag, count.
        side.client.launch(side.home.path(), {QString::number(server.port()), side.account, side.password,
                                              peer.userId, groupId, side.tag, QString::number(perClient)});
    };
    launch(a, b);
    launch(b, a);

    // Kill points of the first client, in the order they come.
    QList<int> killAt;
    // Points lie between a tenth and about eight tenths of the plan. With 150 messages per client
    // that is 15 plus 0 to 104, so 15 to 119, which leaves messages to send after the restart.
    for (int i = 0; i < kills; ++i)
        killAt << int(perClient / 10 + random.bounded(quint32(qMax(1, perClient * 7 / 10))));
    std::sort(killAt.begin(), killAt.end());
    int killed = 0;
    // Until either client writes or ends.
    auto awaitOutput = [&] {
        (void)QTest::qWaitFor([&] { return a.client.hasOutput() || b.client.hasOutput(); }, 1000);
    };

    // Takes over what a client has written since the last call. Lines it does not know, such as
    // "ready", are ignored.
    auto pump = [&](Side &side) {
        for (const QString &line : side.client.lines()) {
            if (line.startsWith(QLatin1String("progress ")))
                side.progress = line.mid(9).toInt();
            else if (line == QLatin1String("sent"))
                side.sent = true;
            else if (line.startsWith(QLatin1String("settled")))
                side.settled = true;
            else if (line == QLatin1String("ok") || line.startsWith(QLatin1String("bad")))
                side.verdict = line;
            else if (line == QLatin1String("failed"))
                side.verdict = QStringLiteral("bad login failed");
        }
    };

    // One minute plus 60 ms per message: 300 messages give 78 seconds. Sending and settling share
    // this deadline.
    const int budgetMsecs = 60000 + total * 60;
    QDeadlineTimer deadline(budgetMsecs);
    while (!(a.sent && b.sent) && !deadline.hasExpired()) {
        awaitOutput();
        pump(a);
        pump(b);
        // No check has been asked for yet, so a verdict at this stage can only be a failed login.
        // It is tested before running(), which would give a less telling message.
        QVERIFY2(a.verdict.isEmpty() && b.verdict.isEmpty(), qPrintable(a.verdict + b.verdict));
        // A client that has sent everything is no longer killed, since the restart would have
        // nothing to continue.
        if (killed < killAt.size() && a.progress >= killAt.at(killed) && !a.sent) {
            qInfo("soak: killing %s after %d messages", qPrintable(a.account), a.progress);
            a.client.kill();
            ++killed;
            // The old position would otherwise trigger the next kill before the new process has
            // sent anything.
            a.progress = 0;
            launch(a, b);
        }
        QVERIFY2(a.client.running() && b.client.running(), "a client ended on its own");
    }
    QVERIFY2(a.sent && b.sent, qPrintable(QStringLiteral("sending stalled at %1 and %2").arg(a.progress).arg(b.progress)));
    const qint64 sendingMsecs = clock.elapsed();

    MessageServer::FaultCounts faults;
    // The faults end here, so that resends are no longer disturbed and the run can come to rest.
    server.run([&](TestServer &s) {
        s.messaging().setFaultPlan(MessageServer::FaultPlan());
        faults = s.messaging().faultCounts();
    });
    // Sent after both sides have finished sending, so that no new message appears while settle()
    // looks for open ones.
    a.client.write("finish");
    b.client.write("finish");
    while (!(a.settled && b.settled) && !deadline.hasExpired()) {
        awaitOutput();
        pump(a);
        pump(b);
    }
    QVERIFY2(a.settled && b.settled, "failed sends never got through");

    // Every push stored and acknowledged on both sides.
    int waiting = -1;
    // Each poll runs the server query again and then compares; the comma expression sits in its
    // own parentheses so that the macro sees one argument. Starting from -1, the condition cannot
    // hold before the server has answered.
    QTRY_VERIFY_WITH_TIMEOUT((server.run([&](TestServer &s) {
                                  waiting = s.relay().pendingFor(a.account).size() + s.relay().pendingFor(b.account).size()
                                      + s.groups().pendingFor(a.userId) + s.groups().pendingFor(b.userId);
                              }),
                              waiting == 0),
                             scaledMsecs(30000));
    // Asked for only now: as long as pushes are on their way, unread counts and tables may still
    // change.
    a.client.write("check");
    b.client.write("check");
    QVERIFY(a.client.m_process.waitForFinished(30000));
    QVERIFY(b.client.m_process.waitForFinished(30000));
    // A sanitized client reports what it found at its end in its exit code.
    for (const Side *side : {&a, &b}) {
        QCOMPARE(side->client.m_process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(side->client.m_process.exitCode(), 0);
    }
    // The verdict was written just before the exit and is still buffered in QProcess, so it is
    // read after the process has ended.
    pump(a);
    pump(b);
    QCOMPARE(a.verdict, QStringLiteral("ok"));
    QCOMPARE(b.verdict, QStringLiteral("ok"));

    for (const Side *side : {&a, &b}) {
        // Each file is checked from its owner's view, so every message is looked for twice: as
        // sent in one file and as received in the other.
        const Side &peer = side == &a ? b : a;
        const QString file = databaseOf(side->home.path(), side->account);
        QVERIFY2(!file.isEmpty(), qPrintable(side->account));
        const QString why = verifyFile(file, *side, peer, groupId, perClient);
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }
    qInfo("soak: %d messages, %d kills; faults: %d drops, %d \"220\", %d late, %d withheld, %d repeated pushes; "
          "sending %lld ms, all %lld ms",
          perClient * 2, killed, faults.drops, faults.busy, faults.late, faults.withheld, faults.repeated,
          sendingMsecs, clock.elapsed());
    // If sending ended before a kill point was reached, the run tested less than was asked for and
    // does not count as passed.
    QCOMPARE(killed, kills);
}

// One executable plays both roles: with the client flag it becomes a soak client, otherwise it
// runs the test, which starts the clients.
int main(int argc, char *argv[])
{
    if (argc == 10 && std::strcmp(argv[1], "--soak-client") == 0) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // Home and test mode are set before the application object exists, so that nothing is read
        // from or written to the user's real folders first.
        pointHomeAt(argv[2]);
        QStandardPaths::setTestModeEnabled(true);
        prepareWebEngine();
        qputenv("QT_LOGGING_RULES", "*.debug=false");
        VelApplication app(argc, argv);
        // Nobody sits in front of the child, so message boxes are answered at once instead of
        // blocking the run.
        QBaseMessageBox::setAnswerHandler([](QBaseMessageBox *) { return int(QDialog::Accepted); });
        ClientPlan plan;
        plan.peerId = QString::fromUtf8(argv[6]);
        plan.groupId = QString::fromUtf8(argv[7]);
        plan.tag = QString::fromUtf8(argv[8]);
        plan.count = std::atoi(argv[9]);
        return runClient(quint16(std::atoi(argv[3])), QString::fromUtf8(argv[4]), QString::fromUtf8(argv[5]), plan);
    }
    useTemporaryHome();
    QStandardPaths::setTestModeEnabled(true);
    prepareWebEngine();
    qputenv("QT_LOGGING_RULES", "vel.testserver.info=false");
    VelApplication app(argc, argv);
    TestSoak test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_soak.moc"
