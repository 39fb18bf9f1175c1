#pragma once

#include "core/DocumentSigner.h"

#include <QStringList>
#include <memory>

class QWidget;

// Signing saved documents: the key asked once (TdlgFirma), then every document signed with it.
namespace DocumentSigning {

// Asks once for the key and the kind of signature (`proposed` shown first) for `count`
// documents, and opens the key: the PIN or the password has been checked, the certificate is
// valid. Null when the user cancelled. The signer keeps the token's session until it is
// destroyed, so every document of the command is signed without asking again.
std::unique_ptr<DocumentSigner> askSigner(QWidget *parent, int count, DocumentSigner::Kind proposed,
                                          DocumentSigner::Kind *chosen);
// The same for a kind already chosen by the command: the dialog shows it and asks only the key.
std::unique_ptr<DocumentSigner> askSignerFor(QWidget *parent, int count, DocumentSigner::Kind kind);

// Signs each of `files` into its signed name: a PDF signed inside (PAdES) stays where it is with
// one more signature, a CAdES signature goes into "name.pdf.p7m" beside it, and a .p7m gets one
// more signer. Tells the user what was signed and what was not, and why. Returns the signed files.
QStringList signFiles(QWidget *parent, const QStringList &files);

// "Firma documenti...": the user picks the PDFs (or .p7m envelopes) to sign.
void chooseAndSign(QWidget *parent);

} // namespace DocumentSigning
