#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

// Owning handles for OpenSSL's objects, so that every path out of a function frees what it made.
namespace OpenSsl {

struct Free
{
    void operator()(BIO *p) const { BIO_free_all(p); }
    void operator()(CMS_ContentInfo *p) const { CMS_ContentInfo_free(p); }
    void operator()(EVP_PKEY *p) const { EVP_PKEY_free(p); }
    void operator()(X509 *p) const { X509_free(p); }
    void operator()(STACK_OF(X509) * p) const { sk_X509_pop_free(p, X509_free); }
};
template<typename T> using Owned = std::unique_ptr<T, Free>;

// A read-only memory BIO over `bytes` (which must outlive it).
Owned<BIO> readBio(const QByteArray &bytes);
// Everything written to a memory BIO.
QByteArray bioBytes(BIO *bio);
// The library's own words for the last failure, emptying its error queue; for the detail after
// the Italian sentence that says what could not be done.
QString lastError();
// Drops whatever failures are queued, so that the next lastError() tells only its own.
void clearErrors();

} // namespace OpenSsl
