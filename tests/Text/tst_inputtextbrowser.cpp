/*
 * Drives the message input box as a user would, with keys, input-method events, pastes, drags and
 * double clicks, and checks what it would send. Most tests build a fresh Box, put content in, then
 * call toVmfBody() and compare the XML body, the plain subject and the list of pictures to upload;
 * the other tests watch signals, recorded message boxes or the decoder's counters. The settings
 * and data manager belong to the one running application, so init() puts back the values that
 * tests change there. Pictures are encoded and decoded by a worker, so those checks wait for a
 * result instead of reading it at once.
 */
#include "support/runningapp.h"
#include "Data/appsettings.h"
#include "Data/datamanager.h"
#include "Chat/Engine/chatmanager.h"
#include "Chat/chatviewservices.h"
#include "Text/inputtextbrowser.h"
#include "Text/vmfbody.h"
#include "Data/picturedecodeservice.h"
#include "Tool/imagepreviewwidget.h"
#include "Tool/qbasemessagebox.h"
#include "support/apptestmain.h"
#include "support/decodework.h"
#include "support/heldworker.h"
#include "support/hugepicture.h"

#include <QAbstractItemView>
#include <QBuffer>
#include <QCompleter>
#include <QImageReader>
#include <QMimeData>
#include <QMovie>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QXmlStreamReader>
#include <QScopeGuard>
#include <QtTest>

namespace {

// A paste of any length goes in as one document change: one layout pass.
constexpr int LongPastePasses = 1;

// Flattens a body into pairs of element name and text, in document order, so a test can compare it
// without depending on how the XML is escaped. For example, a VMF root holding a Font and a Text
// of "hi" gives the single pair Text, "hi". The attributes are dropped, so tests that care about
// them look at the raw string.
QList<QPair<QString, QString>> bodyChildren(const QString &body)
{
    QList<QPair<QString, QString>> out;
    QXmlStreamReader reader(body);
    // This first call steps onto the root element. The calls in the loop then stop at each direct
    // child and return false at the root's end tag.
    reader.readNextStartElement();
    while (reader.readNextStartElement()) {
        const QString name = reader.name().toString();
        if (name == QLatin1String("Font")) {
            // The element has to be read to its end tag. Otherwise the next readNextStartElement()
            // would meet that end tag, return false and end the loop before the Text elements.
            reader.skipCurrentElement();
            continue;
        }
        // readElementText() also moves past the child's end tag, which leaves the reader ready for
        // the next sibling. A nested element inside the child counts as an error.
        out.append({name, reader.readElementText()});
    }
    // A malformed body adds an extra "error" pair, so a comparison with the full expected list
    // fails and prints the parser's message.
    if (reader.hasError())
        out.append({QStringLiteral("error"), reader.errorString()});
    return out;
}

QImage picture(const QSize &size, const QColor &color)
{
    // A new QImage has undefined pixels until fill() runs.
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// Pastes as the clipboard would; the settings and upload rules are the
// application's.
class Box : public InPutTextBrowser
{
public:
    Box()
        : InPutTextBrowser(runningApp()->dataManager()->pictures(), nullptr, applicationContext())
    {
    }
    // Static because the constructor calls it for a base class argument, when no Box exists yet.
    static MessageViewContext applicationContext()
    {
        MessageViewContext context;
        context.settings = runningApp()->settings();
        context.directory = runningApp()->dataManager();
        // The map is handed over by address, so the chat manager has to outlive the box.
        context.emoticons = &runningApp()->chatManager()->m_emoticonMap;
        context.windows = ChatViewServices::windows(*runningApp(), runningApp()->dataManager()->pictures());
        return context;
    }
    // insertFromMimeData() is protected in the text edit classes; this opens it to the tests,
    // which can then paste without touching the system clipboard.
    void pasteData(const QMimeData *data) { insertFromMimeData(data); }
};

// Records the message boxes the box shows instead of waiting for a click.
struct Boxes
{
    Boxes()
    {
        // The handler captures this object's address, so a Boxes has to stay where it was created
        // for as long as it is installed. Each box is answered as accepted, and its text is kept
        // in the order shown.
        QBaseMessageBox::setAnswerHandler([this](QBaseMessageBox *box) {
            texts << box->text();
            return int(QDialog::Accepted);
        });
    }
    // The handler is global and points into this object, so it has to be removed before the list
    // of texts goes away.
    ~Boxes() { QBaseMessageBox::setAnswerHandler({}); }
    QStringList texts;
};

} // namespace

// Qt Test runs initTestCase() once, and init() before each test function and again before each
// data row. A slot ending in _data fills the rows for the slot of the same name without that
// ending.
class TestInPutTextBrowser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void typedTextBecomesTheBody_data();
    void typedTextBecomesTheBody();
    void emoticonsStayInTheRun();
    void picturesBecomeFileElements();
    void animationsTravelAsTheirFile();
    void returnSendsAndControlReturnBreaks_data();
    void returnSendsAndControlReturnBreaks();
    void mentionPopupFollowsTheTypedPrefix_data();
    void mentionPopupFollowsTheTypedPrefix();
    void pickingAMemberLeavesOneMention();
    void pasteOfTextPicturesAndVmf();
    void longPastesStayLinear_data();
    void longPastesStayLinear();
    void pastedFilesStopAtTheFirstRefusal();
    void dropsHonourRightsAndLimit();
    void folderSizeIgnoresLinkedFolders();
    void doubleClickOnAPictureOpensTheViewer();
    void ownHugePicturesDecodeOnAWorker_data();
    void ownHugePicturesDecodeOnAWorker();
    void removedPictureCostsNothingMore();
    void fontChangesRestyleTheBox();

private:
    // One directory for the whole run, deleted with the test object. Files stay there from test to
    // test, so every test uses names of its own.
    QTemporaryDir m_dir;
    QString file(const QString &name, qint64 size);
};

void TestInPutTextBrowser::initTestCase()
{
    runningApp()->settings()->setAttachDir(m_dir.filePath(QStringLiteral("attach")));
}

// Undoes what an earlier test left in the shared application: fontChangesRestyleTheBox() leaves
// another font behind, and the paste and drop tests leave a size limit and a sending ban. The
// expected bodies and style sheet rely on Verdana 11.
void TestInPutTextBrowser::init()
{
    AppSettings *settings = runningApp()->settings();
    settings->setFontFamily(QStringLiteral("Verdana"));
    settings->setFontSize(11);
    DataManager *data = runningApp()->dataManager();
    data->m_fileSendDisabled = false;
    data->m_attachSizeLimit = QStringLiteral("-1");
}

// Makes a file of the given number of bytes below the temporary directory and returns its full
// path. The size is narrowed to int, so it has to stay below 2 GiB. The path comes back even when
// the file could not be opened.
QString TestInPutTextBrowser::file(const QString &name, qint64 size)
{
    const QString path = m_dir.filePath(name);
    // QFile does not create missing folders, and callers pass names such as "drop/sub/two.bin".
    QDir().mkpath(QFileInfo(path).path());
    QFile out(path);
    if (out.open(QIODevice::WriteOnly))
        out.write(QByteArray(int(size), 'x'));
    return path;
}

// "text" is what the Text element must hold and "subject" the one-line summary. Leading line
// breaks vanish from both, while inner and trailing ones stay in the text; in the subject, any run
// of breaks between words becomes one space.
void TestInPutTextBrowser::typedTextBecomesTheBody_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("subject");

    QTest::newRow("markup") << "a<b & c>d" << "a<b & c>d" << "a<b & c>d";
    QTest::newRow("two lines") << "ab\ncd" << "ab\ncd" << "ab cd";
    QTest::newRow("leading empty lines dropped, inner kept") << "\n\nab\n\ncd" << "ab\n\ncd" << "ab cd";
    // The space before the break stays in the text, but the subject gets one space between the
    // words, not two.
    QTest::newRow("line ending in a space") << "ab \ncd" << "ab \ncd" << "ab cd";
    QTest::newRow("trailing empty line") << "ab\n" << "ab\n" << "ab";
    // XML does not allow this sequence as it stands in character data, so the row proves that the
    // body still parses back to the same three characters.
    QTest::newRow("CDATA end") << "]]>" << "]]>" << "]]>";
    // The body carries all 100 characters; the subject is cut to 80.
    QTest::newRow("long subject") << QString(100, QLatin1Char('x')) << QString(100, QLatin1Char('x'))
                                  << QString(80, QLatin1Char('x'));
}

void TestInPutTextBrowser::typedTextBecomesTheBody()
{
    QFETCH(QString, typed);
    QFETCH(QString, text);
    QFETCH(QString, subject);
    Box box;
    box.setPlainText(typed);
    // The outputs start with old content to prove that toVmfBody() replaces them instead of
    // appending.
    QString body = QStringLiteral("old");
    QString gotSubject = QStringLiteral("old");
    QList<ImageInfo> images;
    box.toVmfBody(body, gotSubject, images);
    // bodyChildren() skips the Font element, so the font is checked on the raw text.
    QVERIFY(body.startsWith(QLatin1String("<VMF><Font name=\"Verdana\" size=\"11\" flags=\"1\" /><Text>")));
    QCOMPARE(bodyChildren(body), (QList<QPair<QString, QString>>{{QStringLiteral("Text"), text}}));
    QCOMPARE(gotSubject, subject);
    QVERIFY(images.isEmpty());
    // Building the body must leave the box as it was, including leading empty lines that the body
    // itself drops.
    QCOMPARE(box.toPlainText(), typed);
}

// An emoticon is an image in the box but travels as its code. Text and codes next to each other
// therefore form one Text element, while the subject shows [Face] for each of them.
void TestInPutTextBrowser::emoticonsStayInTheRun()
{
    Box box;
    box.insertPlainText(QStringLiteral("hi "));
    box.insertGif(QStringLiteral("/:wx"), QStringLiteral(":/images/Chat/0.png"));
    box.insertGif(QStringLiteral("/:wx"), QStringLiteral(":/images/Chat/0.png"));
    box.insertPlainText(QStringLiteral(" yo"));
    QString body, subject;
    QList<ImageInfo> images;
    box.toVmfBody(body, subject, images);
    QCOMPARE(bodyChildren(body),
             (QList<QPair<QString, QString>>{{QStringLiteral("Text"), QStringLiteral("hi /:wx/:wx yo")}}));
    QCOMPARE(subject, QStringLiteral("hi [Face][Face] yo"));
    QVERIFY(images.isEmpty());
}

void TestInPutTextBrowser::picturesBecomeFileElements()
{
    Box box;
    const QImage red = picture(QSize(40, 30), Qt::red);
    const QString jpeg = m_dir.filePath(QStringLiteral("photo.jpg"));
    QVERIFY(red.save(jpeg, "JPEG"));

    // Two routes into the box are compared: bare image data, which has no file behind it, and the
    // URL of a local picture file.
    QMimeData data;
    data.setImageData(picture(QSize(20, 10), Qt::blue));
    box.insertPlainText(QStringLiteral("see"));
    box.pasteData(&data);
    QMimeData fileData;
    fileData.setUrls({QUrl::fromLocalFile(jpeg)});
    box.pasteData(&fileData);

    QString body, subject;
    QList<ImageInfo> images;
    box.toVmfBody(body, subject, images);
    QCOMPARE(images.size(), 2);
    QCOMPARE(subject, QStringLiteral("see[Picture][Picture]"));

    const ImageInfo &pasted = images.at(0);
    // Pasted image data has no file name to take an extension from, so its name is just its id.
    QCOMPARE(pasted.fileName, pasted.fileId);
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F-]{36}$")).match(pasted.fileId).hasMatch());
    // A copy of the pasted picture is written to the download folder under that id, which gives
    // the upload a local path.
    QCOMPARE(QFileInfo(pasted.localPath).fileName(), pasted.fileId);
    QCOMPARE(QFileInfo(pasted.localPath).absolutePath(),
             QDir(runningApp()->settings()->downloadPath()).absolutePath());
    QCOMPARE(QImage(pasted.localPath, "PNG").size(), QSize(20, 10));
    QVERIFY(pasted.data.startsWith("\x89PNG"));

    const ImageInfo &photo = images.at(1);
    // A picture from a file gets a new id but keeps its extension, and its local path remains the
    // source file.
    QCOMPARE(photo.fileName, photo.fileId + QStringLiteral(".jpg"));
    QCOMPARE(photo.localPath, jpeg);
    // The bytes to upload are PNG even though the source is a JPEG and the name still ends in
    // ".jpg".
    QVERIFY(photo.data.startsWith("\x89PNG"));

    const QList<QPair<QString, QString>> got = bodyChildren(body);
    // One Text element for "see", then one File element for each picture in the order pasted.
    QCOMPARE(got.size(), 3);
    QCOMPARE(got.at(1), qMakePair(QStringLiteral("File"), pasted.fileName + ";" + pasted.fileId));
    QCOMPARE(got.at(2), qMakePair(QStringLiteral("File"), photo.fileName + ";" + photo.fileId));
    // The size attribute counts the PNG bytes to upload, not the bytes of the JPEG on disk. The
    // two spaces before fshost are part of the expected text.
    QVERIFY(body.contains(QStringLiteral("size=\"%1\"  fshost=\"FileServer_Default\" type=\"2\"")
                              .arg(photo.data.size())));
}

void TestInPutTextBrowser::animationsTravelAsTheirFile()
{
    // The smallest GIF there is; its mixed-case twin goes as a PNG of its frame.
    const QByteArray bytes = QByteArray::fromBase64(
        "R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==");
    const QString gif = m_dir.filePath(QStringLiteral("dance.gif"));
    const QString mixed = m_dir.filePath(QStringLiteral("dance2.Gif"));
    // Both files get identical bytes, so the spelling of the extension is the only thing that can
    // make the results differ.
    for (const QString &path : {gif, mixed}) {
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    // Confirms that Qt can read this file as an animation format; the checks below mean nothing
    // without that.
    QVERIFY(QImageReader(gif).supportsAnimation());

    Box box;
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(gif), QUrl::fromLocalFile(mixed)});
    box.pasteData(&data);
    QString body, subject;
    QList<ImageInfo> images;
    box.toVmfBody(body, subject, images);
    QCOMPARE(images.size(), 2);
    QCOMPARE(images.at(0).fileName, images.at(0).fileId + QStringLiteral(".gif"));
    QCOMPARE(images.at(0).localPath, gif);
    // The ".gif" file is uploaded byte for byte, since encoding it again as PNG would keep just
    // one frame.
    QCOMPARE(images.at(0).data, bytes);
    QCOMPARE(images.at(1).fileName, images.at(1).fileId + QStringLiteral(".Gif"));
    QVERIFY(images.at(1).data.startsWith("\x89PNG"));
    QCOMPARE(subject, QStringLiteral("[Picture][Picture]"));
}

// "sends" counts the send signals and "blocks" the paragraphs afterwards: 1 means that no line
// break went in, 2 that one did. Control breaks the line, alone or with the keypad flag, but
// Control with Shift sends. An empty box sends nothing.
void TestInPutTextBrowser::returnSendsAndControlReturnBreaks_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("sends");
    QTest::addColumn<int>("blocks");
    QTest::newRow("return") << "hi" << int(Qt::Key_Return) << int(Qt::NoModifier) << 1 << 1;
    QTest::newRow("enter") << "hi" << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 1 << 1;
    QTest::newRow("shift return") << "hi" << int(Qt::Key_Return) << int(Qt::ShiftModifier) << 1 << 1;
    QTest::newRow("alt return") << "hi" << int(Qt::Key_Return) << int(Qt::AltModifier) << 1 << 1;
    QTest::newRow("ctrl shift return") << "hi" << int(Qt::Key_Return)
                                       << int(Qt::ControlModifier | Qt::ShiftModifier) << 1 << 1;
    QTest::newRow("ctrl return") << "hi" << int(Qt::Key_Return) << int(Qt::ControlModifier) << 0 << 2;
    QTest::newRow("ctrl keypad enter") << "hi" << int(Qt::Key_Enter)
                                       << int(Qt::ControlModifier | Qt::KeypadModifier) << 0 << 2;
    QTest::newRow("empty box") << "" << int(Qt::Key_Return) << int(Qt::NoModifier) << 0 << 1;
}

void TestInPutTextBrowser::returnSendsAndControlReturnBreaks()
{
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, sends);
    QFETCH(int, blocks);
    Box box;
    QTest::keyClicks(&box, typed);
    // The spy starts after the typing, so it counts only what the Return key causes.
    QSignalSpy send(&box, &InPutTextBrowser::onKeyEnterClicked);
    QTest::keyClick(&box, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(send.count(), sends);
    QCOMPARE(box.document()->blockCount(), blocks);
    // The text is still there after the send signal: the box does not clear itself, and the key
    // adds nothing but a possible line break.
    QCOMPARE(box.toPlainText().remove(QLatin1Char('\n')), typed);
}

// The prefix is what stands between the "@" and the caret, and no space is needed before the "@".
// A blank or a comma after it closes the popup. The prefix is compared only in rows that show the
// popup.
void TestInPutTextBrowser::mentionPopupFollowsTheTypedPrefix_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("after text") << "hello @an" << true << "an";
    QTest::newRow("bare at") << "@" << true << "";
    QTest::newRow("e-mail address") << "mail me@an" << true << "an";
    QTest::newRow("blank after the prefix") << "@an b" << false << "";
    QTest::newRow("stop character") << "@an,b" << false << "";
    QTest::newRow("no at") << "hello" << false << "";
    QTest::newRow("Chinese prefix") << QString::fromUtf8("@安") << true << QString::fromUtf8("安");
}

void TestInPutTextBrowser::mentionPopupFollowsTheTypedPrefix()
{
    QFETCH(QString, typed);
    QFETCH(bool, shown);
    QFETCH(QString, prefix);
    QStandardItemModel model;
    for (const auto &row : {qMakePair(QStringLiteral("Anna"), QStringLiteral("u1")),
                            qMakePair(QStringLiteral("Andy"), QStringLiteral("u2")),
                            qMakePair(QString::fromUtf8("安静"), QStringLiteral("u3"))}) {
        auto *item = new QStandardItem(row.first);
        // The item's text is the name shown; the member's id goes under UserIdRole, where the box
        // looks it up when a name is picked.
        item->setData(row.second, InPutTextBrowser::UserIdRole);
        model.appendRow(item);
    }
    QCompleter completer(&model);
    Box box;
    box.show();
    box.setCompleter(&completer);
    QCOMPARE(completer.widget(), &box);
    // A QCompleter matches from the start by default, so this shows that setCompleter() switched
    // it to matching anywhere in the name.
    QCOMPARE(completer.filterMode(), Qt::MatchContains);
    // An earlier line puts the "@" in the second block, which proves that the prefix is taken from
    // the caret's own line and not from the start of the document.
    QTest::keyClicks(&box, QStringLiteral("line one"));
    QTest::keyClick(&box, Qt::Key_Return, Qt::ControlModifier);
    for (const QChar c : typed) {
        if (c.unicode() < 0x80) {
            QTest::keyClicks(&box, QString(c));
        } else {
            // Chinese arrives through the input method: composing, then committed.
            QInputMethodEvent composing(QString(c), {});
            QApplication::sendEvent(&box, &composing);
            // The "@" typed before has already opened the popup. Composing must hide it, because
            // the composed text is not yet part of the document; the commit below brings it back
            // with the new prefix.
            QVERIFY(!completer.popup()->isVisible());
            QInputMethodEvent committed;
            committed.setCommitString(QString(c));
            QApplication::sendEvent(&box, &committed);
        }
    }
    QCOMPARE(completer.popup()->isVisible(), shown);
    if (shown) {
        QCOMPARE(completer.completionPrefix(), prefix);
        // The first match is already selected, so Return alone can pick it.
        QCOMPARE(completer.popup()->currentIndex().row(), 0);
    }
    completer.popup()->hide();
}

// Follows a mention from the typed prefix to the body. The typed "@an" must be replaced by the
// mention, not left beside it, and text typed afterwards must not join the mention.
void TestInPutTextBrowser::pickingAMemberLeavesOneMention()
{
    QStandardItemModel model;
    for (const auto &row : {qMakePair(QStringLiteral("Anna"), QStringLiteral("u1")),
                            qMakePair(QStringLiteral("Bob"), QStringLiteral("u<2"))}) {
        auto *item = new QStandardItem(row.first);
        item->setData(row.second, InPutTextBrowser::UserIdRole);
        model.appendRow(item);
    }
    QCompleter completer(&model);
    Box box;
    box.show();
    QSignalSpy send(&box, &InPutTextBrowser::onKeyEnterClicked);
    // Without a completer insertAt() puts nothing in.
    box.insertAt(QStringLiteral("u9"), QStringLiteral("Nobody"));
    QVERIFY(box.document()->isEmpty());
    box.setCompleter(&completer);

    QTest::keyClicks(&box, QStringLiteral("hi @an"));
    QVERIFY(completer.popup()->isVisible());
    // Return in the popup picks the member; the box does not send.
    QTest::keyClick(completer.popup(), Qt::Key_Return);
    QCOMPARE(send.count(), 0);
    QTest::keyClicks(&box, QStringLiteral("!"));
    // Called directly, with no "@" typed before it. The name passed in is the one used, not the
    // "Bob" of the model, and both id and name hold characters that XML has to escape.
    box.insertAt(QStringLiteral("u<2"), QStringLiteral("Bob & Co"));

    QString body, subject;
    QList<ImageInfo> images;
    box.toVmfBody(body, subject, images);
    QCOMPARE(bodyChildren(body), (QList<QPair<QString, QString>>{
                                 {QStringLiteral("Text"), QStringLiteral("hi ")},
                                 {QStringLiteral("at"), QStringLiteral("u1;Anna")},
                                 {QStringLiteral("Text"), QStringLiteral("!")},
                                 {QStringLiteral("at"), QStringLiteral("u<2;Bob & Co")}}));
    // In the subject a mention is "@" and the name, without the id.
    QCOMPARE(subject, QStringLiteral("hi @Anna!@Bob & Co"));

    // Replacing the completer forgets the old one.
    box.setCompleter(nullptr);
    // With the completer gone insertAt() does nothing again, so the subject below stays the same.
    box.insertAt(QStringLiteral("u1"), QStringLiteral("Anna"));
    box.toVmfBody(body, subject, images);
    QCOMPARE(subject, QStringLiteral("hi @Anna!@Bob & Co"));
}

void TestInPutTextBrowser::pasteOfTextPicturesAndVmf()
{
    Box box;
    QMimeData text;
    // Codes are recognised inside plain text with no blanks around them: this becomes "a", an
    // emoticon and "b".
    text.setText(QStringLiteral("a/:wxb"));
    box.pasteData(&text);
    QMimeData vmf;
    vmf.setData(QStringLiteral("VMF Format"),
                QByteArrayLiteral("<VMF><Text>c/:dx</Text></VMF>"));
    box.pasteData(&vmf);
    QMimeData image;
    image.setImageData(picture(QSize(400, 168), Qt::red));
    box.pasteData(&image);

    QString body, subject;
    QList<ImageInfo> images;
    box.toVmfBody(body, subject, images);
    QCOMPARE(subject, QStringLiteral("a[Face]bc[Face][Picture]"));
    // The plain text and the VMF text came from two pastes, yet they stand side by side in the box
    // and so merge into one Text element. The picture ends that run.
    QCOMPARE(bodyChildren(body).value(0), qMakePair(QStringLiteral("Text"), QStringLiteral("a/:wxbc/:dx")));
    QCOMPARE(images.size(), 1);
    // The picture in the box is shown at most 100 x 84; the upload is whole.
    QCOMPARE(QImage::fromData(images.at(0).data).size(), QSize(400, 168));
}

// "objects" is the number of emoticon images expected in the box. A code that is not in the
// emoticon map stays ordinary text and gives none.
void TestInPutTextBrowser::longPastesStayLinear_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("vmf"); // one element per code
    QTest::addColumn<int>("objects");
    QTest::newRow("20,000 emoticons") << "/:wx" << false << 20000;
    QTest::newRow("20,000 codes that are none") << "/:zz" << false << 0;
    QTest::newRow("20,000 emoticons as VMF") << "/:wx" << true << 20000;
}

// A paste once took a minute; what the box shows still becomes the same body.
void TestInPutTextBrowser::longPastesStayLinear()
{
    QFETCH(QString, code);
    QFETCH(bool, vmf);
    QFETCH(int, objects);
    Box box;
    QMimeData text;
    if (vmf)
        text.setData(QStringLiteral("VMF Format"),
                     ("<VMF>" + ("<Text>" + code + "</Text>").repeated(20000) + "</VMF>").toUtf8());
    else
        text.setText(code.repeated(20000));
    // However many pieces, the paste is laid out in a few passes.
    QSignalSpy changes(box.document(), &QTextDocument::contentsChange);
    box.pasteData(&text);
    // contentsChange is emitted once for each finished edit block, so the count shows whether the
    // whole paste was grouped into one edit.
    QVERIFY2(changes.count() <= LongPastePasses, qPrintable(QString::number(changes.count())));
    int running = 0;
    for (QMovie *movie : box.findChildren<QMovie *>())
        running += movie->state() == QMovie::Running;
    // Only a limited number of the emoticons from one insert are animated. With 20,000 of them the
    // limit applies; with none, no movie may run.
    QCOMPARE(running, qMin(objects, int(GIFTextBrowser::AnimatedEmoticonsPerInsert)));
    // Each inline image stands in the plain text as one object replacement character.
    QCOMPARE(box.toPlainText().count(QChar::ObjectReplacementCharacter), objects);
    QString body, subject;
    QList<ImageInfo> images;
    box.toVmfBody(body, subject, images);
    // All pieces must come back as one Text element of 80,000 characters, 20,000 codes of 4 each,
    // even where the VMF paste brought 20,000 separate elements.
    QCOMPARE(bodyChildren(body).value(0), qMakePair(QStringLiteral("Text"), code.repeated(20000)));
}

// Files of one paste are handled in order, and the first refusal ends the paste. The third file is
// small enough to send, but it comes after the refused one and is never offered.
void TestInPutTextBrowser::pastedFilesStopAtTheFirstRefusal()
{
    runningApp()->dataManager()->m_attachSizeLimit = QStringLiteral("1");
    const QString small = file(QStringLiteral("paste/a.txt"), 10);
    // The limit is in units of 1,048,576 bytes, so with a limit of 1 this file is a single byte
    // too large.
    const QString big = file(QStringLiteral("paste/b.bin"), 1048577);
    const QString third = file(QStringLiteral("paste/c.txt"), 10);
    Boxes boxes;
    Box box;
    QSignalSpy files(&box, &InPutTextBrowser::onSendFile);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(small), QUrl::fromLocalFile(big), QUrl::fromLocalFile(third)});
    box.pasteData(&data);
    QCOMPARE(files.count(), 1);
    QCOMPARE(files.at(0).at(0).toString(), small);
    QCOMPARE(boxes.texts, QStringList{QStringLiteral("File can not send becauseof size!")});

    // A limit that is not a number refuses every non-empty file.
    runningApp()->dataManager()->m_attachSizeLimit = QStringLiteral("lots");
    box.pasteData(&data);
    // The count stays at 1, so this time not even the 10-byte first file was sent.
    QCOMPARE(files.count(), 1);

    runningApp()->dataManager()->m_fileSendDisabled = true;
    boxes.texts.clear();
    box.pasteData(&data);
    // One box for three files, and it names the ban, although the limit is still unusable here:
    // the ban is tested before the size.
    QCOMPARE(boxes.texts, QStringList{QStringLiteral("File upload is disabled!")});
    QCOMPARE(files.count(), 1);
}

// A dropped folder is measured as a whole and announced as one path. The drops add up on purpose:
// the spy and the message boxes keep their counts through the test, so each check compares with
// the total so far.
void TestInPutTextBrowser::dropsHonourRightsAndLimit()
{
    const QString folder = m_dir.filePath(QStringLiteral("drop"));
    // With the next file this makes 2 + 1 = 3 units of 1,048,576 bytes, exactly the limit set
    // below, which is still allowed.
    file(QStringLiteral("drop/one.bin"), 2 * 1048576);
    file(QStringLiteral("drop/sub/two.bin"), 1048576);
    runningApp()->dataManager()->m_attachSizeLimit = QStringLiteral("3");
    Boxes boxes;
    Box box;
    QSignalSpy files(&box, &InPutTextBrowser::onSendFile);

    QMimeData data;
    // The web address is passed over without a message; only the local folder leads to a signal.
    data.setUrls({QUrl::fromLocalFile(folder), QUrl(QStringLiteral("https://example.org/x"))});
    // As in a real drag, an enter event comes before each drop. Both go to the viewport, the
    // widget that receives drags in a scroll area.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box.viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box.viewport(), &drop);
    QCOMPARE(files.count(), 1);
    QCOMPARE(files.at(0).at(0).toString(), folder);
    QVERIFY(boxes.texts.isEmpty());
    // The dropped URLs must not end up as text in the box.
    QVERIFY(box.document()->isEmpty());

    // One more byte makes 3,145,729 against a limit of 3,145,728, so the same folder is now
    // refused with one message and no new signal.
    file(QStringLiteral("drop/sub/three.bin"), 1);
    QDragEnterEvent again(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box.viewport(), &again);
    QDropEvent tooBig(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box.viewport(), &tooBig);
    QCOMPARE(files.count(), 1);
    QCOMPARE(boxes.texts.size(), 1);

    runningApp()->dataManager()->m_fileSendDisabled = true;
    QMimeData many;
    many.setUrls({QUrl::fromLocalFile(folder), QUrl::fromLocalFile(folder)});
    QDragEnterEvent third(QPoint(5, 5), Qt::CopyAction, &many, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box.viewport(), &third);
    QDropEvent forbidden(QPointF(5, 5), Qt::CopyAction, &many, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box.viewport(), &forbidden);
    // One box from the oversized drop and one from this drop, even though two folders were dropped
    // at once.
    QCOMPARE(boxes.texts.size(), 2);
    QCOMPARE(boxes.texts.last(), QStringLiteral("File upload is disabled!"));

    QMimeData plain;
    plain.setText(QStringLiteral("text"));
    QDragEnterEvent refused(QPoint(5, 5), Qt::CopyAction, &plain, Qt::LeftButton, Qt::NoModifier);
    // Accepting the event beforehand means that the check below passes only if the box itself
    // refuses the drag.
    refused.setAccepted(true);
    QApplication::sendEvent(box.viewport(), &refused);
    QVERIFY(!refused.isAccepted());
}

void TestInPutTextBrowser::folderSizeIgnoresLinkedFolders()
{
    const QString folder = m_dir.filePath(QStringLiteral("sizes"));
    file(QStringLiteral("sizes/a.bin"), 100);
    file(QStringLiteral("sizes/.hidden"), 1000);
    file(QStringLiteral("sizes/inner/b.bin"), 20);
    file(QStringLiteral("sizes/.secret/c.bin"), 5000);
    // This link leads from inside the folder back to the folder; a walk that followed it would
    // come round to the same files again.
    QVERIFY(QFile::link(folder, folder + QStringLiteral("/inner/loop")));
    QVERIFY(QFile::link(folder + QStringLiteral("/a.bin"), folder + QStringLiteral("/alias.bin")));
    // Counts a.bin (100), inner/b.bin (20) and the link alias.bin at its target's size (100), 220
    // in all. The hidden file, the contents of the hidden folder and the linked folder are left
    // out.
    QCOMPARE(InPutTextBrowser::dirFileSize(folder), qint64(100 + 20 + 100));
}

void TestInPutTextBrowser::doubleClickOnAPictureOpensTheViewer()
{
    Box box;
    box.resize(300, 200);
    box.show();
    QMimeData image;
    image.setImageData(picture(QSize(60, 40), Qt::red));
    box.pasteData(&image);
    // After the paste the caret stands just behind the picture, so a point slightly to its left
    // lies on the picture.
    const QRect shown = box.cursorRect();
    QTest::mouseDClick(box.viewport(), Qt::LeftButton, Qt::NoModifier, shown.center() - QPoint(2, 0));
    ImagePreviewWidget *viewer = ImagePreviewWidget::current();
    QVERIFY(viewer);
    QVERIFY(viewer->isVisible());
    // The viewer gets the picture at its full size.
    QCOMPARE(viewer->picture().size(), QSize(60, 40));
    // The viewer is a shared instance that outlives the box, so the test has to remove it.
    ImagePreviewWidget::destoryInstance();
}

void TestInPutTextBrowser::fontChangesRestyleTheBox()
{
    Box box;
    QCOMPARE(box.styleSheet(),
             QStringLiteral("InPutTextBrowser{background-color:#FFFFFF;padding:0px;font: 11pt \"Verdana\"}"));
    // Only the settings are changed; the existing box has to notice by itself. The next init()
    // restores the font.
    runningApp()->settings()->setTextInfo(QStringLiteral("Georgia"), 15);
    QCOMPARE(box.styleSheet(),
             QStringLiteral("InPutTextBrowser{background-color:#FFFFFF;padding:0px;font: 15pt \"Georgia\"}"));
    box.setPlainText(QStringLiteral("x"));
    QString body, subject;
    QList<ImageInfo> images;
    box.toVmfBody(body, subject, images);
    QVERIFY(body.startsWith(QLatin1String("<VMF><Font name=\"Georgia\" size=\"15\" flags=\"1\" />")));
}


// The two routes differ in where the encoded picture comes from and in the bounds within which the
// box shows it.
void TestInPutTextBrowser::ownHugePicturesDecodeOnAWorker_data()
{
    QTest::addColumn<bool>("pastedBytes");
    QTest::newRow("picture file") << false;
    QTest::newRow("pasted picture") << true;
}

// A picture of 8192 x 8192 put in the box: the turn that inserts it decodes
// nothing, a placeholder of its size stands there until a worker has decoded
// it at the size the box shows, and the whole picture is still what is sent.
void TestInPutTextBrowser::ownHugePicturesDecodeOnAWorker()
{
    QFETCH(bool, pastedBytes);
    // 67,108,864 pixels, or 256 MiB at 4 bytes each, which is why it matters where and how often
    // the picture is decoded.
    const QSize whole(8192, 8192);
    const QByteArray png = hugePng(whole);
    QMimeData data;
    QString path;
    if (pastedBytes) {
        // As a clipboard offers it: the encoded bytes beside Qt's own format.
        data.setImageData(picture(QSize(1, 1), Qt::white));
        // The 1 x 1 image set before is only a decoy: the sizes checked below can be reached only
        // if the box uses these bytes.
        data.setData(QStringLiteral("image/png"), png);
    } else {
        path = m_dir.filePath(QStringLiteral("huge.png"));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(png) == png.size());
        out.close();
        data.setUrls({QUrl::fromLocalFile(path)});
    }
    Box box;
    box.resize(400, 200);
    const DecodeWork work;
    // These counters cover the whole process, so the test keeps their values from before the paste
    // and compares against them later.
    const qint64 encodes = PictureDecoder::pngEncodes();
    const qint64 guiEncodes = PictureDecoder::guiThreadPngEncodes();
    box.pasteData(&data);
    // Checked before the event loop runs again, so it covers exactly the work done inside the
    // paste.
    QCOMPARE(work.guiDecodes(), 0);

    QString name;
    QSize shown;
    // Finds the picture in the first block and stores its resource name and laid-out size. The
    // name is also used by the resource() lambda below, so this has to run before it.
    const auto laidOut = [&] {
        for (QTextBlock::iterator it = box.document()->begin().begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat()) {
                name = format.toImageFormat().name();
                shown = QSize(int(format.toImageFormat().width()), int(format.toImageFormat().height()));
            }
        }
        return shown;
    };
    laidOut();
    QVERIFY(!name.isEmpty());
    const QSize bounds = pastedBytes ? QSize(GIFTextBrowser::PastePictureWidth, GIFTextBrowser::PastePictureHeight)
                                     : QSize(GIFTextBrowser::ViewPictureWidth, GIFTextBrowser::ViewPictureHeight);
    // A file's size comes from the worker that reads its header.
    QTRY_COMPARE(laidOut(), whole.scaled(bounds, Qt::KeepAspectRatio));
    // Looks the image up afresh on each call, because the worker's result replaces the placeholder
    // under the same name.
    const auto resource = [&] {
        return box.document()->resource(QTextDocument::ImageResource, QUrl(name)).value<QImage>();
    };
    QVERIFY(!resource().isNull());
    // The middle pixel tells the two states apart: the placeholder is not black there, the decoded
    // picture is.
    const auto middle = [&] { return resource().pixelColor(resource().width() / 2, resource().height() / 2); };
    QVERIFY(middle() != QColor(Qt::black));
    QTRY_COMPARE_WITH_TIMEOUT(middle(), QColor(Qt::black), 30000);
    QCOMPARE(work.guiDecodes(), 0);
    const QSize decodeBounds = GIFTextBrowser::decodeBounds(bounds.width(), bounds.height());
    QVERIFY(resource().width() <= decodeBounds.width() && resource().height() <= decodeBounds.height());
    // Every decode at the box's size, but the one whole decode that makes
    // the upload bytes, on the worker too.
    const qint64 boundsPixels = qint64(decodeBounds.width()) * decodeBounds.height();
    // Allows exactly one whole decode. With two decodes, the limit is the pixels of the bounds
    // plus 67,108,864, so a second decode at full size would go over it.
    QVERIFY2(work.pixels() <= (work.decodes() - 1) * boundsPixels + qint64(whole.width()) * whole.height(),
             qPrintable(QString::number(work.pixels())));

    // Sent as before: the whole picture as PNG, its byte count in the body,
    // decoded and encoded on the worker.
    QByteArray before;
    {
        // The expected bytes come from plain QImage calls, independent of the box and its worker.
        QBuffer buffer(&before);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(QImage::fromData(png).save(&buffer, "PNG"));
    }
    // The caller owns the message. It may not be complete yet: the body and pictures are read only
    // after isReady() turns true.
    std::unique_ptr<OutgoingMessage> message(box.takeMessage());
    QTRY_VERIFY_WITH_TIMEOUT(message->isReady(), 30000);
    QCOMPARE(work.guiDecodes(), 0);
    QCOMPARE(PictureDecoder::guiThreadPngEncodes(), guiEncodes);
    // Together with the check before it, this proves that PNG encoding did take place, and not on
    // the GUI thread.
    QVERIFY(PictureDecoder::pngEncodes() > encodes);
    const QList<ImageInfo> outgoing = message->images();
    QCOMPARE(outgoing.size(), 1);
    QVERIFY(outgoing.at(0).data == before);
    QVERIFY(message->body().contains(
        VmfBody::pictureElement(outgoing.at(0).fileName, before.size(), outgoing.at(0).fileId)));
    if (pastedBytes) {
        // No file of its own: its copy in the download folder is what was sent.
        QFile copy(outgoing.at(0).localPath);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QVERIFY(copy.readAll() == before);
    }

    QString body, subject;
    QList<ImageInfo> images;
    // Taking the message did not empty the box, so the direct call still finds the picture.
    box.toVmfBody(body, subject, images);
    QCOMPARE(images.size(), 1);
    QBuffer sent(&images[0].data);
    sent.open(QIODevice::ReadOnly);
    // Reads the size from the header, without decoding the picture again.
    QCOMPARE(QImageReader(&sent).size(), whole);
    if (!pastedBytes)
        QCOMPARE(images.at(0).localPath, path);
}

// A picture taken out of the box before Send: its upload bytes are let go,
// a job not yet begun is never made, and the send names only what is left.
void TestInPutTextBrowser::removedPictureCostsNothingMore()
{
    Box box;
    // Holds the decoder's worker back, so neither picture's encoding can begin before one of them
    // is removed.
    HeldWorker held(box.pictureDecoder());
    const qint64 encodes = PictureDecoder::pngEncodes();
    QTextCursor cursor = box.textCursor();
    // Both inserts use the same cursor, so the red picture comes first and the blue one last.
    box.insertScaledImage(cursor, picture(QSize(60, 40), Qt::red), 100, 84, QString());
    box.insertScaledImage(cursor, picture(QSize(50, 30), Qt::blue), 100, 84, QString());
    QCOMPARE(box.pictureUploads(), 2);
    box.setFocus();
    box.moveCursor(QTextCursor::End);
    // A picture is one character in the document, so a single Backspace at the end removes the
    // blue one.
    QTest::keyClick(&box, Qt::Key_Backspace);
    QTRY_COMPARE(box.pictureUploads(), 1);
    // Only release the worker once the upload count has dropped. Earlier, it could encode the blue
    // picture too, and the count of encodes below would be 2.
    held.release();

    std::unique_ptr<OutgoingMessage> message(box.takeMessage());
    QTRY_VERIFY_WITH_TIMEOUT(message->isReady(), 30000);
    QCOMPARE(PictureDecoder::pngEncodes() - encodes, 1);
    const QList<ImageInfo> images = message->images();
    QCOMPARE(images.size(), 1);
    // The size shows that the red picture is the one left.
    QCOMPARE(QImage::fromData(images.at(0).data).size(), QSize(60, 40));
    QCOMPARE(message->body().count(QStringLiteral("<File ")), 1);
}

// The class with Q_OBJECT is declared in a .cpp file, so the generated .moc file has to be
// included after it.
VEL_APP_TEST_MAIN(TestInPutTextBrowser)
#include "tst_inputtextbrowser.moc"
