// The href grammar of the message view's own anchors, written and read back
// through a QUrl as a clicked anchor arrives.
#include "Text/linkanchor.h"

#include <QTest>
#include <QUrl>

// Builds hrefs with LinkAnchor's own functions, passes them through a QUrl and parses them back,
// so that what is checked is the pair of writer and reader together. Downloads are run over
// awkward file names, while cancel, resend and web page links get one example each. The last test
// feeds hand-written hrefs, some that must be refused and some whose payload is broken but must
// still read as default values. The slots share no state, since each fills a LinkAnchor of its
// own.
class TestLinkAnchor : public QObject
{
    Q_OBJECT

private slots:
    void roundTripsDownloads_data();
    void roundTripsDownloads();
    void roundTripsOtherActions();
    void readsOddHrefs();
};

void TestLinkAnchor::roundTripsDownloads_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("plain") << "report.pdf";
    QTest::newRow("spaces and marks") << "my file #1 ?.txt";
    QTest::newRow("percent and semicolon") << "100% done;final.doc";
    // The name holds the literal characters %41 and %2F. One decoding too many would bring it back
    // as "100A/.txt", a different name with a path separator in it.
    QTest::newRow("percent escapes") << "100%41%2F.txt";
    QTest::newRow("unicode") << QString::fromUtf8("季度报告 \"终稿\".xlsx");
}

void TestLinkAnchor::roundTripsDownloads()
{
    QFETCH(QString, file);
    FileLinkData data;
    data.ip = QStringLiteral("10.1.2.3");
    data.port = 6662;
    data.msgId = QStringLiteral("{A1B2}");
    data.guid = QStringLiteral("guid-9");
    data.file = file;
    // More than 32 bits hold: cut to 32 bits it would come back as 705032704.
    data.size = 5000000000ULL;
    data.senderId = QStringLiteral("u7");
    // The 890 milliseconds make the comparison fail if the time is written in whole seconds.
    data.time = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 890));
    data.folder = true;
    data.path = FileLinkData::AskWhereToSave;

    const QString href = LinkAnchor::downloadHref(data);
    QVERIFY(href.startsWith(QLatin1String("link1:{")));
    QVERIFY(!href.contains(QLatin1Char('\n')));
    LinkAnchor anchor;
    QVERIFY(LinkAnchor::parse(QUrl(href), &anchor));
    QCOMPARE(anchor.action, int(LinkDownload));
    const FileLinkData back = anchor.fileLink();
    QCOMPARE(back.ip, data.ip);
    QCOMPARE(back.port, data.port);
    QCOMPARE(back.msgId, data.msgId);
    QCOMPARE(back.guid, data.guid);
    QCOMPARE(back.file, file);
    QCOMPARE(back.size, data.size);
    QCOMPARE(back.senderId, data.senderId);
    QCOMPARE(back.time, data.time);
    QCOMPARE(back.folder, true);
    QCOMPARE(back.path, int(FileLinkData::AskWhereToSave));
}

void TestLinkAnchor::roundTripsOtherActions()
{
    LinkAnchor anchor;
    QVERIFY(LinkAnchor::parse(QUrl(LinkAnchor::cancelHref(QStringLiteral("{MSG-1}"))), &anchor));
    QCOMPARE(anchor.action, int(LinkCancel));
    QCOMPARE(anchor.data, QStringLiteral("{MSG-1}"));

    const QString path = QStringLiteral("/home/anna/My Documents/plan; v2 100%.txt");
    QVERIFY(LinkAnchor::parse(QUrl(LinkAnchor::resendHref(QStringLiteral("m-2"), path)), &anchor));
    QCOMPARE(anchor.action, int(LinkResend));
    QCOMPARE(anchor.msgId, QStringLiteral("m-2"));
    QCOMPARE(anchor.path, path);

    WebLinkData web;
    web.url = QStringLiteral("https://intranet.example/app?a=1&b=2#top");
    web.title = QStringLiteral("Leave request");
    web.width = 800;
    web.height = 600;
    QVERIFY(LinkAnchor::parse(QUrl(LinkAnchor::webPageHref(web)), &anchor));
    QCOMPARE(anchor.action, int(LinkWebPage));
    const WebLinkData back = anchor.webLink();
    QCOMPARE(back.url, web.url);
    QCOMPARE(back.title, web.title);
    QCOMPARE(back.width, 800);
    QCOMPARE(back.height, 600);
}

void TestLinkAnchor::readsOddHrefs()
{
    LinkAnchor anchor;
    // The number after "link" becomes the action as it stands, and parse() accepts a payload that
    // means nothing.
    QVERIFY(LinkAnchor::parse(QUrl(QStringLiteral("link7:whatever")), &anchor));
    QCOMPARE(anchor.action, 7);
    QVERIFY(!LinkAnchor::parse(QUrl(QStringLiteral("https://example.com/")), &anchor));
    QVERIFY(!LinkAnchor::parse(QUrl::fromLocalFile(QStringLiteral("/tmp/a b")), &anchor));
    QVERIFY(!LinkAnchor::parse(QUrl(QStringLiteral("linkx:1")), &anchor));

    // parse() succeeds here because it does not judge the payload. The broken JSON shows later, in
    // fileLink(), as empty strings, zeros and an invalid time.
    QVERIFY(LinkAnchor::parse(QUrl(QStringLiteral("link1:{not json")), &anchor));
    const FileLinkData empty = anchor.fileLink();
    QVERIFY(empty.ip.isEmpty());
    QCOMPARE(empty.port, 0);
    QCOMPARE(empty.size, quint64(0));
    QVERIFY(!empty.folder);
    QVERIFY(!empty.time.isValid());
    // Valid JSON, but an array where an object is expected, which must also give empty fields.
    QVERIFY(LinkAnchor::parse(QUrl(QStringLiteral("link1:[1,2]")), &anchor));
    QVERIFY(anchor.fileLink().guid.isEmpty());
    // Sizes no file has read as 0.
    for (const char *size : {"-5", "1e30", "18446744073709551616"}) {
        // Yields texts such as {"size":-5}. The last size is 2 to the power of 64, one more than a
        // quint64 can hold.
        const QByteArray json = QByteArray("{\"size\":") + size + '}';
        QCOMPARE(FileLinkData::fromJson(json).size, quint64(0));
    }
}

QTEST_GUILESS_MAIN(TestLinkAnchor)
#include "tst_linkanchor.moc"
