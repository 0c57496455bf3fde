// The web API and the web-application list: the multipart form with its
// "authen" digest, web tokens and notice counts from the test server, the
// 259 list with cached icons, the 818 count push, and the addresses the
// applications may open.
#include "support/networksettled.h"
#include "support/serversession.h"
#include "support/socketbuffers.h"

#include "Data/webapplicationservice.h"
#include "Network/cdataencrypt.h"
#include "Network/fieldbounds.h"
#include "Network/packet.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>

namespace {

// Counts from the start of the server, so a test that repeats a request expects a growing total.
// Each comparison adds 0 or 1.
int requestsTo(TestServer &server, const QString &method, const QString &path)
{
    int count = 0;
    for (const WebServer::Request &r : server.web().requests())
        count += r.method == method && r.path == path;
    return count;
}

const QString TokenPath = QStringLiteral("/api/oauth/create_token.html");
const QString CountPath = QStringLiteral("/api/board/get_unread_count.html");

// Builds an application list answer by hand, so that handleCmdGetPlugins() can be tested without a
// server.
Packet list(const QByteArray &body)
{
    Packet packet(Command::GetPlugins);
    packet.setParameters({QStringLiteral("0")});
    packet.setBody(body);
    return packet;
}

// A service logged in to the test server through a session.
struct WebFixture
{
    // Sends application lists to the service and passes other packets on to the session's manager.
    // The lambda keeps a pointer to this object, so a fixture has to stay where it was built.
    WebFixture()
    {
        session.route = [this](Packet *packet, Packet *request) {
            if (packet->command() == commandNumber(Command::GetPlugins))
                service.handleCmdGetPlugins(packet);
            else
                session.manager()->getPacket(packet, request);
        };
    }

    ServerSession session;
    // Refers to an object inside session. Members are built in the order they are declared, so
    // session has to stay above it.
    WebApplicationService &service = *session.fixture.web;
};

// A service of nobody logged in, keeping its icons nowhere.
struct LoneService
{
    // login and network are declared first because the service is built with them; they are also
    // destroyed after it.
    LoginValues login;
    QNetworkAccessManager network;
    WebApplicationService service{login, network, [] { return QString(); }};
};

} // namespace

class TestWebApplications : public QObject
{
    Q_OBJECT

private slots:
    void formBody();
    void tokenFromTheServer();
    void tokenFailures_data();
    void tokenFailures();
    void listWithIconsAndCount();
    void listDetails();
    void listReplacedOrKept();
    void countPush_data();
    void countPush();
    void addresses_data();
    void addresses();
    void hostileAnswersStopWhileTheyCome_data();
    void hostileAnswersStopWhileTheyCome();
};

void TestWebApplications::formBody()
{
    const QByteArray boundary = WebApplicationService::formBoundary(1700000000);
    // These lines fix the shape: exactly 27 dashes, since the next character must exist and be
    // something else, and then nothing but digits.
    QVERIFY(boundary.startsWith(QByteArray(27, '-')));
    QVERIFY(boundary.size() > 27 && boundary.at(27) != '-');
    for (char c : boundary.mid(27))
        QVERIFY(c >= '0' && c <= '9');
    // The boundary depends on the time alone: the same second repeats it, the next one changes it.
    QCOMPARE(WebApplicationService::formBoundary(1700000000), boundary);
    QVERIFY(WebApplicationService::formBoundary(1700000001) != boundary);

    LoginValues login;
    login.siteId = QStringLiteral("S1");
    login.userId = QStringLiteral("U1");
    login.displayName = QStringLiteral("林晓明");
    login.appId = QStringLiteral("app");
    login.appSecret = QStringLiteral("secret");
    QNetworkAccessManager network;
    WebApplicationService service(login, network, [] { return QString(); });
    // The digest covers four values joined without a separator, in this order: "app", "secret",
    // "S1", "U1". A SHA-256 in hexadecimal has 64 characters, as checked below.
    const QByteArray authen = CDataEncrypt::sha256Hex("appsecretS1U1");
    QCOMPARE(service.authen(), authen);
    QCOMPARE(authen.size(), 64);

    const QByteArray body = WebApplicationService::formBody("B", service.formFields());
    const QByteArray part = "--B\r\nContent-Disposition: form-data; name=";
    // Compared byte for byte, so the order of the fields, the line ends and the name in UTF-8 all
    // count.
    QCOMPARE(body, part + "\"ssid\"\r\n\r\nS1\n" + part + "\"uid\"\r\n\r\nU1\n" + part + "\"uname\"\r\n\r\n"
                       + QStringLiteral("林晓明").toUtf8() + "\n" + part + "\"app_id\"\r\n\r\napp\n" + part
                       + "\"authen\"\r\n\r\n" + authen);
}

void TestWebApplications::tokenFromTheServer()
{
    WebFixture f;
    QVERIFY(f.session.login());
    // The spy has to be there before getToken() is called, to show that nothing is announced
    // during the call itself.
    QSignalSpy finished(&f.service, &WebApplicationService::getTokenFinished);
    f.service.getToken();
    // Always later, on the event loop.
    QCOMPARE(finished.count(), 0);
    QVERIFY(finished.wait(5000));
    QCOMPARE(f.service.webToken(), f.session.server.web().issuedTokens().last());
    // The new token also reaches the LoginValues that the session and the service share.
    QCOMPARE(f.session.fixture.login.webToken, f.service.webToken());

    const WebServer::Request request = f.session.server.web().requests().last();
    QCOMPARE(request.path, TokenPath);
    QCOMPARE(request.status, 200);
    const Company &company = f.session.server.company();
    // Worked out from the server's own company data and the user logged in, not with authen(), so
    // a wrong order or value in the service shows up here.
    QCOMPARE(request.fields.value(QStringLiteral("authen")),
             CDataEncrypt::sha256Hex((company.appId() + company.appSecret() + company.siteId()
                                      + f.session.fixture.login.userId).toUtf8()));
    QCOMPARE(request.fields.value(QStringLiteral("uname")), f.session.fixture.login.displayName.toUtf8());
    // Counted once more at the end, after the wait: one request has announced one result.
    QCOMPARE(finished.count(), 1);
}

void TestWebApplications::tokenFailures_data()
{
    QTest::addColumn<int>("apiFailure");
    QTest::addColumn<QString>("secret"); // empty: the real one
    QTest::addColumn<QString>("webServer"); // "-": the test server's

    QTest::newRow("server error") << 500 << "" << "-";
    QTest::newRow("wrong secret") << 0 << "guess" << "-";
    QTest::newRow("no web server") << 0 << "" << "";
    QTest::newRow("not a web address") << 0 << "" << "ftp://127.0.0.1";
}

// Two kinds of failure. When the server refuses, the old token is cleared and the signal still
// comes once; when there is no usable web address, no request goes out, no signal comes and the
// old token stays.
void TestWebApplications::tokenFailures()
{
    QFETCH(int, apiFailure);
    QFETCH(QString, secret);
    QFETCH(QString, webServer);

    WebFixture f;
    QVERIFY(f.session.login());
    // A reference, so the changes below reach the service, which reads the same object.
    LoginValues &login = f.session.fixture.login;
    // A known earlier value tells a cleared token from one that was left alone.
    login.webToken = QStringLiteral("old");
    if (!secret.isEmpty())
        login.appSecret = secret;
    if (webServer != QLatin1String("-"))
        login.webServer = webServer;
    f.session.server.web().setApiFailure(apiFailure);

    QSignalSpy finished(&f.service, &WebApplicationService::getTokenFinished);
    f.service.getToken();
    if (webServer != QLatin1String("-")) {
        // Nothing is sent, nothing is announced.
        QVERIFY(!finished.wait(500));
        QCOMPARE(requestsTo(f.session.server, QStringLiteral("POST"), TokenPath), 0);
        QCOMPARE(login.webToken, QStringLiteral("old"));
        return;
    }
    QVERIFY(finished.wait(5000));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(login.webToken, QString());
}

void TestWebApplications::listWithIconsAndCount()
{
    WebFixture f;
    QVERIFY(f.session.login());
    const LoginValues &login = f.session.fixture.login;
    // Set before the list is asked for, because the arriving list makes the service ask for the
    // count.
    f.session.server.web().setNoticeCount(login.userId, 4);
    QSignalSpy listed(&f.service, &WebApplicationService::pluginListChanged);
    QSignalSpy images(&f.service, &WebApplicationService::pluginImageChanged);
    QSignalSpy counts(&f.service, &WebApplicationService::pluginNumChanged);

    f.session.socket.addGetPluginListPacket(login.siteId, login.userId, 2);
    QVERIFY(listed.wait(5000));
    QCOMPARE(listed.count(), 1);
    const Company &company = f.session.server.company();
    // Applications are keyed by name, so this also shows that no two of the company's share one.
    QCOMPARE(f.service.plugins().keys().size(), company.webApps().size());
    const PluginInfo notice = f.service.plugins().value(QStringLiteral("公告"));
    QCOMPARE(notice.iconPath, QStringLiteral("/static/app/notice_b.png"));
    QCOMPARE(notice.windowKey, QStringLiteral("notice"));
    QCOMPARE(notice.width, 900);
    QCOMPARE(notice.height, 640);
    QCOMPARE(notice.openMode, 1);
    QCOMPARE(notice.time, QDateTime::fromMSecsSinceEpoch(1704067200000LL));

    // One count request for the whole list, answered for the notice application.
    QTRY_COMPARE(counts.count(), 1);
    // The signal carries the application's name and then its new count, which the stored entry
    // holds as well.
    QCOMPARE(counts.first().at(0).toString(), QStringLiteral("公告"));
    QCOMPARE(counts.first().at(1).toInt(), 4);
    QCOMPARE(f.service.plugins().value(QStringLiteral("公告")).count, 4);
    QCOMPARE(requestsTo(f.session.server, QStringLiteral("POST"), CountPath), 1);

    // Every large icon downloaded once and cached by its whole path.
    QTRY_COMPARE(images.count(), company.webApps().size());
    for (const PluginInfo &info : f.service.plugins()) {
        QVERIFY(!info.icon.isNull());
        QCOMPARE(requestsTo(f.session.server, QStringLiteral("GET"), info.iconPath), 1);
        QVERIFY(QFileInfo::exists(DataManager::cacheFilePath(f.session.manager()->appImagePath(), info.iconPath)));
    }

    // The next list takes the icons from the cache.
    images.clear();
    f.session.socket.addGetPluginListPacket(login.siteId, login.userId, 2);
    QVERIFY(listed.wait(5000));
    // A new list starts its counts at 0. This has to be checked before the event loop runs again,
    // as the second count answer would bring the 4 back.
    for (const PluginInfo &info : f.service.plugins())
        QCOMPARE(info.count, 0);
    // Each decoded on a worker, and told.
    QTRY_COMPARE(images.count(), company.webApps().size());
    for (const PluginInfo &info : f.service.plugins())
        QVERIFY(!info.icon.isNull());
    QTRY_COMPARE(requestsTo(f.session.server, QStringLiteral("POST"), CountPath), 2);
    // Once the network has settled, the totals below can show that nothing more came: no second
    // signal for an icon.
    QVERIFY(networkSettled(&f.service));
    QCOMPARE(images.count(), company.webApps().size());
    // Still one download for each icon since the server started, so the second list fetched none.
    for (const PluginInfo &info : f.service.plugins())
        QCOMPARE(requestsTo(f.session.server, QStringLiteral("GET"), info.iconPath), 1);
}

void TestWebApplications::listDetails()
{
    LoneService lone;
    WebApplicationService &service = lone.service;
    // The first entry puts its attributes in mixed order and has one value for each conversion
    // checked below. The second has only a name and a size, and the rest must not become
    // applications.
    Packet packet = list("<l><a s4=\"One\" s8='{\"width\":600,\"height\":400}' s13=\"1704067200123456\" "
                         "s7=\"/i/one_s.png\" s2=\"3\" s6=\"2\" s12=\"x\" s15=\"9\" s1=\"t\" s11=\"d\" "
                         "s14=\"k\" s5=\"[webserver]/one\"/>"
                         "<a s4=\"Two\" s8=\"{width:600,height:400}\"/><A s4=\"Three\"/>text<b s4=\"Four\"/></l>");
    service.handleCmdGetPlugins(&packet);
    // Element names are matched with their letter case: <a> counts, while <A>, <b> and loose text
    // are passed over.
    QCOMPARE(service.plugins().keys(), (QStringList{"One", "Two"}));
    const PluginInfo one = service.plugins().value(QStringLiteral("One"));
    QCOMPARE(one.width, 600);
    QCOMPARE(one.height, 400);
    // s13 is in microseconds and is cut to milliseconds: 1704067200123456 becomes 1704067200123.
    QCOMPARE(one.time, QDateTime::fromMSecsSinceEpoch(1704067200123LL));
    // The list names the small icon, one_s.png; the service keeps the path of the large one,
    // one_b.png.
    QCOMPARE(one.iconPath, QStringLiteral("/i/one_b.png"));
    QCOMPARE(one.kind, 3);
    QCOMPARE(one.openMode, 2);
    // The text "x" is no number and is read as 0.
    QCOMPARE(one.s12, 0);
    QCOMPARE(one.s15, 9);
    QCOMPARE(one.s1, QStringLiteral("t"));
    QCOMPARE(one.s11, QStringLiteral("d"));
    QCOMPARE(one.windowKey, QStringLiteral("k"));
    QCOMPARE(one.address, QStringLiteral("[webserver]/one"));
    const PluginInfo two = service.plugins().value(QStringLiteral("Two"));
    // The size is read without quotation marks around its keys too.
    QCOMPARE(two.width, 600);
    QCOMPARE(two.height, 400);
    QCOMPARE(two.count, 0);
    QVERIFY(two.icon.isNull());
}

void TestWebApplications::listReplacedOrKept()
{
    LoneService lone;
    WebApplicationService &service = lone.service;
    QSignalSpy listed(&service, &WebApplicationService::pluginListChanged);
    // The name A comes twice. The later entry replaces the earlier one, so two names remain and A
    // has kind 2.
    Packet first = list("<l><a s4=\"A\" s2=\"1\"/><a s4=\"A\" s2=\"2\"/><a s4=\"B\"/></l>");
    service.handleCmdGetPlugins(&first);
    QCOMPARE(service.plugins().keys(), (QStringList{"A", "B"}));
    QCOMPARE(service.plugins().value(QStringLiteral("A")).kind, 2);

    // An empty body keeps the list; a body that is no XML empties it.
    Packet empty = list(QByteArray());
    service.handleCmdGetPlugins(&empty);
    QCOMPARE(service.plugins().size(), 2);
    // An empty body isn't announced either: the signal count is still 1 from the first list. The
    // broken body below makes it 2.
    QCOMPARE(listed.count(), 1);
    Packet broken = list("no xml");
    service.handleCmdGetPlugins(&broken);
    QVERIFY(service.plugins().isEmpty());
    QCOMPARE(listed.count(), 2);
}

void TestWebApplications::countPush_data()
{
    QTest::addColumn<QStringList>("parameters");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("count"); // -1: nothing happens

    QTest::newRow("listed application") << QStringList{"addin", "A"} << QByteArray("7") << 7;
    // The first parameter has to be exactly "addin"; "Addin" changes nothing.
    QTest::newRow("other letter case") << QStringList{"Addin", "A"} << QByteArray("7") << -1;
    QTest::newRow("unlisted application") << QStringList{"addin", "Z"} << QByteArray("7") << -1;
    // A body that is no number is still a push: the count becomes 0 and is announced.
    QTest::newRow("not a number") << QStringList{"addin", "A"} << QByteArray("many") << 0;
}

void TestWebApplications::countPush()
{
    QFETCH(QStringList, parameters);
    QFETCH(QByteArray, body);
    QFETCH(int, count);

    LoneService lone;
    WebApplicationService &service = lone.service;
    Packet first = list("<l><a s4=\"A\"/></l>");
    service.handleCmdGetPlugins(&first);
    QSignalSpy counts(&service, &WebApplicationService::pluginNumChanged);
    Packet push(Command::SharedFile);
    push.setParameters(parameters);
    push.setBody(body);
    service.handle0x0332Fpacket(&push);
    // A null packet is ignored; if it announced anything, the count below would be one too high.
    service.handle0x0332Fpacket(nullptr);
    QCOMPARE(counts.count(), count < 0 ? 0 : 1);
    // Where nothing happens, -1 becomes 0 here, the count that a listed application starts with.
    QCOMPARE(service.plugins().value(QStringLiteral("A")).count, qMax(count, 0));
    if (count >= 0)
        QCOMPARE(counts.first(), (QList<QVariant>{QStringLiteral("A"), count}));
}

void TestWebApplications::addresses_data()
{
    QTest::addColumn<QString>("addressTemplate");
    QTest::addColumn<QString>("address"); // empty: refused

    // Each value is percent-encoded before it goes in: "U&1" becomes U%261 and "a+b/c" becomes
    // a%2Bb%2Fc. Otherwise the & would start a new parameter.
    QTest::newRow("filled and encoded")
        << "[webserver]/app?ssid=[ssid]&uid=[uid]&uname=[uname]&token=[token]"
        << "http://web.test:8080/app?ssid=S%201&uid=U%261&uname=%E6%9E%97%20A%3DB&token=a%2Bb%2Fc";
    QTest::newRow("https elsewhere") << "https://other.test/x?t=[token]" << "https://other.test/x?t=a%2Bb%2Fc";
    // The scheme decides: http and https are filled in, while these and an address without a
    // scheme are refused.
    QTest::newRow("script") << "javascript:alert([uid])" << "";
    QTest::newRow("local file") << "file:///etc/passwd" << "";
    QTest::newRow("no scheme") << "/app?uid=[uid]" << "";
    QTest::newRow("other scheme") << "ftp://web.test/[uid]" << "";
}

void TestWebApplications::addresses()
{
    QFETCH(QString, addressTemplate);
    QFETCH(QString, address);

    const QUrl url = WebApplicationService::fillAddress(addressTemplate, QStringLiteral("http://web.test:8080"),
                                                        QStringLiteral("S 1"), QStringLiteral("U&1"),
                                                        QStringLiteral("林 A=B"), QStringLiteral("a+b/c"));
    // Fully encoded, so the escapes stay visible for the comparison. A refused address is an empty
    // QUrl, whose text is empty too.
    QCOMPARE(url.toString(QUrl::FullyEncoded), address);
}


void TestWebApplications::hostileAnswersStopWhileTheyCome_data()
{
    QTest::addColumn<QString>("what");
    // The enum travels as an int, a type that QTest's columns know, and is cast back in the test.
    QTest::addColumn<int>("how");
    QTest::addColumn<qint64>("bound");
    const struct
    {
        const char *name;
        WebServer::Hostile how;
    } ways[] = {{"endless", WebServer::Hostile::Endless},
                {"10 GiB announced", WebServer::Hostile::HugeLength},
                {"slow and endless", WebServer::Hostile::Slow}};
    // Three ways for two requests make six rows; with the two icon rows below, the test runs eight
    // times.
    for (const auto &way : ways) {
        QTest::newRow(qPrintable(QStringLiteral("notice count, ") + way.name))
            << "count" << int(way.how) << qint64(FieldBounds::WebAnswerBytes);
        QTest::newRow(qPrintable(QStringLiteral("token, ") + way.name))
            << "token" << int(way.how) << qint64(FieldBounds::WebAnswerBytes);
    }
    // A slow icon would take its time to reach the bound and prove nothing more.
    QTest::newRow("icon, endless") << "icon" << int(WebServer::Hostile::Endless) << qint64(FieldBounds::PictureBytes);
    QTest::newRow("icon, 10 GiB announced")
        << "icon" << int(WebServer::Hostile::HugeLength) << qint64(FieldBounds::PictureBytes);
}

void TestWebApplications::hostileAnswersStopWhileTheyCome()
{
    // What a login brings without a click: the notice count and the
    // applications' icons, and the web token. A server that never stops
    // answering is cut off at the reply's bound, however it answers.
    QFETCH(QString, what);
    QFETCH(int, how);
    QFETCH(qint64, bound);
    WebFixture f;
    QVERIFY(f.session.login());
    WebServer &web = f.session.server.web();
    const LoginValues &login = f.session.fixture.login;
    // An ordinary count for this user, so a 0 at the end shows that no count got through.
    web.setNoticeCount(login.userId, 4);
    const QString iconPath = QStringLiteral("/static/app/notice_b.png");
    // Only this path misbehaves; the login and the other requests are answered as usual.
    const QString path = what == QLatin1String("count") ? CountPath : what == QLatin1String("token") ? TokenPath : iconPath;
    // An icon's bytes start as a picture's would.
    web.setHostile(path, WebServer::Hostile(how), what == QLatin1String("icon") ? QByteArray("\x89PNG\r\n\x1a\n") : "7");

    QSignalSpy counts(&f.service, &WebApplicationService::pluginNumChanged);
    QSignalSpy images(&f.service, &WebApplicationService::pluginImageChanged);
    // The spies are set up before the request goes out. One list request brings both the notice
    // count and the icons, so those two cases share a trigger.
    QSignalSpy token(&f.service, &WebApplicationService::getTokenFinished);
    if (what == QLatin1String("token"))
        f.service.getToken();
    else
        f.session.socket.addGetPluginListPacket(login.siteId, login.userId, 2);
    // First make sure that the misbehaving answer has begun, or the checks below would say nothing
    // about cutting it off.
    QTRY_COMPARE_WITH_TIMEOUT(web.hostileStarted(), 1, 10000);
    // The client hangs up: the server sees its connection closed, having
    // sent no more than the bound and what the sockets between hold.
    QTRY_COMPARE_WITH_TIMEOUT(web.hostileClosed(), 1, 20000);
    // The totals are read only after the traffic has settled, so that late bytes are included.
    QVERIFY(networkSettled(&f.service, 10000));
    const qint64 SocketBuffers = loopbackBufferBytes();
    QVERIFY2(web.hostileBytesSent() <= bound + SocketBuffers, qPrintable(QString::number(web.hostileBytesSent())));

    if (what == QLatin1String("token")) {
        // Cutting off counts as a failed request: the signal comes once and the token is empty.
        QCOMPARE(token.count(), 1);
        QCOMPARE(f.service.webToken(), QString());
    } else if (what == QLatin1String("count")) {
        QCOMPARE(counts.count(), 0);
        QCOMPARE(f.service.plugins().value(QStringLiteral("公告")).count, 0);
    } else {
        // The signal may belong to another application, whose icon loads normally; the two checks
        // below look at the notice entry itself.
        QTRY_VERIFY(images.count() >= 1);
        QVERIFY(f.service.plugins().value(QStringLiteral("公告")).icon.isNull());
        // What had arrived before the cut is not kept on disk, where the next list would take it
        // for the icon.
        QVERIFY(!QFileInfo::exists(DataManager::cacheFilePath(f.session.manager()->appImagePath(), iconPath)));
    }
}

QTEST_MAIN(TestWebApplications)
#include "tst_webapplications.moc"
