#pragma once

#include <QDialog>

class MoneyEdit;
class QLineEdit;
class TDm;

// "Elimina Buono": the reason for annulling the current voucher, which the caller hands to the
// ledger on the OK result.
class Tdlgstorno : public QDialog
{
    Q_OBJECT
public:
    explicit Tdlgstorno(TDm &dm, QWidget *parent = nullptr);

    int exec() override;
    // The reason typed, once the dialog is confirmed.
    QString reason() const { return m_reason; }
    void btnEliminaClick();

private:
    TDm &m_dm;
    QString m_reason;
    QLineEdit *edtNumero;
    MoneyEdit *edtImporto;
    QLineEdit *edtMotivazione;
};
