/*
 * Thin helpers over OpenSSL memory BIOs and its per-thread error queue, used with the Owned
 * handles. They move bytes in and out of BIOs and turn the last queued failure into text.
 */
#include "signing/OpenSsl.h"

#include <openssl/err.h>

namespace OpenSsl {

Owned<BIO> readBio(const QByteArray &bytes)
{
    return Owned<BIO>(BIO_new_mem_buf(bytes.constData(), int(bytes.size())));
}

QByteArray bioBytes(BIO *bio)
{
    char *data = nullptr;
    // The pointer refers to the BIO's own buffer. It is copied so the bytes outlive the BIO.
    const long size = BIO_get_mem_data(bio, &data);
    return size > 0 ? QByteArray(data, size) : QByteArray();
}

QString lastError()
{
    unsigned long code = 0;
    QString text;
    // Drains the whole queue, keeping only the most recent code.
    while (const unsigned long next = ERR_get_error())
        code = next;
    if (code != 0) {
        char buffer[256];
        ERR_error_string_n(code, buffer, sizeof buffer);
        text = QString::fromUtf8(buffer);
    }
    return text;
}

void clearErrors()
{
    ERR_clear_error();
}

} // namespace OpenSsl
