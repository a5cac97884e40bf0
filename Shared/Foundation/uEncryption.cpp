#include "uEncryption.h"

#include "uExceptions.h"
#include "uString.h"

#include <nettle/blowfish.h>
#include <nettle/cfb.h>
#include <nettle/sha1.h>

#include <QByteArray>
#include <cstring>

namespace {

// Overwrites memory in a way the optimiser may not drop.
void Wipe(void *data, size_t size)
{
    volatile unsigned char *p = static_cast<volatile unsigned char *>(data);
    while (size-- > 0)
        *p++ = 0;
}

void Wipe(QByteArray &bytes)
{
    if (!bytes.isEmpty())
        Wipe(bytes.data(), size_t(bytes.size()));
    bytes.clear();
}

// The default key text, assembled at run time so it is not one literal in the binary.
QString DefaultKeyText()
{
    const quint64 high = 0x5E3B9A71u;
    const quint64 low = 0x2C4D86F3u;
    return QString::number(qint64((high << 32) ^ (low * 3u)));
}

void BlowfishEncrypt(const void *ctx, size_t length, uint8_t *dst, const uint8_t *src)
{
    blowfish_encrypt(static_cast<const blowfish_ctx *>(ctx), length, dst, src);
}

// Key schedule and IV of one call, wiped when the call ends (also on failure).
class TCipherState
{
public:
    explicit TCipherState(const QString &AKey)
    {
        QByteArray keyBytes = ToAnsi(AKey.isEmpty() ? DefaultKeyText() : AKey);
        sha1_ctx hash;
        sha1_init(&hash);
        sha1_update(&hash, size_t(keyBytes.size()), reinterpret_cast<const uint8_t *>(keyBytes.constData()));
        uint8_t digest[SHA1_DIGEST_SIZE];
        sha1_digest(&hash, SHA1_DIGEST_SIZE, digest);
        // A "weak" key only makes nettle report it; the schedule is complete and is
        // used like any other, as the stored cipher texts were made with it.
        blowfish_set_key(&FCtx, SHA1_DIGEST_SIZE, digest);
        std::memset(FIV, 0xFF, sizeof FIV);
        blowfish_encrypt(&FCtx, BLOWFISH_BLOCK_SIZE, FIV, FIV);
        Wipe(digest, sizeof digest);
        Wipe(&hash, sizeof hash);
        Wipe(keyBytes);
    }
    ~TCipherState()
    {
        Wipe(&FCtx, sizeof FCtx);
        Wipe(FIV, sizeof FIV);
    }
    TCipherState(const TCipherState &) = delete;
    TCipherState &operator=(const TCipherState &) = delete;

    void Encrypt(QByteArray &data)
    {
        auto *p = reinterpret_cast<uint8_t *>(data.data());
        cfb8_encrypt(&FCtx, BlowfishEncrypt, BLOWFISH_BLOCK_SIZE,
                     FIV, size_t(data.size()), p, p);
    }
    void Decrypt(QByteArray &data)
    {
        auto *p = reinterpret_cast<uint8_t *>(data.data());
        cfb8_decrypt(&FCtx, BlowfishEncrypt, BLOWFISH_BLOCK_SIZE,
                     FIV, size_t(data.size()), p, p);
    }

private:
    blowfish_ctx FCtx {};
    uint8_t FIV[BLOWFISH_BLOCK_SIZE] {};
};

} // namespace

QString EncryptString(const QString &AText, const QString &AKey)
{
    if (AText.isEmpty())
        return QString();
    TCipherState cipher(AKey);
    QByteArray data = ToAnsi(AText);
    cipher.Encrypt(data);
    const QString result = QString::fromLatin1(data.toBase64());
    Wipe(data);
    return result;
}

QString DecryptString(const QString &AText, const QString &AKey)
{
    if (AText.isEmpty())
        return QString();
    if (AText.size() % 4 != 0)
        throw Exception(QStringLiteral("Base64: Incorrect AnsiString format"));
    QByteArray data = QByteArray::fromBase64(AText.toLatin1());
    TCipherState cipher(AKey);
    cipher.Decrypt(data);
    const QString result = FromAnsi(data);
    Wipe(data);
    return result;
}
