#pragma once

#include "data/LedgerRecords.h"
#include "data/RecordBuffer.h"

#include <QDialog>

class DateEdit;
class Table;
class WholeNumberEdit;

// A receipt order of the year's end: its number and its date, typed over a copy of the year
// table's current record. Any number, zero or nothing is accepted, so a restitution can also be
// cleared. Storing it is the caller's, who hands year() to the ledger after the OK result.
class RestitutionDialog : public QDialog
{
    Q_OBJECT
public:
    struct Texts
    {
        QString caption;
        QString numberLabel;
        QString dateLabel;
        QString save;
        QString cancel;
    };

    RestitutionDialog(Table &years, Restitution which, const Texts &texts,
                      QWidget *parent = nullptr);

    // Copies the current year, fills the editors with what it holds, then runs the dialog.
    int exec() override;
    void btnSalvaClick();

    Restitution restitution() const { return m_which; }
    // The year with the receipt order as the user left it.
    FiscalYear year() const { return FiscalYear(m_record.current()); }

private:
    Table &m_years;
    Restitution m_which;
    RecordBuffer m_record;
    WholeNumberEdit *dNumero;
    DateEdit *dData;
};

// "Restituzione Anticipazione": storing a number or a date closes the year.
class TdlgRestituz : public RestitutionDialog
{
    Q_OBJECT
public:
    explicit TdlgRestituz(Table &years, QWidget *parent = nullptr);
};

// "Restituzione somme impegnate e non utilizzate": never changes whether the year is open.
class TDlginutilizzate : public RestitutionDialog
{
    Q_OBJECT
public:
    explicit TDlginutilizzate(Table &years, QWidget *parent = nullptr);
};
