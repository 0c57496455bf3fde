// The favourites viewer: a favourite's body as nested boxes, file cards
// downloading from the test server's file endpoint, and voice clips fetched
// once and measured through a stand-in media module.
#include "Chat/Engine/chatmanager.h"
#include "Network/fieldbounds.h"
#include "Network/filesocketforchat.h"
#include "Network/filesocketthreadfordownload.h"
#include "Platform/mediamodule.h"
#include "Platform/mediaplayer.h"
#include "Network/chattransferkeeper.h"
#include "Text/logtextbrowser.h"
#include "Text/styletextbrowser.h"
#include "Tool/imagepreviewwidget.h"
#include "fileserver.h"
#include "support/countingnetwork.h"
#include "support/chatfileserver.h"
#include "testviewservices.h"
#include "support/linkclicks.h"
#include "support/messagefileservers.h"
#include "support/messageviewfixture.h"
#include "support/testfiles.h"
#include "support/testtime.h"
#include "Data/Store/userdatabase.h"

#include <QApplication>
#include <QDesktopServices>
#include <QHelpEvent>
#include <QLocale>
#include <QMenu>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QToolTip>

#include <memory>

namespace {

// Drives a LogTextBrowser with favourites and history messages and reads the outcome back from its
// document, the database and the download folder. Bodies go in as XML strings; describe() turns
// the document into a short text to compare, hrefOf() finds a link to hand to onOpenLink(), and
// savedPath() tells which path was stored. Transfers run in threads against a local file server,
// so their results are awaited with the QTRY macros. Clip lengths come from a fake player that
// reports what the shared durations map lists. init() and cleanup() give every row fresh objects
// and empty tables.
const QString Site = QStringLiteral("S10001");
const QString Fav = QStringLiteral("fav-1");

// Durations a probing player reports, in order, by file name.
QMap<QString, QList<qint64>> durations;

// Plays nothing: it keeps a state and reports lengths on request of the test. The view can
// therefore be driven through play, stop and measuring without any sound device.
class FakePlayer : public MediaPlayer
{
public:
    using MediaPlayer::MediaPlayer;
    // The reports are looked up now and emitted a millisecond later, so the caller can connect to
    // durationChanged after setting the file. A file name missing from the map gives an empty list
    // and no signal. With the player as the timer's context, deleting it first drops the reports.
    void setFile(const QString &path) override
    {
        m_file = path;
        const QList<qint64> reports = durations.value(QFileInfo(path).fileName());
        QTimer::singleShot(1, this, [this, reports] {
            for (qint64 msecs : reports)
                emit durationChanged(msecs);
        });
    }
    QString file() const override { return m_file; }
    // Without a file the player stays stopped. No stateChanged is emitted here, unlike in stop().
    void play() override { m_state = m_file.isEmpty() ? Stopped : Playing; }
    // Emits only when something was playing, so a second stop() is silent.
    void stop() override
    {
        if (m_state == Playing) {
            m_state = Stopped;
            emit stateChanged(Stopped);
        }
    }
    State state() const override { return m_state; }
    // Stays 0 whatever the file is, so a length can reach the view through durationChanged alone.
    qint64 duration() const override { return 0; }
    qint64 position() const override { return 0; }

private:
    QString m_file;
    State m_state = Stopped;
};

// Hands out fake players owned by the given parent. Recorder and frame loader are null, as nothing
// in these tests records or takes video frames.
class FakeModule : public MediaModule
{
public:
    MediaPlayer *createPlayer(QObject *parent) override { return new FakePlayer(parent); }
    MediaRecorder *createRecorder(QObject *) override { return nullptr; }
    VideoFrameLoader *createFrameLoader(QObject *) override { return nullptr; }
};

// The document as text: a favourite's box is [..], a card {kind:..}, a
// picture <name>, an animated object <gif:name> and a link _text_.
QString describe(QTextFrame *frame)
{
    QString out;
    // Walks the frame's direct children in document order. A nested frame is described by
    // recursion, so the brackets in the text mirror the nesting of the frames; a plain block
    // contributes its fragments.
    for (auto it = frame->begin(); !it.atEnd(); ++it) {
        if (QTextFrame *child = it.currentFrame()) {
            const int kind = child->frameFormat().property(MsgKind).toInt();
            out += kind == KindText ? QStringLiteral("[%1]").arg(describe(child))
                                    : QStringLiteral("{%1:%2}").arg(kind).arg(describe(child));
            continue;
        }
        for (auto f = it.currentBlock().begin(); !f.atEnd(); ++f) {
            const QTextCharFormat format = f.fragment().charFormat();
            // The order of the tests matters: both kinds of object are recognised before the
            // anchor test, so an object that is also a link is written as the object. The format's
            // name stands in for the object, as its text is merely a replacement character.
            if (format.objectType() == GifObjectType)
                out += QStringLiteral("<gif:%1>").arg(format.toImageFormat().name());
            else if (format.objectType() == QTextFormat::ImageObject)
                out += QStringLiteral("<%1>").arg(format.toImageFormat().name());
            else if (format.isAnchor())
                out += QLatin1Char('_') + f.fragment().text() + QLatin1Char('_');
            else
                out += f.fragment().text();
        }
    }
    return out;
}

QString describe(LogTextBrowser &view)
{
    return describe(view.document()->rootFrame());
}

// The href of the anchor showing text.
QString hrefOf(LogTextBrowser &view, const QString &text)
{
    // Going from block to block passes through nested frames too, so the anchor is found at any
    // depth. The whole fragment must equal the text, the first match wins, and an empty string
    // means there is none.
    for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next()) {
        for (auto f = block.begin(); !f.atEnd(); ++f) {
            if (f.fragment().charFormat().isAnchor() && f.fragment().text() == text)
                return f.fragment().charFormat().anchorHref();
        }
    }
    return QString();
}

QString savedPath(const QString &favouriteId)
{
    QSqlQuery query(UserDatabase::connection());
    query.prepare(QStringLiteral("SELECT Save_path FROM vel_Collection_Msg WHERE Msg_ID = ?"));
    query.addBindValue(favouriteId);
    // Tells three cases apart: a stored path, an empty string for a row without one, and "<no
    // row>" when the favourite is missing or the query failed.
    return query.exec() && query.next() ? query.value(0).toString() : QStringLiteral("<no row>");
}

// An existing row with the same id is replaced, which also drops its stored path. A failing
// QVERIFY marks the test as failed but returns from this helper alone; the calling test goes on.
void addFavourite(const QString &id, const QString &body, const QString &savePath = QString())
{
    QSqlQuery query(UserDatabase::connection());
    query.prepare(QStringLiteral("INSERT OR REPLACE INTO vel_Collection_Msg (Msg_ID, Msg_Content, Save_path) "
                                 "VALUES (?, ?, ?)"));
    query.addBindValue(id);
    query.addBindValue(body);
    query.addBindValue(savePath);
    QVERIFY(query.exec());
}

// Puts a file piece before a text piece, so a test also sees that the text nested in the card
// survives the card's changes. For a.txt, id 7 and type 0 the file element reads a.txt;7 and
// carries type="0". The name is escaped, since it stands in an attribute as well as in the text.
QString fileBody(const QString &name, const QString &fileId, int type)
{
    return QStringLiteral("<Msg><File name=\"%1\" size=\"0\" fshost=\"FileServer_Default\" type=\"%3\">%1;%2</File>"
                          "<Text>after</Text></Msg>")
        .arg(name.toHtmlEscaped(), fileId)
        .arg(type);
}

QByteArray sample(int size)
{
    QByteArray data(size, Qt::Uninitialized);
    // The second term shifts the pattern as it goes on. Without it the bytes would repeat after
    // 256; with it byte 0 is 0 but byte 256 is 1, so blocks lost or put in the wrong order change
    // the comparison.
    for (int i = 0; i < size; ++i)
        data[i] = char(i * 7 + i / 251);
    return data;
}

// Records what the desktop was asked to open.
class Opener : public QObject
{
    Q_OBJECT

public:
    QStringList opened;

public slots:
    // Called by name through QDesktopServices, so it has to stay a slot that takes a QUrl.
    void open(const QUrl &url) { opened << url.toLocalFile(); }
};

// Records the addresses the desktop is asked to open while it lives.
class LinkRecorder : public QObject
{
    Q_OBJECT

public:
    LinkRecorder()
    {
        // Takes over the three schemes for as long as the object lives, so a clicked link is noted
        // here and no browser starts.
        for (const char *scheme : {"http", "https", "ftp"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "open");
    }
    // Gives the schemes back, so tests that run later do not depend on this recorder.
    ~LinkRecorder() override
    {
        for (const char *scheme : {"http", "https", "ftp"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }

    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened << url; }
};

// The viewport point in the middle of the character at position.
QPoint characterPoint(QTextEdit &view, int position)
{
    // Takes the caret's place before and after the character and goes halfway between the two.
    // This holds while both carets are on the same line; for a character at a line break the two x
    // values would belong to different lines.
    QTextCursor cursor(view.document());
    cursor.setPosition(position);
    const QRect before = view.cursorRect(cursor);
    cursor.setPosition(position + 1);
    const QRect after = view.cursorRect(cursor);
    return QPoint((before.x() + after.x()) / 2, after.center().y());
}

// Pieces of a long favourite or message.
const int Pieces = 300;

} // namespace

// Qt Test calls initTestCase() once, and init() and cleanup() round each test function and each
// row of its data. A test can therefore change the server, the view or the handlers freely, as
// long as cleanup() knows how to undo it.
class TestLogTextBrowser : public QObject
{
    Q_OBJECT

private slots:
    // The message store has to be open first, because the query uses its connection. The
    // favourites table is created once and only emptied between tests.
    void initTestCase()
    {
        QVERIFY(openMessageStore());
        QSqlQuery query(UserDatabase::connection());
        QVERIFY(query.exec(QStringLiteral("CREATE TABLE vel_Collection_Msg (Msg_ID varchar(50) PRIMARY KEY, "
                                          "Msg_Content Image, Save_path varchar(50))")));
        // One code is the beginning of the other, so a text with the longer one shows which of
        // them the view picks. Both use the same animated picture.
        m_emoticons.insert(QStringLiteral("/:xy"), qMakePair(QStringLiteral(":/images/Chat/Loading_image.gif"),
                                                            QStringLiteral("xy")));
        m_emoticons.insert(QStringLiteral("/:xyz"), qMakePair(QStringLiteral(":/images/Chat/Loading_image.gif"),
                                                             QStringLiteral("xyz")));
    }

    // The order follows the dependencies: the services come first, get their media module, and are
    // then used by the file server and by the view. The view is made last, when folder, tables and
    // server are ready for it.
    void init()
    {
        m_services.reset(new TestViewServices);
        m_services->media = &m_module;
        durations.clear();
        m_dir.reset(new QTemporaryDir);
        m_server = chatFileServer(Site, &m_services->transfers);
        QVERIFY(m_server);
        // A path left in Save_path by an earlier test would make a voice favourite look downloaded
        // already, and the attachment rows are dropped for the same reason of a clean start.
        QSqlQuery(UserDatabase::connection()).exec(QStringLiteral("DELETE FROM vel_Collection_Msg"));
        QSqlQuery(UserDatabase::connection()).exec(QStringLiteral("DELETE FROM vel_Msg_Attach"));
        m_view.reset(new LogTextBrowser(m_services->pictures, nullptr, m_services->context()));
        m_view->resize(500, 400);
        // The map is passed by pointer and is a member of the test object, so it is there for as
        // long as the view is.
        m_view->setEmoticonMap(&m_emoticons);
        m_view->setDownloadFolder(m_dir->path());
    }

    // The view goes first, which may leave cancelled transfers with the keeper. Their threads
    // still talk to the server, so the wait for zero adopted transfers has to come before the
    // server is destroyed. The open confirmation and the file handler are global and are reset for
    // the next test.
    void cleanup()
    {
        m_view.reset();
        QTRY_COMPARE(m_services->transfers.adoptedCount(), 0);
        m_server.reset();
        LogTextBrowser::setOpenConfirmation(nullptr);
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    }

    void documentStructure_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("shown");
        QTest::newRow("font is skipped") << "<Msg><Font size=\"9\"/><Text>hello</Text></Msg>" << "[hello]";
        // A later piece goes into the box of the piece before it, hence a[b] and not two boxes
        // side by side.
        QTest::newRow("boxes nest") << "<Msg><Text>a</Text><Text>b</Text></Msg>" << "[a[b]]";
        QTest::newRow("mention") << "<Msg><at>1234;Bob</at><Text>x</Text></Msg>" << "[@Bob[x]]";
        QTest::newRow("mention without id") << "<Msg><at>Bob Lee</at></Msg>" << "[@Bob Lee]";
        QTest::newRow("link") << "<Msg><Text>see ftp://x/a now</Text></Msg>" << "[see _ftp://x/a_ now]";
        QTest::newRow("link in capitals") << "<Msg><Text>FTP://X</Text></Msg>" << "[_FTP://X_]";
        QTest::newRow("www link") << "<Msg><Text>at www.abc.com/p?q=1 ok</Text></Msg>" << "[at _www.abc.com/p?q=1_ ok]";
        QTest::newRow("markup stays text")
            << "<Msg><Text>&lt;a href=\"x\"&gt;y&lt;/a&gt;</Text></Msg>" << "[<a href=\"x\">y</a>]";
        // Both known codes match at the same place. The shorter one is taken, and the remaining z
        // stays as text in front of the b.
        QTest::newRow("shorter code wins") << "<Msg><Text>a/:xyzb</Text></Msg>" << "[a<gif:/:xy>zb]";
        QTest::newRow("unknown code") << "<Msg><Text>a/:qb/:</Text></Msg>" << "[a/:qb/:]";
        // Here the next text gets a box of its own beside the notice, unlike after a text or a
        // file card.
        QTest::newRow("video notice ends its box")
            << "<Msg><File type=\"4\" name=\"v.mp4\">v.mp4;f</File><Text>x</Text></Msg>"
            << "[Received a video message, view it on your phone][x]";
        // A missing type counts as an ordinary file, the card of kind 1, while the type -1 further
        // down shows no card at all.
        QTest::newRow("file without type")
            << "<Msg><File name=\"a.txt\" size=\"3\" fshost=\"FileServer_Default\">a.txt;f</File></Msg>"
            << "{1:_Download_  _Download as_}";
        QTest::newRow("folder") << "<Msg><File name=\"d\" type=\"1\" fshost=\"h:1\">d;f</File></Msg>"
                                << "{2:_Download_  _Download as_}";
        QTest::newRow("unknown type") << "<Msg><File type=\"-1\" name=\"a\">a;f</File><Text>x</Text></Msg>"
                                      << "[x]";
        // The body is not well formed, so nothing of it is shown, not even the text before the
        // error.
        QTest::newRow("no xml") << "<Msg><Text>x</Msg>" << "";
        QTest::newRow("cut marker") << "<Msg><Text>a</Text><Cut pictures=\"3\"/></Msg>"
                                    << "[a[3 more pictures were not shown]]";
        QTest::newRow("refused") << "<Msg><Cut refused=\"1\"/></Msg>"
                                 << "[This message could not be shown.]";
    }

    void documentStructure()
    {
        QFETCH(QString, body);
        QFETCH(QString, shown);
        m_view->clean();
        m_view->appendCollectionMessage(Fav, body);
        QCOMPARE(describe(*m_view), shown);
        // The link's target is the address as written, set as data.
        if (shown.contains(QLatin1String("_ftp://x/a_")))
            QCOMPARE(hrefOf(*m_view, QStringLiteral("ftp://x/a")), QStringLiteral("ftp://x/a"));
    }

    // A favourite comes from the server: nesting deep enough to exhaust the
    // stack while read or freed shows nothing instead.
    void deeplyNestedBodyShowsNothing()
    {
        // 200000 open elements inside each other, about 1.4 million characters. A reader that
        // recursed once for each level would run out of stack.
        const int depth = 200000;
        const QString body = QStringLiteral("<Msg>") + QStringLiteral("<a>").repeated(depth)
            + QStringLiteral("</a>").repeated(depth) + QStringLiteral("</Msg>");
        m_view->clean();
        m_view->appendCollectionMessage(Fav, body);
        QCOMPARE(describe(*m_view), QString());
        QTextCursor cursor(m_view->document());
        // The other two ways into the view get the same body. There is nothing to compare after
        // them; the test passes if they return.
        m_view->insertMessage(cursor, QStringLiteral("M1"), QStringLiteral("u1"), body, ChatManager::Read);
        m_view->appendMessage(QStringLiteral("M2"), QStringLiteral("u1"), QDateTime::currentDateTime(),
                              QStringLiteral("Ann"), body, ChatManager::Read, false, 0);
    }

    // An opened secret message shows no more than any message: its first
    // characters, the first of its emoticons drawn, a line for the rest.
    void openedSignedMessageIsBounded()
    {
        const int codes = 100000;
        m_view->clean();
        QTextCursor cursor(m_view->document());
        m_view->insertMessage(cursor, QStringLiteral("M1"), QStringLiteral("u1"),
                              QStringLiteral("<Msg><Text>%1</Text></Msg>").arg(QStringLiteral("/:xy").repeated(codes)),
                              ChatManager::Signed);
        const QString text = m_view->document()->toPlainText();
        // 100000 known codes are sent, but the objects placed stop at the bound for one message.
        QCOMPARE(text.count(QChar::ObjectReplacementCharacter), int(GIFTextBrowser::EmoticonsPerMessage));
        // Placed and animated are separate bounds: an emoticon can be drawn without being one of
        // the moving ones.
        QVERIFY(m_view->moviePositions().size() <= GIFTextBrowser::AnimatedEmoticonsPerInsert);
        // The rest is counted in characters of the message, not in emoticons: each code is 4
        // characters, so 400000 less the bound are reported, written with the locale's digit
        // grouping.
        QVERIFY(text.contains(QStringLiteral("%1 more characters were not shown")
                                  .arg(QLocale().toString(4 * codes - GIFTextBrowser::CharsPerMessage))));
    }

    // A favourite's pieces nest inside the card before each, and a text's
    // links and codes share one paragraph: laid out after each piece, a few
    // hundred took seconds. Each change of the document is one layout pass.
    void manyPiecesAreLaidOutOnce_data()
    {
        QTest::addColumn<bool>("history");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("passes");
        const QString files =
            QStringLiteral("<File name=\"f.txt\" size=\"3\" type=\"0\">f.txt;F</File>").repeated(Pieces);
        // /:q is not a known code and stays as text, which lets the test count it. Each repetition
        // also brings a www link, so one paragraph has to take 300 of both.
        const QString codes = QStringLiteral("<Text>%1</Text>").arg(QStringLiteral("a/:q www.x.y ").repeated(Pieces));
        QTest::newRow("files of a favourite") << false << files << "Download as" << 1;
        QTest::newRow("codes of a favourite") << false << codes << "/:q" << 1;
        // A history message may take a few more changes than a favourite, for instance for its day
        // and header, but the number must not grow with the 300 repetitions.
        QTest::newRow("codes of a history message") << true << codes << "/:q" << 8;
    }

    void manyPiecesAreLaidOutOnce()
    {
        QFETCH(bool, history);
        QFETCH(QString, body);
        QFETCH(QString, shown);
        QFETCH(int, passes);
        body = QStringLiteral("<Msg>%1</Msg>").arg(body);
        m_view->clean();
        // Connected after clean(), so the change made by emptying the view is not counted.
        QSignalSpy changes(m_view->document(), &QTextDocument::contentsChange);
        if (history)
            m_view->appendMessage(QStringLiteral("M1"), QStringLiteral("u1"), QDateTime::currentDateTime(),
                                  QStringLiteral("Ann"), body, ChatManager::Read, false, 0);
        else
            m_view->appendCollectionMessage(Fav, body);
        QVERIFY2(changes.count() <= passes, qPrintable(QString::number(changes.count())));
        // Few layout passes would be easy to reach by dropping pieces; this makes sure that all
        // 300 are there.
        QCOMPARE(m_view->document()->toPlainText().count(shown), Pieces);
    }

    // Every piece nests in the box before it: twenty thousand pieces, a
    // few hundred KB, overflowed the stack while they were laid out.
    void longFavouriteShowsItsFirstPieces()
    {
        const int pieces = 20000;
        m_view->clean();
        m_view->appendCollectionMessage(Fav, QStringLiteral("<Msg>%1</Msg>")
                                                 .arg(QStringLiteral("<Text>a</Text>").repeated(pieces)));
        const QString shown = describe(*m_view);
        // One letter for each piece, so the count is the number of pieces that were kept.
        QCOMPARE(shown.count(QLatin1Char('a')), int(LogTextBrowser::MaxCollectionPieces));
        // Paints the widget once, so the nested boxes have to survive drawing as well as layout.
        m_view->grab();
    }

    // A body far past what a favourite shows is cut before a tree is built
    // of it, and shows as a body just past the bounds does: the first
    // pieces, the first characters and the ellipsis, markup kept as text.
    void hugeFavouriteShowsWhatFits_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("character");
        QTest::addColumn<int>("shown");
        // A thousand characters past the length from which a body is cut, so each row below takes
        // that path.
        const int huge = LogTextBrowser::CutAboveChars + 1000;
        // One piece is 14 characters long, so huge / 14 of them come within 13 characters of the
        // wanted length and stay above the cut.
        QTest::newRow("pieces") << QStringLiteral("<Text>a</Text>").repeated(huge / 14) << "a"
                                << int(LogTextBrowser::MaxCollectionPieces);
        QTest::newRow("text") << QStringLiteral("<Text>%1</Text>").arg(QString(huge, QLatin1Char('b'))) << "b"
                              << int(LogTextBrowser::MaxCollectionChars);
        // Each shown character takes four in the body. The bound must count shown characters, and
        // the cut must not leave half an entity.
        QTest::newRow("escaped markup") << QStringLiteral("<Text>%1</Text>").arg(QStringLiteral("&lt;").repeated(huge))
                                        << "<" << int(LogTextBrowser::MaxCollectionChars);
        QTest::newRow("text, then a file") << QStringLiteral("<Text>%1</Text><File name=\"f.txt\" size=\"3\" "
                                                             "type=\"0\">f.txt;F</File>")
                                                  .arg(QString(huge, QLatin1Char('c')))
                                           << "c" << int(LogTextBrowser::MaxCollectionChars);
        // Nothing past what is shown is read: a tree of the whole would fail.
        QTest::newRow("broken past the bound") << QStringLiteral("<Text>%1</Text><Text>&bad;</File>")
                                                      .arg(QString(huge, QLatin1Char('d')))
                                               << "d" << int(LogTextBrowser::MaxCollectionChars);
    }

    void hugeFavouriteShowsWhatFits()
    {
        QFETCH(QString, body);
        QFETCH(QString, character);
        QFETCH(int, shown);
        body = QStringLiteral("<Msg>%1</Msg>").arg(body);
        // Guards the rows themselves: a body below the limit would pass without testing the cut.
        QVERIFY(body.size() > LogTextBrowser::CutAboveChars);
        m_view->clean();
        m_view->appendCollectionMessage(Fav, body);
        const QString text = m_view->document()->toPlainText();
        QCOMPARE(text.count(character), shown);
        if (shown == LogTextBrowser::MaxCollectionChars)
            QVERIFY(text.contains(QChar(0x2026)));
        // Matters for the row with a file after its long text: the text has used up the bound, so
        // no card may follow.
        QVERIFY(!text.contains(QStringLiteral("f.txt")));
    }

    // Opening a favourite lays it out in the click's one turn: the characters
    // laid out and the emoticons placed stay within the favourite's bounds,
    // wherever in its pieces they lie, and an ordinary one shows whole.
    void favouriteWorkIsBounded_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("emoticons");
        QTest::addColumn<bool>("cut");
        const int codes = LogTextBrowser::MaxCollectionEmoticons;
        // Two emoticons: /:xy in the first text, and the /:xy at the start of /:xyz in the second.
        // The unknown /:q is text.
        QTest::newRow("ordinary") << "<Text>hi /:xy see www.a.bc /:q</Text><Text>/:xyz</Text>" << 2 << false;
        QTest::newRow("long text")
            << QStringLiteral("<Text>%1</Text>").arg(QString(2 * LogTextBrowser::MaxCollectionChars, QLatin1Char('e')))
            << 0 << true;
        QTest::newRow("codes in one text")
            << QStringLiteral("<Text>%1</Text>").arg(QStringLiteral("/:xy").repeated(2 * codes)) << codes << true;
        // A twentieth of the bound in each of 30 pieces, one and a half times the bound in total.
        // No single piece exceeds it, so the count has to run across pieces.
        QTest::newRow("codes across pieces")
            << QStringLiteral("<Text>%1</Text>").arg(QStringLiteral("/:xy").repeated(codes / 20)).repeated(30) << codes
            << true;
        // Exactly the bound is still shown whole; the ellipsis starts with one code more.
        QTest::newRow("codes to the bound")
            << QStringLiteral("<Text>%1</Text>").arg(QStringLiteral("/:xy").repeated(codes)) << codes << false;
        // More unknown codes than the bound allows, then a known one. It must still be drawn, so
        // unknown codes must not use up the count.
        QTest::newRow("unknown codes are text")
            << QStringLiteral("<Text>%1/:xy</Text>").arg(QStringLiteral("/:q").repeated(codes + 10)) << 1 << false;
    }

    void favouriteWorkIsBounded()
    {
        QFETCH(QString, body);
        QFETCH(int, emoticons);
        QFETCH(bool, cut);
        m_view->clean();
        QSignalSpy changes(m_view->document(), &QTextDocument::contentsChange);
        m_view->appendCollectionMessage(Fav, QStringLiteral("<Msg>%1</Msg>").arg(body));
        // The whole favourite arrives as one change of the document, which means one layout pass.
        QCOMPARE(changes.count(), 1);
        // characterCount() also counts paragraph ends, and the ellipsis comes on top, so a little
        // slack is allowed over the bound.
        QVERIFY(m_view->document()->characterCount() <= LogTextBrowser::MaxCollectionChars + 16);
        const QString text = m_view->document()->toPlainText();
        QCOMPARE(text.count(QChar::ObjectReplacementCharacter), emoticons);
        QCOMPARE(text.contains(QChar(0x2026)), cut);
    }

    // A link the viewer underlines opens when clicked, by the rule the chat
    // view follows too.
    void clickedLinksOpen_data() { LinkClicks::addRows(); }

    void clickedLinksOpen()
    {
        QFETCH(QString, text);
        QFETCH(QString, link);
        QFETCH(QString, opened);
        // Must exist before the click, or the link would go to the real desktop.
        LinkRecorder recorder;
        m_view->show();
        m_view->appendCollectionMessage(Fav, QStringLiteral("<Msg><Text>%1</Text></Msg>").arg(text.toHtmlEscaped()));
        // The click is aimed by the positions of the text, which are reliable once the window is
        // on screen.
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        QVERIFY(LinkClicks::clickText(m_view.get(), link));
        // An empty entry in the row means that the click must open nothing at all.
        QCOMPARE(recorder.opened, opened.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl(opened)});
    }

    void mentionKeepsTheFormatAfterIt()
    {
        m_view->appendCollectionMessage(Fav, QStringLiteral("<Msg><at>1;Bob</at></Msg>"));
        QTextCursor cursor(m_view->document());
        cursor.movePosition(QTextCursor::End);
        // The end of the document is the empty block behind the frame. One step back is the end of
        // the mention, and charFormat() then gives the format of its last letter, which is blue.
        cursor.movePosition(QTextCursor::PreviousCharacter);
        QCOMPARE(cursor.charFormat().foreground().color(), QColor(0, 0, 255));
        m_view->appendCollectionMessage(Fav, QStringLiteral("<Msg><at>1;Bob</at><Text>x</Text></Msg>"));
        // The first favourite is still in the view but has no x, so the search finds the text
        // after the second mention. It must not have taken over the blue.
        QTextCursor after = m_view->document()->find(QStringLiteral("x"));
        QVERIFY(!after.isNull());
        QVERIFY(after.charFormat().foreground().color() != QColor(0, 0, 255));
    }

    void pictures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("onDisk");
        QTest::addColumn<QSize>("shownSize");
        // The picture on disk is 400 by 100 and is shown at half of that, 200 by 50, keeping its
        // proportions.
        QTest::newRow("scaled to fit") << "p.png" << "p.png" << QSize(200, 50);
        QTest::newRow("missing") << "q.png" << "" << QSize(0, 0);
        // A name with folders in it is looked for in the download folder.
        QTest::newRow("base name only") << "../p.png" << "p.png" << QSize(200, 50);
    }

    void pictures()
    {
        QFETCH(QString, name);
        QFETCH(QString, onDisk);
        QFETCH(QSize, shownSize);
        if (!onDisk.isEmpty())
            writeFile(m_dir->filePath(onDisk), pngBytes(Qt::red, QSize(400, 100)));
        m_view->appendCollectionMessage(
            Fav, QStringLiteral("<Msg><File type=\"2\" name=\"%1\">x;f</File></Msg>").arg(name.toHtmlEscaped()));
        QCOMPARE(describe(*m_view), QStringLiteral("[<%1>]").arg(name));
        // Decoded on a worker.
        QTRY_COMPARE(m_view->pendingPictures(), 0);
        // The image is stored under the name as the body gives it, "../p.png" included, although
        // the file was looked up by its base name.
        const QImage shown =
            m_view->document()->resource(QTextDocument::ImageResource, QUrl(name)).value<QImage>();
        QVERIFY(!shown.isNull());
        if (shownSize.isEmpty()) {
            // A picture that is not on disk is replaced by this built-in image, so the reader sees
            // that something is missing.
            QCOMPARE(shown, QImage(QStringLiteral(":/images/Tool/delete.png")));
        } else {
            QCOMPARE(shown.pixelColor(0, 0), QColor(Qt::red));
            QTextCursor cursor = m_view->document()->find(QString(QChar::ObjectReplacementCharacter));
            // The size on the page comes from the format of the image object, not from the stored
            // picture.
            const QTextImageFormat format = cursor.charFormat().toImageFormat();
            QCOMPARE(QSize(qRound(format.width()), qRound(format.height())), shownSize);
        }
    }

    // A favourite's fshost is followed only to a file server the login
    // announced, by the rule of the chat view; any other host gets no
    // connection and the file comes from the login's own.
    void favouriteNamesItsFileServer_data() { MessageFileServers::addRows(); }

    void favouriteNamesItsFileServer()
    {
        QFETCH(QString, fshost);
        QFETCH(int, source);
        MessageFileServers servers(Site, m_services->login, m_server.get());
        QVERIFY(servers.ready());
        // The same id exists on both servers with different contents, so the bytes that arrive
        // tell which server was asked.
        const QString id = servers.addOnBoth(QStringLiteral("r.pdf"), "from the own", "from the announced");
        const QString body = QStringLiteral("<Msg><File name=\"r.pdf\" size=\"0\" fshost=\"%1\" type=\"0\">"
                                            "r.pdf;%2</File></Msg>")
                                 .arg(servers.fshost(fshost).toHtmlEscaped(), id);
        addFavourite(Fav, body);
        m_view->appendCollectionMessage(Fav, body);
        m_view->onOpenLink(QUrl(hrefOf(*m_view, QStringLiteral("Download"))));
        QTRY_COMPARE_WITH_TIMEOUT(m_view->runningTransfers(), 0, scaledMsecs(20000));
        QCOMPARE(readFile(m_dir->filePath(QStringLiteral("r.pdf"))),
                 QByteArray(source == MessageFileServers::Own ? "from the own" : "from the announced"));
        // The third server must not even see a connection attempt; comparing the file alone would
        // not show that.
        QVERIFY(!servers.stranger.hasPendingConnections());
    }

    // "Download" saves the sender's base name in the download folder,
    // taking the first free name beside files already there.
    void downloadIntoTheFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("saved");
        QTest::newRow("free") << "report.pdf" << QStringList() << "report.pdf";
        QTest::newRow("taken") << "report.pdf" << QStringList{"report.pdf"} << "report(1).pdf";
        QTest::newRow("taken twice") << "report.pdf" << QStringList{"report.pdf", "report(1).pdf"}
                                     << "report(2).pdf";
        QTest::newRow("no suffix") << "README" << QStringList{"README"} << "README(1)";
        QTest::newRow("climbing out") << "../x.txt" << QStringList() << "x.txt";
    }

    void downloadIntoTheFolder()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, existing);
        QFETCH(QString, saved);
        QDir(m_dir->path()).mkdir(QStringLiteral("in"));
        const QString folder = m_dir->filePath(QStringLiteral("in"));
        m_view->setDownloadFolder(folder);
        for (const QString &file : existing)
            writeFile(folder + QLatin1Char('/') + file, "theirs");
        const QByteArray data = sample(5000);
        const QString id = m_server->addFile(name, data);
        const QString body = fileBody(name, id, 0);
        addFavourite(Fav, body);
        m_view->appendCollectionMessage(Fav, body);
        QCOMPARE(describe(*m_view), QStringLiteral("{1:_Download_  _Download as_[after]}"));
        QSignalSpy received(&m_services->transfers, &ChatTransferKeeper::fileReceived);

        m_view->onOpenLink(QUrl(hrefOf(*m_view, QStringLiteral("Download"))));
        // Checked without waiting: the card turns to "Cancel" within the call that starts the
        // download, and the text nested in the card stays.
        QCOMPARE(describe(*m_view), QStringLiteral("{1:_Cancel_[after]}"));
        QTRY_COMPARE(m_view->runningTransfers(), 0);

        const QString path = folder + QLatin1Char('/') + saved;
        QCOMPARE(readFile(path), data);
        // Files that had the name before must keep their content; the download moved aside to a
        // free name.
        for (const QString &file : existing)
            QCOMPARE(readFile(folder + QLatin1Char('/') + file), QByteArray("theirs"));
        // Files directly in the parent folder would be names that climbed out of "in".
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList());
        QCOMPARE(describe(*m_view), QStringLiteral("{1:_Open_  _Open directory_[after]}"));
        // The finished card carries its state in the frame format: done, the path as status text,
        // and no progress left. The same path must be in the database and in the fourth argument
        // of fileReceived.
        const QTextFrameFormat card = m_view->frameOf(Fav)->frameFormat();
        QVERIFY(card.property(MsgDone).toBool());
        QCOMPARE(card.property(MsgStatusText).toString(), path);
        QVERIFY(!card.hasProperty(MsgProgress));
        QCOMPARE(savedPath(Fav), path);
        QCOMPARE(received.size(), 1);
        QCOMPARE(received.at(0).at(3).toString(), path);
    }

    void downloadEndsWithoutFile_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("status");
        QTest::newRow("refused") << false << "Error code = 404";
        QTest::newRow("cancelled") << true << "";
    }

    void downloadEndsWithoutFile()
    {
        QFETCH(bool, cancel);
        QFETCH(QString, status);
        // Two million bytes with 20 ms between blocks keep the transfer going long enough for
        // "Cancel" to find it running.
        const QString id = m_server->addFile(QStringLiteral("big.bin"), sample(2000000));
        FileServer::Knobs knobs;
        knobs.blockDelayMsecs = 20;
        if (!cancel)
            knobs.refuseDownloadCode = 404;
        m_server->setKnobs(knobs);
        const QString body = fileBody(QStringLiteral("big.bin"), id, 0);
        addFavourite(Fav, body);
        m_view->appendCollectionMessage(Fav, body);
        m_view->onOpenLink(QUrl(hrefOf(*m_view, QStringLiteral("Download"))));
        // Sent right after the start, with the href of the card that has already changed to
        // "Cancel".
        if (cancel)
            m_view->onOpenLink(QUrl(hrefOf(*m_view, QStringLiteral("Cancel"))));
        QTRY_COMPARE_WITH_TIMEOUT(m_view->runningTransfers(), 0, scaledMsecs(20000));
        QCOMPARE(describe(*m_view), QStringLiteral("{1:_Download_  _Download as_[after]}"));
        const QTextFrameFormat card = m_view->frameOf(Fav)->frameFormat();
        // A refusal leaves the server's code in the status, while a cancel by the user leaves it
        // empty. In both cases the card offers the download again.
        QCOMPARE(card.property(MsgStatusText).toString(), status);
        QVERIFY(!card.property(MsgDone).toBool());
        QVERIFY(!card.hasProperty(MsgProgress));
        // No partial file may stay behind, and the database must not point to one.
        QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("big.bin"))));
        QCOMPARE(savedPath(Fav), QString());
        // The rebuilt link downloads the same file again.
        knobs.refuseDownloadCode = 0;
        knobs.blockDelayMsecs = 0;
        m_server->setKnobs(knobs);
        m_view->onOpenLink(QUrl(hrefOf(*m_view, QStringLiteral("Download"))));
        QTRY_COMPARE_WITH_TIMEOUT(m_view->runningTransfers(), 0, scaledMsecs(20000));
        QCOMPARE(readFile(m_dir->filePath(QStringLiteral("big.bin"))).size(), 2000000);
    }

    // Shown again while its download runs, a favourite's card is that
    // download's: "Cancel", and the result lands on it.
    void showingAgainDuringTheDownload()
    {
        const QString id = m_server->addFile(QStringLiteral("big.bin"), sample(1000000));
        FileServer::Knobs knobs;
        knobs.blockDelayMsecs = 10;
        m_server->setKnobs(knobs);
        const QString body = fileBody(QStringLiteral("big.bin"), id, 0);
        addFavourite(Fav, body);
        m_view->appendCollectionMessage(Fav, body);
        m_view->onOpenLink(QUrl(hrefOf(*m_view, QStringLiteral("Download"))));
        // The view is emptied twice and shows another favourite in between, so the card that
        // started the download is gone when its favourite is shown again.
        m_view->clean();
        m_view->appendCollectionMessage(QStringLiteral("other"), QStringLiteral("<Msg><Text>x</Text></Msg>"));
        m_view->clean();
        m_view->appendCollectionMessage(Fav, body);
        QCOMPARE(describe(*m_view), QStringLiteral("{1:_Cancel_[after]}"));
        // The new card is tied to the running transfer: it has progress already, and the count
        // below stays 1 because no second download was started.
        QVERIFY(m_view->frameOf(Fav)->frameFormat().hasProperty(MsgProgress));
        QCOMPARE(m_view->runningTransfers(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(m_view->runningTransfers(), 0, scaledMsecs(20000));
        QCOMPARE(describe(*m_view), QStringLiteral("{1:_Open_  _Open directory_[after]}"));
    }

    void destroyedDuringTheDownload()
    {
        const QString id = m_server->addFile(QStringLiteral("big.bin"), sample(2000000));
        FileServer::Knobs knobs;
        knobs.blockDelayMsecs = 20;
        m_server->setKnobs(knobs);
        const QString body = fileBody(QStringLiteral("big.bin"), id, 0);
        m_view->appendCollectionMessage(Fav, body);
        m_view->onOpenLink(QUrl(hrefOf(*m_view, QStringLiteral("Download"))));
        // The transfer is a child of the view while the view lives. The QPointer turns null when
        // the object is deleted, which is how its end is observed below.
        QPointer<FileSocketForChat> transfer = m_view->findChild<FileSocketForChat *>();
        QVERIFY(transfer);
        // Destroying the view has to cancel the transfer and give it away, since deleting a thread
        // object while its thread runs would bring the program down.
        m_view.reset();
        // Nothing deleted it under its running thread: the keeper holds it
        // until the thread is over, unless the thread already saw the cancel
        // and ended (then it goes at the next turn). Both orders are right.
        QVERIFY(transfer);
        QVERIFY(transfer->cancelRequested);
        QVERIFY(transfer->parent() == &m_services->transfers || transfer->isFinished());
        QVERIFY(m_services->transfers.adoptedCount() <= 1);
        QTRY_VERIFY_WITH_TIMEOUT(!transfer, scaledMsecs(20000));
        QCOMPARE(m_services->transfers.adoptedCount(), 0);
        // The cancelled download must remove what it had written.
        QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("big.bin"))));
    }

    // So is a voice clip the viewer fetches for itself.
    void destroyedDuringTheClipDownload()
    {
        const QString id = m_server->addFile(QStringLiteral("big.wav"), sample(2000000));
        FileServer::Knobs knobs;
        knobs.blockDelayMsecs = 20;
        m_server->setKnobs(knobs);
        // The file type in the body is the same number as the card kind, so KindVoice makes it a
        // voice clip, which the view fetches without a click.
        const QString body = fileBody(QStringLiteral("big.wav"), id, KindVoice);
        addFavourite(Fav, body);
        m_view->appendCollectionMessage(Fav, body);
        m_view.reset();
        QCOMPARE(m_services->transfers.adoptedCount(), 1);
        // Looks at the keeper's direct children, so finding the download proves that the keeper
        // has become its parent.
        QPointer<FileSocketThreadForDownload> download =
            m_services->transfers.findChild<FileSocketThreadForDownload *>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(download);
        QVERIFY(download->cancelRequested);
        QTRY_VERIFY_WITH_TIMEOUT(!download, scaledMsecs(20000));
        QCOMPARE(m_services->transfers.adoptedCount(), 0);
    }

    void openingAFileThatMayRunAsksFirst_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("asked");
        QTest::newRow("text") << "notes.txt" << false;
        QTest::newRow("script") << "run.sh" << true;
    }

    void openingAFileThatMayRunAsksFirst()
    {
        QFETCH(QString, name);
        QFETCH(bool, asked);
        // Static, so that the lambda can count without capturing anything. The value would survive
        // from row to row, hence the reset on the next line.
        static int questions;
        questions = 0;
        LogTextBrowser::setOpenConfirmation([](QWidget *, const QString &) {
            ++questions;
            // The answer stands for a user who declines. A row that asks must therefore open
            // nothing, while a row that does not ask opens the path.
            return LogTextBrowser::OpenNothing;
        });
        Opener opener;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &opener, "open");
        const QString path = m_dir->filePath(name);
        writeFile(path, "echo hi\n");
        struct_DownInfo info;
        info.msgId = Fav;
        info.fileName = name;
        // Puts up a finished card for a file already on disk, without any transfer, so that it
        // offers "Open".
        m_view->addCancelDownload(info, path, true, false);
        m_view->onOpenLink(QUrl(hrefOf(*m_view, QStringLiteral("Open"))));
        QCOMPARE(questions, asked ? 1 : 0);
        QCOMPARE(opener.opened, asked ? QStringList() : QStringList{path});
    }

    // A voice favourite's clip comes once: showing it again while it is on
    // the way starts nothing, and the path stored after it is used later.
    void voiceDownloadedOnce()
    {
        // The player reports 0 first and the real length after it, so the view must not settle on
        // the first report.
        durations.insert(QStringLiteral("clip.wav"), {0, 2600});
        const QByteArray clip = silentWav(2600);
        const QString id = m_server->addFile(QStringLiteral("clip.wav"), clip);
        FileServer::Knobs knobs;
        knobs.blockDelayMsecs = 50;
        m_server->setKnobs(knobs);
        const QString body = fileBody(QStringLiteral("clip.wav"), id, KindVoice);
        addFavourite(Fav, body);
        // Counts what the server has delivered over the whole test, three showings included.
        QSignalSpy downloads(m_server.get(), &FileServer::downloaded);
        m_view->appendCollectionMessage(Fav, body);
        m_view->clean();
        m_view->appendCollectionMessage(Fav, body);
        // The favourite was shown twice while the clip was on its way, and a single download
        // serves both.
        QCOMPARE(m_view->runningClipDownloads(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(m_view->runningClipDownloads(), 0, scaledMsecs(20000));
        const QString path = m_dir->filePath(QStringLiteral("clip.wav"));
        QCOMPARE(savedPath(Fav), path);
        QCOMPARE(readFile(path), clip);
        QCOMPARE(describe(*m_view), QStringLiteral("{3:}"));
        // A first length of 0 is not the clip's.
        QTRY_COMPARE(m_view->frameOf(Fav)->frameFormat().property(MsgCardSize).toInt(), 2);

        m_view->clean();
        m_view->appendCollectionMessage(Fav, body);
        QCOMPARE(describe(*m_view), QStringLiteral("{3:}"));
        // The stored path and the file on disk are enough now, so the third showing asks the
        // server for nothing.
        QCOMPARE(m_view->runningClipDownloads(), 0);
        QCOMPARE(m_view->frameOf(Fav)->frameFormat().property(MsgStatusText).toString(), path);
        QCOMPARE(downloads.size(), 1);
    }

    // A clip that arrives after the viewer moved on is stored for its own
    // favourite and shown nowhere else.
    void lateClipFillsOnlyItsFavourite()
    {
        const QString id = m_server->addFile(QStringLiteral("clip.wav"), silentWav(800));
        FileServer::Knobs knobs;
        knobs.blockDelayMsecs = 50;
        m_server->setKnobs(knobs);
        const QString body = fileBody(QStringLiteral("clip.wav"), id, KindVoice);
        addFavourite(Fav, body);
        addFavourite(QStringLiteral("other"), QStringLiteral("<Msg><Text>b</Text></Msg>"));
        m_view->appendCollectionMessage(Fav, body);
        m_view->clean();
        // The view shows another favourite by the time the clip arrives, so there is no card for
        // the clip to fill.
        m_view->appendCollectionMessage(QStringLiteral("other"), QStringLiteral("<Msg><Text>b</Text></Msg>"));
        QTRY_COMPARE_WITH_TIMEOUT(m_view->runningClipDownloads(), 0, scaledMsecs(20000));
        QCOMPARE(describe(*m_view), QStringLiteral("[b]"));
        // The download keeps the id of the favourite it was started for, and the path goes to that
        // row. The row of the favourite on show stays without one.
        QCOMPARE(savedPath(Fav), m_dir->filePath(QStringLiteral("clip.wav")));
        QCOMPARE(savedPath(QStringLiteral("other")), QString());
    }

    // A favourite's clip is fetched only as large as a recording can be: a
    // file server that announces more gets no further, and nothing is kept.
    void clipLargerThanARecordingIsNotKept()
    {
        const QString id = m_server->addFile(QStringLiteral("big.wav"), silentWav(800));
        FileServer::Knobs knobs;
        // The real clip is short; just the announced size is one byte over the bound. The view
        // must therefore give up on the announcement and not on the bytes received.
        knobs.announcedSize = QString::number(FieldBounds::VoiceClipBytes + 1);
        m_server->setKnobs(knobs);
        const QString body = fileBody(QStringLiteral("big.wav"), id, KindVoice);
        addFavourite(Fav, body);
        QSignalSpy downloads(m_server.get(), &FileServer::downloaded);
        m_view->appendCollectionMessage(Fav, body);
        QTRY_COMPARE_WITH_TIMEOUT(m_view->runningClipDownloads(), 0, scaledMsecs(20000));
        QCOMPARE(downloads.size(), 0);
        QCOMPARE(savedPath(Fav), QString());
        QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("big.wav"))));
    }

    void clickPlaysAndStopsAClip()
    {
        const QString path = m_dir->filePath(QStringLiteral("c.wav"));
        writeFile(path, silentWav(500));
        m_view->show();
        // Takes a clip that is already on disk, so neither the server nor the database has a part
        // in this test.
        m_view->addCollectionVoice(Fav, path);
        QTextFrame *card = m_view->frameOf(Fav);
        QTextCursor inside(card);
        const QPoint at = m_view->cursorRect(inside).center();
        // Two clicks on the same point: the first starts the clip and the second stops it.
        // Progress on the card and the number of playing clips must change together.
        for (bool playing : {true, false}) {
            QTest::mouseClick(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            QCOMPARE(card->frameFormat().hasProperty(MsgProgress), playing);
            QCOMPARE(m_view->playingCount(), playing ? 1 : 0);
        }
    }

    void contextMenu_data()
    {
        QTest::addColumn<bool>("selection");
        QTest::addColumn<bool>("onEmoticon");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("text") << false << false << QStringList{"Copy", "Select All"};
        QTest::newRow("emoticon") << false << true << QStringList{"Add to face list"};
        // A selection takes precedence: the menu is the one for text even when the click is on the
        // emoticon.
        QTest::newRow("selection on emoticon") << true << true << QStringList{"Copy", "Select All"};
    }

    void contextMenu()
    {
        QFETCH(bool, selection);
        QFETCH(bool, onEmoticon);
        QFETCH(QStringList, entries);
        m_view->show();
        m_view->appendCollectionMessage(Fav, QStringLiteral("<Msg><Text>hello /:xy there</Text></Msg>"));
        if (selection)
            m_view->selectAll();
        // An emoticon is one object replacement character in the document, so it can be searched
        // for like a word.
        const QTextCursor found = m_view->document()->find(onEmoticon ? QStringLiteral("\xFFFC")
                                                                      : QStringLiteral("there"));
        QVERIFY(!found.isNull());
        QTextCursor at(m_view->document());
        at.setPosition(found.selectionStart());
        const QPoint point = characterPoint(*m_view, at.position());
        // The caller owns the menu, and it is never shown, just read.
        std::unique_ptr<QMenu> menu(m_view->createContextMenu(point));
        QStringList shown;
        for (QAction *action : menu->actions()) {
            if (!action->isSeparator())
                shown << action->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
        }
        QCOMPARE(shown, entries);
    }

    // The full local path shows over a downloaded file card's status row only.
    void statusRowTooltip_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::addColumn<bool>("done");
        QTest::addColumn<QPoint>("offset");
        QTest::addColumn<bool>("shown");
        // The offsets are measured from the card's top left corner. Moving the point 15 up or 20
        // to the left of the hit at (60, 35) leaves the status row.
        QTest::newRow("downloaded file") << false << true << QPoint(60, 35) << true;
        QTest::newRow("above the row") << false << true << QPoint(60, 20) << false;
        QTest::newRow("left of the row") << false << true << QPoint(40, 35) << false;
        QTest::newRow("folder") << true << true << QPoint(60, 35) << false;
        QTest::newRow("not downloaded") << false << false << QPoint(60, 35) << false;
    }

    void statusRowTooltip()
    {
        QFETCH(bool, folder);
        QFETCH(bool, done);
        QFETCH(QPoint, offset);
        QFETCH(bool, shown);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        struct_DownInfo info;
        info.msgId = Fav;
        info.fileName = QStringLiteral("report.pdf");
        info.isFolder = folder;
        const QString path = m_dir->filePath(QStringLiteral("report.pdf"));
        m_view->addCancelDownload(info, done ? path : QString(), done, false);
        QTextFrame *card = m_view->document()->rootFrame()->childFrames().value(0);
        QVERIFY(card);
        // The rectangle is in document coordinates and is used as a viewport point. The two agree
        // here because the view is not scrolled.
        const QRectF r = m_view->documentLayout()->frameBoundingRect(card);
        const QPoint at = r.topLeft().toPoint() + offset;
        QToolTip::hideText();
        QHelpEvent help(QEvent::ToolTip, at, m_view->viewport()->mapToGlobal(at));
        // Delivered synchronously, so the tooltip can be read right after it. Waiting for a real
        // hover would make the test slow and uncertain.
        QApplication::sendEvent(m_view->viewport(), &help);
        QCOMPARE(QToolTip::text(), shown ? path : QString());
    }

    // A still picture opens in the picture viewer; an animated emoticon
    // selects like text.
    void doubleClickOpensAPicture_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("opens");
        QTest::newRow("picture") << "<Msg><File type=\"2\" name=\"p.png\">p;f</File></Msg>" << true;
        QTest::newRow("emoticon") << "<Msg><Text>/:xy</Text></Msg>" << false;
    }

    void doubleClickOpensAPicture()
    {
        QFETCH(QString, body);
        QFETCH(bool, opens);
        writeFile(m_dir->filePath(QStringLiteral("p.png")), pngBytes(Qt::green, QSize(120, 90)));
        // The viewer is one shared instance. Without it at the start, a viewer found after the
        // double click can have been opened by that click alone.
        ImagePreviewWidget::destoryInstance();
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        m_view->appendCollectionMessage(Fav, body);
        // The picture has to be decoded before the click, because its final size decides where the
        // middle of it lies.
        QTRY_COMPARE(m_view->pendingPictures(), 0);
        const QTextCursor object = m_view->document()->find(QString(QChar::ObjectReplacementCharacter));
        QVERIFY(!object.isNull());
        QTest::mouseDClick(m_view->viewport(), Qt::LeftButton, Qt::NoModifier,
                           characterPoint(*m_view, object.selectionStart()));
        ImagePreviewWidget *viewer = ImagePreviewWidget::current();
        // The emoticon is an object in the text as well, but must not open the viewer.
        QCOMPARE(viewer != nullptr, opens);
        if (viewer) {
            QCOMPARE(viewer->name(), QStringLiteral("p.png"));
            QCOMPARE(viewer->picture().pixelColor(5, 5), QColor(Qt::green));
        }
        ImagePreviewWidget::destoryInstance();
    }

    // The viewer with a favourite of each kind, for the eye.
    void screenshot()
    {
        writeFile(m_dir->filePath(QStringLiteral("p.png")), pngBytes(QColor(70, 130, 180), QSize(300, 160)));
        const QString clip = m_dir->filePath(QStringLiteral("c.wav"));
        writeFile(clip, silentWav(3000));
        durations.insert(QStringLiteral("c.wav"), {3000});
        m_view->resize(420, 560);
        m_view->show();
        m_view->addCollectionVoice(QStringLiteral("voice"), clip);
        m_view->appendCollectionMessage(
            QStringLiteral("file"),
            QStringLiteral("<Msg><File name=\"quarterly report.pdf\" size=\"52311\" "
                           "fshost=\"FileServer_Default\">q;f</File></Msg>"));
        m_view->appendCollectionMessage(QStringLiteral("picture"),
                                        QStringLiteral("<Msg><File type=\"2\" name=\"p.png\">p;f</File></Msg>"));
        m_view->appendCollectionMessage(
            QStringLiteral("text"),
            QStringLiteral("<Msg><at>7;Anna</at><Text> see www.example.com/plan /:xy today</Text></Msg>"));
        // The voice card is measured a moment later. Waiting for its 3 seconds keeps the image
        // from showing a clip without a length.
        QTRY_COMPARE(m_view->frameOf(QStringLiteral("voice"))->frameFormat().property(MsgCardSize).toInt(), 3);
        // Written beside the directory of the test program, in a folder made when it is missing.
        // An earlier image of that name is overwritten.
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
        QDir().mkpath(folder);
        QVERIFY(m_view->grab().save(folder + QStringLiteral("/favourites_viewer.png")));
    }

    // Whole messages as a chat history shows them.
    void historyMessages_data()
    {
        QTest::addColumn<QString>("msgId");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("own");
        QTest::addColumn<int>("flags");
        QTest::addColumn<QString>("shown");
        const QString day = QStringLiteral("[2026-03-04]");
        QTest::newRow("no id is a tip") << "" << "plain words" << false << 0 << "[plain words]";
        QTest::newRow("text under a header")
            << "m1" << "<Msg><at>7;Bob</at><Text> hi</Text></Msg>" << false << 0 << day + "[Anna 12:00:00@Bob hi]";
        QTest::newRow("mention without id") << "m1" << "<Msg><at>Bob</at></Msg>" << true << 0
                                            << day + "[Anna 12:00:00@Bob]";
        // With this flag a message from somebody else shows a notice in place of its text. The
        // next row has the same flag on the user's own message, which stays readable.
        QTest::newRow("must sign") << "m1" << "<Msg><Text>secret</Text></Msg>" << false << 0x20000
                                   << day + "[Anna 12:00:00You have a new secret message, click to view]";
        QTest::newRow("own must-sign shows") << "m1" << "<Msg><Text>secret</Text></Msg>" << true << 0x20000
                                             << day + "[Anna 12:00:00secret]";
        // The file card stands alone: neither a day box nor a header comes before it, in contrast
        // to the text rows.
        QTest::newRow("received file has no header")
            << "m1" << "<Msg><File name=\"a.txt\" fshost=\"h:1\">a.txt;f</File></Msg>" << false << 0
            << "{1:_Download_  _Download as_}";
        // After the voice piece the text b is missing, as a received voice message stops the
        // reading of the body. In the next row the user's own message goes on to its text, in a
        // box with a header of its own.
        QTest::newRow("received voice ends the walk")
            << "m1" << "<Msg><Text>a</Text><File name=\"v.wav\" type=\"3\">v.wav;f</File><Text>b</Text></Msg>"
            << false << 0 << day + "[Anna 12:00:00a][Anna 12:00:00Voice failed download v.wav]";
        QTest::newRow("own voice goes on")
            << "m1" << "<Msg><File name=\"v.wav\" type=\"3\">v.wav;f</File><Text>b</Text></Msg>" << true << 0
            << day + "[Anna 12:00:00Voice failed download v.wav][Anna 12:00:00b]";
        // The card of kind 5 holds an image named after the message id, not after the icon's
        // address.
        QTest::newRow("link card") << "m1"
                                   << "<Msg><app><icon>file:///etc/x.png</icon><title>T</title><desc>D</desc>"
                                      "<url>http://a.b/</url></app></Msg>"
                                   << false << 0 << day + "[Anna 12:00:00{5:<m1>}]";
        QTest::newRow("no xml") << "m1" << "<Msg>" << false << 0 << "";
        // What the cut left out, after what it kept.
        QTest::newRow("cut marker") << "m1"
                                    << "<Msg><Text>a</Text><Cut chars=\"12\" pictures=\"2\"/></Msg>" << false << 0
                                    << day + "[Anna 12:00:00a12 more characters were not shown"
                                           + QChar(QChar::LineSeparator) + "2 more pictures were not shown]";
        QTest::newRow("refused") << "m1"
                                 << "<Msg><Cut refused=\"1\"/></Msg>" << false << 0
                                 << day + "[Anna 12:00:00This message could not be shown.]";
        const QString offer = QStringLiteral("<File name=\"a.txt\" fshost=\"h:1\">a.txt;f</File>");
        // Ten of the twelve offers become cards. The 2 left over and the 3 that the cut marker
        // already counted are added up in one line, 5.
        QTest::newRow("twelve offers") << "m1"
                                       << "<Msg>" + offer.repeated(12) + "<Cut files=\"3\"/></Msg>" << false << 0
                                       << QStringLiteral("{1:_Download_  _Download as_}").repeated(10) + day
                                              + "[Anna 12:00:005 more files were offered]";
    }

    void historyMessages()
    {
        QFETCH(QString, msgId);
        QFETCH(QString, body);
        QFETCH(bool, own);
        QFETCH(int, flags);
        QFETCH(QString, shown);
        m_view->appendMessage(msgId, QStringLiteral("peer"), QDateTime(QDate(2026, 3, 4), QTime(12, 0)),
                              QStringLiteral("Anna"), body, ChatManager::Unread, own, flags);
        QCOMPARE(describe(*m_view), shown);
    }

    void dayDividers()
    {
        const QDateTime noon(QDate(2026, 3, 4), QTime(12, 0));
        // The second message is an hour later on the same day and gets no divider of its own. The
        // third is a day later and gets one, though it has the same time of day as the first.
        for (const QDateTime &time : {noon, noon.addSecs(3600), noon.addDays(1)})
            m_view->appendMessage(QStringLiteral("m"), QStringLiteral("p"), time, QStringLiteral("A"),
                                  QStringLiteral("<Msg><Text>x</Text></Msg>"), ChatManager::Read, false, 0);
        QCOMPARE(describe(*m_view),
                 QStringLiteral("[2026-03-04][A 12:00:00x][A 13:00:00x][2026-03-05][A 12:00:00x]"));
    }

    // A shown message takes its later states until it is read.
    void stateUpdates()
    {
        const QDateTime noon(QDate(2026, 3, 4), QTime(12, 0));
        m_view->appendMessage(QStringLiteral("m"), QStringLiteral("p"), noon, QStringLiteral("A"),
                              QStringLiteral("<Msg><Text>x</Text></Msg>"), ChatManager::Sending, true, 0);
        // The frame is kept in a variable because frameOf() stops finding the message once it is
        // read.
        QTextFrame *frame = m_view->frameOf(QStringLiteral("m"));
        QVERIFY(frame);
        m_view->setSendFiled(QStringLiteral("m"));
        QCOMPARE(frame->frameFormat().property(LogTextBrowser::LogState).toInt(), int(ChatManager::Failed));
        m_view->setMsgReaded(QStringLiteral("m"));
        QCOMPARE(frame->frameFormat().property(LogTextBrowser::LogState).toInt(), int(ChatManager::Read));
        // Reading ends the tracking of the message. That is why the failure reported next finds no
        // frame and the state stays Read.
        QVERIFY(!m_view->frameOf(QStringLiteral("m")));
        m_view->setSendFiled(QStringLiteral("m"));
        QCOMPARE(frame->frameFormat().property(LogTextBrowser::LogState).toInt(), int(ChatManager::Read));
    }

    // Link-card icons come from the company's web server only: its scheme,
    // host and port.
    void iconFetches_data()
    {
        QTest::addColumn<QString>("icon");
        QTest::addColumn<bool>("fetched");
        QTest::newRow("http") << "http://127.0.0.1/i.png" << true;
        // Host and path match the row above, and the scheme alone is enough for a refusal. The
        // next row does the same for the port.
        QTest::newRow("https") << "https://127.0.0.1/i.png" << false;
        QTest::newRow("another port") << "http://127.0.0.1:1/i.png" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("ftp") << "ftp://127.0.0.1/i.png" << false;
    }

    void iconFetches()
    {
        QFETCH(QString, icon);
        QFETCH(bool, fetched);
        // A local that the view keeps using, so the view has to be destroyed before this function
        // returns. The reset at the end sees to that; cleanup() would come too late.
        CountingNetwork network;
        m_view->setNetworkAccessManager(&network);
        m_view->appendMessage(QStringLiteral("m"), QStringLiteral("p"), QDateTime::currentDateTime(),
                              QStringLiteral("A"),
                              QStringLiteral("<Msg><app><icon>%1</icon><title>T</title><url>http://a.b/</url>"
                                             "</app></Msg>")
                                  .arg(icon),
                              ChatManager::Read, false, 0);
        // Compares the addresses asked for and not just their number, and does so at once, since
        // the request is made while the message is appended.
        QCOMPARE(network.requested, fetched ? QStringList{icon} : QStringList());
        m_view.reset();
    }

private:
    FakeModule m_module;
    EmoticonMap m_emoticons;
    // Members are destroyed in the reverse of their order here, so the view goes before the
    // server, the server before the services and these before the folder. Keep that order when
    // adding one, as each uses those declared above it.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestViewServices> m_services;
    std::unique_ptr<FileServer> m_server;
    std::unique_ptr<LogTextBrowser> m_view;
};

QTEST_MAIN(TestLogTextBrowser)
#include "tst_logtextbrowser.moc"
