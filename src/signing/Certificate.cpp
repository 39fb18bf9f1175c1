/*
 * Reduces an X509 certificate to the summary a user chooses by, and refuses one used outside its
 * validity period. Subject and issuer names are read as UTF-8 and trimmed, with a fallback when
 * the common name is missing. The validity dates become UTC QDateTime values. requireValid
 * compares them with the moment it is given and throws Error, showing the date in local time.
 */
#include "signing/Certificate.h"

#include "core/Error.h"

#include <openssl/asn1.h>
#include <openssl/x509v3.h>

namespace {

QString entry(X509_NAME *name, int nid)
{
    // Only the first entry with that NID is read. A missing or unconvertible entry gives an empty
    // string, which summary() takes as absent and falls back from.
    const int index = X509_NAME_get_index_by_NID(name, nid, -1);
    if (index < 0)
        return {};
    ASN1_STRING *data = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index));
    unsigned char *utf8 = nullptr;
    // ASN1_STRING_to_UTF8 allocates the buffer, which is freed once copied. A negative length
    // means nothing was allocated.
    const int length = ASN1_STRING_to_UTF8(&utf8, data);
    if (length < 0)
        return {};
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(utf8), length);
    OPENSSL_free(utf8);
    return text.trimmed();
}

QDateTime fromAsn1(const ASN1_TIME *time)
{
    // struct tm counts years from 1900 and months from 0, hence the offsets. A failed conversion
    // gives an invalid QDateTime, which requireValid rejects.
    struct tm parts = {};
    if (!ASN1_TIME_to_tm(time, &parts))
        return {};
    return QDateTime(QDate(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday),
                     QTime(parts.tm_hour, parts.tm_min, parts.tm_sec), Qt::UTC);
}

QString day(const QDateTime &moment)
{
    // Shown in local time, so the day printed may differ from the certificate's UTC date.
    return moment.toLocalTime().date().toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace

namespace Certificate {

CertificateSummary summary(X509 *certificate)
{
    CertificateSummary result;
    X509_NAME *subject = X509_get_subject_name(certificate);
    result.holder = entry(subject, NID_commonName);
    // When given name and surname are both absent, trimming leaves the holder empty.
    if (result.holder.isEmpty())
        result.holder
            = (entry(subject, NID_givenName) + QLatin1Char(' ') + entry(subject, NID_surname))
                  .trimmed();
    X509_NAME *issuer = X509_get_issuer_name(certificate);
    result.issuer = entry(issuer, NID_commonName);
    if (result.issuer.isEmpty())
        result.issuer = entry(issuer, NID_organizationName);
    result.validFrom = fromAsn1(X509_get0_notBefore(certificate));
    result.validUntil = fromAsn1(X509_get0_notAfter(certificate));
    // A certificate without the key usage extension may sign anything.
    const uint32_t usage = X509_get_key_usage(certificate);
    result.nonRepudiation = (usage & KU_NON_REPUDIATION) != 0;
    return result;
}

void requireValid(const CertificateSummary &certificate, const QDateTime &now)
{
    // Expiry is checked first, so a certificate with no readable dates is reported as expired. A
    // `now` equal to validUntil still passes.
    if (!certificate.validUntil.isValid() || now > certificate.validUntil)
        throw Error(QStringLiteral("Il certificato di firma di %1 è scaduto il %2: una firma fatta "
                                   "con esso non ha valore. Usare un certificato valido.")
                        .arg(certificate.holder, day(certificate.validUntil)));
    if (!certificate.validFrom.isValid() || now < certificate.validFrom)
        throw Error(QStringLiteral("Il certificato di firma di %1 non è ancora valido: lo sarà dal "
                                   "%2. Controllare la data del computer o usare un altro "
                                   "certificato.")
                        .arg(certificate.holder, day(certificate.validFrom)));
}

} // namespace Certificate
