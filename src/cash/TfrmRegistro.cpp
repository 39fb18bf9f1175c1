/*
 * Register window that lists the statements of ttRendiconto in a grid. Double-clicking a row opens
 * the shared TdlgDiscarico dialog, but only for a registered statement. On acceptance the dialog's
 * statement goes to Ledger::changeDischargeAct through LedgerAct::run. Printing is delegated to
 * callbacks the owner supplies, either in the constructor or later through setPrint and
 * setPrintByChapter. Each print button is enabled only while its callback is set.
 */
#include "cash/TfrmRegistro.h"

#include "cash/TdlgDiscarico.h"
#include "data/Codes.h"
#include "data/Ledger.h"
#include "data/TDm.h"
#include "widgets/DataGrid.h"
#include "widgets/GridExport.h"
#include "widgets/HelpRequest.h"
#include "widgets/LayoutMemory.h"
#include "widgets/LedgerAct.h"
#include "widgets/MessageBox.h"
#include "widgets/WindowParts.h"

#include <QLabel>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

TfrmRegistro::TfrmRegistro(TDm &dm, TdlgDiscarico &discarico, std::function<void()> print,
                           QWidget *parent)
    : QWidget(parent),
      m_dm(dm),
      m_statements(dm.ttRendiconto),
      m_discarico(discarico),
      m_print(std::move(print))
{
    setObjectName(QStringLiteral("frmRegistro"));
    setWindowTitle(QStringLiteral("REGISTRO"));
    QLabel *title = WindowParts::titleLabel(QStringLiteral("REGISTRO"), this);

    // The grid reads the m_statements reference, which is dm.ttRendiconto, so it shows whatever
    // that table holds.
    grdRegistro = new DataGrid(&m_statements, this);
    grdRegistro->setObjectName(QStringLiteral("grdRegistro"));
    setFocusProxy(
        grdRegistro); // the arrows move along the statements as soon as the register opens
    // Each band heads the columns added after it, until the next band.
    grdRegistro->addBand(QStringLiteral("Dati del Rendiconto"));
    grdRegistro->addColumn(QStringLiteral("N_Rendiconto"), QStringLiteral("N. "));
    grdRegistro->addColumn(QStringLiteral("Impegni"), QStringLiteral("Totale spese rendicontate"),
                           ColumnFormat::Money);
    grdRegistro->addColumn(QStringLiteral("Registrato"), QStringLiteral("Reg."),
                           ColumnFormat::CheckBox);
    grdRegistro->addBand(QStringLiteral("Estremi provvedimento di Discarico"));
    grdRegistro->addColumn(QStringLiteral("N_Determinazione"), QStringLiteral("Determinazione N."));
    grdRegistro->addColumn(QStringLiteral("Data_Determ"), QStringLiteral("Del"));
    connect(grdRegistro, &DataGrid::rowActivated, this, &TfrmRegistro::grdRegistroDblClick);
    LayoutMemory::keepGrid(grdRegistro);

    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("tbRegistro"));
    bar->setIconSize(QSize(20, 20));
    btnStampa
        = WindowParts::addToolButton(bar, "btnStampa", QStringLiteral("Stampa"), "document-print",
                                     QStyle::SP_FileDialogDetailedView, QString());
    btnStampaCapitoli = WindowParts::addToolButton(
        bar, "btnStampaCapitoli", QStringLiteral("Stampa per capitolo e impegno"), "document-print",
        QStyle::SP_FileDialogDetailedView,
        QStringLiteral("Stampa il registro con i buoni raggruppati per capitolo e impegno"));
    GridExport::addToolButton(bar, grdRegistro, QStringLiteral("Registro dei rendiconti"));
    btnGuida = WindowParts::addToolButton(bar, "btnGuida", QStringLiteral("Guida"), "help-contents",
                                          QStyle::SP_DialogHelpButton, QString());
    WindowParts::giveShortcut(btnStampa, QKeySequence::Print);
    WindowParts::giveShortcut(btnGuida, QKeySequence(Qt::Key_F1));
    WindowParts::giveShortcut(btnStampaCapitoli, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    // Enabled only when the constructor received a callback; setPrint can change this later.
    btnStampa->setEnabled(bool(m_print));
    // Stays disabled until setPrintByChapter supplies a callback.
    btnStampaCapitoli->setEnabled(false);
    connect(btnStampa, &QToolButton::clicked, this, &TfrmRegistro::btnStampaClick);
    connect(btnStampaCapitoli, &QToolButton::clicked, this, &TfrmRegistro::btnStampaCapitoliClick);
    connect(btnGuida, &QToolButton::clicked, this, &TfrmRegistro::btnGuidaClick);

    auto *status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar1"));
    status->setSizeGripEnabled(false);
    auto *hint = new QLabel(QStringLiteral("Per inserire i dati relativi al Provvedimento di "
                                           "discarico fare doppio clic sul rendiconto interessato"),
                            status);
    hint->setObjectName(QStringLiteral("lblStato"));
    status->addWidget(hint);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(title);
    layout->addWidget(bar);
    layout->addWidget(grdRegistro, 1);
    layout->addWidget(status);
}

TfrmRegistro::~TfrmRegistro() = default;

void TfrmRegistro::grdRegistroDblClick()
{
    // A closed or empty table has no current statement to act on.
    if (!m_statements.isActive() || m_statements.isEmpty())
        return;
    // Discharge details can only be entered for a statement already registered; otherwise the user
    // is told and nothing opens.
    if (!Codes::statementRegistered(m_statements)) {
        MessageBox::message(this,
                            QStringLiteral("Impossibile eseguire questa operazione su un "
                                           "rendiconto non registrato"));
        return;
    }
    // The ledger is changed only when the dialog is accepted, and the call runs inside
    // LedgerAct::run.
    if (m_discarico.exec() == QDialog::Accepted)
        LedgerAct::run(this, [&] { Ledger(m_dm).changeDischargeAct(m_discarico.statement()); });
}

void TfrmRegistro::setPrint(std::function<void()> print)
{
    // Passing an empty function disables the button again.
    m_print = std::move(print);
    btnStampa->setEnabled(bool(m_print));
}

void TfrmRegistro::btnStampaClick()
{
    // The check also covers the shortcut, which can reach this slot whatever the button's state.
    if (m_print)
        m_print();
}

void TfrmRegistro::setPrintByChapter(std::function<void()> print)
{
    // Like setPrint, the button's state follows whether a callback is set.
    m_printByChapter = std::move(print);
    btnStampaCapitoli->setEnabled(bool(m_printByChapter));
}

void TfrmRegistro::btnStampaCapitoliClick()
{
    // Calls the chapter print only when a callback has been given.
    if (m_printByChapter)
        m_printByChapter();
}

void TfrmRegistro::btnGuidaClick()
{
    HelpRequest::show(this, 10);
}
