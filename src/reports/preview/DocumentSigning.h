#pragma once

#include <QStringList>

class QWidget;

// Signing saved documents: the key asked once (TdlgFirma), then every document signed with it.
namespace DocumentSigning {

// Signs each of `files` into its signed name: a PDF signed inside (PAdES) stays where it is with
// one more signature, a CAdES signature goes into "name.pdf.p7m" beside it, and a .p7m gets one
// more signer. Tells the user what was signed and what was not, and why. Returns the signed files.
QStringList signFiles(QWidget *parent, const QStringList &files);

// "Firma documenti...": the user picks the PDFs (or .p7m envelopes) to sign.
void chooseAndSign(QWidget *parent);

} // namespace DocumentSigning
