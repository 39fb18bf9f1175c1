/*
 * Signs and checks the update file with libsodium's detached signatures. sign drops any earlier
 * signature line, signs the remaining bytes and puts a new line with the base64 signature in
 * front. verified reads that first line, decodes it strictly and checks that it is exactly one
 * signature long. It then verifies the signature over every byte after the first newline and
 * returns those bytes. Whenever the library fails to start, generate returns empty keys, sign
 * returns an empty array and verified returns nothing.
 */
#include "core/UpdateSignature.h"

#include <sodium.h>

namespace UpdateSignature {
namespace {
const QByteArray kPrefix = "Signature=";

bool ready()
{
    // sodium_init is called once, on first use; it returns a negative value only on failure.
    static const bool initialised = sodium_init() >= 0;
    return initialised;
}

QByteArray withoutSignature(const QByteArray &content)
{
    // Content without the prefix is signed whole. Content with the prefix but no newline leaves an
    // empty body.
    if (!content.startsWith(kPrefix))
        return content;
    const qsizetype end = content.indexOf('\n');
    return end < 0 ? QByteArray() : content.mid(end + 1);
}
} // namespace

KeyPair generate()
{
    KeyPair pair;
    if (!ready())
        return pair;
    pair.publicKey.resize(crypto_sign_PUBLICKEYBYTES);
    pair.secretKey.resize(crypto_sign_SECRETKEYBYTES);
    crypto_sign_keypair(reinterpret_cast<unsigned char *>(pair.publicKey.data()),
                        reinterpret_cast<unsigned char *>(pair.secretKey.data()));
    return pair;
}

QByteArray sign(const QByteArray &content, const QByteArray &secretKey)
{
    if (!ready() || secretKey.size() != crypto_sign_SECRETKEYBYTES)
        return QByteArray();
    const QByteArray body = withoutSignature(content);
    QByteArray signature(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char *>(body.constData()),
                         static_cast<unsigned long long>(body.size()),
                         reinterpret_cast<const unsigned char *>(secretKey.constData()));
    // The body follows the newline unchanged, so the bytes that verified takes after the first
    // newline are exactly the bytes that were signed.
    return kPrefix + signature.toBase64() + '\n' + body;
}

std::optional<QByteArray> verified(const QByteArray &signedText, const QByteArray &publicKey)
{
    if (!ready() || publicKey.size() != crypto_sign_PUBLICKEYBYTES
        || !signedText.startsWith(kPrefix))
        return std::nullopt;
    const qsizetype end = signedText.indexOf('\n');
    if (end < 0)
        return std::nullopt;
    // Trimming accepts blanks around the base64 text, including the '\r' of a line ended by a
    // Windows editor.
    const QByteArray encoded = signedText.mid(kPrefix.size(), end - kPrefix.size()).trimmed();
    const auto decoded
        = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != crypto_sign_BYTES)
        return std::nullopt;
    const QByteArray body = signedText.mid(end + 1);
    if (crypto_sign_verify_detached(
            reinterpret_cast<const unsigned char *>(decoded.decoded.constData()),
            reinterpret_cast<const unsigned char *>(body.constData()),
            static_cast<unsigned long long>(body.size()),
            reinterpret_cast<const unsigned char *>(publicKey.constData()))
        != 0)
        return std::nullopt;
    return body;
}

} // namespace UpdateSignature
