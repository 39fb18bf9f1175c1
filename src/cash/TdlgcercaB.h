#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class WholeNumberEdit;

// "Cerca": what the voucher searches ask for. Each search shows only its own fields: the
// voucher's number, or the invoice number with the supplier's name.
class TdlgcercaB : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgcercaB(QWidget *parent = nullptr);

    // The number alone, set to 0.
    void askNumber();
    // The invoice and the supplier, both emptied.
    void askInvoice();

    QString numberText() const;
    qint64 number() const;
    QString invoice() const;
    QString supplier() const;

private:
    QLabel *lblNumero;
    QLabel *lblFattura;
    QLabel *lblRagSoc;
    WholeNumberEdit *edtNumero;
    QLineEdit *edtFattura;
    QLineEdit *edtRagSoc;
};
