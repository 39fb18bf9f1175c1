#pragma once

#include "cash/InvoiceImport.h"

#include <QDialog>
#include <optional>

class DateEdit;
class MoneyEdit;
class QCheckBox;
class QLineEdit;
class QRadioButton;
class TDm;

// "SERVIZIO ECONOMATO": the payment state of the current voucher, which the caller has put into
// edit state and stores on the OK result. Taking a payment back is refused while the voucher's
// statement is registered; a payment made then is marked as made after approval.
class TfrmPagamento : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmPagamento(TDm &dm, QWidget *parent = nullptr);

    // Fills the window from the voucher, then runs it.
    int exec() override;
    void btnsalvaClick();

    QString FlagAtShow; // the voucher's flag when the window was shown
    // The supplier's electronic invoice read and accepted in this showing of the window, for the
    // caller to store with the voucher when the window is confirmed.
    const std::optional<InvoiceImport::Reading> &acceptedInvoice() const { return m_invoice; }

private:
    void FormShow();

    TDm &m_dm;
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
