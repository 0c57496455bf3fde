#ifndef EVPDIGEST_H
#define EVPDIGEST_H

#include "cryptoevp.h"

namespace SystemBaseWrapper {

// Incremental digest of one OpenSSL algorithm. A fresh object is ready for
// Update(); Finalize() starts the next digest.
class EvpDigest
{
public:
    ~EvpDigest();
    EvpDigest(const EvpDigest &) = delete;
    EvpDigest &operator=(const EvpDigest &) = delete;

    void Init();
    void Update(const unsigned char *data, unsigned length);
    // Writes the digest; nothing for a null pointer.
    void Finalize(unsigned char *digest);

protected:
    explicit EvpDigest(Evp::DigestId id);
    static void calc(Evp::DigestId id, const unsigned char *data, unsigned length, unsigned char *digest);

private:
    Evp::DigestId m_id;
    EVP_MD_CTX *m_ctx;
};

// One algorithm's digest, with its size and a one-shot Calc().
template <Evp::DigestId Id, unsigned Size>
class EvpDigestOf : public EvpDigest
{
public:
    static constexpr unsigned DigestSize = Size;

    EvpDigestOf() : EvpDigest(Id) {}

    static void Calc(const unsigned char *data, unsigned length, unsigned char *digest)
    {
        calc(Id, data, length, digest);
    }
};

} // namespace SystemBaseWrapper

#endif // EVPDIGEST_H
