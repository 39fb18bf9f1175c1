/*
 * Opens a CAdES .p7m file with OpenSSL's CMS functions and returns the document it signs, together
 * with what the signature check found. extractSignedContent accepts binary or base64 input and
 * unwraps envelopes nested up to kMaxNesting deep. At each level it collects the signers' common
 * names and folds that level's verification into one SignatureCheck, keeping the worst outcome.
 * The chain of the signer's certificate is never verified. SignatureCheck::text turns the result
 * into the Italian message shown to the user. Unreadable or oversized files end in an
 * EInvoiceError.
 */
#include "einvoice/SignedContent.h"

#include "einvoice/EInvoiceError.h"

#include <memory>
#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/x509.h>

QString SignatureCheck::text() const
{
    // Signer names are joined with commas, and an empty list leaves every message without a name.
    const QString who = signers.isEmpty() ? QString() : signers.join(QStringLiteral(", "));
    switch (state) {
    case State::Unsigned:
        return QStringLiteral("Il file non è firmato digitalmente.");
    case State::Valid:
        return (who.isEmpty() ? QStringLiteral("Firma digitale valida")
                              : QStringLiteral("Firma digitale valida di %1").arg(who))
            + QStringLiteral(": il contenuto è quello firmato. Il certificato del firmatario non "
                             "è stato verificato presso il certificatore.");
    case State::Invalid:
        return QStringLiteral("Firma digitale non valida: il contenuto non corrisponde a quello "
                              "firmato%1.")
            .arg(who.isEmpty() ? QString() : QStringLiteral(" da ") + who);
    // Both the signer and the reason are optional. With neither, the text is just "Firma digitale
    // non verificata.".
    case State::NotChecked:
        return QStringLiteral("Firma digitale non verificata%1%2.")
            .arg(who.isEmpty() ? QString() : QStringLiteral(" (firmatario: %1)").arg(who),
                 detail.isEmpty() ? QString() : QStringLiteral(": ") + detail);
    }
    return QString();
}

namespace {

// Envelopes inside envelopes: some signing tools sign the .p7m again. Past this depth the file
// is refused rather than unwrapped without end.
constexpr int kMaxNesting = 3;

// These deleters let the owning pointers free OpenSSL objects on every path, including the
// exceptions refuse throws halfway through a level.
struct CmsFree
{
    void operator()(CMS_ContentInfo *cms) const { CMS_ContentInfo_free(cms); }
};
struct BioFree
{
    void operator()(BIO *bio) const { BIO_free(bio); }
};
struct CertsFree
{
    // A stack from CMS_get1_certs owns references to its certificates, so each one is freed along
    // with the stack.
    void operator()(STACK_OF(X509) * certs) const { sk_X509_pop_free(certs, X509_free); }
};
using CmsPtr = std::unique_ptr<CMS_ContentInfo, CmsFree>;
using BioPtr = std::unique_ptr<BIO, BioFree>;
using CertsPtr = std::unique_ptr<STACK_OF(X509), CertsFree>;

[[noreturn]] void refuse(const QString &why)
{
    // Leaves no stale entries on OpenSSL's error queue once the exception leaves this code.
    ERR_clear_error();
    throw EInvoiceError(EInvoiceError::Reason::SignedFileUnreadable,
                        QStringLiteral("Il file firmato digitalmente non si apre: %1.").arg(why));
}

bool isDer(const QByteArray &data)
{
    return !data.isEmpty() && uchar(data.at(0)) == 0x30; // an ASN.1 SEQUENCE
}

// Both forms are met: the binary envelope, and the same in base64 (with or without the
// "-----BEGIN" lines some tools add).
QByteArray derOf(const QByteArray &data)
{
    if (isDer(data))
        return data;
    QByteArray base64;
    base64.reserve(data.size());
    // Splitting on '\n' and trimming also drops '\r' and indentation. Lines starting with "-----"
    // are the armour, not data.
    for (const QByteArray &line : data.split('\n'))
        if (!line.trimmed().startsWith("-----"))
            base64 += line.trimmed();
    // With the abort option, any character outside base64 yields no result, which is then refused
    // like decoded bytes that are not DER.
    auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || !isDer(*decoded))
        refuse(QStringLiteral("non è una busta di firma CAdES (.p7m), né binaria né in base64"));
    return *decoded;
}

CmsPtr openEnvelope(const QByteArray &der)
{
    BioPtr in(BIO_new_mem_buf(der.constData(), int(der.size())));
    CmsPtr cms(in ? d2i_CMS_bio(in.get(), nullptr) : nullptr);
    if (!cms)
        refuse(QStringLiteral("non è una busta di firma CAdES (.p7m) leggibile"));
    // Only SignedData is accepted, so an encrypted or other CMS type is refused.
    if (OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed)
        refuse(QStringLiteral("la busta non contiene un documento firmato"));
    return cms;
}

QString commonName(X509 *cert)
{
    X509_NAME *subject = X509_get_subject_name(cert);
    // Takes the first commonName entry of the subject. A certificate without one gives an empty
    // name, which is later skipped.
    const int at = subject ? X509_NAME_get_index_by_NID(subject, NID_commonName, -1) : -1;
    if (at < 0)
        return QString();
    // ASN1_STRING_to_UTF8 allocates the buffer, which must be released with OPENSSL_free. A
    // negative length means nothing was allocated.
    unsigned char *utf8 = nullptr;
    const int length
        = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, at)));
    if (length < 0)
        return QString();
    const QString name = QString::fromUtf8(reinterpret_cast<const char *>(utf8), length);
    OPENSSL_free(utf8);
    return name;
}

// The signers named by the certificates the envelope carries, whether or not the signature
// holds: the user wants to know who signed also when it does not.
QStringList signerNames(CMS_ContentInfo *cms)
{
    QStringList names;
    STACK_OF(CMS_SignerInfo) *infos = CMS_get0_SignerInfos(cms);
    CertsPtr certs(CMS_get1_certs(cms));
    if (!infos || !certs)
        return names;
    // Each signer is matched to the carried certificate that CMS_SignerInfo_cert_cmp reports as
    // its own (0). A signer with no such certificate adds no name, and repeated names are kept
    // once.
    for (int i = 0; i < sk_CMS_SignerInfo_num(infos); ++i) {
        CMS_SignerInfo *info = sk_CMS_SignerInfo_value(infos, i);
        for (int c = 0; c < sk_X509_num(certs.get()); ++c) {
            X509 *cert = sk_X509_value(certs.get(), c);
            if (CMS_SignerInfo_cert_cmp(info, cert) == 0) {
                const QString name = commonName(cert);
                if (!name.isEmpty() && !names.contains(name))
                    names << name;
                break;
            }
        }
    }
    return names;
}

// Checks the signature against the signer's certificate in the envelope. A digest or a
// signature that does not match means the file was altered; any other failure (no certificate,
// an algorithm the library lacks) only means the check could not be made.
SignatureCheck::State verify(CMS_ContentInfo *cms, QString *detail)
{
    // Clearing first means the loop below reads only errors raised by this CMS_verify.
    // CMS_NO_SIGNER_CERT_VERIFY skips the certificate chain, and CMS_BINARY keeps line endings as
    // signed. The verified content goes to a null sink because it is read later from the envelope
    // itself.
    ERR_clear_error();
    BioPtr sink(BIO_new(BIO_s_null()));
    if (CMS_verify(cms, nullptr, nullptr, nullptr, sink.get(),
                   CMS_NO_SIGNER_CERT_VERIFY | CMS_BINARY)
        == 1) {
        ERR_clear_error();
        return SignatureCheck::State::Valid;
    }
    bool altered = false;
    unsigned long code = 0;
    unsigned long last = 0;
    // Drains the whole queue, so nothing is left behind. Any CMS verification-failure reason marks
    // the file as altered, and last ends up holding the final error read.
    while ((code = ERR_get_error()) != 0) {
        last = code;
        if (ERR_GET_LIB(code) == ERR_LIB_CMS
            && (ERR_GET_REASON(code) == CMS_R_VERIFICATION_FAILURE
                || ERR_GET_REASON(code) == CMS_R_CONTENT_VERIFY_ERROR))
            altered = true;
    }
    // An altered file is Invalid without a detail. A failure that left no error code is NotChecked
    // with an empty detail.
    if (altered || last == 0)
        return altered ? SignatureCheck::State::Invalid : SignatureCheck::State::NotChecked;
    if (ERR_GET_LIB(last) == ERR_LIB_CMS
        && ERR_GET_REASON(last) == CMS_R_SIGNER_CERTIFICATE_NOT_FOUND) {
        // Signed without attaching the certificate: there is no key to check against.
        *detail = QStringLiteral("il file non contiene il certificato del firmatario");
    } else {
        const char *reason = ERR_reason_error_string(last);
        *detail = reason ? QString::fromUtf8(reason) : QString();
    }
    return altered ? SignatureCheck::State::Invalid : SignatureCheck::State::NotChecked;
}

} // namespace

QByteArray extractSignedContent(const QByteArray &envelope, qint64 maxSize, SignatureCheck *check)
{
    SignatureCheck result;
    // Starts as Valid and can only be lowered by a later level.
    result.state = SignatureCheck::State::Valid;
    QByteArray data = derOf(envelope);
    for (int level = 0; level < kMaxNesting; ++level) {
        CmsPtr cms = openEnvelope(data);
        ASN1_OCTET_STRING **content = CMS_get0_content(cms.get());
        // A detached signature carries no content, so there is no invoice to return.
        if (!content || !*content)
            refuse(QStringLiteral("la firma è separata e il file non contiene la fattura"));
        // The limit is checked before the content is copied. The message rounds down to whole MiB,
        // so a maxSize of 5 MiB reads "5 MB".
        const int length = ASN1_STRING_length(*content);
        if (length > maxSize)
            throw EInvoiceError(EInvoiceError::Reason::TooLarge,
                                QStringLiteral("Il documento contenuto nel file firmato supera i "
                                               "%1 MB di una fattura elettronica: non viene letto.")
                                    .arg(maxSize / (1024 * 1024)));

        // Names accumulate over all levels without repeats.
        for (const QString &name : signerNames(cms.get()))
            if (!result.signers.contains(name))
                result.signers << name;
        QString detail;
        const SignatureCheck::State state = verify(cms.get(), &detail);
        // The file is as good as its weakest envelope: altered beats unchecked beats valid.
        if (state == SignatureCheck::State::Invalid
            || (state == SignatureCheck::State::NotChecked
                && result.state == SignatureCheck::State::Valid)) {
            result.state = state;
            result.detail = detail;
        }

        // The content is copied into a QByteArray of its own before cms, which owns it, is freed
        // at the end of the iteration.
        data = QByteArray(reinterpret_cast<const char *>(ASN1_STRING_get0_data(*content)), length);
        // Well-formed XML cannot begin with the byte 0x30, so an invoice ends the loop while
        // another envelope continues it.
        if (!isDer(data)) {
            *check = result;
            return data;
        }
    }
    // Reached only when the content of the third envelope is still DER, that is, a fourth
    // envelope.
    refuse(QStringLiteral("contiene troppe buste di firma una dentro l'altra"));
}
