/*
 * Runs AES in ECB and CBC mode through the Evp helpers, at two levels. The block functions work on
 * caller buffers with a key schedule that must be set first. The AES class works on byte strings:
 * its public methods end in encipher() or decipherBlocks(), which fit the key, run the cipher and
 * hand over the result only on success. The only state between calls is the caller's: the schedule
 * and, for CBC, the iv.
 */
#include "aes.h"

#include "cryptoevp.h"

#include <openssl/rand.h>

#include <algorithm>
#include <cstring>

namespace SystemBaseWrapper {

namespace {

bool validBits(int bits)
{
    return bits == 128 || bits == 192 || bits == 256;
}

int setSchedule(const unsigned char *key, int bits, aes_ks_t *ks)
{
    if (!key || !ks)
        return -1;
    if (!validBits(bits))
        return -2;
    // Clears what a longer key may have left from an earlier use: a 128-bit key fills only 16 of
    // the 32 bytes.
    std::memset(ks->key, 0, sizeof(ks->key));
    std::memcpy(ks->key, key, std::size_t(bits / 8));
    ks->bits = bits;
    return 0;
}

// Shared by the four block functions; iv may be null only when cbc is false. The key size is taken
// from the schedule unchecked, so setSchedule() must have succeeded on it before.
int runBlocks(const aes_ks_t *ks, bool cbc, bool encrypt, const unsigned char *in,
              unsigned char *out, unsigned char *iv, std::size_t length)
{
    if (!ks || !in || !out || (cbc && !iv))
        return -1;
    return Evp::run(Evp::aesCipher(ks->bits, cbc), encrypt, ks->key, iv, in, length, out) ? 0 : -1;
}

const unsigned char *bytes(const std::string &s)
{
    return reinterpret_cast<const unsigned char *>(s.data());
}

unsigned char *bytes(std::string &s)
{
    return reinterpret_cast<unsigned char *>(&s[0]);
}

} // namespace

int aes_setks_encrypt(const unsigned char *key, int bits, aes_ks_t *ks)
{
    return setSchedule(key, bits, ks);
}

int aes_setks_decrypt(const unsigned char *key, int bits, aes_ks_t *ks)
{
    return setSchedule(key, bits, ks);
}

int aes_ecb_encrypt(const unsigned char *in, unsigned char *out, const aes_ks_t *ks)
{
    return runBlocks(ks, false, true, in, out, nullptr, Evp::BlockSize);
}

int aes_ecb_decrypt(const unsigned char *in, unsigned char *out, const aes_ks_t *ks)
{
    return runBlocks(ks, false, false, in, out, nullptr, Evp::BlockSize);
}

int aes_cbc_encrypt(const unsigned char *in, unsigned char *out, unsigned char *iv,
                    unsigned blocks, const aes_ks_t *ks)
{
    // Widened before multiplying: in 32 bits, 268435456 blocks of 16 bytes would wrap to 0.
    return runBlocks(ks, true, true, in, out, iv, std::size_t(blocks) * Evp::BlockSize);
}

int aes_cbc_decrypt(const unsigned char *in, unsigned char *out, unsigned char *iv,
                    unsigned blocks, const aes_ks_t *ks)
{
    return runBlocks(ks, true, false, in, out, iv, std::size_t(blocks) * Evp::BlockSize);
}

std::string AES::NormalizeKey(const std::string &key, int bits)
{
    if (!validBits(bits))
        return std::string();
    // For 128 bits, a 20-byte key loses its last 4 bytes and a 3-byte key gains 13 zero bytes.
    std::string fitted = key.substr(0, std::size_t(bits / 8));
    fitted.resize(std::size_t(bits / 8), '\0');
    return fitted;
}

// A null iv selects ECB, so the CBC callers must reject null themselves. The return value is the
// input length, which is less than out.size() when the last block was partial.
int AES::encipher(const void *data, unsigned length, const std::string &key, int bits,
                  unsigned char *iv, std::string &out)
{
    const bool cbc = iv != nullptr;
    const std::string fitted = NormalizeKey(key, bits);
    // An empty fitted key can only mean a bad key size: an empty key given with a valid size comes
    // back as zero bytes.
    if (fitted.empty() || !data || length == 0)
        return -1;
    std::string result(Evp::paddedLength(length), '\0');
    if (!Evp::run(Evp::aesCipher(bits, cbc), true, bytes(fitted), iv,
                  static_cast<const unsigned char *>(data), length, bytes(result)))
        return -1;
    // Swapped in only after success, so out keeps its old content on failure and may be the same
    // string as the input.
    out.swap(result);
    return int(length);
}

int AES::decipherBlocks(const void *data, unsigned length, const std::string &key, int bits,
                        unsigned char *iv, std::string &out)
{
    const bool cbc = iv != nullptr;
    const std::string fitted = NormalizeKey(key, bits);
    if (fitted.empty() || !data || length == 0)
        return -1;
    // Starts as zeros at full length while only whole blocks are deciphered: of 20 bytes, the last
    // 4 stay zero.
    std::string result(length, '\0');
    if (!Evp::run(Evp::aesCipher(bits, cbc), false, bytes(fitted), iv,
                  static_cast<const unsigned char *>(data), Evp::wholeBlocks(length),
                  bytes(result)))
        return -1;
    out.swap(result);
    return int(length);
}

int AES::ECB_EncryptMemory(const void *data, unsigned length, const std::string &key, int bits,
                           std::string &out)
{
    return encipher(data, length, key, bits, nullptr, out);
}

int AES::ECB_EncryptString(const std::string &in, const std::string &key, int bits,
                           std::string &out)
{
    return encipher(in.data(), unsigned(in.size()), key, bits, nullptr, out);
}

int AES::ECB_DecryptMemory(const void *data, unsigned length, const std::string &key, int bits,
                           std::string &out)
{
    return decipherBlocks(data, length, key, bits, nullptr, out);
}

int AES::ECB_DecryptString(const std::string &in, const std::string &key, int bits,
                           std::string &out)
{
    std::string plain;
    if (decipherBlocks(in.data(), unsigned(in.size()), key, bits, nullptr, plain) < 0)
        return -1;
    // The partial block's filler goes first, so it can't count towards the length of a text that
    // is all zero bytes.
    plain.resize(Evp::wholeBlocks(plain.size()));
    // A plain text of zero bytes only keeps its length.
    const std::size_t last = plain.find_last_not_of('\0');
    if (last != std::string::npos)
        plain.resize(last + 1);
    out.swap(plain);
    return int(out.size());
}

int AES::CBC_EncryptMemory(const void *data, unsigned length, const std::string &key, int bits,
                           unsigned char *iv, std::string &out)
{
    // Without this check a null iv would silently turn the call into ECB.
    return iv ? encipher(data, length, key, bits, iv, out) : -1;
}

int AES::CBC_EncryptString(const std::string &in, const std::string &key, int bits,
                           unsigned char *iv, std::string &out)
{
    return CBC_EncryptMemory(in.data(), unsigned(in.size()), key, bits, iv, out);
}

int AES::CBC_DecryptMemory(const void *data, unsigned length, const std::string &key, int bits,
                           unsigned char *iv, std::string &out)
{
    return iv ? decipherBlocks(data, length, key, bits, iv, out) : -1;
}

int AES::CBC_DecryptString(const std::string &in, const std::string &key, int bits,
                           unsigned char *iv, std::string &out)
{
    std::string plain;
    if (CBC_DecryptMemory(in.data(), unsigned(in.size()), key, bits, iv, plain) < 0)
        return -1;
    // Cutting every block at its first zero byte leaves no zero byte at the end.
    std::string text;
    text.reserve(plain.size());
    const std::size_t whole = Evp::wholeBlocks(plain.size());
    // Each block is searched on its own: one holding "abc", a zero byte and 12 more bytes adds
    // only "abc", and the next block's text follows directly.
    for (std::size_t i = 0; i < whole; i += Evp::BlockSize) {
        const char *block = plain.data() + i;
        text.append(block, std::find(block, block + Evp::BlockSize, '\0'));
    }
    out.swap(text);
    return int(out.size());
}

std::string AES::RandomKey(int bits)
{
    // Key material: taken from OpenSSL's generator, not a clock-seeded one.
    if (!validBits(bits))
        return std::string();
    // Room for the largest case: 256 / 16 gives 16 random bytes, written as 32 characters. That is
    // bits / 8 characters, so NormalizeKey() leaves the key unchanged at the same size.
    unsigned char raw[16];
    const int count = bits / 16;
    if (RAND_bytes(raw, count) != 1)
        return std::string();
    static const char digits[] = "0123456789abcdef";
    std::string key;
    key.reserve(std::size_t(count) * 2);
    for (int i = 0; i < count; ++i) {
        // High half first: the byte 0xa7 becomes "a7".
        key.push_back(digits[raw[i] >> 4]);
        key.push_back(digits[raw[i] & 0x0f]);
    }
    return key;
}

} // namespace SystemBaseWrapper
