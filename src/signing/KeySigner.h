#pragma once

#include "core/DocumentSigner.h"
#include "signing/Certificate.h"
#include "signing/OpenSsl.h"

#include <memory>

// A DocumentSigner over a key OpenSSL can sign with, wherever it lives: the PKCS#12 file's key in
// memory, or a token's key whose handle signs through the token's session (`session` keeps that
// session, and the module, open for as long as the signer lives).
class KeySigner : public DocumentSigner
{
public:
    // The largest document signed: a year's filing is a few megabytes, and a file this large is
    // read whole into memory.
    static constexpr qint64 kMaxDocumentBytes = 256LL * 1024 * 1024;

    // Throws Error when the certificate is expired or not yet valid.
    KeySigner(OpenSsl::Owned<X509> certificate, OpenSsl::Owned<STACK_OF(X509)> chain,
              OpenSsl::Owned<EVP_PKEY> key, std::shared_ptr<void> session = {});

    QString signerName() const override { return m_summary.holder; }
    QDateTime validUntil() const override { return m_summary.validUntil; }
    const CertificateSummary &certificate() const { return m_summary; }

    void sign(Kind kind, const QString &input, const QString &output) override;

    // The signed bytes for `document` (what sign() writes): PAdES puts the signature in the PDF,
    // CAdES wraps a PDF in a .p7m envelope or gives a .p7m one more signer.
    QByteArray signedBytes(Kind kind, const QByteArray &document);

private:
    std::shared_ptr<void> m_session;
    OpenSsl::Owned<X509> m_certificate;
    OpenSsl::Owned<STACK_OF(X509)> m_chain;
    OpenSsl::Owned<EVP_PKEY> m_key;
    CertificateSummary m_summary;
};
