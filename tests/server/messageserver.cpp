/*
 * Accepts loopback clients and answers their packets for a simulated company, with faults on
 * demand. A new socket becomes a numbered connection whose packets all reach onPacket, which
 * checks for a session, applies echo, random faults and reply rules in that order, then calls the
 * handler stored for the command. Handlers build answers with replyTo, setDocument and sendError
 * after checking input with parametersOf and contentOf. handleLogin must succeed before other
 * commands are served, because it ties the connection to an account and its token. Accounts and
 * their passwords, cipher types and configurations live in the shared Company object, so changes
 * there outlast a connection.
 */
#include "messageserver.h"

#include "Network/cdataencrypt.h"
#include "companydocuments.h"
#include "messageconnection.h"
#include "serverlog.h"
#include "version.h"
#include "wiredump.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace {

// Documents above this size travel compressed, as a loaded server sends them.
constexpr int ZipAbove = 64 * 1024;

// Must equal the address clients log in to, since it marks their entry in the server map. It
// matches the loopback address that listen binds.
const QString LoginHost = QStringLiteral("127.0.0.1");
// handleLogin compares this for equality, so a client of a newer version is refused just like one
// of an older version.
const QString ClientVersion = QStringLiteral(VEL_CLIENT_VERSION);

// Parameters of a packet; an empty line is no parameter at all.
QStringList fieldsOf(const Packet &packet)
{
    // The handlers that expect 0 parameters depend on this: an empty line has to count as 0, not
    // as one empty string.
    return packet.parameterLine().isEmpty() ? QStringList() : packet.parameters();
}

} // namespace

MessageServer::MessageServer(Company *company, QObject *parent)
    : QObject(parent)
    , m_company(company)
    , m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &MessageServer::onNewConnection);

    using namespace std::placeholders;
    // setHandler stores one handler per command, so a later registration for the same number
    // replaces the one made here.
    setHandler(Command::Login, std::bind(&MessageServer::handleLogin, this, _1, _2));
    setHandler(Command::KeepAlive, std::bind(&MessageServer::handleKeepAlive, this, _1, _2));
    setHandler(Command::ChangeStatus, std::bind(&MessageServer::handleChangeStatus, this, _1, _2));
    setHandler(Command::ChangePassword, std::bind(&MessageServer::handlePassword, this, _1, _2));
    setHandler(Command::GetUserConfig, std::bind(&MessageServer::handleGetUserConfig, this, _1, _2));
    setHandler(Command::SetUserConfig, std::bind(&MessageServer::handleSetUserConfig, this, _1, _2));
    setHandler(Command::GetPlugins, std::bind(&MessageServer::handlePlugins, this, _1, _2));
    setHandler(Command::GetFaces, std::bind(&MessageServer::handleFaces, this, _1, _2));
    setHandler(Command::GetBrands, std::bind(&MessageServer::handleEmptyList, this, _1, _2));
    setHandler(Command::OfflineFiles, std::bind(&MessageServer::handleEmptyList, this, _1, _2));
}

MessageServer::~MessageServer() = default;

bool MessageServer::listen(quint16 port, QString *error)
{
    // Port 0 lets the system pick a free port, which port() then reports. The error string is
    // written only on failure, and the pointer must not be null.
    if (m_server->listen(QHostAddress::LocalHost, port))
        return true;
    *error = m_server->errorString();
    return false;
}

quint16 MessageServer::port() const
{
    return m_server->serverPort();
}

void MessageServer::setEndpoints(const QString &webServer, const QString &fileHost, quint16 filePort)
{
    m_webServer = webServer;
    m_fileHost = fileHost;
    m_filePort = filePort;
}

void MessageServer::setCipherType(const QString &account, int type)
{
    // An unknown account is ignored. handleLogin reads the type while it builds its reply, so set
    // it before the client logs in.
    if (Company::Account *a = m_company->account(account))
        a->cipherType = type;
}

// The token is computed, not stored, which lets findLoginToken try accounts that have not logged
// in during this run.
QByteArray MessageServer::tokenOf(const QString &account) const
{
    // Stable per account, so a client relogging after a server restart still fits.
    return CDataEncrypt::sha256Hex("velmor-test-token|" + account.toUtf8()).left(24);
}

void MessageServer::setEcho(quint16 command, bool on)
{
    if (on)
        m_echo.insert(command);
    else
        m_echo.remove(command);
}

void MessageServer::setReplyRule(quint16 command, const ReplyRule &rule)
{
    // Normal is stored as the absence of a rule, so onPacket never finds a Normal entry in
    // m_rules.
    if (rule.mode == ReplyRule::Normal)
        m_rules.remove(command);
    else
        m_rules.insert(command, rule);
}

MessageConnection *MessageServer::connection(int id) const
{
    // Gives null for an unknown id and also for a connection that has been destroyed, because the
    // map holds QPointers.
    return m_connections.value(id);
}

QList<MessageConnection *> MessageServer::connections() const
{
    QList<MessageConnection *> out;
    // Destroyed connections keep their map entry with a null pointer, so they are skipped here.
    // The list comes out in ascending id, which is the order of arrival.
    for (const auto &c : m_connections) {
        if (c)
            out.append(c);
    }
    return out;
}

QList<MessageConnection *> MessageServer::connectionsOfUser(const QString &userId) const
{
    QList<MessageConnection *> out;
    // A user can briefly have two sessions, since handleLogin starts the new one after looking for
    // old ones to close.
    for (MessageConnection *c : connections()) {
        if (c->isLoggedIn() && c->userId() == userId && c->isOpen())
            out.append(c);
    }
    return out;
}

QHash<QString, QList<Company::Terminal>> MessageServer::liveTerminals() const
{
    QHash<QString, QList<Company::Terminal>> out;
    for (MessageConnection *c : connections()) {
        // State 0 counts as offline even while the line is open. A user whose connections have
        // states 2 and 0 gets one terminal, {1, 2}.
        if (c->isLoggedIn() && c->isOpen() && c->userState() != 0)
            out[c->userId()].append({1, c->userState()});
    }
    // Accounts nobody is logged in as are offline, whatever the generator chose.
    for (const Company::Account &a : m_company->accounts()) {
        if (!out.contains(a.userId))
            out.insert(a.userId, {});
    }
    return out;
}

Packet MessageServer::replyTo(const Packet &request, const QStringList &parameters)
{
    Packet reply(request.command());
    reply.setRequestId(request.requestId());
    // An empty list leaves the parameter line untouched; handleKeepAlive answers this way.
    if (!parameters.isEmpty())
        reply.setParameters(parameters);
    return reply;
}

void MessageServer::sendError(MessageConnection *connection, const Packet &request, int code)
{
    qCInfo(lcTestServer).noquote() << QStringLiteral("messaging #%1: command %2 (request %3) answered with error %4")
                                          .arg(connection->id())
                                          .arg(request.command())
                                          .arg(request.requestId())
                                          .arg(code);
    // An error is the code as parameter 0 plus the error flag. Some refusals, such as "220" in
    // onPacket and "400" in handlePassword, are ordinary replies without the flag.
    Packet reply = replyTo(request, {QString::number(code)});
    reply.setErrorFlag(1);
    connection->send(reply);
}

bool MessageServer::contentOf(MessageConnection *connection, const Packet &request,
                              QByteArray *content)
{
    const QByteArray raw = request.body();
    // Without a content-length property the length stays 0, so the body must then be empty or all
    // zero bytes.
    int length = 0;
    if (request.hasProperty(QStringLiteral("content-length"))) {
        bool ok = false;
        length = request.property(QStringLiteral("content-length")).toInt(&ok);
        // A length that is not a number or is negative becomes -1, which fails the range check
        // below and ends in the same error as a wrong length.
        if (!ok || length < 0)
            length = -1;
    }
    // SM4 leaves the zero bytes that filled the last block; nothing else may follow.
    bool fits = length >= 0 && raw.size() >= length;
    // With content-length 5 and 16 raw bytes, bytes 5 to 15 must all be zero. The loop stops at
    // the first one that is not.
    for (int i = length; fits && i < raw.size(); ++i)
        fits = raw.at(i) == 0;
    if (!fits) {
        qCWarning(lcTestServer).noquote()
            << QStringLiteral("messaging #%1: command %2 has %3 content bytes for content-length \"%4\"; text %5")
                   .arg(connection->id())
                   .arg(request.command())
                   .arg(raw.size())
                   .arg(QString::fromUtf8(request.property(QStringLiteral("content-length"))), dump(request));
        // The error has already been sent when this returns false, so the caller must just return.
        // The output argument is left unchanged.
        sendError(connection, request, 201);
        return false;
    }
    *content = raw.left(length);
    return true;
}

bool MessageServer::parametersOf(MessageConnection *connection, const Packet &request, int count,
                                 QStringList *parameters, bool atLeast)
{
    *parameters = fieldsOf(request);
    // The list is filled in before the check, so it holds the received parameters even on failure.
    // As in contentOf, false means the request has been answered.
    if (parameters->size() == count || (atLeast && parameters->size() > count))
        return true;
    qCWarning(lcTestServer).noquote()
        << QStringLiteral("messaging #%1: command %2 with %3 parameters (\"%4\"), expected %5; text %6")
               .arg(connection->id())
               .arg(request.command())
               .arg(parameters->size())
               .arg(request.parameterLine())
               .arg(count)
               .arg(dump(request));
    sendError(connection, request, 201);
    return false;
}

QString MessageServer::dump(const Packet &packet)
{
    // Passwords never reach the log.
    Packet shown(packet);
    for (auto it = packet.properties().cbegin(); it != packet.properties().cend(); ++it) {
        if (it.key().contains(QLatin1String("pwd"), Qt::CaseInsensitive)
            || it.key().contains(QLatin1String("password"), Qt::CaseInsensitive))
            shown.addProperty(it.key(), QByteArray("hidden"));
    }
    return wireDump(shown.toByteArray());
}

void MessageServer::setDocument(Packet &packet, const QByteArray &document)
{
    QByteArray body = document;
    // A document of exactly 65536 bytes still travels plain; 65537 bytes is the first size to be
    // compressed.
    if (document.size() > ZipAbove) {
        body = qCompress(document, 9).mid(4); // a bare zlib stream, no size prefix
        packet.addProperty(QStringLiteral("datazip"), QStringLiteral("1"));
    }
    // Counts the bytes actually sent, so for a compressed document it is the compressed size and
    // must be taken after qCompress.
    packet.addProperty(QStringLiteral("content-length"), QString::number(body.size()));
    packet.setBody(body);
}

void MessageServer::announcePresence(const QString &userId, int state)
{
    // The person may be missing from the company; the push then carries an empty name.
    const Company::Person *person = m_company->person(userId);
    for (MessageConnection *c : connections()) {
        // The user's own sessions get no push, and neither do connections that have not logged in
        // or are closed.
        if (!c->isLoggedIn() || c->userId() == userId || !c->isOpen())
            continue;
        Packet push(Command::PresenceChanged);
        push.setParameters({QString::number(state), userId, m_company->siteId(),
                            person ? person->name : QString(), QStringLiteral("1")});
        c->push(push);
    }
}

void MessageServer::onNewConnection()
{
    // One newConnection signal can stand for several waiting sockets, so the queue is emptied each
    // time.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        const int id = m_nextConnection++;
        // The connection knows nothing of accounts; the callback lets it ask which token fits a
        // packet it holds.
        auto *connection = new MessageConnection(
            id, socket, [this](const QByteArray &wire) { return findLoginToken(wire); }, this);
        m_connections.insert(id, connection);
        connect(connection, &MessageConnection::packetReceived, this, &MessageServer::onPacket);
        connect(connection, &MessageConnection::closed, this, [this](MessageConnection *c) {
            qCDebug(lcTestServer) << "messaging #" << c->id() << "closed";
            // Others hear of a logout only if this line showed a state other than 0 and the user
            // has no open session left. handleLogin sets a replaced session to 0 first, so closing
            // that one announces nothing.
            if (c->isLoggedIn() && c->userState() != 0 && connectionsOfUser(c->userId()).isEmpty())
                announcePresence(c->userId(), 0);
            emit connectionClosed(c->id());
        });
        qCDebug(lcTestServer) << "messaging #" << id << "connected";
        // Emitted last, so a slot can already find the connection by its id and its signals are
        // wired.
        emit connectionOpened(id);
    }
}

QByteArray MessageServer::findLoginToken(const QByteArray &wire) const
{
    // The flags and the cipher type are read from the header, so the packet must have at least 14
    // bytes. The two flags also go into the packet key.
    const qint8 flag1 = qint8(wire.at(8));
    const qint8 flag2 = qint8(wire.at(9));
    const int cipher = qint8(wire.at(13));
    const QByteArray text = wire.mid(Packet::HeaderSize);
    // The header does not name the account, so each account's token is tried in turn. With the
    // right one the first line decrypts to something like "bob x y", whose first field equals that
    // account's name; a wrong token gives bytes that do not match. If none fits, the result is
    // empty.
    for (const Company::Account &a : m_company->accounts()) {
        const QByteArray token = tokenOf(a.account);
        const QByteArray plain =
            CDataEncrypt::decrypt(text, Packet::packetKey(flag1, flag2, token), cipher);
        const QByteArray firstField = plain.left(plain.indexOf('\n')).split(' ').value(0);
        if (Packet::FromPercentEncoding(firstField) == a.account.toUtf8())
            return token;
    }
    return QByteArray();
}

void MessageServer::onPacket(MessageConnection *connection, const Packet &packet)
{
    const quint16 command = packet.command();
    qCDebug(lcTestServer).noquote() << QStringLiteral("messaging #%1 <- %2 [%3]")
                                           .arg(connection->id())
                                           .arg(command)
                                           .arg(packet.parameterLine());
    // Emitted before any check, so listeners also see packets that are then refused, echoed or
    // dropped.
    emit packetReceived(connection->id(), packet);

    // Command 8 is the one command let through without a session, since otherwise nobody could
    // start one.
    if (command != 8 && !connection->isLoggedIn()) {
        sendError(connection, packet, 302);
        return;
    }
    // Comes before the fault draws, so echoed packets do not shift the random sequence of a seeded
    // run.
    if (m_echo.contains(command)) {
        ++m_echoed;
        connection->send(packet);
        return;
    }

    ReplyRule rule;
    // Busy, late and withheld answers apply to these two commands only; drops can hit others too.
    const bool send = command == 601 || command == 419;
    // Each call to strikes may consume a random number, so the order of these tests is part of
    // what a seed reproduces. Late is drawn only when busy did not strike.
    if (send && strikes(m_faults.busyPerMille)) {
        ++m_faultCounts.busy;
        rule.mode = ReplyRule::Retry220;
    } else if (send && strikes(m_faults.latePerMille)) {
        ++m_faultCounts.late;
        rule.mode = ReplyRule::Late;
        rule.delayMsecs = m_faults.lateMsecs;
    }
    // Before the answer the request is lost with the line; after it, only
    // what the client had not read yet.
    enum { Stay, DropBefore, DropAfter } drop = Stay;
    if (command != 8 && strikes(m_faults.dropPerMille)) {
        ++m_faultCounts.drops;
        // A second draw splits the drops about evenly between the two moments.
        drop = strikes(500) ? DropBefore : DropAfter;
    }
    if (drop == DropBefore) {
        connection->close();
        return;
    }
    // A guard is used because the code below has several returns, and the line must drop after
    // each of them, including the one that sends no answer. It has to be declared after drop,
    // which it reads by reference at scope end.
    auto dropLater = qScopeGuard([connection, &drop] {
        if (drop == DropAfter)
            connection->close();
    });
    // A random fault takes precedence over a rule set by the test, and the rule's remaining count
    // is then not used up.
    const auto ruleIt = rule.mode != ReplyRule::Normal ? m_rules.end() : m_rules.find(command);
    if (ruleIt != m_rules.end()) {
        // Copied before the erase below, which would invalidate the iterator. With times 2, the
        // first request lowers it to 1, the second to 0 and removes the rule, and the third is
        // answered normally. A count that is not positive never runs out.
        rule = ruleIt.value();
        if (ruleIt->times > 0 && --ruleIt->times == 0)
            m_rules.erase(ruleIt);
    }
    // Missing, Error and Retry220 return without calling the handler, so the request has no effect
    // on the company or on other clients. Late goes on to the handler.
    switch (rule.mode) {
    case ReplyRule::Missing:
        return;
    case ReplyRule::Error:
        sendError(connection, packet, rule.code);
        return;
    case ReplyRule::Retry220:
        connection->send(replyTo(packet, {QStringLiteral("220")}));
        return;
    case ReplyRule::Late:
    case ReplyRule::Normal:
        break;
    }

    // Held as a copy, so a handler may replace its own registration while it runs.
    const Handler handler = m_handlers.value(command);
    if (!handler) {
        qCWarning(lcTestServer).noquote()
            << QStringLiteral("messaging #%1: no handler for command %2; text %3")
                   .arg(connection->id())
                   .arg(command)
                   .arg(dump(packet));
        sendError(connection, packet, 222);
        return;
    }
    // The delay and the swallowing hold for the handler call only and are reset below, since the
    // connection lives on. A reply sent after the handler has returned gets neither.
    connection->setSendDelay(rule.mode == ReplyRule::Late ? rule.delayMsecs : 0);
    // Unlike a Missing rule, this still runs the handler, so the message is taken and just the
    // answer is lost.
    const bool withhold = send && strikes(m_faults.withholdPerMille);
    if (withhold)
        ++m_faultCounts.withheld;
    connection->setSwallowReplies(withhold);
    handler(connection, packet);
    connection->setSwallowReplies(false);
    connection->setSendDelay(0);
}

void MessageServer::setFaultPlan(const FaultPlan &plan)
{
    // Seeding again restarts the sequence, so setting the same plan twice replays the same draws.
    m_faults = plan;
    m_faultRandom.seed(plan.seed);
}

bool MessageServer::strikes(int perMille)
{
    // bounded(1000) gives 0 to 999, so 250 strikes on 0 to 249 and 1000 strikes every time. A
    // chance of 0 returns before drawing, so switching a fault on or off shifts the draws that
    // follow.
    return perMille > 0 && int(m_faultRandom.bounded(1000)) < perMille;
}

bool MessageServer::repeatsPush()
{
    // Draws from the same generator as onPacket and counts a hit, so ask once per push; a second
    // call could give another answer.
    if (!strikes(m_faults.repeatPerMille))
        return false;
    ++m_faultCounts.repeated;
    return true;
}

void MessageServer::handleLogin(MessageConnection *connection, const Packet &request)
{
    // The client reads every login reply, refusals included, before it knows the new token.
    auto refuse = [&](int code, const QString &why) {
        qCInfo(lcTestServer).noquote()
            << QStringLiteral("messaging #%1: login refused with %2: %3").arg(connection->id()).arg(code).arg(why);
        Packet reply = replyTo(request, {QString::number(code)});
        reply.setErrorFlag(1);
        connection->sendClear(reply);
    };

    const QStringList p = fieldsOf(request);
    // The fields used are 0 for the account, 1 for the domain, 3 for the password and 6 for the
    // client version. The first check that fails sets the code: a wrong domain together with a
    // wrong password gives 262, not 208.
    if (p.size() != 8 || !request.hasProperty(QStringLiteral("macaddr"))) {
        refuse(201, QStringLiteral("%1 parameters, macaddr %2")
                        .arg(p.size())
                        .arg(request.hasProperty(QStringLiteral("macaddr")) ? "present" : "missing"));
        return;
    }
    Company::Account *account = m_company->account(p.at(0));
    if (!account)
        return refuse(205, QStringLiteral("no account %1").arg(p.at(0)));
    if (p.at(1) != m_company->domain())
        return refuse(262, QStringLiteral("domain %1").arg(p.at(1)));
    if (p.at(3) != account->password)
        return refuse(208, QStringLiteral("wrong password for %1").arg(account->account));
    if (p.at(6) != ClientVersion)
        return refuse(226, QStringLiteral("client version %1").arg(p.at(6)));
    // Checked last and cleared at once, so the forced refusal hits one login that would have
    // succeeded; a login failing an earlier check does not use it up.
    if (m_refuseLoginCode != 0) {
        const int code = m_refuseLoginCode;
        m_refuseLoginCode = 0;
        return refuse(code, QStringLiteral("as the test asked"));
    }

    const Company::Person *person = m_company->person(account->userId);
    const QByteArray token = tokenOf(account->account);
    // An account without a person shows its account name instead.
    Packet reply = replyTo(request, {account->userId, m_company->siteId(), account->accountKey,
                                     person ? person->name : account->account});
    reply.addProperty(QStringLiteral("msgencrypt"), QString::number(account->cipherType));
    // The token travels encrypted under the key from setTokenKey and then in Base64, so that key
    // must be set before the first login and match the client's.
    reply.addProperty(QStringLiteral("msgtoken"),
                      QString::fromLatin1(CDataEncrypt::encrypt(token, m_tokenKey, CDataEncrypt::Aes256).toBase64()));
    reply.addProperty(QStringLiteral("appid"), m_company->appId());
    reply.addProperty(QStringLiteral("appsecret"), m_company->appSecret());
    reply.addProperty(QStringLiteral("scname"), m_company->companyName());
    reply.addProperty(QStringLiteral("cflag"), QString::number(account->featureFlags));
    reply.addProperty(QStringLiteral("roleacexml"), account->roleXml);
    const QString fileServer = QStringLiteral("%1:%2").arg(m_fileHost).arg(m_filePort);
    if (m_serverMapInfo) {
        // A map for another login server first: the client must pick the entry for its own.
        const QJsonArray map{
            QJsonObject{{QStringLiteral("login_server"), QStringLiteral("10.0.0.1")},
                        {QStringLiteral("web_server"), QStringLiteral("http://10.0.0.1:8080")},
                        {QStringLiteral("file_server"), QStringLiteral("10.0.0.1:6667")}},
            QJsonObject{{QStringLiteral("login_server"), LoginHost},
                        {QStringLiteral("web_server"), m_webServer},
                        {QStringLiteral("file_server"), fileServer}}};
        reply.addProperty(QStringLiteral("servermapinfo"),
                          QUrl::toPercentEncoding(QString::fromUtf8(QJsonDocument(map).toJson(QJsonDocument::Compact))));
    } else {
        // The addresses go out either in the map or as these three properties, never both, so each
        // form can be tested alone.
        reply.addProperty(QStringLiteral("webserver"), m_webServer);
        reply.addProperty(QStringLiteral("fileserveraddr"), m_fileHost);
        reply.addProperty(QStringLiteral("fileserverport"), QString::number(m_filePort));
    }
    // Sent before startSession gives the connection its token, in the clear form the client can
    // read at this point.
    connection->sendClear(reply);

    // One session per account: an older one learns it was logged in elsewhere.
    for (MessageConnection *other : connectionsOfUser(account->userId)) {
        // A second login on the same connection finds itself in the list and must not be closed.
        // The list is a copy, so closing others inside the loop does not disturb it.
        if (other == connection)
            continue;
        Packet kicked(Command::LoggedInElsewhere);
        kicked.setParameters({QStringLiteral("1")});
        other->push(kicked);
        // Must come before close, or the closed slot could report the user offline in the middle
        // of a new login.
        other->setUserState(0);
        other->close();
    }
    connection->startSession(account->account, account->userId, account->cipherType, token);
    qCInfo(lcTestServer).noquote() << QStringLiteral("messaging #%1: %2 logged in (cipher type %3)")
                                          .arg(connection->id())
                                          .arg(account->account)
                                          .arg(account->cipherType);
    // The session has started by now, so a slot on loggedIn can already find this connection
    // through connectionsOfUser while it is open.
    announcePresence(account->userId, 1);
    emit loggedIn(connection->id(), account->account);
}

void MessageServer::handleKeepAlive(MessageConnection *connection, const Packet &request)
{
    QStringList p;
    if (parametersOf(connection, request, 0, &p))
        connection->send(replyTo(request));
}

void MessageServer::handleChangeStatus(MessageConnection *connection, const Packet &request)
{
    QStringList p;
    if (!parametersOf(connection, request, 1, &p))
        return;
    bool ok = false;
    const int state = p.at(0).toInt(&ok);
    // Text such as "abc" and numbers outside 0 to 5 are answered with 201 and leave the state as
    // it was.
    if (!ok || state < 0 || state > 5) {
        sendError(connection, request, 201);
        return;
    }
    // Stored before the announcement, so presence documents built from liveTerminals already agree
    // with the push.
    connection->setUserState(state);
    connection->send(replyTo(request, {QString::number(state)}));
    announcePresence(connection->userId(), state);
}

void MessageServer::handlePassword(MessageConnection *connection, const Packet &request)
{
    QStringList p;
    if (!parametersOf(connection, request, 1, &p))
        return;
    // The account comes from the session, not from the request, so a client can change only its
    // own password.
    Company::Account *account = m_company->account(connection->account());
    const QString oldPassword = QString::fromUtf8(request.property(QStringLiteral("oldpwd")));
    const QString newPassword = QString::fromUtf8(request.property(QStringLiteral("newpwd")));
    if (p.at(0) != QLatin1String("0") || !request.hasProperty(QStringLiteral("newpwd"))) {
        sendError(connection, request, 201);
        return;
    }
    if (!account || oldPassword != account->password) {
        // A wrong old password is a normal result for the client, not a malformed request, so it
        // goes out without the error flag.
        connection->send(replyTo(request, {QStringLiteral("400")}));
        return;
    }
    // Checked at the next login; sessions already open go on.
    account->password = newPassword;
    connection->send(replyTo(request, {QStringLiteral("0")}));
}

void MessageServer::handleGetUserConfig(MessageConnection *connection, const Packet &request)
{
    QStringList p;
    if (!parametersOf(connection, request, 2, &p))
        return;
    // Parameter 1 must be the session's own user id, so one user cannot read another's
    // configuration.
    if (p.at(1) != connection->userId()) {
        sendError(connection, request, 912);
        return;
    }
    const Company::Account *account = m_company->account(connection->account());
    Packet reply = replyTo(request, p);
    // Only "contact" has stored content. Other names get an empty document with content-length 0,
    // not an error.
    setDocument(reply, p.at(0) == QLatin1String("contact") && account ? account->reminderConfig
                                                                      : QByteArray());
    connection->send(reply);
}

void MessageServer::handleSetUserConfig(MessageConnection *connection, const Packet &request)
{
    QStringList p;
    QByteArray content;
    // contentOf runs only if the parameters were right, so a bad request gets one error reply and
    // not two.
    if (!parametersOf(connection, request, 2, &p) || !contentOf(connection, request, &content))
        return;
    if (p.at(1) != connection->userId()) {
        sendError(connection, request, 912);
        return;
    }
    // Other names are acknowledged below but not kept, which is why handleGetUserConfig returns
    // them empty.
    if (p.at(0) == QLatin1String("contact")) {
        if (Company::Account *account = m_company->account(connection->account()))
            account->reminderConfig = content;
    }
    connection->send(replyTo(request, p));
}

void MessageServer::handlePlugins(MessageConnection *connection, const Packet &request)
{
    QStringList p;
    if (!parametersOf(connection, request, 3, &p))
        return;
    // The user and site ids must be the session's own; parameter 1 is not checked.
    if (p.at(0) != connection->userId() || p.at(2) != m_company->siteId()) {
        sendError(connection, request, 201);
        return;
    }
    Packet reply = replyTo(request, {QStringLiteral("0")});
    setDocument(reply, CompanyDocuments::webApps(*m_company));
    connection->send(reply);
}

void MessageServer::handleFaces(MessageConnection *connection, const Packet &request)
{
    QStringList p;
    if (!parametersOf(connection, request, 0, &p))
        return;
    const Company::Account *account = m_company->account(connection->account());
    Packet reply = replyTo(request, {QStringLiteral("0")});
    // Without an account the reply falls back to the same empty list that handleEmptyList sends.
    setDocument(reply, account ? CompanyDocuments::faces(*account) : QByteArray("<l/>"));
    connection->send(reply);
}

void MessageServer::handleEmptyList(MessageConnection *connection, const Packet &request)
{
    // Brands and offline files: the company has none.
    QStringList p;
    if (!parametersOf(connection, request, 0, &p))
        return;
    Packet reply = replyTo(request, {QStringLiteral("0")});
    // An empty root element gives the client well-formed XML to parse, which an empty body would
    // not.
    setDocument(reply, QByteArray("<l/>"));
    connection->send(reply);
}
