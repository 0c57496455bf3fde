// A picture of the message view opened in the viewer: the viewer reads the
// stored original, not the view's reduced copy, and "Save as" writes the
// original's bytes, whether the picture was stored, fetched, fetched for a
// second place in the same message, or reached by paging.
#include "Chat/Engine/chatmanager.h"
#include "Network/chattransferkeeper.h"
#include "Text/messagefiles.h"
#include "Text/styletextbrowser.h"
#include "Tool/imagepreviewwidget.h"
#include "fileserver.h"
#include "support/chatfileserver.h"
#include "support/decodework.h"
#include "support/hugepicture.h"
#include "support/messageviewfixture.h"
#include "support/screenshots.h"
#include "support/testtime.h"
#include "Data/Store/userdatabase.h"
#include "testviewservices.h"

#include <QApplication>
#include <QBuffer>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>

#include <memory>

Q_DECLARE_METATYPE(ChatManager::msg_state)

namespace {

const QString Site = QStringLiteral("S10001");
const QDateTime Noon(QDate(2026, 3, 4), QTime(12, 0));
// Larger than the view keeps, smaller than the offscreen screen.
const QSize Photo(700, 525);

// The colours change with the position, so the JPEG holds a real pattern rather than one flat
// colour. Encoded once for all rows, these bytes are what the save test compares its result with.
QByteArray photoJpeg()
{
    QImage image(Photo, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x * 3) & 255, (y * 2) & 255, (x + y) & 255));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

QString pictureElement(const QString &name, qint64 size, const QString &fileId)
{
    // The name goes in twice, as an attribute and in the text, where a semicolon parts it from the
    // file id: first.png with F0 ends up as first.png;F0.
    return QStringLiteral("<File name=\"%1\" size=\"%2\" fshost=\"FileServer_Default\" type=\"2\">%1;%3</File>")
        .arg(name, QString::number(size), fileId);
}

// Position and name of every picture of the view, in document order.
QList<QPair<int, QString>> pictures(StyleTextBrowser &view)
{
    QList<QPair<int, QString>> found;
    // Blocks come in document order and so do the fragments in each, which lets callers pick a
    // picture by index. The position kept with each name is what objectPoint turns into a place to
    // click.
    for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next()) {
        for (auto f = block.begin(); !f.atEnd(); ++f) {
            const QTextCharFormat format = f.fragment().charFormat();
            if (format.objectType() == QTextFormat::ImageObject)
                found << qMakePair(f.fragment().position(), format.toImageFormat().name());
        }
    }
    return found;
}

// Where the picture comes from: a stored attachment, the file server, the server with the same
// element twice in one message, or a stored one that follows another picture and is reached with
// the next button.
enum Source { Stored, Fetched, FetchedTwice, PagedTo };

} // namespace

// Needed for the enum to travel through the test's data table as a QVariant; the macro has to
// stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Source)

class TestPictureViewer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(openMessageStore());
        m_photo = photoJpeg();
    }

    void init()
    {
        m_dir.reset(new QTemporaryDir);
        // The cache lies in this run's own temporary folder, so a picture fetched for one row is
        // not found there by the next.
        MessageFiles::setCacheFolder(m_dir->filePath(QStringLiteral("cache")));
        // All tests here use message id P, so rows left by an earlier run would attach its files
        // to the new message.
        QSqlQuery(UserDatabase::connection()).exec(QStringLiteral("DELETE FROM vel_Msg_Attach"));
        m_server = chatFileServer(Site, &m_services.transfers);
        QVERIFY(m_server);
        m_view.reset(new StyleTextBrowser(m_services.pictures, nullptr, false, m_services.context()));
        m_view->resize(600, 1600);
        m_view->setOwnUserId(QStringLiteral("me"));
    }

    void cleanup()
    {
        // The chooser set by the save test captures that function's locals by reference. It is
        // dropped first, as cleanup also runs after a check has failed and returned early.
        ImagePreviewWidget::setSaveFileChooser({});
        ImagePreviewWidget::destoryInstance();
        m_view.reset();
        m_server.reset();
        m_dir.reset();
    }

    void viewerShowsAndSavesTheOriginal_data()
    {
        QTest::addColumn<Source>("source");
        QTest::newRow("stored") << Stored;
        QTest::newRow("fetched") << Fetched;
        QTest::newRow("fetched, its second place") << FetchedTwice;
        QTest::newRow("reached by paging") << PagedTo;
    }

    void viewerShowsAndSavesTheOriginal()
    {
        QFETCH(Source, source);
        QString body;
        QString original;
        if (source == Stored || source == PagedTo) {
            // File and database row exist before the message is rendered; the server is never
            // given F1, so the picture can only come from the store.
            original = storeFile(QStringLiteral("photo.jpg"), m_photo);
            if (source == PagedTo)
                body += pictureElement(QStringLiteral("first.png"), 100, QStringLiteral("F0"));
            body += pictureElement(QStringLiteral("photo.jpg"), m_photo.size(), QStringLiteral("F1"));
            if (source == PagedTo)
                storeFile(QStringLiteral("first.png"), pngBytes(Qt::red, QSize(40, 30)));
        } else {
            const QString fileId = m_server->addFile(QStringLiteral("photo.jpg"), m_photo);
            // The path is worked out before anything is fetched. It serves below to ask whether
            // the spinner is still there and which file name the viewer should propose.
            original = MessageFiles::cachePath(nullptr, fileId, QStringLiteral("photo.jpg"));
            body = pictureElement(QStringLiteral("photo.jpg"), m_photo.size(), fileId);
            if (source == FetchedTwice)
                body += body;
        }
        renderMessage(*m_view, QStringLiteral("P"), QStringLiteral("u2"),
                      QStringLiteral("<VMF>%1</VMF>").arg(body), 1, 0, Noon);
        const int expected = source == Stored || source == Fetched ? 1 : 2;
        // The pictures are counted by their places in the text, which a spinner can hold too;
        // hence the second condition, that no movie is left for the original's path.
        QTRY_VERIFY_WITH_TIMEOUT(pictures(*m_view).size() == expected && !m_view->getMovieByUrl(original), scaledMsecs(20000));

        // The view itself keeps only a reduced copy.
        const QString shown = pictures(*m_view).last().second;
        // Proves that the view's copy is narrower than 700 pixels, so the size check on the
        // viewer's picture further down cannot be met by that copy.
        QVERIFY(m_view->document()->resource(QTextDocument::ImageResource, QUrl(shown)).value<QImage>().width()
                < Photo.width());
        // PagedTo opens index 0, first.png, and pages on to the photo. FetchedTwice opens index 1,
        // the second place; the rows with one picture open index 0.
        const int opened = source == PagedTo ? 0 : expected - 1;
        QTest::mouseDClick(m_view->viewport(), Qt::LeftButton, Qt::NoModifier,
                           objectPoint(*m_view, pictures(*m_view).at(opened).first));
        ImagePreviewWidget *viewer = ImagePreviewWidget::current();
        QVERIFY(viewer && viewer->isVisible());
        if (source == PagedTo) {
            QTest::mousePress(viewer->nextButton(), Qt::LeftButton);
            QCOMPARE(viewer->name(), shown);
        }

        const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size()
            * qMax(1, int(qApp->devicePixelRatio()));
        // The expected size is the photo's own if it fits the screen, else the largest of the same
        // shape: on 600 x 600, 700 x 525 would become 600 x 450.
        const QSize bounded = Photo.width() > screen.width() || Photo.height() > screen.height()
            ? Photo.scaled(screen, Qt::KeepAspectRatio)
            : Photo;
        QTRY_VERIFY_WITH_TIMEOUT(!viewer->isLoading(), scaledMsecs(20000));
        QCOMPARE(viewer->picture().size(), bounded);

        const QString target = m_dir->filePath(QStringLiteral("saved.jpg"));
        QString proposed;
        // Stands in for the file dialog, which would block the test: it notes the offered path and
        // answers with the target.
        ImagePreviewWidget::setSaveFileChooser([&](QWidget *, const QString &, const QString &offer) {
            proposed = offer;
            return target;
        });
        // The spy is connected before the save starts, so the signal counts even if it comes
        // before onSaveAs returns.
        QSignalSpy finished(viewer, &ImagePreviewWidget::saveFinished);
        viewer->onSaveAs();
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, scaledMsecs(20000));
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QCOMPARE(QFileInfo(proposed).fileName(), QFileInfo(original).fileName());
        QFile saved(target);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // Equal bytes show that the original was copied; a picture encoded anew from the viewer's
        // pixels would not match.
        QVERIFY(saved.readAll() == m_photo);
        QCOMPARE(QImage(target).size(), Photo);
    }

    // A picture of 8192 x 8192 opened from the view: the window takes its
    // final size at once and says it is loading while a worker decodes the
    // picture at the screen's size, in little memory; the window's thread
    // decodes nothing.
    void hugePictureOpensWhileItLoads()
    {
        const QByteArray png = hugePng(QSize(8192, 8192));
        const QString path = storeFile(QStringLiteral("huge.png"), png);
        const DecodeWork work;
        renderMessage(*m_view, QStringLiteral("P"), QStringLiteral("u2"),
                      QStringLiteral("<VMF>%1</VMF>").arg(pictureElement(QStringLiteral("huge.png"), png.size(),
                                                                          QStringLiteral("F1"))),
                      1, 0, Noon);
        // A picture held back by the budget does not count as pending, so this wait ends although
        // its pixels were not decoded.
        QTRY_VERIFY(pictures(*m_view).size() == 1 && m_view->pendingPictures() == 0);
        const QPoint at = objectPoint(*m_view, pictures(*m_view).first().first);
        // Past the message's budget, the first double-click shows it in place.
        QVERIFY(m_view->isHeldPicture(path));
        QTest::mouseDClick(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTRY_VERIFY_WITH_TIMEOUT(m_view->pendingPictures() == 0, scaledMsecs(20000));
        // The first double-click only released the held picture. The second, at the same point, is
        // the one that opens the viewer.
        QVERIFY(!ImagePreviewWidget::current());

        // The decode in the view has already raised the peak, so it is reset just before opening.
        // Where that fails, the memory check at the end is skipped.
        const bool peakKept = resetPeakResident();
        const qint64 before = peakResidentKb();
        // Counts from here on only, while the earlier counter also covers the rendering and the
        // decode in the view.
        const DecodeWork opening;
        QTest::mouseDClick(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        ImagePreviewWidget *viewer = ImagePreviewWidget::current();
        QVERIFY(viewer && viewer->isVisible());
        QVERIFY(viewer->isLoading());
        QVERIFY(viewer->loadingLabel()->isVisible());
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // Kept to compare once the picture is there: the window must neither move nor change size
        // when loading ends.
        const QRect placed = viewer->geometry();
        QVERIFY(area.contains(placed));
        viewer->grab().save(screenshotFolder() + QStringLiteral("/pictureviewer_loading.png"));

        QTRY_VERIFY_WITH_TIMEOUT(!viewer->isLoading(), scaledMsecs(20000));
        QVERIFY(!viewer->loadingLabel()->isVisible());
        QCOMPARE(viewer->geometry(), placed);
        // A square picture is bounded by the shorter side: an area of 800 x 600 gives 600 x 600.
        const int side = qMin(area.width(), area.height());
        QCOMPARE(viewer->picture().size(), QSize(side, side));
        QCOMPARE(work.guiDecodes(), 0);
        const QSize screen = area.size() * qMax(1, int(qApp->devicePixelRatio()));
        QVERIFY2(work.within(screen), qPrintable(QString::number(work.pixels())));
        // One decode, at the screen's size; the picture is never held whole
        // (64 MB as read, four times that scaled) on the way.
        const int decodedSide = qMin(screen.width(), screen.height());
        QCOMPARE(opening.decodes(), 1);
        // With a screen of 800 x 600 pixels that is 600 x 600, or 360000 pixels, against some 67
        // million in the whole picture.
        QCOMPARE(opening.pixels(), qint64(decodedSide) * decodedSide);
        if (peakKept)
            QVERIFY2(peakResidentKb() - before < 32 * 1024,
                     qPrintable(QStringLiteral("%1 kB").arg(peakResidentKb() - before)));
        viewer->grab().save(screenshotFolder() + QStringLiteral("/pictureviewer_loaded.png"));
    }

private:
    // A picture file of message P, stored as its attachment.
    QString storeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir->filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        file.write(bytes);
        file.close();
        QSqlQuery insert(UserDatabase::connection());
        // The fixed id P must match the one given to renderMessage, as it ties the file to the
        // message. The placeholders take name, size and path in that order.
        insert.prepare(QStringLiteral("INSERT INTO vel_Msg_Attach VALUES (?, ?, 'P', ?, 0)"));
        insert.addBindValue(name);
        insert.addBindValue(bytes.size());
        insert.addBindValue(path);
        insert.exec();
        return path;
    }

    QByteArray m_photo;
    std::unique_ptr<QTemporaryDir> m_dir;
    // Declared before the server and the view, which both use it, so it is destroyed after them.
    TestViewServices m_services;
    std::unique_ptr<FileServer> m_server;
    std::unique_ptr<StyleTextBrowser> m_view;
};

QTEST_MAIN(TestPictureViewer)
#include "tst_pictureviewer.moc"
