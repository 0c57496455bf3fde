#ifndef FPACKET_H
#define FPACKET_H

#include "packetframing.h"

#include <QByteArray>
#include <QMap>
#include <QString>

class QDataStream;

// A file-server packet: the command packet's header with flag bytes 16 and 0,
// never enciphered, a text of parameter line and property lines, then a data
// part of exactly "content-length" bytes.
class FPacket
{
public:
    static constexpr int HeaderSize = PacketFraming::HeaderSize;
    static constexpr quint32 MaxLength = PacketFraming::MaxLength;

    enum ReadStatus { NeedMore, Complete, Malformed };

    explicit FPacket(const ushort &command = 0);

    quint32 length() const { return m_header.length; }
    quint32 requestId() const { return m_header.requestId; }
    void setRequestId(quint32 id) { m_header.requestId = id; }
    qint8 flag1() const { return m_header.flag1; }
    qint8 flag2() const { return m_header.flag2; }
    quint16 command() const { return m_header.command; }
    void setCommand(quint16 command) { m_header.command = command; }

    void addParameter(const QString &parameter);
    QString parameterLine() const { return m_parameters; }
    void addProperty(const QString &key, const QString &value);
    QString property(const QString &key) const;
    bool hasProperty(const QString &key) const { return m_properties.contains(key); }
    QString parameterAt(int index, QChar separator = QLatin1Char(' ')) const;
    int parameterCount(QChar separator = QLatin1Char(' ')) const;

    // Data to send. Sets "content-length" from its size, so the writer can
    // never read past the caller's buffer.
    void setData(const QByteArray &data);
    QByteArray data() const { return m_sendData; }
    // What of it goes on the wire: as much as "content-length" says.
    QByteArray payload() const;

    // Data part of a received packet.
    QByteArray body() const { return m_data; }

    // The text without the data part; drops one trailing space of the
    // parameter line for good.
    QString toQString();

    void addByteArray(const QByteArray &text);
    // The same from memory that stays the caller's; only the data part is copied.
    void addText(const char *text, int size);
    // A whole packet, header and text, whose length the caller has checked.
    void parse(const char *frame, int size);

    static quint32 recordCmdid();

    // Wire bytes from the header fields as they stand (no new request id).
    QByteArray encode();
    // The same without the data part, which follows it on the wire.
    QByteArray encodeHead();

    // Cuts one whole packet off the front of a receive buffer without waiting.
    static ReadStatus take(QByteArray &buffer, FPacket &packet, QString *error = nullptr);

    static QByteArray FromPercentEncoding2(const QByteArray &text);
    static QString FromPercentEncoding2(const QString &text);

private:
    friend QDataStream &operator<<(QDataStream &stream, FPacket &packet);
    friend QDataStream &operator>>(QDataStream &stream, FPacket &packet);

    bool readHeader(const char *data);
    int contentLength() const;

    PacketFraming::Header m_header{0, 0, 16, 0, 0};
    qint8 m_reserved[4] = {0, 0, 0, 0};
    QString m_parameters;
    QMap<QString, QString> m_properties;
    QByteArray m_sendData;
    QByteArray m_data;
};

// Writer: next file-server request id, then the whole packet in one write.
QDataStream &operator<<(QDataStream &stream, FPacket &packet);
// Blocking reader for transfer threads: waits until the whole packet is there
// (30 s a wait); a bad length or a silent peer sets the stream status.
QDataStream &operator>>(QDataStream &stream, FPacket &packet);

#endif // FPACKET_H
