/*
 * Builds the window of one statement over the data module's tables: vouchers, cash situation,
 * totals and, for a registered statement, reimbursements, each on its own tab page. Its commands
 * either call the Ledger directly (invoice number, attachments, registration, reimbursement
 * mandates) or run StatementHooks handlers that other modules supply. applyStatementState combines
 * each command's rule, which depends on whether the statement is registered, with whether its
 * handler exists. RecalcAll refreshes the data module's cash totals; the cash and totals pages
 * read those cached totals only when entered. Reimbursements are edited as copies in a
 * StoringRecordBuffer and written through the ledger when the user leaves a record, switches page,
 * closes the window, or the table changes underneath.
 */
#include "cash/TfrmRendiconto.h"

#include "cash/AccountsExport.h"
#include "cash/TdlgAllegati.h"
#include "cash/TdlgDiscarico.h"
#include "cash/TdlgFattura.h"
#include "core/Money.h"
#include "data/Codes.h"
#include "data/Ledger.h"
#include "data/StoringRecordBuffer.h"
#include "data/TDm.h"
#include "widgets/CommandGuard.h"
#include "widgets/DataGrid.h"
#include "widgets/DialogHelpers.h"
#include "widgets/GridExport.h"
#include "widgets/HelpRequest.h"
#include "widgets/LayoutMemory.h"
#include "widgets/LedgerAct.h"
#include "widgets/MessageBox.h"
#include "widgets/MoneyEdit.h"
#include "widgets/StatusMessage.h"
#include "widgets/WindowParts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScopedValueRollback>
#include <QShortcut>
#include <QShowEvent>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using WindowParts::addToolButton;

namespace {
// The values follow the order of the addTab calls in the constructor; setTabVisible and
// PageControl1Change use them as tab indices, so the two orders must stay in step.
enum Page { VoucherPage, CashPage, TotalsPage, ReimbursementPage };

// Reads the registered state from the data module's current statement record; both the enabling
// rules and the Ctrl+N message depend on it.
bool isRegistered(TDm &dm)
{
    return Codes::statementRegistered(dm.ttRendiconto);
}

// Each panel starts empty; RecalcAll or PageControl1Change writes its text later.
QLabel *statusPanel(QStatusBar *bar, const char *name)
{
    auto *label = new QLabel(bar);
    label->setObjectName(QString::fromLatin1(name));
    label->setMinimumWidth(220);
    bar->addWidget(label);
    return label;
}
} // namespace

// A Ledger is built on the data module for this one call; nothing in any window is touched here.
void AggiornaPagatoRendiconto(TDm &dm)
{
    Ledger(dm).updateStatementPaid();
}

TfrmRendiconto::TfrmRendiconto(TDm &dm, TdlgDiscarico &discarico, TdlgFattura &fattura,
                               StatementHooks hooks, QWidget *parent)
    : QWidget(parent),
      m_dm(dm),
      m_discarico(discarico),
      m_fattura(fattura),
      m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("frmRendiconto"));
    setWindowTitle(QStringLiteral("RENDICONTO"));

    // statementNumber gives 0 while the statement table is inactive or empty; showCurrentStatement
    // rewrites this text when the window moves to another statement.
    lblNumero = WindowParts::titleLabel(
        QStringLiteral("RENDICONTO N: ") + QString::number(statementNumber()), this);
    lblNumero->setObjectName(QStringLiteral("lblNumero"));

    edtDisponibilita = new MoneyEdit(this);
    edtDisponibilita->setObjectName(QStringLiteral("edtDisponibilita"));
    // It shows the same Disponibile total as the status panel, and RecalcAll sets it.
    makeDisplayOnly(edtDisponibilita);
    edtDisponibilita->setMaximumWidth(160);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(8, 4, 8, 4);
    header->addStretch(1);
    header->addWidget(new QLabel(QStringLiteral("Disponibilità di cassa"), this));
    header->addWidget(edtDisponibilita);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->addTab(createVoucherPage(), QStringLiteral("Buoni e Pagamenti"));
    PageControl1->addTab(createCashPage(), QStringLiteral("Registro di cassa"));
    PageControl1->addTab(createTotalsPage(), QStringLiteral("Totali"));
    PageControl1->addTab(createReimbursementPage(), QStringLiteral("Rimborsi"));
    // The handler is connected only after the tabs exist, because adding the first tab to an empty
    // QTabWidget already emits currentChanged.
    connect(PageControl1, &QTabWidget::currentChanged, this, &TfrmRendiconto::PageControl1Change);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(lblNumero);
    layout->addLayout(header);
    layout->addWidget(PageControl1, 1);

    // This must come after all the pages are built, since it touches the voucher buttons and the
    // reimbursement tab.
    applyStatementState();
}

TfrmRendiconto::~TfrmRendiconto()
{
    // An edit still in progress is stored, so closing the window keeps the typed change; if
    // storing fails, the edit is dropped.
    storePendingReimbursement();
}

void TfrmRendiconto::storePendingReimbursement()
{
    // A reimbursement changed in the grid is stored when the user leaves it: also when leaving
    // the page or the window.
    if (m_reimbursements->isEditing())
        CommandGuard::run(
            this, [&] { m_reimbursements->post(); },
            [&] {
                // The buffer may already have left editing before the failure, so cancel is called
                // only while it is still editing.
                if (m_reimbursements->isEditing())
                    m_reimbursements->cancel();
            });
}

RowRecord TfrmRendiconto::storeReimbursement(const RowRecord &edited)
{
    // The ledger's write changes ttRimborsi, and its signals would otherwise reach
    // reimbursementsChanged and reload the buffer in the middle of the post; the rollback clears
    // the flag even when recordMandate throws.
    const QScopedValueRollback storing(m_storingReimbursement, true);
    // The record the ledger returns goes back to the buffer as the stored one.
    return Ledger(m_dm).recordMandate(Reimbursement(edited));
}

void TfrmRendiconto::reimbursementsChanged()
{
    // Changes made by this window's own store are ignored; the buffer already holds the stored
    // record.
    if (m_storingReimbursement)
        return;
    // The statement's reimbursements changed under the grid (registered, a voucher annulled,
    // another statement shown). A change being typed is stored first, as moving the table always
    // stored it, unless its reimbursement is no longer shown: leaving the statement always
    // dropped it.
    if (m_reimbursements->isEditing()) {
        // The pending record is looked up by ID_RIMBORSO among the rows now shown. For example, if
        // id 12 is being edited and another statement with ids 20 and 21 is now shown, the id is
        // not found and the edit is cancelled.
        const Reimbursement pending(m_reimbursements->current());
        Table &shown = m_dm.ttRimborsi;
        const int key = shown.fieldIndex(QStringLiteral("ID_RIMBORSO"));
        bool stillShown = false;
        for (int row = 0; row < shown.recordCount() && !stillShown; ++row)
            stillShown = shown.rowValue(row, key).toLongLong() == pending.id();
        if (stillShown)
            storePendingReimbursement();
        else
            m_reimbursements->cancel();
    }
    // A reload happens in every case, so the grid always matches the table after any change.
    loadReimbursements();
}

void TfrmRendiconto::loadReimbursements()
{
    // The grid shows the rows of the statement's reimbursement table, on its current record.
    Table &shown = m_dm.ttRimborsi;
    // An inactive table gives the grid no rows at all.
    QList<RowRecord> records;
    if (shown.isActive()) {
        records.reserve(shown.recordCount());
        for (int row = 0; row < shown.recordCount(); ++row)
            records.append(RowRecord::fromRow(shown.def(), shown, row));
    }
    m_reimbursements->load(records);
    // The buffer is moved to the table's current record; a recNo of zero or less leaves it where
    // load put it.
    if (shown.isActive() && shown.recNo() > 0)
        m_reimbursements->moveTo(shown.recNo());
}

QWidget *TfrmRendiconto::createVoucherPage()
{
    tsBuoni = new QWidget;
    tsBuoni->setObjectName(QStringLiteral("tsBuoni"));

    auto *bar = new QToolBar(tsBuoni);
    bar->setObjectName(QStringLiteral("tbBuoni"));
    bar->setIconSize(QSize(20, 20));
    nuovo_buono = addToolButton(bar, "nuovo_buono", QStringLiteral("Nuovo Buono"), "document-new",
                                QStyle::SP_FileIcon, QString());
    apri_buono = addToolButton(bar, "apri_buono", QStringLiteral("Apri Buono"), "document-open",
                               QStyle::SP_DialogOpenButton, QString());
    elimina_buono
        = addToolButton(bar, "elimina_buono", QStringLiteral("Elimina"), "edit-delete",
                        QStyle::SP_TrashIcon, QStringLiteral("Elimina Buono Selezionato"));
    pagamento = addToolButton(
        bar, "pagamento", QStringLiteral("Pagamento"), "wallet-open", QStyle::SP_DialogApplyButton,
        QStringLiteral("Impostazione/Modifica dello stato di pagamento del buono"));
    stampa = addToolButton(bar, "stampa", QStringLiteral("Stampa"), "document-print",
                           QStyle::SP_FileDialogDetailedView,
                           QStringLiteral("Stampa Buono/Pagamento"));
    btninsert = addToolButton(bar, "btninsert", QStringLiteral("N.Fattura"), "document-edit",
                              QStyle::SP_FileDialogContentsView,
                              QStringLiteral("Inserisci N.Fattura/scontrino"));
    btnallegati = addToolButton(bar, "btnallegati", QStringLiteral("Allegati"), "mail-attachment",
                                QStyle::SP_FileLinkIcon,
                                QStringLiteral("Documenti allegati al buono selezionato"));
    btnverifica = addToolButton(bar, "btnverifica", QStringLiteral("&Verifica"), "dialog-warning",
                                QStyle::SP_MessageBoxWarning,
                                QStringLiteral("Verifica di regolarità dei buoni del rendiconto"));

    // Every command has its key, which its hint shows.
    using WindowParts::giveShortcut;
    giveShortcut(nuovo_buono, QKeySequence::New);
    giveShortcut(apri_buono, QKeySequence::Open);
    giveShortcut(elimina_buono, QKeySequence(Qt::CTRL | Qt::Key_Delete));
    giveShortcut(pagamento, QKeySequence(Qt::CTRL | Qt::Key_G));
    giveShortcut(stampa, QKeySequence::Print);
    giveShortcut(btninsert, QKeySequence(Qt::CTRL | Qt::Key_I));
    giveShortcut(btnallegati, QKeySequence(Qt::CTRL | Qt::Key_L));
    // Ctrl+N on a registered statement says why nothing happens rather than nothing: the key
    // is the window's, and presses the button only when it may be pressed.
    nuovo_buono->setShortcut(QKeySequence());
    // The window's own Ctrl+N clicks the button when it is enabled. On a registered statement it
    // shows a message instead. When the button is disabled only because no handler exists, the key
    // does nothing.
    new QShortcut(QKeySequence::New, this, [this] {
        if (nuovo_buono->isEnabled())
            nuovo_buono->click();
        else if (isRegistered(m_dm))
            StatusMessage::show(this,
                                QStringLiteral("Il Rendiconto n. %1 è registrato: non si "
                                               "possono emettere altri buoni. Il "
                                               "successivo si apre dal menu Rendiconto, "
                                               "Nuovo.")
                                    .arg(statementNumber()));
    });

    // runHook ignores an empty handler; setCommandEnabled also keeps such buttons disabled.
    connect(nuovo_buono, &QToolButton::clicked, this, [this] { runHook(m_hooks.newVoucher); });
    connect(apri_buono, &QToolButton::clicked, this, [this] { runHook(m_hooks.openVoucher); });
    connect(elimina_buono, &QToolButton::clicked, this, [this] { runHook(m_hooks.annulVoucher); });
    connect(pagamento, &QToolButton::clicked, this, [this] { runHook(m_hooks.paymentState); });
    connect(btninsert, &QToolButton::clicked, this, &TfrmRendiconto::btninsertClick);
    connect(btnallegati, &QToolButton::clicked, this, &TfrmRendiconto::btnallegatiClick);
    connect(btnverifica, &QToolButton::clicked, this, [this] { runHook(m_hooks.regularityCheck); });

    auto *printMenu = new QMenu(stampa);
    printMenu->setObjectName(QStringLiteral("mnuStampa"));
    const auto addPrint
        = [&](const char *name, const QString &text, const StatementHooks::Handler &handler) {
              QAction *action = printMenu->addAction(text);
              action->setObjectName(QString::fromLatin1(name));
              action->setEnabled(bool(handler));
              connect(action, &QAction::triggered, this, [this, handler] { runHook(handler); });
          };
    addPrint("mnuStampaBuono", QStringLiteral("Buono"), m_hooks.printVoucher);
    addPrint("mnuStampaPagamento", QStringLiteral("Pagamento"), m_hooks.printPayment);
    printMenu->addSeparator();
    addPrint("mnuStampaRendiconto", QStringLiteral("Rendiconto"), m_hooks.printStatement);
    addPrint("mnuStampaRendicontoCapitoli", QStringLiteral("Rendiconto per capitolo e impegno"),
             m_hooks.printStatementByChapter);
    stampa->setMenu(printMenu);
    // InstantPopup makes a click on Stampa open the menu directly, without running any default
    // action.
    stampa->setPopupMode(QToolButton::InstantPopup);
    // Stampa does not go through setCommandEnabled. It is enabled whenever at least one printout
    // has a handler, so registering the statement never disables it.
    stampa->setEnabled(m_hooks.printVoucher || m_hooks.printPayment || m_hooks.printStatement
                       || m_hooks.printStatementByChapter);

    grdBuoni = new DataGrid(&m_dm.ttBuoni, tsBuoni);
    grdBuoni->setObjectName(QStringLiteral("grdBuoni"));
    setFocusProxy(grdBuoni); // the arrows reach the vouchers as soon as the statement opens
    grdBuoni->addColumn(QStringLiteral("N_Buono"), QStringLiteral("N."));
    grdBuoni->addColumn(QStringLiteral("Data_B"), QStringLiteral("Data"));
    grdBuoni->addColumn(QStringLiteral("Richiedente"),
                        QStringLiteral("Servizio o ufficio richiedente"), ColumnFormat::Auto, 200);
    grdBuoni->addColumn(QStringLiteral("lkDitte"), QStringLiteral("Fornitore"), ColumnFormat::Auto,
                        200);
    grdBuoni->addColumn(QStringLiteral("N_fattura"), QStringLiteral("N.Fattura / scontrino"));
    grdBuoni->addColumn(QStringLiteral("Totale1"), QStringLiteral("Spesa impegnata"),
                        ColumnFormat::Money);
    grdBuoni->addColumn(QStringLiteral("Imp_Pag"), QStringLiteral("Pagam."),
                        ColumnFormat::UnsignedMoney);
    grdBuoni->addColumn(QStringLiteral("Titolo"), QStringLiteral("Tit"));
    grdBuoni->addColumn(QStringLiteral("Funzione"), QStringLiteral("Funz."));
    grdBuoni->addColumn(QStringLiteral("Servizio"), QStringLiteral("Serv."));
    grdBuoni->addColumn(QStringLiteral("Intervento"), QStringLiteral("Int."));
    grdBuoni->addColumn(QStringLiteral("Capitolo"), QStringLiteral("Cap."));
    grdBuoni->addColumn(QStringLiteral("N_Impegno"), QStringLiteral("N.Impegno"));
    // Activating a row opens the voucher only when "Apri Buono" is enabled, so a registered
    // statement or a missing handler blocks the double click as well.
    connect(grdBuoni, &DataGrid::rowActivated, this, &TfrmRendiconto::openVoucherIfAllowed);
    LayoutMemory::keepGrid(grdBuoni);
    // The title is computed when the export runs, so it names the statement shown at that moment,
    // for example "Buoni rendiconto 3 del 2017".
    GridExport::addToolButton(bar, grdBuoni, [this] { return exportTitle("Buoni"); });
    // Alt+E is the action's, so that it works also when the tool bar of a narrow window has no
    // room left for the button; the menu bar's letters (I, R, C, S, U) stay the menus'.
    auto *accounts = new QAction(QStringLiteral("&Esporta per la ragioneria"), this);
    accounts->setObjectName(QStringLiteral("actRagioneria"));
    accounts->setShortcut(QKeySequence(Qt::ALT | Qt::Key_E));
    addAction(accounts);
    grdBuoni->addAction(accounts); // also in the grid's context menu, beside "Esporta in Excel"
    connect(accounts, &QAction::triggered, this, &TfrmRendiconto::btnRagioneriaClick);
    btnRagioneria = addToolButton(
        bar, "btnRagioneria", accounts->text(), "x-office-spreadsheet", QStyle::SP_DialogSaveButton,
        QStringLiteral("Esporta il rendiconto per capitolo e impegno, con la codifica armonizzata, "
                       "per gli ordinativi della ragioneria (Alt+E)"));
    // The button shows the letter; the key stays the action's alone, or it would be ambiguous.
    btnRagioneria->setShortcut(QKeySequence());
    WindowParts::followAction(btnRagioneria, accounts);

    bar->addSeparator();
    btnhelp = addToolButton(bar, "btnhelp", QStringLiteral("Guida"), "help-contents",
                            QStyle::SP_DialogHelpButton, QStringLiteral("Guida"));
    giveShortcut(btnhelp, QKeySequence(Qt::Key_F1));
    connect(btnhelp, &QToolButton::clicked, this, &TfrmRendiconto::btnhelpClick);

    auto *status = new QStatusBar(tsBuoni);
    status->setObjectName(QStringLiteral("StatusBar1"));
    status->setSizeGripEnabled(false);
    pnlDisponibile = statusPanel(status, "pnlDisponibile");
    pnlGiacenza = statusPanel(status, "pnlGiacenza");
    pnlEsercizio = statusPanel(status, "pnlEsercizio");

    auto *layout = new QVBoxLayout(tsBuoni);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(grdBuoni, 1);
    layout->addWidget(status);
    return tsBuoni;
}

QWidget *TfrmRendiconto::createCashPage()
{
    tsRegistro = new QWidget;
    tsRegistro->setObjectName(QStringLiteral("tsRegistro"));
    // The cash page shows the data module's mtSitEco table directly, with no buffer in between.
    grdSitEco = new DataGrid(&m_dm.mtSitEco, tsRegistro);
    grdSitEco->setObjectName(QStringLiteral("grdSitEco"));
    const std::pair<const char *, const char *> columns[] = {
        {"TotImpegni", "Totale impegni"},
        {"Disponibilita", "Ulteriore disp.\nsul Budget"},
        {"ImpPag", "Pagamento\neffettuato"},
        {"Residuo", "Somma rimasta\nda pagare"},
        {"DiffPagImp", "Differenze tra somme\nimpegnate e pagate"},
        {"Cassa", "Somme giacenti\nin cassa"},
        {"Rendicontate", "Totale spese\nrendicontate"},
    };
    // All seven columns use the money format; the captions are UTF-8 and contain line breaks for
    // two-line headers.
    for (const auto &[field, caption] : columns)
        grdSitEco->addColumn(QString::fromLatin1(field), QString::fromUtf8(caption),
                             ColumnFormat::Money);
    LayoutMemory::keepGrid(grdSitEco);
    auto *bar = new QToolBar(tsRegistro);
    bar->setObjectName(QStringLiteral("tbSitEco"));
    bar->setIconSize(QSize(20, 20));
    GridExport::addToolButton(bar, grdSitEco, [this] { return exportTitle("Cassa"); });

    auto *status = new QStatusBar(tsRegistro);
    status->setObjectName(QStringLiteral("StatusBar2"));
    status->setSizeGripEnabled(false);
    // This panel is written only when the cash page is entered.
    pnlPagatoDopo = statusPanel(status, "pnlPagatoDopo");

    auto *layout = new QVBoxLayout(tsRegistro);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(grdSitEco, 1);
    layout->addWidget(status);
    return tsRegistro;
}

QWidget *TfrmRendiconto::createTotalsPage()
{
    tsTotali = new QWidget;
    tsTotali->setObjectName(QStringLiteral("tsTotali"));
    auto *grid = new QGridLayout(tsTotali);
    auto *title = new QLabel(QStringLiteral(" TOTALI"), tsTotali);
    title->setObjectName(QStringLiteral("lblTotali"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    grid->addWidget(title, 0, 0, 1, 2);
    // Row 0 holds the title, so the value rows start at 1; addRow moves row forward after each
    // one.
    int row = 1;
    const auto addRow = [&](const char *name, const QString &caption) {
        grid->addWidget(new QLabel(caption, tsTotali), row, 0);
        auto *value = new QLabel(tsTotali);
        value->setObjectName(QString::fromLatin1(name));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setFrameShape(QFrame::StyledPanel);
        value->setMinimumWidth(140);
        grid->addWidget(value, row, 1);
        ++row;
        return value;
    };
    vPagamenti = addRow("vPagamenti", QStringLiteral("Pagamenti effettuati"));
    vDaPagare = addRow("vDaPagare", QStringLiteral("Somme rimaste da pagare"));
    vImpegni = addRow("vImpegni", QStringLiteral("Totale impegni"));
    vDifferenze = addRow("vDifferenze", QStringLiteral("Differenze tra somme impegnate e pagate"));
    vGiacenti = addRow("vGiacenti", QStringLiteral("Somme giacenti in cassa"));
    vRendicontate = addRow("vRendicontate", QStringLiteral("Totale spese rendicontate"));
    // The stretch column after the values and the stretch row after the sixth value (row 7) keep
    // the figures packed at the top left.
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(row, 1);
    return tsTotali;
}

QWidget *TfrmRendiconto::createReimbursementPage()
{
    // What registration wrote, one reimbursement per voucher, completed here in place with the
    // mandate's number and date and ticked when collected. A changed record is stored when the
    // user leaves it; records are neither added nor removed here.
    tsRimborsi = new QWidget;
    tsRimborsi->setObjectName(QStringLiteral("tsRimborsi"));
    auto *title = WindowParts::titleLabel(QStringLiteral("MANDATI DI RIMBORSO"), tsRimborsi);
    title->setObjectName(QStringLiteral("lblRimborsi"));
    // The grid edits copies of the records; each one changed goes to the ledger when the user
    // leaves it.
    m_reimbursements = new StoringRecordBuffer(
        m_dm.ttRimborsi.def(),
        [this](const RowRecord &edited) { return storeReimbursement(edited); }, this);
    loadReimbursements();
    Table *shown = &m_dm.ttRimborsi;
    // A reset, insertion, removal or change of any ttRimborsi row reloads the grid, and stores or
    // drops a pending edit first.
    connect(shown, &DataSet::rowsReset, this, &TfrmRendiconto::reimbursementsChanged);
    for (auto signal : {&DataSet::rowInserted, &DataSet::rowRemoved, &DataSet::rowChanged})
        connect(shown, signal, this, &TfrmRendiconto::reimbursementsChanged);
    grdRimborsi = new DataGrid(m_reimbursements, tsRimborsi);
    grdRimborsi->setObjectName(QStringLiteral("grdRimborsi"));
    const int number = grdRimborsi->addColumn(QStringLiteral("N_RIMBORSO"), QStringLiteral("N."));
    const int date = grdRimborsi->addColumn(QStringLiteral("DATA"), QStringLiteral("Data"));
    const int subject = grdRimborsi->addColumn(QStringLiteral("OGGETTO"), QStringLiteral("Oggetto"),
                                               ColumnFormat::Auto, 260);
    grdRimborsi->addColumn(QStringLiteral("IMPORTO"), QStringLiteral("Importo"),
                           ColumnFormat::Money);
    const int collected = grdRimborsi->addColumn(
        QStringLiteral("INCASSATO"), QStringLiteral("Incassato"), ColumnFormat::CheckBox);
    // IMPORTO is left out, so the amount can be seen but not edited here.
    for (const int column : {number, date, subject, collected})
        grdRimborsi->setColumnEditable(column, true);
    LayoutMemory::keepGrid(grdRimborsi);
    auto *bar = new QToolBar(tsRimborsi);
    bar->setObjectName(QStringLiteral("tbRimborsi"));
    bar->setIconSize(QSize(20, 20));
    GridExport::addToolButton(bar, grdRimborsi, [this] { return exportTitle("Rimborsi"); });
    auto *layout = new QVBoxLayout(tsRimborsi);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(title);
    layout->addWidget(bar);
    layout->addWidget(grdRimborsi, 1);
    return tsRimborsi;
}

void TfrmRendiconto::setCommandEnabled(QToolButton *button, bool enabled)
{
    // The rule is kept in a property of its own, apart from the real enabled state. For example,
    // on an open statement with no openVoucher handler, "Apri Buono" has ruleEnabled true but
    // stays disabled.
    button->setProperty("ruleEnabled", enabled);
    // btninsert, btnallegati and btnhelp are handled inside this window, so they follow the rule
    // alone.
    const bool handled = (button == nuovo_buono && m_hooks.newVoucher)
        || (button == apri_buono && m_hooks.openVoucher)
        || (button == elimina_buono && m_hooks.annulVoucher)
        || (button == pagamento && m_hooks.paymentState) || button == btninsert
        || (button == btnverifica && m_hooks.regularityCheck) || button == btnallegati
        || button == btnhelp;
    button->setEnabled(enabled && handled);
}

void TfrmRendiconto::applyStatementState()
{
    const bool registered = isRegistered(m_dm);
    // Only creating and opening vouchers are closed on a registered statement.
    setCommandEnabled(nuovo_buono, !registered);
    setCommandEnabled(apri_buono, !registered);
    // Annulment, payment state, invoice number, attachments, the check and help stay available on
    // a registered statement as well.
    setCommandEnabled(elimina_buono, true);
    setCommandEnabled(pagamento, true);
    setCommandEnabled(btninsert, true);
    setCommandEnabled(btnallegati, true);
    setCommandEnabled(btnverifica, true);
    setCommandEnabled(btnhelp, true);
    // The reimbursements exist only after registration writes them, so the tab is shown only for a
    // registered statement.
    PageControl1->setTabVisible(ReimbursementPage, registered);
}

void TfrmRendiconto::showCurrentStatement()
{
    lblNumero->setText(QStringLiteral("RENDICONTO N: ") + QString::number(statementNumber()));
    applyStatementState();
    RecalcAll();
}

void TfrmRendiconto::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example restoring a minimized
    // window; only the application's own show recomputes the totals and returns to the vouchers.
    if (event->spontaneous())
        return;
    RecalcAll();
    PageControl1->setCurrentIndex(VoucherPage);
}

qint64 TfrmRendiconto::statementNumber()
{
    Table &statements = m_dm.ttRendiconto;
    // Without a statement record the number is 0, and the title and export names show 0.
    return statements.isActive() && !statements.isEmpty()
        ? statements.field(QStringLiteral("N_Rendiconto")).asInteger()
        : 0;
}

void TfrmRendiconto::btnRagioneriaClick()
{
    // The title is taken once, so the dialog and the file name describe the same statement.
    const QString title = exportTitle("Ragioneria");
    CommandGuard::run(this, [&] {
        GridExport::exportList([&] { return AccountsExport::statementTable(m_dm, title); }, title,
                               this, QStringLiteral("Esporta per la ragioneria"));
    });
}

QString TfrmRendiconto::exportTitle(const char *page)
{
    // The statement and its year name the exported list: "Buoni rendiconto 3 del 2017".
    Table &years = m_dm.ttEsercizi;
    // Without a fiscal-year record the year is 0; for example, with neither table filled, the name
    // becomes "Cassa rendiconto 0 del 0".
    const qint64 year = years.isActive() && !years.isEmpty()
        ? years.field(QStringLiteral("ANNO")).asInteger()
        : 0;
    return QStringLiteral("%1 rendiconto %2 del %3")
        .arg(QString::fromLatin1(page))
        .arg(statementNumber())
        .arg(year);
}

void TfrmRendiconto::RecalcAll()
{
    // ComputeCashSituation must run first, because the totals read next are the ones it leaves in
    // m_dm.cashTotals.
    m_dm.ComputeCashSituation();
    const CashTotals &totals = m_dm.cashTotals;
    pnlDisponibile->setText(QStringLiteral("Disponibile: ") + formatMoney(totals.Disponibile));
    pnlGiacenza->setText(QStringLiteral("Giacenza cassa: ") + formatMoney(totals.Giacenza));
    const qint64 anno = m_dm.ttEsercizi.isActive() && !m_dm.ttEsercizi.isEmpty()
        ? m_dm.ttEsercizi.field(QStringLiteral("ANNO")).asInteger()
        : 0;
    pnlEsercizio->setText(QStringLiteral("Esercizio Finanziario del: ") + QString::number(anno));
    edtDisponibilita->setValue(totals.Disponibile);
}

void TfrmRendiconto::PageControl1Change(int page)
{
    // The index is the page being entered, so any move to another page stores a pending
    // reimbursement edit; with no edit in progress, nothing happens.
    if (page != ReimbursementPage)
        storePendingReimbursement();
    // The two pages keep what they showed until the user enters them again.
    const CashTotals &totals = m_dm.cashTotals;
    if (page == CashPage) {
        pnlPagatoDopo->setText(QStringLiteral("Pagamenti regolarizzati dopo l'approvazione: ")
                               + formatMoney(totals.PagatoDopoApprovazione));
    } else if (page == TotalsPage) {
        // For example, with Impegnato 1000.00 and PagatoTot 750.00 this gives 250.00, shown both
        // as the sums still to pay and as the difference. The spent total shows Impegnato.
        const double toPay = totals.Impegnato - totals.PagatoTot;
        vPagamenti->setText(formatMoney(totals.PagatoTot));
        vDaPagare->setText(formatMoney(toPay));
        vImpegni->setText(formatMoney(totals.Impegnato));
        vDifferenze->setText(formatMoney(toPay));
        vGiacenti->setText(formatMoney(totals.Giacenza));
        vRendicontate->setText(formatMoney(totals.Impegnato));
    }
}

bool TfrmRendiconto::Registra1Click()
{
    // What the check finds is shown first: registering is what certifies the vouchers.
    if (m_hooks.beforeRegistration && !m_hooks.beforeRegistration(*this))
        return false;
    // No is the default button, so Enter does not register the statement.
    if (MessageBox::question(this, QStringLiteral("Attenzione"),
                             QStringLiteral("Attenzione dopo la registrazione del Rendiconto non è "
                                            "più possibile modificare\ni buoni né aggiungerne "
                                            "altri! Vuoi continuare?"),
                             QMessageBox::No, QMessageBox::Information)
        != QMessageBox::Yes)
        return false;

    // The discharge act, the totals and the reimbursements are stored together by the ledger.
    if (m_discarico.exec() != QDialog::Accepted)
        return false;
    // The statement built by the discharge dialog goes to the ledger; when LedgerAct reports a
    // failure, the window keeps its open-statement state.
    if (!LedgerAct::run(this, [&] { Ledger(m_dm).registerStatement(m_discarico.statement()); }))
        return false;
    // Creating and opening vouchers are closed now and the reimbursement tab appears; its rows
    // arrive through the table signals connected earlier.
    applyStatementState();
    return true;
}

void TfrmRendiconto::btninsertClick()
{
    Table &vouchers = m_dm.ttBuoni;
    // Without a current voucher there is nothing to number, and the dialog is not shown.
    if (!vouchers.isActive() || vouchers.isEmpty())
        return;
    if (m_fattura.exec() == QDialog::Accepted)
        LedgerAct::run(this, [&] { Ledger(m_dm).setInvoiceNumber(m_fattura.voucher()); });
}

void TfrmRendiconto::btnallegatiClick()
{
    Table &vouchers = m_dm.ttBuoni;
    if (!vouchers.isActive() || vouchers.isEmpty())
        return;
    // The dialog is created on first use, parented to the window, and reused for every later
    // voucher.
    if (!m_allegati)
        m_allegati = new TdlgAllegati(this);
    // The documents, the caption and the access all come from the ledger's current voucher, so the
    // grid's current row decides what is shown.
    const Ledger ledger(m_dm);
    m_allegati->showFor(ledger.documentsOfCurrentVoucher(), ledger.currentVoucherCaption(),
                        ledger.documentsAccess());
}

void TfrmRendiconto::btnhelpClick()
{
    HelpRequest::show(this, 11);
}

void TfrmRendiconto::runHook(const StatementHooks::Handler &handler)
{
    // An empty handler does nothing, so hooks that were left out are harmless even if reached.
    if (handler)
        handler(*this);
}

void TfrmRendiconto::openVoucherIfAllowed()
{
    // The button's state holds both the registration rule and the handler check, so the grid
    // follows exactly what the button allows.
    if (apri_buono->isEnabled())
        runHook(m_hooks.openVoucher);
}
