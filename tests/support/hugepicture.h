#ifndef HUGEPICTURE_H
#define HUGEPICTURE_H

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QSize>
#include <QtEndian>

#include <zlib.h>

// A black greyscale PNG of any size, built row by row so that neither the
// test nor the file is large: 20,000 x 20,000 pixels take some 400 KB.
inline QByteArray hugePng(const QSize &size)
{
    auto chunk = [](QByteArray &out, const char *type, const QByteArray &data) {
        uchar length[4];
        qToBigEndian<quint32>(quint32(data.size()), length);
        out.append(reinterpret_cast<const char *>(length), 4);
        const QByteArray body = QByteArray(type, 4) + data;
        out += body;
        uchar crc[4];
        qToBigEndian<quint32>(quint32(crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size()))),
                              crc);
        out.append(reinterpret_cast<const char *>(crc), 4);
    };
    QByteArray header(13, 0);
    qToBigEndian<quint32>(quint32(size.width()), header.data());
    qToBigEndian<quint32>(quint32(size.height()), header.data() + 4);
    header[8] = 8; // bits per sample; colour type 0, greyscale
    QByteArray idat;
    z_stream stream{};
    // Run-length matching deflates zeros fast.
    deflateInit2(&stream, 9, Z_DEFLATED, 15, 9, Z_RLE);
    QByteArray row(size.width() + 1, 0); // filter byte, then the samples
    QByteArray room(1 << 20, 0);
    for (int y = 0; y < size.height(); ++y) {
        stream.next_in = reinterpret_cast<Bytef *>(row.data());
        stream.avail_in = uInt(row.size());
        const int flush = y == size.height() - 1 ? Z_FINISH : Z_NO_FLUSH;
        do {
            stream.next_out = reinterpret_cast<Bytef *>(room.data());
            stream.avail_out = uInt(room.size());
            deflate(&stream, flush);
            idat.append(room.constData(), room.size() - int(stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", idat);
    chunk(png, "IEND", QByteArray());
    return png;
}

// An animated GIF whose canvas has the given size and whose frames are one
// black pixel each, each shown delayCs hundredths of a second: a few bytes a
// frame that play at canvas size.
inline QByteArray animatedGif(const QSize &size, int frames, int delayCs)
{
    QByteArray gif("GIF89a");
    auto word = [&gif](int value) {
        gif.append(char(value & 0xff));
        gif.append(char((value >> 8) & 0xff));
    };
    word(size.width());
    word(size.height());
    gif.append("\x80\x00\x00", 3);                  // a colour table of two, background 0
    gif.append("\x00\x00\x00\xff\xff\xff", 6);       // black, white
    gif.append("\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00", 19); // loop for ever
    for (int frame = 0; frame < frames; ++frame) {
        gif.append("\x21\xf9\x04\x00", 4);
        word(delayCs);
        gif.append("\x00\x00", 2);
        gif.append("\x2c", 1);
        word(frame % size.width());
        word(0);
        word(1);
        word(1);
        gif.append("\x00", 1);
        // Codes of three bits: clear, pixel 0, end.
        gif.append("\x02\x02\x44\x01\x00", 5);
    }
    gif.append("\x3b", 1);
    return gif;
}

// A two-frame animated GIF whose canvas has the given size, 100 ms a frame.
inline QByteArray hugeGif(const QSize &size)
{
    return animatedGif(size, 2, 10);
}

// head, then fillerBytes of filler, then tail, gzip'd as it is made: a
// gigabyte of filler costs a megabyte and no gigabyte of memory.
inline QByteArray gzipFilled(const QByteArray &head, char filler, qint64 fillerBytes, const QByteArray &tail)
{
    z_stream stream{};
    // 16 more window bits: a gzip header and trailer.
    deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 9, Z_RLE);
    QByteArray out;
    QByteArray room(1 << 20, 0);
    const QByteArray block(1 << 20, filler);
    auto feed = [&](const char *data, qint64 length, int flush) {
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
        stream.avail_in = uInt(length);
        do {
            stream.next_out = reinterpret_cast<Bytef *>(room.data());
            stream.avail_out = uInt(room.size());
            deflate(&stream, flush);
            out.append(room.constData(), room.size() - int(stream.avail_out));
        } while (stream.avail_out == 0);
    };
    feed(head.constData(), head.size(), Z_NO_FLUSH);
    for (qint64 left = fillerBytes; left > 0; left -= block.size())
        feed(block.constData(), qMin<qint64>(left, block.size()), Z_NO_FLUSH);
    feed(tail.constData(), tail.size(), Z_FINISH);
    deflateEnd(&stream);
    return out;
}

// A compressed SVG whose header says 64 x 64 and whose comment holds
// commentBytes: the SVG reader parses all of it to learn the size.
inline QByteArray hostileSvgz(qint64 commentBytes)
{
    return gzipFilled("<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" "
                      "height=\"64\"><!--",
                      'A', commentBytes, "--><rect width=\"64\" height=\"64\"/></svg>");
}

// A plain SVG of about the given bytes: shapes one after the other.
inline QByteArray largeSvg(qint64 bytes)
{
    QByteArray svg("<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\">");
    const QByteArray shape("<rect x=\"1\" y=\"1\" width=\"60\" height=\"60\" fill=\"#123456\" opacity=\"0.5\"/>");
    svg.reserve(int(bytes) + 64);
    while (svg.size() < bytes)
        svg += shape;
    return svg + "</svg>";
}

// An ICO whose directory says 16 x 16 and whose one entry is the given PNG.
inline QByteArray lyingIco(const QByteArray &png)
{
    QByteArray ico("\x00\x00\x01\x00\x01\x00", 6);  // an icon file of one entry
    ico.append("\x10\x10\x00\x00\x01\x00\x20\x00", 8); // 16 x 16, one plane, 32 bits
    uchar word[4];
    qToLittleEndian<quint32>(quint32(png.size()), word);
    ico.append(reinterpret_cast<const char *>(word), 4);
    qToLittleEndian<quint32>(22, word); // the picture follows the directory
    ico.append(reinterpret_cast<const char *>(word), 4);
    return ico + png;
}

// A black JPEG written progressively whose last scan is repeated until it
// has the given scans: each scan walks every block of the picture again.
inline QByteArray progressiveJpeg(const QSize &size, int scans)
{
    QImage black(size, QImage::Format_RGB32);
    black.fill(Qt::black);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    writer.write(black);
    const int end = bytes.lastIndexOf("\xff\xd9");
    const int lastScan = bytes.lastIndexOf("\xff\xda");
    const int written = bytes.count("\xff\xda");
    if (end < 0 || lastScan < 0)
        return QByteArray();
    const QByteArray scan = bytes.mid(lastScan, end - lastScan);
    QByteArray out = bytes.left(end);
    out.reserve(out.size() + scan.size() * qMax(0, scans - written) + 2);
    for (int i = written; i < scans; ++i)
        out += scan;
    return out + QByteArray("\xff\xd9", 2);
}

// Peak resident memory of this process in kilobytes since the last reset.
inline qint64 peakResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Lets the peak start again from what is resident now; false where the
// system does not allow it.
inline bool resetPeakResident()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

#endif // HUGEPICTURE_H
