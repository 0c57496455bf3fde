#ifndef PACKET_H
#define PACKET_H

#include "command.h"
#include "packetframing.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

class QDataStream;
class QIODevice;

// One command packet: a 16-byte big-endian header followed by a text of a
// parameter line, property lines, an empty line and the content. The text
// travels enciphered as one piece when the cipher type says so.
class Packet
{
public:
    static constexpr int HeaderSize = PacketFraming::HeaderSize;
    static constexpr quint32 MaxLength = PacketFraming::MaxLength;

    enum ReadStatus { NeedMore, Complete, Malformed };

    explicit Packet(const ushort &command = 0);
    explicit Packet(Command command) : Packet(commandNumber(command)) {}

    quint32 length() const { return m_header.length; }
    quint32 requestId() const { return m_header.requestId; }
    void setRequestId(quint32 id) { m_header.requestId = id; }
    qint8 flag1() const { return m_header.flag1; }
    qint8 flag2() const { return m_header.flag2; }
    void setFlags(qint8 flag1, qint8 flag2) { m_header.flag1 = flag1; m_header.flag2 = flag2; }
    quint16 command() const { return m_header.command; }
    void setCommand(quint16 command) { m_header.command = command; }
    qint8 errorFlag() const { return m_errorFlag; }
    void setErrorFlag(qint8 flag) { m_errorFlag = flag; }
    qint8 cipherType() const { return m_cipherType; }
    void setCipherType(qint8 type) { m_cipherType = type; }

    void setParameters(const QStringList &parameters);
    void addParameter(const QString &parameter);
    // The parameter line as stored (escaped).
    QString parameterLine() const { return m_parameters; }

    void addProperty(const QString &key, const QString &value);
    void addProperty(const QString &key, const QByteArray &value);
    QByteArray property(const QString &key) const;
    bool hasProperty(const QString &key) const { return m_properties.contains(key); }
    // Stored (escaped) values in key order.
    const QMap<QString, QByteArray> &properties() const { return m_properties; }

    QString parameterAt(int index, QChar separator = QLatin1Char(' ')) const;
    QStringList parameters(QChar separator = QLatin1Char(' ')) const;
    int parameterCount(QChar separator = QLatin1Char(' ')) const;

    QByteArray body() const { return m_content; }
    void setBody(const QByteArray &body) { m_content = body; }
    // What this client's frame worker did to the body, never read from the
    // wire: whether it cut it (its marker is then the client's own) and how
    // many files of a bulk message's it took out before.
    struct BodyCut
    {
        bool byClient = false;
        int filesLeftOut = 0;
    };
    const BodyCut &bodyCut() const { return m_bodyCut; }
    void setBodyCut(const BodyCut &cut) { m_bodyCut = cut; }
    // The content as the document it carries: up to its "content-length"
    // when the packet gives one, else without the zero bytes that fill the
    // last block of a text deciphered with SM4. An inflated content is whole.
    QByteArray document() const;

    // The plain text; drops one trailing space of the parameter line for good.
    QByteArray toByteArray();

    static quint32 recordCmdid();

    // Deciphers a received text with the packet's header and the given message
    // token (the one in force when omitted) and splits it. False only when the
    // content inflates past MaxLength.
    bool paddingData(const QByteArray &text);
    bool paddingData(const QByteArray &text, const QByteArray &token);

    // Wire bytes from the header fields as they stand (no new request id):
    // short texts and command 200 go in clear, types other than 1 and 2 too.
    QByteArray encode(const QByteArray &token);

    // Cuts one whole packet off the front of a receive buffer without waiting.
    // NeedMore leaves the buffer untouched; Malformed means the stream cannot
    // be trusted any more (bad length or oversized content).
    static ReadStatus take(QByteArray &buffer, Packet &packet, QString *error = nullptr);
    static ReadStatus take(QByteArray &buffer, Packet &packet, const QByteArray &token,
                           QString *error = nullptr);

    // Escaping of parameters and property values ("%" -> "%%", " " -> "%20",
    // newline -> "%0A") and its inverse, which drops any other "%".
    static QByteArray ToPercentEncoding(const QByteArray &text);
    static QString ToPercentEncoding(const QString &text);
    static QByteArray FromPercentEncoding(const QByteArray &text);
    static QString FromPercentEncoding(const QString &text);

    // Properties and bodies carry C strings: the bytes before the first zero byte.
    static QByteArray untilNul(const QByteArray &bytes);

    // Flag bytes followed by the token up to its first zero byte.
    static QByteArray packetKey(qint8 flag1, qint8 flag2, const QByteArray &token);

private:
    friend QDataStream &operator<<(QDataStream &stream, Packet &packet);
    friend QDataStream &operator>>(QDataStream &stream, Packet &packet);

    bool readHeader(const char *data);

    PacketFraming::Header m_header;
    qint8 m_errorFlag = 0;
    qint8 m_cipherType = 0;
    qint8 m_reserved1 = 0;
    qint8 m_reserved2 = 0;
    QString m_parameters;
    QMap<QString, QByteArray> m_properties;
    QByteArray m_content;
    BodyCut m_bodyCut;
};

// Writer: gives the packet the next request id and flag bytes 1 and 1, then
// writes it to the stream's device in one call.
QDataStream &operator<<(QDataStream &stream, Packet &packet);
// Blocking reader for threads that own their socket: waits for the rest of a
// packet (30 s a wait); a bad length or a silent peer sets the stream status.
QDataStream &operator>>(QDataStream &stream, Packet &packet);

#endif // PACKET_H
