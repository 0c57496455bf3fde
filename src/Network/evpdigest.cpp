/*
 * Wraps one OpenSSL digest context that is started on construction and restarted after each
 * result, beside a one-shot path that needs no object.
 */
#include "evpdigest.h"

#include <openssl/evp.h>

namespace SystemBaseWrapper {

EvpDigest::EvpDigest(Evp::DigestId id)
    : m_id(id)
    , m_ctx(EVP_MD_CTX_new())
{
    Init();
}

EvpDigest::~EvpDigest()
{
    EVP_MD_CTX_free(m_ctx);
}

void EvpDigest::Init()
{
    if (m_ctx)
        EVP_DigestInit_ex(m_ctx, Evp::digest(m_id), nullptr);
}

void EvpDigest::Update(const unsigned char *data, unsigned length)
{
    if (m_ctx && data && length > 0)
        EVP_DigestUpdate(m_ctx, data, length);
}

void EvpDigest::Finalize(unsigned char *digest)
{
    if (!m_ctx || !digest)
        return;
    // No length is asked for, so the caller's buffer must hold the algorithm's full digest.
    EVP_DigestFinal_ex(m_ctx, digest, nullptr);
    Init();
}

void EvpDigest::calc(Evp::DigestId id, const unsigned char *data, unsigned length, unsigned char *digest)
{
    if (!digest || (!data && length > 0))
        return;
    // Gives the empty message a non-null address; with length 0 the byte is not read.
    static const unsigned char empty = 0;
    EVP_Digest(data ? data : &empty, length, digest, nullptr, Evp::digest(id), nullptr);
}

} // namespace SystemBaseWrapper
