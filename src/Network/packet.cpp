/*
 * Builds, enciphers, deciphers and splits command packets. On the way out, parameters and
 * properties are escaped as they are added, toByteArray() joins them with the content, and
 * encode() enciphers that text and puts the header in front. On the way in, PacketFraming finds a
 * whole packet, readHeader() takes its flags and cipher type, and paddingData() uses them to
 * decipher and split the text, so the header has to be read first. Values stay escaped inside the
 * packet and are unescaped when read.
 */
#include "packet.h"

#include "cdataencrypt.h"
#include "ciphercontext.h"
#include "packetframing.h"

#include <QDataStream>
#include <QIODevice>

using PacketFraming::utf8UpToNul;

#include <atomic>
#include <cstring>
#include <zlib.h>

namespace {

// Shared by all threads that send packets; the first id is 0, and after 4294967295 the count wraps
// to 0 again.
std::atomic<quint32> g_nextRequestId{0};


// Inflates a zlib stream; bytes after its end are ignored. Returns false only
// when the result would exceed the limit; a broken stream gives empty output.
bool inflateZlib(const QByteArray &in, QByteArray *out, quint32 limit)
{
    out->clear();
    if (in.isEmpty())
        return true;

    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return true;

    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
    zs.avail_in = uInt(in.size());

    // Inflated in place into a buffer that doubles: a document of tens of
    // megabytes copied through a small buffer cost more than inflating it.
    // One byte past the limit tells a stream that goes on from one that ends
    // there.
    const quint64 room = quint64(limit) + 1;
    // Starts at four times the input, but at least 64 KiB and at most one byte past the limit:
    // 1,000 bytes of input get 65,536, and 100,000 get 400,000.
    QByteArray result(int(qMin(room, qMax<quint64>(64 * 1024, quint64(in.size()) * 4))), Qt::Uninitialized);
    quint64 used = 0;
    int rc = Z_OK;
    do {
        if (used == quint64(result.size())) {
            // A buffer filled to this size already holds more than the limit, so inflating stops
            // here and the check after the loop reports it.
            if (used >= room)
                break;
            result.resize(int(qMin(room, used * 2)));
        }
        zs.next_out = reinterpret_cast<Bytef *>(result.data() + used);
        zs.avail_out = uInt(quint64(result.size()) - used);
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END)
            break;
        // A full output buffer keeps the loop going even with no input left, because zlib may
        // still hold output that found no room.
        used = quint64(result.size()) - zs.avail_out;
    } while (rc == Z_OK && (zs.avail_in > 0 || zs.avail_out == 0));
    inflateEnd(&zs);

    if (used > limit)
        return false;
    // A stream cut short never reaches Z_STREAM_END, so its partial result is discarded and the
    // output stays empty.
    if (rc == Z_STREAM_END) {
        result.resize(int(used));
        result.squeeze();
        *out = result;
    }
    return true;
}

// Escapes the characters that give the text its structure: the space between parameters, the
// newline after each line, and the escape sign itself. "50% off" becomes "50%%%20off".
template <typename Text, typename Char>
Text escapeText(const Text &text)
{
    // Most values need no escaping: share them instead of copying.
    bool clean = true;
    for (const auto c : text) {
        if (c == Char('%') || c == Char(' ') || c == Char('\n')) {
            clean = false;
            break;
        }
    }
    if (clean)
        return text;

    Text out;
    out.reserve(text.size() + 8);
    for (const auto c : text) {
        if (c == Char('%'))
            out.append(Char('%')).append(Char('%'));
        else if (c == Char(' '))
            out.append(Char('%')).append(Char('2')).append(Char('0'));
        else if (c == Char('\n'))
            out.append(Char('%')).append(Char('0')).append(Char('A'));
        else
            out.append(c);
    }
    return out;
}

// Reads from left to right and consumes each escape whole, so "%%20" gives the text "%20" and not
// a percent sign with a space. The match is case-sensitive: "%0a" comes out as "0a".
template <typename Text, typename Char>
Text unescapeText(const Text &text)
{
    if (!text.contains(Char('%')))
        return text;

    Text out;
    out.reserve(text.size());
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const auto c = text.at(i);
        if (c != Char('%')) {
            out.append(c);
            continue;
        }
        if (i + 1 < n && text.at(i + 1) == Char('%')) {
            out.append(Char('%'));
            ++i;
        } else if (i + 2 < n && text.at(i + 1) == Char('2') && text.at(i + 2) == Char('0')) {
            out.append(Char(' '));
            i += 2;
        } else if (i + 2 < n && text.at(i + 1) == Char('0') && text.at(i + 2) == Char('A')) {
            out.append(Char('\n'));
            i += 2;
        }
        // Any other "%" is dropped and what follows is read as it is.
    }
    return out;
}

} // namespace

// The cipher type is sampled here, so a later change in CipherContext does not reach a packet that
// already exists.
Packet::Packet(const ushort &command)
    : m_header{0, 0, 0, 0, command}
    , m_cipherType(qint8(CipherContext::type()))
{
}

QByteArray Packet::ToPercentEncoding(const QByteArray &text)
{
    return escapeText<QByteArray, char>(text);
}

QString Packet::ToPercentEncoding(const QString &text)
{
    return escapeText<QString, QChar>(text);
}

QByteArray Packet::FromPercentEncoding(const QByteArray &text)
{
    return unescapeText<QByteArray, char>(text);
}

QString Packet::FromPercentEncoding(const QString &text)
{
    return unescapeText<QString, QChar>(text);
}

// Replaces the whole line. Each value is escaped before joining, so a space inside a value can't
// be taken for a separator.
void Packet::setParameters(const QStringList &parameters)
{
    QStringList escaped;
    escaped.reserve(parameters.size());
    for (const QString &p : parameters)
        escaped.append(ToPercentEncoding(p));
    m_parameters = escaped.join(QLatin1Char(' '));
}

// The separator goes behind the value, which lets calls to this method follow one another; a line
// made by setParameters() ends without one. toByteArray() removes the last space.
void Packet::addParameter(const QString &parameter)
{
    m_parameters += ToPercentEncoding(parameter);
    m_parameters += QLatin1Char(' ');
}

// A key holds one value: adding it again replaces the earlier one.
void Packet::addProperty(const QString &key, const QString &value)
{
    m_properties.insert(key, ToPercentEncoding(value).toUtf8());
}

void Packet::addProperty(const QString &key, const QByteArray &value)
{
    m_properties.insert(key, ToPercentEncoding(value));
}

// A missing key and an empty value both give an empty result; hasProperty() tells them apart.
QByteArray Packet::property(const QString &key) const
{
    const auto it = m_properties.constFind(key);
    if (it == m_properties.constEnd())
        return QByteArray();
    return FromPercentEncoding(it.value());
}

// Splits first and unescapes afterwards: in "a%20b c" index 0 is "a b" and index 1 is "c". An
// index past the end gives an empty string.
QString Packet::parameterAt(int index, QChar separator) const
{
    return FromPercentEncoding(m_parameters.section(separator, index, index));
}

QStringList Packet::parameters(QChar separator) const
{
    QStringList fields = m_parameters.split(separator);
    for (QString &f : fields)
        f = FromPercentEncoding(f);
    return fields;
}

// Counts separators, not values: "a b c" gives 2, and the same line built with addParameter()
// gives 3 while its trailing space is there.
int Packet::parameterCount(QChar separator) const
{
    return m_parameters.count(separator);
}

QByteArray Packet::toByteArray()
{
    if (m_parameters.endsWith(QLatin1Char(' ')))
        m_parameters.chop(1);

    // Room for everything first: growing the text would copy it.
    const QByteArray parameters = m_parameters.toUtf8();
    int size = parameters.size() + 2 + m_content.size();
    // A UTF-16 unit takes at most three bytes in UTF-8, so this is an upper bound for the key; the
    // 2 covers the colon and the newline.
    for (auto it = m_properties.cbegin(); it != m_properties.cend(); ++it)
        size += it.key().size() * 3 + 2 + it.value().size();
    QByteArray text;
    text.reserve(size);
    text.append(parameters);
    text.append('\n');
    for (auto it = m_properties.cbegin(); it != m_properties.cend(); ++it) {
        text.append(it.key().toUtf8());
        text.append(':');
        text.append(it.value());
        text.append('\n');
    }
    text.append('\n');
    text.append(m_content);
    return text;
}

QByteArray Packet::document() const
{
    if (property(QStringLiteral("datazip")).toInt() == 1)
        return m_content; // the length counts the zlib stream, not what it inflated to
    bool ok = false;
    const int length = property(QStringLiteral("content-length")).trimmed().toInt(&ok);
    // A length that is missing, negative or larger than the content is ignored, and the trailing
    // zero bytes are cut instead.
    if (ok && length >= 0 && length <= m_content.size())
        return m_content.left(length);
    int end = m_content.size();
    while (end > 0 && m_content.at(end - 1) == '\0')
        --end;
    return m_content.left(end);
}

quint32 Packet::recordCmdid()
{
    // Relaxed order is enough: callers need distinct numbers, and no other data is published
    // through the counter.
    return g_nextRequestId.fetch_add(1, std::memory_order_relaxed);
}

QByteArray Packet::untilNul(const QByteArray &bytes)
{
    const int nul = bytes.indexOf('\0');
    return nul < 0 ? bytes : bytes.left(nul);
}

// The flags are part of the key, so they must have their final values before encode() runs; the
// receiver takes them from the header. Flags 1 and 1 with a three-byte token make a five-byte key.
QByteArray Packet::packetKey(qint8 flag1, qint8 flag2, const QByteArray &token)
{
    QByteArray key;
    const int tokenLength = int(qstrnlen(token.constData(), uint(token.size())));
    key.reserve(2 + tokenLength);
    key.append(char(flag1));
    key.append(char(flag2));
    key.append(token.constData(), tokenLength);
    return key;
}

QByteArray Packet::encode(const QByteArray &token)
{
    QByteArray text = toByteArray();
    // The type is changed in the packet itself because header byte 13 must tell the peer how the
    // text was sent. A packet without parameters, properties or content is just two newlines and
    // so goes in clear. The change lasts: encoding the same packet again stays in clear until
    // setCipherType() is called.
    if (text.size() < 10 || m_header.command == 200)
        m_cipherType = 0;
    else if (m_cipherType != CDataEncrypt::Aes256 && m_cipherType != CDataEncrypt::Sm4)
        m_cipherType = 0; // an unknown type would go out as something the peer can't read
    // Enciphered straight behind the header: no second copy of the text.
    const int textSize = m_cipherType != 0 ? CDataEncrypt::cipherSize(text.size()) : text.size();
    QByteArray wire(HeaderSize + textSize, Qt::Uninitialized);
    if (m_cipherType == 0) {
        memcpy(wire.data() + HeaderSize, text.constData(), size_t(text.size()));
    } else if (!CDataEncrypt::encryptTo(text, packetKey(m_header.flag1, m_header.flag2, token), m_cipherType,
                                        wire.data() + HeaderSize)) {
        wire.truncate(HeaderSize); // as a failed cipher always left it: no text
    }
    // Set only now, since the length must count the enciphered text, or the header alone if
    // enciphering failed.
    m_header.length = quint32(wire.size());
    char *out = wire.data();
    m_header.write(out);
    out[12] = char(m_errorFlag);
    out[13] = char(m_cipherType);
    out[14] = char(m_reserved1);
    out[15] = char(m_reserved2);
    return wire;
}

bool Packet::paddingData(const QByteArray &text)
{
    return paddingData(text, CipherContext::token());
}

bool Packet::paddingData(const QByteArray &received, const QByteArray &token)
{
    // Clears what an earlier packet left, so an early return below gives an empty packet and not a
    // mixture of two.
    m_parameters.clear();
    m_properties.clear();
    m_content.clear();

    QByteArray text = received;
    if (m_cipherType != 0)
        text = CDataEncrypt::decrypt(received, packetKey(m_header.flag1, m_header.flag2, token), m_cipherType);
    if (text.isEmpty())
        return true;

    // The first empty line ends the head. Escaping keeps newlines out of the values, so later
    // empty lines belong to the content.
    const int blank = text.indexOf("\n\n");
    if (blank < 0)
        return true; // every peer ends the head with an empty line; nothing to trust here

    PacketFraming::forEachHeadLine(text, blank, [this](const char *line, int length, bool first) {
        if (first) {
            m_parameters = utf8UpToNul(line, length);
            return;
        }
        // The first colon ends the key; later ones belong to the value.
        const char *colon = static_cast<const char *>(memchr(line, ':', size_t(length)));
        if (colon) {
            const int keyLength = int(colon - line);
            m_properties.insert(utf8UpToNul(line, keyLength),
                                QByteArray(colon + 1, length - keyLength - 1));
        }
    });

    const QByteArray content = text.mid(blank + 2);
    // Can be asked only after the head is split, because the property comes from there.
    if (property(QStringLiteral("datazip")).toInt() == 1)
        return inflateZlib(content, &m_content, MaxLength);
    m_content = content;
    return true;
}

// Expects at least 16 bytes. Both callers have had PacketFraming check the length already and
// ignore the result.
bool Packet::readHeader(const char *data)
{
    m_header = PacketFraming::Header::read(data);
    m_errorFlag = qint8(data[12]);
    m_cipherType = qint8(data[13]);
    m_reserved1 = qint8(data[14]);
    m_reserved2 = qint8(data[15]);
    return PacketFraming::lengthAllowed(m_header.length);
}

Packet::ReadStatus Packet::take(QByteArray &buffer, Packet &packet, QString *error)
{
    return take(buffer, packet, CipherContext::token(), error);
}

Packet::ReadStatus Packet::take(QByteArray &buffer, Packet &packet, const QByteArray &token,
                                QString *error)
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

    packet.readHeader(buffer.constData());
    // No copy of the text: splitting it deep-copies every piece it keeps
    // (the content is never the whole text), so nothing refers to the buffer
    // once it is trimmed below.
    const QByteArray text =
        QByteArray::fromRawData(buffer.constData() + HeaderSize, int(length) - HeaderSize);
    const bool ok = packet.paddingData(text, token);
    // Must come after the split, as the text above points into this buffer. The packet is removed
    // even when its content was too large.
    buffer.remove(0, int(length));
    if (!ok) {
        if (error)
            *error = QStringLiteral("content of command %1 inflates past the limit")
                         .arg(packet.command());
        return Malformed;
    }
    return Complete;
}

// The id and flags are set before encoding because both go into the header and the flags also into
// the key. Sending a packet again gives it a new id.
QDataStream &operator<<(QDataStream &stream, Packet &packet)
{
    packet.m_header.requestId = Packet::recordCmdid();
    packet.m_header.flag1 = 1;
    packet.m_header.flag2 = 1;
    const QByteArray wire = packet.encode(CipherContext::token());
    if (QIODevice *device = stream.device())
        device->write(wire);
    return stream;
}

QDataStream &operator>>(QDataStream &stream, Packet &packet)
{
    QByteArray frame;
    if (!PacketFraming::readBlocking(stream, &frame))
        return stream;
    packet.readHeader(frame.constData());
    // Oversized content sets the same status as a bad length, so the caller sees one kind of
    // corrupt stream.
    if (!packet.paddingData(frame.mid(Packet::HeaderSize)))
        stream.setStatus(QDataStream::ReadCorruptData);
    return stream;
}
