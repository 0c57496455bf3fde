#include "pngreducer.h"

#include <QIODevice>

#include <png.h>

#include <csetjmp>
#include <memory>
#include <vector>

namespace {

// A row wider than this (4 MiB at four bytes a pixel) goes to Qt's reader,
// which holds it anyway.
constexpr png_uint_32 MaxStreamedWidth = 1u << 20;
constexpr int LastPass = 6;

void readBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto *device = static_cast<QIODevice *>(png_get_io_ptr(png));
    png_size_t done = 0;
    while (done < length) {
        const qint64 got = device->read(reinterpret_cast<char *>(data + done), qint64(length - done));
        if (got <= 0)
            png_error(png, "truncated");
        done += png_size_t(got);
    }
}

// Silent: a hostile file's complaints are not the user's, and an error
// returns through setjmp.
void quietError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void quietWarning(png_structp, png_const_charp)
{
}

// What lives across the decode; allocated before the setjmp, so a jump
// back leaves nothing behind.
struct Reduction
{
    png_structp png = nullptr;
    png_infop info = nullptr;
    QSize target;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int channels = 0;
    std::vector<png_byte> row;
    // Per target column: the sums of its channels over the band of rows.
    std::vector<quint64> sums;
    std::vector<quint32> columnCounts;
    quint32 bandRows = 0;
    int band = 0;
    int filled = 0; // target rows written so far
    QImage image;

    ~Reduction() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }

    // Adds one source row (channels bytes a pixel, full width) to the band.
    void add(const png_byte *pixels)
    {
        const int tw = target.width();
        quint64 *sum = sums.data();
        png_uint_32 x = 0;
        for (int ox = 0; ox < tw; ++ox, sum += 4) {
            const png_uint_32 end = png_uint_32(quint64(ox + 1) * width / tw);
            quint64 s0 = 0, s1 = 0, s2 = 0, s3 = 0;
            for (; x < end; ++x) {
                const png_byte *p = pixels + size_t(x) * channels;
                switch (channels) {
                case 1:
                    s0 += p[0];
                    break;
                case 2: // premultiplied while summed, so a clear pixel adds no colour
                    s0 += quint32(p[0]) * p[1];
                    s3 += p[1];
                    break;
                case 3:
                    s0 += p[0];
                    s1 += p[1];
                    s2 += p[2];
                    break;
                default:
                    s0 += quint32(p[0]) * p[3];
                    s1 += quint32(p[1]) * p[3];
                    s2 += quint32(p[2]) * p[3];
                    s3 += p[3];
                    break;
                }
            }
            sum[0] += s0;
            sum[1] += s1;
            sum[2] += s2;
            sum[3] += s3;
        }
        ++bandRows;
    }

    // Writes the band as target row `band`; rows before it that got no
    // source row (an interlaced picture's even rows) copy it.
    void flush()
    {
        if (bandRows == 0)
            return;
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(band));
        const quint64 *sum = sums.data();
        for (int ox = 0; ox < target.width(); ++ox, sum += 4) {
            const quint64 n = quint64(columnCounts[size_t(ox)]) * bandRows;
            switch (channels) {
            case 1: {
                const int g = int(sum[0] / n);
                line[ox] = qRgb(g, g, g);
                break;
            }
            case 2: {
                const int g = int(sum[0] / (n * 255));
                line[ox] = qRgba(g, g, g, int(sum[3] / n));
                break;
            }
            case 3:
                line[ox] = qRgb(int(sum[0] / n), int(sum[1] / n), int(sum[2] / n));
                break;
            default:
                line[ox] = qRgba(int(sum[0] / (n * 255)), int(sum[1] / (n * 255)), int(sum[2] / (n * 255)),
                                 int(sum[3] / n));
                break;
            }
        }
        for (; filled < band; ++filled)
            memcpy(image.scanLine(filled), line, size_t(target.width()) * 4);
        filled = band + 1;
        std::fill(sums.begin(), sums.end(), 0);
        bandRows = 0;
    }

    // Source row y goes to its band, the bands before it written first.
    void take(png_uint_32 y, const png_byte *pixels)
    {
        while (band < target.height() - 1 && y >= png_uint_32(quint64(band + 1) * height / target.height())) {
            flush();
            ++band;
        }
        add(pixels);
    }

    void finish()
    {
        flush();
        const auto *last = image.constScanLine(qMax(0, filled - 1));
        for (; filled < target.height(); ++filled)
            memcpy(image.scanLine(filled), last, size_t(target.width()) * 4);
    }
};

// The decode itself: every object it makes is made before the setjmp.
PngReducer::Outcome reduce(Reduction &r, QIODevice *device)
{
    if (setjmp(png_jmpbuf(r.png)))
        return PngReducer::Outcome::Failed;
    png_set_read_fn(r.png, device, readBytes);
    png_read_info(r.png, r.info);
    int depth = 0;
    int colour = 0;
    int interlace = 0;
    png_get_IHDR(r.png, r.info, &r.width, &r.height, &depth, &colour, &interlace, nullptr, nullptr);
    const bool interlaced = interlace == PNG_INTERLACE_ADAM7;
    if (r.width > MaxStreamedWidth || png_uint_32(r.target.width()) > r.width
        || png_uint_32(r.target.height()) > r.height || (interlaced && r.height < 2))
        return PngReducer::Outcome::NotHandled;
    // Every kind to 8-bit grey, grey and alpha, RGB or RGBA.
    png_set_expand(r.png);
    png_set_strip_16(r.png);
    png_read_update_info(r.png, r.info);
    r.channels = png_get_channels(r.png, r.info);
    if (r.channels < 1 || r.channels > 4 || png_get_rowbytes(r.png, r.info) < size_t(r.width) * r.channels)
        return PngReducer::Outcome::Failed;
    r.row.resize(png_get_rowbytes(r.png, r.info));
    const int tw = r.target.width();
    r.sums.assign(size_t(tw) * 4, 0);
    r.columnCounts.resize(size_t(tw));
    for (int ox = 0; ox < tw; ++ox)
        r.columnCounts[size_t(ox)] = png_uint_32(quint64(ox + 1) * r.width / tw) - png_uint_32(quint64(ox) * r.width / tw);
    const bool alpha = r.channels == 2 || r.channels == 4;
    r.image = QImage(r.target, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (r.image.isNull())
        return PngReducer::Outcome::Failed;

    if (!interlaced) {
        for (png_uint_32 y = 0; y < r.height; ++y) {
            png_read_row(r.png, r.row.data(), nullptr);
            r.take(y, r.row.data());
        }
    } else {
        // Each pass is read as its own small picture; the earlier ones are
        // read past, the last gives every odd row whole.
        for (int pass = 0; pass <= LastPass; ++pass) {
            if (PNG_PASS_COLS(r.width, pass) == 0)
                continue;
            const png_uint_32 rows = PNG_PASS_ROWS(r.height, pass);
            for (png_uint_32 i = 0; i < rows; ++i) {
                png_read_row(r.png, r.row.data(), nullptr);
                if (pass == LastPass)
                    r.take(2 * i + 1, r.row.data());
            }
        }
    }
    r.finish();
    return PngReducer::Outcome::Read;
}

} // namespace

bool PngReducer::isPng(QIODevice *device)
{
    const QByteArray signature = device ? device->peek(8) : QByteArray();
    return signature.size() == 8 && png_sig_cmp(reinterpret_cast<png_const_bytep>(signature.constData()), 0, 8) == 0;
}

QImage PngReducer::read(QIODevice *device, const QSize &target, Outcome *outcome)
{
    *outcome = Outcome::NotHandled;
    if (target.isEmpty() || !isPng(device))
        return QImage();
    auto r = std::make_unique<Reduction>();
    r->target = target;
    r->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, quietError, quietWarning);
    if (!r->png)
        return QImage();
    r->info = png_create_info_struct(r->png);
    if (!r->info)
        return QImage();
    *outcome = reduce(*r, device);
    return *outcome == Outcome::Read ? r->image : QImage();
}
