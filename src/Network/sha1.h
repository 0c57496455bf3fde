#ifndef SHA1_H
#define SHA1_H

#include "evpdigest.h"

namespace SystemBaseWrapper {

// Incremental SHA-1.
using SHA1 = EvpDigestOf<Evp::DigestId::Sha1, 20>;

} // namespace SystemBaseWrapper

#endif // SHA1_H
