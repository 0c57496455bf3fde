/*
 * Runs a messaging, a file and a web server on one fixture company and lets a test steer and
 * observe them. start loads the company, builds and wires the services, opens the ports and then
 * begins recording packets and logins. The wait methods read those records, while the reply rules,
 * pushes and closes pass through to the messaging server. Apart from the port and address getters,
 * the methods that reach a service need start to have run, because it creates the services.
 * Waiting spins the event loop, so the servers keep working in the same thread.
 */
#include "testserver.h"

#include "accountrelay.h"
#include "directoryservice.h"
#include "grouprelay.h"
#include "messageconnection.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

TestServer::TestServer(QObject *parent)
    : TestServer(Options(), parent)
{
}

TestServer::TestServer(const Options &options, QObject *parent)
    : QObject(parent)
    , m_options(options)
{
}

TestServer::~TestServer() = default;

bool TestServer::start(QString *error)
{
    // Collects the reason locally, so a caller may pass no error pointer.
    QString why;
    const QString fixture =
        m_options.fixture.isEmpty() ? QStringLiteral(":/veltestserver/accounts.json") : m_options.fixture;
    if (!Company::fromFixture(fixture, m_options.companySize, &m_company, &why)) {
        if (error)
            *error = why;
        return false;
    }

    // The company must be loaded by now, since the services receive its address. This object is
    // their parent and deletes them with itself.
    m_messaging = new MessageServer(&m_company, this);
    m_directory = new DirectoryService(m_messaging, &m_company, this);
    m_relay = new MessageRelay(m_messaging, &m_company, this);
    m_groups = new GroupRelay(m_messaging, &m_company, this);
    m_accounts = new AccountRelay(m_messaging, m_relay, &m_company, this);
    // The directory and the group relay do not know each other; this hook carries a group change
    // across, with the group's state before it.
    m_directory->setGroupWatcher([this](quint16 command, const QString &actorId, const Company::Group &before,
                                        const QString &groupId) {
        m_groups->groupChanged(command, actorId, before, groupId);
    });
    // Group withdrawals reach the message relay but are carried out by the group relay, which is
    // created after it, hence the hook.
    m_relay->setGroupWithdrawal(
        [this](MessageConnection *c, const Packet &request) { m_groups->withdraw(c, request); });
    m_files = new FileServer(m_company.siteId(), this);
    m_web = new WebServer(&m_company, this);
    // The servers are opened in turn and the first failure ends the start, so why holds the reason
    // of the one that failed.
    if (!m_messaging->listen(m_options.messagingPort, &why) || !m_files->listen(m_options.filePort, &why)
        || !m_web->listen(m_options.webPort, &why)) {
        if (error)
            *error = why;
        return false;
    }
    m_messaging->setTokenKey(m_options.tokenKey);
    m_messaging->setServerMapInfo(m_options.serverMapInfo);
    // Comes after listening, because the web address and the file port are read from the running
    // servers.
    m_messaging->setEndpoints(m_web->baseUrl(), QStringLiteral("127.0.0.1"), m_files->port());

    // The packet is stored before the signal goes out, so whoever the signal wakes finds it in
    // m_received.
    connect(m_messaging, &MessageServer::packetReceived, this, [this](int id, const Packet &packet) {
        m_received.append({id, packet});
        emit packetReceived(id, packet);
    });
    // A second login of the same account replaces the first id.
    connect(m_messaging, &MessageServer::loggedIn, this,
            [this](int id, const QString &account) { m_logins.insert(account, id); });
    if (m_options.notices) {
        for (const Company::Account &account : m_company.accounts())
            postNotices(account.account);
    }
    return true;
}

// Posts three sample notices to one account and returns what the relay gave for each, in posting
// order. The list is empty when the account is unknown, the company has fewer than two web apps,
// or everyone in it has an account.
QStringList TestServer::postNotices(const QString &account)
{
    const Company::Account *receiver = qAsConst(m_company).account(account);
    const QList<Company::WebApp> &apps = m_company.webApps();
    if (!receiver || apps.size() < 2)
        return {};
    // From a colleague who is no account, so the notice is nobody's own message.
    QString sender;
    // Takes the first person without an account. If the first two ids belong to accounts and the
    // third does not, the third becomes the sender.
    for (const QString &id : m_company.personIds()) {
        if (!m_company.accountOfUser(id)) {
            sender = id;
            break;
        }
    }
    if (sender.isEmpty())
        return {};
    // The first app sends two of the notices and the second app the third, which is why two are
    // required above.
    const Company::WebApp &notice = apps.at(0);
    const Company::WebApp &approval = apps.at(1);
    const QString to = receiver->userId;
    return {
        m_relay->postApplicationNotice(sender, to, notice.name, QStringLiteral("Office closed on Friday afternoon"),
                                       QStringLiteral("The building's power is switched off from 14:00 for "
                                                      "maintenance. Please save your work and leave by 13:45."),
                                       notice.address),
        m_relay->postApplicationNotice(sender, to, notice.name, QStringLiteral("新版考勤制度"),
                                       QStringLiteral("自下月一日起实行弹性工作时间，核心时段为上午十点至下午四点。"
                                                      "详情请点击查看。"),
                                       notice.address),
        m_relay->postApplicationNotice(sender, to, approval.name, QStringLiteral("Travel request approved"),
                                       QStringLiteral("Your trip to Shanghai from the 12th to the 14th has been "
                                                      "approved by your manager."),
                                       approval.address),
    };
}

// Gives 0 until start has created the server; the other two port getters and the base address
// follow the same pattern with their own empty values.
quint16 TestServer::messagingPort() const
{
    return m_messaging ? m_messaging->port() : 0;
}

quint16 TestServer::filePort() const
{
    return m_files ? m_files->port() : 0;
}

quint16 TestServer::webPort() const
{
    return m_web ? m_web->port() : 0;
}

QString TestServer::webBaseUrl() const
{
    return m_web ? m_web->baseUrl() : QString();
}

void TestServer::setCipherType(const QString &account, int type)
{
    m_messaging->setCipherType(account, type);
}

QByteArray TestServer::messageToken(const QString &account) const
{
    return m_messaging->tokenOf(account);
}

void TestServer::refuseNextLogin(int code)
{
    m_messaging->refuseNextLogin(code);
}

// Lists the connections the messaging server holds at this moment, in its order.
QList<int> TestServer::connectionIds() const
{
    QList<int> ids;
    for (MessageConnection *c : m_messaging->connections())
        ids.append(c->id());
    return ids;
}

// Gives the id of the account's latest login, or 0 if it has not logged in. The entry is not
// removed when the connection closes, so the id can be out of date.
int TestServer::connectionOf(const QString &account) const
{
    return m_logins.value(account);
}

// An id the messaging server does not know gives an empty list, the same as a connection that has
// sent nothing.
QList<Packet> TestServer::receivedPackets(int connectionId) const
{
    MessageConnection *c = m_messaging->connection(connectionId);
    return c ? c->receivedPackets() : QList<Packet>();
}

QList<QByteArray> TestServer::malformedPackets(int connectionId) const
{
    MessageConnection *c = m_messaging->connection(connectionId);
    return c ? c->malformedPackets() : QList<QByteArray>();
}

// Hands out received packets of one command in order of arrival, each once. Every command has its
// own position in m_received. With commands 8, 20, 8 received, the first call for 8 takes index 0
// and the second index 2; a third returns false. A call for 20 still finds index 1, as its own
// position has not moved.
bool TestServer::takeNext(quint16 command, Packet *packet, int *connectionId)
{
    // A reference, so the progress made here is stored; a command asked for the first time starts
    // at 0. Packets of other commands are passed for good, since they can never match this one.
    int &from = m_scan[command];
    for (; from < m_received.size(); ++from) {
        if (m_received.at(from).packet.command() != command)
            continue;
        if (packet)
            *packet = m_received.at(from).packet;
        if (connectionId)
            *connectionId = m_received.at(from).connectionId;
        // Steps past the packet handed out, otherwise the next call would return it again.
        ++from;
        return true;
    }
    return false;
}

// A packet that came before the call counts too, if it was not taken yet, so a test may act first
// and wait afterwards. A successful wait uses the packet up.
bool TestServer::waitForCommand(quint16 command, int timeoutMsecs, Packet *packet, int *connectionId)
{
    const QDeadlineTimer deadline(timeoutMsecs);
    while (!takeNext(command, packet, connectionId)) {
        if (deadline.hasExpired())
            return false;
        QEventLoop loop;
        QTimer::singleShot(deadline.remainingTime(), &loop, &QEventLoop::quit);
        // Any packet ends the loop, not just one of the wanted command; the outer loop then looks
        // again and waits for the time that is left.
        connect(this, &TestServer::packetReceived, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// Returns at once when the account has logged in at any time since start. Nothing is used up, so
// it cannot be used to wait for a second login.
bool TestServer::waitForLogin(const QString &account, int timeoutMsecs)
{
    const QDeadlineTimer deadline(timeoutMsecs);
    while (!m_logins.contains(account)) {
        if (deadline.hasExpired())
            return false;
        QEventLoop loop;
        QTimer::singleShot(deadline.remainingTime(), &loop, &QEventLoop::quit);
        // A login of another account also ends this loop, and the check on m_logins sends it back
        // to waiting.
        connect(m_messaging, &MessageServer::loggedIn, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// Builds the rule for the reply helpers below. They pass 0 for the values their mode does not use:
// a late reply has a delay but no code, an error reply a code but no delay.
void TestServer::setRule(quint16 command, MessageServer::ReplyRule::Mode mode, int code, int delay, int times)
{
    MessageServer::ReplyRule rule;
    rule.mode = mode;
    rule.code = code;
    rule.delayMsecs = delay;
    rule.times = times;
    m_messaging->setReplyRule(command, rule);
}

void TestServer::replyLate(quint16 command, int delayMsecs, int times)
{
    setRule(command, MessageServer::ReplyRule::Late, 0, delayMsecs, times);
}

void TestServer::replyMissing(quint16 command, int times)
{
    setRule(command, MessageServer::ReplyRule::Missing, 0, 0, times);
}

void TestServer::replyError(quint16 command, int code, int times)
{
    setRule(command, MessageServer::ReplyRule::Error, code, 0, times);
}

void TestServer::reply220(quint16 command, int times)
{
    setRule(command, MessageServer::ReplyRule::Retry220, 0, 0, times);
}

void TestServer::replyNormally(quint16 command)
{
    setRule(command, MessageServer::ReplyRule::Normal, 0, 0, -1);
}

void TestServer::setEcho(quint16 command, bool on)
{
    m_messaging->setEcho(command, on);
}

// Does nothing when the connection is gone, so a test need not check first; reply and
// closeConnection behave the same way.
void TestServer::push(int connectionId, Packet packet)
{
    if (MessageConnection *c = m_messaging->connection(connectionId))
        c->push(packet);
}

void TestServer::reply(int connectionId, const Packet &request, Packet reply)
{
    if (MessageConnection *c = m_messaging->connection(connectionId)) {
        // The reply takes over the request's id, replacing whatever id the caller had set. It is a
        // copy, so one prepared packet can answer several requests.
        reply.setRequestId(request.requestId());
        c->send(reply);
    }
}

void TestServer::closeConnection(int connectionId)
{
    if (MessageConnection *c = m_messaging->connection(connectionId))
        c->close();
}

void TestServer::pushOrganisationChanges(const QString &fromSyncId)
{
    m_directory->pushOrganisationChanges(fromSyncId);
}
