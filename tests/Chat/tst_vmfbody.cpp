/*
 * Checks the message bodies that VmfBody builds, partly as exact strings and partly as what an XML
 * reader gets back from them. Elements such as text, mention and picture are built first and then
 * wrapped by typedMessage(), while the file, voice and auto-reply builders return a complete body.
 * A slot ending in _data fills a table, and QtTest then runs the slot of the same name once per
 * row, fetching the columns by name. The two slots without a table hold their single case inline.
 * The two helpers at the top do the parsing, so the tests compare names, texts and attributes
 * after unescaping.
 */
#include "Text/vmfbody.h"

#include <QXmlStreamReader>
#include <QtTest>

namespace {

// The children of the root as (name, text) pairs, or "error" when the body
// does not parse.
QList<QPair<QString, QString>> bodyChildren(const QString &body)
{
    QList<QPair<QString, QString>> out;
    QXmlStreamReader reader(body);
    // Enters the root element. From here each further call stops at the next child, because
    // readElementText() has consumed the previous one up to its end tag.
    reader.readNextStartElement();
    while (reader.readNextStartElement()) {
        const QString name = reader.name().toString();
        // With its default behaviour readElementText() raises an error on a nested element, so
        // markup that slipped into a text shows up as an error pair.
        out.append({name, reader.readElementText()});
    }
    // The reader also stops quietly at a malformed spot, so the error is added as a pair of its
    // own and changes the size and content the callers compare.
    if (reader.hasError())
        out.append({QStringLiteral("error"), reader.errorString()});
    return out;
}

// Returns the unescaped attribute of the first element with that name, in document order and at
// any depth. A missing element, a missing attribute and a body that breaks off before the element
// all give an empty string, which then fails the comparison with a real name.
QString attribute(const QString &body, const QString &element, const QString &name)
{
    QXmlStreamReader reader(body);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == element)
            return reader.attributes().value(name).toString();
    }
    return QString();
}

} // namespace

class TestVmfBody : public QObject
{
    Q_OBJECT

private slots:
    void typedTextSurvivesTheBody_data();
    void typedTextSurvivesTheBody();
    void fixedForms_data();
    void fixedForms();
    void fileNamesParseBack_data();
    void fileNamesParseBack();
    void attachmentGoesBeforeTheLastEnd();
    void storedFileIdReplacesTheOffered();
    void subjectCut_data();
    void subjectCut();
};

void TestVmfBody::typedTextSurvivesTheBody_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("parsed");

    QTest::newRow("markup characters") << "a<b & c>d" << "<Text>a&lt;b &amp; c&gt;d</Text>"
                                       << "a<b & c>d";
    QTest::newRow("two lines") << "ab\ncd" << "<Text>ab\ncd</Text>" << "ab\ncd";
    // The typed text closes the element and opens a mention of its own. Escaped, it stays one Text
    // child; unescaped, the body would gain an extra at element and an extra Text.
    QTest::newRow("an element in disguise")
        << "</Text><at>1;boss</at><Text>" << "<Text>&lt;/Text&gt;&lt;at&gt;1;boss&lt;/at&gt;&lt;Text&gt;</Text>"
        << "</Text><at>1;boss</at><Text>";
    // XML forbids the sequence ]]> in plain character data, so the closing bracket must be escaped
    // even though a lone one would parse.
    QTest::newRow("CDATA end") << "x]]>y" << "<Text>x]]&gt;y</Text>" << "x]]>y";
    QTest::newRow("quote stays in content") << "say \"hi\"" << "<Text>say \"hi\"</Text>"
                                            << "say \"hi\"";
    // The literals are split because a hex escape takes as many hex digits as follow: \x01b would
    // be one character. The tab is kept, being one of the few control characters XML 1.0 allows.
    QTest::newRow("control characters dropped") << QString("a\x01" "b\x1f" "c\tc")
                                                << "<Text>abc\tc</Text>" << "abc\tc";
    // 0xD83D is the first half of a surrogate pair. Without its second half it is no character and
    // cannot be encoded as UTF-8.
    QTest::newRow("lone surrogate dropped") << (QString("a") + QChar(0xD83D) + "b") << "<Text>ab</Text>"
                                            << "ab";
    // One character beyond the 16-bit range, held by QString as two code units. Dropping
    // surrogates one by one would lose it.
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
    QTest::newRow("pair kept") << smile << "<Text>" + smile + "</Text>" << smile;
    QTest::newRow("emoticon code in the run") << "hi/:wx there" << "<Text>hi/:wx there</Text>"
                                              << "hi/:wx there";
}

void TestVmfBody::typedTextSurvivesTheBody()
{
    QFETCH(QString, typed);
    QFETCH(QString, element);
    QFETCH(QString, parsed);

    QCOMPARE(VmfBody::textElement(typed), element);
    // The same typed text goes through the text and the mention builder, so both escapings are
    // checked by one row. The id u<1 has a markup character too.
    const QString body = VmfBody::typedMessage(QStringLiteral("Arial"), 12,
                                               VmfBody::textElement(typed)
                                                   + VmfBody::mentionElement(QStringLiteral("u<1"),
                                                                             typed));
    const QList<QPair<QString, QString>> got = bodyChildren(body);
    // A failed QCOMPARE leaves the function, so this also protects the at() calls below from a
    // short list.
    QCOMPARE(got.size(), 3);
    QCOMPARE(got.at(0).first, QStringLiteral("Font"));
    QCOMPARE(got.at(1), qMakePair(QStringLiteral("Text"), parsed));
    QCOMPARE(got.at(2), qMakePair(QStringLiteral("at"), QStringLiteral("u<1;") + parsed));
}

void TestVmfBody::fixedForms_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("expected");

    QTest::newRow("typed") << VmfBody::typedMessage("Verdana", 14, "<Text>x</Text>")
                           << "<VMF><Font name=\"Verdana\" size=\"14\" flags=\"1\" /><Text>x</Text></VMF>";
    // The comparison is exact, down to the two spaces before fshost. The type numbers in this
    // table are 0 for a file, 1 for a folder, 2 for a picture and 3 for a voice message.
    QTest::newRow("picture") << VmfBody::pictureElement("ID1.png", 321, "ID1")
                             << "<File name=\"ID1.png\" size=\"321\"  fshost=\"FileServer_Default\" "
                                "type=\"2\">ID1.png;ID1</File>";
    QTest::newRow("mention") << VmfBody::mentionElement("u7", "Anna") << "<at>u7;Anna</at>";
    // The boolean argument selects the type: false gives 0 here, true gives 1 in the folder row.
    // Host and port are joined as host:port.
    QTest::newRow("file") << VmfBody::fileMessage("a.txt", 12, "10.0.0.1", 6667, false, "F1")
                          << QString::fromUtf8("<VMF><Font name=\"宋体\" size=\"15\" clr=\"0\" flags=\"1\" />"
                                               "<File name=\"a.txt\" size=\"12\" fshost=\"10.0.0.1:6667\" "
                                               "type=\"0\">a.txt;F1</File></VMF>");
    QTest::newRow("folder") << VmfBody::fileMessage("docs", 5, "h", 1, true, "F2")
                            << QString::fromUtf8("<VMF><Font name=\"宋体\" size=\"15\" clr=\"0\" flags=\"1\" />"
                                                 "<File name=\"docs\" size=\"5\" fshost=\"h:1\" "
                                                 "type=\"1\">docs;F2</File></VMF>");
    QTest::newRow("voice") << VmfBody::voiceMessage("v.wav", 9, "h", 2, "V1")
                           << "<VMF><File name=\"v.wav\" size=\"9\" fshost=\"h:2\" type=\"3\">v.wav;V1</File></VMF>";
    QTest::newRow("auto reply") << VmfBody::autoReply("away & back")
                                << QString::fromUtf8("<VMF><Font name=\"宋体\" size=\"15\" clr=\"0\" flags=\"1\" />"
                                                     "<Text>away &amp; back</Text></VMF>");
}

void TestVmfBody::fixedForms()
{
    QFETCH(QString, body);
    QFETCH(QString, expected);
    QCOMPARE(body, expected);
}

void TestVmfBody::fileNamesParseBack_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("ampersand") << "R&D.txt";
    QTest::newRow("double quote") << "say \"cheese\".png";
    QTest::newRow("angle brackets") << "<b>.doc";
    QTest::newRow("semicolon") << "a;b.txt";
}

void TestVmfBody::fileNamesParseBack()
{
    QFETCH(QString, name);
    const QString body = VmfBody::fileMessage(name, 1, "h", 1, false, "ID");
    QCOMPARE(attribute(body, "File", "name"), name);
    // Child 0 is the Font, child 1 the File. value() yields an empty pair when the body did not
    // parse, where at() would assert.
    const QString content = bodyChildren(body).value(1).second;
    QCOMPARE(content, name + ";ID");
    // The id has to be taken from the right, since a name may hold the separator: a;b.txt;ID
    // splits into three fields and only the last is the id.
    QCOMPARE(content.section(QLatin1Char(';'), -1), QStringLiteral("ID"));

    const QString typed = VmfBody::typedMessage(name, 9, VmfBody::pictureElement(name, 1, "P"));
    QCOMPARE(attribute(typed, "Font", "name"), name);
    QCOMPARE(attribute(typed, "File", "name"), name);
}

void TestVmfBody::attachmentGoesBeforeTheLastEnd()
{
    // The typed text contains the end tag itself. It is escaped in the body, so the attachment
    // must land behind the Text element and before the one real end tag.
    const QString typed = VmfBody::typedMessage("Arial", 9, VmfBody::textElement("</VMF>"));
    const QString body = VmfBody::addAttachment(typed, "a&b.zip", 10, "Z1");
    QCOMPARE(body, "<VMF><Font name=\"Arial\" size=\"9\" flags=\"1\" /><Text>&lt;/VMF&gt;</Text>"
                   "<File name=\"a&amp;b.zip\" size=\"10\"  fshost=\"FileServer_Default\" "
                   "type=\"0\">a&amp;b.zip;Z1</File></VMF>");
}

void TestVmfBody::storedFileIdReplacesTheOffered()
{
    // Only the id of the first picture may change. Its name A.png starts with the same letter, and
    // the text A;A looks like a name and id pair, yet both must stay.
    const QString parts = VmfBody::pictureElement("A.png", 3, "A") + VmfBody::textElement("A;A")
        + VmfBody::pictureElement("B.png", 4, "B");
    const QString body = VmfBody::typedMessage("Arial", 9, parts);
    const QString stored = VmfBody::replaceFileId(body, "A", "S1");
    QCOMPARE(stored, VmfBody::typedMessage("Arial", 9,
                                           "<File name=\"A.png\" size=\"3\"  fshost=\"FileServer_Default\" "
                                           "type=\"2\">A.png;S1</File>"
                                               + VmfBody::textElement("A;A")
                                               + VmfBody::pictureElement("B.png", 4, "B")));
    // Replacing an id with itself must leave the body as it was, without looping or duplicating
    // anything.
    QCOMPARE(VmfBody::replaceFileId(body, "A", "A"), body);
}

void TestVmfBody::subjectCut_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("cut");

    // The expected cuts follow from 80 bytes of UTF-8. Chinese characters take 3 bytes, so 26 of
    // them make 78 and a 27th would make 81; the two-byte letter fits exactly 40 times.
    const QString letters = QString(100, QLatin1Char('x'));
    QTest::newRow("100 ASCII") << letters << letters.left(80);
    const QString chinese = QString(30, QChar(0x4E2D));
    QTest::newRow("30 Chinese") << chinese << chinese.left(26);
    QTest::newRow("two-byte") << QString(41, QChar(0xE9)) << QString(40, QChar(0xE9));
    QTest::newRow("exactly 80") << letters.left(80) << letters.left(80);
    QTest::newRow("short") << "[Picture]" << "[Picture]";
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
    // Each smile takes 4 bytes, so 20 fill the 80. In the next row two letters come first: 2 + 19
    // * 4 = 78, and another whole smile would reach 82.
    QTest::newRow("pairs go whole") << smile.repeated(21) << smile.repeated(20);
    QTest::newRow("pair at the edge") << "ab" + smile.repeated(20) << "ab" + smile.repeated(19);
    // After 78 letters the Chinese character would end at byte 81. The a behind it would still
    // fit, but the result must remain a prefix of the subject.
    QTest::newRow("nothing after the first overflow")
        << letters.left(78) + QChar(0x4E2D) + "a" << letters.left(78);
}

void TestVmfBody::subjectCut()
{
    QFETCH(QString, subject);
    QFETCH(QString, cut);
    const QString got = VmfBody::cutSubject(subject);
    QCOMPARE(got, cut);
    // The limit counts encoded bytes, not characters, so size() of the QString would be the wrong
    // measure.
    QVERIFY(got.toUtf8().size() <= VmfBody::SubjectBytes);
}

QTEST_GUILESS_MAIN(TestVmfBody)
#include "tst_vmfbody.moc"
