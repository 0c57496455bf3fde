// A message body cut to its bounds: what is kept, what the marker counts,
// and that a cut body read again changes nothing.
#include "Network/boundedbody.h"
#include "Network/fieldbounds.h"

#include <QXmlStreamReader>
#include <QtTest>

namespace {

namespace B = FieldBounds;

QString vmf(const QString &children)
{
    return QStringLiteral("<VMF><Font name=\"a\" size=\"15\"/>") + children + QStringLiteral("</VMF>");
}

QString text(const QString &content)
{
    return QStringLiteral("<Text>") + content + QStringLiteral("</Text>");
}

QString file(const QString &name, int type, int n)
{
    return QStringLiteral("<File name=\"%1\" size=\"1\" fshost=\"h:1\" type=\"%2\">%1;id%3</File>")
        .arg(name)
        .arg(type)
        .arg(n);
}

QString files(int count, int type)
{
    QString all;
    for (int i = 0; i < count; ++i)
        all += file(QStringLiteral("f%1.txt").arg(i), type, i);
    return all;
}

struct Read
{
    QString texts; // the Text elements' text, joined
    QStringList fileNames;
    QStringList fileContents;
    int pictures = 0;
    int files = 0;
    int depth = 0;
    QString marker; // the Cut element's counts, "name=value ..."
    bool stamped = false; // the marker says the client wrote it
    bool markerLast = false;
    bool ok = false;
};

// The body as a view would read it.
Read readBody(const QString &body)
{
    Read read;
    QXmlStreamReader reader(body);
    int depth = 0;
    QString element;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            read.depth = qMax(read.depth, ++depth);
            element = reader.name().toString();
            read.markerLast = false;
            if (element == QLatin1String("File")) {
                read.fileNames.append(reader.attributes().value(QLatin1String("name")).toString());
                (reader.attributes().value(QLatin1String("type")) == QLatin1String("2") ? read.pictures : read.files)++;
            } else if (element == QLatin1String("Cut")) {
                QStringList parts;
                for (const QXmlStreamAttribute &a : reader.attributes()) {
                    if (a.name() == QLatin1String("by"))
                        read.stamped = a.value() == QLatin1String("client");
                    else
                        parts.append(a.name() + QLatin1Char('=') + a.value());
                }
                read.marker = parts.join(QLatin1Char(' '));
                read.markerLast = depth == 2;
            }
        } else if (reader.isEndElement()) {
            --depth;
        } else if (reader.isCharacters() && element == QLatin1String("Text")) {
            read.texts += reader.text();
        } else if (reader.isCharacters() && element == QLatin1String("File")) {
            read.fileContents.append(reader.text().toString());
        }
    }
    read.ok = !reader.hasError();
    return read;
}

} // namespace

class TestBoundedBody : public QObject
{
    Q_OBJECT

private slots:
    void cutsToTheBounds_data();
    void cutsToTheBounds();
    void longFileNameKeepsItsExtension();
    void refusesWhatIsNoDocument_data();
    void refusesWhatIsNoDocument();
    void prefixedNamesGo();
    void bytesAsTheyArrive();
    void storedStartCountsTheRest();
    void markersFromOutsideAreDropped_data();
    void markersFromOutsideAreDropped();
    void bulkKeepsItsFilesAndCutsItsText();
};

void TestBoundedBody::cutsToTheBounds_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("textChars");
    QTest::addColumn<int>("pictures");
    QTest::addColumn<int>("files");
    QTest::addColumn<QString>("marker");

    const QString words = QStringLiteral("word ").repeated(6000);
    QTest::newRow("small, untouched") << vmf(text(QStringLiteral("hi /:wx &amp; &lt;b&gt;")) + file("a.txt", 0, 1))
                                      << 13 << 0 << 1 << QString();
    QTest::newRow("text with spaces") << vmf(text(words)) << B::MessageChars << 0 << 0
                                      << QStringLiteral("chars=10000");
    QTest::newRow("one unbroken word") << vmf(text(QString(50000, QLatin1Char('x')))) << B::MessageChars << 0 << 0
                                       << QStringLiteral("chars=30000");
    QTest::newRow("text spread over elements, files after it kept")
        << vmf(text(QString(15000, QLatin1Char('x'))) + text(QString(15000, QLatin1Char('y'))) + file("a.txt", 0, 1)
               + QStringLiteral("<at>u1;Name</at>"))
        << B::MessageChars << 0 << 1 << QStringLiteral("chars=10007");
    // 300 codes with text after them: the codes past the bound go, the text stays.
    QTest::newRow("emoticon codes") << vmf(text(QStringLiteral("/:wx").repeated(300) + QStringLiteral(" end")))
                                    << 200 * 4 + 4 << 0 << 0 << QStringLiteral("faces=100");
    QTest::newRow("codes taken out join no new one")
        << vmf(text(QStringLiteral("/:wx").repeated(200) + QStringLiteral("/") + QStringLiteral("/:wx").repeated(5)
                    + QStringLiteral(":wx")))
        << 200 * 4 + 3 << 0 << 0 << QStringLiteral("chars=1 faces=5");
    QTest::newRow("a slash without a code is text") << vmf(text(QStringLiteral("/:1").repeated(300))) << 900 << 0 << 0
                                                    << QString();
    QTest::newRow("pictures") << vmf(files(B::MessagePictures + 20, 2)) << 0 << B::MessagePictures << 0
                              << QStringLiteral("pictures=20");
    QTest::newRow("file offers") << vmf(files(B::MessageFiles + 5, 0) + files(3, 1) + files(2, 4)) << 0 << 0
                                 << B::MessageFiles << QStringLiteral("files=10");
    QTest::newRow("markup escaped as it came")
        << vmf(text(QStringLiteral("&lt;b&gt;&amp;&quot;").repeated(6000))) << B::MessageChars << 0 << 0
        << QStringLiteral("chars=10000");
    QTest::newRow("carriage returns stay apart from line feeds")
        << vmf(text(QStringLiteral("a&#13;\n").repeated(10000))) << B::MessageChars << 0 << 0
        << QStringLiteral("chars=10000");
    // 19,999 characters and a pair of surrogates across the bound.
    QTest::newRow("surrogate pair not split")
        << vmf(text(QString(B::MessageChars - 1, QLatin1Char('x')) + QString::fromUtf8("\xF0\x9F\x98\x80") + "z"))
        << B::MessageChars - 1 << 0 << 0 << QStringLiteral("chars=3");
    QTest::newRow("an earlier marker's counts carried on")
        << vmf(text(QString(B::MessageChars + 5, QLatin1Char('x')))
               + QStringLiteral("<Cut chars=\"7\" files=\"2\" by=\"client\"/>"))
        << B::MessageChars << 0 << 0 << QStringLiteral("chars=12 files=2");
    // An older version's marker, which may have been a sender's: only what
    // the kept body shows was cut is believed of it.
    QTest::newRow("an older marker, believed as far as the body shows")
        << vmf(text(QString(B::MessageChars + 5, QLatin1Char('x'))) + QStringLiteral("<Cut chars=\"7\" files=\"2\"/>"))
        << B::MessageChars << 0 << 0 << QStringLiteral("chars=12");
    QTest::newRow("an older marker under a short text")
        << vmf(text(QStringLiteral("hi")) + QStringLiteral("<Cut chars=\"987654321\" faces=\"5\" files=\"9\"/>")) << 2
        << 0 << 0 << QString();
    QTest::newRow("an older marker under files at their bound")
        << vmf(files(B::MessageFiles, 0) + QStringLiteral("<Cut files=\"4\"/>")) << 0 << 0 << B::MessageFiles
        << QStringLiteral("files=4");
    QTest::newRow("comments and elements past the parts go")
        << vmf(QStringLiteral("<!-- hidden --><x/>").repeated(B::MessageParts + 10) + text(QStringLiteral("hi")))
        << 0 << 0 << 0 << QStringLiteral("chars=2");
}

// Each kind of content is kept to its bound in order, what went is counted
// in one marker placed last, and cutting the cut body changes nothing.
void TestBoundedBody::cutsToTheBounds()
{
    QFETCH(QString, body);
    QFETCH(int, textChars);
    QFETCH(int, pictures);
    QFETCH(int, files);
    QFETCH(QString, marker);

    const QString kept = BoundedBody::cut(body);
    const Read read = readBody(kept);
    QVERIFY(read.ok);
    QCOMPARE(read.texts.size(), textChars);
    QCOMPARE(read.pictures, pictures);
    QCOMPARE(read.files, files);
    QCOMPARE(read.marker, marker);
    if (marker.isEmpty())
        QCOMPARE(kept.contains(QLatin1String("<Cut")), false);
    else
        QVERIFY(read.markerLast && read.stamped);
    if (!body.contains(QLatin1String("<Cut")) && marker.isEmpty())
        QCOMPARE(kept, body);
    // What is kept is the start of what was sent, as it was sent.
    if (!marker.contains(QLatin1String("faces")))
        QVERIFY(readBody(body).texts.startsWith(read.texts));
    if (!read.texts.isEmpty())
        QVERIFY(!read.texts.back().isHighSurrogate());
    QCOMPARE(BoundedBody::cut(kept), kept);
}

// A name a megabyte long keeps its start and its extension; the offer's
// id after it stays whole.
void TestBoundedBody::longFileNameKeepsItsExtension()
{
    const QString name = QStringLiteral("invoice.pdf") + QString(1 << 20, QLatin1Char(' ')) + QStringLiteral(".exe");
    const QString kept = BoundedBody::cut(vmf(file(name, 0, 7)));
    const Read read = readBody(kept);
    QCOMPARE(read.fileNames.size(), 1);
    const QString shown = read.fileNames.first();
    QVERIFY(shown.size() <= B::FileName);
    QVERIFY(shown.startsWith(QLatin1String("invoice.pdf")));
    QVERIFY(shown.endsWith(QLatin1String(".exe")));
    QCOMPARE(read.fileContents.size(), 1);
    QVERIFY(read.fileContents.first().endsWith(QLatin1String(".exe;id7")));
    QVERIFY(read.fileContents.first().size() <= B::FileName + 4);
    QCOMPARE(BoundedBody::cut(kept), kept);
}

void TestBoundedBody::refusesWhatIsNoDocument_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("refused");

    const int deep = 100000;
    QTest::newRow("100,000 levels") << QStringLiteral("<VMF>") + QStringLiteral("<a>").repeated(deep)
                                           + QStringLiteral("</a>").repeated(deep) + QStringLiteral("</VMF>")
                                    << true;
    QTest::newRow("levels at the bound")
        << QStringLiteral("<VMF>") + QStringLiteral("<a>").repeated(B::Depth - 1) + QStringLiteral("x")
               + QStringLiteral("</a>").repeated(B::Depth - 1) + QStringLiteral("</VMF>")
        << false;
    QTest::newRow("not closed") << QStringLiteral("<VMF><Text>hi</VMF>") << true;
    QTest::newRow("no markup") << QStringLiteral("plain words") << true;
    QTest::newRow("an unknown entity") << vmf(text(QStringLiteral("&nope;"))) << true;
    QTest::newRow("a root with a prefix") << QStringLiteral("<v:VMF><Text>hi</Text></v:VMF>") << true;
    QTest::newRow("a marker saying so") << vmf(text(QStringLiteral("hi")) + QStringLiteral("<Cut refused=\"1\"/>"))
                                        << true;
}

void TestBoundedBody::refusesWhatIsNoDocument()
{
    QFETCH(QString, body);
    QFETCH(bool, refused);
    const QString kept = BoundedBody::cut(body);
    const QString marker = QStringLiteral("<VMF><Cut refused=\"1\"/></VMF>");
    QCOMPARE(kept == marker, refused);
    if (!refused)
        QCOMPARE(kept, body);
    QCOMPARE(BoundedBody::cut(kept), kept);
    // The empty body of a row waiting for its message stays empty.
    QCOMPARE(BoundedBody::cut(QString()), QString());
}

// Read without namespaces, a prefix may name none; where the body is shown
// such a name would not parse, so it goes.
void TestBoundedBody::prefixedNamesGo()
{
    const QString body = vmf(text(QStringLiteral("hi")) + QStringLiteral("<n:Text>x</n:Text>")
                             + QStringLiteral("<File n:me=\"a.pdf\" name=\"a.pdf\" size=\"1\" type=\"0\">a.pdf;F1</File>"));
    const QString kept = BoundedBody::cut(body);
    QVERIFY(!kept.contains(QLatin1String("n:")));
    QVERIFY(kept.contains(QLatin1String("name=\"a.pdf\"")));
    QXmlStreamReader reader(kept);
    while (!reader.atEnd())
        reader.readNext();
    QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
    QCOMPARE(BoundedBody::cut(kept), kept);
}

// The bytes of a frame: a body within the bounds is the same array, one
// over them is cut as its text is, read no further than the bound.
void TestBoundedBody::bytesAsTheyArrive()
{
    const QByteArray small = vmf(text(QStringLiteral("hi"))).toUtf8();
    QVERIFY(BoundedBody::cut(small).isSharedWith(small));

    const QString padding = QString::fromUtf8("\xE4\xBD\xA0").repeated(B::MessageRead / 2); // three bytes each
    const QByteArray huge = vmf(text(padding) + file("a.txt", 0, 1)).toUtf8();
    const QByteArray kept = BoundedBody::cut(huge);
    const Read read = readBody(QString::fromUtf8(kept));
    QVERIFY(read.ok);
    QCOMPARE(read.texts, padding.left(B::MessageChars));
    // All past the bound counts as text, the file offer at the end with it.
    const int head = QStringLiteral("<VMF><Font name=\"a\" size=\"15\"/><Text>").size();
    const int tail = huge.size() - 3 * padding.size() - head;
    QCOMPARE(read.marker, QStringLiteral("chars=%1").arg(padding.size() - B::MessageChars + tail));
    // The handler reads the worker's cut, its marker the client's own, as it is.
    QCOMPARE(BoundedBody::read(kept, BoundedBody::Origin::Client), QString::fromUtf8(kept));
    // A handler decodes, cleans and cuts in one pass, to the same.
    QCOMPARE(BoundedBody::read(huge), QString::fromUtf8(kept));
    QCOMPARE(BoundedBody::read(small), QString::fromUtf8(small));

    // A zero byte or a control character does not make the body unreadable.
    const QByteArray controls("<VMF><Text>a\x01" "b</Text></VMF>\0\0", 29);
    QCOMPARE(QString::fromUtf8(BoundedBody::cut(controls)), QString::fromUtf8("<VMF><Text>a\xEF\xBF\xBD" "b</Text></VMF>"));
    QCOMPARE(BoundedBody::read(controls), QString::fromUtf8("<VMF><Text>a\xEF\xBF\xBD" "b</Text></VMF>"));
}

// A stored row read in part: what was read is cut, what was not is counted.
void TestBoundedBody::storedStartCountsTheRest()
{
    const QString start = QStringLiteral("<VMF><Text>") + QString(1000, QLatin1Char('x'));
    const QString kept = BoundedBody::cutStart(start, 5000);
    const Read read = readBody(kept);
    QVERIFY(read.ok);
    QCOMPARE(read.texts.size(), 1000);
    QCOMPARE(read.marker, QStringLiteral("chars=5000"));
    QCOMPARE(BoundedBody::cut(kept), kept);
}

void TestBoundedBody::markersFromOutsideAreDropped_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("textChars");
    QTest::addColumn<QString>("marker");

    const QString forged = QStringLiteral("<Cut chars=\"987654321\" faces=\"5\" pictures=\"7\" files=\"9\"/>");
    QTest::newRow("under a short text") << vmf(text(QStringLiteral("29 characters of plain words.")) + forged) << 29
                                        << QString();
    QTest::newRow("inside a part") << vmf(text(QStringLiteral("hi")) + QStringLiteral("<at>") + forged
                                          + QStringLiteral("</at>"))
                                   << 2 << QString();
    QTest::newRow("a refusal") << vmf(QStringLiteral("<Cut refused=\"1\"/>") + text(QStringLiteral("hi"))) << 2
                               << QString();
    QTest::newRow("the refused body itself") << QStringLiteral("<VMF><Cut refused=\"1\"/></VMF>") << 0 << QString();
    // Only what the client itself took out is counted.
    QTest::newRow("beside a real cut") << vmf(text(QString(B::MessageChars + 5, QLatin1Char('x'))) + forged)
                                       << B::MessageChars << QStringLiteral("chars=5");
}

// A marker is the client's own record: one a sender wrote says nothing,
// whether the body is read as a handler reads it or cut on the worker;
// the record the client wrote stays believed where it is read again, in a
// stored row or in the handler after the worker.
void TestBoundedBody::markersFromOutsideAreDropped()
{
    QFETCH(QString, body);
    QFETCH(int, textChars);
    QFETCH(QString, marker);
    const QByteArray bytes = body.toUtf8();
    const QString read = BoundedBody::read(bytes);
    QCOMPARE(QString::fromUtf8(BoundedBody::cut(bytes)), read);
    const Read kept = readBody(read);
    QVERIFY(kept.ok);
    QCOMPARE(kept.texts.size(), textChars);
    QCOMPARE(kept.marker, marker);
    QCOMPARE(read.count(QLatin1String("<Cut")), marker.isEmpty() ? 0 : 1);

    QCOMPARE(BoundedBody::cut(read), read);
    QCOMPARE(BoundedBody::read(read.toUtf8(), BoundedBody::Origin::Client), read);
}

// A bulk message lists up to a thousand files apart, their attributes
// whole; its text, emoticons and pictures are a message's.
void TestBoundedBody::bulkKeepsItsFilesAndCutsItsText()
{
    const QString body = vmf(text(QString(B::MessageChars + 100, QLatin1Char('x'))) + files(B::BulkAttachments + 7, 0)
                             + files(B::MessagePictures + 3, 2));
    const QString kept = BoundedBody::read(body.toUtf8(), BoundedBody::Origin::Outside, BoundedBody::Shape::Bulk);
    const Read read = readBody(kept);
    QVERIFY(read.ok);
    QCOMPARE(read.texts.size(), B::MessageChars);
    QCOMPARE(read.files, B::BulkAttachments);
    QCOMPARE(read.pictures, B::MessagePictures);
    QCOMPARE(read.marker, QStringLiteral("chars=100 pictures=3 files=7"));
    QCOMPARE(kept.count(QLatin1String("fshost=\"h:1\"")), B::BulkAttachments + B::MessagePictures);
    QCOMPARE(BoundedBody::cut(kept, BoundedBody::Shape::Bulk), kept);
    // As a message's, the same body keeps its first offers only.
    QCOMPARE(readBody(BoundedBody::read(body.toUtf8())).files, B::MessageFiles);
}

QTEST_GUILESS_MAIN(TestBoundedBody)
#include "tst_boundedbody.moc"
