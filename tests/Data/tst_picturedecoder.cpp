// Decoding pictures from outside: at most at the size asked for, nothing past
// the pixel cap, and only modest animations played as movies.
#include "Data/picturedecoder.h"
#include "support/decodework.h"
#include "support/hugepicture.h"

#include <QBuffer>
#include <QImageReader>
#include <QTest>
#include <QtEndian>

#include <zlib.h>

namespace {

// One flat opaque colour, for tests where only the size and the format matter. If Qt cannot write
// the format, the result is empty bytes.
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

// Colour in both directions, an alpha ramp and blocks: a swapped channel, a
// shifted row or column, or alpha taken straight shows.
QImage pattern(const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            // A chequerboard of 40-pixel blocks in the blue channel: (50, 10) gives 1 + 0, odd, so
            // 220; (50, 50) gives 1 + 1, even, so 30.
            const int block = ((x / 40) + (y / 40)) % 2 ? 220 : 30;
            // Alpha runs from 64 at the top left to 254 at the bottom right of a 640 x 480 picture
            // (64 + 1118 * 191 / 1120), so no pixel is fully clear or fully opaque.
            image.setPixel(x, y, qRgba(x * 255 / size.width(), y * 255 / size.height(), block,
                                       64 + (x + y) * 191 / (size.width() + size.height())));
        }
    }
    return image;
}

// Saves the image in the pixel format it has, so a caller picks the PNG's kind of pixels by
// converting first.
QByteArray pngOf(const QImage &image)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

// PNGs Qt does not write: interlaced, or grey with alpha.
enum class PngKind { Interlaced, GreyAlpha };

QByteArray handMadePng(const QImage &source, PngKind kind)
{
    const bool interlaced = kind == PngKind::Interlaced;
    const int bytesPerPixel = interlaced ? 4 : 2;
    // This format lies in memory as R, G, B, A on every byte order, which is how PNG stores it, so
    // pixels can be copied byte by byte.
    const QImage image = source.convertToFormat(QImage::Format_RGBA8888);
    // Writes one PNG chunk: a big-endian length that counts the data alone, the type, the data,
    // then a CRC over type and data but not the length.
    auto chunk = [](QByteArray &out, const char *type, const QByteArray &data) {
        uchar word[4];
        qToBigEndian<quint32>(quint32(data.size()), word);
        out.append(reinterpret_cast<const char *>(word), 4);
        const QByteArray body = QByteArray(type, 4) + data;
        out += body;
        qToBigEndian<quint32>(quint32(crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size()))),
                              word);
        out.append(reinterpret_cast<const char *>(word), 4);
    };
    // IHDR is 13 bytes: width, height, then five single bytes. Those for compression and filter
    // method, at 10 and 11, stay zero, the one value PNG allows.
    QByteArray header(13, 0);
    qToBigEndian<quint32>(quint32(image.width()), header.data());
    qToBigEndian<quint32>(quint32(image.height()), header.data() + 4);
    header[8] = 8;
    header[9] = interlaced ? 6 : 4; // RGBA, or grey and alpha
    header[12] = interlaced ? 1 : 0; // Adam7
    // The Adam7 passes as {x, y}: the first pixel of each pass and the distance to its next one.
    // Together the seven passes visit every pixel exactly once.
    static const int start[7][2] = {{0, 0}, {4, 0}, {0, 4}, {2, 0}, {0, 2}, {1, 0}, {0, 1}};
    static const int step[7][2] = {{8, 8}, {8, 8}, {4, 8}, {4, 4}, {2, 4}, {2, 2}, {1, 2}};
    QByteArray raw;
    // Without interlacing the loop runs once, entering at 6, and the start and step below become 0
    // and 1 to cover the whole picture.
    for (int pass = interlaced ? 0 : 6; pass < 7; ++pass) {
        const int x0 = interlaced ? start[pass][0] : 0;
        const int y0 = interlaced ? start[pass][1] : 0;
        const int dx = interlaced ? step[pass][0] : 1;
        const int dy = interlaced ? step[pass][1] : 1;
        // A pass without pixels must add no rows at all. In a picture 4 wide, the second pass
        // starts at x = 4; its filter bytes alone would shift everything that follows.
        if (x0 >= image.width() || y0 >= image.height())
            continue;
        for (int y = y0; y < image.height(); y += dy) {
            // Each row begins with its filter type; 0 means that the bytes are stored as they are.
            // In the first pass over 640 pixels a row is thus 1 + 80 * 4 = 321 bytes.
            raw.append(char(0));
            for (int x = x0; x < image.width(); x += dx) {
                const char *pixel = reinterpret_cast<const char *>(image.constScanLine(y)) + x * 4;
                if (bytesPerPixel == 4) {
                    raw.append(pixel, 4);
                } else {
                    // qGray() weighs the three channels into one. The alpha after it is copied
                    // unmultiplied, as PNG requires.
                    raw.append(char(qGray(uchar(pixel[0]), uchar(pixel[1]), uchar(pixel[2]))));
                    raw.append(pixel[3]);
                }
            }
        }
    }
    // compressBound() gives the worst case for the buffer; compress() then sets packedSize to the
    // bytes really used, and the rest is cut off so that the IDAT length is right.
    uLongf packedSize = compressBound(uLong(raw.size()));
    QByteArray packed(int(packedSize), 0);
    compress(reinterpret_cast<Bytef *>(packed.data()), &packedSize, reinterpret_cast<const Bytef *>(raw.constData()),
             uLong(raw.size()));
    packed.truncate(int(packedSize));
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", packed);
    chunk(png, "IEND", QByteArray());
    return png;
}

// The mean difference of the channels, premultiplied, over two pictures of
// one size: edges fall a little differently from one scaler to another, a
// wrong channel, row or weight moves the whole.
double meanDifference(const QImage &a, const QImage &b)
{
    // Premultiplied, a difference in colour counts less the more transparent the pixel is. Both
    // pictures must have the same size, which reducedPng() checks before calling.
    const QImage left = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage right = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    qint64 total = 0;
    for (int y = 0; y < left.height(); ++y) {
        for (int x = 0; x < left.width(); ++x) {
            const QRgb p = left.pixel(x, y);
            const QRgb q = right.pixel(x, y);
            total += qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q))
                + qAbs(qAlpha(p) - qAlpha(q));
        }
    }
    // Averaged over four channels and all pixels, so the result is in steps of the 0 to 255 scale.
    return double(total) / (4.0 * left.width() * left.height());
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
        // In the rows below, an expected size of 0 x 0 stands for a refused picture, since a null
        // QImage reports that size.
        const QSize view(500, 400);
        QTest::newRow("within the bounds") << encoded(QSize(40, 30), "PNG") << view << QSize(40, 30);
        QTest::newRow("wide, scaled") << encoded(QSize(2000, 1000), "PNG") << view << QSize(500, 250);
        // The height decides here: 400 / 1200 is a third, so 300 wide becomes 100.
        QTest::newRow("tall, scaled") << encoded(QSize(300, 1200), "PNG") << view << QSize(100, 400);
        QTest::newRow("jpeg, scaled") << encoded(QSize(3000, 2000), "JPG") << view << QSize(500, 333);
        // Scaling 2 rows by 500 / 6000 gives less than one; the height is held at 1 because a size
        // with a zero side would be an empty picture.
        QTest::newRow("a line keeps a pixel") << encoded(QSize(6000, 2), "PNG") << view << QSize(500, 1);
        QTest::newRow("no bounds, as it is") << encoded(QSize(40, 30), "PNG") << QSize() << QSize(40, 30);
        QTest::newRow("past the cap") << hugePng(QSize(20000, 20000)) << view << QSize(0, 0);
        QTest::newRow("past the cap, no bounds") << hugePng(QSize(10000, 10000)) << QSize() << QSize(0, 0);
        QTest::newRow("animation past the cap") << hugeGif(QSize(20000, 20000)) << view << QSize(0, 0);
        // Larger than playable() accepts for a movie, yet still read as a still picture: the movie
        // cap and the pixel cap are separate.
        QTest::newRow("animation, first frame") << hugeGif(QSize(3000, 3000)) << view << QSize(400, 400);
        QTest::newRow("not a picture") << QByteArray("<html>hello</html>") << view << QSize(0, 0);
        // Formats Qt has plugins for, read by none of ours.
        QTest::newRow("svg") << largeSvg(1024) << view << QSize(0, 0);
        QTest::newRow("svgz") << hostileSvgz(1 << 20) << view << QSize(0, 0);
        // The PNG inside is the same small one accepted in the first row, so it is the ICO
        // wrapping that gets it refused.
        QTest::newRow("ico holding a png") << lyingIco(encoded(QSize(40, 30), "PNG")) << view << QSize(0, 0);
        QTest::newRow("bmp") << encoded(QSize(40, 30), "BMP") << view << QSize(40, 30);
        QTest::newRow("progressive jpeg") << progressiveJpeg(QSize(800, 600), 0) << view << QSize(500, 375);
        QTest::newRow("progressive jpeg past its scans")
            << progressiveJpeg(QSize(800, 600), PictureDecoder::MaxJpegScans + 1) << view << QSize(0, 0);
        // 20 bytes hold the signature, the chunk's length and type, and the width; the height is
        // already missing.
        QTest::newRow("cut off") << encoded(QSize(40, 30), "PNG").left(20) << view << QSize(0, 0);
    }

    void read()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, bounds);
        QFETCH(QSize, expected);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        // Has to exist before the read so that the decode it causes is counted.
        const DecodeWork work;
        const QImage image = PictureDecoder::read(&buffer, bounds);
        QCOMPARE(image.size(), expected);
        // Refused from the header, not after decoding; else decoded once, at
        // the size shown rather than scaled down afterwards.
        QCOMPARE(work.decodes(), expected.isEmpty() ? 0 : 1);
        // For the 2000 x 1000 picture this asks for 125,000 decoded pixels, not 2,000,000, so
        // decoding whole and shrinking afterwards would fail.
        QCOMPARE(work.pixels(), qint64(expected.width()) * expected.height());
    }

    // A PNG reduced while it is read looks as the whole picture scaled does,
    // whatever its kind of pixels.
    void reducedPng_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("bounds");
        const QImage colours = pattern(QSize(640, 480));
        QImage palette = colours.convertToFormat(QImage::Format_Indexed8);
        QVector<QRgb> table = palette.colorTable();
        // colorTable() returns a copy, so the new alphas take effect only through setColorTable().
        // Entries with blue above 128 stay opaque and the others get 90, which mixes both kinds in
        // one palette.
        for (QRgb &entry : table)
            entry = qRgba(qRed(entry), qGreen(entry), qBlue(entry), qBlue(entry) > 128 ? 255 : 90);
        palette.setColorTable(table);
        // Exactly a quarter each way, so every output pixel covers a whole 4 x 4 block of the
        // source.
        const QSize quarter(160, 120);
        QTest::newRow("rgba") << pngOf(colours) << quarter;
        // Fits as 250 x 187, a step of 2.56 source pixels, so output pixels share source pixels
        // between them and the weights matter.
        QTest::newRow("rgba, uneven steps") << pngOf(colours) << QSize(250, 250);
        QTest::newRow("rgb") << pngOf(colours.convertToFormat(QImage::Format_RGB32)) << quarter;
        QTest::newRow("grey") << pngOf(colours.convertToFormat(QImage::Format_Grayscale8)) << quarter;
        QTest::newRow("grey, 16 bits") << pngOf(colours.convertToFormat(QImage::Format_Grayscale16)) << quarter;
        QTest::newRow("rgba, 16 bits") << pngOf(colours.convertToFormat(QImage::Format_RGBA64)) << quarter;
        QTest::newRow("palette with clear entries") << pngOf(palette) << quarter;
        QTest::newRow("one bit") << pngOf(colours.convertToFormat(QImage::Format_Mono)) << quarter;
        QTest::newRow("grey with alpha") << handMadePng(colours, PngKind::GreyAlpha) << quarter;
        QTest::newRow("interlaced") << handMadePng(colours, PngKind::Interlaced) << quarter;
        QTest::newRow("interlaced, barely reduced") << handMadePng(colours, PngKind::Interlaced) << QSize(600, 450);
    }

    void reducedPng()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, bounds);
        // Qt's own reader supplies the reference. Naming the format keeps it from guessing, and
        // the check below shows that the made PNG is a valid one.
        const QImage whole = QImage::fromData(bytes, "PNG");
        QVERIFY(!whole.isNull());
        const QSize expected = whole.size().scaled(bounds, Qt::KeepAspectRatio);
        const QImage reduced = PictureDecoder::fromData(bytes, bounds);
        QCOMPARE(reduced.size(), expected);
        // expected already has the right proportions, so the ratio is ignored here; fitting it a
        // second time could round a side differently.
        const QImage reference = whole.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                     .scaled(expected, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // Interlaced pictures are read from every other row.
        const double allowed = QByteArray(QTest::currentDataTag()).startsWith("interlaced") ? 3 : 1.5;
        const double mean = meanDifference(reduced, reference);
        QVERIFY2(mean <= allowed, qPrintable(QString::number(mean)));
    }

    // A PNG at the pixel bound, reduced, never holds itself whole: Qt's
    // reader alone takes 64 MB for it, and scaled more than 300.
    void hugePngReducedInLittleMemory()
    {
        const QByteArray bytes = hugePng(QSize(8192, 8192));
        // The peak only ever rises, so without a reset an earlier test's larger use would hide the
        // growth measured here. The bytes are made beforehand to keep their cost out of it.
        if (!resetPeakResident())
            QSKIP("the peak of resident memory cannot be reset here");
        const qint64 before = peakResidentKb();
        const QImage reduced = PictureDecoder::fromData(bytes, QSize(1024, 1024));
        const qint64 grown = peakResidentKb() - before;
        QCOMPARE(reduced.size(), QSize(1024, 1024));
        // Shows that the data was really decoded down to the middle and not just a picture of the
        // right size returned.
        QCOMPARE(reduced.pixelColor(512, 512), QColor(Qt::black));
        // In kB, so the allowance is 24 MB. A result of 1024 x 1024 at four bytes a pixel takes 4
        // MB of that.
        QVERIFY2(grown < 24 * 1024, qPrintable(QStringLiteral("%1 kB").arg(grown)));
    }

    // Damage past the header fails the picture; a truncated one too.
    void damagedPngGivesNothing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray good = pngOf(pattern(QSize(640, 480)));
        QByteArray flipped = good;
        // The signature and IHDR end at byte 33, so the header stays readable. XOR with a value
        // other than zero changes each of the 40 bytes for certain.
        for (int i = 100; i < 140; ++i)
            flipped[i] = char(flipped.at(i) ^ 0x5a);
        // Half the file keeps the header and part of the rows, so a reader that returned what it
        // had so far would give a picture here.
        QTest::newRow("truncated") << good.left(good.size() / 2);
        QTest::newRow("damaged data") << flipped;
    }

    void damagedPngGivesNothing()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(PictureDecoder::fromData(bytes, QSize(160, 120)).isNull());
    }

    // A reader that guessed its format before the decoder saw it is named
    // again from the bytes: the plugin that guessed reads nothing.
    void readerThatGuessed_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("svgz") << hostileSvgz(1 << 20) << QSize(0, 0);
        QTest::newRow("png") << encoded(QSize(40, 30), "PNG") << QSize(40, 30);
    }

    void readerThatGuessed()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, expected);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        // canRead() makes the reader look at the bytes and settle on a plugin, which is the state
        // this test needs before the decoder gets it. For the svgz row it also requires that Qt's
        // SVG plugin is present.
        QVERIFY(reader.canRead());
        const QSize size = PictureDecoder::decodeSize(reader, QSize(500, 400));
        // A refusal may come back as an invalid size, -1 x -1, or one with a zero side; both are
        // turned into 0 x 0 for the comparison.
        QCOMPARE(size.isEmpty() ? QSize(0, 0) : size, expected);
        // Uses the same reader that decodeSize() has just handled, so the two calls are checked to
        // work in sequence.
        QCOMPARE(PictureDecoder::read(reader, QSize(500, 400)).size(), expected);
    }

    void playable_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("playable");
        QTest::newRow("small animation") << hugeGif(QSize(100, 100)) << true;
        QTest::newRow("animation at the movie cap") << hugeGif(QSize(2048, 2048)) << true;
        // One row more than the square above: 4,196,352 pixels against 4,194,304, so the bound
        // itself is still allowed.
        QTest::newRow("animation past the movie cap") << hugeGif(QSize(2048, 2049)) << false;
        // Far below the cap, so the refusal comes from its not being an animation.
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
