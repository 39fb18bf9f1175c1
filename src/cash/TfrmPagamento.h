#pragma once

#include "cash/InvoiceImport.h"
#include "data/Ledger.h"

#include <QDialog>
#include <optional>

class DateEdit;
class MoneyEdit;
class QCheckBox;
class QLineEdit;
class QRadioButton;
class TDm;

// "SERVIZIO ECONOMATO": the payment state of the current voucher, which the caller hands to the
// ledger on the OK result. Taking a payment back is refused while the voucher's statement is
// registered; the window stays open with the reason.
class TfrmPagamento : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmPagamento(TDm &dm, QWidget *parent = nullptr);

    // Fills the window from the voucher, then runs it.
    int exec() override;
    void btnsalvaClick();

    // The payment as the user confirmed it.
    const Ledger::Payment &payment() const { return m_payment; }
    // The supplier's electronic invoice read and accepted in this showing of the window, for the
    // caller to store with the voucher when the window is confirmed.
    const std::optional<InvoiceImport::Reading> &acceptedInvoice() const { return m_invoice; }

private:
    void FormShow();

    TDm &m_dm;
    Ledger::Payment m_payment;
    std::optional<InvoiceImport::Reading> m_invoice;
    QRadioButton *rbNonPagato; // the first item, whose text follows the invoice
    QRadioButton *rbPagato;
    QCheckBox *chkNonEseguita;
    QLineEdit *edtNumero;
    QLineEdit *edtCapitolo;
    QLineEdit *edtDitta;
    QLineEdit *edtFattura;
    MoneyEdit *edtImporto;
    MoneyEdit *edtRicevuta;
    DateEdit *edtData;
};
