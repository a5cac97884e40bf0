// The credential cipher: checked against a reference built here from nettle's raw
// Blowfish block function (key from SHA-1, IV = E(FF..FF), CFB-8 by hand, Base64), so
// a mistake in key derivation, IV or feedback mode shows up.
#include "uEncryption.h"
#include "uExceptions.h"

#include <nettle/blowfish.h>
#include <nettle/sha1.h>

#include <QByteArray>
#include <gtest/gtest.h>

namespace {

// Gives the 20 raw bytes, not hexadecimal text, because the digest is used directly as the
// Blowfish key.
QByteArray Sha1(const QByteArray &data)
{
    sha1_ctx ctx;
    sha1_init(&ctx);
    sha1_update(&ctx, size_t(data.size()), reinterpret_cast<const uint8_t *>(data.constData()));
    QByteArray digest(SHA1_DIGEST_SIZE, '\0');
    sha1_digest(&ctx, SHA1_DIGEST_SIZE, reinterpret_cast<uint8_t *>(digest.data()));
    return digest;
}

// Encrypts one block on its own, without chaining. The block must hold 8 bytes, since that many
// are read from it.
QByteArray BlowfishBlock(const QByteArray &key, const QByteArray &block)
{
    blowfish_ctx ctx;
    blowfish_set_key(&ctx, size_t(key.size()), reinterpret_cast<const uint8_t *>(key.constData()));
    QByteArray out(BLOWFISH_BLOCK_SIZE, '\0');
    blowfish_encrypt(&ctx, BLOWFISH_BLOCK_SIZE, reinterpret_cast<uint8_t *>(out.data()),
                     reinterpret_cast<const uint8_t *>(block.constData()));
    return out;
}

// Reference: ANSI key bytes and plain bytes in, Base64 out.
QByteArray ReferenceEncrypt(const QByteArray &plain, const QByteArray &keyText)
{
    // The digest has the same length for any key text, so an empty or very long one still gives a
    // valid Blowfish key.
    const QByteArray key = Sha1(keyText);
    QByteArray shift = BlowfishBlock(key, QByteArray(8, '\xFF'));
    QByteArray cipher;
    for (char p : plain) {
        // CFB-8 encrypts the whole 8-byte register for each byte of text but uses just the first
        // byte of the result.
        const char c = char(p ^ BlowfishBlock(key, shift).at(0));
        cipher.append(c);
        // The oldest byte drops out and the new cipher byte comes in, so the register stays at 8
        // bytes and each cipher byte depends on those before it.
        shift = shift.mid(1) + c;
    }
    return cipher.toBase64();
}

QByteArray ReferenceDecrypt(const QByteArray &base64, const QByteArray &keyText)
{
    const QByteArray key = Sha1(keyText);
    QByteArray shift = BlowfishBlock(key, QByteArray(8, '\xFF'));
    QByteArray plain;
    for (char c : QByteArray::fromBase64(base64)) {
        // Decrypting runs the block function forwards too; both directions need the same key
        // stream.
        plain.append(char(c ^ BlowfishBlock(key, shift).at(0)));
        // The cipher byte goes into the register, not the plain one, as in ReferenceEncrypt. With
        // the plain byte the two would part after the first character.
        shift = shift.mid(1) + c;
    }
    return plain;
}

} // namespace

// The reference's building blocks against published values.
TEST(Encryption, ReferencePrimitivesMatchPublishedVectors)
{
    // If these fail, the comparisons with the reference below say nothing about the client.
    EXPECT_EQ(Sha1("abc").toHex(), QByteArray("a9993e364706816aba3e25717850c26c9cd0d89d"));
    EXPECT_EQ(BlowfishBlock(QByteArray(8, '\0'), QByteArray(8, '\0')).toHex(), QByteArray("4ef997456198dd78"));
    EXPECT_EQ(BlowfishBlock(QByteArray(8, '\xFF'), QByteArray(8, '\xFF')).toHex(), QByteArray("51866fd5b85ecb8a"));
}

TEST(Encryption, MatchesReferenceCipher)
{
    // Text and bytes are given separately, so the expected Windows-1252 conversion is written out
    // and not computed: the euro sign is byte 80, and characters without a place there are "?".
    struct Case { QString text; QByteArray textBytes; QString key; QByteArray keyBytes; };
    // Some byte literals are split because a hexadecimal escape takes in all hex digits that
    // follow: "\x80" and "5" in one literal would be read as a single number.
    const Case cases[] = {
        {QStringLiteral("geheim"), "geheim", QStringLiteral("sleutel"), "sleutel"},
        {QStringLiteral("a"), "a", QStringLiteral("k"), "k"},
        {QStringLiteral("Caf\u00E9 \u20AC5"), "Caf\xE9 \x80" "5", QStringLiteral("\u00FCber"), "\xFC" "ber"},
        {QString(300, QLatin1Char('x')), QByteArray(300, 'x'), QStringLiteral("long key text that is longer than fifty-six bytes, the Blowfish maximum"),
         "long key text that is longer than fifty-six bytes, the Blowfish maximum"},
        {QStringLiteral("\u4E2D\u6587"), "??", QStringLiteral("k\u0100"), "k?"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.left(20).toStdString());
        const QString cipher = EncryptString(c.text, c.key);
        // Checked in both directions: the client's output equals the reference's, and the
        // reference reads that output back.
        EXPECT_EQ(cipher.toLatin1(), ReferenceEncrypt(c.textBytes, c.keyBytes));
        EXPECT_EQ(ReferenceDecrypt(cipher.toLatin1(), c.keyBytes), c.textBytes);
    }
}

// A stored value must keep decrypting: this cipher text was produced by the reference
// above, not by the code under test.
TEST(Encryption, DecryptsStoredValue)
{
    const QByteArray stored = ReferenceEncrypt("Wachtwoord\x80!", "KRDClient");
    // The literal ties down the reference as well, so client and reference cannot change together
    // unnoticed. The 12 bytes of text give 16 Base64 characters without padding.
    EXPECT_EQ(stored, QByteArray("KTDyJIVtiBY8snn/"));
    EXPECT_EQ(DecryptString(QString::fromLatin1(stored), QStringLiteral("KRDClient")), QStringLiteral("Wachtwoord\u20AC!"));
    EXPECT_EQ(EncryptString(QStringLiteral("Wachtwoord\u20AC!"), QStringLiteral("KRDClient")), QString::fromLatin1(stored));
}

TEST(Encryption, RoundTrips)
{
    struct Case { QString text; QString key; };
    const Case cases[] = {
        {QStringLiteral("user"), QString()},
        {QStringLiteral("p@ssw0rd with spaces"), QStringLiteral("k")},
        {QStringLiteral("\u00E9\u00E8\u00EA\u00EB \u20AC \u0160\u017D \u2122"), QStringLiteral("sleutel \u00E9")},
        {QString(1000, QLatin1Char('z')), QString()},
        {QStringLiteral("x"), QString(200, QLatin1Char('k'))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.left(20).toStdString());
        const QString cipher = EncryptString(c.text, c.key);
        // Without this, a pair of functions that returned their input unchanged would pass the
        // round trip.
        EXPECT_NE(cipher, c.text);
        EXPECT_EQ(DecryptString(cipher, c.key), c.text);
    }
}

TEST(Encryption, EmptyKeyUsesBuiltInDefaultKey)
{
    const QString cipher = EncryptString(QStringLiteral("secret"), QString());
    EXPECT_EQ(DecryptString(cipher, QString()), QStringLiteral("secret"));
    // Not the digest of an empty key text.
    EXPECT_NE(cipher.toLatin1(), ReferenceEncrypt("secret", QByteArray()));
    // Shows that the built-in key really takes part: another key must not give the text back.
    EXPECT_NE(DecryptString(cipher, QStringLiteral("other")), QStringLiteral("secret"));
}

TEST(Encryption, CharactersOutsideWindows1252BecomeQuestionMarks)
{
    // U+1F600 takes two UTF-16 units in a QString but becomes a single "?". The euro sign stays,
    // since Windows-1252 has it.
    const QString text = QStringLiteral("a\u0100b\u4E2Dc\U0001F600d\u20AC");
    EXPECT_EQ(DecryptString(EncryptString(text, QString()), QString()), QStringLiteral("a?b?c?d\u20AC"));
    // The key goes through the same conversion.
    const QString cipher = EncryptString(QStringLiteral("t"), QStringLiteral("k\u0100"));
    // Two keys that differ only in such characters are therefore the same key.
    EXPECT_EQ(cipher, EncryptString(QStringLiteral("t"), QStringLiteral("k?")));
}

TEST(Encryption, EmptyTextGivesEmptyResult)
{
    EXPECT_TRUE(EncryptString(QString(), QStringLiteral("k")).isEmpty());
    EXPECT_TRUE(DecryptString(QString(), QStringLiteral("k")).isEmpty());
    EXPECT_TRUE(DecryptString(QString(), QString()).isEmpty());
}

TEST(Encryption, CipherTextIsPlainBase64WithoutLineBreaks)
{
    const QString cipher = EncryptString(QString(500, QLatin1Char('q')), QStringLiteral("k"));
    // 500 bytes make 167 groups of three, the last one padded, at 4 characters each.
    EXPECT_EQ(cipher.size(), 668);   // 4 * ceil(500 / 3)
    EXPECT_FALSE(cipher.contains(QLatin1Char('\n')));
    EXPECT_FALSE(cipher.contains(QLatin1Char('\r')));
    EXPECT_EQ(cipher, EncryptString(QString(500, QLatin1Char('q')), QStringLiteral("k")));   // no random IV
    // Two bytes fill three of the four characters, so one "=" is left as padding.
    EXPECT_TRUE(EncryptString(QStringLiteral("ab"), QStringLiteral("k")).endsWith(QLatin1Char('=')));
}

TEST(Encryption, BadLengthFails)
{
    // The lengths are 1, 5 and 15, none of them a multiple of 4. The last is the stored value from
    // above without its final character.
    for (const QString &text : {QStringLiteral("a"), QStringLiteral("abcde"), QStringLiteral("KTDyJIVtiBY8snn")}) {
        SCOPED_TRACE(text.toStdString());
        try {
            DecryptString(text, QStringLiteral("KRDClient"));
            ADD_FAILURE() << "no exception";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Base64: Incorrect AnsiString format"));
        }
    }
}

TEST(Encryption, WrongKeyGivesGarbageNotError)
{
    const QString cipher = EncryptString(QStringLiteral("geheim wachtwoord"), QStringLiteral("goed"));
    QString plain;
    // CFB carries no check value, so decryption cannot notice a wrong key; callers must judge the
    // result themselves.
    EXPECT_NO_THROW(plain = DecryptString(cipher, QStringLiteral("fout")));
    // Each cipher byte gives one character whatever the key is, so the length of the 17-character
    // text is kept.
    EXPECT_EQ(plain.size(), 17);
    EXPECT_NE(plain, QStringLiteral("geheim wachtwoord"));
}
