#ifndef MESSAGESERVER_H
#define MESSAGESERVER_H

#include "company.h"
#include "Network/packet.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QSet>

#include <functional>

class MessageConnection;
class QTcpServer;

// The messaging endpoint: accepts clients on loopback, checks the login
// against the company's accounts and hands every later packet to the handler
// registered for its command. Session commands (login, keep-alive, presence,
// password, user configuration, web applications, emoticons) are handled
// here; the directory commands are registered by DirectoryService. Message
// relay between accounts (MessageRelay) plugs in the same way, with setHandler.
class MessageServer : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<void(MessageConnection *connection, const Packet &request)>;

    // How the next requests of one command are answered (see TestServer).
    struct ReplyRule
    {
        enum Mode { Normal, Late, Missing, Error, Retry220 };
        Mode mode = Normal;
        int code = 0;      // Error: the code in parameter 0
        int delayMsecs = 0; // Late: how long every packet of the answer waits
        int times = -1;    // requests it applies to; -1 for all
    };

    // Faults at random, all drawn from one seed so a run can be repeated.
    // Chances are per thousand requests (pushes for repeatPerMille).
    struct FaultPlan
    {
        quint32 seed = 1;
        int dropPerMille = 0;     // a request: the line drops before or after its answer
        int busyPerMille = 0;     // a message send: answered "220", not taken
        int latePerMille = 0;     // a message send: its answer waits lateMsecs
        int lateMsecs = 0;
        int withholdPerMille = 0; // a message send: taken and relayed, never answered
        int repeatPerMille = 0;   // a push: written twice
    };
    // How often each fault struck.
    struct FaultCounts
    {
        int drops = 0;
        int busy = 0;
        int late = 0;
        int withheld = 0;
        int repeated = 0;
    };

    MessageServer(Company *company, QObject *parent = nullptr);
    ~MessageServer() override;

    bool listen(quint16 port, QString *error);
    quint16 port() const;

    // What the login reply announces.
    void setTokenKey(const QByteArray &key) { m_tokenKey = key; }
    void setEndpoints(const QString &webServer, const QString &fileHost, quint16 filePort);
    void setServerMapInfo(bool on) { m_serverMapInfo = on; }
    void setCipherType(const QString &account, int type);
    // The message token the account gets at every login.
    QByteArray tokenOf(const QString &account) const;

    void setHandler(quint16 command, Handler handler) { m_handlers.insert(command, std::move(handler)); }
    void setHandler(Command command, Handler handler) { setHandler(commandNumber(command), std::move(handler)); }
    // The handler in place, to wrap or put back.
    Handler handler(Command command) const { return m_handlers.value(commandNumber(command)); }
    void setReplyRule(quint16 command, const ReplyRule &rule);
    void clearReplyRules() { m_rules.clear(); }
    // Every packet of the command comes back as it was sent, before any rule or
    // handler sees it: the bare round trip, for benchmarks.
    void setEcho(quint16 command, bool on);
    int echoCount() const { return m_echoed; }
    void refuseNextLogin(int code) { m_refuseLoginCode = code; }
    // An empty plan turns the faults off; the counts stay.
    void setFaultPlan(const FaultPlan &plan);
    FaultCounts faultCounts() const { return m_faultCounts; }
    // Whether a push written now goes a second time (counted).
    bool repeatsPush();

    MessageConnection *connection(int id) const;
    QList<MessageConnection *> connections() const;
    QList<MessageConnection *> connectionsOfUser(const QString &userId) const;
    // Terminals of every logged-in account, for presence documents.
    QHash<QString, QList<Company::Terminal>> liveTerminals() const;

    // Helpers for handlers: a reply carries the request's command and id.
    static Packet replyTo(const Packet &request, const QStringList &parameters = {});
    static void sendError(MessageConnection *connection, const Packet &request, int code);
    // The content up to "content-length"; false (and an error reply) when the
    // content and its length disagree.
    static bool contentOf(MessageConnection *connection, const Packet &request, QByteArray *content);
    // The parameters; false (and an error reply) unless there are exactly `count`
    // (at least `count` when `atLeast`).
    static bool parametersOf(MessageConnection *connection, const Packet &request, int count,
                             QStringList *parameters, bool atLeast = false);
    // Sets the packet's body, compressed with "datazip" when it is large.
    static void setDocument(Packet &packet, const QByteArray &document);
    // The packet's plain text in hex, cut short, for the log.
    static QString dump(const Packet &packet);

    // Tells the others that a user's presence changed (command 802).
    void announcePresence(const QString &userId, int state);

signals:
    void connectionOpened(int id);
    void connectionClosed(int id);
    void loggedIn(int id, const QString &account);
    void packetReceived(int connectionId, const Packet &packet);

private:
    void onNewConnection();
    void onPacket(MessageConnection *connection, const Packet &packet);
    QByteArray findLoginToken(const QByteArray &wire) const;
    bool strikes(int perMille);

    void handleLogin(MessageConnection *connection, const Packet &request);
    void handleKeepAlive(MessageConnection *connection, const Packet &request);
    void handleChangeStatus(MessageConnection *connection, const Packet &request);
    void handlePassword(MessageConnection *connection, const Packet &request);
    void handleGetUserConfig(MessageConnection *connection, const Packet &request);
    void handleSetUserConfig(MessageConnection *connection, const Packet &request);
    void handlePlugins(MessageConnection *connection, const Packet &request);
    void handleFaces(MessageConnection *connection, const Packet &request);
    void handleEmptyList(MessageConnection *connection, const Packet &request);

    Company *m_company;
    QTcpServer *m_server;
    QMap<int, QPointer<MessageConnection>> m_connections;
    int m_nextConnection = 1;
    QHash<quint16, Handler> m_handlers;
    QHash<quint16, ReplyRule> m_rules;
    QSet<quint16> m_echo;
    int m_echoed = 0;
    int m_refuseLoginCode = 0;
    FaultPlan m_faults;
    FaultCounts m_faultCounts;
    QRandomGenerator m_faultRandom;

    QByteArray m_tokenKey;
    QString m_webServer;
    QString m_fileHost;
    quint16 m_filePort = 0;
    bool m_serverMapInfo = false;
};

#endif // MESSAGESERVER_H
