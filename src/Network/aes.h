#ifndef AES_H
#define AES_H

#include <string>

namespace SystemBaseWrapper {

// Key schedule of the block primitives. OpenSSL expands the key itself, so
// the schedule keeps the raw key; both directions use the same layout.
struct aes_ks_t
{
    unsigned char key[32];
    int bits;
};

// 0 on success, -1 for a null argument, -2 for a key size other than
// 128, 192 or 256 bits.
int aes_setks_encrypt(const unsigned char *key, int bits, aes_ks_t *ks);
int aes_setks_decrypt(const unsigned char *key, int bits, aes_ks_t *ks);

// One 16-byte block. 0 on success, -1 on a null argument or a failure.
int aes_ecb_encrypt(const unsigned char *in, unsigned char *out, const aes_ks_t *ks);
int aes_ecb_decrypt(const unsigned char *in, unsigned char *out, const aes_ks_t *ks);

// `blocks` whole blocks chained through `iv`, which then holds the last
// cipher-text block. 0 on success, -1 on a null argument or a failure.
int aes_cbc_encrypt(const unsigned char *in, unsigned char *out, unsigned char *iv,
                    unsigned blocks, const aes_ks_t *ks);
int aes_cbc_decrypt(const unsigned char *in, unsigned char *out, unsigned char *iv,
                    unsigned blocks, const aes_ks_t *ks);

// AES over byte strings. Keys are fitted to the key size by cutting or by
// filling up with zero bytes; a final partial block is enciphered filled up
// with zero bytes. Operations return -1 (output untouched) on an empty input,
// a null pointer or a key size other than 128, 192 or 256.
class AES
{
public:
    static std::string NormalizeKey(const std::string &key, int bits);

    // Return the input length.
    static int ECB_EncryptMemory(const void *data, unsigned length, const std::string &key,
                                 int bits, std::string &out);
    static int ECB_EncryptString(const std::string &in, const std::string &key, int bits,
                                 std::string &out);
    // Output as long as the input, the bytes of a partial block left zero.
    static int ECB_DecryptMemory(const void *data, unsigned length, const std::string &key,
                                 int bits, std::string &out);
    // Whole blocks without the zero bytes at their end; returns the output length.
    static int ECB_DecryptString(const std::string &in, const std::string &key, int bits,
                                 std::string &out);

    // As the ECB forms; `iv` (16 bytes) carries the chain from call to call.
    static int CBC_EncryptMemory(const void *data, unsigned length, const std::string &key,
                                 int bits, unsigned char *iv, std::string &out);
    static int CBC_EncryptString(const std::string &in, const std::string &key, int bits,
                                 unsigned char *iv, std::string &out);
    static int CBC_DecryptMemory(const void *data, unsigned length, const std::string &key,
                                 int bits, unsigned char *iv, std::string &out);
    // Keeps each block only up to its first zero byte.
    static int CBC_DecryptString(const std::string &in, const std::string &key, int bits,
                                 unsigned char *iv, std::string &out);

    // A fresh key as lower-case hexadecimal text: 32, 24 or 16 characters for
    // 256, 192 or 128 bits, empty otherwise.
    static std::string RandomKey(int bits);

private:
    static int encipher(const void *data, unsigned length, const std::string &key, int bits,
                        unsigned char *iv, std::string &out);
    static int decipherBlocks(const void *data, unsigned length, const std::string &key,
                              int bits, unsigned char *iv, std::string &out);
};

} // namespace SystemBaseWrapper

#endif // AES_H
