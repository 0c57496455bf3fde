#ifndef SM4_H
#define SM4_H

#include <string>

namespace SystemBaseWrapper {

enum { SM4_DECRYPT = 0, SM4_ENCRYPT = 1 };

// Context of the block primitives. OpenSSL expands the key itself, so the
// context keeps the raw key and the direction its schedule was made for.
struct sm4_context
{
    int mode;
    unsigned char key[16];
};

void sm4_setkey_enc(sm4_context *ctx, const unsigned char key[16]);
void sm4_setkey_dec(sm4_context *ctx, const unsigned char key[16]);

// Each whole 16-byte block in the direction of the context's schedule; `mode`
// is kept for the call shape only.
void sm4_crypt_ecb(sm4_context *ctx, int mode, int length, const unsigned char *input,
                   unsigned char *output);
// Whole blocks chained through `iv`, enciphered for SM4_ENCRYPT and
// deciphered for any other mode; `iv` then holds the last cipher-text block.
void sm4_crypt_cbc(sm4_context *ctx, int mode, int length, unsigned char iv[16],
                   const unsigned char *input, unsigned char *output);

// SM4 in ECB mode over byte strings. The key is cut or filled up with zero
// bytes to 16; the input is filled up with zero bytes to whole blocks when
// enciphered. Deciphering keeps the zero bytes and drops a partial block.
class SM4
{
public:
    static void Encrypt(const std::string &in, const std::string &key, std::string &out);
    static void Decrypt(const std::string &in, const std::string &key, std::string &out);

private:
    static void transform(const std::string &in, const std::string &key, bool encrypt,
                          std::string &out);
};

} // namespace SystemBaseWrapper

#endif // SM4_H
