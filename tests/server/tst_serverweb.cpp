// The web endpoint with forms built byte for byte as the client builds them.
#include "testserver.h"

#include "Network/cdataencrypt.h"

#include <QBuffer>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest>

namespace {

// Kept without the leading "--", as the Content-Type header needs it; the form builders put "--"
// in front wherever a delimiter starts.
const QByteArray Boundary = "---------------------------" "1804289383846930886";

// One form field as raw bytes. The builders paste both parts in unescaped, so whatever a row puts
// here reaches the server unchanged.
struct Field
{
    QByteArray name;
    QByteArray value;
};

// Hashes the application id, a fixed string, the session id and the user id, joined without
// separators. "S10001" has to equal the ssid that fields() sends, otherwise even the "signed" row
// would be refused.
QByteArray authen(const QByteArray &appId, const QByteArray &uid)
{
    return CDataEncrypt::sha256Hex(appId + "9f2c7d41b8e6a035" + "S10001" + uid);
}

// The order is part of the contract: token_data() swaps the first two entries and expects a
// refusal. uid is fixed to U00001, so a digest made for U00002 gives a form whose user and
// signature disagree.
QList<Field> fields(const QByteArray &appId, const QByteArray &digest)
{
    return {{"ssid", "S10001"}, {"uid", "U00001"}, {"uname", "林晓明"}, {"app_id", appId}, {"authen", digest}};
}

// Token and notice-count form: values end with a bare LF, the last one with nothing.
QByteArray tokenForm(const QList<Field> &parts)
{
    QByteArray body;
    for (int i = 0; i < parts.size(); ++i) {
        body += "--" + Boundary + "\r\nContent-Disposition: form-data; name=\"" + parts.at(i).name
            + "\"\r\n\r\n" + parts.at(i).value;
        // The LF separates a value from the next delimiter, so the last value, the digest, ends
        // the body without any terminator.
        if (i + 1 < parts.size())
            body += '\n';
    }
    return body;
}

// Picture upload form: every value ends with LF and a boundary line, the picture with a closing boundary.
QByteArray uploadForm(const QList<Field> &parts, const QByteArray &png)
{
    // The first delimiter is written up front because each field below ends with the delimiter of
    // the part after it, which leaves the body ready for the picture's headers.
    QByteArray body = "--" + Boundary + "\r\n";
    for (const Field &f : parts)
        body += "Content-Disposition: form-data; name=\"" + f.name + "\"\r\n\r\n" + f.value + "\n--" + Boundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"file\"; filename=\"2024030190507.png\"\r\n";
    body += "Content-Type: image/png\r\n\r\n" + png + "\r\n--" + Boundary + "--\r\n";
    return body;
}

// A group-file form: the common fields, the request's own, a file part when
// a name is given, and the closing boundary.
QByteArray groupFileForm(const QList<Field> &parts, const QByteArray &fileName = QByteArray(),
                         const QByteArray &data = QByteArray())
{
    QByteArray body;
    for (const Field &f : parts)
        body += "--" + Boundary + "\r\nContent-Disposition: form-data; name=\"" + f.name + "\"\r\n\r\n" + f.value + '\n';
    // Tests for null, not empty: the default argument leaves the file part out, while an empty but
    // non-null name would still produce one.
    if (!fileName.isNull()) {
        body += "--" + Boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + fileName
            + "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + data + '\n';
    }
    // Drops the LF after the last value so that CR LF alone precedes the closing delimiter. With
    // data "data\r\n" the body ends in "data\r\n\n", is cut back to "data\r\n", and then gets
    // "\r\n--" and the boundary.
    body.chop(1);
    return body + "\r\n--" + Boundary + "--\r\n";
}

} // namespace

// Qt Test calls the private slots itself: initTestCase() first, then each test, with token_data()
// and groupFiles_data() supplying the rows for the functions they are named after.
class TestServerWeb : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void token_data();
    void token();
    void pictureUpload();
    void groupFiles_data();
    void groupFiles();

private:
    QNetworkReply *post(const QString &path, const QByteArray &body);

    // Declared before the network manager, so it is destroyed after it and outlives the client
    // side.
    TestServer m_server{TestServer::Options{QString(), 20}};
    QNetworkAccessManager m_network;
};

// A failure here makes Qt Test skip the remaining tests, so they can rely on a started server.
void TestServerWeb::initTestCase()
{
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
}

// Runs the event loop until the reply finishes or five seconds pass. A timeout is not reported
// here: the reply comes back unfinished and the caller's checks have to catch it. The caller owns
// the reply.
QNetworkReply *TestServerWeb::post(const QString &path, const QByteArray &body)
{
    QNetworkRequest request(QUrl(m_server.webBaseUrl() + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "multipart/form-data; boundary=" + Boundary);
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    QNetworkReply *reply = m_network.post(request, body);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    finished.wait(5000);
    return reply;
}

void TestServerWeb::token_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    const QByteArray appId = "velmor-test-app";
    QTest::newRow("signed") << tokenForm(fields(appId, authen(appId, "U00001"))) << 200;
    QTest::newRow("digest of another user") << tokenForm(fields(appId, authen(appId, "U00002"))) << 403;
    QTest::newRow("digest in upper case")
        << tokenForm(fields(appId, authen(appId, "U00001").toUpper())) << 403;
    // The digest is still the correct one, so only the position of ssid and uid can cause the
    // refusal.
    QList<Field> reordered = fields(appId, authen(appId, "U00001"));
    reordered.swapItemsAt(0, 1);
    QTest::newRow("fields in another order") << tokenForm(reordered) << 403;
    // Only line ends directly before a delimiter match "\n--", so the part headers keep their
    // bytes and just the value endings change.
    QTest::newRow("values ended by CR LF")
        << tokenForm(fields(appId, authen(appId, "U00001"))).replace("\n--", "\r\n--") << 403;
}

void TestServerWeb::token()
{
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    // Has to be registered before the request, since the warning is logged while post() waits. Qt
    // Test also fails the row if the message never comes, so this checks the logging too.
    if (status != 200)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("web: refused form")));
    QScopedPointer<QNetworkReply> reply(post(QStringLiteral("/api/oauth/create_token.html"), body));
    QVERIFY(reply->isFinished());
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
    const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
    // A missing key at either level yields an empty string, which the success branch rejects.
    const QString token = answer.value(QStringLiteral("data")).toObject().value(QStringLiteral("token_id")).toString();
    if (status == 200) {
        QVERIFY(!token.isEmpty());
        QCOMPARE(m_server.web().issuedTokens().last(), token);
    } else {
        QVERIFY(!answer.contains(QStringLiteral("data")));
    }
}

void TestServerWeb::pictureUpload()
{
    QImage picture(85, 85, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(picture.save(&buffer, "PNG"));

    const QByteArray appId = "velmor-test-app";
    QScopedPointer<QNetworkReply> reply(
        post(QStringLiteral("/api/Common/upload.html"), uploadForm(fields(appId, authen(appId, "U00001")), png)));
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    const QString reference = QJsonDocument::fromJson(reply->readAll()).object().value(QStringLiteral("data")).toString();
    QVERIFY(reference.startsWith(QLatin1Char('/')));
    // Compares the encoded bytes, not pixels. PNG data holds CR LF and LF already in its
    // signature, so a parser that cut the part at a line break would fail here.
    QCOMPARE(m_server.web().uploaded(reference), png);

    // The reference is a path on the web server, as avatars are.
    QScopedPointer<QNetworkReply> fetched(m_network.get(QNetworkRequest(QUrl(m_server.webBaseUrl() + reference))));
    QSignalSpy finished(fetched.data(), &QNetworkReply::finished);
    QVERIFY(finished.wait(5000));
    QCOMPARE(fetched->readAll(), png);
}

// Failures inside a well-formed, signed request answer 200 with a non-zero err_code; form failures
// use the HTTP status. An errCode of -1 means the answer's code is not checked.
void TestServerWeb::groupFiles_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("errCode");

    const QByteArray appId = "velmor-test-app";
    const QList<Field> common = fields(appId, authen(appId, "U00001"));
    const QString list = QStringLiteral("/api/pan/list_by_group.html");
    const QString upload = QStringLiteral("/api/pan/upload_by_group.html");
    const QString remove = QStringLiteral("/api/pan/del_file.html");
    QTest::newRow("list") << list << groupFileForm(common + QList<Field>{{"group_id", "G00001"}}) << 200 << 0;
    QTest::newRow("list of a group not joined")
        << list << groupFileForm(common + QList<Field>{{"group_id", "G99999"}}) << 200 << 1;
    // tokenForm() writes no closing boundary. The token request accepts that, but here it gives
    // 400.
    QTest::newRow("list without closing boundary")
        << list << tokenForm(common + QList<Field>{{"group_id", "G00001"}}) << 400 << -1;
    QTest::newRow("list with another user's digest")
        << list << groupFileForm(fields(appId, authen(appId, "U00002")) + QList<Field>{{"group_id", "G00001"}}) << 403 << -1;
    // The name carries a quote and an LF as %22 and %0A, and the data ends in CR LF, so both the
    // unescaping and the exact end of the part are tested.
    QTest::newRow("upload") << upload
                            << groupFileForm(common + QList<Field>{{"group_id", "G00001"}}, "a%22b%0A.txt", "data\r\n")
                            << 200 << 0;
    QTest::newRow("upload with a bare quote in its name")
        << upload << groupFileForm(common + QList<Field>{{"group_id", "G00001"}}, "a\"b.txt", "data") << 400 << -1;
    QTest::newRow("upload with a line break in its name")
        << upload << groupFileForm(common + QList<Field>{{"group_id", "G00001"}}, "a\r\nb.txt", "data") << 400 << -1;
    QTest::newRow("upload without its file")
        << upload << groupFileForm(common + QList<Field>{{"group_id", "G00001"}}) << 403 << -1;
    QTest::newRow("remove of an unknown file") << remove << groupFileForm(common + QList<Field>{{"file_id", "F0"}})
                                               << 200 << 5;
}

void TestServerWeb::groupFiles()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(int, errCode);
    if (status != 200)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("web: (refused|malformed) form")));
    // value(0) gives an empty string when the user has no group, which the next line turns into a
    // clear failure.
    const QString group = m_server.company().groupsOf(QStringLiteral("U00001")).value(0);
    QVERIFY(!group.isEmpty());
    // G00001 in the rows is a placeholder for the real group id, known only once the server runs.
    // The digest does not cover group_id, so it stays valid, and post() takes the length from the
    // replaced body. G99999 is left alone and remains a group not joined.
    body.replace("G00001", group.toUtf8());
    QScopedPointer<QNetworkReply> reply(post(path, body));
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
    const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
    // The -1 default makes an answer without err_code fail instead of passing as 0.
    if (errCode >= 0)
        QCOMPARE(answer.value(QStringLiteral("err_code")).toInt(-1), errCode);
    if (errCode == 0 && path.contains(QLatin1String("upload"))) {
        const GroupFileStore::File stored = m_server.web().groupFiles().files(group).last();
        QCOMPARE(stored.name, QStringLiteral("a\"b\n.txt"));
        QCOMPARE(stored.data, QByteArray("data\r\n"));
        // The upload reply's address is relative to the base; the list's starts with "/".
        const QString address = answer.value(QStringLiteral("data")).toObject().value(QStringLiteral("url_address")).toString();
        QCOMPARE(QLatin1Char('/') + address, stored.url);
        // The address is where the file is fetched from.
        QScopedPointer<QNetworkReply> fetched(
            m_network.get(QNetworkRequest(QUrl(m_server.webBaseUrl() + QLatin1Char('/') + address))));
        QSignalSpy finished(fetched.data(), &QNetworkReply::finished);
        QVERIFY(finished.wait(5000));
        QCOMPARE(fetched->readAll(), stored.data);
    }
}

QTEST_MAIN(TestServerWeb)
#include "tst_serverweb.moc"
