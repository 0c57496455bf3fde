// The command packet reader: packets cut off the front of a receive buffer,
// in clear or enciphered with a login's token, then read as the handlers do.
#include "fuzzsupport.h"

#include "Network/packet.h"

#include <QtEndian>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the token the texts are deciphered with.
    const QByteArray token = (data[0] & 1) ? QByteArray("fuzz-token-0123456789") : QByteArray();
    QByteArray buffer = Fuzz::bytes(data + 1, size - 1);

    for (;;) {
        const int before = buffer.size();
        const quint32 declared =
            before >= Packet::HeaderSize ? qFromBigEndian<quint32>(buffer.constData()) : 0;
        Packet packet;
        const Packet::ReadStatus status = Packet::take(buffer, packet, token);
        if (status == Packet::NeedMore) {
            FUZZ_CHECK(buffer.size() == before);
            break;
        }
        // Malformed or whole: either way it never takes more than it declared.
        FUZZ_CHECK(before - buffer.size() <= qint64(declared));
        if (status == Packet::Malformed)
            break;
        FUZZ_CHECK(declared >= quint32(Packet::HeaderSize) && declared <= Packet::MaxLength);
        FUZZ_CHECK(before - buffer.size() == qint64(declared));
        FUZZ_CHECK(packet.length() == declared);
        FUZZ_CHECK(quint32(packet.body().size()) <= Packet::MaxLength);

        const QByteArray document = packet.document();
        FUZZ_CHECK(document.size() <= packet.body().size());
        FUZZ_CHECK(packet.body().startsWith(document));
        bool ok = false;
        const int contentLength = packet.property(QStringLiteral("content-length")).trimmed().toInt(&ok);
        if (ok && contentLength >= 0 && packet.property(QStringLiteral("datazip")).toInt() != 1)
            FUZZ_CHECK(document.size() <= contentLength);

        const QStringList parameters = packet.parameters();
        // Every parameter is written followed by its separator.
        FUZZ_CHECK(parameters.size() == packet.parameterCount() + 1);
        for (int i = 0; i < parameters.size() && i < 8; ++i)
            FUZZ_CHECK(packet.parameterAt(i) == parameters.at(i));
        for (auto it = packet.properties().cbegin(); it != packet.properties().cend(); ++it)
            Packet::FromPercentEncoding(Packet::untilNul(it.value()));
    }
    return 0;
}
