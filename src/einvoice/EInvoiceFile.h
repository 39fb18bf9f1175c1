#pragma once

#include "einvoice/EInvoice.h"
#include "einvoice/SignedContent.h"

// An invoice file the user chose, read whole: the invoice and what its signature says.
struct EInvoiceFile
{
    QString fileName; // without the folder, for the messages and the document
    EInvoice invoice;
    SignatureCheck signature;
};

// No invoice comes near this size (the exchange system takes files of a few megabytes at most):
// a larger file is refused before it is read, so a wrong choice cannot fill the memory.
constexpr qint64 kMaxEInvoiceFileSize = 5 * 1024 * 1024;

// Reads `path`: the XML itself (.xml), or a CAdES envelope (.p7m, .xml.p7m, binary or base64)
// whose content is the XML. Throws EInvoiceError with the Italian reason when the file cannot be
// read, is over kMaxEInvoiceFileSize, is a signed file that does not open, or is not a complete
// invoice (see parseEInvoice).
EInvoiceFile readEInvoiceFile(const QString &path);

// The same over bytes already in memory; `fileName` tells an envelope by its ".p7m" ending.
EInvoiceFile readEInvoiceData(const QByteArray &data, const QString &fileName);
