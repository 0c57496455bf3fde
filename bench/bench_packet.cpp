// Round trip of 1 KiB command packets against the bare cipher work on the
// same bytes. The cases run interleaved in random order several times and
// the medians count, so a busy machine slows both sides alike. Pass --small
// for a quick run (the test suite does).
#include "benchoutput.h"

#include "Network/ciphercontext.h"
#include "Network/packet.h"

#include <QBuffer>
#include <QByteArray>
#include <QDataStream>

#include <openssl/evp.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Both sides of the comparison key from these 32 bytes: the packet cases hand the whole token to
// CipherContext, while bareCipher copies its first keyLength bytes, 32 for AES-256 and 16 for SM4.
const QByteArray kToken("0123456789abcdef0123456789abcdef");

QByteArray kilobyteBody()
{
    QByteArray body(1024, 'x');
    // The letters repeat every 26 bytes, so the last one, at index 1023, is 'j' (1023 % 26 = 9).
    for (int i = 0; i < body.size(); ++i)
        body[i] = char('a' + i % 26);
    return body;
}

// The cipher is set through a static call before the loop, so each run picks its own cipher
// whatever case ran before it. Setup stays untimed; building, writing and taking back the packet
// are timed.
void packetRoundTrip(benchmark::State &state, int cipherType)
{
    CipherContext::set(cipherType, kToken);
    const QByteArray body = kilobyteBody();
    QBuffer device;
    device.open(QIODevice::ReadWrite);
    QDataStream stream(&device);
    for (auto _ : state) {
        // Clearing the bytes does not move the device's position, so without the seek the next
        // packet would not start at offset 0.
        device.buffer().clear();
        device.seek(0);
        Packet out(601);
        out.setParameters({QStringLiteral("1001@1"), QStringLiteral("name")});
        out.addProperty(QStringLiteral("msgid"), QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E"));
        out.addProperty(QStringLiteral("content-length"), QString::number(body.size()));
        out.setBody(body);
        stream << out;

        QByteArray wire = device.buffer();
        Packet in;
        Packet::take(wire, in);
        benchmark::DoNotOptimize(in.body().size());
    }
}

// keyLength must match the cipher's key size and may not exceed 32, the size of both the key array
// and the token.
void bareCipher(benchmark::State &state, const EVP_CIPHER *cipher, int keyLength)
{
    // The same bytes a packet carries: header-less text of about 1 KiB.
    const QByteArray plain = kilobyteBody() + QByteArray(120, 'h');
    // Rounds up to whole 16-byte blocks: 1024 + 120 = 1144 bytes become 1152, and the last 8 stay
    // zero from the vector's fill.
    const int padded = (plain.size() + 15) / 16 * 16;
    std::vector<unsigned char> in(size_t(padded), 0), mid(size_t(padded) + 16), out(size_t(padded) + 16);
    std::memcpy(in.data(), plain.constData(), size_t(plain.size()));
    unsigned char key[32] = {};
    std::memcpy(key, kToken.constData(), size_t(keyLength));
    for (auto _ : state) {
        int n = 0;
        // Each direction gets a new context inside the loop, so its allocation and key setup count
        // as cipher work.
        EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
        EVP_EncryptInit_ex(ctx, cipher, nullptr, key, nullptr);
        EVP_CIPHER_CTX_set_padding(ctx, 0);
        EVP_EncryptUpdate(ctx, mid.data(), &n, in.data(), padded);
        EVP_CIPHER_CTX_free(ctx);

        ctx = EVP_CIPHER_CTX_new();
        EVP_DecryptInit_ex(ctx, cipher, nullptr, key, nullptr);
        // With padding on, decryption would hold back the last block for a final call, which this
        // loop does not make.
        EVP_CIPHER_CTX_set_padding(ctx, 0);
        EVP_DecryptUpdate(ctx, out.data(), &n, mid.data(), padded);
        EVP_CIPHER_CTX_free(ctx);
        benchmark::DoNotOptimize(out.data());
    }
}

} // namespace

int main(int argc, char **argv)
{
    bool small = false;
    std::vector<char *> args;
    for (int i = 0; i < argc; ++i) {
        // Only --small is taken out; the program name and other arguments go on to the benchmark
        // library.
        if (std::strcmp(argv[i], "--small") == 0)
            small = true;
        else
            args.push_back(argv[i]);
    }
    static char minTime[] = "--benchmark_min_time=0.01";
    static char repetitions[] = "--benchmark_repetitions=9";
    static char interleaved[] = "--benchmark_enable_random_interleaving=true";
    static char mediansOnly[] = "--benchmark_report_aggregates_only=true";
    if (small) {
        args.push_back(minTime);
    } else {
        args.push_back(repetitions);
        args.push_back(interleaved);
        args.push_back(mediansOnly);
    }
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());

    // These names are also the keys by which the ratios below look up their times, so rename both
    // together.
    benchmark::RegisterBenchmark("packet_roundtrip_aes_1k", packetRoundTrip, 1);
    benchmark::RegisterBenchmark("evp_aes256_ecb_1k", bareCipher, EVP_aes_256_ecb(), 32);
    benchmark::RegisterBenchmark("packet_roundtrip_sm4_1k", packetRoundTrip, 2);
    benchmark::RegisterBenchmark("evp_sm4_ecb_1k", bareCipher, EVP_sm4_ecb(), 16);

    LineReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const double aes = reporter.nanoseconds("evp_aes256_ecb_1k");
    const double sm4 = reporter.nanoseconds("evp_sm4_ecb_1k");
    // The goal: a packet costs at most twice the bare cipher work.
    if (aes > 0)
        std::printf("packet_vs_evp_aes: %.2f ratio\n", reporter.nanoseconds("packet_roundtrip_aes_1k") / aes);
    // A time of zero or less prints no ratio, which avoids dividing by zero. As an example, 6000
    // ns over 3000 ns prints 2.00, just within the goal.
    if (sm4 > 0)
        std::printf("packet_vs_evp_sm4: %.2f ratio\n", reporter.nanoseconds("packet_roundtrip_sm4_1k") / sm4);
    return 0;
}
