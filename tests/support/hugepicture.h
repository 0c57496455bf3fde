#ifndef HUGEPICTURE_H
#define HUGEPICTURE_H

#include <QByteArray>
#include <QFile>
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

// A two-frame animated GIF whose canvas has the given size and whose frames
// are one black pixel each: a few dozen bytes that play at canvas size.
inline QByteArray hugeGif(const QSize &size)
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
    for (int frame = 0; frame < 2; ++frame) {
        gif.append("\x21\xf9\x04\x00\x0a\x00\x00\x00", 8); // 100 ms
        gif.append("\x2c", 1);
        word(frame);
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
