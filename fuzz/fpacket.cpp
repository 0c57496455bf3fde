// The file-server packet reader: packets cut off the front of a receive
// buffer; the data part never reaches past what the packet declares.
#include "fuzzsupport.h"

#include "Network/fpacket.h"

#include <QtEndian>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray buffer = Fuzz::bytes(data, size);
    for (;;) {
        const int before = buffer.size();
        const quint32 declared =
            before >= FPacket::HeaderSize ? qFromBigEndian<quint32>(buffer.constData()) : 0;
        FPacket packet;
        const FPacket::ReadStatus status = FPacket::take(buffer, packet);
        if (status == FPacket::NeedMore) {
            FUZZ_CHECK(buffer.size() == before);
            break;
        }
        if (status == FPacket::Malformed) {
            FUZZ_CHECK(buffer.size() == before);
            break;
        }
        FUZZ_CHECK(declared >= quint32(FPacket::HeaderSize) && declared <= FPacket::MaxLength);
        FUZZ_CHECK(before - buffer.size() == qint64(declared));
        // The data part lies inside the packet and within "content-length".
        FUZZ_CHECK(packet.body().size() <= qint64(declared) - FPacket::HeaderSize);
        bool ok = false;
        const int contentLength = packet.property(QStringLiteral("content-length")).toInt(&ok);
        if (!packet.body().isEmpty())
            FUZZ_CHECK(ok && packet.body().size() <= contentLength);

        for (int i = 0; i < packet.parameterCount() && i < 8; ++i)
            FPacket::FromPercentEncoding2(packet.parameterAt(i));
        // What is read can be written again without reading past its own data.
        FPacket copy(packet.command());
        copy.setData(packet.body());
        FUZZ_CHECK(copy.payload().size() == packet.body().size());
    }
    return 0;
}
