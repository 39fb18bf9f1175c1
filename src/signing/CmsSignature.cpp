#include "signing/CmsSignature.h"

#include "core/Error.h"
#include "signing/OpenSsl.h"

#include <memory>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/pkcs7.h>

using OpenSsl::Owned;

namespace {

// The CAdES flags: no S/MIME capabilities (they say nothing about a document), the ESS
// signing-certificate-v2 attribute, the bytes signed exactly as they are (no MIME line ends).
constexpr unsigned kSignerFlags = CMS_BINARY | CMS_NOSMIMECAP | CMS_CADES | CMS_PARTIAL;

[[noreturn]] void fail(const QString &what)
{
    const QString detail = OpenSsl::lastError();
    throw Error(detail.isEmpty() ? what : QStringLiteral("%1 (%2)").arg(what, detail));
}

bool holdsCertificate(CMS_ContentInfo *cms, X509 *certificate)
{
    Owned<STACK_OF(X509)> present(CMS_get1_certs(cms));
    for (int i = 0; present && i < sk_X509_num(present.get()); ++i)
        if (X509_cmp(sk_X509_value(present.get(), i), certificate) == 0)
            return true;
    return false;
}

// Adds the signer and the chain the key came with; `cms` already holds whatever earlier signers
// put there, and a certificate goes in once.
CMS_SignerInfo *addSignerInfo(CMS_ContentInfo *cms, const SigningKey &key, unsigned flags)
{
    if (holdsCertificate(cms, key.certificate))
        flags |= CMS_NOCERTS;
    CMS_SignerInfo *signer = CMS_add1_signer(cms, key.certificate, key.key, EVP_sha256(), flags);
    if (!signer)
        fail(QStringLiteral("La firma non può essere preparata con questa chiave"));
    for (int i = 0; key.chain && i < sk_X509_num(key.chain); ++i) {
        X509 *link = sk_X509_value(key.chain, i);
        if (X509_cmp(link, key.certificate) != 0 && !holdsCertificate(cms, link)
            && !CMS_add1_cert(cms, link))
            fail(QStringLiteral("La catena dei certificati non può essere aggiunta alla firma"));
    }
    return signer;
}

QByteArray der(CMS_ContentInfo *cms)
{
    Owned<BIO> out(BIO_new(BIO_s_mem()));
    if (!out || !i2d_CMS_bio(out.get(), cms))
        fail(QStringLiteral("La firma non può essere scritta"));
    return OpenSsl::bioBytes(out.get());
}

QByteArray signNew(const SigningKey &key, const QByteArray &data)
{
    OpenSsl::clearErrors();
    Owned<CMS_ContentInfo> cms(
        CMS_sign(nullptr, nullptr, nullptr, nullptr, CMS_BINARY | CMS_PARTIAL));
    if (!cms)
        fail(QStringLiteral("La firma non può essere preparata"));
    addSignerInfo(cms.get(), key, kSignerFlags);
    Owned<BIO> in = OpenSsl::readBio(data);
    if (!in || !CMS_final(cms.get(), in.get(), nullptr, CMS_BINARY))
        fail(QStringLiteral("Il dispositivo di firma non ha firmato il documento"));
    return der(cms.get());
}

Owned<CMS_ContentInfo> readEnvelope(const QByteArray &bytes)
{
    Owned<BIO> in = OpenSsl::readBio(bytes);
    Owned<CMS_ContentInfo> cms(in ? d2i_CMS_bio(in.get(), nullptr) : nullptr);
    if (cms && OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed)
        cms.reset();
    return cms;
}

} // namespace

namespace CmsSignature {

QByteArray envelope(const SigningKey &key, const QByteArray &content)
{
    return signNew(key, content);
}

QByteArray detached(const SigningKey &key, const QByteArray &data)
{
    OpenSsl::clearErrors();
    Owned<CMS_ContentInfo> cms(
        CMS_sign(nullptr, nullptr, nullptr, nullptr, CMS_BINARY | CMS_PARTIAL | CMS_DETACHED));
    if (!cms)
        fail(QStringLiteral("La firma non può essere preparata"));
    CMS_SignerInfo *signer = addSignerInfo(cms.get(), key, kSignerFlags);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    if (!EVP_Digest(data.constData(), size_t(data.size()), digest, &digestLength, EVP_sha256(),
                    nullptr))
        fail(QStringLiteral("L'impronta del documento non può essere calcolata"));
    if (!CMS_signed_add1_attr_by_NID(signer, NID_pkcs9_contentType, V_ASN1_OBJECT,
                                     CMS_get0_eContentType(cms.get()), -1)
        || !CMS_signed_add1_attr_by_NID(signer, NID_pkcs9_messageDigest, V_ASN1_OCTET_STRING,
                                        digest, int(digestLength)))
        fail(QStringLiteral("La firma non può essere preparata"));

    // The signed attributes are signed here rather than by CMS_SignerInfo_sign, which would add
    // a signing time: inside a PDF the time of signing is the signature dictionary's, and the
    // PAdES baseline profile wants no second one among the attributes. They are encoded as the
    // signer info will encode them (a DER set, sorted), and the signature checked before use.
    STACK_OF(X509_ATTRIBUTE) *attributes = sk_X509_ATTRIBUTE_new_null();
    for (int i = 0; attributes && i < CMS_signed_get_attr_count(signer); ++i)
        sk_X509_ATTRIBUTE_push(attributes, CMS_signed_get_attr(signer, i));
    unsigned char *encoded = nullptr;
    const int encodedLength = attributes ? ASN1_item_i2d(reinterpret_cast<ASN1_VALUE *>(attributes),
                                                         &encoded, ASN1_ITEM_rptr(PKCS7_ATTR_SIGN))
                                         : -1;
    sk_X509_ATTRIBUTE_free(attributes);
    if (encodedLength <= 0)
        fail(QStringLiteral("La firma non può essere preparata"));
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                    &EVP_MD_CTX_free);
    size_t signatureLength = 0;
    QByteArray signature;
    bool signedOk = context
        && EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key.key) > 0
        && EVP_DigestSign(context.get(), nullptr, &signatureLength, encoded, size_t(encodedLength))
            > 0;
    if (signedOk) {
        signature.resize(qsizetype(signatureLength));
        signedOk
            = EVP_DigestSign(context.get(), reinterpret_cast<unsigned char *>(signature.data()),
                             &signatureLength, encoded, size_t(encodedLength))
            > 0;
        signature.resize(qsizetype(signatureLength));
    }
    OPENSSL_free(encoded);
    if (!signedOk
        || !ASN1_STRING_set(CMS_SignerInfo_get0_signature(signer), signature.constData(),
                            int(signature.size())))
        fail(QStringLiteral("Il dispositivo di firma non ha firmato il documento"));
    // Checked as a reader will read it: the bytes written, decoded again.
    const QByteArray result = der(cms.get());
    Owned<CMS_ContentInfo> written = readEnvelope(result);
    STACK_OF(CMS_SignerInfo) *infos
        = written && CMS_set1_signers_certs(written.get(), nullptr, 0) >= 0
        ? CMS_get0_SignerInfos(written.get())
        : nullptr;
    if (!infos || sk_CMS_SignerInfo_num(infos) != 1
        || CMS_SignerInfo_verify(sk_CMS_SignerInfo_value(infos, 0)) != 1)
        fail(QStringLiteral("Il dispositivo di firma ha restituito una firma non valida"));
    return result;
}

bool isEnvelope(const QByteArray &bytes)
{
    const bool result = readEnvelope(bytes) != nullptr;
    OpenSsl::clearErrors();
    return result;
}

QByteArray addSigner(const SigningKey &key, const QByteArray &envelope)
{
    OpenSsl::clearErrors();
    Owned<CMS_ContentInfo> cms = readEnvelope(envelope);
    if (!cms)
        fail(QStringLiteral("Il file .p7m non è una busta firmata leggibile"));
    ASN1_OCTET_STRING **content = CMS_get0_content(cms.get());
    if (!content || !*content)
        throw Error(QStringLiteral("Il file .p7m non contiene il documento firmato (firma "
                                   "separata): non gli si può aggiungere una firma."));

    // The digest of the content is computed here rather than copied from an earlier signer, so
    // that the new signature is SHA-256 whatever digest the first signer chose.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    if (!EVP_Digest(ASN1_STRING_get0_data(*content), size_t(ASN1_STRING_length(*content)), digest,
                    &digestLength, EVP_sha256(), nullptr))
        fail(QStringLiteral("L'impronta del documento non può essere calcolata"));

    CMS_SignerInfo *signer = addSignerInfo(cms.get(), key, kSignerFlags);
    if (!CMS_signed_add1_attr_by_NID(signer, NID_pkcs9_contentType, V_ASN1_OBJECT,
                                     CMS_get0_eContentType(cms.get()), -1)
        || !CMS_signed_add1_attr_by_NID(signer, NID_pkcs9_messageDigest, V_ASN1_OCTET_STRING,
                                        digest, int(digestLength)))
        fail(QStringLiteral("La firma non può essere preparata"));
    if (!CMS_SignerInfo_sign(signer))
        fail(QStringLiteral("Il dispositivo di firma non ha firmato il documento"));
    return der(cms.get());
}

} // namespace CmsSignature
