#pragma once

#include <QDateTime>
#include <QString>
#include <openssl/x509.h>

// What the user needs to know of a certificate to pick the right one: Italian signature cards
// hold several (the qualified signature's and the national service card's), all in the same
// holder's name.
struct CertificateSummary
{
    QString holder; // "MARIO ROSSI": the common name, else given name and surname
    QString issuer; // the certification authority, by its common name or organisation
    QDateTime validFrom;
    QDateTime validUntil;
    bool nonRepudiation = false; // meant for signatures with legal value, not for logging in
};

namespace Certificate {

CertificateSummary summary(X509 *certificate);
// Throws Error when the certificate is expired or not yet valid at `now`: a signature made with
// it has no legal value, and the accounts office would turn the filing back.
void requireValid(const CertificateSummary &certificate, const QDateTime &now);

} // namespace Certificate
