// The widget-free pieces of group shared files: the streamed upload body,
// byte counts as text, the file record from the web API's replies and the
// listing read within its bounds.
#include "Data/cloudfileinfo.h"
#include "Group/Engine/groupfilelisting.h"
#include "Network/httpuploadfile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

// Feeds fixed input to the upload body, the byte count text, the file record and the listing, and
// compares the results exactly. The body tests write a real file into m_dir, put it between a head
// and a tail in an HttpUploadFile and read the three back as one stream. The other tests need no
// disk: they hand numbers or JSON built in memory to LLtoString, cloudFileInfo::fromJson and
// GroupFileListing::read. QtTest calls init before each data row, and a _data method fills the
// columns that the test of the same name fetches.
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
    void hostileTexts_data();
    void hostileTexts();
    void listingKeepsTheNewest_data();
    void listingKeepsTheNewest();

private:
    QString write(const QString &name, const QByteArray &data);

    QTemporaryDir m_dir;
};

// A failed check here makes QtTest skip the test itself, so the body tests don't run on paths in a
// folder that could not be made.
void TestGroupFileCore::init()
{
    QVERIFY(m_dir.isValid());
}

// Returns the full path, or an empty string if the file can't be opened or takes fewer bytes than
// given. Truncate lets the data rows reuse one name without leftovers of a longer earlier file.
// The file is closed, and so flushed, when the method returns, before a body opens it.
QString TestGroupFileCore::write(const QString &name, const QByteArray &data)
{
    QFile file(m_dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size())
        return QString();
    return file.fileName();
}

// The head in bodyPieces is 18 bytes and the tail 9, so the 11 bytes of "file\r\nbytes" make a
// body of 38. A chunk of 1000 asks for more than that at once, a chunk of 1 stops at both borders,
// and chunks of 7 don't line up with them: one starting at offset 14 reaches past the head's end
// at 18.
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
    // QtTest fails a test whose announced message doesn't come, so this line also demands the
    // warning that the write near the end provokes.
    QTest::ignoreMessage(QtWarningMsg, "QIODevice::write (HttpUploadFile): ReadOnly device");
    QFETCH(QByteArray, contents);
    QFETCH(int, chunk);
    const QByteArray head = "--B\r\nhead line\r\n\r\n";
    const QByteArray tail = "\r\n--B--\r\n";
    HttpUploadFile body(head, tail, write(QStringLiteral("f.bin"), contents));
    QVERIFY(body.open(QIODevice::ReadOnly));
    // Random access is what gives size() and seek() a meaning here; bodyRewindAndEnd depends on
    // both.
    QVERIFY(!body.isSequential());
    QCOMPARE(body.size(), qint64(head.size() + contents.size() + tail.size()));
    // The head already holds line ends, yet the body must not offer to be read by lines.
    QVERIFY(!body.canReadLine());

    QByteArray all;
    QByteArray buffer(chunk, '\0');
    // Declared outside the loop because its last value is checked afterwards: 0 is a clean end,
    // while -1 would be a read error that the loop alone can't tell apart.
    qint64 got;
    while ((got = body.read(buffer.data(), chunk)) > 0)
        all += buffer.left(int(got));
    QCOMPARE(got, qint64(0));
    QCOMPARE(all, head + contents + tail);
    QVERIFY(body.atEnd());
    QCOMPARE(body.bytesAvailable(), qint64(0));
    // The refused write must also leave the announced size as it was, which the next line checks.
    QVERIFY(body.write("more") <= 0);
    QCOMPARE(body.size(), qint64(head.size() + contents.size() + tail.size()));
}

// The body is 14 bytes: the head at offsets 0 to 4, the file at 5 to 9 and the tail at 10 to 13.
// Sending a body again needs reset() to bring back the first byte, including the head.
void TestGroupFileCore::bodyRewindAndEnd()
{
    HttpUploadFile body("head\n", "tail", write(QStringLiteral("f.bin"), "12345"));
    QVERIFY(body.open(QIODevice::ReadOnly));
    QCOMPARE(body.readAll(), QByteArray("head\n12345tail"));
    QVERIFY(body.reset());
    QCOMPARE(body.pos(), qint64(0));
    // A line read does not stop at the line end.
    char line[8];
    // A buffer of 8 leaves room for 7 characters and the closing null, so the read takes the 5
    // bytes of the head and 2 of the file.
    QCOMPARE(body.readLine(line, 8), qint64(7));
    QCOMPARE(QByteArray(line, 7), QByteArray("head\n12"));
    // Offset 9 is the last byte of the file, so the rest must join that byte to the whole tail.
    QVERIFY(body.seek(9));
    QCOMPARE(body.readAll(), QByteArray("5tail"));
    // Both targets lie outside 0 to 14. A refused seek must leave the position where readAll put
    // it, at the end.
    QVERIFY(!body.seek(-1));
    QVERIFY(!body.seek(body.size() + 1));
    QCOMPARE(body.pos(), body.size());
}

void TestGroupFileCore::bodyFileFaults()
{
    // Not there: not opened, so never sent with a promise it cannot keep.
    HttpUploadFile missing("h", "t", m_dir.filePath(QStringLiteral("none")));
    // One byte of head and one of tail; the absent file adds nothing.
    QCOMPARE(missing.size(), qint64(2));
    QVERIFY(!missing.open(QIODevice::ReadOnly));

    // Shorter than announced: the read fails instead of running short.
    const QString path = write(QStringLiteral("shrinks.bin"), QByteArray(100, 'a'));
    HttpUploadFile body("head", "tail", path);
    QVERIFY(body.open(QIODevice::ReadOnly));
    // Cut after the opening, when 4 + 100 + 4 = 108 bytes are already promised. Only 4 + 10 can
    // still be delivered, and the tail must not follow them, or the receiver would take a short
    // file for a whole one.
    QVERIFY(QFile::resize(path, 10));
    char buffer[200];
    QByteArray got;
    qint64 n;
    while ((n = body.read(buffer, sizeof buffer)) > 0)
        got += QByteArray(buffer, int(n));
    QCOMPARE(n, qint64(-1));
    QCOMPARE(got, QByteArray("head") + QByteArray(10, 'a'));
    // The position is 14 of 108, so the failed body can't be mistaken for a finished one.
    QVERIFY(!body.atEnd());
}

// A unit is left only above 1024 of it: 1024 stays "1024B" and 1025 becomes "1.00K". Two decimals
// are shown while they round to less than 100: 102394 / 1024 = 99.994 gives "99.99K", but 102395 /
// 1024 = 99.995 gives "100K". Without decimals the fraction is dropped, so 1048552 / 1024 =
// 1023.98 reads "1023K". T is the last unit, hence the long number for the largest value, 2^64 /
// 2^40 = 16777216.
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

// Times come in microseconds and are kept in milliseconds, so 1500000000000999 loses its last
// three digits. The size of 5242880000 doesn't fit 32 bits. A list entry's address loses its
// leading slash, while an upload reply's address is kept as sent. A value of the wrong kind, or a
// negative size, counts as absent and gives an empty text or 0.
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
    // The milliseconds are the same in any time zone, so the comparison above would not notice a
    // record kept in UTC.
    QCOMPARE(info.createTime.timeSpec(), Qt::LocalTime);
}

// Every text of a listed file as a peer or the server may send it: shown on
// one line as sent, never reordered, never longer than its bound.
void TestGroupFileCore::hostileTexts_data()
{
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("name"); // the file's name as read
    QTest::addColumn<QString>("uploader"); // the same text as the uploader's name
    const QString huge(1 << 20, QLatin1Char('n'));
    // The last character takes two UTF-16 units, so the text is one unit longer than
    // FieldBounds::FileName and a plain cut would keep half a character.
    const QString pair = QString(FieldBounds::FileName - 1, QLatin1Char('x')) + QStringLiteral("\U0001F600");
    // U+202E turns the direction of what follows, so the raw name would be shown as
    // "invoiceexe.pdf" although it ends in ".exe".
    QTest::newRow("reversed suffix") << QStringLiteral("invoice\u202Efdp.exe") << QStringLiteral("invoicefdp.exe")
                                     << QStringLiteral("invoicefdp.exe");
    QTest::newRow("isolates and marks") << QStringLiteral("a\u2067b\u200Fc\u2069.txt") << QStringLiteral("abc.txt")
                                        << QStringLiteral("abc.txt");
    QTest::newRow("markup stays text") << QStringLiteral("<b>bold</b><img src=x>.txt")
                                       << QStringLiteral("<b>bold</b><img src=x>.txt")
                                       << QStringLiteral("<b>bold</b><img src=x>.txt");
    // The three break characters in a row become one space, not three.
    QTest::newRow("line breaks") << QStringLiteral("first\r\n\nsecond.txt") << QStringLiteral("first second.txt")
                                 << QStringLiteral("first second.txt");
    QTest::newRow("1 MB") << huge << huge.left(FieldBounds::FileName) << huge.left(FieldBounds::Name);
    // The file name drops the whole pair and ends one unit below its bound. The uploader's bound
    // is wide enough to keep the text entire.
    QTest::newRow("cut between a pair's halves") << pair << pair.left(FieldBounds::FileName - 1) << pair;
}

void TestGroupFileCore::hostileTexts()
{
    QFETCH(QString, sent);
    QFETCH(QString, name);
    QFETCH(QString, uploader);
    const QString huge(1 << 20, QLatin1Char('9'));
    const QJsonObject object{{QStringLiteral("file_name"), sent},  {QStringLiteral("create_user_name"), sent},
                             {QStringLiteral("file_id"), huge},    {QStringLiteral("create_user_id"), huge},
                             {QStringLiteral("url_address"), huge}};
    // Both kinds of reply go through the same bounds. The ids must fill theirs exactly, while the
    // address may come out shorter than its bound.
    for (const auto reply : {cloudFileInfo::Reply::List, cloudFileInfo::Reply::Upload}) {
        const cloudFileInfo info = cloudFileInfo::fromJson(object, reply);
        QCOMPARE(info.fileName, name);
        QCOMPARE(info.createUserName, uploader);
        QCOMPARE(info.fileId.size(), FieldBounds::SharedFileId);
        QCOMPARE(info.createUserId.size(), FieldBounds::SharedFileId);
        QVERIFY(info.url.size() <= FieldBounds::SharedFileUrl);
    }
}

// With 7 files the reply runs f1 f3 f5 f0 f2 f4 f6. The newest 3 are f4, f5 and f6, and they keep
// the reply's order: f5, f4, f6. The row of 100,000 leaves its names empty because the test checks
// that one by time instead.
void TestGroupFileCore::listingKeepsTheNewest_data()
{
    QTest::addColumn<int>("files");
    QTest::addColumn<int>("most");
    QTest::addColumn<QStringList>("kept"); // in the reply's order
    // File i was made at i seconds; the reply lists odd ones first.
    QTest::newRow("within the bound") << 4 << 10 << QStringList{"f1", "f3", "f0", "f2"};
    QTest::newRow("exactly the bound") << 4 << 4 << QStringList{"f1", "f3", "f0", "f2"};
    QTest::newRow("cut to the newest") << 7 << 3 << QStringList{"f5", "f4", "f6"};
    QTest::newRow("nothing kept") << 3 << 0 << QStringList{};
    QTest::newRow("100,000 files") << 100000 << FieldBounds::SharedFiles << QStringList{};
}

void TestGroupFileCore::listingKeepsTheNewest()
{
    QFETCH(int, files);
    QFETCH(int, most);
    QFETCH(QStringList, kept);
    QJsonArray list;
    // Odd files first, so the reply is sorted neither way and taking its first or last entries
    // would keep the wrong ones.
    for (const int odd : {1, 0}) {
        for (int i = odd; i < files; i += 2)
            list.append(QJsonObject{{QStringLiteral("file_name"), QStringLiteral("f%1").arg(i)},
                                    {QStringLiteral("create_time"), double(i) * 1000000}});
    }
    const QJsonObject info{{QStringLiteral("root_size"), 3000}, {QStringLiteral("upload_count_limit"), 20}};
    const QByteArray reply = QJsonDocument(QJsonObject{
        {QStringLiteral("err_code"), 0},
        {QStringLiteral("data"), QJsonObject{{QStringLiteral("list"), list}, {QStringLiteral("info"), info}}}}).toJson();
    const GroupFileListing listing = GroupFileListing::read(reply, most);
    QVERIFY(listing.ok);
    // Counts what the reply held, not what was kept, so a cut listing can still tell the full
    // number.
    QCOMPARE(listing.listed, files);
    QCOMPARE(listing.isCut(), files > most);
    QCOMPARE(listing.totalSize, quint64(3000));
    QCOMPARE(listing.uploadCountLimit, quint64(20));
    QCOMPARE(listing.files.size(), qMin(files, most));
    // With the size checked above, it is enough that no kept file is older than the bound allows:
    // for 7 files and 3 kept that would be 4 seconds, the time of f4.
    if (files > 1000) {
        // The newest made it, whatever their place in the reply.
        for (const cloudFileInfo &file : listing.files)
            QVERIFY(file.createTime.toMSecsSinceEpoch() >= qint64(files - most) * 1000);
        return;
    }
    QStringList names;
    for (const cloudFileInfo &file : listing.files)
        names << file.fileName;
    QCOMPARE(names, kept);
}

// Starts a QCoreApplication without a GUI, so the code tested here must not come to need widgets
// or a display.
QTEST_GUILESS_MAIN(TestGroupFileCore)
#include "tst_groupfilecore.moc"
