#ifndef SHA256_H
#define SHA256_H

#include "evpdigest.h"

namespace SystemBaseWrapper {

// Incremental SHA-256.
using SHA256 = EvpDigestOf<Evp::DigestId::Sha256, 32>;

} // namespace SystemBaseWrapper

#endif // SHA256_H
