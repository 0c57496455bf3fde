#ifndef PACKETFRAMING_H
#define PACKETFRAMING_H

#include <QByteArray>
#include <QString>
#include <QtEndian>

class QDataStream;
class QIODevice;

// What the command packet and the file-server packet share on the wire: a
// 16-byte header whose first field is the whole length, then a text whose
// head (parameter line and property lines) ends at the first empty line.
namespace PacketFraming {

constexpr int HeaderSize = 16;
// Anything larger is a protocol error, on the wire and after inflation.
constexpr quint32 MaxLength = 64u * 1024u * 1024u;

enum class Frame { NeedMore, Complete, Malformed };

// Whether a packet may have that whole length.
inline bool lengthAllowed(quint32 length)
{
    return length >= quint32(HeaderSize) && length <= MaxLength;
}

// The header's first twelve bytes, alike in both kinds of packet; the last
// four mean something else to each.
struct Header
{
    quint32 length = 0;
    quint32 requestId = 0;
    qint8 flag1 = 0;
    qint8 flag2 = 0;
    quint16 command = 0;

    static Header read(const char *data)
    {
        return Header{qFromBigEndian<quint32>(data), qFromBigEndian<quint32>(data + 4), qint8(data[8]),
                      qint8(data[9]), qFromBigEndian<quint16>(data + 10)};
    }

    void write(char *out) const
    {
        qToBigEndian(length, out);
        qToBigEndian(requestId, out + 4);
        out[8] = char(flag1);
        out[9] = char(flag2);
        qToBigEndian(command, out + 10);
    }
};

// Whether a whole packet waits at the front of the buffer; on Complete the
// length is set, on Malformed the error says why.
Frame peek(const QByteArray &buffer, quint32 *length, QString *error);

// Reads one whole packet (header and text) from a device owned by a worker
// thread, waiting up to 30 s for each next piece. Complete, Malformed (bad
// length) or NeedMore (the peer went silent or away mid-packet).
Frame readBlocking(QIODevice *device, QByteArray *frame);

// The same for a packet reader: false with the stream's status set to
// ReadPastEnd (silent peer) or ReadCorruptData (bad length).
bool readBlocking(QDataStream &stream, QByteArray *frame);

// Reads exactly size bytes, waiting up to 30 s for each next piece.
bool readExactly(QIODevice *device, int size, QByteArray *out);

// UTF-8 text up to the first zero byte.
QString utf8UpToNul(const char *data, int size);

// Calls lineFn(data, length, first) for each line of the head that ends at
// blank (the index of the first "\n\n"), the parameter line first.
template <typename LineFn>
void forEachHeadLine(const QByteArray &text, int blank, LineFn lineFn)
{
    int lineStart = 0;
    bool first = true;
    while (lineStart <= blank) {
        int lineEnd = text.indexOf('\n', lineStart);
        if (lineEnd < 0 || lineEnd > blank)
            lineEnd = blank;
        lineFn(text.constData() + lineStart, lineEnd - lineStart, first);
        first = false;
        lineStart = lineEnd + 1;
    }
}

} // namespace PacketFraming

#endif // PACKETFRAMING_H
