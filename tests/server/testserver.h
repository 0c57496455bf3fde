#ifndef TESTSERVER_H
#define TESTSERVER_H

#include "company.h"
#include "fileserver.h"
#include "messagerelay.h"
#include "messageserver.h"
#include "Network/packet.h"
#include "webserver.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

class AccountRelay;
class DirectoryService;
class GroupRelay;

// A loopback messaging, file and web server for tests and for trying the
// client. Everything runs on the thread's Qt event loop, so a test drives it
// by spinning that loop (QTRY_*, QSignalSpy::wait, or the wait functions
// below); the client under test may live in the same process, which is why
// the server never reads or sets the client's process-wide cipher context.
//
//     TestServer server;                       // built-in accounts, 300 people
//     QVERIFY(server.start());
//     client.login("demo", "demo123", ...);    // to 127.0.0.1:server.messagingPort()
//     QVERIFY(server.waitForLogin("demo"));
//     Packet request;
//     QVERIFY(server.waitForCommand(Command::GetUserInfo, 5000, &request));
//
// Accounts of the built-in fixture (tests/server/fixtures/accounts.json):
// demo/demo123 and demo2/demo123 (cipher type 1), clear/clear123 (type 0),
// sm4/sm4pass (type 2); domain "velmor.test", site "S10001". The rest of the
// company is generated, the same for the same size. RawClient plays a second
// account on the line. File faults: files().setKnobs(); web faults and notice
// counts: web(). The accessors below need a started server.
//
// Messages between accounts go through relay(): 601 is acknowledged with the
// server time and pushed to the receiver as 800 (kept for its next login while
// it is away), its 604 and 602 get the message, its 603 becomes an 801 to the
// sender; 605, 640 (820 to a receiver that saw the notice) and 610-612 too.
// Faults of that flow:
//     server.relay().withholdAcks(2);          // relayed, never acknowledged
//     server.relay().withholdAck(id);          // the same for one message id
//     server.replyLate(601, 3000);             // acknowledgement 3 s late
//     server.reply220(601);                    // "220": not taken, the client sends again
//     server.replyMissing(601);                // not taken, no answer
//     server.relay().dropFetch(id);            // 602 unanswered once: the client must ask again
//     server.replyMissing(602);                // the same for the next fetch of any message
//     server.relay().withholdFetches(5);       // 5 fetches answered, the rest not until withholdFetches(-1)
//     server.replyError(640, 912);             // withdrawal refused, nothing withdrawn
//     server.replyError(610, 500);             // favourite refused, nothing stored
//     server.messaging().setFaultPlan(plan);   // seeded random drops, "220", late or
//                                              // withheld acks, pushes written twice
// Group messages go through groups(): 419 is acknowledged and pushed to the
// other members as 804 (acknowledged with 449), 420 fetches, 448 reads; group
// changes the directory answers reach the members as events (803); a group
// withdrawal becomes 820. A friend request (507) reaches the other account as
// 819, whose answer (508) comes back to the asker as a rejection (819) or adds
// the contact on both sides. 262 and 263 keep an account's emoticons.
//     server.relay().readOnOtherDevice("demo", id);      // 811 (812 with a group id)
//     server.groups().announceSharedFile(groupId, id);  // 818 to the other members
// Application notices for the notice board (800 with msgtype 3, fetched with
// 602 like any message): postNotices(account),
// or Options::notices for every account.
// Benchmarks measure the bare round trip of the same packets with setEcho().
class TestServer : public QObject
{
    Q_OBJECT

public:
    struct Options
    {
        QString fixture;       // accounts fixture; empty: the built-in one
        int companySize = 300; // people, accounts included
        quint16 messagingPort = 0; // 0: chosen by the system
        quint16 filePort = 0;
        quint16 webPort = 0;
        QByteArray tokenKey = "C3025fa7d18b0c9e72d5B6e3a8c07d41"; // the client's MsgTokenKey
        bool serverMapInfo = false; // announce addresses with "servermapinfo"
        bool notices = false;       // every account gets postNotices() at its next login
    };

    explicit TestServer(QObject *parent = nullptr);
    explicit TestServer(const Options &options, QObject *parent = nullptr);
    ~TestServer() override;

    // Loads the company and listens on 127.0.0.1; false (with the reason) on failure.
    bool start(QString *error = nullptr);

    quint16 messagingPort() const;
    quint16 filePort() const;
    quint16 webPort() const;
    QString webBaseUrl() const;

    Company &company() { return m_company; }
    MessageServer &messaging() { return *m_messaging; }
    DirectoryService &directory() { return *m_directory; }
    FileServer &files() { return *m_files; }
    WebServer &web() { return *m_web; }
    MessageRelay &relay() { return *m_relay; }
    GroupRelay &groups() { return *m_groups; }

    // --- accounts ---
    // The cipher type ("msgencrypt") the account gets from its next login on.
    void setCipherType(const QString &account, int type);
    // The message token the account's logins hand out (before enciphering).
    QByteArray messageToken(const QString &account) const;
    // The next login of any account is answered with the error flag and this code.
    void refuseNextLogin(int code = 208);

    // --- what clients sent ---
    // Messaging connections in the order they were accepted (ids from 1).
    QList<int> connectionIds() const;
    // The connection the account logged in on last, 0 when none.
    int connectionOf(const QString &account) const;
    // Well-formed packets a connection sent, in order, and the raw bytes of malformed ones.
    QList<Packet> receivedPackets(int connectionId) const;
    QList<QByteArray> malformedPackets(int connectionId) const;
    // Waits for the next packet of the command that no earlier call returned,
    // across all connections and in arrival order (packets that came before the
    // call count too). False on timeout.
    bool waitForCommand(quint16 command, int timeoutMsecs = 5000, Packet *packet = nullptr,
                        int *connectionId = nullptr);
    bool waitForCommand(Command command, int timeoutMsecs = 5000, Packet *packet = nullptr,
                        int *connectionId = nullptr)
    {
        return waitForCommand(commandNumber(command), timeoutMsecs, packet, connectionId);
    }
    bool waitForLogin(const QString &account, int timeoutMsecs = 5000);

    // --- how requests are answered ---
    // Each rule covers the next `times` requests of the command (-1: all of them).
    void replyLate(quint16 command, int delayMsecs, int times = 1);
    void replyMissing(quint16 command, int times = 1);
    void replyError(quint16 command, int code, int times = 1); // error flag 1, code in parameter 0
    void reply220(quint16 command, int times = 1);             // parameter 0 "220", no error flag
    void replyNormally(quint16 command);
    void replyLate(Command command, int delayMsecs, int times = 1) { replyLate(commandNumber(command), delayMsecs, times); }
    void replyMissing(Command command, int times = 1) { replyMissing(commandNumber(command), times); }
    void replyError(Command command, int code, int times = 1) { replyError(commandNumber(command), code, times); }
    void reply220(Command command, int times = 1) { reply220(commandNumber(command), times); }
    void replyNormally(Command command) { replyNormally(commandNumber(command)); }
    // Packets of the command come back unchanged, bypassing rules and handlers.
    void setEcho(quint16 command, bool on = true);
    void setEcho(Command command, bool on = true) { setEcho(commandNumber(command), on); }

    // --- injecting ---
    // A server push with a fresh request id, enciphered as the session says.
    void push(int connectionId, Packet packet);
    // An extra answer to a request the connection sent.
    void reply(int connectionId, const Packet &request, Packet reply);
    void closeConnection(int connectionId);
    // Sends the organisation changes made on company() since the sync id to every client.
    void pushOrganisationChanges(const QString &fromSyncId);
    // A few application notices from the company's applications to the
    // account, now or at its next login; their message ids.
    QStringList postNotices(const QString &account);

signals:
    void packetReceived(int connectionId, const Packet &packet);

private:
    struct Received
    {
        int connectionId;
        Packet packet;
    };

    bool takeNext(quint16 command, Packet *packet, int *connectionId);
    void setRule(quint16 command, MessageServer::ReplyRule::Mode mode, int code, int delay, int times);

    Options m_options;
    Company m_company;
    MessageServer *m_messaging = nullptr;
    DirectoryService *m_directory = nullptr;
    MessageRelay *m_relay = nullptr;
    GroupRelay *m_groups = nullptr;
    AccountRelay *m_accounts = nullptr;
    FileServer *m_files = nullptr;
    WebServer *m_web = nullptr;
    QList<Received> m_received;
    QHash<quint16, int> m_scan; // per command: index in m_received to look from
    QHash<QString, int> m_logins;
};

#endif // TESTSERVER_H
