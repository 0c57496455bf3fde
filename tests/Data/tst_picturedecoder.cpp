// Decoding pictures from outside: at most at the size asked for, nothing past
// the pixel cap, and only modest animations played as movies.
#include "Data/picturedecoder.h"
#include "support/decodework.h"
#include "support/hugepicture.h"

#include <QBuffer>
#include <QImageReader>
#include <QTest>

namespace {

QByteArray encoded(const QSize &size, const char *format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return data;
}

} // namespace

class TestPictureDecoder : public QObject
{
    Q_OBJECT

private slots:
    void read_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("bounds");
        QTest::addColumn<QSize>("expected");
        const QSize view(500, 400);
        QTest::newRow("within the bounds") << encoded(QSize(40, 30), "PNG") << view << QSize(40, 30);
        QTest::newRow("wide, scaled") << encoded(QSize(2000, 1000), "PNG") << view << QSize(500, 250);
        QTest::newRow("tall, scaled") << encoded(QSize(300, 1200), "PNG") << view << QSize(100, 400);
        QTest::newRow("jpeg, scaled") << encoded(QSize(3000, 2000), "JPG") << view << QSize(500, 333);
        QTest::newRow("a line keeps a pixel") << encoded(QSize(6000, 2), "PNG") << view << QSize(500, 1);
        QTest::newRow("no bounds, as it is") << encoded(QSize(40, 30), "PNG") << QSize() << QSize(40, 30);
        QTest::newRow("past the cap") << hugePng(QSize(20000, 20000)) << view << QSize(0, 0);
        QTest::newRow("past the cap, no bounds") << hugePng(QSize(10000, 10000)) << QSize() << QSize(0, 0);
        QTest::newRow("animation past the cap") << hugeGif(QSize(20000, 20000)) << view << QSize(0, 0);
        QTest::newRow("animation, first frame") << hugeGif(QSize(3000, 3000)) << view << QSize(400, 400);
        QTest::newRow("not a picture") << QByteArray("<html>hello</html>") << view << QSize(0, 0);
        QTest::newRow("cut off") << encoded(QSize(40, 30), "PNG").left(20) << view << QSize(0, 0);
    }

    void read()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, bounds);
        QFETCH(QSize, expected);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        const DecodeWork work;
        const QImage image = PictureDecoder::read(&buffer, bounds);
        QCOMPARE(image.size(), expected);
        // Refused from the header, not after decoding; else decoded once, at
        // the size shown rather than scaled down afterwards.
        QCOMPARE(work.decodes(), expected.isEmpty() ? 0 : 1);
        QCOMPARE(work.pixels(), qint64(expected.width()) * expected.height());
    }

    void playable_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("playable");
        QTest::newRow("small animation") << hugeGif(QSize(100, 100)) << true;
        QTest::newRow("animation at the movie cap") << hugeGif(QSize(2048, 2048)) << true;
        QTest::newRow("animation past the movie cap") << hugeGif(QSize(2048, 2049)) << false;
        QTest::newRow("still picture") << encoded(QSize(40, 30), "PNG") << false;
    }

    void playable()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, playable);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        QCOMPARE(PictureDecoder::playable(reader), playable);
    }
};

QTEST_MAIN(TestPictureDecoder)
#include "tst_picturedecoder.moc"
