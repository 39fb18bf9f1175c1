/*
 * Builds the year list over the years table itself, in two column bands, sorted by year, with
 * buttons to open, cancel and export. Opening comes either from the "&Apri" button or from a row
 * activated in the grid. Both paths go through btnApriClick, which accepts only when there is a
 * current year to hand back. The caller then finds the choice as the table's current record.
 */
#include "years/TfrmEsercizi.h"

#include "data/Table.h"
#include "widgets/DataGrid.h"
#include "widgets/DialogHelpers.h"
#include "widgets/GridExport.h"
#include "widgets/LayoutMemory.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

TfrmEsercizi::TfrmEsercizi(Table &years, QWidget *parent) : QDialog(parent), m_years(years)
{
    setObjectName(QStringLiteral("frmEsercizi"));
    setWindowTitle(QStringLiteral("Esercizi Finanziari"));
    resize(900, 360);

    m_grid = new DataGrid(&years, this);
    m_grid->setObjectName(QStringLiteral("grdEsercizi"));
    m_grid->addBand(QStringLiteral("Dati identificativi"));
    // The year column's index is kept only to sort on it below.
    const int anno = m_grid->addColumn(QStringLiteral("ANNO"), QStringLiteral("Anno"));
    m_grid->addColumn(QStringLiteral("NUM_MANDATO"), QStringLiteral("Num. Mandato"));
    m_grid->addColumn(QStringLiteral("DATA_MANDATO"), QStringLiteral("Data Mandato"));
    m_grid->addBand(QStringLiteral("Altri dati"));
    m_grid->addColumn(QStringLiteral("OGGETTO"), QStringLiteral("Oggetto"), ColumnFormat::Auto,
                      220);
    m_grid->addColumn(QStringLiteral("ANTICIPAZIONE"), QStringLiteral("Importo"),
                      ColumnFormat::Money);
    m_grid->addColumn(QStringLiteral("LIMITE_MAX_SP"),
                      QStringLiteral("Limite Max per singola spesa"), ColumnFormat::Money);
    // The list starts in ascending year order, whatever order the table holds the years in.
    m_grid->sortByColumn(anno, Qt::AscendingOrder);
    LayoutMemory::keepGrid(m_grid);

    // The open button's click is routed to btnApriClick rather than straight to accept(), so the
    // checks there also guard the button.
    const DialogButtons buttons = addDialogButtons(this, QStringLiteral("&Apri"), "btnApri",
                                                   QStringLiteral("&Annulla"), "btnAnnulla");
    connect(buttons.ok, &QPushButton::clicked, this, &TfrmEsercizi::btnApriClick);
    // The export button goes into the box with ActionRole, so it sits apart from the open and
    // cancel buttons and closes nothing.
    buttons.box->addButton(
        GridExport::addPushButton(this, m_grid, QStringLiteral("Esercizi finanziari")),
        QDialogButtonBox::ActionRole);
    // A double click on a year opens it, as "&Apri" does.
    connect(m_grid, &DataGrid::rowActivated, this, &TfrmEsercizi::btnApriClick);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    layout->addWidget(buttons.box);
}

// Accepts only when the table is active, has rows and the grid has a current row. On an inactive
// table, an empty table or no selection (row -1) it does nothing, and the dialog stays open.
void TfrmEsercizi::btnApriClick()
{
    // With an empty list there is nothing to open: the list stays.
    if (m_years.isActive() && !m_years.isEmpty() && m_grid->currentRow() >= 0)
        accept();
}
