/*
 * Runs the judicial account command as a chain of steps, and each step can stop it with an empty
 * result. The steps are the package's refusal, the regularity review, the dialog, the overwrite
 * question and the signer. The folder chosen in the dialog is kept in m_folder even when a later
 * step stops.
 */
#include "cash/JudicialFiling.h"

#include "cash/RegularityReview.h"
#include "cash/TdlgContoGiudiziale.h"
#include "data/TDm.h"
#include "reports/FilingPackage.h"
#include "widgets/MessageBox.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
const QString kCaption = QStringLiteral("Conto giudiziale");
} // namespace

JudicialFiling::JudicialFiling(TDm &dm, ReportObjects &reports, RegularityReview &review,
                               std::function<EntityData()> entity, SignerSource signerSource,
                               Fingerprint fingerprint)
    : m_dm(dm),
      m_reports(reports),
      m_review(review),
      m_entity(std::move(entity)),
      m_signerSource(std::move(signerSource)),
      m_fingerprint(std::move(fingerprint)),
      m_folder(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
{
}

QString JudicialFiling::run(QWidget *parent)
{
    const QString refused = FilingPackage::refusal(m_dm);
    if (!refused.isEmpty()) {
        MessageBox::warning(parent, kCaption, refused);
        return QString();
    }
    if (!m_review.acceptsFiling(parent))
        return QString();

    const EntityData entity = m_entity();
    const int year = int(m_dm.ttEsercizi.field(QStringLiteral("ANNO")).asInteger());
    // The dialog gets the year from ttEsercizi's current row and whether a signer source is set.
    TdlgContoGiudiziale dialog(year, entity.name, m_folder, bool(m_signerSource), parent);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    m_folder = dialog.folder();

    const QString target = QDir(m_folder).filePath(FilingPackage::zipName(entity.name, year));
    // An existing file is replaced only on an explicit Yes.
    if (QFileInfo::exists(target)
        && MessageBox::question(parent, kCaption,
                                QStringLiteral("Il file %1 esiste già. Sostituirlo?")
                                    .arg(QDir::toNativeSeparators(target)))
            != QMessageBox::Yes)
        return QString();

    FilingPackage::Options options;
    options.folder = m_folder;
    // Without a fingerprint source, the fingerprint is empty.
    options.archiveFingerprint = m_fingerprint ? m_fingerprint() : QString();
    // signer owns the signer object and must outlive build, which receives only its raw pointer
    // through options.
    std::unique_ptr<DocumentSigner> signer;
    if (const std::optional<DocumentSigner::Kind> kind = dialog.signature()) {
        // Choosing a signature with no source to open it stops the command.
        if (!m_signerSource)
            return QString();
        signer = m_signerSource(*kind, parent);
        if (!signer)
            return QString();
        options.signer = signer.get();
        options.kind = *kind;
    }
    // The message shows the path that build returned, which is also the command's result.
    const QString built = FilingPackage::build(m_reports, m_dm, entity, options);
    MessageBox::information(parent, kCaption,
                            QStringLiteral("Il conto giudiziale dell'esercizio %1 è stato "
                                           "salvato nel file\n%2")
                                .arg(year)
                                .arg(QDir::toNativeSeparators(built)));
    return built;
}
