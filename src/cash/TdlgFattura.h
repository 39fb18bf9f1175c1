#pragma once

#include <QDialog>

class QLineEdit;
class Table;

// "Inserisci": the invoice or till-receipt number of the current voucher, which the caller has
// put into edit state and stores on the OK result.
class TdlgFattura : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgFattura(Table &vouchers, QWidget *parent = nullptr);

    int exec() override;
    void OKBtnClick();

private:
    Table &m_vouchers;
    QLineEdit *edtFattura;
};
