/*
 * Computes SHA-1 through OpenSSL's EVP interface. Update feeds data piece by piece into a context
 * the object owns, and Finalize writes the digest, while Calc hashes one buffer without touching
 * that context.
 */
#include "sha1.h"

#include "cryptoevp.h"

#include <openssl/evp.h>

namespace SystemBaseWrapper {

SHA1::SHA1()
    : m_ctx(EVP_MD_CTX_new())
{
    Init();
}

SHA1::~SHA1()
{
    EVP_MD_CTX_free(m_ctx);
}

void SHA1::Init()
{
    if (m_ctx)
        EVP_DigestInit_ex(m_ctx, Evp::digest(Evp::DigestId::Sha1), nullptr);
}

void SHA1::Update(const unsigned char *data, unsigned length)
{
    if (m_ctx && data && length > 0)
        EVP_DigestUpdate(m_ctx, data, length);
}

void SHA1::Finalize(unsigned char *digest)
{
    if (!m_ctx || !digest)
        return;
    EVP_DigestFinal_ex(m_ctx, digest, nullptr);
    // Finalizing ends the hash in the context, so it is started again here and the object can take
    // the next message at once.
    Init();
}

void SHA1::Calc(const unsigned char *data, unsigned length, unsigned char *digest)
{
    if (!digest || (!data && length > 0))
        return;
    static const unsigned char empty = 0;
    EVP_Digest(data ? data : &empty, length, digest, nullptr,
               Evp::digest(Evp::DigestId::Sha1), nullptr);
}

} // namespace SystemBaseWrapper
