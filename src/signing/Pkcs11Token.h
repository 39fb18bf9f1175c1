#pragma once

#include "signing/Certificate.h"
#include "signing/KeySigner.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>

// A certificate on a token, with what the user needs to tell it from the others.
struct TokenCertificate
{
    int slot = -1; // which of the module's slots holds the token
    QByteArray id; // the PKCS#11 id that pairs the certificate with its private key
    QString label; // the label the card's maker gave it
    CertificateSummary summary;
};

// A token (a smart card in its reader, a USB key) and the certificates it shows before the PIN.
struct TokenInfo
{
    int slot = -1;
    QString label; // the token's own label ("CNS", "Firma digitale"...)
    QString description; // the reader or the maker, to tell two tokens with the same label apart
    QList<TokenCertificate> certificates;
};

// A PKCS#11 module (the card maker's library, such as opensc-pkcs11.so, or a software token's):
// lists the tokens present with their certificates, and opens a signer on the chosen
// certificate's key with the PIN. The signer keeps the token's session for as long as it lives,
// so one PIN signs many documents; the key stays on the token, which computes each signature.
class Pkcs11Module
{
public:
    // Throws Error when the module cannot be loaded.
    explicit Pkcs11Module(const QString &modulePath);
    ~Pkcs11Module();

    // The tokens present now, each with its certificates (signature certificates first).
    QList<TokenInfo> tokens() const;

    // Logs into the certificate's token with `pin` and opens a signer with its key. Throws Error
    // with the reason in Italian: the PIN wrong or blocked, the key absent, the certificate
    // expired or not yet valid.
    std::unique_ptr<KeySigner> open(const TokenCertificate &certificate, const QString &pin);

    // The PKCS#11 modules found in the usual places of this system, for the chooser to offer.
    static QStringList installedModules();

    struct Handle;

private:
    std::shared_ptr<Handle> m_handle;
};
