#pragma once

#include <QDialog>

class DateEdit;
class QLineEdit;
class Table;

// "ESTREMI DEL PROVVEDIMENTO DI DISCARICO": the number and date of the act that discharges the
// bursar, on the current record of the statement table, which the caller has put into edit
// state and stores on the OK result.
class TdlgDiscarico : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgDiscarico(Table &statements, QWidget *parent = nullptr);

    // Fills the editors from the record, then runs the dialog.
    int exec() override;
    void OKBtnClick();

    // The lines naming what is missing, each ending with ";" and a line break.
    static QString missingData(const QString &number, bool hasDate);

private:
    Table &m_statements;
    QLineEdit *edtDeterminazione;
    DateEdit *edtData;
};
