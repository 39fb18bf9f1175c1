#pragma once

#include <QDialog>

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

private:
    void FormShow();

    TDm &m_dm;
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
