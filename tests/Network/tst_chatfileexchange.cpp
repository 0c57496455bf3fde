// A chat file between two logged-in accounts through the test server: the
// sender uploads it with the chat transfer thread and sends the message that
// names it, the receiver takes the message from its notice and fetches the
// file with the same thread from the file server of its own login.
#include "Network/filesocketforchat.h"
#include "rawclient.h"
#include "support/threadspy.h"
#include "testserver.h"
#include "support/testfiles.h"

#include <QDir>
#include <QDomDocument>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// What a login reply yields for later file transfers. A filePort of 0 means no usable port was
// announced.
struct Login
{
    QString userId;
    QString siteId;
    QString fileHost;
    quint16 filePort = 0;
};

// Connects, then logs in; the || stops at the first failure and leaves *login untouched. A missing
// or non-numeric port property turns into 0 through toUInt(), so such a reply counts as a failed
// login even though the server accepted it. An empty siteId or fileHost is not caught here.
bool logIn(RawClient &client, quint16 port, const QString &account, Login *login)
{
    Packet reply;
    if (!client.connectTo(port) || !client.login(account, QStringLiteral("demo123"), QStringLiteral("velmor.test"), &reply))
        return false;
    login->userId = reply.parameterAt(0);
    login->siteId = reply.parameterAt(1);
    login->fileHost = QString::fromUtf8(reply.property(QStringLiteral("fileserveraddr")));
    login->filePort = quint16(reply.property(QStringLiteral("fileserverport")).toUInt());
    return !login->userId.isEmpty() && login->filePort != 0;
}

// Must return true before the test reads a transfer's state, totalBytes or fguid, which belong to
// the thread's work until then.
bool finishes(QThread *thread)
{
    return joinThread(thread);
}

} // namespace

class TestChatFileExchange : public QObject
{
    Q_OBJECT

private slots:
    void fileTravelsFromOneAccountToAnother_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("empty") << 0;
        QTest::newRow("one chunk and a bit") << 8201;
        // The + binds before the streaming <<, so the row holds 1048576 + 3 = 1048579.
        QTest::newRow("1 MiB + 3") << (1 << 20) + 3;
    }

    void fileTravelsFromOneAccountToAnother()
    {
        QFETCH(int, size);
        TestServer server(TestServer::Options{QString(), 40});
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));
        RawClient a, b;
        Login sender, receiver;
        QVERIFY(logIn(a, server.messagingPort(), QStringLiteral("demo"), &sender));
        QVERIFY(logIn(b, server.messagingPort(), QStringLiteral("demo2"), &receiver));

        QTemporaryDir dir;
        QByteArray data(size, Qt::Uninitialized);
        // Fills every byte of the uninitialized array; size 0 skips the loop. Multiplying by 131
        // alone would repeat every 256 bytes, so i / 977 shifts the pattern: byte 1 is 131, byte 2
        // is 262 & 0xff = 6. A block lost, repeated or misplaced in transfer is then likely to
        // show in the final comparison.
        for (int i = 0; i < size; ++i)
            data[i] = char((i * 131 + i / 977) & 0xff);
        // Non-ASCII letters, spaces, an ampersand and two dots must all survive the upload, the
        // XML body and the name on the receiver's disk.
        const QString name = QStringLiteral("季度报告 & plan.tar.gz");
        QDir().mkpath(dir.filePath(QStringLiteral("a")));
        QFile source(dir.filePath(QStringLiteral("a/") + name));
        QVERIFY(source.open(QIODevice::WriteOnly));
        source.write(data);
        // Closing flushes the data, so the upload reads the whole file.
        source.close();

        FileSocketForChat up(QStringLiteral("CARD-A"), sender.fileHost, sender.filePort);
        up.siteId = sender.siteId;
        up.upload(source.fileName(), name, QStringLiteral("OFFERED-1"), false);
        QVERIFY(finishes(&up));
        QCOMPARE(up.transferState, int(FileSocketForChat::Done));

        // The message as a file card sends it.
        const QString body =
            QStringLiteral("<VMF><Font name=\"宋体\" size=\"15\" clr=\"0\" flags=\"1\" />"
                           "<File name=\"%1\" size=\"%2\" fshost=\"%3:%4\" type=\"0\">%1;%5</File></VMF>")
                .arg(name.toHtmlEscaped(), QString::number(quint64(up.totalBytes)), up.hostName,
                     QString::number(up.port), up.fguid);
        Packet message(Command::MessageSend);
        message.setParameters({receiver.userId + QLatin1Char('@') + receiver.siteId, QStringLiteral("林晓明")});
        message.addProperty(QStringLiteral("msgid"), QStringLiteral("MSG-FILE-1"));
        message.addProperty(QStringLiteral("subject"), QStringLiteral("[File]"));
        message.addProperty(QStringLiteral("msgflag"), QStringLiteral("0"));
        message.addProperty(QStringLiteral("msgtype"), QStringLiteral("0"));
        message.addProperty(QStringLiteral("attachments"), QString());
        // Counted in UTF-8 bytes, not QString characters: 宋体 is 2 characters but 6 bytes.
        message.addProperty(QStringLiteral("content-length"), QString::number(body.toUtf8().size()));
        message.setBody(body.toUtf8());
        a.send(message);
        Packet reply;
        QVERIFY(a.readUntil(Command::MessageSend, &reply));
        QCOMPARE(reply.errorFlag(), qint8(0));

        Packet notice;
        QVERIFY(b.readUntil(Command::MessageNotice, &notice));
        Packet fetch(Command::MessageFetch);
        // The fetch hands back values from the notice, so the notice has to be read first.
        fetch.setParameters({notice.parameterAt(0), QStringLiteral("0"), notice.parameterAt(4)});
        fetch.addProperty(QStringLiteral("datapath"), notice.property(QStringLiteral("datapath")));
        b.send(fetch);
        Packet fetched;
        QVERIFY(b.readUntil(Command::MessageFetch, &fetched));
        QDomDocument document;
        // An unescaped ampersand in the name would make the parse fail here.
        QVERIFY(document.setContent(fetched.body()));
        const QDomElement file = document.documentElement().firstChildElement(QStringLiteral("File"));
        // The text is name;id. The parser has already turned &amp; back into &, and index -1 takes
        // what follows the last semicolon, so semicolons in a name would do no harm.
        const QString fileId = file.text().section(QLatin1Char(';'), -1);
        QCOMPARE(file.attribute(QStringLiteral("name")), name);

        // The receiver fetches from the file server of its own login, with the
        // size the message announced.
        const QString target = dir.filePath(QStringLiteral("b/") + file.attribute(QStringLiteral("name")));
        QDir().mkpath(dir.filePath(QStringLiteral("b")));
        FileSocketForChat down(QStringLiteral("CARD-B"), receiver.fileHost, receiver.filePort);
        down.siteId = receiver.siteId;
        // Set before download() is called; a missing size attribute would give 0.
        down.expectedBytes = file.attribute(QStringLiteral("size")).toLongLong();
        down.download(fileId, file.attribute(QStringLiteral("name")), target, false, false);
        QVERIFY(finishes(&down));
        QCOMPARE(down.transferState, int(FileSocketForChat::Done));
        QCOMPARE(readFile(target), data);
        // Sender and receiver use separate directories, so this list shows only what the download
        // left: one file under its original name.
        QCOMPARE(QDir(dir.filePath(QStringLiteral("b"))).entryList(QDir::Files), QStringList{name});
    }
};

QTEST_GUILESS_MAIN(TestChatFileExchange)
#include "tst_chatfileexchange.moc"
