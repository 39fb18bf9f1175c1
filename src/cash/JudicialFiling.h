#pragma once

#include "core/DocumentSigner.h"
#include "reports/Documents.h"

#include <QString>
#include <functional>
#include <memory>

class QWidget;
class RegularityReview;
class ReportObjects;
class TDm;

// "Conto giudiziale...": the filing package of the open year as the bursar builds it. The year
// is refused while a statement is open; the year's check before certification is shown when it
// finds anything, and the user accepts the findings or stops; then the dialog asks for the folder
// and the signature, the key is opened once, and the package is built with the progress window.
class JudicialFiling
{
public:
    // Opens the key that signs the package's documents for the kind chosen, asking its PIN once;
    // null when the user gave up (nothing is built then). Empty: no key can be opened, and the
    // package goes unsigned.
    using SignerSource = std::function<std::unique_ptr<DocumentSigner>(DocumentSigner::Kind kind,
                                                                       QWidget *parent)>;
    // The archive's fingerprint printed on the account; empty when there is none.
    using Fingerprint = std::function<QString()>;

    JudicialFiling(TDm &dm, ReportObjects &reports, RegularityReview &review,
                   std::function<EntityData()> entity, SignerSource signerSource,
                   Fingerprint fingerprint);

    // The whole command. Returns the ZIP's path, empty when nothing was built. Throws Error when
    // the building fails (CommandGuard shows it).
    QString run(QWidget *parent);

    // The folder proposed, the one used last (the user's documents at first).
    QString folder() const { return m_folder; }
    void setFolder(const QString &folder) { m_folder = folder; }

private:
    TDm &m_dm;
    ReportObjects &m_reports;
    RegularityReview &m_review;
    std::function<EntityData()> m_entity;
    SignerSource m_signerSource;
    Fingerprint m_fingerprint;
    QString m_folder;
};
