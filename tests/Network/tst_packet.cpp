/*
 * Checks the wire format of Packet and FPacket from both sides: packets built through their
 * setters are compared with the exact bytes they encode to, and hand-made bytes are cut and parsed
 * again. Both kinds share a 16-byte header whose first field is the total length, followed by a
 * parameter line, key:value lines, an empty line and the content. The helpers make such wires in
 * clear, and the tests feed them to take() or to the QDataStream operators. Ciphering depends on
 * CipherContext, which outlives a single test and so is reset after each one. The last test throws
 * cut, altered and random bytes at both parsers.
 */
#include "Network/cdataencrypt.h"
#include "Network/ciphercontext.h"
#include "Network/fpacket.h"
#include "Network/packet.h"

#include <QBuffer>
#include <QDataStream>
#include <QRandomGenerator>
#include <QtEndian>
#include <QtTest>

#include <zlib.h>

namespace {

// Builds the 16 header bytes by hand, so that reading is tested against a layout written
// independently of Packet's own encoder. The length counts the header too: a packet with 4 bytes
// of text announces 20.
QByteArray header(quint32 length, quint16 command, qint8 cipher = 0, quint32 id = 7)
{
    QByteArray h(16, '\0');
    qToBigEndian(length, h.data());
    qToBigEndian(id, h.data() + 4);
    h[8] = 1;
    h[9] = 1;
    qToBigEndian(command, h.data() + 10);
    // The cipher type is a single byte at offset 13; the zeros around it at 12, 14 and 15 stay as
    // filled.
    h[13] = char(cipher);
    return h;
}

// A received packet in clear, as a server would send it.
QByteArray clearWire(quint16 command, const QByteArray &text)
{
    return header(quint32(16 + text.size()), command) + text;
}

// Cuts one packet from a copy, so the caller's wire can be decoded again with another token. On
// any status but Complete it only warns and returns the packet as take() left it; the comparisons
// in the caller have to notice.
Packet decode(const QByteArray &wire, const QByteArray &token = QByteArray())
{
    QByteArray buffer = wire;
    Packet p;
    const auto status = Packet::take(buffer, p, token);
    if (status != Packet::Complete)
        qWarning("decode: status %d", int(status));
    return p;
}

QByteArray zlibCompress(const QByteArray &data)
{
    // compressBound gives the largest size the result can need; compress then sets size to what it
    // really wrote, and the buffer is cut to that.
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(int(size), '\0');
    compress(reinterpret_cast<Bytef *>(out.data()), &size,
             reinterpret_cast<const Bytef *>(data.constData()), uLong(data.size()));
    out.truncate(int(size));
    return out;
}

// Takes the packet by reference because writing changes it: the request id, cipher type and length
// that tests read afterwards are those of the packet that was written.
QByteArray writeToBuffer(Packet &p)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QDataStream stream(&buffer);
    stream << p;
    return buffer.data();
}

} // namespace

// Qt Test runs the slots in the order they are declared here, and a test with a _data twin once
// for each of its rows. They share one process, so the request counters carry over from one test
// to the next.
class TestPacket : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every test and every data row. Without it, a cipher set by one test would still
    // be in force for packets written by the next.
    void cleanup() { CipherContext::set(0, QByteArray()); }

    // Must stay first: no packet may be written before it.
    void requestIdsCountFromZeroPerKind();

    void escaping_data();
    void escaping();
    void unescaping_data();
    void unescaping();

    void parameterAccess_data();
    void parameterAccess();
    void trailingSpaceIsDroppedOnce();
    void textLayout();

    void receivedProperties();
    void emptyTextPacket();

    void cipherChoice_data();
    void cipherChoice();
    void keyUsesTokenUpToNul();
    void decipheredZerosPerCipher();

    void datazip_data();
    void datazip();

    void incrementalCut();
    void badLengthIsMalformed_data();
    void badLengthIsMalformed();
    void blockingReaderStopsOnTruncation();

    void filePacketWrite();
    void filePacketRead_data();
    void filePacketRead();
    void filePacketTextStopsAtNul();

    void randomBuffersNeverCrash();
};

// The kind is the class, not the command: packets with commands 205 and 8 draw 0 and 1 from one
// counter, while the FPacket starts again at 0.
void TestPacket::requestIdsCountFromZeroPerKind()
{
    Packet a(205);
    Packet b(8);
    writeToBuffer(a);
    writeToBuffer(b);
    QCOMPARE(a.requestId(), 0u);
    QCOMPARE(b.requestId(), 1u);
    QCOMPARE(int(a.flag1()), 1);
    QCOMPARE(int(a.flag2()), 1);

    FPacket f(3);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QDataStream stream(&buffer);
    stream << f;
    QCOMPARE(f.requestId(), 0u);
    // The Packet counter stands at the next id to give out, 2 after two packets; writing the
    // FPacket has not moved it.
    QCOMPARE(Packet::recordCmdid(), 2u);
}

void TestPacket::escaping_data()
{
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("escaped");
    // Only the percent sign, the space and the line feed are escaped. Here "% " becomes "%%"
    // followed by "%20", which gives three percent signs in a row.
    QTest::newRow("mixed") << "50% off\n" << "50%%%20off%0A";
    QTest::newRow("colon and CR stay") << "a:b\r" << "a:b\r";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("chinese") << QString::fromUtf8("张 三") << QString::fromUtf8("张%20三");
}

void TestPacket::escaping()
{
    QFETCH(QString, plain);
    QFETCH(QString, escaped);
    QCOMPARE(Packet::ToPercentEncoding(plain), escaped);
    QCOMPARE(Packet::FromPercentEncoding(escaped), plain);
    QCOMPARE(Packet::ToPercentEncoding(plain.toUtf8()), escaped.toUtf8());
    QCOMPARE(Packet::FromPercentEncoding(escaped.toUtf8()), plain.toUtf8());
}

void TestPacket::unescaping_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    // A percent sign that starts no known code is dropped and the characters after it stay. Codes
    // are matched exactly, so %0a in lower case is not a line feed.
    QTest::newRow("unknown code") << "%41" << "41";
    QTest::newRow("lower-case a") << "%0a" << "0a";
    QTest::newRow("last percent") << "a%" << "a";
    // Decoding must go from left to right in one pass: "%%" is used up first and leaves a plain
    // "20". Replacing %20 first would give a percent sign and a space.
    QTest::newRow("escaped percent before 20") << "%%20" << "%20";
    QTest::newRow("short tail") << "x%2" << "x2";
}

void TestPacket::unescaping()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(Packet::FromPercentEncoding(in), out);
    QCOMPARE(FPacket::FromPercentEncoding2(in.toUtf8()), out.toUtf8());
}

void TestPacket::parameterAccess_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("all");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("fifth");
    // The count is that of the separators, one less than the number of parameters; an empty line
    // thus has count 0 but still one empty parameter.
    QTest::newRow("three") << "a b c" << 2 << QStringList{"a", "b", "c"} << "c" << "";
    QTest::newRow("empty") << "" << 0 << QStringList{""} << "" << "";
    QTest::newRow("empty field") << "a  b" << 2 << QStringList{"a", "", "b"} << "b" << "";
    // The line is split before it is unescaped, so an escaped space stays inside its parameter and
    // is not counted.
    QTest::newRow("escaped space") << "a%20b c" << 1 << QStringList{"a b", "c"} << "c" << "";
}

void TestPacket::parameterAccess()
{
    QFETCH(QString, line);
    QFETCH(int, count);
    QFETCH(QStringList, all);
    QFETCH(QString, last);
    QFETCH(QString, fifth);

    const Packet p = decode(clearWire(1, line.toUtf8() + "\n\n"));
    QCOMPARE(p.parameterLine(), line);
    QCOMPARE(p.parameterCount(QLatin1Char(' ')), count);
    QCOMPARE(p.parameters(QLatin1Char(' ')), all);
    // Index -1 means the last parameter; an index past the end, such as 5, gives an empty string.
    QCOMPARE(p.parameterAt(-1, QLatin1Char(' ')), last);
    QCOMPARE(p.parameterAt(5, QLatin1Char(' ')), fifth);
    QCOMPARE(p.parameterAt(0, QLatin1Char(' ')), all.first());
}

void TestPacket::trailingSpaceIsDroppedOnce()
{
    // addParameter leaves a space after each parameter, and toByteArray takes one off. It does so
    // in the packet itself, so parameterLine() is different after the call.
    Packet p(1);
    p.addParameter("a");
    p.addParameter("b");
    QCOMPARE(p.parameterLine(), QString("a b "));
    QCOMPARE(p.toByteArray(), QByteArray("a b\n\n"));
    QCOMPARE(p.parameterLine(), QString("a b"));

    Packet q(1);
    // The line ends in two spaces and loses only one, so an empty last parameter survives: "a b "
    // still splits into a, b and an empty string.
    q.setParameters({"a", "b", ""});
    q.addParameter("");
    QCOMPARE(q.parameterLine(), QString("a b  "));
    QCOMPARE(q.toByteArray(), QByteArray("a b \n\n"));
}

void TestPacket::textLayout()
{
    Packet p(601);
    p.setParameters({"x y", "z"});
    p.addProperty("b", QString("v 1"));
    p.addProperty("B", QByteArray("raw%"));
    // Adding a key again replaces its value, so only a:new is written.
    p.addProperty("a", QString("old"));
    p.addProperty("a", QString("new"));
    p.setBody("body bytes\n\n%");
    // Upper-case keys sort first; values escaped; content as it is.
    QCOMPARE(p.toByteArray(), QByteArray("x%20y z\nB:raw%%\na:new\nb:v%201\n\nbody bytes\n\n%"));
    QCOMPARE(p.property("b"), QByteArray("v 1"));
    QCOMPARE(p.property("missing"), QByteArray());

    Packet empty(1);
    QCOMPARE(empty.toByteArray(), QByteArray("\n\n"));
}

void TestPacket::receivedProperties()
{
    const Packet p =
        decode(clearWire(1, "p0 p1\nk:a:b\nnocolon\nd:1\nd:2\ne:\nsp:x%20y\n\ncontent\n\nmore"));
    // A property line is split at its first colon, so the value may hold more of them. A line with
    // no colon is skipped, and of two lines with the same key the last one counts.
    QCOMPARE(p.property("k"), QByteArray("a:b"));
    QCOMPARE(p.property("d"), QByteArray("2"));
    QCOMPARE(p.property("e"), QByteArray());
    QVERIFY(p.hasProperty("e"));
    QVERIFY(!p.hasProperty("nocolon"));
    QCOMPARE(p.property("sp"), QByteArray("x y"));
    // properties() hands out the values as received, while property() unescapes them.
    QCOMPARE(p.properties().value("sp"), QByteArray("x%20y"));
    // The first empty line ends the properties; later ones belong to the content.
    QCOMPARE(p.body(), QByteArray("content\n\nmore"));
    QCOMPARE(p.parameterAt(1), QString("p1"));
}

void TestPacket::emptyTextPacket()
{
    // A length of 16 is a header with no text at all, not even the two line feeds. It is still a
    // whole packet, with everything but the header fields empty.
    const Packet p = decode(header(16, 114));
    QCOMPARE(p.command(), quint16(114));
    QCOMPARE(p.requestId(), 7u);
    QCOMPARE(p.parameterLine(), QString());
    QVERIFY(p.properties().isEmpty());
    QVERIFY(p.body().isEmpty());
}

void TestPacket::cipherChoice_data()
{
    QTest::addColumn<int>("typeInForce");
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("parameter");
    QTest::addColumn<int>("expectedType");

    // "1234567\n\n" is 9 bytes, "12345678\n\n" is 10.
    QTest::newRow("aes 9 bytes clear") << 1 << 205 << "1234567" << 0;
    QTest::newRow("aes 10 bytes") << 1 << 205 << "12345678" << 1;
    QTest::newRow("sm4 10 bytes") << 2 << 205 << "12345678" << 2;
    // Command 200 goes out in clear although its text is long enough for the cipher in force.
    QTest::newRow("command 200 clear") << 1 << 200 << "a long parameter line" << 0;
    QTest::newRow("clear in force") << 0 << 205 << "a long parameter line" << 0;
    // A type other than 1 or 2 falls back to clear, and the header then says 0 rather than 3.
    QTest::newRow("unknown type clear") << 3 << 205 << "a long parameter line" << 0;
}

void TestPacket::cipherChoice()
{
    QFETCH(int, typeInForce);
    QFETCH(int, command);
    QFETCH(QString, parameter);
    QFETCH(int, expectedType);

    const QByteArray token("0123456789abcdefghijklmnopqrstuvwxyz");
    CipherContext::set(typeInForce, token);
    Packet p{quint16(command)};
    p.addParameter(parameter);
    // Works on a copy, because toByteArray would drop the trailing space from p before it is
    // written.
    const QByteArray plain = Packet(p).toByteArray();
    const QByteArray wire = writeToBuffer(p);

    QCOMPARE(int(p.cipherType()), expectedType);
    QCOMPARE(int(wire.at(13)), expectedType);
    // The length is that of the bytes actually sent, header and enciphered text, not of the plain
    // text.
    QCOMPARE(qFromBigEndian<quint32>(wire.constData()), quint32(wire.size()));
    QCOMPARE(p.length(), quint32(wire.size()));
    if (expectedType == 0)
        QCOMPARE(wire.mid(16), plain);
    else
        QVERIFY(!wire.contains(parameter.toUtf8()));

    const Packet back = decode(wire, token);
    QCOMPARE(back.parameterAt(0), parameter);
    QCOMPARE(back.requestId(), p.requestId());
    QCOMPARE(back.command(), quint16(command));
}

void TestPacket::keyUsesTokenUpToNul()
{
    // The length 14 is needed: built from the bare literal, the array would end at the NUL and the
    // test would show nothing.
    const QByteArray token("secret\0ignored", 14);
    CipherContext::set(1, token);
    Packet p(205);
    p.addParameter("a parameter long enough");
    const QByteArray wire = writeToBuffer(p);

    QCOMPARE(decode(wire, "secret").parameterAt(0), QString("a parameter long enough"));
    QVERIFY(decode(wire, "other").parameterAt(0) != QString("a parameter long enough"));
    // The key is the first two arguments as single bytes, then the token up to its NUL.
    QCOMPARE(Packet::packetKey(1, 1, token), QByteArray("\x01\x01secret"));
}

void TestPacket::decipheredZerosPerCipher()
{
    const QByteArray token("tok");
    const QByteArray plain("p0\n\ncontent");
    // Made with 1 and 1, the values header() puts at offsets 8 and 9.
    const QByteArray key = Packet::packetKey(1, 1, token);

    // AES strips the zero fill of the last block, SM4 keeps it.
    const QByteArray aes = CDataEncrypt::encrypt(plain, key, 1);
    QCOMPARE(decode(header(quint32(16 + aes.size()), 1, 1) + aes, token).body(),
             QByteArray("content"));

    const QByteArray sm4 = CDataEncrypt::encrypt(plain, key, 2);
    const QByteArray sm4Body = decode(header(quint32(16 + sm4.size()), 1, 2) + sm4, token).body();
    QVERIFY(sm4Body.startsWith("content"));
    // The plain text has 11 bytes and is filled up to one block of 16. Without the 4 bytes of "p0"
    // and its two line feeds, 12 remain: "content" and five zeros.
    QCOMPARE(sm4Body.size(), 16 - 4);
    QVERIFY(sm4Body.endsWith('\0'));

    // AES text shorter than a block deciphers to nothing.
    const QByteArray shortText(10, 'x');
    const Packet p = decode(header(26, 1, 1) + shortText, token);
    QCOMPARE(p.parameterLine(), QString());
    QVERIFY(p.body().isEmpty());
}

void TestPacket::datazip_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("datazip");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray data = QByteArray("<doc>").repeated(100);
    QTest::newRow("plain stream") << zlibCompress(data) << QByteArray("1") << data;
    // Zeros after the stream are what the fill of a block cipher can leave behind, as SM4 does
    // above; they must not spoil the inflating.
    QTest::newRow("trailing zeros") << zlibCompress(data) + QByteArray(7, '\0') << QByteArray("1")
                                    << data;
    QTest::newRow("broken stream") << QByteArray("not zlib") << QByteArray("1") << QByteArray();
    // A stream cut short gives an empty body, not the part that could be inflated. The packet
    // itself is still readable, as the check of its parameter shows.
    QTest::newRow("truncated stream") << zlibCompress(data).left(10) << QByteArray("1")
                                      << QByteArray();
    QTest::newRow("not zipped") << QByteArray("raw") << QByteArray("0") << QByteArray("raw");
}

void TestPacket::datazip()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, datazip);
    QFETCH(QByteArray, expected);
    const Packet p = decode(clearWire(815, "0\ndatazip:" + datazip + "\n\n" + content));
    QCOMPARE(p.body(), expected);
    QCOMPARE(p.parameterAt(0), QString("0"));
}

// Feeds 50 bytes one at a time, as a slow socket might. Each packet is 20 bytes long, so they
// complete at bytes 20 and 40. Until then take() must leave the buffer as it is, and afterwards
// remove just the packet's own bytes; the 10 left over are less than a header.
void TestPacket::incrementalCut()
{
    const QByteArray one = clearWire(800, "a\n\nx");
    const QByteArray two = clearWire(801, "b\n\ny");
    QByteArray stream = one + two + two.left(10);

    QByteArray buffer;
    Packet p;
    QList<quint16> seen;
    for (char c : stream) {
        buffer.append(c);
        while (Packet::take(buffer, p) == Packet::Complete)
            seen << p.command();
    }
    QCOMPARE(seen, (QList<quint16>{800, 801}));
    QCOMPARE(buffer, two.left(10));
}

void TestPacket::badLengthIsMalformed_data()
{
    QTest::addColumn<QByteArray>("wire");
    // 15 cannot even cover the header that carries it.
    QTest::newRow("below header") << header(15, 1) + "x";
    QTest::newRow("zero") << header(0, 1);
    // Only the header is there, so the length must be refused at once and not after waiting for
    // the bytes it announces.
    QTest::newRow("above limit") << header(Packet::MaxLength + 1, 1);
    QByteArray zeros(int(Packet::MaxLength) + 1, '\0');
    // The zeros shrink to a small fraction, so the announced length is fine and only the inflated
    // content goes over the limit. Unlike a broken stream, this makes the packet malformed.
    QTest::newRow("inflates past limit") << clearWire(815, "0\ndatazip:1\n\n" + zlibCompress(zeros));
}

void TestPacket::badLengthIsMalformed()
{
    QFETCH(QByteArray, wire);
    QByteArray buffer = wire;
    Packet p;
    QString error;
    QCOMPARE(Packet::take(buffer, p, QByteArray(), &error), Packet::Malformed);
    QVERIFY(!error.isEmpty());

    // The same bytes through the stream operator, which has no result of its own and reports the
    // refusal in the stream's status.
    QBuffer device(&wire);
    device.open(QIODevice::ReadOnly);
    QDataStream stream(&device);
    Packet q;
    stream >> q;
    QVERIFY(stream.status() != QDataStream::Ok);
}

void TestPacket::blockingReaderStopsOnTruncation()
{
    QByteArray wire = clearWire(205, "a b\nk:v\n\ncontent");
    // The header still announces 32 bytes but only 29 are there, so the reader runs out of data
    // inside the content.
    QByteArray truncated = wire.left(wire.size() - 3);

    QBuffer full(&wire);
    full.open(QIODevice::ReadOnly);
    QDataStream in(&full);
    Packet p;
    in >> p;
    QCOMPARE(in.status(), QDataStream::Ok);
    QCOMPARE(p.body(), QByteArray("content"));

    QBuffer cut(&truncated);
    cut.open(QIODevice::ReadOnly);
    QDataStream in2(&cut);
    Packet q;
    in2 >> q;
    QCOMPARE(in2.status(), QDataStream::ReadPastEnd);
}

void TestPacket::filePacketWrite()
{
    FPacket f(3);
    f.addParameter("file id");
    f.addProperty("charset", "UTF-8");
    f.setData("12345");
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QDataStream stream(&buffer);
    stream << f;
    const QByteArray wire = buffer.data();

    // The content-length line was not added by the test; it comes from the data set above and
    // takes its sorted place among the properties.
    const QByteArray text("file%20id\ncharset:UTF-8\ncontent-length:5\n\n");
    QCOMPARE(wire.size(), 16 + text.size() + 5);
    QCOMPARE(f.length(), quint32(wire.size()));
    QCOMPARE(wire.mid(16), text + "12345");
    // A file packet carries 16 and 0 where a Packet has 1 and 1.
    QCOMPARE(int(wire.at(8)), 16);
    QCOMPARE(int(wire.at(9)), 0);
    QCOMPARE(wire.mid(12, 4), QByteArray(4, '\0'));

    // A content-length beyond the data never reads past it.
    FPacket g(3);
    g.setData("abc");
    g.addProperty("content-length", "100");
    QCOMPARE(g.encode().right(3), QByteArray("abc"));
}

void TestPacket::filePacketRead_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("size");
    QTest::addColumn<bool>("hasTime");
    QTest::addColumn<QByteArray>("data");

    QTest::newRow("one colon") << QByteArray("p\nsize:10\n\n") << "10" << false << QByteArray();
    // Stricter than Packet, which keeps "a:b" as a value: here a line with a second colon is
    // dropped whole.
    QTest::newRow("two colons ignored") << QByteArray("p\ntime:10:30\nsize:1\n\n") << "1" << false
                                        << QByteArray();
    QTest::newRow("no content-length no data") << QByteArray("p\nsize:2\n\nabc") << "2" << false
                                               << QByteArray();
    // The data is the smaller of content-length and what is there: 2 of 3 bytes in this row, all 3
    // in the next, which announces 9.
    QTest::newRow("data of content-length") << QByteArray("p\ncontent-length:2\n\nabc") << ""
                                            << false << QByteArray("ab");
    QTest::newRow("shorter than announced") << QByteArray("p\ncontent-length:9\n\nabc") << ""
                                            << false << QByteArray("abc");
}

void TestPacket::filePacketRead()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, size);
    QFETCH(bool, hasTime);
    QFETCH(QByteArray, data);

    QByteArray wire = header(quint32(16 + text.size()), 5) + text;
    FPacket f;
    QCOMPARE(FPacket::take(wire, f), FPacket::Complete);
    QCOMPARE(f.property("size"), size);
    QCOMPARE(f.hasProperty("time"), hasTime);
    QCOMPARE(f.body(), data);
    // Bytes beyond content-length, like the "c" above, are removed with their packet and do not
    // turn up as the start of the next one.
    QVERIFY(wire.isEmpty());
}

void TestPacket::filePacketTextStopsAtNul()
{
    FPacket f(9);
    f.addParameter(QString::fromLatin1("ab\0cd", 5));
    const QByteArray wire = f.encode();
    // The text ends at the NUL, and with it go the two line feeds that would have followed. That
    // leaves 2 bytes after the header, hence the length of 18.
    QCOMPARE(wire.mid(16), QByteArray("ab"));
    QCOMPARE(f.length(), 18u);

    const QByteArray text("a%20b\r x\n\n");
    QByteArray in = header(quint32(16 + text.size()), 5) + text;
    FPacket g;
    QCOMPARE(FPacket::take(in, g), FPacket::Complete);
    // The carriage return after "a%20b" does not end up in the parameter.
    QCOMPARE(g.parameterAt(0), QString("a b"));
    QCOMPARE(g.parameterAt(1), QString("x"));
}

void TestPacket::randomBuffersNeverCrash()
{
    // The fixed seed gives the same buffers on every run, so a failure can be repeated.
    QRandomGenerator rng(20261214);
    CipherContext::set(1, "fuzz-token");
    Packet valid(815);
    valid.addParameter("0");
    valid.addProperty("datazip", QString("1"));
    valid.setBody(zlibCompress(QByteArray(5000, 'z')));
    const QByteArray validWire = writeToBuffer(valid);

    for (int i = 0; i < 4000; ++i) {
        QByteArray buffer;
        if (i % 2 == 0) {
            // Even rounds use a valid packet cut at any point; the + 1 lets it also stay whole, as
            // bounded() excludes its upper limit. Every second one of these also has one byte
            // overwritten.
            buffer = validWire.left(int(rng.bounded(validWire.size() + 1)));
            if (!buffer.isEmpty() && i % 4 == 0)
                buffer[int(rng.bounded(buffer.size()))] = char(rng.bounded(256));
        } else {
            // Odd rounds are noise. A random length field would mostly be refused at once, so some
            // get one between 16 and 15 + n, and some a cipher type from 0 to 2, to reach the code
            // behind those checks.
            const int n = int(rng.bounded(200));
            buffer.resize(n);
            for (int k = 0; k < n; ++k)
                buffer[k] = char(rng.bounded(256));
            if (n >= 4 && i % 3 == 0)
                qToBigEndian(quint32(16 + rng.bounded(n)), buffer.data());
            if (n >= 14 && i % 5 == 0)
                buffer[13] = char(rng.bounded(3));
        }
        // A buffer may hold more than one packet, so it is cut up to four times, until take()
        // finds no whole one.
        for (int round = 0; round < 4; ++round) {
            Packet p;
            if (Packet::take(buffer, p) != Packet::Complete)
                break;
            // The results are not looked at; reading them just has to survive whatever text came
            // out.
            p.parameters();
            p.property("datazip");
        }
        // FPacket gets what the rounds above left in the buffer.
        QByteArray fileBuffer = buffer;
        for (int round = 0; round < 4; ++round) {
            FPacket f;
            if (FPacket::take(fileBuffer, f) != FPacket::Complete)
                break;
            f.parameterAt(0);
        }
    }
}

// Needs no display: the tests run under a QCoreApplication.
QTEST_GUILESS_MAIN(TestPacket)
#include "tst_packet.moc"
