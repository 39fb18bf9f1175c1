#pragma once

#include <QDialog>

class DateEdit;
class MoneyEdit;
class QLineEdit;
class Table;
class WholeNumberEdit;

// "Dettaglio Esercizio Finanziario": the current record of the year table, which the caller
// has put into edit or append state. The dialog checks and writes the record's fields; storing
// the record is the caller's, after the OK result.
class TdlgEsercizio : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgEsercizio(Table &years, QWidget *parent = nullptr);

    // Fills the editors from the record, then runs the dialog.
    int exec() override;
    // Esc and the close box cancel as "&Annulla" does.
    void reject() override;

    void OKBtnClick();
    void CancelBtnClick();

    // The warnings of a year's values, in the order the dialog lists them.
    static QStringList warnings(qint64 anno, qint64 numMandato, bool hasDataMandato,
                                double anticipazione, double limite);

private:
    void load();
    void store();

    Table &m_years;
    WholeNumberEdit *dAnno;
    QLineEdit *dOggetto;
    WholeNumberEdit *dNumMandato;
    DateEdit *dDataMandato;
    MoneyEdit *dImporto;
    MoneyEdit *dLimite;
};
