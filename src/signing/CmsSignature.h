#pragma once

#include <QByteArray>
#include <openssl/evp.h>
#include <openssl/x509.h>

// The key a signature is made with, as OpenSSL sees it: the signer's certificate, the chain up to
// its authority when the key's holder gave it, and the private key (which for a token is only a
// handle: the token computes the signature and the key never leaves it).
struct SigningKey
{
    X509 *certificate = nullptr;
    STACK_OF(X509) *chain = nullptr; // may be null
    EVP_PKEY *key = nullptr;
};

// CMS signatures (RFC 5652) in the CAdES-BES form: SHA-256, the signer's certificate among the
// certificates, and among the signed attributes the content type, the message digest, the signing
// time (but in a PDF) and the signing-certificate-v2 attribute that binds the signature to that
// certificate.
// Each function throws Error with the reason in Italian.
namespace CmsSignature {

// A .p7m envelope holding `content` with one signature.
QByteArray envelope(const SigningKey &key, const QByteArray &content);
// The .p7m `envelope` with one more signer of the same content, the earlier signatures untouched.
QByteArray addSigner(const SigningKey &key, const QByteArray &envelope);
// A signature of `data` that does not carry it, for a PDF's signature dictionary: no signing
// time among its attributes, as the PAdES baseline profile (ETSI.CAdES.detached) wants.
QByteArray detached(const SigningKey &key, const QByteArray &data);

// True when `bytes` look like a CMS signed-data envelope (DER), as a .p7m holds.
bool isEnvelope(const QByteArray &bytes);

} // namespace CmsSignature
