#ifndef PICTUREWIRE_H
#define PICTUREWIRE_H

#include "Data/picturedecoder.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QVector>

// What the client and its picture helper process say to each other over the
// helper's standard input and output: frames of a 32-bit length and a
// payload. A request carries the picture's bytes (the helper opens no file);
// a reply carries raw pixels, which the client checks against what it asked
// before it believes any of them: once the helper has read a hostile
// picture, it is hostile too.
namespace PictureWire {

// Limits the helper puts on itself before it reads anything: its address
// space, and processor time over its life (it ends itself between pictures
// past half of that, so that the kernel's end falls on no picture it could
// have finished).
constexpr qint64 AddressSpace = 512LL << 20;
constexpr int CpuSeconds = 60;
// AddressSanitizer reserves terabytes of shadow before main(): a sanitized
// build limits processor time only.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool LimitsAddressSpace = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool LimitsAddressSpace = false;
#else
constexpr bool LimitsAddressSpace = true;
#endif
#else
constexpr bool LimitsAddressSpace = true;
#endif
// The most bytes a picture sent to the helper may have.
constexpr qint64 PictureBytes = 64LL << 20;

// A still's pixels, a movie's frames, or what a picture's header tells.
enum class Kind : quint8 { Still = 1, Movie = 2, Header = 3 };
enum class Status : quint8 { Picture = 1, None = 2 };

struct Request
{
    quint64 id = 0;
    Kind kind = Kind::Still;
    QSize bounds;
    qint64 maxPixels = PictureDecoder::MaxPixels;
    QByteArray bytes;
};

struct Reply
{
    quint64 id = 0;
    Status status = Status::None;
    QVector<QImage> frames;
    QVector<int> delaysMs;
    // A header's answer: its size is the reply's, and no frame comes.
    PictureHeader header;
    // The work the helper did for it, for the client's counters.
    qint64 decodes = 0;
    qint64 pixels = 0;
};

// Frames on the wire, length first.
constexpr int LengthBytes = 4;
QByteArray frame(const QByteArray &payload);
// The payload length a frame's first bytes announce; -1 while too few.
qint64 announced(const QByteArray &bytes);

QByteArray encode(const Request &request);
// A request's frame up to its picture's bytes, which follow it on the wire:
// a picture of megabytes is not copied to be framed.
QByteArray frameHead(const Request &request);
bool decode(const QByteArray &payload, Request *request);

QByteArray encode(const Reply &reply);
// The pixels a movie's frames may have together: a request's maxPixels,
// none or more meaning PictureDecoder::MaxMovieBytes' worth.
qint64 moviePixels(const Request &request);
// The most payload bytes a reply to request may have.
qint64 replyBytes(const Request &request);
// Whether payload is a well-formed reply to request within what it asked:
// its id, at most one frame for a still and MaxMovieFrames for a movie, each
// within the request's bounds and pixels, all of one size; for a header none,
// its size within the bounds and its pixels within the request's.
bool decode(const QByteArray &payload, const Request &request, Reply *reply);

} // namespace PictureWire

#endif // PICTUREWIRE_H
