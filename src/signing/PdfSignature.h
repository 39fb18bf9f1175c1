#pragma once

#include <QByteArray>
#include <QDateTime>
#include <functional>

// The signature inside a PDF (PAdES): a signature field whose dictionary holds a detached CMS
// signature of every byte of the file but its own contents, added as an incremental update, so
// that the bytes an earlier signer signed stay as they were and that signature stays valid.
namespace PdfSignature {

// The CMS signature of the bytes the PDF's byte range names.
using Signer = std::function<QByteArray(const QByteArray &signedBytes)>;

// `pdf` with one more signature, made by `sign` at `when`. Throws Error with the reason in
// Italian when `pdf` is not a PDF that can be signed.
QByteArray sign(const QByteArray &pdf, const QDateTime &when, const Signer &sign);

// True when `bytes` begin as a PDF does.
bool isPdf(const QByteArray &bytes);

} // namespace PdfSignature
