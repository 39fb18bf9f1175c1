/*
 * Collects, for one year and entity, the folder where the filing package is to be saved and the
 * signature kind for its documents, and checks the folder before closing. The constructor builds a
 * folder row, a signature combo whose three items follow the order of SignatureRow, and a line
 * naming the package's zip file. After an Accepted result, folder() and signature() read the
 * editors back. okClick accepts only when the typed folder exists at that moment, so an Accepted
 * result means folder() named an existing directory when the user confirmed.
 */
#include "cash/TdlgContoGiudiziale.h"

#include "reports/FilingPackage.h"
#include "widgets/Choosers.h"
#include "widgets/DialogHelpers.h"
#include "widgets/MessageBox.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace {
// These are the combo's row indices. The items are added below in this same order, so signature()
// maps currentIndex straight to a kind and the greying loop addresses rows by these names; adding
// or reordering items must keep all three in step.
enum SignatureRow { None, Pades, Cades };
} // namespace

TdlgContoGiudiziale::TdlgContoGiudiziale(int year, const QString &entity, const QString &folder,
                                         bool canSign, QWidget *parent)
    : QDialog(parent), m_entity(entity), m_year(year)
{
    setObjectName(QStringLiteral("dlgContoGiudiziale"));
    setWindowTitle(QStringLiteral("CONTO GIUDIZIALE"));

    auto *lblEsercizio = new QLabel(QStringLiteral("<b>%1</b>").arg(year), this);
    lblEsercizio->setObjectName(QStringLiteral("lblEsercizio"));
    // The folder is shown with the platform's separators and folder() converts it back to '/', so
    // on Windows "C:\Conti" shown here is returned as "C:/Conti".
    edtCartella = new QLineEdit(QDir::toNativeSeparators(folder), this);
    edtCartella->setObjectName(QStringLiteral("edtCartella"));
    edtCartella->setMinimumWidth(380);
    auto *btnSfoglia = new QPushButton(QStringLiteral("S&foglia..."), this);
    btnSfoglia->setObjectName(QStringLiteral("btnSfoglia"));
    btnSfoglia->setAutoDefault(false);
    connect(btnSfoglia, &QPushButton::clicked, this, &TdlgContoGiudiziale::btnSfogliaClick);
    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(edtCartella, 1);
    folderRow->addWidget(btnSfoglia);

    cmbFirma = new QComboBox(this);
    cmbFirma->setObjectName(QStringLiteral("cmbFirma"));
    cmbFirma->addItem(QStringLiteral("Nessuna"));
    cmbFirma->addItem(QStringLiteral("PAdES (la firma dentro il PDF)"));
    cmbFirma->addItem(QStringLiteral("CAdES (file .p7m)"));
    if (!canSign) {
        // The choices stay in sight, greyed, so the user knows the package can be signed once
        // a key can be opened.
        auto *model = qobject_cast<QStandardItemModel *>(cmbFirma->model());
        // Only the two signing rows are disabled. "Nessuna" at row 0 stays selectable and is the
        // current item, so without a key signature() gives nothing. The cast is checked because
        // item() exists only on QStandardItemModel.
        for (const int row : {Pades, Cades})
            if (QStandardItem *item = model ? model->item(row) : nullptr)
                item->setEnabled(false);
        cmbFirma->setToolTip(QStringLiteral("La firma digitale non è disponibile: i documenti "
                                            "del pacchetto si possono firmare dopo."));
    }

    lblPacchetto = new QLabel(this);
    lblPacchetto->setObjectName(QStringLiteral("lblPacchetto"));
    lblPacchetto->setWordWrap(true);
    // The label depends only on entity and year, not on the folder text, so each edit repaints the
    // same name. The call at the end of the constructor is what fills it the first time.
    connect(edtCartella, &QLineEdit::textChanged, this, &TdlgContoGiudiziale::showTarget);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Esercizio"), lblEsercizio);
    // The field is a row (the folder and its button): the label needs its buddy named, or it
    // shows its ampersand and Alt+C reaches nothing.
    auto *lblCartella = new QLabel(QStringLiteral("&Cartella"), this);
    lblCartella->setBuddy(edtCartella);
    form->addRow(lblCartella, folderRow);
    form->addRow(QStringLiteral("&Firma digitale"), cmbFirma);
    form->addRow(QString(), lblPacchetto);

    const DialogButtons buttons
        = addDialogButtons(this, QStringLiteral("&Forma il pacchetto"), "btnForma",
                           QStringLiteral("&Annulla"), "btnAnnulla");
    buttons.ok->setDefault(true);
    connect(buttons.ok, &QPushButton::clicked, this, &TdlgContoGiudiziale::okClick);

    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel(
        QStringLiteral("Il pacchetto contiene il conto giudiziale e i suoi allegati in PDF/A, il "
                       "conto in CSV e in XML e l'elenco delle impronte SHA-256 dei file."),
        this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    layout->addLayout(form);
    layout->addWidget(buttons.box);
    showTarget();
}

QString TdlgContoGiudiziale::folder() const
{
    // Trimming keeps a path typed with leading or trailing spaces from failing the existence test
    // in okClick.
    return QDir::fromNativeSeparators(edtCartella->text().trimmed());
}

std::optional<DocumentSigner::Kind> TdlgContoGiudiziale::signature() const
{
    // Row 0 and index -1 (no current item) both fall to the default and give no signature.
    switch (cmbFirma->currentIndex()) {
    case Pades:
        return DocumentSigner::Kind::Pades;
    case Cades:
        return DocumentSigner::Kind::Cades;
    default:
        return std::nullopt;
    }
}

void TdlgContoGiudiziale::btnSfogliaClick()
{
    Choosers::FileRequest request;
    request.kind = Choosers::FileRequest::Folder;
    request.caption = QStringLiteral("Cartella del conto giudiziale");
    request.proposed = folder();
    // A cancelled chooser returns an empty string, which leaves the typed folder as it was.
    const QString chosen = Choosers::chooseFile(this, request);
    if (!chosen.isEmpty())
        edtCartella->setText(QDir::toNativeSeparators(chosen));
}

void TdlgContoGiudiziale::showTarget()
{
    lblPacchetto->setText(QStringLiteral("Il pacchetto: ")
                          + FilingPackage::zipName(m_entity, m_year));
}

void TdlgContoGiudiziale::okClick()
{
    // The empty case is tested first because QDir with an empty path means the current directory,
    // which exists and would pass the second test.
    if (folder().isEmpty() || !QDir(folder()).exists()) {
        MessageBox::warning(this, QStringLiteral("Conto giudiziale"),
                            QStringLiteral("Scegliere una cartella esistente in cui salvare il "
                                           "pacchetto."));
        edtCartella->setFocus();
        return;
    }
    accept();
}
