#ifndef CRYPTOEVP_H
#define CRYPTOEVP_H

#include <openssl/types.h>

#include <cstddef>

// Shared OpenSSL plumbing of the cipher and digest routines. Algorithms are
// fetched once per process: an implicit fetch on every call costs more than
// enciphering a whole command packet.
namespace SystemBaseWrapper {
namespace Evp {

enum class CipherId { Aes128Ecb, Aes192Ecb, Aes256Ecb, Aes128Cbc, Aes192Cbc, Aes256Cbc, Sm4Ecb, Sm4Cbc };
enum class DigestId { Sha256, Sha1 };

constexpr std::size_t BlockSize = 16;

constexpr std::size_t wholeBlocks(std::size_t length) { return length & ~(BlockSize - 1); }
constexpr std::size_t paddedLength(std::size_t length) { return wholeBlocks(length + BlockSize - 1); }

const EVP_CIPHER *cipher(CipherId id);
const EVP_MD *digest(DigestId id);

// The AES cipher for a key of 128, 192 or 256 bits, or null for other sizes.
const EVP_CIPHER *aesCipher(int bits, bool cbc);

// Runs `length` bytes through one cipher context without padding. When
// enciphering, a final partial block is filled up with zero bytes, so `out`
// must hold paddedLength(length); when deciphering, `length` must be whole
// blocks. `in` and `out` may be the same buffer. For chaining modes `iv` is
// read and then left holding the last cipher-text block. False on an OpenSSL
// failure.
bool run(const EVP_CIPHER *cipher, bool encrypt, const unsigned char *key, unsigned char *iv,
         const unsigned char *in, std::size_t length, unsigned char *out);

} // namespace Evp
} // namespace SystemBaseWrapper

#endif // CRYPTOEVP_H
