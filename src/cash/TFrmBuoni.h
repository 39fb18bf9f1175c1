#pragma once

#include "cash/InvoiceImport.h"
#include "data/Attachments.h"
#include "data/RecordBuffer.h"
#include "widgets/FieldBinding.h"

#include <QDialog>
#include <optional>

class DataGrid;
class DateEdit;
class MoneyEdit;
class QComboBox;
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

    // Shows the editor on copies of `voucher` and its `items`.
    int editVoucher(const Voucher &voucher, const QList<VoucherItem> &items);
    // The voucher and its items as the user left them.
    Voucher voucher() const;
    QList<VoucherItem> items() const;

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
};
