#pragma once

#include "signing/KeySigner.h"

#include <memory>

// Opens the key of a PKCS#12 file (.p12, .pfx) with its password. Throws Error with the reason
// in Italian: the file unreadable, the password wrong, no key in it, the certificate expired.
std::unique_ptr<KeySigner> openPkcs12Signer(const QString &path, const QString &password);
