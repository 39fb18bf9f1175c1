#pragma once

#include "data/LedgerRecords.h"
#include "data/RecordBuffer.h"

#include <QDialog>

class DateEdit;
class QLineEdit;
class Table;

// "ESTREMI DEL PROVVEDIMENTO DI DISCARICO": the number and date of the act that discharges the
// bursar, typed over a copy of the statement table's current record. Nothing is stored here:
// on the OK result the caller hands statement() to the ledger's act.
class TdlgDiscarico : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgDiscarico(Table &statements, QWidget *parent = nullptr);

    // Copies the current statement, fills the editors from it, then runs the dialog.
    int exec() override;
    void OKBtnClick();
    // The statement with the act as the user left it.
    CashStatement statement() const { return CashStatement(m_record.current()); }

    // The lines naming what is missing, each ending with ";" and a line break.
    static QString missingData(const QString &number, bool hasDate);

private:
    Table &m_statements;
    RecordBuffer m_record;
    QLineEdit *edtDeterminazione;
    DateEdit *edtData;
};
