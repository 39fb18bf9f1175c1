#pragma once

#include <QDialog>

class MoneyEdit;
class QLineEdit;
class TDm;

// "Elimina Buono": the reason for annulling the current voucher, typed into the new record of
// the history of annulled vouchers, which the caller has appended and stores on the OK result.
class Tdlgstorno : public QDialog
{
    Q_OBJECT
public:
    explicit Tdlgstorno(TDm &dm, QWidget *parent = nullptr);

    int exec() override;
    void btnEliminaClick();

private:
    TDm &m_dm;
    QLineEdit *edtNumero;
    MoneyEdit *edtImporto;
    QLineEdit *edtMotivazione;
};
