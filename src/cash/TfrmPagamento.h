#pragma once

#include "cash/InvoiceImport.h"
#include "data/Ledger.h"

#include <QDialog>
#include <optional>

class DateEdit;
class MoneyEdit;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QRadioButton;
class TDm;

// "SERVIZIO ECONOMATO": the payment state of the current voucher, which the caller hands to the
// ledger on the OK result. Taking a payment back is refused while the voucher's statement is
// registered, and so is cash of the office's threshold or more; the window stays open with the
// reason. Cash that with the supplier's other payments of the day reaches the threshold is asked
// about.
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
    void meansChanged();
    // The split payment's figures, from the voucher or from the invoice read in the window.
    void showSplitPayment(bool split, double retainedVat);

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
    QFormLayout *m_details;
    MoneyEdit *edtAlFornitore;
    MoneyEdit *edtIvaTrattenuta;
    QComboBox *cbMezzo;
    QLabel *lblAvviso;
    QLineEdit *edtAvvisoPagoPA;
    MoneyEdit *edtRicevuta;
    DateEdit *edtData;
};
