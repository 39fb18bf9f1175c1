/*
 * Signs a file on disk with the key a KeySigner holds. The document is read whole, up to a size
 * cap, and turned into signed bytes according to the kind. The result is written atomically. The
 * certificate's validity is checked when the signer is built and again at every signing. For
 * CAdES, the input is wrapped or given one more signer, depending on whether it already parses as
 * a CMS envelope. For PAdES, PdfSignature is handed a callback that makes a detached CMS signature
 * over the bytes it passes.
 */
#include "signing/KeySigner.h"

#include "core/Clock.h"
#include "core/DurableFile.h"
#include "core/Error.h"
#include "signing/CmsSignature.h"
#include "signing/PdfSignature.h"

#include <QFile>
#include <QFileInfo>

namespace {

QByteArray readDocument(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Il file %1 non può essere letto: %2.")
                        .arg(QFileInfo(path).fileName(), file.errorString()));
    // Checked before readAll, so an oversized file is never loaded. The limit is shown in
    // megabytes: 256 × 1024 × 1024 / (1024 × 1024) = 256.
    if (file.size() > KeySigner::kMaxDocumentBytes)
        throw Error(QStringLiteral("Il file %1 è troppo grande per essere firmato (oltre %2 MB).")
                        .arg(QFileInfo(path).fileName())
                        .arg(KeySigner::kMaxDocumentBytes / (1024 * 1024)));
    QByteArray bytes = file.readAll();
    // readAll can return short data on a read failure, so the error is checked afterwards.
    if (file.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("Il file %1 non può essere letto: %2.")
                        .arg(QFileInfo(path).fileName(), file.errorString()));
    return bytes;
}

} // namespace

// Members are destroyed in reverse order of declaration, so m_session outlives the key that signs
// through it. m_summary is built after m_certificate, which is declared earlier.
KeySigner::KeySigner(OpenSsl::Owned<X509> certificate, OpenSsl::Owned<STACK_OF(X509)> chain,
                     OpenSsl::Owned<EVP_PKEY> key, std::shared_ptr<void> session)
    : m_session(std::move(session)),
      m_certificate(std::move(certificate)),
      m_chain(std::move(chain)),
      m_key(std::move(key)),
      m_summary(Certificate::summary(m_certificate.get()))
{
    // Throwing here means no signer exists for a certificate that is out of date.
    Certificate::requireValid(m_summary, Clock::instance().now());
}

QByteArray KeySigner::signedBytes(Kind kind, const QByteArray &document)
{
    // A session may stay open past the certificate's last day.
    Certificate::requireValid(m_summary, Clock::instance().now());
    // SigningKey only borrows these pointers; the members keep ownership.
    const SigningKey key {m_certificate.get(), m_chain.get(), m_key.get()};
    // The contents decide the path, not the file's name: any parsable signed-data envelope counts.
    const bool envelope = CmsSignature::isEnvelope(document);
    if (kind == Kind::Cades)
        return envelope ? CmsSignature::addSigner(key, document)
                        : CmsSignature::envelope(key, document);
    if (envelope)
        throw Error(QStringLiteral("Il file è una busta .p7m: la firma PAdES si appone solo ai "
                                   "PDF. Per aggiungere una firma alla busta usare la firma "
                                   "CAdES."));
    // The lambda captures `key` by reference, so it is usable only while signedBytes runs.
    return PdfSignature::sign(document, Clock::instance().now(), [&key](const QByteArray &bytes) {
        return CmsSignature::detached(key, bytes);
    });
}

void KeySigner::sign(Kind kind, const QString &input, const QString &output)
{
    // Signing finishes before anything is written, so a failure leaves `output` untouched.
    const QByteArray signedDocument = signedBytes(kind, readDocument(input));
    // Written aside and renamed into place: `output` is either as it was (absent, or the unsigned
    // document when it is the input itself) or whole.
    QString reason;
    if (!DurableFile::writeAtomically(output, signedDocument, &reason))
        throw Error(QStringLiteral("Il documento firmato %1 non può essere scritto: %2.")
                        .arg(QFileInfo(output).fileName(), reason));
}
