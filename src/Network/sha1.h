#ifndef SHA1_H
#define SHA1_H

#include "evpdigest.h"

namespace SystemBaseWrapper {

// Incremental SHA-1.
class SHA1 : public EvpDigest
{
public:
    static constexpr unsigned DigestSize = 20;

    SHA1() : EvpDigest(Evp::DigestId::Sha1) {}

    static void Calc(const unsigned char *data, unsigned length, unsigned char *digest)
    {
        calc(Evp::DigestId::Sha1, data, length, digest);
    }
};

} // namespace SystemBaseWrapper

#endif // SHA1_H
