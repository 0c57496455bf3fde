// What the messaging endpoint answers to the requests of a first login and
// the directory edits, seen from a scripted peer.
#include "rawclient.h"
#include "testserver.h"

#include <QDomDocument>
#include <QtTest>

// Sends requests to the server's messaging port from a scripted connection and compares the
// replies with a table of expectations. One server with 40 people is started first and shared by
// the tests, so what a request changes stays in place for later ones. answers() runs once per row
// of answers_data() on a connection of its own, logged in as demo.
// organisationChangesSinceSyncId() renames a department straight on the company object; it has to
// run after the table, because the row that sends organisation sync id 1 expects to hear of no
// changes.
class TestServerDirectory : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void answers_data();
    void answers();
    void organisationChangesSinceSyncId();

private:
    // Only the first two option fields are given, fixture and company size. The others keep their
    // defaults, so the ports stay 0 and the system chooses free ones.
    TestServer m_server{TestServer::Options{QString(), 40}};
};

void TestServerDirectory::initTestCase()
{
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
}

// The values of a row must follow the order and types of the columns. The column "answers" lists
// the replies read, while "firstParameter" and "error" are checked on the last of them only.
void TestServerDirectory::answers_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QStringList>("parameters");
    QTest::addColumn<QStringList>("properties"); // key=value
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QList<int>>("answers");     // commands, in order
    QTest::addColumn<QString>("firstParameter"); // of the last answer
    QTest::addColumn<bool>("error");
    QTest::addColumn<QString>("root");           // of the first answer with a body

    // A typed empty list is needed because Qt Test checks each value's type against its column.
    const QStringList none;
    QTest::newRow("own profile") << 205 << QStringList{"U00001", "JOB,NAME", "0"} << none << QByteArray()
                                 << QList<int>{205} << "U00001" << false << "r";
    // An unknown user is not an error here: the reply carries "220" with the error flag clear.
    QTest::newRow("profile of nobody") << 205 << QStringList{"U99999", "NAME", "0"} << none << QByteArray()
                                       << QList<int>{205} << "220" << false << "";
    // Request 200 is answered under another command, 815, which is why answers() treats 200
    // specially when it compares request ids.
    QTest::newRow("whole organisation") << 200 << QStringList{"1"} << none << QByteArray()
                                        << QList<int>{815} << "1" << false << "r";
    QTest::newRow("organisation up to date") << 200 << QStringList{"0"} << QStringList{"syncid=1"}
                                             << QByteArray("D0001;D0002") << QList<int>{815} << "0" << false << "";
    QTest::newRow("sync state") << 815 << none << none << QByteArray() << QList<int>{815} << "220" << false << "";
    // Two packets answer this request, 816 and then 203. With a current sync id, as in the next
    // row, the 203 comes alone.
    QTest::newRow("user list") << 203 << QStringList{"0", "1"} << none << QByteArray()
                               << QList<int>{816, 203} << "0" << false << "l";
    QTest::newRow("user list up to date") << 203 << QStringList{"0", "0"} << QStringList{"syncid=1"}
                                          << QByteArray() << QList<int>{203} << "0" << false << "";
    QTest::newRow("contacts") << 500 << QStringList{"0"} << none << QByteArray() << QList<int>{500} << "0"
                              << false << "l";
    QTest::newRow("groups") << 400 << none << none << QByteArray() << QList<int>{400} << "0" << false << "l";
    QTest::newRow("member list") << 416 << QStringList{"G0001"} << none << QByteArray() << QList<int>{416}
                                 << "G0001" << false << "l";
    // The last answer is 817, a different command from the request, so its request id is not
    // compared and its first parameter is expected to be empty.
    QTest::newRow("presence") << 768 << none << none << QByteArray("U00001;U00002;U00007")
                              << QList<int>{768, 817} << "" << false << "l";
    QTest::newRow("web applications") << 259 << QStringList{"U00001", "2", "S10001"} << none << QByteArray()
                                      << QList<int>{259} << "0" << false << "l";
    QTest::newRow("reminder list") << 225 << QStringList{"contact", "U00001"} << none << QByteArray()
                                   << QList<int>{225} << "contact" << false << "";
    QTest::newRow("new contact category") << 503 << QStringList{"新 分组"} << none << QByteArray()
                                          << QList<int>{503} << "新 分组" << false << "";
    QTest::newRow("contact to an unknown category") << 501 << QStringList{"U00002"} << QStringList{"groupid=C9999"}
                                                    << QByteArray() << QList<int>{501} << "201" << true << "";
    QTest::newRow("parameter missing") << 500 << none << none << QByteArray() << QList<int>{500} << "201"
                                       << true << "";
    QTest::newRow("unknown command") << 999 << none << none << QByteArray() << QList<int>{999} << "222"
                                     << true << "";
}

void TestServerDirectory::answers()
{
    QFETCH(int, command);
    QFETCH(QStringList, parameters);
    QFETCH(QStringList, properties);
    QFETCH(QByteArray, content);
    QFETCH(QList<int>, answers);
    QFETCH(QString, firstParameter);
    QFETCH(bool, error);
    QFETCH(QString, root);

    // A new connection per row keeps unread packets of an earlier row from being taken for this
    // row's answers.
    RawClient peer;
    QVERIFY(peer.connectTo(m_server.messagingPort()));
    QVERIFY(peer.login(QStringLiteral("demo"), QStringLiteral("demo123")));
    Packet request{quint16(command)};
    request.setParameters(parameters);
    // Splits at the first '=' only, so "syncid=1" gives "syncid" and "1", and a value may itself
    // contain '='.
    for (const QString &p : qAsConst(properties))
        request.addProperty(p.section(QLatin1Char('='), 0, 0), p.section(QLatin1Char('='), 1));
    // The length counts bytes, not characters: "D0001;D0002" announces 11.
    if (!content.isEmpty()) {
        request.addProperty(QStringLiteral("content-length"), QString::number(content.size()));
        request.setBody(content);
    }
    const quint32 id = peer.send(request);

    QString documentRoot;
    Packet answer;
    // The loop leaves the last answer in the variable, and the checks after it rely on that.
    for (int expected : answers) {
        QVERIFY(peer.read(&answer));
        QCOMPARE(int(answer.command()), expected);
        // Only the first answer with a body is parsed. If none has one, the root stays empty,
        // which is what rows with "" expect.
        if (documentRoot.isEmpty() && !answer.body().isEmpty()) {
            QDomDocument doc;
            QVERIFY2(doc.setContent(answer.body()), answer.body().left(200).constData());
            documentRoot = doc.documentElement().tagName();
        }
    }
    // An answer under the request's own command must repeat its id, and so must the 815 that
    // answers 200.
    if (answer.command() == command || command == 200)
        QCOMPARE(answer.requestId(), id);
    QCOMPARE(answer.parameterAt(0), firstParameter);
    QCOMPARE(answer.errorFlag(), qint8(error ? 1 : 0));
    QCOMPARE(documentRoot, root);
}

void TestServerDirectory::organisationChangesSinceSyncId()
{
    Company &company = m_server.company();
    // Taken before the rename, so that the request below can ask for what changed after it.
    const QString before = company.orgSyncId();
    const QString department = company.topDepartments().first();
    QVERIFY(company.renameDepartment(department, QStringLiteral("新部门"), 5));

    RawClient peer;
    QVERIFY(peer.connectTo(m_server.messagingPort()));
    QVERIFY(peer.login(QStringLiteral("demo2"), QStringLiteral("demo123")));
    Packet request(Command::GetOrganization);
    request.setParameters({QStringLiteral("0")});
    request.addProperty(QStringLiteral("syncid"), before);
    request.addProperty(QStringLiteral("content-length"), QStringLiteral("5"));
    request.setBody("D0001");
    peer.send(request);

    Packet answer;
    QVERIFY(peer.read(&answer));
    QCOMPARE(answer.command(), commandNumber(Command::SyncState));
    // "0" announces a list of changes instead of the whole tree. The second parameter is the new
    // sync id, read directly from the company because the server lives in this process.
    QCOMPARE(answer.parameters(), (QStringList{QStringLiteral("0"), company.orgSyncId()}));
    QVERIFY(company.orgSyncId() != before);
    QDomDocument doc;
    QVERIFY(doc.setContent(answer.body()));
    // Only the first entry under "uo" is looked at; it has to be the renamed department.
    const QDomElement changed = doc.documentElement().firstChildElement(QStringLiteral("uo")).firstChildElement();
    QCOMPARE(changed.attribute(QStringLiteral("s2")), department);
    QCOMPARE(changed.attribute(QStringLiteral("s3")), QStringLiteral("新部门"));

    // A sync id the server never handed out gets the whole tree.
    request.addProperty(QStringLiteral("syncid"), QStringLiteral("77"));
    peer.send(request);
    QVERIFY(peer.read(&answer));
    // "1" is the same mark that the row "whole organisation" expects.
    QCOMPARE(answer.parameterAt(0), QStringLiteral("1"));
}

QTEST_MAIN(TestServerDirectory)
#include "tst_serverdirectory.moc"
