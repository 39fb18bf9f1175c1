/*
 * Opens a PKCS#12 key file and turns it into a KeySigner that holds the key, its certificate and
 * any other certificates in the file. The bytes are read whole, after a size cap. OpenSSL's legacy
 * provider is loaded once per process, so that files protected with older ciphers can be read. The
 * password is first checked against the file's MAC and only then used to parse it. Each failure
 * becomes an Error whose Italian text says which step failed.
 */
#include "signing/Pkcs12Signer.h"

#include "core/Error.h"

#include <QFile>
#include <QFileInfo>
#include <openssl/err.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>

namespace {

// A key file is a few kilobytes; anything far larger is not one.
constexpr qint64 kMaxKeyFileBytes = 1024 * 1024;

// Deleter for the parsed PKCS12 structure, so that each throw below still frees it.
struct FreePkcs12
{
    void operator()(PKCS12 *p) const { PKCS12_free(p); }
};

} // namespace

std::unique_ptr<KeySigner> openPkcs12Signer(const QString &path, const QString &password)
{
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Il file della chiave %1 non può essere letto: %2.")
                        .arg(name, file.errorString()));
    // Checked before readAll, so a large file is refused without being read: a 2 MB file gets the
    // same "not PKCS#12" answer as a malformed one.
    if (file.size() > kMaxKeyFileBytes)
        throw Error(QStringLiteral("Il file %1 non è un file di chiave PKCS#12.").arg(name));
    const QByteArray bytes = file.readAll();

    // Files exported by older programs protect the key with RC2 or 3DES, which OpenSSL 3 keeps
    // in its legacy provider.
    static const bool legacyLoaded = OSSL_PROVIDER_try_load(nullptr, "legacy", 1) != nullptr;
    // The static runs the load only on the first call; its result is not needed, since a failed
    // load shows only as an error on a file that needs those ciphers.
    Q_UNUSED(legacyLoaded)

    OpenSsl::clearErrors();
    OpenSsl::Owned<BIO> in = OpenSsl::readBio(bytes);
    std::unique_ptr<PKCS12, FreePkcs12> pkcs12(in ? d2i_PKCS12_bio(in.get(), nullptr) : nullptr);
    if (!pkcs12) {
        OpenSsl::clearErrors();
        throw Error(QStringLiteral("Il file %1 non è un file di chiave PKCS#12.").arg(name));
    }
    const QByteArray secret = password.toUtf8();
    // The MAC is checked before parsing, so that a wrong password gets its own message and is not
    // reported as a damaged file.
    if (!PKCS12_verify_mac(pkcs12.get(), secret.constData(), int(secret.size()))) {
        OpenSsl::clearErrors();
        throw Error(QStringLiteral("La password del file %1 è errata: nessun documento è stato "
                                   "firmato.")
                        .arg(name));
    }
    EVP_PKEY *key = nullptr;
    X509 *certificate = nullptr;
    STACK_OF(X509) *chain = nullptr;
    if (!PKCS12_parse(pkcs12.get(), secret.constData(), &key, &certificate, &chain)) {
        // The detail is read before the throw, while OpenSSL's queue still holds the parse
        // failure.
        const QString detail = OpenSsl::lastError();
        throw Error(QStringLiteral("Il file %1 non può essere aperto (%2).").arg(name, detail));
    }
    // Wrapped at once, so the check below frees whatever was found even when it throws.
    OpenSsl::Owned<EVP_PKEY> ownedKey(key);
    OpenSsl::Owned<X509> ownedCertificate(certificate);
    OpenSsl::Owned<STACK_OF(X509)> ownedChain(chain);
    // Refuses a file that holds only certificates, or a key without its certificate.
    if (!ownedKey || !ownedCertificate)
        throw Error(
            QStringLiteral("Il file %1 non contiene una chiave con il suo certificato.").arg(name));
    return std::make_unique<KeySigner>(std::move(ownedCertificate), std::move(ownedChain),
                                       std::move(ownedKey));
}
