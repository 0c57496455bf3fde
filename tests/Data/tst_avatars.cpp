// Avatar downloads from the test server's web endpoint into the per-site
// cache: stored once and then shown without a request, cache names that no
// server path can steer, and downloads that are too large or no picture.
#include "support/hugepicture.h"
#include "support/networksettled.h"
#include "support/serversession.h"
#include "Data/avatarcache.h"

#include "Data/persondata.h"
#include "Data/picturedecodeservice.h"
#include "Data/personnode.h"
#include "Network/command.h"
#include "Network/commonsocket.h"
#include "Network/packet.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpServer>
#include <QtTest>

namespace {

int getsOf(const TestServer &server, const QString &path)
{
    int count = 0;
    for (const WebServer::Request &r : const_cast<TestServer &>(server).web().requests())
        count += r.method == QLatin1String("GET") && r.path == path;
    return count;
}

QByteArray png(int width, int height, bool noise)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    if (noise) {
        QRandomGenerator random(7);
        for (int y = 0; y < height; ++y) {
            auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
            for (int x = 0; x < width; ++x)
                line[x] = random.generate() | 0xff000000u;
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG", 100);
    return bytes;
}

} // namespace

class TestAvatars : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { qRegisterMetaType<QNetworkReply *>(); }
    void downloadedOnceThenCached();
    void listedPicturesAreCachedForLater();
    void cacheNames_data();
    void cacheNames();
    void badDownloadsAreNotStored_data();
    void badDownloadsAreNotStored();
    void webPaths_data();
    void webPaths();
    void pictureNamingAnotherHostIsNotFetched_data();
    void pictureNamingAnotherHostIsNotFetched();
};

void TestAvatars::downloadedOnceThenCached()
{
    ServerSession session;
    QVERIFY(session.login());
    DataManager *manager = session.manager();
    const Company &company = session.server.company();
    QString id;
    for (const QString &candidate : company.personIds()) {
        if (!company.person(candidate)->avatarPath.isEmpty() && candidate != session.fixture.login.userId) {
            id = candidate;
            break;
        }
    }
    const QString path = company.person(id)->avatarPath;

    // The user list names the picture: nothing is fetched and no record made
    // while nobody shows the user; the row that does fetches and stores it.
    QSignalSpy listed(manager, &DataManager::userListApplied);
    session.socket.addGetOrgUserInfo(QString());
    QVERIFY(listed.wait(10000));
    QVERIFY(networkSettled(&session.network));
    const QString file = DataManager::cacheFilePath(session.fixture.folder.path() + QStringLiteral("/S10001/UserHead"),
                                                    path);
    QCOMPARE(getsOf(session.server, path), 0);
    QVERIFY(!manager->findPersonData(id));
    PersonNode row(id, nullptr, *manager);
    PersonData *record = row.personData();
    QSignalSpy changed(record, &PersonData::dataChanged);
    // The picture may have come in the turn that made the record.
    const bool before = !record->isLetterAvatar() && !record->image().isNull();
    QTRY_VERIFY(!record->isLetterAvatar() && !record->image().isNull());
    if (!before) {
        QTRY_VERIFY(!changed.isEmpty());
        QCOMPARE(changed.last().at(0).value<QVector<int>>(), QVector<int>{Qt::DecorationRole});
    }
    QCOMPARE(getsOf(session.server, path), 1);
    QTRY_VERIFY(QFileInfo::exists(file));

    // Later records and lists take the stored copy without asking again.
    PersonData later(id, manager, nullptr);
    // Decoded on a worker.
    QTRY_VERIFY(!later.isLetterAvatar());
    QVERIFY(manager->updatePixmap(&later, path, true));
    int lists = 0;
    QObject watch;
    QObject::connect(&session.socket, &CommonSocket::getPacket, &watch, [&lists](Packet *packet, Packet *) {
        if (packet->command() == int(Command::UserList))
            ++lists;
    });
    QSignalSpy applied(manager, &DataManager::userListApplied);
    session.socket.addGetOrgUserInfo(QString());
    QVERIFY(session.server.waitForCommand(Command::GetOrganizationUsers));
    // The list must be applied before the stored copy is spoilt below.
    QTRY_VERIFY(lists > 0);
    QTRY_VERIFY(!applied.isEmpty());
    QVERIFY(networkSettled(&session.network));
    QCOMPARE(getsOf(session.server, path), 1);

    // Without a usable copy the picture is fetched again.
    QFile::remove(file);
    QFile broken(file);
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();
    QVERIFY(manager->updatePixmap(record, path, true));
    QTRY_COMPARE(getsOf(session.server, path), 2);
    QVERIFY(!manager->updatePixmap(record, QString(), true));
}

// A user list names thousands of pictures: none is fetched for people
// nothing shows, so a company's list costs no request per person; each row
// that shows its user fetches the picture once and keeps it for the next
// start.
void TestAvatars::listedPicturesAreCachedForLater()
{
    ServerSession session;
    QVERIFY(session.login());
    DataManager *manager = session.manager();
    const Company &company = session.server.company();
    QStringList pictured;
    for (const QString &id : company.personIds()) {
        if (!company.person(id)->avatarPath.isEmpty() && id != session.fixture.login.userId)
            pictured << id;
    }
    QVERIFY(pictured.size() >= 3);
    // One names a picture past the pixel bound: fetched, never kept.
    const QString huge = pictured.takeLast();
    const QString hugePath = company.person(huge)->avatarPath;
    session.server.web().setFile(hugePath, hugePng(QSize(8192, 8192)));

    QSignalSpy applied(manager, &DataManager::userListApplied);
    session.socket.addGetOrgUserInfo(QString());
    QVERIFY(applied.wait(10000));
    QVERIFY(networkSettled(&session.network));
    for (const QString &id : qAsConst(pictured) + QStringList{huge})
        QCOMPARE(getsOf(session.server, company.person(id)->avatarPath), 0);

    std::vector<std::unique_ptr<PersonNode>> rows;
    for (const QString &id : qAsConst(pictured) + QStringList{huge}) {
        rows.push_back(std::make_unique<PersonNode>(id, nullptr, *manager));
        rows.back()->personData()->image(); // looked at, as a painted row does
    }
    for (const QString &id : qAsConst(pictured)) {
        const QString path = company.person(id)->avatarPath;
        QTRY_VERIFY(QFileInfo::exists(DataManager::cacheFilePath(manager->avatarPath(), path)));
        QCOMPARE(getsOf(session.server, path), 1);
    }
    QTRY_COMPARE(getsOf(session.server, hugePath), 1);
    QVERIFY(networkSettled(&session.network));
    QVERIFY(!QFileInfo::exists(DataManager::cacheFilePath(manager->avatarPath(), hugePath)));

    // The next list asks for none of them again.
    session.socket.addGetOrgUserInfo(QString());
    QVERIFY(applied.wait(10000));
    QVERIFY(networkSettled(&session.network));
    for (const QString &id : qAsConst(pictured))
        QCOMPARE(getsOf(session.server, company.person(id)->avatarPath), 1);
}

void TestAvatars::cacheNames_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("suffix");

    QTest::newRow("plain") << "/upload/head/7.png" << ".png";
    QTest::newRow("no folder") << "7.JPG" << ".jpg";
    QTest::newRow("climbing out") << "/../../../etc/passwd" << "";
    QTest::newRow("dots only") << ".." << "";
    QTest::newRow("backslashes") << "\\..\\x.png" << ".png";
    QTest::newRow("odd extension") << "/a/b.p/ng" << "";
    QTest::newRow("query") << "/a/b.png?x=../y" << "";
}

void TestAvatars::cacheNames()
{
    QFETCH(QString, path);
    QFETCH(QString, suffix);

    const QString folder = QStringLiteral("/cache/UserHead");
    const QString name = DataManager::cacheFileName(path);
    QVERIFY(!name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')));
    QVERIFY(!name.contains(QLatin1String("..")));
    QVERIFY(name.endsWith(suffix));
    const QString file = DataManager::cacheFilePath(folder, path);
    QCOMPARE(QFileInfo(file).absolutePath(), folder);
    QCOMPARE(QDir::cleanPath(file), file);

    // The whole path counts: the same file name elsewhere is another file.
    QVERIFY(DataManager::cacheFileName(QStringLiteral("/other") + path) != name);
    QCOMPARE(DataManager::cacheFileName(path), name);
    QVERIFY(DataManager::cacheFilePath(folder, QString()).isEmpty());
    QVERIFY(DataManager::cacheFilePath(QString(), path).isEmpty());
}

void TestAvatars::badDownloadsAreNotStored_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("stored");

    QTest::newRow("picture") << png(40, 40, false) << true;
    QTest::newRow("not a picture") << QByteArray("<html>not found</html>") << false;
    QTest::newRow("empty") << QByteArray() << false;
    const QByteArray big = png(1900, 1900, true);
    QVERIFY(big.size() > DataManager::MaxDownloadBytes);
    QTest::newRow("over 10 MiB") << big << false;
}

void TestAvatars::badDownloadsAreNotStored()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, stored);

    ServerSession session;
    QVERIFY(session.start());
    session.fixture.login.webServer = session.server.webBaseUrl();
    DataManager *manager = session.manager();
    manager->openDatabase();
    const QString path = QStringLiteral("/upload/head/9.png");
    session.server.web().setFile(path, content);
    QVERIFY(DirectoryFixture::insertUser(QStringLiteral("9"), QStringLiteral("Nia"), path));

    QSignalSpy finished(&session.network, &QNetworkAccessManager::finished);
    QSignalSpy handedOn(manager->findChild<AvatarCache *>(), &AvatarCache::fetched);
    // No stored copy: the new record asks for the picture itself.
    PersonNode node(QStringLiteral("9"), nullptr, *manager);
    QVERIFY(node.personData()->isLetterAvatar());
    QVERIFY(finished.wait(10000));
    // The fetched bytes are handed on by a timer.
    QTRY_VERIFY(!handedOn.isEmpty());
    // ... and decoded on a worker.
    QTRY_COMPARE(manager->pictures().pending(), 0);
    QCOMPARE(!node.personData()->isLetterAvatar(), stored);
    QCOMPARE(QFileInfo::exists(DataManager::cacheFilePath(manager->avatarPath(), path)), stored);
}

void TestAvatars::webPaths_data()
{
    QTest::addColumn<QString>("webServer");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("url"); // empty: refused

    const QString web = QStringLiteral("http://web.example:8080");
    QTest::newRow("absolute path") << web << "/upload/head/7.png" << "http://web.example:8080/upload/head/7.png";
    QTest::newRow("relative path") << web << "upload/g/1.jpg" << "http://web.example:8080/upload/g/1.jpg";
    QTest::newRow("query kept") << web << "/h.png?v=2" << "http://web.example:8080/h.png?v=2";
    QTest::newRow("below the server's own path") << "https://web.example/vel" << "/upload/7.png"
                                                << "https://web.example/vel/upload/7.png";
    QTest::newRow("server with a trailing slash") << "https://web.example/vel/" << "/7.png"
                                                  << "https://web.example/vel/7.png";
    QTest::newRow("user part steers the host") << web << "@evil.example:9/x.png" << "";
    QTest::newRow("user part after a folder") << web << "/a@evil.example/x.png" << "";
    QTest::newRow("another scheme") << web << "https://evil.example/x.png" << "";
    QTest::newRow("scheme-relative") << web << "//evil.example/x.png" << "";
    QTest::newRow("double slash inside") << web << "/a//evil.example/x.png" << "";
    QTest::newRow("climbing out") << "https://web.example/vel" << "/../admin/x.png" << "";
    QTest::newRow("climbing out, encoded") << web << "/a/%2e%2e/%2E%2E/x.png" << "";
    QTest::newRow("encoded at sign") << web << "%40evil.example/x.png" << "";
    QTest::newRow("backslash") << web << "\\evil.example\\x.png" << "";
    QTest::newRow("line break") << web << "/x.png\r\nHost: evil" << "";
    QTest::newRow("javascript") << web << "javascript:alert(1)" << "";
    QTest::newRow("file") << web << "file:///etc/passwd" << "";
    QTest::newRow("empty") << web << "" << "";
    QTest::newRow("no web server") << "" << "/upload/7.png" << "";
    QTest::newRow("web server not on the web") << "ftp://web.example" << "/upload/7.png" << "";
}

// A picture path from the server or a colleague only names something
// below the web server; everything else is refused and logged.
void TestAvatars::webPaths()
{
    QFETCH(QString, webServer);
    QFETCH(QString, path);
    QFETCH(QString, url);
    if (url.isEmpty() && !path.isEmpty() && webServer.startsWith(QLatin1String("http")))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("refused a web path")));
    const QUrl built = AvatarCache::pictureUrl(webServer, path);
    QCOMPARE(built.toString(), url);
    QCOMPARE(built.isValid(), !url.isEmpty());
}

void TestAvatars::pictureNamingAnotherHostIsNotFetched_data()
{
    QTest::addColumn<QString>("path"); // [port] stands for the other host's port
    QTest::newRow("user part") << "@127.0.0.1:[port]/x.png";
    QTest::newRow("scheme-relative") << "//127.0.0.1:[port]/x.png";
    QTest::newRow("whole address") << "http://127.0.0.1:[port]/x.png";
}

// A colleague's picture path that names another host, stored with his
// record, makes no request there at any showing.
void TestAvatars::pictureNamingAnotherHostIsNotFetched()
{
    QFETCH(QString, path);
    QTcpServer other;
    QVERIFY(other.listen(QHostAddress::LocalHost));
    path.replace(QLatin1String("[port]"), QString::number(other.serverPort()));

    ServerSession session;
    QVERIFY(session.start());
    session.fixture.login.webServer = session.server.webBaseUrl();
    DataManager *manager = session.manager();
    manager->openDatabase();
    QVERIFY(DirectoryFixture::insertUser(QStringLiteral("9"), QStringLiteral("Nia"), path));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("refused a web path")));
    PersonNode node(QStringLiteral("9"), nullptr, *manager);
    QVERIFY(node.personData()->isLetterAvatar());
    // A request there would never finish: the other host does not answer.
    QVERIFY(networkSettled(&session.network));
    QVERIFY(!other.hasPendingConnections());
}

QTEST_MAIN(TestAvatars)
#include "tst_avatars.moc"
