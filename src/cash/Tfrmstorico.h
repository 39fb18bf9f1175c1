#pragma once

#include <QDialog>

class DataGrid;
class Table;

// "STORICO": the annulled vouchers of the open fiscal year, with their amounts and reasons.
class Tfrmstorico : public QDialog
{
    Q_OBJECT
public:
    explicit Tfrmstorico(Table &history, QWidget *parent = nullptr);

private:
    DataGrid *grdStorico;
};
