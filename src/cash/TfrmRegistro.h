#pragma once

#include <QWidget>
#include <functional>

class DataGrid;
class QToolButton;
class TDm;
class Table;
class TdlgDiscarico;

// "REGISTRO": the statements of the open fiscal year with their totals and discharge acts. The
// discharge act of a registered statement is entered or corrected here, by the ledger of the
// data module whose statement table the window shows.
class TfrmRegistro : public QWidget
{
    Q_OBJECT
public:
    // `print` runs the register's printout; without it "Stampa" stays disabled.
    TfrmRegistro(TDm &dm, TdlgDiscarico &discarico, std::function<void()> print,
                 QWidget *parent = nullptr);
    ~TfrmRegistro() override;

    // A double click on a statement's row.
    void grdRegistroDblClick();
    void btnStampaClick();
    // The register grouped by chapter and commitment.
    void btnStampaCapitoliClick();
    void btnGuidaClick();

    DataGrid *grid() const { return grdRegistro; }
    // The register's printout, plugged in once the window exists; "Stampa" follows it.
    void setPrint(std::function<void()> print);
    // The printout grouped by chapter and commitment; "Per capitolo e impegno" follows it.
    void setPrintByChapter(std::function<void()> print);

private:
    TDm &m_dm;
    Table &m_statements;
    TdlgDiscarico &m_discarico;
    std::function<void()> m_print;
    std::function<void()> m_printByChapter;
    DataGrid *grdRegistro;
    QToolButton *btnStampa;
    QToolButton *btnStampaCapitoli;
    QToolButton *btnGuida;
};
