#ifndef CDATAENCRYPT_H
#define CDATAENCRYPT_H

#include <QByteArray>
#include <string>

// Front end of the client's ciphers and digests, chosen by a small type number:
// 1 AES-256 ECB, 2 SM4 ECB, 3 SHA-256 hex digest, anything else a copy.
class CDataEncrypt
{
public:
    enum Type { Clear = 0, Aes256 = 1, Sm4 = 2, Sha256Hex = 3 };

    static void Encrypt(std::string &in, std::string &out, std::string &key, int type);
    static int Decrypt(std::string &in, std::string &out, std::string &key, int type);
    static void EncryptSHA256(std::string &s);

    // Byte-array forms for callers that hold Qt data; same rules as above
    // (type 3 returns the digest, the input cannot change).
    static QByteArray encrypt(const QByteArray &in, const QByteArray &key, int type);
    // Types 1 and 2 only: enciphers into out, which holds cipherSize(in.size())
    // bytes, and says whether that went well.
    static bool encryptTo(const QByteArray &in, const QByteArray &key, int type, char *out);
    static int cipherSize(int length);
    static QByteArray decrypt(const QByteArray &in, const QByteArray &key, int type);
    static QByteArray sha256Hex(const QByteArray &text);
};

#endif // CDATAENCRYPT_H
