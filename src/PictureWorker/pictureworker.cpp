/*
 * Runs a request loop over two file descriptors: read a length, read that many bytes, decode the
 * request, decode its picture, write the framed reply. The limits on the process have to be set
 * before the loop starts, since they bound whatever a decoder does with the bytes. No request
 * leaves state here for the next one; what adds up is the processor time, which the loop checks
 * after each reply.
 */
#include "pictureworker.h"

#include "Data/picturedecoder.h"

#include <csignal>
#include <cerrno>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace PictureWorker {

namespace {

bool setLimit(int resource, rlim_t value)
{
    // Soft and hard limit are set alike, so the process cannot raise the soft one again later.
    const rlimit limit{value, value};
    return setrlimit(resource, &limit) == 0;
}

bool readExactly(int fd, char *into, qint64 length)
{
    // A pipe may deliver a frame in pieces, so reading goes on until length is used up. End of
    // input and an error both give false, even after some bytes have arrived.
    while (length > 0) {
        const ssize_t got = ::read(fd, into, size_t(qMin<qint64>(length, 1 << 20)));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        into += got;
        length -= got;
    }
    return true;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    const char *from = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t put = ::write(fd, from, size_t(left));
        if (put < 0 && errno == EINTR)
            continue;
        // A write that takes nothing counts as failure, or the loop could spin without end.
        if (put <= 0)
            return false;
        from += put;
        left -= put;
    }
    return true;
}

qint64 cpuSecondsUsed()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Whole seconds only, the fractions dropped: 1.9 user and 1.9 system seconds count as 2.
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec;
}

// A request's fixed part, beside the picture's bytes.
constexpr qint64 RequestHeadRoom = 64;

} // namespace

bool limitSelf()
{
    // A client gone for any reason takes its helper along.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
        return false;
    if (PictureWire::LimitsAddressSpace && !setLimit(RLIMIT_AS, rlim_t(PictureWire::AddressSpace)))
        return false;
    // The file size limit of zero concerns regular files, so replies still pass through a pipe.
    return setLimit(RLIMIT_CPU, PictureWire::CpuSeconds) && setLimit(RLIMIT_CORE, 0) && setLimit(RLIMIT_FSIZE, 0);
}

QByteArray answer(const PictureWire::Request &request)
{
    // The decoder's counters run on from request to request; the values before the work are
    // subtracted below, so the reply reports this request's share. A header request returns before
    // that and leaves both fields as they were made.
    const qint64 decodes = PictureDecoder::decodes();
    const qint64 pixels = PictureDecoder::decodedPixels();
    PictureWire::Reply reply;
    reply.id = request.id;
    if (request.kind == PictureWire::Kind::Header) {
        reply.header = PictureDecoder::headerFromData(request.bytes, request.bounds, request.maxPixels);
        reply.status = reply.header.size.isEmpty() ? PictureWire::Status::None : PictureWire::Status::Picture;
        return PictureWire::encode(reply);
    }
    if (request.kind == PictureWire::Kind::Movie) {
        const DecodedMovie movie = PictureDecoder::movieFromData(request.bytes, request.bounds,
                                                                   PictureWire::moviePixels(request));
        reply.frames = movie.frames;
        reply.delaysMs = movie.delaysMs;
    } else {
        const QImage image = PictureDecoder::fromData(request.bytes, request.bounds, request.maxPixels);
        // A null image is not added, so a failed decode leaves frames empty and the status becomes
        // None.
        if (!image.isNull())
            reply.frames.append(image);
    }
    reply.status = reply.frames.isEmpty() ? PictureWire::Status::None : PictureWire::Status::Picture;
    reply.decodes = PictureDecoder::decodes() - decodes;
    reply.pixels = PictureDecoder::decodedPixels() - pixels;
    return PictureWire::encode(reply);
}

// Exit code 0 means the input ended or the processor time is half used, 1 a bad frame or a failed
// write.
int serve(int in, int out)
{
    for (;;) {
        QByteArray length(PictureWire::LengthBytes, 0);
        if (!readExactly(in, length.data(), length.size()))
            return 0;
        const qint64 size = PictureWire::announced(length);
        // Tested before the buffer is made, so that an oversized announcement costs no memory.
        if (size > PictureWire::PictureBytes + RequestHeadRoom)
            return 1;
        QByteArray payload(int(size), Qt::Uninitialized);
        PictureWire::Request request;
        if (!readExactly(in, payload.data(), size) || !PictureWire::decode(payload, &request))
            return 1;
        // Lets payload give up its bytes before the picture is decoded.
        payload.clear();
        if (!writeAll(out, PictureWire::frame(answer(request))))
            return 1;
        // Ended between pictures, before the kernel ends it within one.
        if (cpuSecondsUsed() * 2 >= PictureWire::CpuSeconds)
            return 0;
    }
}

} // namespace PictureWorker
