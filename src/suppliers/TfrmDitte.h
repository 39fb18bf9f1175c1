#pragma once

#include "reports/ReportObject.h"

#include <QWidget>
#include <functional>

class DataGrid;
class DataSet;
class QLabel;
class QToolButton;
class ReportVariables;
class TDm;
class TdlgDitte;
class Tdlgfind;

// "Anagrafica Fornitori": the list of the suppliers in the main window's work area, with the
// commands to add, change, find and print them; new and changed suppliers are stored by the
// ledger of the data module whose supplier table the list shows. Suppliers are never deleted:
// vouchers of past years name them, and the printed vouchers must keep naming the same firm.
class TfrmDitte : public QWidget
{
    Q_OBJECT
public:
    // `entityName` is read at each printing, so a name changed in "Dati Ente" prints at once.
    TfrmDitte(TDm &dm, TdlgDitte &detail, Tdlgfind &find, ReportVariables &variables,
              const QString &applicationDir, std::function<QString()> entityName,
              QWidget *parent = nullptr);
    ~TfrmDitte() override;

    void btnNuovoClick();
    void btnModificaClick();
    void btnEliminaClick();
    void btnCercaClick();
    void btnStampaClick();

    DataGrid *grid() const { return grdDitte; }
    // The list's own report object, walking frdbDitte over the supplier table.
    ReportObject &report() { return m_report; }

private:
    TDm &m_dm;
    DataSet &m_suppliers;
    TdlgDitte &m_detail;
    Tdlgfind &m_find;
    ReportVariables &m_variables;
    std::function<QString()> m_entityName;
    ReportObject m_report;
    QLabel *lblTitolo;
    DataGrid *grdDitte;
};
