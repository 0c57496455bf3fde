#include "cryptoevp.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>

namespace SystemBaseWrapper {
namespace Evp {

namespace {

struct CipherSource
{
    const char *name;
    const EVP_CIPHER *(*legacy)();
};

// Same order as CipherId.
constexpr CipherSource kCiphers[] = {
    { "AES-128-ECB", EVP_aes_128_ecb }, { "AES-192-ECB", EVP_aes_192_ecb },
    { "AES-256-ECB", EVP_aes_256_ecb }, { "AES-128-CBC", EVP_aes_128_cbc },
    { "AES-192-CBC", EVP_aes_192_cbc }, { "AES-256-CBC", EVP_aes_256_cbc },
    { "SM4-ECB", EVP_sm4_ecb },         { "SM4-CBC", EVP_sm4_cbc },
};
constexpr std::size_t kCipherCount = sizeof(kCiphers) / sizeof(kCiphers[0]);

struct CipherCtxFree
{
    void operator()(EVP_CIPHER_CTX *ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

// The fetched objects live for the whole process on purpose: freeing them
// from a static destructor could race OpenSSL's own exit clean-up.
template <typename T, std::size_t N, typename Fetch>
std::array<const T *, N> fetchAll(Fetch fetch)
{
    std::array<const T *, N> table {};
    for (std::size_t i = 0; i < N; ++i)
        table[i] = fetch(i);
    return table;
}

// The last context of each direction on this thread, for ciphers without a
// chain: a command packet is a kilobyte, and a new context with its key
// schedule costs about as much as enciphering it. Reused only for the same
// cipher and key, which a session keeps for every packet.
class ReusedContext
{
public:
    ~ReusedContext() { OPENSSL_cleanse(m_key, sizeof(m_key)); }

    EVP_CIPHER_CTX *take(const EVP_CIPHER *cipher, bool encrypt, const unsigned char *key)
    {
        const int keyLength = EVP_CIPHER_get_key_length(cipher);
        if (keyLength <= 0 || std::size_t(keyLength) > sizeof(m_key))
            return nullptr;
        if (!m_ctx)
            m_ctx.reset(EVP_CIPHER_CTX_new());
        if (!m_ctx)
            return nullptr;
        if (m_cipher == cipher && std::memcmp(m_key, key, std::size_t(keyLength)) == 0)
            return m_ctx.get();
        m_cipher = nullptr;
        if (EVP_CipherInit_ex(m_ctx.get(), cipher, nullptr, key, nullptr, encrypt ? 1 : 0) != 1)
            return nullptr;
        EVP_CIPHER_CTX_set_padding(m_ctx.get(), 0);
        std::memcpy(m_key, key, std::size_t(keyLength));
        m_cipher = cipher;
        return m_ctx.get();
    }

    // After a failure the state of the context is unknown.
    void forget() { m_cipher = nullptr; }

private:
    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> m_ctx;
    const EVP_CIPHER *m_cipher = nullptr;
    unsigned char m_key[EVP_MAX_KEY_LENGTH] = {};
};

ReusedContext &reusedContext(bool encrypt)
{
    thread_local ReusedContext contexts[2];
    return contexts[encrypt ? 1 : 0];
}

// Whole blocks through a context, then a final partial block filled up with
// zero bytes when enciphering.
bool update(EVP_CIPHER_CTX *ctx, bool encrypt, const unsigned char *in, std::size_t length,
            unsigned char *out)
{
    // EVP counts in int; feed larger buffers in pieces of whole blocks.
    constexpr std::size_t maxChunk = wholeBlocks(std::numeric_limits<int>::max());
    const std::size_t whole = wholeBlocks(length);
    std::size_t done = 0;
    int written = 0;
    while (done < whole) {
        const std::size_t chunk = std::min(whole - done, maxChunk);
        if (EVP_CipherUpdate(ctx, out + done, &written, in + done, static_cast<int>(chunk)) != 1)
            return false;
        done += chunk;
    }
    if (done < length) {
        if (!encrypt)
            return false;
        unsigned char last[BlockSize] = {};
        std::memcpy(last, in + done, length - done);
        if (EVP_CipherUpdate(ctx, out + done, &written, last, int(BlockSize)) != 1)
            return false;
    }
    return true;
}

} // namespace

const EVP_CIPHER *cipher(CipherId id)
{
    static const auto table = fetchAll<EVP_CIPHER, kCipherCount>([](std::size_t i) {
        const EVP_CIPHER *fetched = EVP_CIPHER_fetch(nullptr, kCiphers[i].name, nullptr);
        return fetched ? fetched : kCiphers[i].legacy();
    });
    return table[static_cast<std::size_t>(id)];
}

const EVP_MD *digest(DigestId id)
{
    static const auto table = fetchAll<EVP_MD, 2>([](std::size_t i) {
        const EVP_MD *fetched = EVP_MD_fetch(nullptr, i == 0 ? "SHA256" : "SHA1", nullptr);
        return fetched ? fetched : (i == 0 ? EVP_sha256() : EVP_sha1());
    });
    return table[static_cast<std::size_t>(id)];
}

const EVP_CIPHER *aesCipher(int bits, bool cbc)
{
    switch (bits) {
    case 128: return cipher(cbc ? CipherId::Aes128Cbc : CipherId::Aes128Ecb);
    case 192: return cipher(cbc ? CipherId::Aes192Cbc : CipherId::Aes192Ecb);
    case 256: return cipher(cbc ? CipherId::Aes256Cbc : CipherId::Aes256Ecb);
    default: return nullptr;
    }
}

bool run(const EVP_CIPHER *cipher, bool encrypt, const unsigned char *key, unsigned char *iv,
         const unsigned char *in, std::size_t length, unsigned char *out)
{
    if (!cipher || !key)
        return false;
    if (length == 0)
        return true;

    if (!iv && EVP_CIPHER_get_iv_length(cipher) == 0) {
        // Without padding or a chain nothing stays in the context between
        // calls, so it needs neither a final step nor a new init.
        ReusedContext &reused = reusedContext(encrypt);
        EVP_CIPHER_CTX *ctx = reused.take(cipher, encrypt, key);
        if (ctx && update(ctx, encrypt, in, length, out))
            return true;
        reused.forget();
        return false;
    }

    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key, iv, encrypt ? 1 : 0) != 1)
        return false;
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    if (!update(ctx.get(), encrypt, in, length, out))
        return false;
    int written = 0;
    unsigned char rest[BlockSize];
    if (EVP_CipherFinal_ex(ctx.get(), rest, &written) != 1)
        return false;
    if (iv && EVP_CIPHER_CTX_get_iv_length(ctx.get()) == int(BlockSize))
        return EVP_CIPHER_CTX_get_updated_iv(ctx.get(), iv, BlockSize) == 1;
    return true;
}

} // namespace Evp
} // namespace SystemBaseWrapper
