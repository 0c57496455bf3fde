#ifndef SHA256_H
#define SHA256_H

#include <openssl/types.h>

namespace SystemBaseWrapper {

// Incremental SHA-256. A fresh object is ready for Update(); Finalize() starts
// the next digest.
class SHA256
{
public:
    static constexpr unsigned DigestSize = 32;

    SHA256();
    ~SHA256();
    SHA256(const SHA256 &) = delete;
    SHA256 &operator=(const SHA256 &) = delete;

    void Init();
    void Update(const unsigned char *data, unsigned length);
    // Writes DigestSize bytes; nothing for a null pointer.
    void Finalize(unsigned char *digest);

    static void Calc(const unsigned char *data, unsigned length, unsigned char *digest);

private:
    EVP_MD_CTX *m_ctx;
};

} // namespace SystemBaseWrapper

#endif // SHA256_H
