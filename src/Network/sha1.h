#ifndef SHA1_H
#define SHA1_H

#include <openssl/types.h>

namespace SystemBaseWrapper {

// Incremental SHA-1. A fresh object is ready for Update(); Finalize() starts
// the next digest.
class SHA1
{
public:
    static constexpr unsigned DigestSize = 20;

    SHA1();
    ~SHA1();
    SHA1(const SHA1 &) = delete;
    SHA1 &operator=(const SHA1 &) = delete;

    void Init();
    void Update(const unsigned char *data, unsigned length);
    // Writes DigestSize bytes; nothing for a null pointer.
    void Finalize(unsigned char *digest);

    static void Calc(const unsigned char *data, unsigned length, unsigned char *digest);

private:
    EVP_MD_CTX *m_ctx;
};

} // namespace SystemBaseWrapper

#endif // SHA1_H
