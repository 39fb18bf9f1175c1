#pragma once

#include "data/LedgerRecords.h"
#include "data/RecordBuffer.h"

#include <QDialog>

class DateEdit;
class MoneyEdit;
class QLineEdit;
class Table;
class WholeNumberEdit;

// "Dettaglio Esercizio Finanziario": a year's data, typed over a copy of its record. The dialog
// checks what is typed and writes it into the copy; storing it is the caller's, who hands year()
// to the ledger after the OK result.
class TdlgEsercizio : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgEsercizio(Table &years, QWidget *parent = nullptr);

    // Runs the dialog on a copy of the year table's current record.
    int exec() override;
    // Runs the dialog on `year`, a year not stored yet.
    int execOn(const FiscalYear &year);
    // The year as the user left it.
    FiscalYear year() const { return FiscalYear(m_record.current()); }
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
    RecordBuffer m_record;
    WholeNumberEdit *dAnno;
    QLineEdit *dOggetto;
    WholeNumberEdit *dNumMandato;
    DateEdit *dDataMandato;
    MoneyEdit *dImporto;
    MoneyEdit *dLimite;
};
