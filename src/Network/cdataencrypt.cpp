/*
 * Picks a cipher or digest by type number and runs it over a whole buffer. The std::string calls
 * go to the AES and SM4 classes, the byte-array calls go through ecb() or ecbTo() to Evp, and both
 * forms share digestHex(). A caller of encryptTo() supplies the output buffer, sized with
 * cipherSize() beforehand. Nothing is kept between calls.
 */
#include "cdataencrypt.h"

#include "aes.h"
#include "cryptoevp.h"
#include "sha256.h"
#include "sm4.h"

#include <QString>

#include <algorithm>
#include <cstring>

using namespace SystemBaseWrapper;

namespace {

constexpr std::size_t AesKeySize = 32;
constexpr std::size_t Sm4KeySize = 16;

// ECB over a whole buffer in one cipher context, written straight into the
// result: this runs for every command packet. Enciphering fills a partial
// block up with zero bytes; deciphering drops it.
bool ecbTo(Evp::CipherId id, std::size_t keySize, bool encrypt, const QByteArray &in,
           const QByteArray &key, std::size_t inLength, char *out)
{
    // Sized for the larger AES key, so it serves both ciphers: a 20-byte key given for SM4 is cut
    // to its first 16 bytes, and a 10-byte one is followed by zero bytes.
    unsigned char fitted[AesKeySize] = {};
    std::memcpy(fitted, key.constData(), std::min(std::size_t(key.size()), keySize));
    return Evp::run(Evp::cipher(id), encrypt, fitted, nullptr,
                    reinterpret_cast<const unsigned char *>(in.constData()), inLength,
                    reinterpret_cast<unsigned char *>(out));
}

QByteArray ecb(Evp::CipherId id, std::size_t keySize, bool encrypt, const QByteArray &in,
               const QByteArray &key)
{
    const std::size_t inLength = std::size_t(in.size());
    // With 16-byte blocks, 20 bytes of input need 32 bytes of output when enciphering and 16 when
    // deciphering.
    const std::size_t outLength = encrypt ? Evp::paddedLength(inLength)
                                          : Evp::wholeBlocks(inLength);
    if (outLength == 0)
        return QByteArray();
    // The buffer starts unfilled, so it is handed back only after a run that succeeded; a failed
    // run gives an empty array.
    QByteArray out(int(outLength), Qt::Uninitialized);
    if (!ecbTo(id, keySize, encrypt, in, key, encrypt ? inLength : outLength, out.data()))
        return QByteArray();
    return out;
}

// The text up to its first zero byte, read in the local 8-bit encoding and
// digested as UTF-8.
QByteArray digestHex(const char *data, std::size_t size)
{
    // Without a zero byte std::find() stops at the end and the whole text counts; "ab", a zero
    // byte and "cd" give a length of 2.
    const int length = int(std::find(data, data + size, '\0') - data);
    const QByteArray utf8 = QString::fromLocal8Bit(data, length).toUtf8();
    unsigned char digest[SHA256::DigestSize];
    SHA256::Calc(reinterpret_cast<const unsigned char *>(utf8.constData()), unsigned(utf8.size()),
                 digest);
    // fromRawData() only points at the local digest; toHex() makes an array of its own before that
    // goes out of scope.
    return QByteArray::fromRawData(reinterpret_cast<const char *>(digest), sizeof(digest)).toHex();
}

} // namespace

void CDataEncrypt::Encrypt(std::string &in, std::string &out, std::string &key, int type)
{
    switch (type) {
    case Aes256:
        AES::ECB_EncryptString(in, key, 256, out);
        break;
    case Sm4:
        SM4::Encrypt(in, key, out);
        break;
    case Sha256Hex:
        // The digest is made in place, so in holds the hex text afterwards too.
        EncryptSHA256(in);
        out = in;
        break;
    default:
        out = in;
        break;
    }
}

int CDataEncrypt::Decrypt(std::string &in, std::string &out, std::string &key, int type)
{
    switch (type) {
    case Aes256:
        AES::ECB_DecryptString(in, key, 256, out);
        break;
    case Sm4:
        SM4::Decrypt(in, key, out);
        break;
    // A digest cannot be turned back, so type 3 is copied here like clear text.
    default:
        out = in;
        break;
    }
    return int(out.size());
}

void CDataEncrypt::EncryptSHA256(std::string &s)
{
    s = digestHex(s.data(), s.size()).toStdString();
}

QByteArray CDataEncrypt::encrypt(const QByteArray &in, const QByteArray &key, int type)
{
    switch (type) {
    case Aes256:
        return ecb(Evp::CipherId::Aes256Ecb, AesKeySize, true, in, key);
    case Sm4:
        return ecb(Evp::CipherId::Sm4Ecb, Sm4KeySize, true, in, key);
    case Sha256Hex:
        return sha256Hex(in);
    default:
        return in;
    }
}

bool CDataEncrypt::encryptTo(const QByteArray &in, const QByteArray &key, int type, char *out)
{
    // Tested before the type, so empty input succeeds for every type and out is not touched.
    if (in.isEmpty())
        return true;
    switch (type) {
    case Aes256:
        return ecbTo(Evp::CipherId::Aes256Ecb, AesKeySize, true, in, key, std::size_t(in.size()), out);
    case Sm4:
        return ecbTo(Evp::CipherId::Sm4Ecb, Sm4KeySize, true, in, key, std::size_t(in.size()), out);
    default:
        return false;
    }
}

int CDataEncrypt::cipherSize(int length)
{
    return int(Evp::paddedLength(std::size_t(length)));
}

QByteArray CDataEncrypt::decrypt(const QByteArray &in, const QByteArray &key, int type)
{
    switch (type) {
    case Aes256: {
        QByteArray out = ecb(Evp::CipherId::Aes256Ecb, AesKeySize, false, in, key);
        // Zero bytes at the end are fill, unless there is nothing else.
        int end = out.size();
        // "hi" and 14 zero bytes stop at 2; 16 zero bytes run down to 0 and are returned whole.
        while (end > 0 && out.at(end - 1) == '\0')
            --end;
        if (end > 0)
            out.truncate(end);
        return out;
    }
    case Sm4:
        // Trailing zero bytes stay in an SM4 result; only the AES branch trims them.
        return ecb(Evp::CipherId::Sm4Ecb, Sm4KeySize, false, in, key);
    default:
        return in;
    }
}

QByteArray CDataEncrypt::sha256Hex(const QByteArray &text)
{
    return digestHex(text.constData(), std::size_t(text.size()));
}
