// The animated-emoticon browser: movie positions through edits, spinners,
// scaled pictures, the edit menu and the undo rule of read-only views.
#include "Data/picturedecodeservice.h"
#include "Data/picturedecoder.h"
#include "Text/giftextbrowser.h"
#include "Text/messageframeproperty.h"
#include "Text/movieregistry.h"
#include "Text/picturescheduler.h"
#include "Text/styledocumentlayout.h"
#include "Text/styletextbrowser.h"
#include "support/decodework.h"
#include "support/hugepicture.h"
#include "support/menuentries.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QMovie>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

namespace {

// Both files are compiled-in resources. Inserted with insertGif they play as a QMovie in this
// process, whereas files handed over as pictures go through the decode service.
const QString emoticonFile = QStringLiteral(":/images/Chat/1.png");
const QString spinnerFile = QStringLiteral(":/images/Chat/Loading_image.gif");

// An editable view with the object handler registered, which most tests need before they insert
// anything. Making it editable also turns undo on, as the undo test relies on.
struct Browser : GIFTextBrowser
{
    explicit Browser(PictureDecodeService &pictures)
        : GIFTextBrowser(pictures)
    {
        setReadOnly(false);
        setupTextObject();
    }
    using GIFTextBrowser::createMimeDataFromSelection;
};

// Takes the index of the object's character. A cursor reports the format of the character before
// it, hence the +1: an object at index 2 is read with the cursor at 3. The registry turns the
// stored value into a movie only while that movie lives, and gives null afterwards.
QMovie *movieAt(QTextDocument *doc, int position)
{
    QTextCursor cursor(doc);
    cursor.setPosition(position + 1);
    return MovieRegistry::liveMovie(cursor.charFormat().property(QTextFormat::UserProperty));
}

} // namespace

// Each test builds its own browser and edits its document through cursors, then compares three
// records that must agree: the character's format, the browser's map of movie positions and the
// registry or scheduler that knows which movies and players are alive. Local GIFs are tracked as
// movies; spinners share one movie in the scheduler; pictures from files arrive later from the
// decode service, so those tests wait on the event loop.
class TestGifTextBrowser : public QObject
{
    Q_OBJECT

private slots:
    void insertsTrackedGifObjects();
    void keepsPositionsThroughEdits();
    void deletingTheCharacterDeletesTheMovie();
    void undoNeverReachesADeletedMovie();
    void spinnersAreReplacedByPictures();
    void oneSpinnerForAFlood();
    void documentPicturesDecodeOnAWorker();
    void scaledSizes_data();
    void scaledSizes();
    void insertsScaledPictures();
    void frameTicksRepaintOnlyTheirRectangle();
    void outsideMoviesPlayFromFrames();
    void aPageOfPicturesAllShow();
    void editMenu_data();
    void editMenu();
    void clearGifEmptiesEverything();

private:
    // One service for all the tests. As a member it outlives the browsers, which are locals of the
    // test methods and hold a reference to it.
    PictureDecodeService m_pictures;
};

void TestGifTextBrowser::insertsTrackedGifObjects()
{
    Browser browser(m_pictures);
    QTextCursor cursor = browser.textCursor();
    cursor.insertText(QStringLiteral("ab"));
    QMovie *movie = browser.insertGif(cursor, QStringLiteral("/:wx"), emoticonFile);
    QVERIFY(movie);
    // The browser owns the movie.
    QCOMPARE(movie->parent(), &browser);
    QCOMPARE(movie->cacheMode(), QMovie::CacheNone);
    // The object takes the index right after "ab", which is 2, and insertGif leaves the cursor
    // behind it. The next object therefore lands at 3.
    QCOMPARE(browser.moviePositions().value(movie), 2);

    QTextCursor at(browser.document());
    at.setPosition(3);
    const QTextImageFormat format = at.charFormat().toImageFormat();
    QCOMPARE(format.objectType(), int(GifObjectType));
    QCOMPARE(format.name(), QStringLiteral("/:wx"));
    QCOMPARE(format.property(QTextFormat::ImageWidth).toInt(), 24);
    QCOMPARE(format.property(QTextFormat::ImageHeight).toInt(), 24);
    QCOMPARE(format.verticalAlignment(), QTextCharFormat::AlignBaseline);
    QCOMPARE(movieAt(browser.document(), 2), movie);

    // An unreadable file still gives a tracked object of no size.
    QMovie *broken = browser.insertGif(cursor, QStringLiteral("x"), QStringLiteral("/nonexistent.gif"));
    QCOMPARE(browser.moviePositions().value(broken), 3);
    at.setPosition(4);
    // The width is set to zero rather than the insertion refused, so the caller still gets a movie
    // and a character that stands for the emoticon's text.
    QCOMPARE(at.charFormat().property(QTextFormat::ImageWidth).toInt(), 0);
}

void TestGifTextBrowser::keepsPositionsThroughEdits()
{
    Browser browser(m_pictures);
    QTextCursor cursor = browser.textCursor();
    cursor.insertText(QStringLiteral("hello "));
    QMovie *first = browser.insertGif(cursor, QStringLiteral("/:a"), emoticonFile);
    cursor.insertText(QStringLiteral(" middle "));
    QMovie *second = browser.insertGif(cursor, QStringLiteral("/:b"), emoticonFile);
    cursor.insertText(QStringLiteral(" end"));
    // "hello " fills 0 to 5, so the first object is at 6. The eight characters of " middle " fill
    // 7 to 14, which puts the second at 15.
    QCOMPARE(browser.moviePositions().value(first), 6);
    QCOMPARE(browser.moviePositions().value(second), 15);

    QTextCursor edit(browser.document());
    edit.setPosition(0);
    edit.insertText(QStringLiteral("12345"));
    QCOMPARE(browser.moviePositions().value(first), 11);
    QCOMPARE(browser.moviePositions().value(second), 20);
    // Index 12 is just behind the first object at 11, so the five new characters leave it alone
    // and move only the second, from 20 to 25.
    edit.setPosition(12);
    edit.insertText(QStringLiteral("after"));
    QCOMPARE(browser.moviePositions().value(first), 11);
    QCOMPARE(browser.moviePositions().value(second), 25);
    // The boundary case: text put in exactly at the object's own index goes before it, so the
    // object moves from 11 to 13.
    edit.setPosition(11);
    edit.insertText(QStringLiteral("at"));
    QCOMPARE(browser.moviePositions().value(first), 13);

    // A font over the whole range keeps every object animated in its place.
    edit.select(QTextCursor::Document);
    // Qt reports a format change as the same range removed and added again. Tracking that took
    // this for a deletion would drop both movies here.
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    edit.mergeCharFormat(bold);
    QCOMPARE(browser.moviePositions().size(), 2);
    QCOMPARE(movieAt(browser.document(), browser.moviePositions().value(first)), first);
    QCOMPARE(movieAt(browser.document(), browser.moviePositions().value(second)), second);

    // A line break before them moves both.
    edit.setPosition(0);
    edit.insertBlock();
    QCOMPARE(movieAt(browser.document(), browser.moviePositions().value(first)), first);
    QCOMPARE(movieAt(browser.document(), browser.moviePositions().value(second)), second);
}

void TestGifTextBrowser::deletingTheCharacterDeletesTheMovie()
{
    Browser browser(m_pictures);
    QTextCursor cursor = browser.textCursor();
    cursor.insertText(QStringLiteral("x"));
    // The guarded pointer turns null when the movie is destroyed. It is checked straight after the
    // edit, with no event loop in between, so the deletion has to happen within deleteChar itself.
    QPointer<QMovie> movie = browser.insertGif(cursor, QStringLiteral("/:a"), emoticonFile);
    cursor.insertText(QStringLiteral("y"));
    QTextCursor edit(browser.document());
    edit.setPosition(1);
    edit.deleteChar();
    QVERIFY(movie.isNull());
    QVERIFY(browser.moviePositions().isEmpty());
    QCOMPARE(browser.toPlainText(), QStringLiteral("xy"));
}

void TestGifTextBrowser::undoNeverReachesADeletedMovie()
{
    Browser browser(m_pictures);
    QVERIFY(browser.document()->isUndoRedoEnabled());
    QTextCursor cursor = browser.textCursor();
    QPointer<QMovie> movie = browser.insertGif(cursor, QStringLiteral("/:a"), emoticonFile);
    QTextCursor edit(browser.document());
    edit.setPosition(0);
    edit.deleteChar();
    QVERIFY(movie.isNull());
    browser.document()->undo();
    // Two characters are the restored object and the paragraph end that every document has.
    QCOMPARE(browser.document()->characterCount(), 2);
    // Undo restores the character with its old format, including the value that once led to the
    // movie. Looking it up through the registry gives null, where a stored raw pointer would
    // dangle.
    QCOMPARE(movieAt(browser.document(), 0), nullptr);
    // Painting the restored character draws nothing and does not crash.
    QImage image(200, 50, QImage::Format_ARGB32);
    QPainter painter(&image);
    browser.document()->drawContents(&painter);

    // A plain browser, since the helper above is already editable. It starts read-only with undo
    // off, and setReadOnly(false) switches undo on.
    GIFTextBrowser readOnly(m_pictures);
    QVERIFY(!readOnly.document()->isUndoRedoEnabled());
    readOnly.setReadOnly(false);
    QVERIFY(readOnly.document()->isUndoRedoEnabled());
}

void TestGifTextBrowser::spinnersAreReplacedByPictures()
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("photo.png"));
    QImage photo(500, 400, QImage::Format_RGB32);
    photo.fill(Qt::green);
    QVERIFY(photo.save(png));

    Browser browser(m_pictures);
    QTextCursor cursor = browser.textCursor();
    // "see " puts the first spinner at index 4, and " and " fills 5 to 9, so the second is at 10.
    // The cursors below read them from 5 and 11.
    cursor.insertText(QStringLiteral("see "));
    browser.insertLoading(cursor, QStringLiteral("photo"));
    cursor.insertText(QStringLiteral(" and "));
    browser.insertLoading(cursor, QStringLiteral("anim"));
    // One movie draws every spinner, and no edit tracks it as a movie.
    QMovie *spinner = browser.getMovieByUrl(QStringLiteral("photo"));
    QVERIFY(spinner);
    QCOMPARE(spinner->fileName(), spinnerFile);
    QCOMPARE(browser.getMovieByUrl(QStringLiteral("anim")), spinner);
    QVERIFY(browser.moviePositions().isEmpty());

    // A name with no spinner waiting must not queue a decode, even though the file exists.
    browser.stopLoading(QStringLiteral("never"), png);
    QCOMPARE(browser.pendingPictures(), 0);

    // The worker reads the file: the spinner stands there until then.
    browser.stopLoading(QStringLiteral("photo"), png);
    // The result comes back through the event loop, which runs only inside the wait on the next
    // line, so the spinner must still be found here.
    QVERIFY(browser.getMovieByUrl(QStringLiteral("photo")));
    QTRY_COMPARE(browser.getMovieByUrl(QStringLiteral("photo")), nullptr);
    QTextCursor at(browser.document());
    at.setPosition(5);
    const QTextImageFormat picture = at.charFormat().toImageFormat();
    // The same character position changes its object type from the spinner's to Qt's ordinary
    // image, while its name stays. 500 by 400 in bounds of 250 by 200 halves to exactly 250 by
    // 200.
    QCOMPARE(picture.objectType(), int(QTextFormat::ImageObject));
    QCOMPARE(picture.name(), QStringLiteral("photo"));
    QCOMPARE(QSizeF(picture.width(), picture.height()), QSizeF(GIFTextBrowser::scaledSize({500, 400}, 250, 200)));

    // The animated one becomes a movie under the same name, played from
    // the helper's frames, not a movie reading the file here.
    browser.stopLoading(QStringLiteral("anim"), spinnerFile);
    QTRY_COMPARE(browser.pictureScheduler().players().size(), 1);
    // The position map lists movies only. The frames are played by a player of the scheduler,
    // reached from the character through the same format property a movie would use.
    QVERIFY(browser.moviePositions().isEmpty());
    at.setPosition(11);
    QCOMPARE(at.charFormat().toImageFormat().name(), QStringLiteral("anim"));
    QCOMPARE(MovieRegistry::livePlayer(at.charFormat().property(QTextFormat::UserProperty)),
             browser.pictureScheduler().players().first());

    // A spinner whose character went away by another edit: nothing happens.
    cursor.movePosition(QTextCursor::End);
    browser.insertLoading(cursor, QStringLiteral("gone"));
    QTextCursor edit(browser.document());
    // insertLoading leaves the cursor behind the spinner, so the spinner's own character is one
    // before it.
    edit.setPosition(cursor.position() - 1);
    edit.deleteChar();
    QCOMPARE(browser.getMovieByUrl(QStringLiteral("gone")), nullptr);
    const QString before = browser.toPlainText();
    // Other pictures could still be pending, so the count is compared with its value before the
    // call and not with zero.
    const int pending = browser.pendingPictures();
    browser.stopLoading(QStringLiteral("gone"), png);
    QCOMPARE(browser.pendingPictures(), pending);
    QCOMPARE(browser.toPlainText(), before);
}

// A flood of pictures on their way costs one spinner, whose frames repaint
// only the places on screen; each place is found at once however many wait.
void TestGifTextBrowser::oneSpinnerForAFlood()
{
    constexpr int Messages = 1000;
    constexpr int PicturesEach = 10;
    Browser browser(m_pictures);
    browser.setReadOnly(true);
    browser.resize(300, 200);
    browser.show();
    QVERIFY(QTest::qWaitForWindowExposed(&browser));
    QTextCursor cursor(browser.document());
    for (int m = 0; m < Messages; ++m) {
        // A message's pictures go in within one edit, as the view renders it.
        cursor.beginEditBlock();
        cursor.insertText(QStringLiteral("message %1 ").arg(m));
        for (int p = 0; p < PicturesEach; ++p)
            browser.insertLoading(cursor, QStringLiteral("m%1p%2").arg(m).arg(p));
        cursor.insertBlock();
        cursor.endEditBlock();
    }
    PictureScheduler &scheduler = browser.pictureScheduler();
    // All 10000 places are counted, while the next check finds a single movie among the children
    // of both objects that could own one.
    QCOMPARE(scheduler.spinnerPlaces(), Messages * PicturesEach);
    QCOMPARE(scheduler.findChildren<QMovie *>().size() + browser.findChildren<QMovie *>().size(), 1);
    QMovie *spinner = scheduler.spinner();
    QCOMPARE(spinner->state(), QMovie::Running);

    // From the middle of the document there are many places both above and below the visible part,
    // so a repaint that ignored either edge would show in the count.
    browser.verticalScrollBar()->setValue(browser.verticalScrollBar()->maximum() / 2);
    QAbstractTextDocumentLayout *layout = browser.document()->documentLayout();
    QSignalSpy repaints(layout, &QAbstractTextDocumentLayout::update);
    // Stepping the movie by hand emits its signals within the call, so the repaints are already
    // recorded when it returns.
    QVERIFY(spinner->jumpToNextFrame());
    QVERIFY(!repaints.isEmpty());
    // A few messages show: their places, never the thousands.
    QVERIFY2(repaints.size() <= 10 * PicturesEach, qPrintable(QString::number(repaints.size())));

    // The last place and the first are found as they are.
    const QString last = QStringLiteral("m%1p%2").arg(Messages - 1).arg(PicturesEach - 1);
    const QString first = QStringLiteral("m0p0");
    QVERIFY(browser.getMovieByUrl(last) && browser.getMovieByUrl(first));
    QTextCursor edit(browser.document());
    edit.setPosition(0);
    // Eight characters at the very start shift every place behind them; a lookup by name that kept
    // old positions would now miss.
    edit.insertText(QStringLiteral("earlier "));
    QVERIFY(browser.getMovieByUrl(last) && browser.getMovieByUrl(first));
    browser.stopLoading(last, QString());
    // No wait is needed here: the place goes during the call, and the count falls from 10000 to
    // 9999.
    QCOMPARE(browser.getMovieByUrl(last), nullptr);
    QCOMPARE(scheduler.spinnerPlaces(), Messages * PicturesEach - 1);

    browser.clearGif();
    QCOMPARE(scheduler.spinnerPlaces(), 0);
    // With no place left the spinner stops using its timer. The movie object itself is kept, which
    // is why its state can still be read.
    QCOMPARE(spinner->state(), QMovie::NotRunning);
}

// A picture the document names by its file (pasted markup, a stored body)
// is decoded on the worker when the view first lays it out or paints it,
// never on the window's thread; until then nothing is drawn there.
void TestGifTextBrowser::documentPicturesDecodeOnAWorker()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("named.png"));
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(path));
    // The message view, whose bubble layout draws pictures with our handler.
    StyleTextBrowser browser(m_pictures, nullptr, false);
    browser.resize(400, 300);
    browser.show();
    QVERIFY(QTest::qWaitForWindowExposed(&browser));
    // The counter covers the whole process, so its value is taken after the window is shown and
    // only the difference counts.
    const qint64 guiDecodes = PictureDecoder::guiThreadDecodes();
    QTextCursor cursor = browser.textCursor();
    QTextImageFormat format;
    format.setName(path);
    format.setWidth(150);
    format.setHeight(100);
    cursor.insertImage(format);
    // A direct repaint paints before it returns, so a decode on this thread would already be in
    // the counter on the next line.
    browser.viewport()->repaint();
    QCOMPARE(PictureDecoder::guiThreadDecodes(), guiDecodes);
    // Reads the document's resource stored under the file's URL, the place where the worker's
    // result turns up; it is null until then.
    const auto decoded = [&browser, &path] {
        return browser.document()->resource(QTextDocument::ImageResource, QUrl(path)).value<QImage>();
    };
    QTRY_VERIFY_WITH_TIMEOUT(!decoded().isNull(), 20000);
    // Within twice the size it is shown at.
    QVERIFY(decoded().width() <= 300 && decoded().height() <= 200);
    QCOMPARE(decoded().pixelColor(10, 10), QColor(Qt::red));
    QCOMPARE(PictureDecoder::guiThreadDecodes(), guiDecodes);
}

// The tighter side sets the scale and the other follows in whole pixels: 300 by 100 in 100 by 84
// is cut to a third, and 33.3 becomes 33. A picture that fits both bounds keeps its size and is
// not enlarged, even when it is taller than wide, as 60 by 80 in the last row.
void TestGifTextBrowser::scaledSizes_data()
{
    QTest::addColumn<QSize>("logical");
    QTest::addColumn<QSize>("bounds");
    QTest::addColumn<QSize>("shown");
    QTest::newRow("wide") << QSize(300, 100) << QSize(100, 84) << QSize(100, 33);
    QTest::newRow("tall") << QSize(100, 300) << QSize(100, 84) << QSize(28, 84);
    QTest::newRow("square") << QSize(200, 200) << QSize(100, 84) << QSize(84, 84);
    QTest::newRow("small") << QSize(50, 40) << QSize(100, 84) << QSize(50, 40);
    QTest::newRow("view bounds") << QSize(1000, 500) << QSize(250, 200) << QSize(250, 125);
    QTest::newRow("tall within") << QSize(60, 80) << QSize(250, 200) << QSize(60, 80);
}

void TestGifTextBrowser::scaledSizes()
{
    QFETCH(QSize, logical);
    QFETCH(QSize, bounds);
    QFETCH(QSize, shown);
    QCOMPARE(GIFTextBrowser::scaledSize(logical, bounds.width(), bounds.height()), shown);
}

void TestGifTextBrowser::insertsScaledPictures()
{
    Browser browser(m_pictures);
    QTextCursor cursor = browser.textCursor();
    browser.insertScaledImage(cursor, QImage(), 100, 84, QStringLiteral("null"));
    // An empty document already counts one character, its paragraph end, so 1 means that the null
    // picture put nothing in.
    QCOMPARE(browser.document()->characterCount(), 1);

    QImage big(3000, 1000, QImage::Format_RGB32);
    big.fill(Qt::blue);
    // Inserted twice without a name, so the browser has to make one up. The document keeps
    // pictures by name, and if both got the same one the second would replace the first.
    browser.insertScaledImage(cursor, big, 100, 84, QString());
    browser.insertScaledImage(cursor, big, 100, 84, QString());
    QTextCursor at(browser.document());
    at.setPosition(1);
    const QTextImageFormat first = at.charFormat().toImageFormat();
    at.setPosition(2);
    const QTextImageFormat second = at.charFormat().toImageFormat();
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{17}\\.png$")).match(first.name()).hasMatch(),
             qPrintable(first.name()));
    QVERIFY(first.name() != second.name());
    // The type matters: QTextImageFormat reads its width as a double and gives 0 for a property
    // stored as an integer.
    QCOMPARE(first.property(QTextFormat::ImageWidth).type(), QVariant::Double);
    QCOMPARE(QSizeF(first.width(), first.height()), QSizeF(100, 33));
    // The document keeps a display-size copy, at most twice the shown size.
    const QImage kept = browser.document()->resource(QTextDocument::ImageResource, QUrl(first.name())).value<QImage>();
    QVERIFY(!kept.isNull());
    // Shown 100 wide, the copy may be 200 wide times the screen's pixel ratio. Keeping the 3000
    // pixel original would fail this.
    QVERIFY(kept.width() <= 200 * qGuiApp->devicePixelRatio());
}

void TestGifTextBrowser::frameTicksRepaintOnlyTheirRectangle()
{
    Browser browser(m_pictures);
    browser.document()->setDocumentLayout(new StyleDocumentLayout(false, browser.document(), nullptr));
    // Object handlers are registered with a layout, and the one the constructor registered went
    // with the old layout. Without this second call the new layout could not draw the GIF object.
    browser.setupTextObject();
    browser.resize(400, 300);
    QTextCursor cursor(browser.document());
    // Border, padding and margin move the text away from the document's corner, so a rectangle
    // worked out without the frame's offset would be wrong.
    QTextFrameFormat frame;
    frame.setBorder(1);
    frame.setPadding(5);
    frame.setLeftMargin(35);
    cursor.insertFrame(frame);
    cursor.insertText(QStringLiteral("spin "));
    QMovie *movie = browser.insertGif(cursor, QStringLiteral("s"), spinnerFile);
    QSignalSpy updates(browser.document()->documentLayout(), SIGNAL(update(QRectF)));
    // The movie's signal is sent by hand, so exactly one update is expected, whatever the
    // spinner's own timing.
    emit movie->updated(QRect());
    QTRY_COMPARE(updates.size(), 1);
    const QRectF area = updates.first().first().toRectF();
    const int p = browser.moviePositions().value(movie);
    const QTextBlock block = browser.document()->findBlock(p);
    const QRectF blockRect = browser.document()->documentLayout()->blockBoundingRect(block);
    // A block's layout counts from the block's start, while the tracked position counts from the
    // document's start, hence the subtraction.
    const QTextLine line = block.layout()->lineForTextPosition(p - block.position());
    // Both edges are cut to whole pixels before they are subtracted. With edges at 10.6 and 34.2,
    // for example, this gives 34 - 10 = 24, where cutting the difference of 23.6 would give 23.
    QCOMPARE(area.width(), qreal(int(line.cursorToX(p - block.position() + 1)) - int(line.cursorToX(p - block.position()))));
    QCOMPARE(area.top(), qreal(int(blockRect.top() + line.y())));
    // The object stands behind "spin ", so its rectangle must start well inside the block and, by
    // the next check, be no wider than the object. A repaint of the whole line would fail both.
    QVERIFY(area.left() >= blockRect.left() + 20);
    QVERIFY(area.width() <= 30);
}

// A GIF from outside plays from the frames the helper decoded: no movie
// reads it here, a frame repaints only its object, and its frames go with
// its character; an undo that brings the character back reaches nothing.
void TestGifTextBrowser::outsideMoviesPlayFromFrames()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("outside.gif"));
    QFile file(path);
    const QByteArray gif = animatedGif(QSize(40, 30), 5, 2);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(gif) == gif.size());
    file.close();
    Browser browser(m_pictures);
    browser.resize(400, 300);
    browser.show();
    QVERIFY(QTest::qWaitForWindowExposed(&browser));
    // Made after the window is up and before the picture goes in, so the zeros read from it below
    // are about this GIF.
    const DecodeWork work;
    QTextCursor cursor(browser.document());
    cursor.insertText(QStringLiteral("look "));
    // "Later" means that the file is still to be read. The text put in after it does not displace
    // the picture, whose place stays at index 5, right behind "look ".
    QCOMPARE(browser.insertPictureFile(cursor, path, path, 250, 200), GIFTextBrowser::PictureInsert::Later);
    cursor.insertText(QStringLiteral(" here"));
    const PictureScheduler &scheduler = browser.pictureScheduler();
    QTRY_COMPARE(scheduler.players().size(), 1);
    QPointer<FramePlayer> player = scheduler.players().first();
    // A player exists before the clock runs it, so the two states are waited for one after the
    // other.
    QTRY_VERIFY(scheduler.frameClock().isPlaying(player));
    QCOMPARE(player->frameCount(), 5);
    QCOMPARE(player->currentImage().size(), QSize(40, 30));
    QVERIFY(browser.findChildren<QMovie *>().isEmpty());
    QVERIFY(scheduler.findChildren<QMovie *>().isEmpty());
    QCOMPARE(work.inProcess(), 0);
    QCOMPARE(work.guiDecodes(), 0);

    // Each frame repaints its object's rectangle alone.
    QSignalSpy updates(browser.document()->documentLayout(), SIGNAL(update(QRectF)));
    const int frame = player->currentFrame();
    // Nothing steps the player here: the scheduler's clock has to advance it, and the repaint
    // recorded along the way is the one measured.
    QTRY_VERIFY(player->currentFrame() != frame);
    QVERIFY(!updates.isEmpty());
    const QRectF area = updates.last().first().toRectF();
    QCOMPARE(area.width(), 40.0);
    // The height has slack because a line can be taller than the picture in it, but it must stay
    // below two pictures' height.
    QVERIFY(area.height() >= 30 && area.height() < 60);
    QCOMPARE(work.inProcess(), 0);

    // Deleted, and brought back by undo: nothing is drawn from a player gone.
    QTextCursor edit(browser.document());
    edit.setPosition(5);
    edit.deleteChar();
    // Player and frames go within the edit itself, so the memory is free at once and not on a
    // later pass of the event loop.
    QVERIFY(player.isNull());
    QCOMPARE(scheduler.heldFramePixels(), 0);
    browser.document()->undo();
    QTextCursor at(browser.document());
    at.setPosition(6);
    // The restored character still claims to be a GIF object. Only the lookup of its player tells
    // that there is nothing to draw, and the painting below has to cope with that.
    QCOMPARE(at.charFormat().objectType(), int(GifObjectType));
    QCOMPARE(MovieRegistry::livePlayer(at.charFormat().property(QTextFormat::UserProperty)), nullptr);
    QImage image(400, 100, QImage::Format_ARGB32);
    QPainter painter(&image);
    browser.document()->drawContents(&painter);
}

// A page of twelve messages of fifty pictures each, every file its own: all
// headers are read in the helper, a few asked at a time, so none is dropped
// from its queue and every place gets its own picture, not the fallback.
void TestGifTextBrowser::aPageOfPicturesAllShow()
{
    constexpr int Pictures = 12 * 50;
    QTemporaryDir dir;
    Browser browser(m_pictures);
    const PictureDecodeService &service = browser.pictureDecoder();
    const qint64 headerReads = PictureDecoder::headerReads();
    QTextCursor cursor(browser.document());
    // One edit for all 600 insertions, with no return to the event loop in between, so every
    // request is made before the first answer can be handled.
    cursor.beginEditBlock();
    for (int i = 0; i < Pictures; ++i) {
        const QString path = dir.filePath(QStringLiteral("p%1.png").arg(i));
        // Widths run from 8 to 12 and repeat, so a place that got its neighbour's picture or a
        // fallback of another size shows up in the size check.
        QImage picture(8 + i % 5, 8, QImage::Format_RGB32);
        picture.fill(QColor::fromHsv(i % 360, 255, 255));
        QVERIFY(picture.save(path));
        browser.insertPictureFile(cursor, path, path, 250, 200);
    }
    cursor.endEditBlock();
    int mostQueued = 0;
    // The comma expression samples the queue at each poll and then tests whether all is done, so
    // the maximum is gathered while waiting.
    QTRY_VERIFY_WITH_TIMEOUT((mostQueued = qMax(mostQueued, service.queued()), browser.pendingPictures() == 0),
                             60000);
    // Strictly below the queue's limit: a full queue is where requests would start to be dropped.
    QVERIFY2(mostQueued < PictureDecodeService::QueueEntries, qPrintable(QString::number(mostQueued)));
    for (int i = 0; i < Pictures; ++i) {
        const QString path = dir.filePath(QStringLiteral("p%1.png").arg(i));
        const QImage shown = browser.document()->resource(QTextDocument::ImageResource, QUrl(path)).value<QImage>();
        QCOMPARE(shown.size(), QSize(8 + i % 5, 8));
    }
    // The counter is this process's own. It stands still only if no header was read here, however
    // many pictures were shown.
    QCOMPARE(PictureDecoder::headerReads(), headerReads);
}

// "entries" gives the texts in menu order, with "-" for a separator. "enabled" holds for a view
// without a selection and leaves Paste out.
void TestGifTextBrowser::editMenu_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("empty");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("enabled");
    QTest::newRow("read-only") << true << false << QStringList{"Copy", "-", "Select All"}
                               << QStringList{"Select All"};
    QTest::newRow("read-only, empty") << true << true << QStringList{"Copy", "-", "Select All"} << QStringList{};
    QTest::newRow("editable") << false << false
                              << QStringList{"Cut", "Copy", "Paste", "Delete", "-", "Select All"}
                              << QStringList{"Select All"};
}

void TestGifTextBrowser::editMenu()
{
    QFETCH(bool, readOnly);
    QFETCH(bool, empty);
    QFETCH(QStringList, entries);
    QFETCH(QStringList, enabled);
    GIFTextBrowser browser(m_pictures);
    browser.setReadOnly(readOnly);
    if (!empty)
        browser.setPlainText(QStringLiteral("some text"));
    // The caller owns the menu, so it is held in a smart pointer.
    std::unique_ptr<QMenu> menu(browser.createEditMenu());
    QCOMPARE(menuEntries(menu.get()), entries);
    QStringList on;
    for (QAction *action : menu->actions()) {
        // Whether Paste is enabled depends on the clipboard of the machine that runs the test.
        if (!action->isSeparator() && action->isEnabled() && action->text() != QLatin1String("Paste"))
            on << action->text();
    }
    QCOMPARE(on, enabled);

    browser.selectAll();
    // A second menu is built after the selection is made. In an empty document selectAll selects
    // nothing, so Copy, Cut and Delete must stay disabled there.
    std::unique_ptr<QMenu> selected(browser.createEditMenu());
    for (QAction *action : selected->actions()) {
        if (action->text() == QLatin1String("Copy") || action->text() == QLatin1String("Cut")
            || action->text() == QLatin1String("Delete"))
            QCOMPARE(action->isEnabled(), !empty);
    }
    if (!readOnly) {
        for (QAction *action : selected->actions()) {
            // Delete acts on the selection, which is the whole text by now, so the view must end
            // up empty.
            if (action->text() == QLatin1String("Delete"))
                action->trigger();
        }
        QVERIFY(browser.toPlainText().isEmpty());
    }
}

void TestGifTextBrowser::clearGifEmptiesEverything()
{
    Browser browser(m_pictures);
    QTextFrameFormat root = browser.document()->rootFrame()->frameFormat();
    // The padding of 7 and the line distance of 6 stand for the view's own layout.
    // QTextDocument::clear would reset both, so clearGif has to carry them over to the emptied
    // document.
    root.setPadding(7);
    browser.document()->rootFrame()->setFrameFormat(root);
    QTextBlockFormat spacing;
    spacing.setLineHeight(6, QTextBlockFormat::LineDistanceHeight);
    browser.textCursor().setBlockFormat(spacing);
    QTextCursor cursor = browser.textCursor();
    QPointer<QMovie> movie = browser.insertGif(cursor, QStringLiteral("/:a"), emoticonFile);
    // A movie and a spinner are both put in because they are tracked separately, and clearing has
    // to reach each of them.
    browser.insertLoading(cursor, QStringLiteral("wait"));
    browser.clearGif();
    QVERIFY(movie.isNull());
    QVERIFY(browser.moviePositions().isEmpty());
    QCOMPARE(browser.getMovieByUrl(QStringLiteral("wait")), nullptr);
    QVERIFY(browser.toPlainText().isEmpty());
    QCOMPARE(browser.document()->rootFrame()->frameFormat().padding(), 7.0);
    // After clearing, the first block is the only one left, and text written next takes its
    // spacing from it.
    QCOMPARE(browser.document()->begin().blockFormat().lineHeight(), 6.0);
    QCOMPARE(browser.document()->begin().blockFormat().lineHeightType(), int(QTextBlockFormat::LineDistanceHeight));
}

QTEST_MAIN(TestGifTextBrowser)
#include "tst_giftextbrowser.moc"
