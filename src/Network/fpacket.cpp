/*
 * Builds and parses file-server packets: a fixed header, a text head and a data part. For sending,
 * values are percent-encoded as they are added and encode() joins the parts; on receipt, take() or
 * the stream reader passes a whole frame to parse(), and values stay encoded until property() or
 * parameterAt() reads them. The "content-length" property bounds the data part in both directions.
 */
#include "fpacket.h"

#include "packet.h"
#include "packetframing.h"

#include <QDataStream>
#include <QIODevice>

#include <atomic>
#include <cstring>

using PacketFraming::utf8UpToNul;

namespace {

std::atomic<quint32> g_nextFileRequestId{0};


} // namespace

FPacket::FPacket(const ushort &command)
{
    m_header.command = command;
}

QByteArray FPacket::FromPercentEncoding2(const QByteArray &text)
{
    return Packet::FromPercentEncoding(text);
}

QString FPacket::FromPercentEncoding2(const QString &text)
{
    return Packet::FromPercentEncoding(text);
}

void FPacket::addParameter(const QString &parameter)
{
    m_parameters += Packet::ToPercentEncoding(parameter);
    m_parameters += QLatin1Char(' ');
}

void FPacket::addProperty(const QString &key, const QString &value)
{
    m_properties.insert(key, Packet::ToPercentEncoding(value));
}

QString FPacket::property(const QString &key) const
{
    const auto it = m_properties.constFind(key);
    if (it == m_properties.constEnd())
        return QString();
    return FromPercentEncoding2(it.value());
}

QString FPacket::parameterAt(int index, QChar separator) const
{
    return FromPercentEncoding2(m_parameters.section(separator, index, index).simplified());
}

int FPacket::parameterCount(QChar separator) const
{
    // Counts separators, not words: two plain parameters just added give "a b " and a count of 2,
    // but 1 once toQString() has dropped the last space.
    return m_parameters.count(separator);
}

void FPacket::setData(const QByteArray &data)
{
    // Shared, not copied: bytes wrapped with fromRawData() must stay valid until the packet has
    // been encoded.
    m_sendData = data;
    addProperty(QStringLiteral("content-length"), QString::number(data.size()));
}

QByteArray FPacket::payload() const
{
    return m_sendData.left(contentLength());
}

int FPacket::contentLength() const
{
    bool ok = false;
    const int n = property(QStringLiteral("content-length")).toInt(&ok);
    // A missing, non-numeric or negative length counts as 0, which means no data part.
    return ok && n > 0 ? n : 0;
}

QString FPacket::toQString()
{
    if (m_parameters.endsWith(QLatin1Char(' ')))
        m_parameters.chop(1);
    QString text = m_parameters;
    text += QLatin1Char('\n');
    // QMap iterates in key order, so the lines go out sorted by key and not in the order they were
    // added.
    for (auto it = m_properties.cbegin(); it != m_properties.cend(); ++it) {
        text += it.key();
        text += QLatin1Char(':');
        text += it.value();
        text += QLatin1Char('\n');
    }
    // This empty line ends the head; addText() finds the start of the data part by it.
    text += QLatin1Char('\n');
    return text;
}

void FPacket::addByteArray(const QByteArray &text)
{
    addText(text.constData(), text.size());
}

void FPacket::addText(const char *data, int size)
{
    // Empty input leaves the packet's contents as they were, whereas text without a blank line
    // clears them.
    if (size <= 0)
        return;

    m_parameters.clear();
    m_properties.clear();
    m_data.clear();

    // Not copied: the head is read in place and only the data part is kept.
    const QByteArray text = QByteArray::fromRawData(data, size);
    const int blank = text.indexOf("\n\n");
    if (blank < 0)
        return;

    PacketFraming::forEachHeadLine(text, blank, [this](const char *line, int length, bool first) {
        if (first) {
            m_parameters = utf8UpToNul(line, length);
            return;
        }
        // Only lines with exactly one colon are properties here.
        const char *colon = static_cast<const char *>(memchr(line, ':', size_t(length)));
        if (!colon)
            return;
        const int keyLength = int(colon - line);
        // "a:1" is kept, "a:1:2" is dropped.
        if (memchr(colon + 1, ':', size_t(length - keyLength - 1)))
            return;
        m_properties.insert(utf8UpToNul(line, keyLength),
                            utf8UpToNul(colon + 1, length - keyLength - 1));
    });

    // The 2 skips the blank-line mark itself. With size 50, blank 30 and a content-length of 100,
    // only the 18 bytes present are kept.
    const int length = qMin(contentLength(), size - blank - 2);
    if (length > 0)
        m_data = QByteArray(data + blank + 2, length);
}

void FPacket::parse(const char *frame, int size)
{
    // Reads the header before size is looked at, so the frame must hold at least HeaderSize bytes.
    readHeader(frame);
    addText(frame + HeaderSize, size - HeaderSize);
}

quint32 FPacket::recordCmdid()
{
    // Returns the value before the increment, so the first id is 0. The counter is shared by all
    // threads; relaxed order is enough because nothing but the number itself is passed between
    // them.
    return g_nextFileRequestId.fetch_add(1, std::memory_order_relaxed);
}

QByteArray FPacket::encode()
{
    QByteArray wire = encodeHead();
    wire.append(payload());
    return wire;
}

QByteArray FPacket::encodeHead()
{
    QByteArray text = toQString().toUtf8();
    const int nul = text.indexOf('\0');
    if (nul >= 0)
        text.truncate(nul);
    const int payloadSize = qMin(contentLength(), m_sendData.size());

    QByteArray wire(HeaderSize, Qt::Uninitialized);
    wire.append(text);
    // Counts the data part although it is not in wire, so exactly payload() must follow these
    // bytes or the receiver loses the packet boundary.
    m_header.length = quint32(wire.size() + payloadSize);

    char *out = wire.data();
    m_header.write(out);
    // Bytes 12 to 15 go out as readHeader() kept them, or as zeros in a packet that was never
    // parsed.
    memcpy(out + 12, m_reserved, 4);
    return wire;
}

bool FPacket::readHeader(const char *data)
{
    m_header = PacketFraming::Header::read(data);
    memcpy(m_reserved, data + 12, 4);
    return PacketFraming::lengthAllowed(m_header.length);
}

// The packet is written only on Complete. Bytes behind the first frame stay in the buffer, so a
// caller can repeat the call until it returns NeedMore.
FPacket::ReadStatus FPacket::take(QByteArray &buffer, FPacket &packet, QString *error)
{
    quint32 length = 0;
    switch (PacketFraming::peek(buffer, &length, error)) {
    case PacketFraming::Frame::NeedMore:
        return NeedMore;
    case PacketFraming::Frame::Malformed:
        return Malformed;
    case PacketFraming::Frame::Complete:
        break;
    }

    packet.parse(buffer.constData(), int(length));
    // Must come after parse(), which reads the frame in place inside the buffer and copies what it
    // keeps.
    buffer.remove(0, int(length));
    return Complete;
}

QDataStream &operator<<(QDataStream &stream, FPacket &packet)
{
    // Replaces an id given through setRequestId(); calling encode() directly keeps it.
    packet.m_header.requestId = FPacket::recordCmdid();
    const QByteArray wire = packet.encode();
    if (QIODevice *device = stream.device())
        device->write(wire);
    return stream;
}

QDataStream &operator>>(QDataStream &stream, FPacket &packet)
{
    QByteArray frame;
    if (!PacketFraming::readBlocking(stream, &frame))
        return stream;
    packet.parse(frame.constData(), frame.size());
    return stream;
}
