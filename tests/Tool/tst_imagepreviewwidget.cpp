/*
 * Drives the picture viewer with synthetic wheel, mouse and key events and checks its geometry,
 * zoom, panning, paging, tool strip, saved files and painting cost. Tests get the single viewer
 * from getInstance() and hand it an image, a name and sometimes a stored file through setInfo().
 * Saving asks a replaceable chooser function for the target and then runs on a worker, so the
 * tests wait for its end before they read the file. The viewer and the chooser are shared by the
 * whole process, so cleanup() resets both after every test.
 */
#include "Data/picturesavejob.h"
#include "Tool/imagepreviewwidget.h"
#include "support/apptestmain.h"
#include "support/decodework.h"
#include "support/hugepicture.h"
#include "support/runningapp.h"
#include "support/screenshots.h"
#include "support/testtime.h"
#include "support/usermodes.h"

#include <QAction>
#include <QDir>
#include <QImageReader>
#include <QLabel>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QTranslator>
#include <QWheelEvent>
#include <QtTest>

#include <sys/resource.h>

#include <functional>

namespace {

// Each pixel's colour follows from its position, so a test can tell which part of the picture it
// sees: (10, 20) is red 70, green 100, blue 90. The values wrap at 256.
QImage pattern(const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb((x * 7) & 255, (y * 5) & 255, ((x + y) * 3) & 255));
    }
    return image;
}

// One notch is an angle delta of 120, Qt's unit for a wheel step; negative notches zoom out. The
// event is delivered before the function returns, so callers can check the zoom right away.
void wheel(QWidget *widget, int notches)
{
    const QPoint pos = widget->rect().center();
    QWheelEvent event(pos, widget->mapToGlobal(pos), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

// Takes a global position because a drag may move the window under the pointer; the local position
// is worked out afresh for each event. A move carries no button of its own but reports the left
// one as held, and a release reports none held.
void mouse(QWidget *widget, QEvent::Type type, const QPoint &globalPos)
{
    const QPoint pos = widget->mapFromGlobal(globalPos);
    QMouseEvent event(type, pos, globalPos, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// The highest memory use of the process so far, which Linux gives in kilobytes. It does not fall
// when memory is freed.
long peakKilobytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

QRect available()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// Runs save, which starts a "Save as", and waits for the worker's answer.
bool savedThroughWorker(ImagePreviewWidget *viewer, const std::function<void()> &save)
{
    // The spy is in place before the save starts, so the answer cannot be missed.
    QSignalSpy finished(viewer, &ImagePreviewWidget::saveFinished);
    save();
    if (!QTest::qWaitFor([&] { return finished.count() > 0; }, scaledMsecs(30000)))
        return false;
    // True needs exactly one answer and that answer to be a success. A cancelled chooser gives no
    // answer, so it ends in the timeout above.
    return finished.count() == 1 && finished.at(0).at(0).toBool();
}

// Clicks "Save as" on the viewer's tool strip, shown as the pointer enters.
void clickSaveAs(ImagePreviewWidget *viewer)
{
    // The strip reacts to the pointer entering, and no real pointer is moved here, so the event is
    // sent by hand.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(viewer, &enter);
    auto *bar = viewer->findChild<QToolBar *>();
    // A failed check in this helper marks the test as failed but returns from the helper alone;
    // the calling test goes on.
    QVERIFY(bar && bar->isVisible());
    for (QAction *action : bar->actions()) {
        // Found by its English text, so this works only while no translation is in use for the
        // viewer.
        if (action->text() == QLatin1String("Save as")) {
            QWidget *button = bar->widgetForAction(action);
            QVERIFY(button && button->isVisible());
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    }
    QFAIL("no Save as");
}

// A picture at the pixel bound, stored in dir.
QString storeHuge(const QTemporaryDir &dir)
{
    // 8192 x 8192 is about 67 million pixels, or 256 MB when decoded at four bytes each: enough
    // for a save to be still running when a test looks. An empty result tells the caller that
    // storing failed.
    const QString stored = dir.filePath(QStringLiteral("huge.png"));
    QFile file(stored);
    if (!file.open(QIODevice::WriteOnly) || file.write(hugePng(QSize(8192, 8192))) < 0)
        return QString();
    return stored;
}

} // namespace

// Each test starts from a fresh viewer. What needs the screen's size is computed from available(),
// so the tests are not tied to one resolution.
class TestImagePreviewWidget : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void smallPictureOpensCentred();
    void tallPictureFillsTheScreenButSavesTheOriginal();
    void wheelZoomStaysInRange();
    void zoomingOutReturnsToTheCentre();
    void dragMovesTheWindowOrPansThePicture();
    void saveAsPicksTheFormatByName_data();
    void saveAsPicksTheFormatByName();
    void saveAsOffersTheNameWithItsSuffix_data();
    void saveAsOffersTheNameWithItsSuffix();
    void saveAsWritesTheStoredOriginal_data();
    void saveAsWritesTheStoredOriginal();
    void conversionRunsOnAWorker();
    void closingMidSaveLeavesNoHalfFile();
    void failedSaveSaysSo();
    void pagingAndFullScreen();
    void toolBarShowsEveryButton_data();
    void toolBarShowsEveryButton();
    void oneViewerAtATime();
    void deepZoomPaintsOnlyWhatShows();
};

// QtTest calls this after every test function and every data row, also after a failed one.
void TestImagePreviewWidget::cleanup()
{
    // The choosers capture local variables of the tests by reference, so none may stay installed
    // once its test has returned.
    ImagePreviewWidget::setSaveFileChooser({});
    ImagePreviewWidget::destoryInstance();
}

void TestImagePreviewWidget::smallPictureOpensCentred()
{
    ImagePreviewWidget *viewer = ImagePreviewWidget::getInstance(*runningApp());
    viewer->setInfo(pattern(QSize(100, 100)), QStringLiteral("small.png"));
    viewer->show();
    // The smallest window; a null image gets the same size in oneViewerAtATime().
    QCOMPARE(viewer->size(), QSize(648, 488));
    QCOMPARE(viewer->geometry().center(), available().center());
    QCOMPARE(viewer->zoom(), 100);
    QCOMPARE(viewer->pictureCentre(), viewer->rect().center());
    QCOMPARE(viewer->picture().size(), QSize(100, 100));

    const QImage shot = viewer->grab().toImage();
    // QImage::save() does not create folders, so the folder has to exist first.
    QDir().mkpath(QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots"));
    shot.save(QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots/imagepreview.png"));
    // The point lies left of the picture, which covers 273 to 372 across in a window 648 wide, so
    // it shows the background.
    QCOMPARE(shot.pixelColor(10, 100), QColor(0x5A, 0x5A, 0x5A));
    // At 100 % the picture is painted pixel for pixel, so its pixel (10, 20) is found at that same
    // distance from its top left corner.
    const QPoint topLeft = viewer->rect().center() - QPoint(50, 50);
    QCOMPARE(shot.pixel(topLeft + QPoint(10, 20)), pattern(QSize(100, 100)).pixel(10, 20));
}

void TestImagePreviewWidget::tallPictureFillsTheScreenButSavesTheOriginal()
{
    const QRect area = available();
    // Twice the screen's height, so the viewer shows it at half size: 300 wide becomes 150, and
    // the height is the screen's.
    const QImage original = pattern(QSize(300, area.height() * 2));
    ImagePreviewWidget *viewer = ImagePreviewWidget::getInstance(*runningApp());
    viewer->setInfo(original, QStringLiteral("tall"));
    QCOMPARE(viewer->geometry(), QRect(QPoint(0, 0), area.size()));
    QCOMPARE(viewer->picture().size(), QSize(150, area.height()));

    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("tall"));
    // A wrong title or proposed name makes the chooser answer as if cancelled. Nothing is saved
    // then, and the wait for the worker fails the test.
    ImagePreviewWidget::setSaveFileChooser([&](QWidget *, const QString &title, const QString &proposed) {
        if (title != QLatin1String("Save File") || !proposed.endsWith(QLatin1String("/tall.png")))
            return QString();
        return target;
    });
    QVERIFY(savedThroughWorker(viewer, [viewer] { viewer->onSaveAs(); }));
    // The chosen name had no suffix, so the file is found with ".png" added. Its size must be that
    // of the picture passed in, not of the halved one on show.
    const QImage saved(target + QStringLiteral(".png"));
    QCOMPARE(saved.size(), original.size());
}

void TestImagePreviewWidget::wheelZoomStaysInRange()
{
    ImagePreviewWidget *viewer = ImagePreviewWidget::getInstance(*runningApp());
    viewer->setInfo(pattern(QSize(50, 40)), QStringLiteral("z"));
    viewer->show();
    // Each notch is 20 points, so 75 of them go from 100 to 100 + 75 * 20 = 1600, exactly the
    // upper bound.
    for (int i = 0; i < 75; ++i)
        wheel(viewer, 1);
    QCOMPARE(viewer->zoom(), 1600);
    wheel(viewer, 3);
    QCOMPARE(viewer->zoom(), 1600);
    // One notch back gives 1580 at once: the notches turned beyond the bound were not stored up.
    wheel(viewer, -1);
    QCOMPARE(viewer->zoom(), 1580);
    wheel(viewer, 1);
    QCOMPARE(viewer->zoomLabel()->text(), QStringLiteral("1600%"));
    QVERIFY(viewer->zoomLabel()->isVisible());
    QCOMPARE(viewer->zoomLabel()->geometry().center(), viewer->contentsRect().center());

    viewer->onShow1to1();
    QCOMPARE(viewer->zoom(), 100);
    // Four notches down give 100 - 4 * 20 = 20, the lower bound, and a fifth changes nothing.
    for (int i = 0; i < 4; ++i)
        wheel(viewer, -1);
    QCOMPARE(viewer->zoom(), 20);
    wheel(viewer, -1);
    QCOMPARE(viewer->zoom(), 20);
    QCOMPARE(viewer->zoomLabel()->text(), QStringLiteral("20%"));

    // A small delta is no step; the label still shows and hides on its timer.
    QWheelEvent tiny(QPointF(5, 5), QPointF(viewer->mapToGlobal(QPoint(5, 5))), QPoint(), QPoint(0, 40),
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewer, &tiny);
    QCOMPARE(viewer->zoom(), 20);
    QCOMPARE(viewer->zoomLabelTimer()->interval(), 2000);
    QVERIFY(viewer->zoomLabelTimer()->isActive());
    // The timer is stopped and its signal sent by hand, so the test need not wait two seconds for
    // the label to hide.
    viewer->zoomLabelTimer()->stop();
    QMetaObject::invokeMethod(viewer->zoomLabelTimer(), "timeout", Qt::DirectConnection);
    QVERIFY(!viewer->zoomLabel()->isVisible());
}

void TestImagePreviewWidget::zoomingOutReturnsToTheCentre()
{
    ImagePreviewWidget *viewer = ImagePreviewWidget::getInstance(*runningApp());
    // At 100 % the picture fits the window of 648 x 488; at 120 % it is 720 x 540 and sticks out
    // by 36 pixels on each side and 26 above and below. Only then can it be dragged.
    viewer->setInfo(pattern(QSize(600, 450)), QStringLiteral("pan"));
    viewer->show();
    wheel(viewer, 1);
    QCOMPARE(viewer->zoom(), 120);
    const QPoint start = viewer->mapToGlobal(viewer->rect().center());
    mouse(viewer, QEvent::MouseButtonPress, start);
    // The drag stays within that overhang, so it is accepted and the picture really is off centre
    // before the zoom goes back.
    mouse(viewer, QEvent::MouseMove, start + QPoint(-20, -15));
    mouse(viewer, QEvent::MouseButtonRelease, start + QPoint(-20, -15));
    QVERIFY(viewer->pictureCentre() != viewer->rect().center());
    wheel(viewer, -1);
    QCOMPARE(viewer->zoom(), 100);
    QCOMPARE(viewer->pictureCentre(), viewer->rect().center());
}

void TestImagePreviewWidget::dragMovesTheWindowOrPansThePicture()
{
    ImagePreviewWidget *viewer = ImagePreviewWidget::getInstance(*runningApp());
    // At 100 % this picture fits into the window, so a drag moves the window itself; enlarged
    // beyond the window, it is the picture that moves.
    viewer->setInfo(pattern(QSize(640, 480)), QStringLiteral("drag"));
    viewer->show();
    const QPoint windowAt = viewer->pos();
    QPoint at = viewer->mapToGlobal(QPoint(300, 200));
    mouse(viewer, QEvent::MouseButtonPress, at);
    mouse(viewer, QEvent::MouseMove, at + QPoint(10, 5));
    QCOMPARE(viewer->pos(), windowAt + QPoint(10, 5));
    mouse(viewer, QEvent::MouseButtonRelease, at + QPoint(10, 5));

    for (int i = 0; i < 10; ++i)
        wheel(viewer, 1); // 300 %: 1920 x 1440 over a 648 x 488 window
    QCOMPARE(viewer->zoom(), 300);
    // The picture now sticks out by (1920 - 648) / 2 = 636 pixels on the left and on the right,
    // which is how far it can be dragged sideways.
    const QPoint centre = viewer->pictureCentre();
    at = viewer->mapToGlobal(QPoint(300, 200));
    mouse(viewer, QEvent::MouseButtonPress, at);
    mouse(viewer, QEvent::MouseMove, at + QPoint(100, 50));
    QCOMPARE(viewer->pictureCentre(), centre + QPoint(100, 50));
    // The left edge would come inside the window: nothing moves.
    mouse(viewer, QEvent::MouseMove, at + QPoint(800, 50));
    // A further 700 to the right would make 800 in all, more than the 636 available, so the move
    // is refused.
    QCOMPARE(viewer->pictureCentre(), centre + QPoint(100, 50));
    // A refused move still counts as the new starting point. From (800, 50) to (800, 80) is a step
    // of 30 down, giving 50 + 30 = 80; measured from the last accepted point, it would be 700 to
    // the right again and be refused.
    mouse(viewer, QEvent::MouseMove, at + QPoint(800, 80));
    QCOMPARE(viewer->pictureCentre(), centre + QPoint(100, 80));
    mouse(viewer, QEvent::MouseButtonRelease, at);
    QCOMPARE(viewer->pos(), windowAt + QPoint(10, 5));

    // The paging buttons follow the pointer: near the left edge the previous one shows, near the
    // right edge the next one, and not both together.
    mouse(viewer, QEvent::MouseMove, viewer->mapToGlobal(QPoint(20, 200)));
    QVERIFY(viewer->previousButton()->isVisible());
    QVERIFY(!viewer->nextButton()->isVisible());
    // The top is at (488 - 36) / 2 = 226.
    QCOMPARE(viewer->previousButton()->geometry(), QRect(5, (488 - 36) / 2, 48, 48));
    mouse(viewer, QEvent::MouseMove, viewer->mapToGlobal(QPoint(640, 200)));
    QVERIFY(!viewer->previousButton()->isVisible());
    QVERIFY(viewer->nextButton()->isVisible());
}

// The first bytes of the written file show its real format, which a suffix alone would not prove.
void TestImagePreviewWidget::saveAsPicksTheFormatByName_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QByteArray>("magic");
    QTest::newRow("no dot") << "photo" << "photo.png" << QByteArray("\x89PNG");
    QTest::newRow("jpeg") << "photo.jpg" << "photo.jpg" << QByteArray("\xFF\xD8\xFF");
    QTest::newRow("bmp") << "photo.bmp" << "photo.bmp" << QByteArray("BM");
}

void TestImagePreviewWidget::saveAsPicksTheFormatByName()
{
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    QFETCH(QByteArray, magic);
    QTemporaryDir dir;
    ImagePreviewWidget *viewer = ImagePreviewWidget::getInstance(*runningApp());
    // The name is given with a path and must be offered by its last part alone, with its own
    // suffix kept.
    viewer->setInfo(pattern(QSize(30, 30)), QStringLiteral("/some/where/pic.gif"));
    QString proposed;
    ImagePreviewWidget::setSaveFileChooser([&](QWidget *, const QString &, const QString &offer) {
        proposed = offer;
        return dir.filePath(chosen);
    });
    QVERIFY(savedThroughWorker(viewer, [viewer] { viewer->onSaveAs(); }));
    QVERIFY(proposed.endsWith(QLatin1String("/pic.gif")));
    QFile file(dir.filePath(written));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.read(magic.size()) == magic);
    // 0644 is what a umask of 022 leaves of the usual 0666.
    QCOMPARE(permissionsOf(dir.filePath(written)), mode_t(0644));

    // An empty answer from the chooser means the user cancelled.
    ImagePreviewWidget::setSaveFileChooser([](QWidget *, const QString &, const QString &) {
        return QString();
    });
    viewer->onSaveAs(); // cancelled: nothing happens
}

void TestImagePreviewWidget::saveAsOffersTheNameWithItsSuffix_data()
{
    QTest::addColumn<QString>("storedName");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QString>("offered");
    // Stored pictures are often named by their bare file id.
    QTest::newRow("jpeg by its bytes") << "6F0C2A" << QByteArray("JPEG") << "6F0C2A.jpg";
    QTest::newRow("png by its bytes") << "6F0C2A" << QByteArray("PNG") << "6F0C2A.png";
    QTest::newRow("gif by its bytes") << "6F0C2A" << QByteArray("GIF") << "6F0C2A.gif";
    QTest::newRow("bmp by its bytes") << "6F0C2A" << QByteArray("BMP") << "6F0C2A.bmp";
    // The bytes are PNG but the name already has a suffix, so it is offered as it is and not as
    // "photo.jpeg.png".
    QTest::newRow("its own suffix stays") << "photo.jpeg" << QByteArray("PNG") << "photo.jpeg";
    QTest::newRow("no file: written as png") << QString() << QByteArray() << "shown.png";
}

void TestImagePreviewWidget::saveAsOffersTheNameWithItsSuffix()
{
    QFETCH(QString, storedName);
    QFETCH(QByteArray, format);
    QFETCH(QString, offered);
    QTemporaryDir dir;
    QString stored;
    // The row without a name passes an empty path to setInfo(), so there is no stored file whose
    // bytes could give the suffix.
    if (!storedName.isEmpty()) {
        stored = dir.filePath(storedName);
        if (format == "GIF") {
            // Qt writes no GIF: the smallest one by hand.
            QFile gif(stored);
            QVERIFY(gif.open(QIODevice::WriteOnly));
            gif.write(QByteArray::fromHex("47494638396101000100800000000000ffffff2c00000000010001000002024401003b"));
        } else {
            QVERIFY(pattern(QSize(20, 10)).save(stored, format.constData()));
        }
    }
    ImagePreviewWidget *viewer = ImagePreviewWidget::getInstance(*runningApp());
    viewer->setInfo(pattern(QSize(20, 10)), QStringLiteral("shown"), stored);
    QString proposed;
    ImagePreviewWidget::setSaveFileChooser([&](QWidget *, const QString &, const QString &offer) {
        // Only the offered name matters here; the empty answer then cancels, and nothing is
        // written.
        proposed = offer;
        return QString();
    });
    viewer->onSaveAs();
    QCOMPARE(QFileInfo(proposed).fileName(), offered);
}

void TestImagePreviewWidget::saveAsWritesTheStoredOriginal_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QByteArray>("format");
    // The suffix in capitals must still be recognised as the stored file's own format, and the
    // name must keep its spelling.
    QTest::newRow("its own format") << "copy.JPG" << "copy.JPG" << QByteArray("jpeg");
    QTest::newRow("no dot") << "copy" << "copy.png" << QByteArray("png");
    QTest::newRow("another format") << "copy.bmp" << "copy.bmp" << QByteArray("bmp");
}

// A picture larger than the screen is shown reduced; what is saved is the
// stored file, or all of its pixels in the format the name asks for.
void TestImagePreviewWidget::saveAsWritesTheStoredOriginal()
{
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    QFETCH(QByteArray, format);
    QTemporaryDir dir;
    // Twice the screen each way, so a file written from what the viewer shows would come out too
    // small.
    const QSize size = available().size() * 2;
    const QString stored = dir.filePath(QStringLiteral("stored.jpg"));
    QVERIFY(pattern(size).save(stored, "JPEG"));
    const QString target = dir.filePath(written);
    QVERIFY(QFile(target).open(QIODevice::WriteOnly)); // the dialog confirmed replacing it

    ImagePreviewWidget *viewer = ImagePreviewWidget::getInstance(*runningApp());
    // The image given is 50 x 40 while the stored file is much larger; the size check further down
    // tells which of them was saved.
    viewer->setInfo(pattern(QSize(50, 40)), QStringLiteral("shown#1"), stored);
    QVERIFY(viewer->picture().width() <= available().width());
    ImagePreviewWidget::setSaveFileChooser([&](QWidget *, const QString &, const QString &) {
        return dir.filePath(chosen);
    });
    QVERIFY(savedThroughWorker(viewer, [viewer] { viewer->onSaveAs(); }));
    QImageReader saved(target);
    QCOMPARE(saved.format(), format);
    QCOMPARE(saved.size(), size);
    QFile original(stored);
    QFile copy(target);
    QVERIFY(original.open(QIODevice::ReadOnly) && copy.open(QIODevice::ReadOnly));
    // The same format means a byte-for-byte copy, as encoding a JPEG again would lose quality. For
    // any other format the bytes have to differ.
    QCOMPARE(copy.readAll() == original.readAll(), format == "jpeg");
    // Saved for the user: his umask, not the program's owner-only one.
    QCOMPARE(permissionsOf(target), mode_t(0644));
}

// Converting a picture at the pixel bound decodes and encodes it whole: the
// worker does it, a second click meanwhile starts no second writer, and a
// picture shown meanwhile is not what gets written.
void TestImagePreviewWidget::conversionRunsOnAWorker()
{
    QTemporaryDir dir;
    const QString stored = storeHuge(dir);
    QVERIFY(!stored.isEmpty());
    ImagePreviewWidget *viewer = ImagePreviewWidget::getInstance(*runningApp());
    viewer->setInfo(pattern(QSize(50, 40)), QStringLiteral("huge"), stored);
    viewer->show();
    // Loading the stored picture has to be over before the decoding is watched, so that what is
    // counted below comes from the save.
    QTRY_VERIFY_WITH_TIMEOUT(!viewer->isLoading(), scaledMsecs(20000));
    const QString target = dir.filePath(QStringLiteral("huge.jpg"));
    int asked = 0;
    ImagePreviewWidget::setSaveFileChooser([&](QWidget *, const QString &, const QString &) {
        ++asked;
        return target;
    });

    const DecodeWork work;
    QVERIFY(savedThroughWorker(viewer, [&] {
        clickSaveAs(viewer);
        QVERIFY(viewer->isSaving());
        // The second click comes while the first save still runs. The chooser must not even open,
        // which is why it is counted.
        clickSaveAs(viewer);
        viewer->setInfo(pattern(QSize(30, 30)), QStringLiteral("next"));
    }));
    QCOMPARE(asked, 1);
    QVERIFY(work.decodes() >= 1);
    // No decoding may happen on the GUI thread, where a picture of this size would freeze the
    // window.
    QCOMPARE(work.guiDecodes(), 0);
    QVERIFY(!viewer->isSaving());
    QVERIFY(!viewer->saveFailedLabel()->isVisible());
    QImageReader saved(target);
    QCOMPARE(saved.format(), QByteArray("jpeg"));
    // The file holds the picture that was on show when the save began, not the 30 x 30 one set
    // while it ran.
    QCOMPARE(saved.read().size(), QSize(8192, 8192));
}

// The viewer goes while its save runs: the file is still written whole and
// no piece is left beside it.
void TestImagePreviewWidget::closingMidSaveLeavesNoHalfFile()
{
    QTemporaryDir dir;
    const QString stored = storeHuge(dir);
    QVERIFY(!stored.isEmpty());
    ImagePreviewWidget *viewer = ImagePreviewWidget::getInstance(*runningApp());
    viewer->setInfo(pattern(QSize(50, 40)), QStringLiteral("huge"), stored);
    viewer->show();
    const QString target = dir.filePath(QStringLiteral("saved.jpg"));
    ImagePreviewWidget::setSaveFileChooser([&](QWidget *, const QString &, const QString &) { return target; });
    clickSaveAs(viewer);
    QVERIFY(viewer->isSaving());
    // Watches the viewer without owning it, so its end can be seen.
    QPointer<ImagePreviewWidget> closed = viewer;
    QTest::keyClick(viewer, Qt::Key_Escape);
    // Escape merely hides the viewer. Asking for a new one destroys the old, here while its save
    // is still at work.
    ImagePreviewWidget::getInstance(*runningApp());
    QVERIFY(!closed);

    // The viewer that would have sent saveFinished is gone, so the end is read from the count of
    // running jobs.
    QTRY_COMPARE_WITH_TIMEOUT(PictureSaveJob::running(), 0, scaledMsecs(30000));
    QCoreApplication::processEvents(); // the end reaches no viewer
    // Hidden files are listed too, so a temporary file with a leading dot would also be noticed.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
             QStringList({QStringLiteral("huge.png"), QStringLiteral("saved.jpg")}));
    // Decoding the whole picture shows that the file is complete; its header alone would give the
    // size even for a cut file.
    QCOMPARE(QImageReader(target).read().size(), QSize(8192, 8192));
}

void TestImagePreviewWidget::failedSaveSaysSo()
{
    QTemporaryDir dir;
    ImagePreviewWidget *viewer = ImagePreviewWidget::getInstance(*runningApp());
    viewer->setInfo(pattern(QSize(100, 100)), QStringLiteral("pic.png"));
    viewer->show();
    // The folder "missing" does not exist, so the worker cannot write the file and has to report a
    // failure.
    const QString target = dir.filePath(QStringLiteral("missing/pic.png"));
    ImagePreviewWidget::setSaveFileChooser([&](QWidget *, const QString &, const QString &) { return target; });
    QVERIFY(!viewer->saveFailedLabel()->isVisible());
    // savedThroughWorker() returns false for a timeout as well as for a failed save, so the signal
    // is watched directly to tell the two apart.
    QSignalSpy finished(viewer, &ImagePreviewWidget::saveFinished);
    clickSaveAs(viewer);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, scaledMsecs(20000));
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QVERIFY(viewer->saveFailedLabel()->isVisible());
    QCOMPARE(viewer->saveFailedLabel()->text(), QStringLiteral("The picture could not be saved."));
    QVERIFY(viewer->rect().contains(viewer->saveFailedLabel()->geometry()));
    QVERIFY(!QFileInfo::exists(target));
    viewer->grab().save(screenshotFolder() + QStringLiteral("/imagepreview-save-failed.png"));

    // The next picture starts clean; a save that works then says nothing.
    viewer->setInfo(pattern(QSize(100, 100)), QStringLiteral("pic.png"));
    QVERIFY(!viewer->saveFailedLabel()->isVisible());
}

void TestImagePreviewWidget::pagingAndFullScreen()
{
    ImagePreviewWidget *viewer = ImagePreviewWidget::getInstance(*runningApp());
    viewer->setInfo(pattern(QSize(30, 30)), QStringLiteral("p1"));
    viewer->show();
    QSignalSpy changed(viewer, &ImagePreviewWidget::sgnPreviewChanged);
    // The paging buttons act on the press, without waiting for the release. The signal carries the
    // name of the picture on show and true for next, false for previous.
    QTest::mousePress(viewer->nextButton(), Qt::LeftButton);
    QTest::mousePress(viewer->previousButton(), Qt::LeftButton);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.at(0), QVariantList({"p1", true}));
    QCOMPARE(changed.at(1), QVariantList({"p1", false}));

    // Remembered to show that leaving full screen brings back the very same place and size.
    const QRect before = viewer->geometry();
    viewer->onShowFullScreen();
    QCOMPARE(viewer->fullScreenAction()->text(), QStringLiteral("Restore"));
    QCOMPARE(viewer->geometry(), QRect(0, 0, available().width() + 5, available().height() + 5));
    // Another picture, as paging would bring, must not end the full screen mode, nor change the
    // geometry that is restored afterwards.
    viewer->setInfo(pattern(QSize(40, 40)), QStringLiteral("p2"));
    QVERIFY(viewer->isFullScreenMode());
    viewer->onShowFullScreen();
    QCOMPARE(viewer->geometry(), before);
    QCOMPARE(viewer->fullScreenAction()->text(), QStringLiteral("Full screen"));
}

void TestImagePreviewWidget::toolBarShowsEveryButton_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<bool>("fullScreen");
    QTest::addColumn<bool>("chinese");
    QTest::newRow("smallest window") << QSize(100, 100) << false << false;
    QTest::newRow("smallest window, Chinese") << QSize(100, 100) << false << true;
    QTest::newRow("picture larger than the screen") << QSize(3000, 2000) << false << false;
    QTest::newRow("full screen") << QSize(100, 100) << true << false;
}

void TestImagePreviewWidget::toolBarShowsEveryButton()
{
    QFETCH(QSize, picture);
    QFETCH(bool, fullScreen);
    QFETCH(bool, chinese);
    QTranslator translator;
    if (chinese) {
        QVERIFY(translator.load(QStringLiteral(":/Velmor5.qm")));
        QCoreApplication::installTranslator(&translator);
    }
    // Created while the translator is installed, so the viewer's texts can be looked up in Chinese
    // as it is built; the translator is taken out again right after.
    ImagePreviewWidget *viewer = ImagePreviewWidget::getInstance(*runningApp());
    QCoreApplication::removeTranslator(&translator);
    viewer->setInfo(pattern(picture), QStringLiteral("bar"));
    viewer->show();
    if (fullScreen)
        viewer->onShowFullScreen();
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(viewer, &enter);
    // Lets the strip be laid out before its buttons are measured.
    QApplication::processEvents();

    const auto text = [](const QRect &r) {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    auto *bar = viewer->findChild<QToolBar *>();
    QVERIFY(bar && bar->isVisible());
    // The areas are all brought into the viewer's coordinates, as a button's own position is
    // relative to the strip.
    const QRect barArea(bar->mapTo(viewer, QPoint()), bar->size());
    QVERIFY2(viewer->rect().contains(barArea), qPrintable(text(barArea)));
    QCOMPARE(bar->actions().size(), 4);
    for (QAction *action : bar->actions()) {
        QWidget *button = bar->widgetForAction(action);
        // A QToolBar that is too narrow moves actions into a pop-up menu and hides their buttons.
        // Checking each button therefore catches a strip that looks fine but has lost one.
        QVERIFY2(button && button->isVisible(), qPrintable(action->text()));
        const QRect area(button->mapTo(viewer, QPoint()), button->size());
        QVERIFY2(!area.isEmpty() && barArea.contains(area) && viewer->rect().contains(area),
                 qPrintable(action->text() + QLatin1Char(' ') + text(area)));
    }
    if (!fullScreen) {
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
        QDir().mkpath(folder);
        // The name carries the picture's width and the language, so rows do not overwrite each
        // other: "imagepreview-bar-100-zh.png" is the small Chinese one.
        viewer->grab().save(folder + QStringLiteral("/imagepreview-bar-%1%2.png")
                                         .arg(picture.width())
                                         .arg(chinese ? QStringLiteral("-zh") : QString()));
    }
}

void TestImagePreviewWidget::oneViewerAtATime()
{
    QPointer<ImagePreviewWidget> first = ImagePreviewWidget::getInstance(*runningApp());
    // A null image is accepted and gives the smallest window.
    first->setInfo(QImage(), QStringLiteral("null"));
    QCOMPARE(first->size(), QSize(648, 488));
    first->show();
    QTest::keyClick(first, Qt::Key_Escape);
    QVERIFY(!first->isVisible());
    // The viewer is only hidden by Escape; the object lives on until the next getInstance()
    // replaces it.
    QVERIFY(first);
    ImagePreviewWidget *second = ImagePreviewWidget::getInstance(*runningApp());
    QVERIFY(!first);
    QCOMPARE(ImagePreviewWidget::current(), second);
}

void TestImagePreviewWidget::deepZoomPaintsOnlyWhatShows()
{
    // A screen-sized picture at 1600 % would be gigabytes if scaled whole.
    const QImage big = pattern(QSize(1200, 900));
    ImagePreviewWidget *viewer = ImagePreviewWidget::getInstance(*runningApp());
    viewer->setInfo(big, QStringLiteral("deep"));
    viewer->show();
    for (int i = 0; i < 75; ++i)
        wheel(viewer, 1);
    QCOMPARE(viewer->zoom(), 1600);
    // The zoom label sits in the middle of the window and would cover the very pixels compared
    // below.
    viewer->zoomLabel()->hide();
    const long before = peakKilobytes();
    const QImage shot = viewer->grab().toImage();
    // Scaled whole, the picture would be 19200 x 14400 pixels, about 1.1 GB at four bytes each.
    // The bound of 100 MB leaves room for the grabbed image itself.
    QVERIFY2(peakKilobytes() - before < 100 * 1024,
             qPrintable(QStringLiteral("peak grew by %1 kB").arg(peakKilobytes() - before)));
    // Only the sixteenth of the window's pixels each way is scaled, not the
    // whole picture.
    const qreal ratio = viewer->devicePixelRatioF();
    // At 1600 % one picture pixel covers 16 window pixels, and the one added each way allows for
    // pixels cut by the edges. A window of 648 x 488 at ratio 1 gives (41 + 1) * (31 + 1) = 1344
    // pixels.
    const qint64 shows = qint64(qCeil(viewer->width() * ratio / 16) + 1) * (qCeil(viewer->height() * ratio / 16) + 1);
    QVERIFY2(viewer->paintedPixels() > 0 && viewer->paintedPixels() <= shows,
             qPrintable(QString::number(viewer->paintedPixels())));
    // The middle of the picture, 16 times enlarged, is what shows.
    const QSize held = viewer->picture().size();
    const QRgb middle = viewer->picture().pixel(held.width() / 2, held.height() / 2);
    const QPoint centre = viewer->rect().center();
    // Three pixels off the centre is still inside the 16 x 16 block of one picture pixel. The
    // tolerance of 10 lets a direct neighbour pass, which differs by 7 in red or 5 in green when
    // the picture is held unscaled.
    const QColor shown = shot.pixelColor(centre + QPoint(3, 3));
    QVERIFY2(qAbs(shown.red() - qRed(middle)) <= 10 && qAbs(shown.green() - qGreen(middle)) <= 10,
             qPrintable(shown.name() + QLatin1Char(' ') + QColor(middle).name()));
}

// The checks for mode 0644 in the save tests depend on the umask the program runs with, so the
// preparation given here belongs to them.
VEL_APP_TEST_MAIN_PREPARED(TestImagePreviewWidget, startWithUserUmask())
#include "tst_imagepreviewwidget.moc"
