#pragma once

#include <QDialog>

class DateEdit;
class Table;
class WholeNumberEdit;

// A receipt order of the year's end: its number and its date, in two fields of the current
// record of the year table, which the caller has put into edit state and stores on the OK
// result. Any number, zero or nothing is accepted, so a restitution can also be cleared.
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

    RestitutionDialog(Table &years, const char *numberField, const char *dateField,
                      const Texts &texts, QWidget *parent = nullptr);

    // Fills the editors with what the record holds, then runs the dialog.
    int exec() override;
    void btnSalvaClick();

private:
    Table &m_years;
    QString m_numberField;
    QString m_dateField;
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
