/*
 * Builds the supplier list window: a drawn title, a toolbar and a grid over the data set
 * dm.ttDitte, sorted by RagSoc. The toolbar runs the shared detail and search dialogs, both passed
 * in by reference. An accepted detail hands its supplier to Ledger inside LedgerAct::run. Printing
 * fills two report variables, loads the supplier template and shows the report while the data
 * set's display is suspended. The dialogs, the variables and dm are not owned here, so each must
 * outlive the window.
 */
#include "suppliers/TfrmDitte.h"

#include "data/DataSet.h"
#include "data/Ledger.h"
#include "data/TDm.h"
#include "reports/ReportVariables.h"
#include "reports/preview/ReportShow.h"
#include "suppliers/TdlgDitte.h"
#include "suppliers/Tdlgfind.h"
#include "widgets/DataGrid.h"
#include "widgets/GridExport.h"
#include "widgets/LayoutMemory.h"
#include "widgets/LedgerAct.h"
#include "widgets/MessageBox.h"
#include "widgets/WindowParts.h"

#include <QApplication>
#include <QLabel>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// entityName may be an empty function; printing checks it before calling it.
TfrmDitte::TfrmDitte(TDm &dm, TdlgDitte &detail, Tdlgfind &find, ReportVariables &variables,
                     const QString &applicationDir, std::function<QString()> entityName,
                     QWidget *parent)
    : QWidget(parent),
      m_dm(dm),
      m_suppliers(dm.ttDitte),
      m_detail(detail),
      m_find(find),
      m_variables(variables),
      m_entityName(std::move(entityName)),
      m_report(variables, applicationDir)
{
    setObjectName(QStringLiteral("frmDitte"));
    setWindowTitle(QStringLiteral("Anagrafica Fornitori"));
    m_report.setObjectName(QStringLiteral("frDitte"));
    // The supplier data set is registered under the name frdbDitte and made the report's main data
    // set.
    m_report.setMainDataSet(m_report.addDataSet(QStringLiteral("frdbDitte"), &m_suppliers));
    m_report.setPreviewZoom(ReportObject::Zoom::Default);

    // Embedded in the work area the window has no frame of its own: its title bar is drawn here.
    lblTitolo = WindowParts::titleLabel(windowTitle(), this);

    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("tbDitte"));
    bar->setIconSize(QSize(20, 20));
    // Labelled buttons: the supplier list is worked with the mouse as much as the keyboard.
    const auto add = [&](const char *name, const QString &text, const char *themeIcon,
                         QStyle::StandardPixmap icon, const QString &hint,
                         void (TfrmDitte::*handler)(), const QKeySequence &keys) {
        // The icon comes from the theme by name, with the style's standard pixmap when the theme
        // has none.
        QToolButton *button
            = WindowParts::addToolButton(bar, name, text, WindowParts::themedIcon(themeIcon, icon),
                                         hint, Qt::ToolButtonTextBesideIcon);
        // Each button calls its handler through the member pointer passed in.
        connect(button, &QToolButton::clicked, this, handler);
        // The same keys as the statement window's, so a bursar's hands need learn them once.
        WindowParts::giveShortcut(button, keys);
    };
    add("btnNuovo", QStringLiteral("Nuovo"), "document-new", QStyle::SP_FileIcon,
        QStringLiteral("Nuovo fornitore"), &TfrmDitte::btnNuovoClick, QKeySequence::New);
    add("btnModifica", QStringLiteral("Modifica"), "document-properties",
        QStyle::SP_FileDialogDetailedView, QStringLiteral("Modifica fornitore selezionato"),
        &TfrmDitte::btnModificaClick, QKeySequence::Open);
    // Ctrl+Delete has no standard key sequence, so it is given explicitly.
    add("btnElimina", QStringLiteral("Elimina"), "edit-delete", QStyle::SP_TrashIcon,
        QStringLiteral("Elimina fornitore selezionato"), &TfrmDitte::btnEliminaClick,
        QKeySequence(Qt::CTRL | Qt::Key_Delete));
    bar->addSeparator();
    add("btnCerca", QStringLiteral("Cerca..."), "edit-find", QStyle::SP_FileDialogContentsView,
        QStringLiteral("Cerca un fornitore per ragione sociale"), &TfrmDitte::btnCercaClick,
        QKeySequence::Find);
    // The print button has the same fallback pixmap as Modifica.
    add("btnStampa", QStringLiteral("Stampa"), "document-print", QStyle::SP_FileDialogDetailedView,
        QStringLiteral("Stampa l'elenco dei fornitori"), &TfrmDitte::btnStampaClick,
        QKeySequence::Print);

    grdDitte = new DataGrid(&m_suppliers, this);
    grdDitte->setObjectName(QStringLiteral("grdDitte"));
    // The first band holds PIva and RagSoc; Località holds the four address columns after it.
    grdDitte->addBand(QStringLiteral("Dati identificativi"), true);
    grdDitte->addColumn(QStringLiteral("PIva"), QStringLiteral("Partita Iva/Cod. Fis."));
    // The index is kept so the grid can be sorted by this column below.
    const int ragSoc = grdDitte->addColumn(
        QStringLiteral("RagSoc"), QStringLiteral("Ragione Sociale"), ColumnFormat::Auto, 260);
    grdDitte->addBand(QStringLiteral("Località"));
    grdDitte->addColumn(QStringLiteral("Citta"), QStringLiteral("Comune"), ColumnFormat::Auto, 160);
    grdDitte->addColumn(QStringLiteral("Prov"), QStringLiteral("Prov."));
    grdDitte->addColumn(QStringLiteral("Indirizzo"), QStringLiteral("Indirizzo"),
                        ColumnFormat::Auto, 220);
    grdDitte->addColumn(QStringLiteral("Cap"), QStringLiteral("C.A.P."));
    grdDitte->sortByColumn(ragSoc, Qt::AscendingOrder);
    LayoutMemory::keepGrid(grdDitte);
    GridExport::addToolButton(bar, grdDitte, QStringLiteral("Fornitori"));
    // Activating a row does the same as Modifica, including its check for an empty list.
    connect(grdDitte, &DataGrid::rowActivated, this, [this] { btnModificaClick(); });
    setFocusProxy(grdDitte); // opened from the index, the arrows go to the list at once

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(lblTitolo);
    layout->addWidget(bar);
    // The stretch factor of 1 gives the grid all the height the title and toolbar leave.
    layout->addWidget(grdDitte, 1);
}

TfrmDitte::~TfrmDitte() = default;

void TfrmDitte::btnNuovoClick()
{
    // The supplier reaches the ledger only when the dialog ends with Accepted; a cancel changes
    // nothing.
    if (m_detail.execOnNew() == QDialog::Accepted)
        LedgerAct::run(this, [this] { Ledger(m_dm).addSupplier(m_detail.supplier()); });
}

void TfrmDitte::btnModificaClick()
{
    // An empty list has no current record to copy, so nothing opens.
    if (m_suppliers.isEmpty())
        return;
    // The edited copy goes back through Ledger, not into the data set directly.
    if (m_detail.execOnCurrent() == QDialog::Accepted)
        LedgerAct::run(this, [this] { Ledger(m_dm).changeSupplier(m_detail.supplier()); });
}

void TfrmDitte::btnEliminaClick()
{
    // Even after a Yes, only the message below is shown; no path here removes a record.
    if (m_suppliers.isEmpty())
        return;
    if (MessageBox::question(this, QStringLiteral("Elimina"),
                             QStringLiteral("Eliminare la Ditta selezionata?"), QMessageBox::No)
        != QMessageBox::Yes)
        return;
    // Never deleted: the vouchers of every year keep pointing at their supplier.
    MessageBox::message(
        this, QStringLiteral("La Ditta selezionata è in uso pertanto\nnon può essere eliminata."));
}

void TfrmDitte::btnCercaClick()
{
    // The result is not used: findIn moves the data set's current record itself, or shows its own
    // message.
    m_find.findIn(m_suppliers);
}

void TfrmDitte::btnStampaClick()
{
    // Cleared first, so that nothing left from the previous print mixes with the template loaded
    // below.
    m_report.clear();
    // With no entity function the name is printed empty.
    m_variables.setText(QStringLiteral("CDENOM"), m_entityName ? m_entityName() : QString());
    // NUMDIT is the record count at print time: 42 suppliers give 42.
    m_variables.setInteger(QStringLiteral("NUMDIT"), m_suppliers.recordCount());
    m_report.loadTemplate(QStringLiteral("fornitori.frf"));
    // The list is read while it is printed: the grid is not redrawn row by row meanwhile.
    SuspendedDisplay suspended(m_suppliers);
    ReportShow::show(m_report, this);
}
