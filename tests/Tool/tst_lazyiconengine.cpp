/*
 * Checks that an icon built from file paths reads them when it is drawn, fills in for modes and
 * states that were given no picture, and scales down but not up. Each test writes solid-colour
 * pictures into its own temporary directory, asks the icon for a pixmap and compares one pixel or
 * the size. The colour tells which file was used, so the pictures of one test need different
 * colours.
 */
#include "Tool/lazyiconengine.h"

#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Returns an empty string when the image cannot be saved, so comparing the result with the
// expected path also proves the write.
QString writeSolid(const QTemporaryDir &dir, const QString &name, int side, QColor color)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(color);
    const QString path = dir.filePath(name);
    return image.save(path) ? path : QString();
}

// Takes the middle from the image's own size, since the pixmap may be smaller than the side asked
// for. A null pixmap gives 0, which no opaque colour equals.
QRgb centre(const QIcon &icon, int side, QIcon::Mode mode = QIcon::Normal, QIcon::State state = QIcon::Off)
{
    const QImage image = icon.pixmap(QSize(side, side), mode, state).toImage();
    return image.isNull() ? 0 : image.pixel(image.width() / 2, image.height() / 2);
}

} // namespace

class TestLazyIconEngine : public QObject
{
    Q_OBJECT

private slots:
    void picturesAreReadWhenDrawn();
    void modesBorrowTheNormalPicture();
    void largePicturesShrinkToFit();
};

void TestLazyIconEngine::picturesAreReadWhenDrawn()
{
    QTemporaryDir dir;
    const QString normal = dir.filePath(QStringLiteral("normal.png"));
    const QString active = dir.filePath(QStringLiteral("active.png"));
    const QString on = dir.filePath(QStringLiteral("on.png"));
    QIcon icon = LazyIconEngine::icon(normal);
    icon.addFile(active, QSize(), QIcon::Active, QIcon::Off);
    QVERIFY(!icon.isNull());
    // A copy given one more picture keeps the original as it was.
    QIcon checked = icon;
    checked.addFile(on, QSize(), QIcon::Normal, QIcon::On);

    // The files exist only once the icons are made.
    QCOMPARE(writeSolid(dir, QStringLiteral("normal.png"), 16, Qt::red), normal);
    QCOMPARE(writeSolid(dir, QStringLiteral("active.png"), 16, Qt::green), active);
    QCOMPARE(writeSolid(dir, QStringLiteral("on.png"), 16, Qt::blue), on);

    QCOMPARE(centre(icon, 16), qRgb(255, 0, 0));
    QCOMPARE(centre(icon, 16, QIcon::Active), qRgb(0, 255, 0));
    // No picture was added to this icon for the On state, so the Off one stands in and the pixel
    // is red.
    QCOMPARE(centre(icon, 16, QIcon::Normal, QIcon::On), qRgb(255, 0, 0));
    QCOMPARE(centre(checked, 16, QIcon::Normal, QIcon::On), qRgb(0, 0, 255));
    QCOMPARE(icon.actualSize(QSize(32, 32)), QSize(16, 16));
    QVERIFY(QIcon(new LazyIconEngine).isNull());
}

void TestLazyIconEngine::modesBorrowTheNormalPicture()
{
    QTemporaryDir dir;
    const QIcon icon = LazyIconEngine::icon(writeSolid(dir, QStringLiteral("n.png"), 16, Qt::red));
    QCOMPARE(centre(icon, 16, QIcon::Active), qRgb(255, 0, 0));
    // The disabled look is the style's, made from the normal picture.
    const QRgb disabled = centre(icon, 16, QIcon::Disabled);
    QVERIFY(disabled != 0);
    QVERIFY(disabled != qRgb(255, 0, 0));
    QCOMPARE(disabled, centre(QIcon(QPixmap(dir.filePath(QStringLiteral("n.png")))), 16, QIcon::Disabled));
    // A missing file draws nothing rather than failing.
    QVERIFY(LazyIconEngine::icon(dir.filePath(QStringLiteral("none.png"))).pixmap(16, 16).isNull());
}

void TestLazyIconEngine::largePicturesShrinkToFit()
{
    QTemporaryDir dir;
    QImage wide(64, 32, QImage::Format_ARGB32);
    wide.fill(Qt::red);
    const QString path = dir.filePath(QStringLiteral("wide.png"));
    QVERIFY(wide.save(path));
    const QIcon icon = LazyIconEngine::icon(path);
    // 64x32 must fit into 16x16: the width needs a factor of 1/4, which gives 16x8.
    QCOMPARE(icon.pixmap(QSize(16, 16)).size(), QSize(16, 8));
    QCOMPARE(icon.actualSize(QSize(16, 16)), QSize(16, 8));
    QCOMPARE(icon.pixmap(QSize(128, 128)).size(), QSize(64, 32));

    // Painted centred in the rectangle it is given.
    QImage canvas(32, 32, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    icon.paint(&painter, QRect(0, 0, 32, 32));
    painter.end();
    QCOMPARE(canvas.pixel(16, 16), qRgb(255, 0, 0));
    // In a 32 pixel square the picture is 32x16 and covers rows 8 to 23, so row 2 stays white.
    QCOMPARE(canvas.pixel(16, 2), qRgb(255, 255, 255));
}

QTEST_MAIN(TestLazyIconEngine)
#include "tst_lazyiconengine.moc"
