// The receiver and attachment lists of bulk messages: what a peer's list
// may hold, names carrying the lists' own separators, and a received body's
// files read within their bounds.
#include "Chat/Bulk/bulklists.h"
#include "Network/bulkbody.h"
#include "Data/Store/bulkmessagestore.h"
#include "Network/fieldbounds.h"

#include <QtTest>

#include <functional>

class TestBulkLists : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs each test with the slot of the same name plus _data and runs it once per row
    // added there.
    void receivers_data();
    void receivers();
    void receivedIds_data();
    void receivedIds();
    void attachmentNamesStayWhole_data();
    void attachmentNamesStayWhole();
    void bodyFiles_data();
    void bodyFiles();
    void storedListsBounded_data();
    void storedListsBounded();
    void keptBody_data();
    void keptBody();
};

void TestBulkLists::receivers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("persons");
    QTest::addColumn<QStringList>("departments");
    // The prefix sends D7 to the departments, while the people around it keep their order.
    QTest::newRow("people and a department") << "U1;Vel_Dept:D7;U2" << QStringList{"U1", "U2"} << QStringList{"D7"};
    QTest::newRow("empty entries") << ";U1;;" << QStringList{"U1"} << QStringList();
    QTest::newRow("department id after the last colon") << "Vel_Dept:x:D9" << QStringList() << QStringList{"D9"};
    // Without the exact prefix the entry is tried as a person, and the colon keeps it from being a
    // valid id, so both lists stay empty.
    QTest::newRow("prefix is case-sensitive") << "vel_dept:D9" << QStringList() << QStringList();
    // Each entry fails as a whole: "U1 OR 1" is not shortened to U1, and a prefix with nothing
    // after it gives no department.
    QTest::newRow("ids that are not ids") << "U1 OR 1;../U2;U3\n;Vel_Dept:" << QStringList() << QStringList();
}

// The lists are compared rather than the text, since writing may reorder it: "U1;Vel_Dept:D7;U2"
// comes back with the department last.
void TestBulkLists::receivers()
{
    QFETCH(QString, text);
    QFETCH(QStringList, persons);
    QFETCH(QStringList, departments);
    const BulkLists::Receivers read = BulkLists::readReceivers(text);
    QCOMPARE(read.persons, persons);
    QCOMPARE(read.departments, departments);
    // Written back: persons first, then departments.
    QCOMPARE(BulkLists::readReceivers(BulkLists::writeReceivers(read)).persons, persons);
    QCOMPARE(BulkLists::readReceivers(BulkLists::writeReceivers(read)).departments, departments);
}

void TestBulkLists::receivedIds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("ids");
    // Entries are split at '|' and the id is what precedes the first ';', so the trailing "x" is
    // ignored.
    QTest::newRow("ids and names") << "U1;Ann|U2;Bob;x" << QStringList{"U1", "U2"};
    // Names are not escaped in this format, so a '|' inside one starts a new entry, and Smith,
    // being shaped like an id, is read as one.
    QTest::newRow("a name holding the separator") << "U1;Ann|Smith|U2;Bob" << QStringList{"U1", "Smith", "U2"};
    // "Li Lei" is refused for its space, and the second U1 is dropped as a duplicate.
    QTest::newRow("a name that is no id") << "U1;Ann|Li Lei;x|U1;again" << QStringList{"U1"};
}

void TestBulkLists::receivedIds()
{
    QFETCH(QString, text);
    QFETCH(QStringList, ids);
    QCOMPARE(BulkLists::readReceivedIds(text), ids);
}

void TestBulkLists::attachmentNamesStayWhole_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "report.final.pdf";
    QTest::newRow("entry separator") << "a|b.txt";
    QTest::newRow("field separator and escape") << "50%/60%.xls";
    QTest::newRow("receiver separator and Chinese") << "报告;第二版.doc";
}

void TestBulkLists::attachmentNamesStayWhole()
{
    QFETCH(QString, name);
    // The second attachment shows whether a separator inside the first name shifts what follows
    // it.
    const QList<BulkLists::Attachment> written{{name, 12, 1700000000000000, "GUID-1"}, {"next.txt", 3, 5, "GUID-2"}};
    const QString text = BulkLists::writeAttachments(written);
    // Two entries need exactly one '|', so any more would mean that the name's own was written
    // unescaped.
    QCOMPARE(text.count('|'), 1);
    const QList<BulkLists::Attachment> read = BulkLists::readAttachments(text);
    QCOMPARE(read.size(), 2);
    QCOMPARE(read.at(0).name, name);
    QCOMPARE(read.at(0).size, quint64(12));
    QCOMPARE(read.at(0).modifiedMicros, qint64(1700000000000000));
    QCOMPARE(read.at(0).guid, QStringLiteral("GUID-1"));
    QCOMPARE(read.at(1).name, QStringLiteral("next.txt"));
}

namespace {

// The line break is replaced after escaping, or the ampersand of its character reference would be
// escaped as well. It has to be a reference because XML turns a literal line break in an attribute
// into a space. The name must hold no place marker such as %2, as the later arg() calls would fill
// it.
QString fileElement(const QString &name, const QString &id, int type = 0)
{
    return QStringLiteral("<File name=\"%1\" size=\"7\" fshost=\"FileServer_Default\" type=\"%2\">x;%3</File>")
        .arg(name.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("&#10;")))
        .arg(type)
        .arg(id);
}

} // namespace

void TestBulkLists::bodyFiles_data()
{
    QTest::addColumn<QString>("parts"); // inside the root
    QTest::addColumn<QStringList>("names"); // the files listed, as read
    // Counts the files with a usable name and id, also those beyond the limit that are missing
    // from names.
    QTest::addColumn<int>("listed");
    QTest::addColumn<bool>("shows");
    const QString huge(1 << 20, QLatin1Char('n'));
    QTest::newRow("text and a file") << QStringLiteral("<Text>hi</Text>") + fileElement("a.pdf", "F1")
                                     << QStringList{"a.pdf"} << 1 << true;
    // A picture (type 2) remains in the shown body; a folder (type 1) is taken out but not listed
    // as a file.
    QTest::newRow("picture stays, folder goes") << fileElement("p.png", "P1", 2) + fileElement("d", "D1", 1)
                                                << QStringList() << 0 << true;
    // U+202E makes the text after it display right to left, so this name would look like
    // "invoiceexe.pdf". Reading drops the character, and the real ending shows.
    QTest::newRow("reversed suffix") << fileElement(QStringLiteral("invoice\u202Efdp.exe"), "F1")
                                     << QStringList{"invoicefdp.exe"} << 1 << false;
    // The markup stays as literal characters, and the two line breaks become a single space.
    QTest::newRow("markup and line breaks") << fileElement(QStringLiteral("<b>x<b>\n\ny.txt"), "F1")
                                            << QStringList{"<b>x<b> y.txt"} << 1 << false;
    QTest::newRow("1 MB name") << fileElement(huge, "F1") << QStringList{huge.left(FieldBounds::FileName)} << 1 << false;
    // Only the last part of a path is kept; ".." leaves no name at all, so one file is listed, not
    // two.
    QTest::newRow("a path is a name") << fileElement("../../etc/passwd", "F1") + fileElement("..", "F2")
                                      << QStringList{"passwd"} << 1 << false;
    QTest::newRow("ids that are not ids") << fileElement("a", "F 1") + fileElement("b", "") << QStringList() << 0 << false;
    QStringList many;
    QString parts;
    // All the elements go into the body, but only the first BulkAttachments names are expected
    // back.
    for (int i = 0; i < 100000; ++i) {
        parts += fileElement(QStringLiteral("f%1").arg(i), QStringLiteral("F%1").arg(i));
        if (i < FieldBounds::BulkAttachments)
            many << QStringLiteral("f%1").arg(i);
    }
    QTest::newRow("100,000 files") << parts << many << 100000 << false;
}

void TestBulkLists::bodyFiles()
{
    QFETCH(QString, parts);
    QFETCH(QStringList, names);
    QFETCH(int, listed);
    QFETCH(bool, shows);
    const BulkLists::Body body =
        BulkLists::readBody(QStringLiteral("<VMF><Font size=\"9\"/>") + parts + QStringLiteral("</VMF>"),
                            FieldBounds::BulkAttachments);
    // The remaining checks mean something only if the body was readable.
    QVERIFY(body.ok);
    QStringList read;
    for (const BulkLists::BodyFile &file : body.files)
        read << file.name;
    QCOMPARE(read, names);
    QCOMPARE(body.listed, listed);
    QCOMPARE(body.showsSomething, shows);
    // Only the files are taken out of what is shown.
    QVERIFY2(body.shown.startsWith(QLatin1String("<VMF><Font size=\"9\"/>")), qPrintable(body.shown.left(80)));
    // Files and folders must leave the shown body even when they were refused or lay beyond the
    // limit.
    QVERIFY(!body.shown.contains(QLatin1String("type=\"0\"")) && !body.shown.contains(QLatin1String("type=\"1\"")));
    // Pictures must be there exactly when some were sent.
    QCOMPARE(body.shown.contains(QLatin1String("type=\"2\"")), parts.contains(QLatin1String("type=\"2\"")));
}

// What a peer sent is kept within the bounds before it is stored, and a
// row stored whole before reads back the same way.
void TestBulkLists::storedListsBounded_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("receivers");
    QTest::addColumn<int>("entries");
    // The longest entry allowed, in characters. "U99999;Person 99999" has 19, so 30 leaves room
    // for the generated entries yet catches the 1 MB one.
    QTest::addColumn<int>("longest");
    QList<BulkLists::Attachment> files;
    for (int i = 0; i < 100000; ++i)
        files.append({QStringLiteral("file%1.pdf").arg(i), 7, 0, QStringLiteral("F%1").arg(i)});
    QTest::newRow("100,000 attachments") << BulkLists::writeAttachments(files) << false << FieldBounds::BulkAttachments
                                         << 30;
    QTest::newRow("a few attachments") << BulkLists::writeAttachments(files.mid(0, 3)) << false << 3 << 30;
    // The oversized entry is dropped whole rather than cut, and the one after it survives.
    QTest::newRow("a 1 MB entry left out")
        << QString(1 << 20, QLatin1Char('n')) + QStringLiteral("/1/0/F1/0|b/1/0/F2/0") << false << 1 << 30;
    QStringList received;
    for (int i = 0; i < 100000; ++i)
        received << QStringLiteral("U%1;Person %1").arg(i);
    QTest::newRow("100,000 receivers") << received.join(QLatin1Char('|')) << true << FieldBounds::BulkReceivers << 30;
    QTest::newRow("own receivers") << QStringLiteral("U1;U2;Vel_Dept:D3") << true << 3 << 30;
}

void TestBulkLists::storedListsBounded()
{
    QFETCH(QString, text);
    QFETCH(bool, receivers);
    QFETCH(int, entries);
    QFETCH(int, longest);
    const QString kept = receivers ? BulkMessageStore::boundedReceivers(text) : BulkMessageStore::boundedAttachments(text);
    // Receivers come in two forms: "id;name" entries joined by '|', or plain ids joined by ';'. A
    // '|' anywhere tells the first form, so "U1;U2;Vel_Dept:D3" is split at ';' into three.
    // Attachments use '|' in either case.
    const QChar separator = receivers && !text.contains(QLatin1Char('|')) ? QLatin1Char(';') : QLatin1Char('|');
    const QStringList parts = kept.split(separator);
    QCOMPARE(parts.size(), entries);
    // The first kept entry must be one of the original entries, unaltered at its start: either the
    // text begins with it or it follows a '|'.
    QVERIFY(text.startsWith(parts.first()) || text.contains(QLatin1Char('|') + parts.first()));
    for (const QString &part : parts)
        QVERIFY(part.size() <= longest);
    // The right number of pieces is not enough; each must still parse as an attachment.
    if (!receivers)
        QCOMPARE(BulkLists::readAttachments(kept).size(), entries);
}

namespace {

// The file elements of each type a body holds, read as XML.
QMap<int, int> elementsByType(const QString &body)
{
    // An independent count by Qt's own XML reader, to check the scan against. atEnd() is also true
    // after an error, so a malformed body yields the elements before the fault. A missing type
    // reads as 0, a file.
    QMap<int, int> found;
    QXmlStreamReader reader(body);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == QLatin1String("File"))
            ++found[reader.attributes().value(QLatin1String("type")).toInt()];
    }
    return found;
}

// count elements, the i-th made by element(i).
QString repeated(int count, const std::function<QString(int)> &element)
{
    QString parts;
    for (int i = 0; i < count; ++i)
        parts += element(i);
    return parts;
}

QString manyFiles(int count, int type, const QString &name = QStringLiteral("f"))
{
    return repeated(count, [&](int i) { return fileElement(name + QString::number(i), QStringLiteral("F%1").arg(i), type); });
}

QString manyRaw(int count, const QString &element)
{
    // arg() fills every %1 in the element with the same number, and the element must contain one.
    return repeated(count, [&](int i) { return element.arg(i); });
}

} // namespace

// A body is cut to its first files and pictures before it is decoded or
// stored, by a scan that reads the markup as XML does; the files taken out
// are counted, and a kept body cut again stays as it is.
void TestBulkLists::keptBody_data()
{
    QTest::addColumn<QString>("parts"); // inside the root, after a text
    QTest::addColumn<int>("files"); // kept
    QTest::addColumn<int>("pictures"); // kept
    QTest::addColumn<int>("dropped");
    QTest::addColumn<bool>("whole"); // kept as it came
    // One limit, applied separately: files and folders share one count, and pictures have their
    // own.
    const int most = FieldBounds::BulkAttachments;
    QTest::newRow("within") << fileElement("a.pdf", "F1") + fileElement("p.png", "P1", 2) + fileElement("b", "F2")
                            << 2 << 1 << 0 << true;
    QTest::newRow("100,000 files") << manyFiles(100000, 0) << most << 0 << 100000 - most << false;
    // The 500 surplus pictures are removed without entering the dropped count, and the file after
    // them is still kept because pictures use none of the files' places.
    QTest::newRow("pictures past theirs, uncounted") << manyFiles(most + 500, 2) + fileElement("a", "F1") << 1 << most
                                                     << 0 << false;
    // The 500 folders come first and leave 500 places, so 100 of the 600 files are dropped. These
    // literal numbers fit only a limit of 1000 and must change with it.
    QTest::newRow("folders share the files' bound") << manyFiles(500, 1) + manyFiles(600, 0) << 500 << 0 << 100 << false;
    // A '>' or a "type='2'" inside a quoted value is plain text. A scan that ignored the quotes
    // would end the tag early or take the file for a picture.
    QTest::newRow("quoted '>' and type")
        << manyRaw(most + 1, QStringLiteral("<File name=\"a>b type='2' /> x\" type=\"0\">a;F%1</File>")) << most << 0
        << 1 << false;
    // The self-closing files fill the limit, so the spaced one after them must go together with
    // its unusual end tag; a leftover end tag would break the XML. The picture still gets its
    // place.
    QTest::newRow("self-closing and spaced ends")
        << manyRaw(most, QStringLiteral("<File type='0' name='f%1'/>"))
               + QStringLiteral("<File\ttype = \"0\" >a;F</File \n>") + fileElement("p", "P", 2)
        << most << 1 << 1 << false;
    // These characters take several bytes each in UTF-8, which tests that the cut of the bytes
    // agrees with the cut of the string.
    QTest::newRow("names in any script") << manyFiles(most + 3, 0, QStringLiteral("\u62a5\u544a")) << most << 0 << 3 << false;
    // Names that merely begin with "File" do not count, so 6000 such elements pass untouched.
    QTest::newRow("other elements") << manyRaw(3000, QStringLiteral("<Files>%1</Files><FileX/>")) << 0 << 0 << 0 << true;
    // Taking out the inner element must not let "<File" and the text behind it close up into a new
    // file element beyond the limit.
    QTest::newRow("no element joined across a cut")
        << manyFiles(most, 0) + QStringLiteral("<File") + fileElement("d", "D") + QStringLiteral(" type=\"0\">x;F</File>")
        << most << 0 << 1 << false;
    // The quote after "type=" closes the name early and leaves the tag malformed. The body ends
    // before it, and the well-formed file behind it is lost without being counted as dropped.
    QTest::newRow("unreadable element ends it")
        << fileElement("a", "F1") + QStringLiteral("<File name=\"x type=\"0\">x;F2</File>") + fileElement("b", "F3")
        << 1 << 0 << 0 << false;
}

void TestBulkLists::keptBody()
{
    QFETCH(QString, parts);
    QFETCH(int, files);
    QFETCH(int, pictures);
    QFETCH(int, dropped);
    QFETCH(bool, whole);
    const QString content = QStringLiteral("<VMF><Text>hi</Text>") + parts + QStringLiteral("</VMF>");
    const int most = FieldBounds::BulkAttachments;
    const BulkBody::Kept kept = BulkBody::firstFiles(content, most);
    const QMap<int, int> types = elementsByType(kept.body);
    QCOMPARE(types.value(BulkBody::File), files);
    QCOMPARE(types.value(BulkBody::Picture), pictures);
    QCOMPARE(kept.droppedFiles, dropped);
    QVERIFY(kept.body.startsWith(QLatin1String("<VMF><Text>hi</Text>")));
    QCOMPARE(kept.body == content, whole);
    // The bytes as they arrive are cut alike.
    const BulkBody::Cut<QByteArray> bytes = BulkBody::firstFiles(content.toUtf8(), most);
    // Decoded before comparing, so a cut through the middle of a character would show as a
    // difference.
    QCOMPARE(QString::fromUtf8(bytes.body.constData(), bytes.body.size()), kept.body);
    QCOMPARE(bytes.droppedFiles, dropped);
    // What is kept is kept again whole.
    const BulkBody::Kept again = BulkBody::firstFiles(kept.body, most);
    QCOMPARE(again.body, kept.body);
    // The count covers this call alone; the body carries no trace of what the first cut removed.
    QCOMPARE(again.droppedFiles, 0);
}

// Nothing here needs widgets or images, so a core application without a display is enough.
QTEST_GUILESS_MAIN(TestBulkLists)
#include "tst_bulklists.moc"
