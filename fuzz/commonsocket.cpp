// The command connection reading a server's byte stream over loopback:
// every packet handed on is whole, the stream ends in a drop or at its end,
// and the reader always gets there.
#include "fuzzsupport.h"
#include "loopbackpeer.h"

#include "Network/commonsocket.h"
#include "Network/packet.h"

#include <QEventLoop>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::ensureApplication();
    // Never destroyed: its thread serves until the process ends.
    static Fuzz::LoopbackPeer &server = *new Fuzz::LoopbackPeer;
    server.answerNext(Fuzz::bytes(data, size));
    {
        CommonSocket socket;
        qint64 handed = 0;
        QObject::connect(&socket, &CommonSocket::getPacket, [&handed](Packet *packet, Packet *) {
            FUZZ_CHECK(packet->length() >= quint32(Packet::HeaderSize) && packet->length() <= Packet::MaxLength);
            FUZZ_CHECK(packet->document().size() <= packet->body().size());
            handed += packet->length();
        });
        socket.connectToHost(QStringLiteral("127.0.0.1"), server.port());
        FUZZ_CHECK(socket.waitForConnected(2000));
        // Until the server's end has been read or the reader dropped the
        // line, and then while what is left still shrinks.
        while (socket.state() == QAbstractSocket::ConnectedState)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        for (qint64 left = -1; left != socket.bytesAvailable();) {
            left = socket.bytesAvailable();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        FUZZ_CHECK(handed <= qint64(size));
        socket.abort();
    }
    server.finish();
    return 0;
}
