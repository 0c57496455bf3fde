/*
 * Checks the AES, SM4, SHA-1, SHA-256 and random number code by running known answers, round trips
 * and edge-case input through it. The same data usually goes through several layers, from raw
 * block and schedule functions through the string classes to the CDataEncrypt front end, and the
 * results must agree. Where a slot has a partner ending in _data, Qt Test calls the partner first
 * and then runs the slot once per row. Slots share no members, but the cipher contexts, IV buffers
 * and generators inside them carry state from call to call, so the order of lines within a slot
 * matters. The locale codec is the one process-wide setting that is changed, and it is put back.
 */
#include "Network/aes.h"
#include "Network/cdataencrypt.h"
#include "Network/sha1.h"
#include "Network/sha256.h"
#include "Network/sm4.h"
#include "Network/systemrandom.h"

#include <QRegularExpression>
#include <QTextCodec>
#include <QtTest>

#include <cstring>

using namespace SystemBaseWrapper;

namespace {

// Goes through QByteArray so that zero bytes survive: the string takes its length from the array,
// not from a terminator. Two digits make one byte, so 32 digits give a 16-byte key or block.
std::string bytes(const char *hex)
{
    return QByteArray::fromHex(hex).toStdString();
}

QByteArray hex(const std::string &s)
{
    // toHex writes lower-case digits, so expected values compared with the result must be lower
    // case too.
    return QByteArray::fromStdString(s).toHex();
}

// The pointer refers to the string's own buffer. It is valid only while that string lives
// unchanged, so pass a named string and not a temporary.
const unsigned char *raw(const std::string &s)
{
    return reinterpret_cast<const unsigned char *>(s.data());
}

// With n equal to 0 the result is empty, which lets callers append it without a special case when
// a block is already full.
QByteArray zeros(int n)
{
    return QByteArray(n, '\0');
}

// Hex text for 16 bytes. sm4Vector decodes it with bytes() and sm4Lengths with fromHex; the former
// also uses it as its own plain text.
const char *const Sm4Key = "0123456789abcdeffedcba9876543210";

} // namespace

class TestCrypto : public QObject
{
    Q_OBJECT

private slots:
    void aesVectors_data();
    void aesVectors();
    void sm4Vector();
    void digests_data();
    void digests();

    void aesLengths_data();
    void aesLengths();
    void aesDecipherPartialBlocks();
    void aesKeyFitting_data();
    void aesKeyFitting();
    void aesFailuresLeaveOutput();
    void aesCbc();

    void sm4Lengths_data();
    void sm4Lengths();

    void frontEndTypes();
    void digestReadsLocalTextToZero();
    void randomKey_data();
    void randomKey();
    void randomSequence();
    void randomRanges();
};

// One plain block, set in aesVectors, is enciphered under three key sizes. Key and cipher text are
// stored as hex, and bits must be eight times the decoded key length.
void TestCrypto::aesVectors_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("cipher");

    QTest::newRow("128") << 128 << QByteArray("000102030405060708090a0b0c0d0e0f")
                         << QByteArray("69c4e0d86a7b0430d8cdb78070b4c55a");
    QTest::newRow("192") << 192
                         << QByteArray("000102030405060708090a0b0c0d0e0f1011121314151617")
                         << QByteArray("dda97ca4864cdfe06eaf70a0ec0d7191");
    QTest::newRow("256") << 256
                         << QByteArray("000102030405060708090a0b0c0d0e0f"
                                       "101112131415161718191a1b1c1d1e1f")
                         << QByteArray("8ea2b7ca516745bfeafc49904b496089");
}

// Sends one vector through the string functions, then through the schedule and block functions,
// and for 256 bits through the front end as well, so a mismatch shows which layer differs.
void TestCrypto::aesVectors()
{
    QFETCH(int, bits);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, cipher);
    const std::string k = bytes(key.constData());
    const std::string plain = bytes("00112233445566778899aabbccddeeff");

    std::string out;
    QCOMPARE(AES::ECB_EncryptString(plain, k, bits, out), 16);
    // The comparison covers the length too: a full 16-byte block must give exactly 16 bytes, with
    // no extra padding block after it.
    QCOMPARE(hex(out), cipher);
    std::string back;
    QCOMPARE(AES::ECB_DecryptString(out, k, bits, back), 16);
    QCOMPARE(back, plain);

    // Enciphering and deciphering need separate schedules, each filled by its own setup function
    // before the block call that uses it.
    aes_ks_t enc;
    aes_ks_t dec;
    QCOMPARE(aes_setks_encrypt(raw(k), bits, &enc), 0);
    QCOMPARE(aes_setks_decrypt(raw(k), bits, &dec), 0);
    unsigned char block[16];
    QCOMPARE(aes_ecb_encrypt(raw(plain), block, &enc), 0);
    QCOMPARE(QByteArray(reinterpret_cast<char *>(block), 16).toHex(), cipher);
    // Input and output are the same buffer, so this also checks that a block can be deciphered in
    // place.
    QCOMPARE(aes_ecb_decrypt(block, block, &dec), 0);
    QCOMPARE(std::string(reinterpret_cast<char *>(block), 16), plain);

    // The front end takes no key size and works with 256 bits for this type, so the 128 and 192
    // rows cannot be compared with it.
    if (bits == 256) {
        std::string in = plain;
        std::string keyCopy = k;
        CDataEncrypt::Encrypt(in, out, keyCopy, CDataEncrypt::Aes256);
        QCOMPARE(hex(out), cipher);
        const QByteArray qKey = QByteArray::fromStdString(k);
        const QByteArray qCipher = CDataEncrypt::encrypt(QByteArray::fromStdString(plain), qKey, 1);
        QCOMPARE(qCipher.toHex(), cipher);
        QCOMPARE(CDataEncrypt::decrypt(qCipher, qKey, 1), QByteArray::fromStdString(plain));
    }
}


// Uses the key as its own plain text, so one 16-byte string serves as key, input and expected
// result of deciphering. ECB is checked first because the CBC part builds its expected block from
// it.
void TestCrypto::sm4Vector()
{
    const std::string key = bytes(Sm4Key);
    const QByteArray expected("681edf34d206965e86b3e94f536e4246");

    std::string out;
    SM4::Encrypt(key, key, out);
    QCOMPARE(hex(out), expected);
    std::string back;
    SM4::Decrypt(out, key, back);
    QCOMPARE(back, key);

    const QByteArray qKey = QByteArray::fromStdString(key);
    QCOMPARE(CDataEncrypt::encrypt(qKey, qKey, 2).toHex(), expected);
    QCOMPARE(CDataEncrypt::decrypt(QByteArray::fromHex(expected), qKey, 2), qKey);

    // The direction comes from the schedule, whatever mode is passed.
    sm4_context ctx;
    unsigned char block[16];
    // The enciphering schedule is paired with SM4_DECRYPT on purpose: the result must still be the
    // cipher text. The second pair swaps both and must give back the plain text, in place.
    sm4_setkey_enc(&ctx, raw(key));
    sm4_crypt_ecb(&ctx, SM4_DECRYPT, 16, raw(key), block);
    QCOMPARE(QByteArray(reinterpret_cast<char *>(block), 16).toHex(), expected);
    sm4_setkey_dec(&ctx, raw(key));
    sm4_crypt_ecb(&ctx, SM4_ENCRYPT, 16, block, block);
    QCOMPARE(std::string(reinterpret_cast<char *>(block), 16), key);

    // CBC: the first block is the ECB block of plain text XOR IV, and the IV
    // ends up holding the last cipher-text block.
    unsigned char iv[16];
    for (int i = 0; i < 16; ++i)
        iv[i] = static_cast<unsigned char>(i);
    std::string xored = key;
    for (int i = 0; i < 16; ++i)
        xored[i] = char(xored[i] ^ iv[i]);
    std::string ecbOfXored;
    SM4::Encrypt(xored, key, ecbOfXored);
    // The context still holds the deciphering schedule from the ECB check, so it has to be set
    // again before enciphering.
    sm4_setkey_enc(&ctx, raw(key));
    unsigned char two[32];
    const std::string plain = key + key;
    sm4_crypt_cbc(&ctx, SM4_ENCRYPT, 32, iv, raw(plain), two);
    QCOMPARE(QByteArray(reinterpret_cast<char *>(two), 16), QByteArray::fromStdString(ecbOfXored));
    // Bytes 16 to 31 of the output are the second cipher block, which is what a following CBC call
    // would have to chain from.
    QCOMPARE(QByteArray(reinterpret_cast<char *>(iv), 16),
             QByteArray(reinterpret_cast<char *>(two + 16), 16));
    // The enciphering call overwrote the IV. Deciphering must start from the same 0 to 15 values,
    // or the first block would come out wrong.
    for (int i = 0; i < 16; ++i)
        iv[i] = static_cast<unsigned char>(i);
    sm4_setkey_dec(&ctx, raw(key));
    unsigned char decoded[32];
    sm4_crypt_cbc(&ctx, SM4_DECRYPT, 32, iv, two, decoded);
    QCOMPARE(std::string(reinterpret_cast<char *>(decoded), 32), plain);
}

void TestCrypto::digests_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("sha256");
    QTest::addColumn<QByteArray>("sha1");

    QTest::newRow("abc") << QByteArray("abc")
        << QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad")
        << QByteArray("a9993e364706816aba3e25717850c26c9cd0d89d");
    // The text is 56 bytes long. SHA padding adds at least one marker byte and an 8-byte length,
    // and 56 + 9 = 65 exceeds the 64-byte block, so a second block is needed.
    QTest::newRow("two blocks") << QByteArray("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")
        << QByteArray("248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1")
        << QByteArray("84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    QTest::newRow("empty") << QByteArray()
        << QByteArray("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855")
        << QByteArray("da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

// Computes each digest in one call and again in two pieces, which must agree however the input is
// split.
void TestCrypto::digests()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, sha256);
    QFETCH(QByteArray, sha1);
    const auto *data = reinterpret_cast<const unsigned char *>(text.constData());
    const unsigned length = unsigned(text.size());
    // Integer division gives pieces of 1 and 2 bytes for \"abc\", 28 and 28 for the longer text,
    // and 0 and 0 for the empty one, so Update must also accept a length of zero.
    const unsigned half = length / 2;
    auto toHex = [](const unsigned char *d, int n) {
        return QByteArray(reinterpret_cast<const char *>(d), n).toHex();
    };

    unsigned char d256[32];
    SHA256::Calc(data, length, d256);
    QCOMPARE(toHex(d256, 32), sha256);
    SHA256 h256;
    h256.Update(data, half);
    h256.Update(data + half, length - half);
    h256.Finalize(d256);
    QCOMPARE(toHex(d256, 32), sha256);
    // Finalize starts the next digest afresh.
    h256.Update(data, length);
    h256.Finalize(d256);
    QCOMPARE(toHex(d256, 32), sha256);

    unsigned char d1[20];
    SHA1::Calc(data, length, d1);
    QCOMPARE(toHex(d1, 20), sha1);
    SHA1 h1;
    h1.Update(data, half);
    h1.Update(data + half, length - half);
    h1.Finalize(d1);
    QCOMPARE(toHex(d1, 20), sha1);

    QCOMPARE(CDataEncrypt::sha256Hex(text), sha256);
}

// Each row gives the plain text, the cipher length after rounding up to 16, and what deciphering
// returns. The last differs from the plain text where trailing zeros cannot be told from the zero
// fill.
void TestCrypto::aesLengths_data()
{
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<int>("cipherLength");
    QTest::addColumn<QByteArray>("back");

    const QByteArray sixteen("0123456789abcdef");
    QTest::newRow("1 byte") << QByteArray("a") << 16 << QByteArray("a");
    QTest::newRow("16 bytes") << sixteen << 16 << sixteen;
    QTest::newRow("17 bytes") << sixteen + 'g' << 32 << sixteen + 'g';
    // 5 bytes are filled to 16, and deciphering strips all 13 zeros at the end, not just the 11
    // that were added, leaving 3 bytes.
    QTest::newRow("zeros at the end dropped") << QByteArray("abc") + zeros(2) << 16 << QByteArray("abc");
    QTest::newRow("zero block at the end dropped") << sixteen + zeros(16) << 32 << sixteen;
    // The explicit length is needed because the constructor would otherwise stop at the zero byte
    // and store only \"a\".
    QTest::newRow("inner zero kept") << QByteArray("a\0b", 3) << 16 << QByteArray("a\0b", 3);
    // The exception to trimming: when the whole text is zeros, nothing is stripped and the full 16
    // bytes come back.
    QTest::newRow("16 zero bytes kept") << zeros(16) << 16 << zeros(16);
}

// Checks that the QByteArray and std::string forms of the front end agree, then reads the same
// cipher text with the memory function, which does not trim.
void TestCrypto::aesLengths()
{
    QFETCH(QByteArray, plain);
    QFETCH(int, cipherLength);
    QFETCH(QByteArray, back);
    const QByteArray key("packet key");

    const QByteArray cipher = CDataEncrypt::encrypt(plain, key, 1);
    QCOMPARE(cipher.size(), cipherLength);
    // A partial block is enciphered as if filled up with zero bytes.
    const QByteArray filled = plain + zeros(cipherLength - plain.size());
    // For the 17-byte row, 32 - 17 = 15 zeros are added here, and the result must match what the
    // cipher did by itself.
    QCOMPARE(CDataEncrypt::encrypt(filled, key, 1), cipher);
    QCOMPARE(CDataEncrypt::decrypt(cipher, key, 1), back);

    std::string in = plain.toStdString();
    std::string k = key.toStdString();
    std::string out;
    CDataEncrypt::Encrypt(in, out, k, 1);
    QCOMPARE(QByteArray::fromStdString(out), cipher);
    std::string decoded;
    // The return value is the length after trimming, so \"abc\" with two zeros returns 3 although
    // 16 bytes were deciphered.
    QCOMPARE(CDataEncrypt::Decrypt(out, decoded, k, 1), back.size());
    QCOMPARE(QByteArray::fromStdString(decoded), back);

    std::string memory;
    // Here the full cipher length is returned and the fill stays in the output: 16 bytes for that
    // same row.
    QCOMPARE(AES::ECB_DecryptMemory(out.data(), unsigned(out.size()), k, 256, memory), cipherLength);
    QCOMPARE(QByteArray::fromStdString(memory), filled);
}

// Covers cipher text whose length is not a multiple of 16. The front end uses the whole blocks and
// drops the rest, so 20 bytes yield one block and 15 bytes yield none.
void TestCrypto::aesDecipherPartialBlocks()
{
    const QByteArray key("k");
    const QByteArray plain("0123456789abcdef");
    const QByteArray cipher = CDataEncrypt::encrypt(plain, key, 1);
    const QByteArray twenty = cipher + "wxyz";

    QCOMPARE(CDataEncrypt::decrypt(twenty, key, 1), plain);
    QVERIFY(CDataEncrypt::decrypt(cipher.left(15), key, 1).isEmpty());

    std::string in = twenty.toStdString();
    std::string k = key.toStdString();
    std::string out = "old";
    QCOMPARE(CDataEncrypt::Decrypt(in, out, k, 1), 16);
    QCOMPARE(QByteArray::fromStdString(out), plain);
    in = cipher.left(15).toStdString();
    // With no whole block the result is 0 and the earlier output is cleared, unlike the AES class
    // calls in aesFailuresLeaveOutput, which leave it alone.
    QCOMPARE(CDataEncrypt::Decrypt(in, out, k, 1), 0);
    QVERIFY(out.empty());

    // The memory form keeps the input length and zeroes the partial block.
    std::string memory;
    QCOMPARE(AES::ECB_DecryptMemory(twenty.constData(), 20, k, 256, memory), 20);
    QCOMPARE(QByteArray::fromStdString(memory), plain + zeros(4));
}

// Pairs a key with a different one that must act the same once both are fitted to the key size.
void TestCrypto::aesKeyFitting_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("sameKey");

    const QByteArray thirtyTwo("0123456789abcdef0123456789ABCDEF");
    QTest::newRow("longer than 32") << thirtyTwo + "tail" << thirtyTwo;
    // Both keys become \"k\" followed by 31 zeros, so zeros at the end of a short key make no
    // difference.
    QTest::newRow("filled with zeros") << QByteArray("k") << QByteArray("k") + zeros(2);
    QTest::newRow("empty is all zeros") << QByteArray() << zeros(32);
}

void TestCrypto::aesKeyFitting()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, sameKey);
    const QByteArray plain("some text to hide");

    const QByteArray cipher = CDataEncrypt::encrypt(plain, key, 1);
    QCOMPARE(CDataEncrypt::encrypt(plain, sameKey, 1), cipher);
    QCOMPARE(CDataEncrypt::decrypt(cipher, sameKey, 1), plain);
    // The extra byte goes in front because one added at the end of the 36-byte key would be cut
    // off and change nothing.
    QVERIFY(CDataEncrypt::decrypt(cipher, 'x' + key, 1) != plain);

    std::string out;
    // Returns the plain length, 17, and not the size of the output, which is 32 bytes after
    // filling.
    QCOMPARE(AES::ECB_EncryptString(plain.toStdString(), key.toStdString(), 256, out), plain.size());
    QCOMPARE(QByteArray::fromStdString(out), cipher);

    const std::string fitted = AES::NormalizeKey(key.toStdString(), 256);
    QCOMPARE(fitted.size(), size_t(32));
    QCOMPARE(fitted, AES::NormalizeKey(sameKey.toStdString(), 256));
    // The shorter sizes are prefixes of the 32-byte form, since cutting and zero filling both work
    // from the front. A size other than 128, 192 or 256, such as 100 below, gives an empty string.
    QCOMPARE(AES::NormalizeKey(key.toStdString(), 192), fitted.substr(0, 24));
    QCOMPARE(AES::NormalizeKey(key.toStdString(), 128), fitted.substr(0, 16));
    QVERIFY(AES::NormalizeKey(key.toStdString(), 100).empty());
}

// Null input, zero length and unsupported key sizes must return -1 without touching the output.
// The same string is passed to all the calls, so one comparison after them covers the whole group.
void TestCrypto::aesFailuresLeaveOutput()
{
    const std::string key = "key";
    const std::string plain = "plain";
    std::string out = "untouched";

    QCOMPARE(AES::ECB_EncryptMemory(nullptr, 5, key, 256, out), -1);
    QCOMPARE(AES::ECB_EncryptMemory(plain.data(), 0, key, 256, out), -1);
    QCOMPARE(AES::ECB_EncryptString(plain, key, 100, out), -1);
    QCOMPARE(AES::ECB_DecryptString(std::string(), key, 256, out), -1);
    QCOMPARE(AES::ECB_DecryptString(std::string(16, 'x'), key, 64, out), -1);
    QCOMPARE(AES::ECB_DecryptMemory(nullptr, 16, key, 256, out), -1);
    QCOMPARE(out, std::string("untouched"));

    std::string in;
    std::string k = key;
    // Empty input of type 1 leaves the output as it was. Type 2 differs: sm4Lengths expects the
    // old output to be emptied.
    CDataEncrypt::Encrypt(in, out, k, 1);
    QCOMPARE(out, std::string("untouched"));

    aes_ks_t ks;
    // The schedule functions report a null pointer as -1 and an unsupported key size as -2, so
    // callers can tell the two apart.
    QCOMPARE(aes_setks_encrypt(nullptr, 128, &ks), -1);
    QCOMPARE(aes_setks_decrypt(raw(key), 128, nullptr), -1);
    QCOMPARE(aes_setks_encrypt(raw(plain), 64, &ks), -2);
}

void TestCrypto::aesCbc()
{
    // NIST SP 800-38A, F.2.1/F.2.2 (CBC-AES128), first two blocks.
    const std::string key = bytes("2b7e151628aed2a6abf7158809cf4f3c");
    const std::string plain = bytes("6bc1bee22e409f96e93d7e117393172a"
                                    "ae2d8a571e03ac9c9eb76fac45af8e51");
    const QByteArray cipher("7649abac8119b246cee98e9b12e9197d"
                            "5086cb9b507219ee95db113a917678b2");
    const std::string iv0 = bytes("000102030405060708090a0b0c0d0e0f");

    // Each CBC call both reads and overwrites this buffer, which is why it is filled again from
    // iv0 before each new chain. iv0 itself stays unchanged.
    unsigned char iv[16];
    std::memcpy(iv, iv0.data(), 16);
    std::string out;
    QCOMPARE(AES::CBC_EncryptString(plain, key, 128, iv, out), 32);
    QCOMPARE(hex(out), cipher);
    // The right-hand 32 characters are hex digits, so they stand for the last 16-byte cipher
    // block.
    QCOMPARE(QByteArray(reinterpret_cast<char *>(iv), 16).toHex(), cipher.right(32));

    // Block by block, the IV carries the chain from one call to the next.
    std::memcpy(iv, iv0.data(), 16);
    std::string first;
    std::string second;
    // The IV is deliberately not reset between these two calls. Resetting it would break the
    // chain, and the second block would no longer match.
    AES::CBC_EncryptMemory(plain.data(), 16, key, 128, iv, first);
    AES::CBC_EncryptMemory(plain.data() + 16, 16, key, 128, iv, second);
    QCOMPARE(hex(first + second), cipher);

    std::memcpy(iv, iv0.data(), 16);
    std::string back;
    QCOMPARE(AES::CBC_DecryptMemory(out.data(), 32, key, 128, iv, back), 32);
    QCOMPARE(back, plain);
    QCOMPARE(QByteArray(reinterpret_cast<char *>(iv), 16).toHex(), cipher.right(32));

    aes_ks_t ks;
    aes_setks_encrypt(raw(key), 128, &ks);
    std::memcpy(iv, iv0.data(), 16);
    unsigned char blocks[32];
    // The length argument counts blocks, not bytes: 2 here means 32 bytes.
    QCOMPARE(aes_cbc_encrypt(raw(plain), blocks, iv, 2, &ks), 0);
    QCOMPARE(QByteArray(reinterpret_cast<char *>(blocks), 32).toHex(), cipher);
    aes_setks_decrypt(raw(key), 128, &ks);
    std::memcpy(iv, iv0.data(), 16);
    // Deciphering in place works only if each cipher block is kept before it is overwritten,
    // because the next block is XORed with it.
    QCOMPARE(aes_cbc_decrypt(blocks, blocks, iv, 2, &ks), 0);
    QCOMPARE(std::string(reinterpret_cast<char *>(blocks), 32), plain);

    // The string form keeps each block only up to its first zero byte.
    const std::string text = std::string("ab\0cdefghijklmno", 16) + "0123456789abcdef" + "xy";
    std::memcpy(iv, iv0.data(), 16);
    // The text has 16 + 16 + 2 = 34 bytes, which is the return value, while the output grows to
    // three whole blocks, 48 bytes.
    QCOMPARE(AES::CBC_EncryptString(text, key, 256, iv, out), int(text.size()));
    QCOMPARE(out.size(), size_t(48));
    std::memcpy(iv, iv0.data(), 16);
    // The three blocks contribute 2, 16 and 2 bytes, 20 in total. What follows the zero in the
    // first block is lost, so this form suits text and not binary data; CBC_DecryptMemory returned
    // its full 32 bytes above.
    QCOMPARE(AES::CBC_DecryptString(out, key, 256, iv, back), 20);
    QCOMPARE(back, std::string("ab0123456789abcdefxy"));

    std::string untouched = "untouched";
    QCOMPARE(AES::CBC_EncryptString(plain, key, 128, nullptr, untouched), -1);
    QCOMPARE(AES::CBC_DecryptString(std::string(), key, 128, iv, untouched), -1);
    QCOMPARE(untouched, std::string("untouched"));
}

// Unlike AES through the front end, SM4 does not trim: 3 bytes come back as 16 with 13 zeros, so
// the caller must know the real length. Empty input gives empty output.
void TestCrypto::sm4Lengths_data()
{
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<int>("cipherLength");
    QTest::addColumn<QByteArray>("back");

    const QByteArray sixteen("0123456789abcdef");
    QTest::newRow("empty") << QByteArray() << 0 << QByteArray();
    QTest::newRow("3 bytes") << QByteArray("abc") << 16 << QByteArray("abc") + zeros(13);
    QTest::newRow("16 bytes") << sixteen << 16 << sixteen;
    QTest::newRow("17 bytes") << sixteen + 'g' << 32 << sixteen + 'g' + zeros(15);
}

void TestCrypto::sm4Lengths()
{
    QFETCH(QByteArray, plain);
    QFETCH(int, cipherLength);
    QFETCH(QByteArray, back);
    const QByteArray key = QByteArray::fromHex(Sm4Key);
    // Only the first 16 key bytes count, so the longer key must act exactly like the plain one.
    const QByteArray longKey = key + "ignored";

    const QByteArray cipher = CDataEncrypt::encrypt(plain, longKey, 2);
    QCOMPARE(cipher.size(), cipherLength);
    // Uses the zero-filled text with the short key, so one comparison checks both the filling and
    // the cutting of the key.
    QCOMPARE(CDataEncrypt::encrypt(back, key, 2), cipher);
    QCOMPARE(CDataEncrypt::decrypt(cipher, key, 2), back);

    std::string in = plain.toStdString();
    std::string k = longKey.toStdString();
    // The old content must be gone afterwards, even in the empty row, where the expected cipher
    // text is empty too.
    std::string out = "old";
    CDataEncrypt::Encrypt(in, out, k, 2);
    QCOMPARE(QByteArray::fromStdString(out), cipher);
    std::string decoded;
    QCOMPARE(CDataEncrypt::Decrypt(out, decoded, k, 2), back.size());
    QCOMPARE(QByteArray::fromStdString(decoded), back);

    // A partial block at the end is dropped.
    QCOMPARE(CDataEncrypt::decrypt(cipher + "1234", key, 2), back);
    // Repeats the partial-block check on SM4 directly. In the empty row these 4 bytes are the
    // whole input, and the result must be empty.
    out += "1234";
    SM4::Decrypt(out, k, decoded);
    QCOMPARE(QByteArray::fromStdString(decoded), back);
}

// Checks how the front end acts for types other than the two ciphers: 3 produces a hex digest, and
// the other values tried here copy the input through.
void TestCrypto::frontEndTypes()
{
    const QByteArray abcDigest("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    std::string key = "key";
    std::string in = "abc";
    std::string out;

    // For type 3 the std::string form writes the digest into the input as well as the output, so a
    // caller that still needs the text must keep a copy.
    CDataEncrypt::Encrypt(in, out, key, 3);
    QCOMPARE(QByteArray::fromStdString(in), abcDigest);
    QCOMPARE(QByteArray::fromStdString(out), abcDigest);

    for (int type : { 0, 7, -1 }) {
        in = std::string("a\0b", 3);
        // Cleared so that a result left over from the previous type cannot satisfy the comparison.
        out.clear();
        CDataEncrypt::Encrypt(in, out, key, type);
        QCOMPARE(out, std::string("a\0b", 3));
        QCOMPARE(in, std::string("a\0b", 3));
    }
    for (int type : { 0, 3, 7 }) {
        in = "abc";
        // A digest cannot be reversed, so deciphering type 3 just copies the input and returns its
        // length, as for types 0 and 7.
        QCOMPARE(CDataEncrypt::Decrypt(in, out, key, type), 3);
        QCOMPARE(out, std::string("abc"));
    }

    const QByteArray q("abc");
    QCOMPARE(CDataEncrypt::encrypt(q, "key", 3), abcDigest);
    QCOMPARE(CDataEncrypt::encrypt(q, "key", 0), q);
    QCOMPARE(CDataEncrypt::encrypt(q, "key", 7), q);
    QCOMPARE(CDataEncrypt::decrypt(q, "key", 3), q);
    QCOMPARE(CDataEncrypt::decrypt(q, "key", 0), q);
}

// The front end's digest treats its input as text and stops at the first zero byte, so it is not a
// digest of arbitrary binary data. SHA256::Calc takes an explicit length instead.
void TestCrypto::digestReadsLocalTextToZero()
{
    const QByteArray abcDigest("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    std::string s("abc\0def", 7);
    // The digest replaces the argument itself, so the 7-byte input becomes 64 hex characters.
    CDataEncrypt::EncryptSHA256(s);
    QCOMPARE(QByteArray::fromStdString(s), abcDigest);
    QCOMPARE(CDataEncrypt::sha256Hex(QByteArray("abc\0def", 7)), abcDigest);

    // Local 8-bit text is digested as UTF-8: Latin-1 0xE9 counts as C3 A9.
    QTextCodec *previous = QTextCodec::codecForLocale();
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("ISO-8859-1"));
    const QByteArray latin = CDataEncrypt::sha256Hex(QByteArray("caf\xe9"));
    std::string latinStd = "caf\xe9";
    CDataEncrypt::EncryptSHA256(latinStd);
    // Restored before any comparison, because a failing QCOMPARE returns from the slot at once and
    // would leave the Latin-1 codec in force for the slots that follow.
    QTextCodec::setCodecForLocale(previous);

    unsigned char digest[32];
    const QByteArray utf8("caf\xc3\xa9");
    // The length is 5: three ASCII letters plus the two bytes that encode the accented one.
    SHA256::Calc(reinterpret_cast<const unsigned char *>(utf8.constData()), 5, digest);
    const QByteArray expected = QByteArray(reinterpret_cast<char *>(digest), 32).toHex();
    QCOMPARE(latin, expected);
    QCOMPARE(QByteArray::fromStdString(latinStd), expected);
}

// The length is bits / 8 for the three AES key sizes and 0 for other values.
void TestCrypto::randomKey_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("length");

    QTest::newRow("256") << 256 << 32;
    QTest::newRow("192") << 192 << 24;
    QTest::newRow("128") << 128 << 16;
    QTest::newRow("100") << 100 << 0;
    QTest::newRow("0") << 0 << 0;
}

// The length counts characters, and each is a lower-case hex digit. The text is used as the key as
// it stands, without decoding, so 32 characters fill a 256-bit key.
void TestCrypto::randomKey()
{
    QFETCH(int, bits);
    QFETCH(int, length);

    const std::string first = AES::RandomKey(bits);
    QCOMPARE(int(first.size()), length);
    // An unsupported size ends here: an empty string would fail the pattern, and two empty results
    // would be equal.
    if (length == 0)
        return;
    static const QRegularExpression lowerHex(QStringLiteral("^[0-9a-f]+$"));
    QVERIFY(lowerHex.match(QString::fromStdString(first)).hasMatch());
    QVERIFY(AES::RandomKey(bits) != first);
}

void TestCrypto::randomSequence()
{
    // The classic subtractive generator: seed 0 starts with these numbers.
    const int expected[] = { 1559595546, 1755192844, 1649316166 };
    Random random(0);
    for (int value : expected)
        QCOMPARE(random.Next(), value);

    // Resetting must discard the three numbers already drawn and start the sequence over from its
    // first value.
    random.ResetSeed(0);
    QCOMPARE(random.Next(), expected[0]);

    // The sign of the seed does not matter.
    Random positive(12345);
    Random negative(-12345);
    for (int i = 0; i < 100; ++i)
        QCOMPARE(negative.Next(), positive.Next());

    // NextBytes takes the low byte of each number.
    Random numbers(7);
    Random bytesOf(7);
    char buffer[64];
    bytesOf.NextBytes(buffer, int(sizeof(buffer)));
    for (char b : buffer)
        QCOMPARE(static_cast<unsigned char>(b), static_cast<unsigned char>(numbers.Next() & 0xff));
}

// Draws from one generator in four ways per round, so the bounds are checked at many points of the
// sequence. Lower bounds are included and upper bounds excluded.
void TestCrypto::randomRanges()
{
    // The last seed is the smallest int, written as a subtraction because 2147483648 does not fit
    // in an int. Its absolute value does not fit either, so the generator cannot simply negate it.
    for (int seed : { 1, 161803398, 2147483647, -2147483647 - 1 }) {
        Random random(seed);
        for (int i = 0; i < 2000; ++i) {
            const int n = random.Next();
            QVERIFY(n >= 0 && n < 2147483647);
            const int small = random.Next(10);
            QVERIFY(small >= 0 && small < 10);
            const int ranged = random.Next(-5, 5);
            QVERIFY(ranged >= -5 && ranged < 5);
            const double d = random.NextDouble();
            QVERIFY(d >= 0.0 && d < 1.0);
        }
        // A negative maximum and a reversed range both give 0, which for Next(5, 4) lies outside
        // the bounds passed. Equal bounds give that bound, although it is otherwise excluded.
        QCOMPARE(random.Next(-1), 0);
        QCOMPARE(random.Next(5, 4), 0);
        QCOMPARE(random.Next(3, 3), 3);
    }
}

// Generates a main without an application object, which is enough because no slot needs an event
// loop. The moc include that follows is required since the Q_OBJECT class is defined in a source
// file.
QTEST_APPLESS_MAIN(TestCrypto)

#include "tst_crypto.moc"
