#ifndef SERVERSESSION_H
#define SERVERSESSION_H

#include "support/directoryfixture.h"
#include "Data/organizationmanager.h"

#include "Network/ciphercontext.h"
#include "Network/commonsocket.h"
#include "Network/packet.h"
#include "Network/webgate.h"
#include "testserver.h"
#include "version.h"

#include <QSignalSpy>
#include <QtTest>

#include <functional>

// A directory manager logged in to the loopback test server as an account
// of cipher type 0, with the command connection's packets routed to it the
// way the application object routes them: the login reply fills the login
// values and the role rules before the manager sees it.
class ServerSession
{
public:
    explicit ServerSession(const TestServer::Options &options = TestServer::Options{QString(), 60})
        : server(options)
        , fixture(socket, network, false)
    {
        QObject::connect(&socket, &CommonSocket::getPacket, [this](Packet *packet, Packet *request) {
            if (packet->command() == commandNumber(Command::Login))
                takeLogin(packet);
            if (route)
                route(packet, request);
            else
                fixture.manager->getPacket(packet, request);
        });
    }

    ~ServerSession()
    {
        socket.abort();
        CipherContext::set(0, QByteArray());
    }

    // Starts the server once, so a test can edit the company before logging in.
    bool start()
    {
        QString error;
        if (!started && !(started = server.start(&error)))
            qWarning() << "test server:" << error;
        return started;
    }

    // Starts the server when needed and logs in; false with a reason in the
    // test log.
    bool login(const QString &account = QStringLiteral("clear"),
               const QString &password = QStringLiteral("clear123"))
    {
        if (!start())
            return false;
        CipherContext::set(0, QByteArray());
        loggedIn = false;
        socket.addLoginPacket(QStringLiteral("127.0.0.1"), server.messagingPort(),
                              {account, server.company().domain(), QStringLiteral("1"), password,
                               QStringLiteral("0"), QStringLiteral("0"), QStringLiteral(VEL_CLIENT_VERSION),
                               QStringLiteral("4")});
        if (!QTest::qWaitFor([this] { return loggedIn; }, 5000))
            return false;
        // The tree the login reads from the tables, whole, as a test starts from it.
        manager()->organizationManager()->finishLoading();
        return true;
    }

    DataManager *manager() const { return fixture.manager.get(); }

    TestServer server;
    CommonSocket socket;
    WebGate network;
    DirectoryFixture fixture;
    bool started = false;
    bool loggedIn = false;
    // Replaces the routing to the manager when set.
    std::function<void(Packet *, Packet *)> route;

private:
    void takeLogin(Packet *reply)
    {
        LoginValues &login = fixture.login;
        login.userId = reply->parameterAt(0);
        login.siteId = reply->parameterAt(1);
        login.accountKey = reply->parameterAt(2);
        login.displayName = reply->parameterAt(3);
        login.webServer = QString::fromUtf8(reply->property(QStringLiteral("webserver")));
        login.appId = QString::fromUtf8(reply->property(QStringLiteral("appid")));
        login.appSecret = QString::fromUtf8(reply->property(QStringLiteral("appsecret")));
        socket.setUserId(login.userId);
        fixture.manager->parseRoleaceXml(QString::fromUtf8(reply->property(QStringLiteral("roleacexml"))));
        loggedIn = true;
    }
};

#endif // SERVERSESSION_H
