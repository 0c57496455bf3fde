#include "cryptoevp.h"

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

    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key, iv, encrypt ? 1 : 0) != 1)
        return false;
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);

    // EVP counts in int; feed larger buffers in pieces of whole blocks.
    constexpr std::size_t maxChunk = wholeBlocks(std::numeric_limits<int>::max());
    const std::size_t whole = wholeBlocks(length);
    std::size_t done = 0;
    int written = 0;
    while (done < whole) {
        const std::size_t chunk = std::min(whole - done, maxChunk);
        if (EVP_CipherUpdate(ctx.get(), out + done, &written, in + done, static_cast<int>(chunk)) != 1)
            return false;
        done += chunk;
    }
    if (done < length) {
        if (!encrypt)
            return false;
        unsigned char last[BlockSize] = {};
        std::memcpy(last, in + done, length - done);
        if (EVP_CipherUpdate(ctx.get(), out + done, &written, last, int(BlockSize)) != 1)
            return false;
    }
    unsigned char rest[BlockSize];
    if (EVP_CipherFinal_ex(ctx.get(), rest, &written) != 1)
        return false;
    if (iv && EVP_CIPHER_CTX_get_iv_length(ctx.get()) == int(BlockSize))
        return EVP_CIPHER_CTX_get_updated_iv(ctx.get(), iv, BlockSize) == 1;
    return true;
}

} // namespace Evp
} // namespace SystemBaseWrapper
