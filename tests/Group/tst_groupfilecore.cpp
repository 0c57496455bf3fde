// The widget-free pieces of group shared files: the streamed upload body,
// byte counts as text and the file record from the web API's replies.
#include "Data/cloudfileinfo.h"
#include "Network/httpuploadfile.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

class TestGroupFileCore : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void bodyPieces_data();
    void bodyPieces();
    void bodyRewindAndEnd();
    void bodyFileFaults();
    void byteCounts_data();
    void byteCounts();
    void records_data();
    void records();

private:
    QString write(const QString &name, const QByteArray &data);

    QTemporaryDir m_dir;
};

void TestGroupFileCore::init()
{
    QVERIFY(m_dir.isValid());
}

QString TestGroupFileCore::write(const QString &name, const QByteArray &data)
{
    QFile file(m_dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size())
        return QString();
    return file.fileName();
}

void TestGroupFileCore::bodyPieces_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<int>("chunk");
    QTest::newRow("empty file, one read") << QByteArray() << 1000;
    QTest::newRow("empty file, byte by byte") << QByteArray() << 1;
    QTest::newRow("one read larger than the body") << QByteArray("file\r\nbytes") << 1000;
    QTest::newRow("byte by byte across both borders") << QByteArray("file\r\nbytes") << 1;
    QTest::newRow("odd chunks") << QByteArray(10000, 'x') << 7;
}

void TestGroupFileCore::bodyPieces()
{
    QTest::ignoreMessage(QtWarningMsg, "QIODevice::write (HttpUploadFile): ReadOnly device");
    QFETCH(QByteArray, contents);
    QFETCH(int, chunk);
    const QByteArray head = "--B\r\nhead line\r\n\r\n";
    const QByteArray tail = "\r\n--B--\r\n";
    HttpUploadFile body(head, tail, write(QStringLiteral("f.bin"), contents));
    QVERIFY(body.open(QIODevice::ReadOnly));
    QVERIFY(!body.isSequential());
    QCOMPARE(body.size(), qint64(head.size() + contents.size() + tail.size()));
    QVERIFY(!body.canReadLine());

    QByteArray all;
    QByteArray buffer(chunk, '\0');
    qint64 got;
    while ((got = body.read(buffer.data(), chunk)) > 0)
        all += buffer.left(int(got));
    QCOMPARE(got, qint64(0));
    QCOMPARE(all, head + contents + tail);
    QVERIFY(body.atEnd());
    QCOMPARE(body.bytesAvailable(), qint64(0));
    QVERIFY(body.write("more") <= 0);
    QCOMPARE(body.size(), qint64(head.size() + contents.size() + tail.size()));
}

void TestGroupFileCore::bodyRewindAndEnd()
{
    HttpUploadFile body("head\n", "tail", write(QStringLiteral("f.bin"), "12345"));
    QVERIFY(body.open(QIODevice::ReadOnly));
    QCOMPARE(body.readAll(), QByteArray("head\n12345tail"));
    QVERIFY(body.reset());
    QCOMPARE(body.pos(), qint64(0));
    // A line read does not stop at the line end.
    char line[8];
    QCOMPARE(body.readLine(line, 8), qint64(7));
    QCOMPARE(QByteArray(line, 7), QByteArray("head\n12"));
    QVERIFY(body.seek(9));
    QCOMPARE(body.readAll(), QByteArray("5tail"));
    QVERIFY(!body.seek(-1));
    QVERIFY(!body.seek(body.size() + 1));
    QCOMPARE(body.pos(), body.size());
}

void TestGroupFileCore::bodyFileFaults()
{
    // Not there: not opened, so never sent with a promise it cannot keep.
    HttpUploadFile missing("h", "t", m_dir.filePath(QStringLiteral("none")));
    QCOMPARE(missing.size(), qint64(2));
    QVERIFY(!missing.open(QIODevice::ReadOnly));

    // Shorter than announced: the read fails instead of running short.
    const QString path = write(QStringLiteral("shrinks.bin"), QByteArray(100, 'a'));
    HttpUploadFile body("head", "tail", path);
    QVERIFY(body.open(QIODevice::ReadOnly));
    QVERIFY(QFile::resize(path, 10));
    char buffer[200];
    QByteArray got;
    qint64 n;
    while ((n = body.read(buffer, sizeof buffer)) > 0)
        got += QByteArray(buffer, int(n));
    QCOMPARE(n, qint64(-1));
    QCOMPARE(got, QByteArray("head") + QByteArray(10, 'a'));
    QVERIFY(!body.atEnd());
}

void TestGroupFileCore::byteCounts_data()
{
    QTest::addColumn<quint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << quint64(0) << "0B";
    QTest::newRow("1024") << quint64(1024) << "1024B";
    QTest::newRow("1025") << quint64(1025) << "1.00K";
    QTest::newRow("1536") << quint64(1536) << "1.50K";
    QTest::newRow("102394") << quint64(102394) << "99.99K";
    QTest::newRow("102395") << quint64(102395) << "100K";
    QTest::newRow("1048552") << quint64(1048552) << "1023K";
    QTest::newRow("1048576") << quint64(1048576) << "1024K";
    QTest::newRow("1048577") << quint64(1048577) << "1.00M";
    QTest::newRow("5368709120") << quint64(5368709120ull) << "5.00G";
    QTest::newRow("largest") << std::numeric_limits<quint64>::max() << "16777216T";
}

void TestGroupFileCore::byteCounts()
{
    QFETCH(quint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(LLtoString(bytes), text);
}

void TestGroupFileCore::records_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("upload"); // the data of an upload reply, not a list entry
    QTest::addColumn<QString>("url");
    QTest::addColumn<quint64>("size");
    QTest::addColumn<qint64>("msecs");
    QTest::newRow("numbers") << QByteArray(R"({"file_name":"a.txt","file_size":5242880000,"url_address":"/files/a.txt",)"
                                           R"("create_time":1500000000000000,"file_id":"F1"})")
                             << false << "files/a.txt" << quint64(5242880000ull) << qint64(1500000000000);
    QTest::newRow("texts for numbers") << QByteArray(R"({"file_size":"12","create_time":"1500000000000999","url_address":"a.txt"})")
                                       << false << "a.txt" << quint64(12) << qint64(1500000000000);
    QTest::newRow("wrong kinds") << QByteArray(R"({"file_name":7,"file_size":-3,"url_address":[],"create_time":true})")
                                 << false << "" << quint64(0) << qint64(0);
    QTest::newRow("upload, nested path") << QByteArray(R"({"file_size":3,"url_address":"pan/G1/F00001"})")
                                         << true << "pan/G1/F00001" << quint64(3) << qint64(0);
    QTest::newRow("upload, leading slash") << QByteArray(R"({"url_address":"/files/a.txt"})")
                                           << true << "/files/a.txt" << quint64(0) << qint64(0);
    QTest::newRow("upload, wrong kind") << QByteArray(R"({"url_address":5})") << true << "" << quint64(0) << qint64(0);
}

void TestGroupFileCore::records()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, upload);
    QFETCH(QString, url);
    QFETCH(quint64, size);
    QFETCH(qint64, msecs);
    const cloudFileInfo info = cloudFileInfo::fromJson(QJsonDocument::fromJson(json).object(),
                                                       upload ? cloudFileInfo::Reply::Upload : cloudFileInfo::Reply::List);
    QCOMPARE(info.url, url);
    QCOMPARE(info.fileSize, size);
    QCOMPARE(info.createTime.toMSecsSinceEpoch(), msecs);
    QCOMPARE(info.createTime.timeSpec(), Qt::LocalTime);
}

QTEST_GUILESS_MAIN(TestGroupFileCore)
#include "tst_groupfilecore.moc"
