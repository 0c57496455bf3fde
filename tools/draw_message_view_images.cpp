// Draws the pictures of the message view: the resend, play and stop icons
// (32 x 32), the ok, no and info badges of file cards and tips, and the
// loading spinner, an animated GIF written by the small encoder below (Qt
// reads GIF but does not write it). Everything is drawn here, so the images
// are the project's own.
//
// Build and run from the project folder:
//   g++ -std=c++17 -fPIC tools/draw_message_view_images.cpp -o /tmp/draw_message_view_images \
//       $(pkg-config --cflags --libs Qt5Gui)
//   QT_QPA_PLATFORM=offscreen /tmp/draw_message_view_images resources/images

#include "drawingkit.h"

#include <QFile>
#include <QGuiApplication>
#include <QtMath>

#include <cstdio>
#include <map>
#include <vector>

namespace {

using namespace drawingkit;

// Paints small icons and a twelve-frame spinner in memory and writes them below the folder named
// on the command line. Each drawing function starts from a transparent canvas and returns a
// finished image; main passes the still ones to save and gathers the spinner frames for writeGif.
// There pixels become palette indexes, lzw turns those into codes of growing width, and BitWriter
// packs the codes into bytes. The GIF comes after the PNGs because save creates the Chat folder
// and writeGif does not.
const QColor resendRed(0xe8, 0x45, 0x3c);
const QColor playBlue(0x1e, 0x88, 0xe5);
const QColor okGreen(0x2f, 0xb9, 0x5d);
const QColor infoBlue(0x3a, 0x8e, 0xe6);

QImage resend()
{
    QImage image = canvas(32, 32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(resendRed);
    p.drawEllipse(QRectF(2, 2, 28, 28));
    p.setPen(roundPen(Qt::white, 3.5));
    p.drawLine(QPointF(16, 8), QPointF(16, 19));
    // The round cap of the 3.5 wide pen turns this point into a dot as wide as the stroke above
    // it.
    p.drawPoint(QPointF(16, 24.5));
    return image;
}

QImage play(bool stop)
{
    QImage image = canvas(32, 32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(roundPen(playBlue, 2.5));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(2, 2, 28, 28));
    p.setPen(Qt::NoPen);
    p.setBrush(playBlue);
    // The triangle's corners average to the circle's centre, (12.5 + 23 + 12.5) / 3 = 16, so it
    // looks balanced although its box sits to the right.
    if (stop)
        p.drawRoundedRect(QRectF(11, 11, 10, 10), 1.5, 1.5);
    else
        p.drawPolygon(QPolygonF({QPointF(12.5, 9.5), QPointF(23, 16), QPointF(12.5, 22.5)}));
    return image;
}

// Kind 0 draws a tick, 1 a cross and any other value an "i". All strokes scale with the disc's
// radius, so one set of factors serves every size.
QImage badge(int width, int height, const QColor &color, int kind)
{
    QImage image = canvas(width, height);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The disc is one less than the shorter side, which leaves half a point for the smoothed edge.
    // For 16 x 14 the side is 13 and the disc starts at (1.5, 0.5).
    const qreal side = qMin(width, height) - 1;
    const QRectF disc((width - side) / 2, (height - side) / 2, side, side);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(disc);
    const QPointF c = disc.center();
    const qreal r = side / 2;
    p.setPen(roundPen(Qt::white, side / 8));
    if (kind == 0) {
        p.drawPolyline(QPolygonF({c + QPointF(-r * 0.45, 0), c + QPointF(-r * 0.1, r * 0.35), c + QPointF(r * 0.5, -r * 0.35)}));
    } else if (kind == 1) {
        p.drawLine(c + QPointF(-r * 0.4, -r * 0.4), c + QPointF(r * 0.4, r * 0.4));
        p.drawLine(c + QPointF(r * 0.4, -r * 0.4), c + QPointF(-r * 0.4, r * 0.4));
    } else {
        p.drawLine(c + QPointF(0, -r * 0.05), c + QPointF(0, r * 0.45));
        p.drawPoint(c + QPointF(0, -r * 0.45));
    }
    return image;
}

// Twelve frames of a ring of dots whose bright dot goes round.
QImage spinnerFrame(int frame)
{
    QImage image = canvas(24, 24);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 12; ++i) {
        // Counts how many frames ago the ring's head was at dot i; adding 12 keeps the remainder
        // from going negative. In frame 0, dot 0 has age 0 and the darkest shade, 90, while dot 1
        // has age 11 and the lightest, 222.
        const int age = (frame - i + 12) % 12;
        const int shade = 90 + age * 12;
        p.setBrush(QColor(shade, shade, shade));
        // Steps of 30 degrees; sine for x and minus cosine for y put dot 0 at the top and run
        // clockwise.
        const qreal angle = i * M_PI / 6;
        p.drawEllipse(QPointF(12 + 8.5 * qSin(angle), 12 - 8.5 * qCos(angle)), 2.2, 2.2);
    }
    return image;
}

// GIF writing: a 64-colour grey palette with index 0 transparent, and LZW
// codes packed least significant bit first.
class BitWriter
{
public:
    // The code must have no bits above width, or they would spoil the next code. At most 7 bits
    // wait between calls, so a 12-bit code makes 19 and fits the 32-bit buffer.
    void put(int code, int width)
    {
        m_value |= quint32(code) << m_bits;
        m_bits += width;
        while (m_bits >= 8) {
            m_bytes.push_back(char(m_value & 0xff));
            m_value >>= 8;
            m_bits -= 8;
        }
    }
    QByteArray finish()
    {
        // The last partial byte goes out with zeros in its unused high bits.
        if (m_bits > 0)
            m_bytes.push_back(char(m_value & 0xff));
        return QByteArray(m_bytes.data(), int(m_bytes.size()));
    }

private:
    std::vector<char> m_bytes;
    quint32 m_value = 0;
    int m_bits = 0;
};

// Pixels must be below 1 << minCodeSize, since such codes stand for themselves and the next two
// mean clear and stop. With size 6, pixels 0, 0, 0 give 64 (clear), 0, 66 (the new pair 0, 0) and
// 65 (stop).
QByteArray lzw(const std::vector<uchar> &pixels, int minCodeSize)
{
    const int clear = 1 << minCodeSize;
    const int stop = clear + 1;
    BitWriter out;
    std::map<std::pair<int, int>, int> table;
    int next = stop + 1;
    int width = minCodeSize + 1;
    out.put(clear, width);
    int prefix = pixels.empty() ? -1 : pixels[0];
    for (size_t i = 1; i < pixels.size(); ++i) {
        const int c = pixels[i];
        auto it = table.find({prefix, c});
        if (it != table.end()) {
            prefix = it->second;
            continue;
        }
        out.put(prefix, width);
        if (next < 4096) {
            table[{prefix, c}] = next++;
            // The decoder learns each entry one code later than this table does, so the width
            // grows only once next has passed the limit. At width 7 that is after entry 128 is
            // added, not 127.
            if (next > (1 << width) && width < 12)
                ++width;
        } else {
            // The table is full at 4096 entries, the limit of 12-bit codes. The clear code still
            // goes out at the old width; only then do both sides start afresh.
            out.put(clear, width);
            table.clear();
            next = stop + 1;
            width = minCodeSize + 1;
        }
        prefix = c;
    }
    if (prefix >= 0)
        out.put(prefix, width);
    out.put(stop, width);
    return out.finish();
}

bool writeGif(const QList<QImage> &frames, int delayCs, const QString &path)
{
    // The list must not be empty, and the first frame's size is used to read every other one.
    const int w = frames.first().width();
    const int h = frames.first().height();
    QByteArray gif("GIF89a");
    auto word = [&gif](int v) { gif.append(char(v & 0xff)).append(char((v >> 8) & 0xff)); };
    word(w);
    word(h);
    gif.append(char(0xf5)); // global table of 64 colours
    gif.append(char(0)).append(char(0));
    for (int i = 0; i < 64; ++i) {
        const int g = i * 255 / 63;
        gif.append(char(g)).append(char(g)).append(char(g));
    }
    // The length is given because the block contains zero bytes, which would end a plain C string
    // early.
    gif.append("\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    for (const QImage &frame : frames) {
        gif.append("\x21\xf9\x04\x09", 4); // restore to background, transparent index
        word(delayCs);
        gif.append(char(0)).append(char(0));
        gif.append(char(0x2c));
        word(0);
        word(0);
        word(w);
        word(h);
        gif.append(char(0));
        std::vector<uchar> pixels;
        const QImage argb = frame.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const QRgb px = argb.pixel(x, y);
                // Index 0 is kept for transparency, so even black pixels get at least 1. Shade 90
                // becomes 90 * 63 / 255 = 22.
                pixels.push_back(qAlpha(px) < 96 ? 0 : uchar(qMax(1, qGray(px) * 63 / 255)));
            }
        }
        // Must agree with the 64-entry palette and with the size passed to lzw.
        gif.append(char(6));
        const QByteArray data = lzw(pixels, 6);
        // GIF data travels in blocks led by a one-byte length, hence 255 at most; a zero length
        // ends them.
        for (int at = 0; at < data.size(); at += 255) {
            const QByteArray chunk = data.mid(at, 255);
            gif.append(char(chunk.size())).append(chunk);
        }
        gif.append(char(0));
    }
    gif.append(char(0x3b));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(gif) != gif.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s IMAGES_FOLDER\n", argv[0]);
        return 2;
    }
    const QString images = QString::fromLocal8Bit(argv[1]);
    QList<QImage> frames;
    for (int i = 0; i < 12; ++i)
        frames << spinnerFrame(i);
    // The chain stops at the first failure, leaving later images unwritten. A delay of 8
    // hundredths over 12 frames makes one turn last 0.96 seconds.
    const bool ok = save(resend(), images, "Chat/resend.png") && save(play(false), images, "Chat/player_play.png")
        && save(play(true), images, "Chat/player_stop.png")
        && save(badge(16, 14, okGreen, 0), images, "SystemSettings/btn_ok.png")
        && save(badge(14, 14, resendRed, 1), images, "SystemSettings/btn_no.png")
        && save(badge(16, 16, infoBlue, 2), images, "SystemSettings/btn_info.png")
        && writeGif(frames, 8, images + QStringLiteral("/Chat/Loading_image.gif"));
    return ok ? 0 : 1;
}
