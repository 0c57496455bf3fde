/*
 * SM4 through OpenSSL's EVP interface, as block functions on a caller's context and as ECB over
 * strings. A setkey call must come before either crypt function, because the context is only
 * filled there.
 */
#include "sm4.h"

#include "cryptoevp.h"

#include <algorithm>
#include <cstring>

namespace SystemBaseWrapper {

namespace {

void setKey(sm4_context *ctx, const unsigned char key[16], int mode)
{
    if (!ctx || !key)
        return;
    ctx->mode = mode;
    std::memcpy(ctx->key, key, sizeof(ctx->key));
}

} // namespace

void sm4_setkey_enc(sm4_context *ctx, const unsigned char key[16])
{
    setKey(ctx, key, SM4_ENCRYPT);
}

void sm4_setkey_dec(sm4_context *ctx, const unsigned char key[16])
{
    setKey(ctx, key, SM4_DECRYPT);
}

void sm4_crypt_ecb(sm4_context *ctx, int, int length, const unsigned char *input,
                   unsigned char *output)
{
    // Fewer than 16 bytes hold no whole block, so output stays untouched.
    if (!ctx || !input || !output || length < int(Evp::BlockSize))
        return;
    Evp::run(Evp::cipher(Evp::CipherId::Sm4Ecb), ctx->mode == SM4_ENCRYPT, ctx->key, nullptr,
             input, Evp::wholeBlocks(std::size_t(length)), output);
}

void sm4_crypt_cbc(sm4_context *ctx, int mode, int length, unsigned char iv[16],
                   const unsigned char *input, unsigned char *output)
{
    if (!ctx || !iv || !input || !output || length < int(Evp::BlockSize))
        return;
    // The direction comes from the argument here, not from the context, so either setkey function
    // prepares it.
    Evp::run(Evp::cipher(Evp::CipherId::Sm4Cbc), mode == SM4_ENCRYPT, ctx->key, iv, input,
             Evp::wholeBlocks(std::size_t(length)), output);
}

void SM4::Encrypt(const std::string &in, const std::string &key, std::string &out)
{
    transform(in, key, true, out);
}

void SM4::Decrypt(const std::string &in, const std::string &key, std::string &out)
{
    transform(in, key, false, out);
}

void SM4::transform(const std::string &in, const std::string &key, bool encrypt,
                    std::string &out)
{
    // A key of 3 bytes is followed by 13 zero bytes; of a 20-byte key the last 4 are ignored.
    unsigned char fitted[16] = {};
    std::memcpy(fitted, key.data(), std::min(key.size(), sizeof(fitted)));

    // For 20 bytes of input, enciphering yields 32 bytes and deciphering 16.
    const std::size_t length = encrypt ? Evp::paddedLength(in.size())
                                       : Evp::wholeBlocks(in.size());
    std::string result(length, '\0');
    if (length > 0
        && !Evp::run(Evp::cipher(Evp::CipherId::Sm4Ecb), encrypt, fitted, nullptr,
                     reinterpret_cast<const unsigned char *>(in.data()), encrypt ? in.size() : length,
                     reinterpret_cast<unsigned char *>(&result[0])))
        result.clear();
    // The result is built apart and swapped in last, so out may be the same string as in or key;
    // after a failed run it is empty.
    out.swap(result);
}

} // namespace SystemBaseWrapper
