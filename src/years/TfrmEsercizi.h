#pragma once

#include <QDialog>

class DataGrid;
class Table;

// "Esercizi Finanziari": the years in the archive. The grid is bound to the year table itself,
// so the row the user picks is the current year; the list only chooses, it never edits.
class TfrmEsercizi : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmEsercizi(Table &years, QWidget *parent = nullptr);

    void btnApriClick();
    DataGrid *grid() const { return m_grid; }

private:
    Table &m_years;
    DataGrid *m_grid;
};
