// The "VMF Format" clipboard: both writers, the reader, escaping, pictures
// saved privately, and paths from other programs refused.
#include "Data/picturedecodeservice.h"
#include "Text/giftextbrowser.h"
#include "Text/messageframeproperty.h"
#include "Text/vmfclipboard.h"
#include "support/bubbledocument.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QMovie>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

namespace {

// The writers and the browsers share this map, so a code is written and read by the same table.
// Only these two codes are known, which is why "/:zb" below stays text. Browsers get its address,
// so it has to outlive them.
const EmoticonMap emoticons{
    {QStringLiteral("/:dx"), {QStringLiteral(":/images/Chat/1.png"), QString()}},
    {QStringLiteral("/:wx"), {QStringLiteral(":/images/Chat/0.png"), QString()}},
};

// Opens the clipboard hooks to the tests, so copy and paste run without the system clipboard. The
// copy helpers set a real selection first, because the MIME data is made from the browser's own
// text cursor.
struct Browser : GIFTextBrowser
{
    explicit Browser(PictureDecodeService &pictures)
        : GIFTextBrowser(pictures)
    {
        setReadOnly(false);
        setEmoticonMap(&emoticons);
        setupTextObject();
    }
    using GIFTextBrowser::createMimeDataFromSelection;
    using GIFTextBrowser::insertFromMimeData;
    using GIFTextBrowser::canInsertFromMimeData;

    // Positions count document characters, and an emoticon or picture is one character however
    // long its code is. The caller owns the returned data; the tests put it in a unique_ptr.
    QMimeData *copyRange(int start, int end)
    {
        QTextCursor cursor(document());
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        setTextCursor(cursor);
        return createMimeDataFromSelection();
    }
    QMimeData *copyAll()
    {
        selectAll();
        return createMimeDataFromSelection();
    }
    // QMimeData gives empty data for a format it doesn't hold, so a missing VMF part shows up here
    // as an empty string.
    QString vmf(const QMimeData *mime) const { return QString::fromUtf8(mime->data(VmfWriter::MimeType)); }
    // Gives the names of pictures and emoticons in document order. A fragment is a run of one
    // format, so two identical objects side by side would be listed once.
    QList<QString> objectNames() const
    {
        QList<QString> names;
        for (QTextBlock b = document()->begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().objectType() == QTextFormat::ImageObject
                    || it.fragment().charFormat().objectType() == GifObjectType)
                    names << it.fragment().charFormat().toImageFormat().name();
        return names;
    }
};

} // namespace

// Each test builds its own browsers, fills them through a cursor, and looks at the MIME data of a
// copy or at the document after a paste. Only the picture decoder is shared among the browsers; as
// a member it outlives those local to the slots. The last test leaves browsers out and drives
// VmfWriter directly on a document of bubbles.
class TestVmfClipboard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void writesTextAlone_data();
    void writesTextAlone();
    void writesEmoticonsAndPictures();
    void savesPicturesPrivatelyAndUniquely();
    void roundTripsThroughPaste();
    void readsFontsAndPlainText();
    void refusesForeignPicturePaths();
    void refusesDeepNesting();
    void chatViewWalkSkipsLockedFrames();

private:
    QTemporaryDir m_home;
    PictureDecodeService m_pictures;
};

void TestVmfClipboard::initTestCase()
{
    // Sends Qt's standard writable locations to test folders. It has to come before the first
    // picture is saved, as the location is asked for by then.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_home.isValid());
}

void TestVmfClipboard::writesTextAlone_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("plain");
    QTest::newRow("nothing") << "abc" << 1 << 1 << "";
    QTest::newRow("part") << "a<b>&c" << 1 << 5 << "<b>&";
    // Positions 0 to 4 take in all of "a", an empty line and "b"; the empty line is dropped, so
    // one break is left.
    QTest::newRow("lines") << "a\n\nb" << 0 << 4 << "a\nb";
    // Positions 0 to 2 cover "a" and the break after it. With nothing selected on the second line,
    // the break isn't written.
    QTest::newRow("trailing break") << "a\nb" << 0 << 2 << "a";
}

void TestVmfClipboard::writesTextAlone()
{
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, plain);
    Browser browser(m_pictures);
    browser.setPlainText(text);
    std::unique_ptr<QMimeData> mime(browser.copyRange(start, end));
    // Without an emoticon or picture in the range only plain text is offered, and so "<b>&" comes
    // out unescaped.
    QVERIFY(!mime->hasFormat(VmfWriter::MimeType));
    QCOMPARE(mime->text(), plain);
}

void TestVmfClipboard::writesEmoticonsAndPictures()
{
    Browser browser(m_pictures);
    QTextCursor cursor = browser.textCursor();
    cursor.insertText(QStringLiteral("a&b"));
    browser.insertGif(cursor, QStringLiteral("/:wx"), QStringLiteral(":/images/Chat/0.png"));
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("c"));
    std::unique_ptr<QMimeData> mime(browser.copyAll());
    // One Text element holds everything: the emoticon as its code, the block break as a newline.
    // Only the VMF side escapes the ampersand; the plain text on the next line keeps it.
    QCOMPARE(browser.vmf(mime.get()), QStringLiteral("<VMF><Text>a&amp;b/:wx\nc</Text></VMF>"));
    QCOMPARE(mime->text(), QStringLiteral("a&b/:wx\nc"));

    // An emoticon then a word: the last three letters are plain text.
    Browser word(m_pictures);
    QTextCursor c2 = word.textCursor();
    word.insertGif(c2, QStringLiteral("/:wx"), QStringLiteral(":/images/Chat/0.png"));
    c2.insertText(QStringLiteral("hello"));
    // The emoticon takes position 0 to 1 and "hello" 1 to 6, so 3 to 6 is "llo". Counting the four
    // letters of the code instead would cut at the wrong place.
    std::unique_ptr<QMimeData> tail(word.copyRange(3, 6));
    QVERIFY(!tail->hasFormat(VmfWriter::MimeType));
    QCOMPARE(tail->text(), QStringLiteral("llo"));
    // A selection that ends right in front of the emoticon leaves it out.
    Browser before(m_pictures);
    QTextCursor c3 = before.textCursor();
    c3.insertText(QStringLiteral("ab"));
    before.insertGif(c3, QStringLiteral("/:wx"), QStringLiteral(":/images/Chat/0.png"));
    // "ab" fills 0 to 2 and the emoticon starts at 2, so the end of the range is exclusive.
    std::unique_ptr<QMimeData> front(before.copyRange(0, 2));
    QCOMPARE(front->text(), QStringLiteral("ab"));
    QVERIFY(!front->hasFormat(VmfWriter::MimeType));

    // A mention is its text; right-aligned blocks are left out.
    Browser mention(m_pictures);
    QTextCursor c4 = mention.textCursor();
    QTextCharFormat at;
    at.setObjectType(MentionObjectType);
    at.setProperty(QTextFormat::AnchorName, QStringLiteral("@Lin"));
    c4.insertText(QStringLiteral("hi "));
    c4.insertText(QString(QChar::ObjectReplacementCharacter), at);
    // The explicit empty format matters: a plain insertText would carry on with the mention's
    // format from the character before the cursor.
    c4.insertText(QStringLiteral(" there"), QTextCharFormat());
    QTextBlockFormat right;
    right.setAlignment(Qt::AlignRight);
    // The right-aligned block goes without a trace: the expected text has neither its words nor a
    // line break for it.
    c4.insertBlock(right);
    c4.insertText(QStringLiteral("skipped"));
    std::unique_ptr<QMimeData> m4(mention.copyAll());
    QCOMPARE(m4->text(), QStringLiteral("hi @Lin there"));
}

void TestVmfClipboard::savesPicturesPrivatelyAndUniquely()
{
    Browser browser(m_pictures);
    QTextCursor cursor = browser.textCursor();
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    // The same image goes in twice, so only separate saving can give two paths. The quote in the
    // first name would end the src attribute early if it got there unescaped.
    browser.insertScaledImage(cursor, image, 100, 84, QStringLiteral("first\"one"));
    browser.insertScaledImage(cursor, image, 100, 84, QStringLiteral("second"));
    std::unique_ptr<QMimeData> mime(browser.copyAll());
    const QString xml = browser.vmf(mime.get());
    // The back reference \1 makes an element match only when its text repeats its src path
    // exactly. The group stops at the first quote.
    const QRegularExpression item(QStringLiteral("<Img src = \"([^\"]+)\">\\1</Img>"));
    auto matches = item.globalMatch(xml);
    QStringList paths;
    while (matches.hasNext())
        paths << matches.next().captured(1);
    // QCOMPARE leaves the test on a mismatch, so the two index accesses below are reached only
    // with two paths.
    QCOMPARE(paths.size(), 2);
    QVERIFY(paths[0] != paths[1]);
    for (const QString &path : paths) {
        const QFileInfo file(path);
        QVERIFY(file.exists());
        // Fifteen digits, then an optional underscore and number: 123456789012345.png and
        // 123456789012345_1.png both match. Nothing of the names given at insertion is let
        // through.
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{15}(_\\d+)?\\.png$")).match(file.fileName()).hasMatch());
        QCOMPARE(file.absolutePath(), QDir(VmfWriter::pictureFolder()).absolutePath());
        QVERIFY(!file.absolutePath().startsWith(QDir::tempPath() + QStringLiteral("/VELMOR5")));
    }
    const QFileInfo folder(VmfWriter::pictureFolder());
    // The mask keeps group read, other read and other execute; zero means that all three are off.
    QCOMPARE(int(folder.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ExeOther)), 0);
    QCOMPARE(mime->text(), QStringLiteral("[picture][picture]"));

    // Escaping of paths: quotes and markup characters.
    QCOMPARE(VmfWriter::escape(QStringLiteral("a&<b>")), QStringLiteral("a&amp;&lt;b&gt;"));
}

void TestVmfClipboard::roundTripsThroughPaste()
{
    Browser source(m_pictures);
    QTextCursor cursor = source.textCursor();
    cursor.insertText(QStringLiteral("x<y> & "));
    source.insertGif(cursor, QStringLiteral("/:dx"), QStringLiteral(":/images/Chat/1.png"));
    QImage image(300, 100, QImage::Format_RGB32);
    image.fill(Qt::yellow);
    source.insertScaledImage(cursor, image, 250, 200, QString());
    cursor.insertText(QStringLiteral("end"));
    std::unique_ptr<QMimeData> mime(source.copyAll());

    Browser target(m_pictures);
    target.insertFromMimeData(mime.get());
    // toPlainText puts one replacement character where each object stands; with those removed, the
    // escaped text must be back as it was typed.
    QCOMPARE(target.toPlainText().remove(QChar::ObjectReplacementCharacter), QStringLiteral("x<y> & end"));
    const QList<QString> names = target.objectNames();
    QCOMPARE(names.size(), 2);
    QCOMPARE(names[0], QStringLiteral("/:dx"));
    QVERIFY(names[1].startsWith(QDir::fromNativeSeparators(VmfWriter::pictureFolder())));
    // Two objects were pasted but just one is a movie: the emoticon counts, the still picture
    // doesn't.
    QCOMPARE(target.moviePositions().size(), 1);
    // Reads the format afresh on each call, since the size changes later. The text takes 0 to 7,
    // the emoticon 7 to 8 and the picture 8 to 9; a cursor at 9 reports the character before it,
    // the picture.
    const auto pastedSize = [&target] {
        QTextCursor at(target.document());
        at.setPosition(9);
        const QTextImageFormat pasted = at.charFormat().toImageFormat();
        return QSizeF(pasted.width(), pasted.height());
    };
    // Its size comes with its header, read on a worker: a placeholder of the
    // box's bounds stands there until then.
    QTRY_COMPARE(pastedSize(), QSizeF(100, 33));

    // Plain text with codes: two emoticons; "/:" without a code stays text.
    Browser plain(m_pictures);
    QMimeData text;
    // The two codes touch, so a code must end by its own length and not at a space.
    text.setText(QStringLiteral("/:wx/:dx a/:zb"));
    plain.insertFromMimeData(&text);
    QCOMPARE(plain.moviePositions().size(), 2);
    QCOMPARE(plain.toPlainText().remove(QChar::ObjectReplacementCharacter), QStringLiteral(" a/:zb"));
}

void TestVmfClipboard::readsFontsAndPlainText()
{
    Browser browser(m_pictures);
    QMimeData mime;
    // A Font element applies to the Text after it. Other is an element the reader doesn't know,
    // and "big" is a size that isn't a number.
    mime.setData(VmfWriter::MimeType,
                 "<VMF><Font clr=\"#ff0000\" name=\"DejaVu Serif\" size=\"14\"/><Text>red</Text><Other>x</Other>"
                 "<Font size=\"big\"/><Text>zero</Text></VMF>");
    browser.insertFromMimeData(&mime);
    QCOMPARE(browser.toPlainText(), QStringLiteral("redzero"));
    QTextCursor at(browser.document());
    at.setPosition(2);
    QCOMPARE(at.charFormat().foreground().color(), QColor(Qt::red));
    QCOMPARE(at.charFormat().fontFamily(), QStringLiteral("DejaVu Serif"));
    QCOMPARE(at.charFormat().fontPointSize(), 14.0);
    QCOMPARE(at.charFormat().fontWeight(), int(QFont::Normal));
    at.setPosition(5);
    // Position 5 is inside "zero". A point size of 0 means none is set: the bad size is dropped,
    // and the 14 of the earlier Font isn't carried over.
    QCOMPARE(at.charFormat().fontPointSize(), 0.0);

    Browser broken(m_pictures);
    QMimeData bad;
    // The first Text is complete but the document breaks off in the second. Nothing is inserted
    // then, not even "half".
    bad.setData(VmfWriter::MimeType, "<VMF><Text>half</Text><Text>");
    broken.insertFromMimeData(&bad);
    QVERIFY(broken.toPlainText().isEmpty());

    Browser image(m_pictures);
    QMimeData picture;
    picture.setImageData(QImage(200, 200, QImage::Format_RGB32));
    // When data holds both an image and text the image wins; the result is exactly one object
    // character.
    picture.setText(QStringLiteral("ignored"));
    QVERIFY(image.canInsertFromMimeData(&picture));
    image.insertFromMimeData(&picture);
    QCOMPARE(image.toPlainText(), QString(QChar::ObjectReplacementCharacter));
}

void TestVmfClipboard::refusesDeepNesting()
{
    // A few levels inside a text element are read as its text.
    const VmfReader shallow("<VMF><Text>a<b>b<i>c</i></b></Text></VMF>");
    QCOMPARE(shallow.items().size(), 1);
    QCOMPARE(shallow.items().at(0).text, QStringLiteral("abc"));

    // Another program's clipboard nested this deep overflowed the stack.
    const int levels = 100000;
    // Opening and closing tags match in number, so the document is well formed and only its depth
    // can be the cause of the empty result.
    const QByteArray deep = "<VMF><Text>" + QByteArray("<a>").repeated(levels) + "x"
        + QByteArray("</a>").repeated(levels) + "</Text></VMF>";
    QVERIFY(VmfReader(deep).items().isEmpty());
}

void TestVmfClipboard::refusesForeignPicturePaths()
{
    QTemporaryDir foreign;
    const QString outside = foreign.filePath(QStringLiteral("secret.png"));
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(Qt::black);
    // The outside picture must really exist, or its refusal could be put down to a missing file.
    QVERIFY(image.save(outside));
    const QString inside = VmfWriter::savePicture(image);

    Browser browser(m_pictures);
    QMimeData mime;
    // The two-argument arg() fills both places in one pass, so a percent sign in the first path
    // can't be taken for a marker.
    mime.setData(VmfWriter::MimeType, QStringLiteral("<VMF><Img src = \"%1\">x</Img><Text>t</Text>"
                                                     "<Img src = \"%2\">y</Img></VMF>")
                                          .arg(outside, inside)
                                          .toUtf8());
    browser.insertFromMimeData(&mime);
    // Only the refused picture is left out; reading goes on to the one after it.
    QCOMPARE(browser.objectNames(), QList<QString>{QDir::fromNativeSeparators(inside)});
    // The string begins with the picture folder, but ".." leads out of it, so comparing prefixes
    // alone would accept it.
    QVERIFY(!VmfReader::isTrustedPath(QDir(VmfWriter::pictureFolder()).filePath(QStringLiteral("../x.png")), nullptr));
}

void TestVmfClipboard::chatViewWalkSkipsLockedFrames()
{
    QTextDocument doc;
    BubbleSpec spec;
    spec.text = QStringLiteral("first line\nsecond line");
    appendBubble(&doc, spec);
    spec.text = QStringLiteral("locked");
    spec.properties[MsgNoSelection] = true;
    appendBubble(&doc, spec);
    // The spec is reused, so without this the third bubble would be locked as well.
    spec.properties.clear();
    spec.text = QStringLiteral("last");
    appendBubble(&doc, spec);
    QTextCursor root(&doc);
    // The cursor stands at the document's start, outside the bubbles' frames; this text must not
    // turn up in any of the results below.
    root.insertText(QStringLiteral("root text"));

    // characterCount includes the closing block separator, so the last cursor position is one
    // less.
    VmfWriter all(&doc, emoticons, 0, doc.characterCount() - 1);
    // writeFrames collects the text and finish hands it over, so they run in this order. The
    // locked bubble leaves no blank line between its neighbours.
    all.writeFrames();
    std::unique_ptr<QMimeData> mime(all.finish());
    QCOMPARE(mime->text(), QStringLiteral("first line\nsecond line\nlast"));

    const QList<QTextFrame *> frames = doc.rootFrame()->childFrames();
    // Six characters skip "first " and two keep "la". The range runs across the locked bubble,
    // which is still left out.
    VmfWriter part(&doc, emoticons, frames[0]->firstPosition() + 6, frames[2]->firstPosition() + 2);
    part.writeFrames();
    std::unique_ptr<QMimeData> partial(part.finish());
    QCOMPARE(partial->text(), QStringLiteral("line\nsecond line\nla"));

    // Starts behind the first two bubbles, so neither they nor a leading line break may appear,
    // and one character into "last" leaves "ast".
    VmfWriter late(&doc, emoticons, frames[2]->firstPosition() + 1, frames[2]->lastPosition());
    late.writeFrames();
    std::unique_ptr<QMimeData> last(late.finish());
    QCOMPARE(last->text(), QStringLiteral("ast"));
}

// The class is declared in a .cpp file, so its moc output has to be included below, under this
// source file's name.
QTEST_MAIN(TestVmfClipboard)
#include "tst_vmfclipboard.moc"
