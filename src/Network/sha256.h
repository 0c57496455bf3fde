#ifndef SHA256_H
#define SHA256_H

#include "evpdigest.h"

namespace SystemBaseWrapper {

// Incremental SHA-256.
class SHA256 : public EvpDigest
{
public:
    static constexpr unsigned DigestSize = 32;

    SHA256() : EvpDigest(Evp::DigestId::Sha256) {}

    static void Calc(const unsigned char *data, unsigned length, unsigned char *digest)
    {
        calc(Evp::DigestId::Sha256, data, length, digest);
    }
};

} // namespace SystemBaseWrapper

#endif // SHA256_H
