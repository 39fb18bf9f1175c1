/*
 * Signs saved documents as one command: the signing dialog runs once to give a signer for the
 * whole batch, then signFiles walks the files in order, asks before replacing an existing
 * envelope, and gathers the signed targets and the failures with their reasons into one closing
 * message. askSigner and askSignerFor differ only in whether the dialog may change the proposed
 * kind; both go through runDialog, which hands the signer to the caller. chooseAndSign picks files
 * from disk and passes them straight to signFiles.
 */
#include "reports/preview/DocumentSigning.h"

#include "core/Error.h"
#include "core/Progress.h"
#include "reports/preview/TdlgFirma.h"
#include "widgets/Choosers.h"
#include "widgets/MessageBox.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>

namespace {

const QString kCaption = QStringLiteral("Firma digitale");

// Puts each line on its own bulleted line after a leading break, so {"a.pdf", "b.pdf"} becomes
// "\n• a.pdf\n• b.pdf"; here it is only called with lists that are not empty.
QString listed(const QStringList &lines)
{
    return QStringLiteral("\n• ") + lines.join(QStringLiteral("\n• "));
}

} // namespace

namespace DocumentSigning {

namespace {

// The kind is written to *chosen only when the dialog is accepted; on cancel null comes back and
// the caller's value is untouched. The signer is taken out of the dialog, so it outlives it.
std::unique_ptr<DocumentSigner> runDialog(QWidget *parent, int count, DocumentSigner::Kind kind,
                                          bool kindFixed, DocumentSigner::Kind *chosen)
{
    TdlgFirma dialog(parent);
    dialog.setDocuments(count, kind);
    if (kindFixed)
        dialog.fixKind();
    if (dialog.exec() != QDialog::Accepted)
        return nullptr;
    if (chosen)
        *chosen = dialog.kind();
    return dialog.takeSigner();
}

} // namespace

std::unique_ptr<DocumentSigner> askSigner(QWidget *parent, int count, DocumentSigner::Kind proposed,
                                          DocumentSigner::Kind *chosen)
{
    return runDialog(parent, count, proposed, false, chosen);
}

std::unique_ptr<DocumentSigner> askSignerFor(QWidget *parent, int count, DocumentSigner::Kind kind)
{
    return runDialog(parent, count, kind, true, nullptr);
}

QStringList signFiles(QWidget *parent, const QStringList &files)
{
    if (files.isEmpty())
        return {};
    // Envelopes take one more envelope signature; anything else is proposed inside the PDF.
    const bool allEnvelopes = std::all_of(files.begin(), files.end(), [](const QString &file) {
        return file.endsWith(QLatin1String(".p7m"), Qt::CaseInsensitive);
    });
    // Whenever a signer comes back, askSigner has replaced this with the dialog's choice, so this
    // starting value is never used to sign.
    DocumentSigner::Kind kind = DocumentSigner::Kind::Pades;
    const std::unique_ptr<DocumentSigner> signer = askSigner(
        parent, int(files.size()),
        allEnvelopes ? DocumentSigner::Kind::Cades : DocumentSigner::Kind::Pades, &kind);
    if (!signer)
        return {};

    QStringList signedFiles, failures;
    {
        ProgressScope progress(QStringLiteral("Firma dei documenti in corso..."));
        for (int i = 0; i < files.size(); ++i) {
            const QString &file = files[i];
            const QString target = DocumentSigner::signedName(kind, file);
            const QString name = QFileInfo(file).fileName();
            // A PAdES signature goes into the file itself, so target equals file and nothing is
            // asked. Otherwise an existing target is replaced only on Yes; any other answer
            // records the file as not replaced and skips both the signing and the progress step.
            if (target != file && QFileInfo::exists(target)
                && MessageBox::question(
                       parent, kCaption,
                       QStringLiteral("Il file «%1» esiste già. Sostituirlo con una busta "
                                      "nuova firmata solo da %2?\n\nPer aggiungere una firma "
                                      "a quella busta, scegliere il file .p7m.")
                           .arg(QFileInfo(target).fileName(), signer->signerName()))
                    != QMessageBox::Yes) {
                failures << QStringLiteral("%1: non sostituito").arg(QFileInfo(target).fileName());
                continue;
            }
            // A failure of one file is kept with the reason from Error and the loop goes on with
            // the next; exceptions of other types are not caught here.
            try {
                signer->sign(kind, file, target);
                signedFiles << target;
            } catch (const Error &error) {
                failures << QStringLiteral("%1: %2").arg(name, error.message());
            }
            progress.step(i + 1, files.size());
        }
    }

    // The braces above have closed the progress scope before the summary is built. Signed files
    // come first, failures after a blank line, and the box is a warning as soon as one file
    // failed.
    QString text;
    if (!signedFiles.isEmpty()) {
        QStringList names;
        for (const QString &file : signedFiles)
            names << QDir::toNativeSeparators(file);
        text = QStringLiteral("Firmati da %1:%2").arg(signer->signerName(), listed(names));
    }
    if (!failures.isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral("\n\n"))
            + QStringLiteral("Non firmati:%1").arg(listed(failures));
    if (failures.isEmpty())
        MessageBox::information(parent, kCaption, text);
    else
        MessageBox::warning(parent, kCaption, text);
    return signedFiles;
}

void chooseAndSign(QWidget *parent)
{
    Choosers::FileRequest request;
    request.caption = QStringLiteral("Documenti da firmare");
    request.proposed = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    request.filters = QStringLiteral("Documenti PDF e buste firmate (*.pdf *.p7m)");
    // An empty selection makes signFiles return at once, before any dialog.
    signFiles(parent, Choosers::chooseFiles(parent, request));
}

} // namespace DocumentSigning
