/*
 * Cuts a byte stream into packets by the length in each header. peek() judges bytes already
 * received; the blocking readers fetch a header, let peek() check its length, then fetch the rest.
 * The stream variant turns the outcome into a status.
 */
#include "packetframing.h"

#include <QDataStream>
#include <QIODevice>
#include <QtEndian>

#include <cstring>

namespace PacketFraming {

namespace {
// How long a blocking read waits for the next bytes of a started packet.
constexpr int ReadWaitMsecs = 30000;
} // namespace

Frame peek(const QByteArray &buffer, quint32 *length, QString *error)
{
    if (buffer.size() < HeaderSize)
        return Frame::NeedMore;
    *length = qFromBigEndian<quint32>(buffer.constData());
    // Checked before the buffer's size, so a bad length is refused from the header alone instead
    // of waiting for its bytes.
    if (!lengthAllowed(*length)) {
        if (error)
            *error = QStringLiteral("bad packet length %1").arg(*length);
        return Frame::Malformed;
    }
    return quint32(buffer.size()) < *length ? Frame::NeedMore : Frame::Complete;
}

bool readExactly(QIODevice *device, int size, QByteArray *out)
{
    out->clear();
    out->reserve(size);
    while (out->size() < size) {
        const QByteArray part = device->read(size - out->size());
        out->append(part);
        // Waits only after an empty read, so the time limit starts anew with each piece.
        if (out->size() < size && part.isEmpty() && !device->waitForReadyRead(ReadWaitMsecs))
            return false;
    }
    return true;
}

Frame readBlocking(QIODevice *device, QByteArray *frame)
{
    QByteArray header;
    if (!device || !readExactly(device, HeaderSize, &header))
        return Frame::NeedMore;
    quint32 length = 0;
    // With only the header in hand, peek() answers NeedMore for any packet that has a text, so
    // just Malformed matters here. A length of 16 leaves nothing more to read.
    if (peek(header, &length, nullptr) == Frame::Malformed)
        return Frame::Malformed;
    QByteArray text;
    if (!readExactly(device, int(length) - HeaderSize, &text))
        return Frame::NeedMore;
    *frame = header + text;
    return Frame::Complete;
}

bool readBlocking(QDataStream &stream, QByteArray *frame)
{
    switch (readBlocking(stream.device(), frame)) {
    case Frame::NeedMore:
        stream.setStatus(QDataStream::ReadPastEnd);
        return false;
    case Frame::Malformed:
        stream.setStatus(QDataStream::ReadCorruptData);
        return false;
    case Frame::Complete:
        break;
    }
    return true;
}

QString utf8UpToNul(const char *data, int size)
{
    const char *nul = static_cast<const char *>(memchr(data, 0, size_t(size)));
    return QString::fromUtf8(data, nul ? int(nul - data) : size);
}

} // namespace PacketFraming
