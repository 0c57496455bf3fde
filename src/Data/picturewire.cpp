/*
 * Lays requests and replies out as flat payloads and reads them back, judging each reply against
 * the request it answers. Fields go through put and come back through Reader, big-endian and in
 * the same order and width, so a change to one side needs the other and the size constants too. A
 * request's layout is written in frameHead alone, which encode reuses. The limits on a reply come
 * from the same few helpers whether its length is bounded in advance by replyBytes or its contents
 * are checked by decode.
 */
#include "picturewire.h"

#include <QtEndian>

#include <cstring>

namespace PictureWire {

namespace {

// Fixed parts of the payloads.
constexpr int RequestHead = 8 + 1 + 4 + 4 + 8;
// Id, status, width, height, frame count, decodes and pixels: 37 bytes. A 2 x 2 still adds a
// 4-byte delay and 16 bytes of pixels, 57 in all.
constexpr int ReplyHead = 8 + 1 + 4 + 4 + 4 + 8 + 8;
constexpr int FrameHead = 4;
// A header's answer after the fixed part: pixels, playable, first delay.
constexpr int HeaderTail = 8 + 1 + 4;
// The longest first frame delay believed (a GIF's field holds at most this).
constexpr quint32 LongestDelayMs = 655350;

// The size of T is the field's width on the wire, so callers name T instead of leaving it to the
// argument's type.
template<typename T>
void put(QByteArray &out, T value)
{
    uchar bytes[sizeof(T)];
    qToBigEndian<T>(value, bytes);
    out.append(reinterpret_cast<const char *>(bytes), int(sizeof(T)));
}

// Reads from a payload, never past its end.
class Reader
{
public:
    explicit Reader(const QByteArray &bytes)
        : m_bytes(bytes)
    {
    }
    template<typename T>
    bool get(T *value)
    {
        // Compared with what is left, not by adding to m_at, so no sum can overflow. A failed read
        // changes neither the value nor the position.
        if (m_bytes.size() - m_at < int(sizeof(T)))
            return false;
        *value = qFromBigEndian<T>(reinterpret_cast<const uchar *>(m_bytes.constData() + m_at));
        m_at += int(sizeof(T));
        return true;
    }
    // Points into the payload without copying, so the result holds only while the payload is
    // unchanged; null when fewer bytes are left.
    const char *take(qint64 length)
    {
        if (length < 0 || m_bytes.size() - m_at < length)
            return nullptr;
        const char *at = m_bytes.constData() + m_at;
        m_at += int(length);
        return at;
    }
    int left() const { return m_bytes.size() - m_at; }

private:
    // A reference, not a copy: the payload must outlive the reader.
    const QByteArray &m_bytes;
    int m_at = 0;
};

qint64 framesAllowed(const Request &request)
{
    return request.kind == Kind::Movie ? PictureDecoder::MaxMovieFrames : 1;
}

// The pixels one frame of a reply may have.
qint64 pixelsAllowed(const Request &request)
{
    // Bounds can only narrow the limit: 100 x 50 allows 5000 pixels, or fewer if the first limit
    // is lower. Empty bounds leave that limit as it is.
    qint64 pixels = request.kind == Kind::Movie ? PictureDecoder::MaxMoviePixels : request.maxPixels;
    if (!request.bounds.isEmpty())
        pixels = qMin(pixels, qint64(request.bounds.width()) * request.bounds.height());
    return pixels;
}

bool decodeHeader(Reader &in, const Request &request, const QSize &size, quint8 status, quint32 frames,
                  Reply *reply)
{
    // The exact tail length is settled here, which is why the three reads below ignore their
    // results.
    if (status != quint8(Status::Picture) || frames != 0 || size.isEmpty() || in.left() != HeaderTail)
        return false;
    if (!request.bounds.isEmpty() && (size.width() > request.bounds.width() || size.height() > request.bounds.height()))
        return false;
    qint64 pixels = 0;
    quint8 playable = 0;
    quint32 delay = 0;
    in.get(&pixels);
    in.get(&playable);
    in.get(&delay);
    // Its pixels are the whole picture's: at least those shown, at most
    // those asked; a movie's within the movie bound.
    if (pixels < qint64(size.width()) * size.height() || pixels > request.maxPixels || playable > 1
        || (playable && pixels > PictureDecoder::MaxMoviePixels))
        return false;
    reply->status = Status::Picture;
    reply->header.size = size;
    reply->header.pixels = pixels;
    reply->header.playable = playable == 1;
    reply->header.frameDelay = int(qMin(delay, LongestDelayMs));
    return true;
}

} // namespace

qint64 moviePixels(const Request &request)
{
    // Four bytes a pixel turn the byte limit into a pixel limit.
    const qint64 most = PictureDecoder::MaxMovieBytes / 4;
    return request.maxPixels > 0 ? qMin(request.maxPixels, most) : most;
}

QByteArray frame(const QByteArray &payload)
{
    QByteArray out;
    out.reserve(LengthBytes + payload.size());
    put<quint32>(out, quint32(payload.size()));
    return out + payload;
}

qint64 announced(const QByteArray &bytes)
{
    if (bytes.size() < LengthBytes)
        return -1;
    // An unsigned 32-bit length fits the wider return type whole, so no announced length can be
    // mistaken for -1. It is not limited here.
    return qFromBigEndian<quint32>(reinterpret_cast<const uchar *>(bytes.constData()));
}

QByteArray encode(const Request &request)
{
    return frameHead(request).mid(LengthBytes) + request.bytes;
}

QByteArray frameHead(const Request &request)
{
    QByteArray out;
    // Counts the picture's bytes though they are not appended: for a picture of 1000 bytes this
    // announces 1025, while the head itself is 29 bytes long.
    put<quint32>(out, quint32(RequestHead + request.bytes.size()));
    put<quint64>(out, request.id);
    put<quint8>(out, quint8(request.kind));
    put<qint32>(out, request.bounds.width());
    put<qint32>(out, request.bounds.height());
    put<qint64>(out, request.maxPixels);
    return out;
}

bool decode(const QByteArray &payload, Request *request)
{
    Reader in(payload);
    quint8 kind = 0;
    qint32 width = 0;
    qint32 height = 0;
    if (!in.get(&request->id) || !in.get(&kind) || !in.get(&width) || !in.get(&height)
        || !in.get(&request->maxPixels))
        return false;
    if (kind != quint8(Kind::Still) && kind != quint8(Kind::Movie) && kind != quint8(Kind::Header))
        return false;
    request->kind = Kind(kind);
    request->bounds = QSize(width, height);
    // Whatever follows the fixed 25 bytes is the picture, even when that is nothing.
    request->bytes = payload.mid(RequestHead);
    return true;
}

QByteArray encode(const Reply &reply)
{
    QByteArray out;
    // A reply does not carry its kind: no frames and a header size that is not empty select the
    // header layout. The frame count goes out as 0, which decodeHeader insists on.
    if (reply.frames.isEmpty() && !reply.header.size.isEmpty() && reply.status == Status::Picture) {
        put<quint64>(out, reply.id);
        put<quint8>(out, quint8(Status::Picture));
        put<quint32>(out, quint32(reply.header.size.width()));
        put<quint32>(out, quint32(reply.header.size.height()));
        put<quint32>(out, 0);
        put<qint64>(out, reply.decodes);
        put<qint64>(out, reply.pixels);
        put<qint64>(out, reply.header.pixels);
        put<quint8>(out, reply.header.playable ? 1 : 0);
        put<quint32>(out, quint32(qMax(reply.header.frameDelay, 0)));
        return out;
    }
    const bool picture = reply.status == Status::Picture && !reply.frames.isEmpty();
    // The first frame's size is sent for all, and the loop below reads that many rows and pixels
    // from each, so the frames must share one size.
    const QSize size = picture ? reply.frames.first().size() : QSize(0, 0);
    put<quint64>(out, reply.id);
    put<quint8>(out, quint8(picture ? Status::Picture : Status::None));
    put<quint32>(out, quint32(size.width()));
    put<quint32>(out, quint32(size.height()));
    put<quint32>(out, quint32(picture ? reply.frames.size() : 0));
    put<qint64>(out, reply.decodes);
    put<qint64>(out, reply.pixels);
    if (!picture)
        return out;
    for (int i = 0; i < reply.frames.size(); ++i) {
        // Pixels travel as they lie in memory, in the machine's own byte order, unlike the fields.
        // Both processes run on one machine, and decode builds images of this same format.
        const QImage frame = reply.frames.at(i).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        put<quint32>(out, quint32(qMax(reply.delaysMs.value(i), 0)));
        for (int y = 0; y < size.height(); ++y)
            out.append(reinterpret_cast<const char *>(frame.constScanLine(y)), size.width() * 4);
    }
    return out;
}

qint64 replyBytes(const Request &request)
{
    if (request.kind == Kind::Header)
        return ReplyHead + HeaderTail;
    const qint64 frames = framesAllowed(request);
    qint64 pixels = frames * pixelsAllowed(request);
    if (request.kind == Kind::Movie)
        pixels = qMin(pixels, moviePixels(request));
    // A still within 100 x 50, if maxPixels allows that much, may take 37 + 4 + 20000 = 20041
    // bytes.
    return ReplyHead + frames * FrameHead + pixels * 4;
}

// Pass a fresh reply: frames are appended to what it holds, and a None answer leaves its status
// untouched. After false it may be partly filled and must not be used.
bool decode(const QByteArray &payload, const Request &request, Reply *reply)
{
    Reader in(payload);
    quint8 status = 0;
    quint32 width = 0;
    quint32 height = 0;
    quint32 frames = 0;
    if (!in.get(&reply->id) || !in.get(&status) || !in.get(&width) || !in.get(&height) || !in.get(&frames)
        || !in.get(&reply->decodes) || !in.get(&reply->pixels))
        return false;
    if (reply->id != request.id)
        return false;
    if (status == quint8(Status::None))
        return frames == 0 && in.left() == 0;
    // Comes before the frame checks, since a header's answer has 0 frames and they require at
    // least one.
    if (request.kind == Kind::Header)
        return decodeHeader(in, request, QSize(int(qMin<quint32>(width, INT_MAX)), int(qMin<quint32>(height, INT_MAX))),
                            status, frames, reply);
    if (status != quint8(Status::Picture) || frames < 1 || frames > framesAllowed(request) || width < 1
        || height < 1)
        return false;
    // Clamped because a larger unsigned value could turn negative as an int and pass the
    // comparison with the bounds.
    const QSize size(int(qMin<quint32>(width, INT_MAX)), int(qMin<quint32>(height, INT_MAX)));
    if (!request.bounds.isEmpty() && (size.width() > request.bounds.width() || size.height() > request.bounds.height()))
        return false;
    const qint64 pixels = qint64(width) * height;
    if (pixels > pixelsAllowed(request) || qint64(frames) * pixels * 4 > replyBytes(request)
        || (request.kind == Kind::Movie && qint64(frames) * pixels > moviePixels(request)))
        return false;
    // The loop below reads delays and rows without testing for a short payload; it relies on this
    // exact match.
    if (in.left() != qint64(frames) * (FrameHead + pixels * 4))
        return false;
    reply->status = Status::Picture;
    for (quint32 i = 0; i < frames; ++i) {
        quint32 delay = 0;
        in.get(&delay);
        QImage frame(size, QImage::Format_ARGB32_Premultiplied);
        // The image is null when its memory cannot be had.
        if (frame.isNull())
            return false;
        const char *rows = in.take(pixels * 4);
        for (int y = 0; y < size.height(); ++y)
            std::memcpy(frame.scanLine(y), rows + qint64(y) * size.width() * 4, size_t(size.width()) * 4);
        reply->frames.append(frame);
        reply->delaysMs.append(int(qMin<quint32>(delay, INT_MAX)));
    }
    return true;
}

} // namespace PictureWire
