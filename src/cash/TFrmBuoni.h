#pragma once

#include "cash/InvoiceImport.h"
#include "data/Attachments.h"
#include "data/Budget.h"
#include "data/RecordBuffer.h"
#include "widgets/FieldBinding.h"

#include <QDialog>
#include <optional>

class DataGrid;
class DateEdit;
class MoneyEdit;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TdlgAllegati;
class TDm;
class TdlgDitte;
class Tdlgdettaglio;
class WholeNumberEdit;

// The order voucher editor. It edits a copy of the voucher and of its items in memory; the
// caller hands the edited copies to the ledger on the OK result, and "Annulla" simply drops them:
// nothing reaches the tables while the editor is open.
class TFrmBuoni : public QDialog
{
    Q_OBJECT
public:
    // suppliers may be null: the "&Nuovo..." button is then disabled.
    TFrmBuoni(TDm &dm, TdlgDitte *suppliers, QWidget *parent = nullptr);

    // The voucher's Totale1 when the editor was opened; 0 for a new voucher.
    double PrevTotale1 = 0.0;
    bool IsNewVoucher = false;
    // The user agreed to close the statement and carry the voucher into a new one.
    bool NewStatementRequested = false;
    // Where the documents of a new voucher wait until it is stored; set by the caller.
    Attachments::Voucher NewDocuments;
    // The supplier's electronic invoice read and accepted in the editor, for the caller to store
    // with the voucher when it is saved.
    std::optional<InvoiceImport::Reading> AcceptedInvoice;

    // Shows the editor on copies of `voucher` and its `items`, with the voucher's stored extras
    // (a new voucher's proposed ones).
    int editVoucher(const Voucher &voucher, const QList<VoucherItem> &items);
    // The voucher, its items and its extras (coding, CIG, kind of expense) as the user left them.
    Voucher voucher() const;
    QList<VoucherItem> items() const;
    Budget::VoucherExtras extras() const;

    void btnsalvaClick();
    void RecalcVoucherTotals();
    void btnAggiungiClick();
    void btnModificaClick();
    void btnEliminaClick();
    void btnNuovaDittaClick();
    void btnAllegatiClick();
    void btnFatturaElettronicaClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QGroupBox *codingGroup();
    // The register's chapters, the open year's commitments and the catalogue, read afresh at
    // each showing, and the voucher's extras shown in the group.
    void loadCoding(qint64 voucherId);
    void fillCommitments();
    void showCoding();
    void showCommitmentLeft();
    void chapterPicked(int index);
    void chapterTyped();
    void commitmentPicked(int index);
    void commitmentTyped();
    void takeChapter(const Budget::Chapter *chapter);
    // The checks of the office's rules on the coding, and the commitment's question; false
    // when the voucher is not to be stored as it stands.
    bool codingAccepted();
    Attachments::Voucher documentsPlace() const;
    void loadRecord();
    void storeRecord();
    void loadSuppliers();
    void showTotals();
    // Shows the item dialog on the item in insert or edit state; posts it on OK.
    void editItem(bool inserting);

    TDm &m_dm;
    RecordBuffer *m_voucher; // the copy the editors are bound to
    RecordBuffer *m_items;
    TdlgDitte *m_suppliers;
    Tdlgdettaglio *m_dettaglio;
    TdlgAllegati *m_allegati;

    QLineEdit *edtProt_B;
    DateEdit *edtData_B;
    MoneyEdit *edtDisponibilita;
    QLineEdit *edtRichiedente;
    QLineEdit *edtNProt_Ric;
    DateEdit *edtData_Ric;
    QComboBox *lkDitte;
    QPushButton *btnNuovaDitta;
    WholeNumberEdit *edtN_Buono;
    WholeNumberEdit *edtN_Impegno;
    DateEdit *edtData_Rendiconto;
    DataGrid *grdItems;
    QPushButton *btnAggiungi;
    QPushButton *btnModifica;
    QPushButton *btnElimina;
    QPushButton *btnAllegati;
    QPushButton *btnFatturaElettronica;
    MoneyEdit *edtTotale;
    MoneyEdit *edtIva_tot;
    MoneyEdit *edtTotale1;
    QLineEdit *edtTitolo;
    QLineEdit *edtFunzione;
    QLineEdit *edtServizio;
    QLineEdit *edtIntervento;
    QLineEdit *edtCapitolo;
    FieldBinding::Bindings m_bindings;

    // "Codifica armonizzata"
    Budget::VoucherExtras m_extras; // the coding picked, the rest is read from the fields
    QList<Budget::Chapter> m_chapters;
    QList<Budget::Commitment> m_commitments; // of the open year
    int m_year = 0;
    QComboBox *cbCapitolo;
    QComboBox *cbImpegno;
    QLineEdit *edtMissione;
    QLineEdit *edtProgramma;
    QLineEdit *edtTitoloArm;
    QLineEdit *edtMacroaggregato;
    QLineEdit *edtPianoConti;
    QLabel *lblResiduo;
    QCheckBox *chkDaCompletare;
    QLineEdit *edtCig;
    QCheckBox *chkEsenteCig;
    QLineEdit *edtEsenzioneCig;
    QComboBox *cbTipoSpesa;
    QCheckBox *chkDocumentata;
    QLabel *lblScissione;
};
