#pragma once

#include <QDialog>

class DataSet;
class MoneyEdit;
class QButtonGroup;
class QGroupBox;
class QLineEdit;

// "Dettaglio buono": one item of a voucher, edited on the item table's current record, which the
// caller has put in insert or edit state and posts on the OK result. The item's amounts are
// computed here from its quantity, price and VAT treatment.
class Tdlgdettaglio : public QDialog
{
    Q_OBJECT
public:
    explicit Tdlgdettaglio(DataSet &items, QWidget *parent = nullptr);

    // Fills the fields from the current record and runs the dialog.
    int execOnRecord();
    void btnSalvaClick();

private:
    QString datiIva() const;
    QString soggetto() const;
    // Out of scope and exempt items carry no VAT: the percentage and the document choice only
    // make sense for a taxable item.
    void applyTreatment();

    DataSet &m_items;
    QLineEdit *edtProdotto;
    MoneyEdit *edtImp_Un;
    QLineEdit *edtQuantita;
    MoneyEdit *edtIVA;
    QGroupBox *rgDati_Iva;
    QGroupBox *rgSoggetto;
    QButtonGroup *m_datiIva;
    QButtonGroup *m_soggetto;
};
