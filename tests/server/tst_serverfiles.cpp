// The file endpoint on the wire: uploads and downloads the way the client's
// transfer threads run them, with a raw socket.
#include "testserver.h"

#include "Network/fpacket.h"

#include <QCryptographicHash>
#include <QTcpSocket>
#include <QtTest>

namespace {

// Uploads and downloads generated bytes through the file port and checks each reply. FileClient
// handles two packet kinds on one connection: offers and their answers are Packet, file data and
// download requests are FPacket. An upload is an offer (624), an answer (627) with the id and
// start offset, chunks (625) from there and a closing 628. A download asks with 626, is told about
// the file in 630, asks for data with 627 and reads 625 blocks. The server is shared by the tests,
// so stored files remain, while init() resets the fault knobs.
class FileClient
{
public:
    // Waiting here does not run the server's event loop, yet it succeeds: the system completes a
    // connection to a listening port before the server accepts it.
    bool connectTo(quint16 port)
    {
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        return m_socket.waitForConnected(3000);
    }

    // Takes a copy, so setting the flags and cipher type leaves the caller's packet as it was. The
    // write is only queued; the bytes leave while read() spins the event loop.
    void send(Packet packet)
    {
        packet.setFlags(1, 1);
        packet.setCipherType(0);
        m_socket.write(packet.encode(QByteArray()));
    }

    void send(FPacket packet) { m_socket.write(packet.encode()); }

    // The next packet, whichever kind its flag bytes name; spins the event loop meanwhile.
    bool read(Packet *packet, FPacket *filePacket, bool *isFilePacket)
    {
        // The condition is tried again and again while events are processed, which is also when
        // the server, living in the same thread, gets to answer. A packet that is incomplete or
        // malformed counts as not there yet, so a malformed one ends in a timeout after 5 seconds.
        return QTest::qWaitFor([&] {
            m_buffer += m_socket.readAll();
            // Byte 8, which tells the two kinds apart, may only be read once enough bytes have
            // arrived.
            if (m_buffer.size() < Packet::HeaderSize)
                return false;
            *isFilePacket = m_buffer.at(8) == 16;
            return *isFilePacket ? FPacket::take(m_buffer, *filePacket) == FPacket::Complete
                                 : Packet::take(m_buffer, *packet, QByteArray()) == Packet::Complete;
        }, 5000);
    }

    // A packet of the other kind is a failure, not something to skip: it has been read by then and
    // the call returns false.
    bool readPacket(Packet *packet)
    {
        FPacket unused;
        bool isFilePacket = false;
        return read(packet, &unused, &isFilePacket) && !isFilePacket;
    }

    bool readFilePacket(FPacket *packet)
    {
        Packet unused;
        bool isFilePacket = false;
        return read(&unused, packet, &isFilePacket) && isFilePacket;
    }

private:
    QTcpSocket m_socket;
    // Bytes received but not decoded yet. They have to outlive a call, because one read from the
    // socket can bring several packets or part of one.
    QByteArray m_buffer;
};

// Without the i / 251 term the pattern would repeat every 256 bytes and a misplaced block could go
// unnoticed. With it, byte 0 is 0 but byte 256 is 1 (7936 + 1, modulo 256), and bytes 8192 apart
// differ by 32 or 33.
QByteArray sample(int size)
{
    QByteArray data(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 31 + i / 251) & 0xff);
    return data;
}

// Announces the size and MD5 of the whole file before any data is sent; the server can recognise
// content it already holds from them, whatever id is proposed.
Packet offer(const QString &id, const QByteArray &data, quint16 port)
{
    Packet packet(624);
    packet.addProperty(QStringLiteral("fname"), QStringLiteral("报告 final.bin"));
    packet.addProperty(QStringLiteral("fguid"), id);
    packet.addProperty(QStringLiteral("fsize"), QString::number(data.size()));
    packet.addProperty(QStringLiteral("fmd5"),
                       QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex()));
    packet.addProperty(QStringLiteral("fshost"), QStringLiteral("127.0.0.1:%1").arg(port));
    packet.addProperty(QStringLiteral("_ssid_"), QStringLiteral("S10001"));
    return packet;
}

// The offset is the position of this piece in the whole file, and the server expects it to equal
// the number of bytes it already holds.
FPacket chunk(const QString &id, const QByteArray &data, qint64 offset)
{
    FPacket packet(625);
    packet.addProperty(QStringLiteral("charset"), QStringLiteral("UTF-8"));
    packet.addProperty(QStringLiteral("fguid"), id);
    packet.addProperty(QStringLiteral("fpointer"), QString::number(offset));
    packet.addProperty(QStringLiteral("_ssid_"), QStringLiteral("S10001"));
    packet.setData(data);
    return packet;
}

FPacket fileRequest(quint16 command, const QString &id, const QString &offset = QString())
{
    FPacket packet(command);
    packet.addProperty(QStringLiteral("fguid"), id);
    // A null offset leaves the property out, as the 626 requests here do; "0" is not null and is
    // sent.
    if (!offset.isNull())
        packet.addProperty(QStringLiteral("fpointer"), offset);
    packet.addProperty(QStringLiteral("_ssid_"), QStringLiteral("S10001"));
    return packet;
}

} // namespace

class TestServerFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test calls this before every test function and every data row, so a refusal or
    // cancellation set by one row cannot reach the next.
    void init() { m_server.files().setKnobs(FileServer::Knobs()); }
    void uploadThenDownload_data();
    void uploadThenDownload();
    void uploadResumesAtHeldBytes();
    void downloadFaults_data();
    void downloadFaults();

private:
    TestServer m_server{TestServer::Options{QString(), 20}};
};

void TestServerFiles::initTestCase()
{
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
}

// The sizes sit around the block limits. 20000 bytes go up as 8200, 8200 and 3600; in download
// blocks of at most 8192 they need at least three.
void TestServerFiles::uploadThenDownload_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("empty") << 0;
    QTest::newRow("one byte") << 1;
    QTest::newRow("one whole block") << 8192;
    QTest::newRow("three pieces") << 20000;
}

void TestServerFiles::uploadThenDownload()
{
    QFETCH(int, size);
    const QByteArray data = sample(size);
    // The size is part of the id, so rows do not collide on the shared server.
    const QString proposed = QStringLiteral("F-%1").arg(size);
    const quint16 port = m_server.filePort();

    FileClient up;
    QVERIFY(up.connectTo(port));
    up.send(offer(proposed, data, port));
    Packet answer;
    QVERIFY(up.readPacket(&answer));
    QCOMPARE(answer.command(), quint16(627));
    QCOMPARE(answer.property(QStringLiteral("fpointer")), QByteArray("0"));
    const QString id = QString::fromUtf8(answer.property(QStringLiteral("fguid")));
    QCOMPARE(id, proposed);
    // For an empty file this sends nothing at all, and the closing 628 is still expected.
    for (int offset = 0; offset < data.size(); offset += 8200)
        up.send(chunk(id, data.mid(offset, 8200), offset));
    QVERIFY(up.readPacket(&answer));
    QCOMPARE(answer.command(), quint16(628));
    QCOMPARE(answer.property(QStringLiteral("ferror")), QByteArray("0"));
    QCOMPARE(m_server.files().fileData(id), data);

    // The same content offered again is already there.
    up.send(offer(QStringLiteral("F-again"), data, port));
    QVERIFY(up.readPacket(&answer));
    QCOMPARE(answer.command(), quint16(628));
    QCOMPARE(answer.property(QStringLiteral("ferror")), QByteArray("1"));
    QCOMPARE(QString::fromUtf8(answer.property(QStringLiteral("fguid"))), id);

    FileClient down;
    QVERIFY(down.connectTo(port));
    down.send(fileRequest(626, id));
    FPacket info;
    QVERIFY(down.readFilePacket(&info));
    QCOMPARE(info.command(), quint16(630));
    QCOMPARE(info.property(QStringLiteral("ferror")), QStringLiteral("0"));
    QCOMPARE(info.property(QStringLiteral("fname")), QStringLiteral("报告 final.bin"));
    QCOMPARE(info.property(QStringLiteral("fsize")).toLongLong(), qint64(data.size()));
    down.send(fileRequest(627, info.property(QStringLiteral("fguid")), QStringLiteral("0")));
    // Has its full size from the start, so each block overwrites its place; a block reaching past
    // the end would make the array longer and fail the final comparison.
    QByteArray received(data.size(), '\0');
    qint64 done = 0;
    do { // an empty file still comes as one empty block
        FPacket block;
        QVERIFY(down.readFilePacket(&block));
        QCOMPARE(block.command(), quint16(625));
        const qint64 at = block.property(QStringLiteral("fpointer")).toLongLong();
        // Blocks must arrive in order, without gaps or overlap.
        QCOMPARE(at, done);
        QVERIFY(block.body().size() <= 8192);
        received.replace(int(at), block.body().size(), block.body());
        done = at + block.body().size();
    } while (done < data.size());
    QCOMPARE(received, data);
}

void TestServerFiles::uploadResumesAtHeldBytes()
{
    const QByteArray data = sample(30000);
    // The server starts out holding the first 16400 of 30000 bytes, so 13600 are missing.
    const quint16 port = m_server.filePort();
    const QString id = m_server.files().addPartialFile(QStringLiteral("half.bin"), data, 16400,
                                                       QStringLiteral("F-HALF"));
    FileClient up;
    QVERIFY(up.connectTo(port));
    up.send(offer(id, data, port));
    Packet answer;
    QVERIFY(up.readPacket(&answer));
    QCOMPARE(answer.command(), quint16(627));
    QCOMPARE(answer.property(QStringLiteral("fpointer")), QByteArray("16400"));

    // Data that does not continue where the server stands breaks the upload.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("malformed packet .*fpointer \"0\"")));
    up.send(chunk(id, data.left(100), 0));
    QVERIFY(up.readPacket(&answer));
    QCOMPARE(answer.command(), quint16(628));
    QCOMPARE(answer.property(QStringLiteral("ferror")), QByteArray("201"));

    // The connection stays usable after the failed chunk, and a new offer still reports 16400: the
    // held bytes were not lost.
    up.send(offer(id, data, port));
    QVERIFY(up.readPacket(&answer));
    QCOMPARE(answer.property(QStringLiteral("fpointer")), QByteArray("16400"));
    up.send(chunk(id, data.mid(16400), 16400));
    QVERIFY(up.readPacket(&answer));
    QCOMPARE(answer.command(), quint16(628));
    QCOMPARE(answer.property(QStringLiteral("ferror")), QByteArray("0"));
    QCOMPARE(m_server.files().fileData(id), data);
}

// A refuse code of 0 and a cancel limit of -1 leave those faults off. "afterData" only matters in
// rows where the first reply is 630.
void TestServerFiles::downloadFaults_data()
{
    QTest::addColumn<bool>("known");
    QTest::addColumn<int>("refuseCode");
    QTest::addColumn<qint64>("cancelAfter");
    QTest::addColumn<int>("firstReply");
    QTest::addColumn<int>("afterData");
    QTest::newRow("unknown file") << false << 0 << qint64(-1) << 626 << 0;
    QTest::newRow("refused") << true << 912 << qint64(-1) << 626 << 0;
    QTest::newRow("cancelled midway") << true << 0 << qint64(8192) << 630 << 629;
}

void TestServerFiles::downloadFaults()
{
    QFETCH(bool, known);
    QFETCH(int, refuseCode);
    QFETCH(qint64, cancelAfter);
    QFETCH(int, firstReply);
    QFETCH(int, afterData);
    FileServer::Knobs knobs;
    knobs.refuseDownloadCode = refuseCode;
    knobs.cancelAfterBytes = cancelAfter;
    m_server.files().setKnobs(knobs);
    // The file is placed on the server directly, without an upload. Its 40000 bytes leave plenty
    // to send when the transfer is cancelled after 8192.
    const QString id = known ? m_server.files().addFile(QStringLiteral("big.bin"), sample(40000))
                             : QStringLiteral("F-NONE");

    FileClient down;
    QVERIFY(down.connectTo(m_server.filePort()));
    down.send(fileRequest(626, id));
    FPacket reply;
    QVERIFY(down.readFilePacket(&reply));
    QCOMPARE(int(reply.command()), firstReply);
    // A refusal comes back under the request's own command, with the code both as parameter 0 and
    // in ferror. Row "unknown file" sets no code and so expects 404. No data phase follows.
    if (firstReply == 626) {
        const QString code = QString::number(refuseCode ? refuseCode : 404);
        QCOMPARE(reply.parameterAt(0), code);
        QCOMPARE(reply.property(QStringLiteral("ferror")), code);
        return;
    }
    down.send(fileRequest(627, id, QStringLiteral("0")));
    QVERIFY(down.readFilePacket(&reply));
    QCOMPARE(reply.command(), quint16(625));
    // The first block used up the 8192 bytes allowed, so the next packet is the cancellation, 629,
    // instead of more data.
    QVERIFY(down.readFilePacket(&reply));
    QCOMPARE(int(reply.command()), afterData);
}

QTEST_MAIN(TestServerFiles)
#include "tst_serverfiles.moc"
