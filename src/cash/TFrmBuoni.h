#pragma once

#include "cash/InvoiceImport.h"
#include "data/Attachments.h"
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

// The order voucher editor, shown modally on the voucher table's current record, which the
// caller has put in edit state inside a transaction: the caller posts and commits on the OK
// result, cancels and rolls back otherwise. The items are posted as they are confirmed; they
// belong to the same transaction and vanish with it.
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
    qint64 MovedVoucherId = 0;
    // Where the documents of a new voucher wait until it is stored; set by the caller.
    Attachments::Voucher NewDocuments;
    // The supplier's electronic invoice read and accepted in the editor, for the caller to store
    // with the voucher when it is saved.
    std::optional<InvoiceImport::Reading> AcceptedInvoice;

    int exec() override;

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
