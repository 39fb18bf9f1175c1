/*
 * Edits one order voucher, its items and its budget coding in a modal dialog. editVoucher loads
 * the voucher and its items into two RecordBuffers, shows the availability from the cash situation
 * and runs the dialog. Afterwards voucher(), items(), extras(), NewStatementRequested and
 * AcceptedInvoice hold the outcome. Items are edited in Tdlgdettaglio, and each stored change
 * recomputes the voucher totals. The coding lives in m_extras and in the chapter and commitment
 * lists, and showCoding repaints the coding widgets from them after every pick or typed entry.
 * btnsalvaClick checks, in order, the dates, the required fields, the warnings, the spending
 * limit, the coding and the availability before it accepts.
 */
#include "cash/TFrmBuoni.h"

#include "cash/InvoiceImport.h"
#include "cash/TdlgAllegati.h"
#include "cash/Tdlgdettaglio.h"
#include "cash/VoucherMath.h"
#include "core/Date.h"
#include "core/Money.h"
#include "data/Ledger.h"
#include "data/OfficeRules.h"
#include "data/TDm.h"
#include "data/TableDefs.h"
#include "suppliers/TdlgDitte.h"
#include "widgets/CommandGuard.h"
#include "widgets/DataGrid.h"
#include "widgets/DateEdit.h"
#include "widgets/DialogHelpers.h"
#include "widgets/FieldBinding.h"
#include "widgets/GridExport.h"
#include "widgets/LayoutMemory.h"
#include "widgets/MessageBox.h"
#include "widgets/MoneyEdit.h"
#include "widgets/WholeNumberEdit.h"
#include "widgets/WindowParts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// Title of the item editor and of the item messages and export.
const QString kItemsCaption = QStringLiteral("Dettaglio buono");

// A line edit with its object name set, so it can be found by that name.
QLineEdit *textField(QWidget *parent, const char *name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

template<typename T> T *named(T *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// An amount only shown, never typed; negatives are allowed so that any total can be displayed.
MoneyEdit *readOnlyAmount(QWidget *parent, const char *name)
{
    auto *edit = named(new MoneyEdit(parent), name);
    makeDisplayOnly(edit);
    edit->setAllowNegative(true);
    return edit;
}

QLabel *note(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

// Key and description, as cbCapitolo lists them; chapterTyped compares typed text with this whole
// string.
QString chapterText(const Budget::Chapter &chapter)
{
    return QStringLiteral("%1 - %2").arg(chapter.key(), chapter.description);
}

// Number, description and chapter key; commitmentTyped compares typed text with this string or
// with the number alone.
QString commitmentText(const Budget::Commitment &commitment)
{
    return QStringLiteral("%1 - %2 (cap. %3)")
        .arg(QString::number(commitment.number), commitment.description, commitment.chapterKey());
}

// A combo box the user types into to search its entries by any part of their text (a number
// or a word of the description), choosing from the list that follows the typing.
QComboBox *searchingCombo(QWidget *parent, const char *name)
{
    auto *combo = named(new QComboBox(parent), name);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setMaxVisibleItems(15);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(24);
    QCompleter *completer = combo->completer();
    completer->setCompletionMode(QCompleter::PopupCompletion);
    completer->setFilterMode(Qt::MatchContains);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    return combo;
}

// Display-only code field sized to chars zeros: the text width plus 16 pixels at least, plus 24 at
// most.
QLineEdit *codeField(QWidget *parent, const char *name, int chars)
{
    auto *edit = textField(parent, name);
    makeDisplayOnly(edit);
    const int width = edit->fontMetrics().horizontalAdvance(QString(chars, QLatin1Char('0')));
    edit->setMinimumWidth(width + 16);
    edit->setMaximumWidth(width + 24);
    return edit;
}
} // namespace

TFrmBuoni::TFrmBuoni(TDm &dm, TdlgDitte *suppliers, QWidget *parent)
    : QDialog(parent),
      m_dm(dm),
      m_voucher(new RecordBuffer(TableDefs::buoni(), this)),
      m_items(new RecordBuffer(TableDefs::buoniItems(), this)),
      m_suppliers(suppliers)
{
    // The object name is also the key under which LayoutMemory keeps the window's layout.
    setObjectName(QStringLiteral("FrmBuoni"));
    setWindowTitle(QStringLiteral("Nuovo buono d'ordine")); // named for its voucher by exec()
    setModal(true);
    LayoutMemory::keepWindow(this, objectName());
    // The item editor works on m_items itself, so it needs the buffer built in the initialiser
    // list.
    m_dettaglio = new Tdlgdettaglio(*m_items, this);

    edtProt_B = textField(this, "edtProt_B");
    edtData_B = named(new DateEdit(this), "edtData_B");
    edtDisponibilita = readOnlyAmount(this, "edtDisponibilita");
    edtRichiedente = textField(this, "edtRichiedente");
    edtNProt_Ric = textField(this, "edtNProt_Ric");
    edtData_Ric = named(new DateEdit(this), "edtData_Ric");
    lkDitte = named(new QComboBox(this), "lkDitte");
    // eventFilter watches this list for the Delete key.
    lkDitte->installEventFilter(this);
    btnNuovaDitta = named(new QPushButton(QStringLiteral("&Nuovo..."), this), "btnNuovaDitta");
    // Without a supplier dialog there is no way to add a supplier from here.
    btnNuovaDitta->setEnabled(m_suppliers != nullptr);
    edtN_Buono = named(new WholeNumberEdit(this), "edtN_Buono");
    edtN_Impegno = named(new WholeNumberEdit(this), "edtN_Impegno");
    edtData_Rendiconto = named(new DateEdit(this), "edtData_Rendiconto");

    auto *header = new QGridLayout;
    int row = 0;
    // Puts a caption and its field in the current row: the caption goes at column, and the field
    // takes the next span columns. The caption is the field's buddy, so its shortcut reaches the
    // field.
    const auto add = [&](int column, const QString &label, QWidget *field, int span = 1) {
        auto *caption = new QLabel(label, this);
        caption->setBuddy(field);
        header->addWidget(caption, row, column);
        header->addWidget(field, row, column + 1, 1, span);
    };
    add(0, QStringLiteral("Prot. n."), edtProt_B);
    add(2, QStringLiteral("lì"), edtData_B);
    add(4, QStringLiteral("Disponibilità"), edtDisponibilita);
    ++row;
    add(0, QStringLiteral("Riferimento richiesta del Servizio"), edtRichiedente);
    add(2, QStringLiteral("prot. n."), edtNProt_Ric);
    add(4, QStringLiteral("del"), edtData_Ric);
    ++row;
    add(0, QStringLiteral("Spett/le"), lkDitte, 3);
    header->addWidget(btnNuovaDitta, row, 4);
    ++row;
    add(0, QStringLiteral("Buono d'ordine n."), edtN_Buono);
    add(2, QStringLiteral("Impegno n."), edtN_Impegno);
    add(4, QStringLiteral("Impegno Data"), edtData_Rendiconto);
    ++row;
    header->addWidget(
        note(QStringLiteral("<-- A questa data ad essa fanno riferimento  i rendiconti trim. e "
                            "annuali"),
             this),
        row, 4, 1, 2);

    // The grid shows m_items, the same buffer that the item editor and RecalcVoucherTotals use.
    grdItems = named(new DataGrid(m_items, this), "grdItems");
    // Wide enough for the items' columns beside the coding group.
    grdItems->setMinimumWidth(520);
    grdItems->addColumn(QStringLiteral("Prodotto"), QStringLiteral("Prodotto"));
    grdItems->addColumn(QStringLiteral("Quantita"), QStringLiteral("Q.tà"));
    grdItems->addColumn(QStringLiteral("Imp_Un"), QStringLiteral("Importo U.tario"),
                        ColumnFormat::Money);
    grdItems->addColumn(QStringLiteral("Imp_Tot"), QStringLiteral("Imponibile"),
                        ColumnFormat::Money);
    grdItems->addColumn(QStringLiteral("IVA"), QStringLiteral("% IVA"));
    grdItems->addColumn(QStringLiteral("Imp_Iva"), QStringLiteral("IVA"), ColumnFormat::Money);
    grdItems->addColumn(QStringLiteral("Imp_Ivato"), QStringLiteral("Totale"), ColumnFormat::Money);
    // Activating a row opens it for editing, as Modifica does.
    connect(grdItems, &DataGrid::rowActivated, this, &TFrmBuoni::btnModificaClick);
    LayoutMemory::keepGrid(grdItems);
    // The items are worked with the buttons beside them: the export is in the grid's menu only.
    GridExport::addToGrid(grdItems, kItemsCaption);

    btnAggiungi = named(new QPushButton(QStringLiteral("&Aggiungi"), this), "btnAggiungi");
    btnModifica = named(new QPushButton(QStringLiteral("&Modifica"), this), "btnModifica");
    btnElimina = named(new QPushButton(QStringLiteral("&Elimina"), this), "btnElimina");
    // Not auto-default, so Enter in a field moves on and does not press one of these buttons.
    for (QPushButton *button : {btnAggiungi, btnModifica, btnElimina})
        button->setAutoDefault(false);
    connect(btnAggiungi, &QPushButton::clicked, this, &TFrmBuoni::btnAggiungiClick);
    connect(btnModifica, &QPushButton::clicked, this, &TFrmBuoni::btnModificaClick);
    connect(btnElimina, &QPushButton::clicked, this, &TFrmBuoni::btnEliminaClick);
    connect(btnNuovaDitta, &QPushButton::clicked, this, &TFrmBuoni::btnNuovaDittaClick);
    auto *itemButtons = new QVBoxLayout;
    itemButtons->addWidget(btnAggiungi);
    itemButtons->addWidget(btnModifica);
    itemButtons->addWidget(btnElimina);
    itemButtons->addStretch();
    auto *items = new QHBoxLayout;
    items->addWidget(grdItems, 1);
    items->addLayout(itemButtons);
    // The coding group is built here, and its widgets exist from then on for loadCoding and
    // showCoding.
    items->addWidget(codingGroup());

    edtTotale = readOnlyAmount(this, "edtTotale");
    edtIva_tot = readOnlyAmount(this, "edtIva_tot");
    edtTotale1 = readOnlyAmount(this, "edtTotale1");
    auto *totals = new QHBoxLayout;
    totals->addStretch();
    totals->addWidget(new QLabel(QStringLiteral("Imponibile"), this));
    totals->addWidget(edtTotale);
    totals->addWidget(new QLabel(QStringLiteral(" IVA"), this));
    totals->addWidget(edtIva_tot);
    totals->addWidget(new QLabel(QStringLiteral("Totale complessivo"), this));
    totals->addWidget(edtTotale1);

    edtTitolo = textField(this, "edtTitolo");
    edtFunzione = textField(this, "edtFunzione");
    edtServizio = textField(this, "edtServizio");
    edtIntervento = textField(this, "edtIntervento");
    edtCapitolo = textField(this, "edtCapitolo");
    // The fields of the voucher the editors show, in one list for loading and storing.
    m_bindings.text(edtProt_B, "Prot_B");
    m_bindings.text(edtRichiedente, "Richiedente");
    m_bindings.text(edtNProt_Ric, "NProt_Ric");
    m_bindings.text(edtTitolo, "Titolo");
    m_bindings.text(edtFunzione, "Funzione");
    m_bindings.text(edtServizio, "Servizio");
    m_bindings.text(edtIntervento, "Intervento");
    m_bindings.text(edtCapitolo, "Capitolo");
    m_bindings.date(edtData_B, "Data_B");
    m_bindings.date(edtData_Ric, "Data_Ric");
    m_bindings.date(edtData_Rendiconto, "Data_Rendiconto");
    m_bindings.number(edtN_Buono, "N_Buono");
    m_bindings.number(edtN_Impegno, "N_Impegno");

    auto *classification = new QHBoxLayout;
    const auto addClass = [&](const QString &label, QLineEdit *edit) {
        classification->addWidget(new QLabel(label, this));
        classification->addWidget(edit);
    };
    addClass(QStringLiteral("Titolo"), edtTitolo);
    addClass(QStringLiteral("Funzione"), edtFunzione);
    addClass(QStringLiteral("Servizio"), edtServizio);
    addClass(QStringLiteral("Intervento"), edtIntervento);
    addClass(QStringLiteral("Capitolo"), edtCapitolo);

    const DialogButtons buttons = addDialogButtons(this, QStringLiteral("Salva"), "btnsalva",
                                                   QStringLiteral("Annulla"), "btnannulla");

    addSaveShortcut(this, buttons.ok);
    // Neither button is pressed by Enter; saving goes through btnsalvaClick, whose checks end in
    // accept().
    buttons.ok->setAutoDefault(false);
    buttons.cancel->setAutoDefault(false);
    connect(buttons.ok, &QPushButton::clicked, this, &TFrmBuoni::btnsalvaClick);
    // The receipts and invoices of the voucher, kept with it in the data folder.
    btnAllegati = named(new QPushButton(QStringLiteral("A&llegati..."), this), "btnAllegati");
    btnAllegati->setAutoDefault(false);
    btnAllegati->setToolTip(QStringLiteral("Documenti allegati al buono (ricevute, fatture)"));
    buttons.box->addButton(btnAllegati, QDialogButtonBox::ActionRole);
    connect(btnAllegati, &QPushButton::clicked, this, &TFrmBuoni::btnAllegatiClick);
    // One attachments dialog for the form's whole life, shown again on each click.
    m_allegati = new TdlgAllegati(this);
    btnFatturaElettronica = named(new QPushButton(QStringLiteral("&Fattura elettronica..."), this),
                                  "btnFatturaElettronica");
    btnFatturaElettronica->setAutoDefault(false);
    btnFatturaElettronica->setToolTip(
        QStringLiteral("Legge la fattura elettronica del fornitore (.xml o .p7m) e ne riporta il "
                       "numero nel buono"));
    buttons.box->addButton(btnFatturaElettronica, QDialogButtonBox::ActionRole);
    connect(btnFatturaElettronica, &QPushButton::clicked, this,
            &TFrmBuoni::btnFatturaElettronicaClick);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addWidget(
        note(QStringLiteral("Si invita la ditta in indirizzo a fornire quanto segue:"), this));
    layout->addLayout(items, 1);
    layout->addLayout(totals);
    layout->addWidget(note(QStringLiteral("La copertura finanziaria del presente ordinativo è "
                                          "assicurata con impegno di spesa assunto sul bilancio "
                                          "del corrente esercizio al "),
                           this));
    layout->addLayout(classification);
    layout->addWidget(note(QStringLiteral("che presenta la necessaria disponibilità."), this));
    layout->addWidget(note(QStringLiteral("La consegna dovrà essere effettuata presso il Servizio "
                                          "Economato."),
                           this));
    layout->addWidget(note(QStringLiteral("Il dipendente incaricato provvederà a controfirmare il "
                                          "documento di consegna, previa verifica del materiale "
                                          "fornito."),
                           this));
    layout->addWidget(note(QStringLiteral("Si avverte che la Vs. fattura dovrà recare gli estremi "
                                          "della presente comunicazione. "),
                           this));
    layout->addWidget(note(QStringLiteral("Il pagamento avverrà, a cura dell'Ufficio Economato, a "
                                          "fornitura eseguita ed a seguito presentazione fattura "
                                          "e/o scontrino fiscale."),
                           this));
    layout->addWidget(buttons.box);
    WindowParts::scrollAboveButtons(this);
    enableEnterToNextField(this);
    highlightFocusedField(this);
}

bool TFrmBuoni::eventFilter(QObject *watched, QEvent *event)
{
    // Delete on the supplier list leaves the voucher without a supplier.
    if (watched == lkDitte && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        // Index -1 selects nothing, and storeRecord writes that as a null Id_Ditte.
        lkDitte->setCurrentIndex(-1);
        // Returning true keeps the key from reaching the combo itself.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Rebuilds the supplier list from every row of ttDitte, sorted by name in the user's locale, with
// each supplier's id as item data. loadRecord and btnNuovaDittaClick select entries by that id.
// With the table closed, the list stays empty.
void TFrmBuoni::loadSuppliers()
{
    lkDitte->clear();
    Table &suppliers = m_dm.ttDitte;
    if (!suppliers.isActive())
        return;
    const int name = suppliers.fieldIndex(QStringLiteral("RagSoc"));
    const int id = suppliers.fieldIndex(QStringLiteral("Id_Ditta"));
    QList<QPair<QString, qint64>> entries;
    for (int row = 0; row < suppliers.recordCount(); ++row)
        entries.append(
            {suppliers.rowValue(row, name).toString(), suppliers.rowValue(row, id).toLongLong()});
    std::sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) {
        return QString::localeAwareCompare(a.first, b.first) < 0;
    });
    for (const auto &entry : entries)
        lkDitte->addItem(entry.first, entry.second);
}

void TFrmBuoni::loadRecord()
{
    DataSet &v = *m_voucher;
    m_bindings.load(v);
    loadSuppliers();
    const Field supplier = v.field(QStringLiteral("Id_Ditte"));
    // A null supplier, or one no longer in the list (findData gives -1), shows no selection.
    lkDitte->setCurrentIndex(supplier.isNull() ? -1 : lkDitte->findData(supplier.asInteger()));
    showTotals();
}

// Writes the bound editors and the supplier into the voucher buffer. The items and the coding are
// not written here; items() and extras() read them.
void TFrmBuoni::storeRecord()
{
    DataSet &v = *m_voucher;
    m_bindings.store(v);
    if (lkDitte->currentIndex() < 0)
        v.field(QStringLiteral("Id_Ditte")).clear();
    else
        v.field(QStringLiteral("Id_Ditte")).setAsInteger(lkDitte->currentData().toLongLong());
}

void TFrmBuoni::showTotals()
{
    DataSet &v = *m_voucher;
    edtTotale->setValue(v.field(QStringLiteral("Totale")).asFloat());
    edtIva_tot->setValue(v.field(QStringLiteral("Iva_tot")).asFloat());
    edtTotale1->setValue(v.field(QStringLiteral("Totale1")).asFloat());
}

// Resets the outcome, loads the voucher and its items, and returns the result of the modal exec().
int TFrmBuoni::editVoucher(const Voucher &voucher, const QList<VoucherItem> &items)
{
    // Reset so that a value left from an earlier run is not read as this run's outcome.
    NewStatementRequested = false;
    AcceptedInvoice.reset();
    // The availability must be that of this voucher's statement; a report may have computed
    // another statement's situation since the statement window last did.
    const qint64 statementId = m_dm.ttRendiconto.field(QStringLiteral("ID_RENDICONTO")).asInteger();
    if (m_dm.cashTotalsStatementId != statementId)
        m_dm.ComputeCashSituation();
    // Adding PrevTotale1 lets the voucher's own earlier total count as available again. For
    // example, with 300.00 available and PrevTotale1 at 100.00, the field shows 400.00, the same
    // sum increaseFits uses when saving.
    edtDisponibilita->setValue(m_dm.cashTotals.Disponibile + PrevTotale1);
    Voucher copy = voucher;
    // An unset commitment date is proposed as today on the copy only; the caller's voucher is left
    // as it was.
    if (!copy.date(QStringLiteral("Data_Rendiconto")).isSet())
        copy.setDate(QStringLiteral("Data_Rendiconto"), Date::today());
    m_voucher->loadOne(copy);
    m_voucher->edit();
    QList<RowRecord> rows;
    for (const VoucherItem &item : items)
        rows.append(item);
    m_items->load(rows);
    loadRecord();
    // After the record is loaded, because showCommitmentLeft, reached through showCoding, reads
    // ID_BUONO from the voucher buffer.
    loadCoding(copy.id());
    // The title says what is being edited, so that two vouchers are never confused.
    const qint64 statementNumber
        = m_dm.ttRendiconto.field(QStringLiteral("N_Rendiconto")).asInteger();
    setWindowTitle(
        IsNewVoucher
            ? QStringLiteral("Nuovo buono d'ordine - Rendiconto n. %1").arg(statementNumber)
            : QStringLiteral("Buono d'ordine n. %1 - Rendiconto n. %2")
                  .arg(copy.number())
                  .arg(statementNumber));
    edtProt_B->setFocus();
    return QDialog::exec();
}

// The buffer's current record: it holds what storeRecord last wrote, not what the editors show
// now.
Voucher TFrmBuoni::voucher() const
{
    return Voucher(m_voucher->current());
}

QList<VoucherItem> TFrmBuoni::items() const
{
    QList<VoucherItem> result;
    for (const RowRecord &row : m_items->records())
        result.append(VoucherItem(row));
    return result;
}

// A new voucher has no stored record yet, so its documents go to NewDocuments; a stored one uses
// the ledger's place for the current voucher.
Attachments::Voucher TFrmBuoni::documentsPlace() const
{
    return IsNewVoucher ? NewDocuments : Ledger(m_dm).documentsOfCurrentVoucher();
}

void TFrmBuoni::btnAllegatiClick()
{
    // The statement window's rule, so the two ways in cannot disagree; the editor opens only on
    // an unpaid voucher of an open statement, whose documents are added and removed freely.
    const Ledger ledger(m_dm);
    m_allegati->showFor(documentsPlace(), ledger.currentVoucherCaption(), ledger.documentsAccess());
}

void TFrmBuoni::btnFatturaElettronicaClick()
{
    // The invoice is held against the voucher as it stands in the editor, not as last saved.
    storeRecord();
    if (std::optional<InvoiceImport::Reading> reading
        = InvoiceImport::chooseFor(this, m_dm, voucher())) {
        m_voucher->field(QStringLiteral("N_fattura")).setAsString(reading->number);
        // The invoice decides the split payment, as the ledger will store it.
        m_extras.splitPayment = reading->splitPayment;
        // Without split payment the retained VAT is set to zero, so no figure from an earlier
        // reading is kept.
        m_extras.retainedVat = reading->splitPayment ? reading->retainedVat : 0.0;
        showCoding();
        // When the choice is cancelled (nullopt), the voucher, the coding and any earlier reading
        // are left untouched.
        AcceptedInvoice = std::move(reading);
    }
}

void TFrmBuoni::btnsalvaClick()
{
    // Unreadable dates stop the save before anything is written to the buffer.
    if (!FieldBinding::datesReadable(this, {edtData_B, edtData_Ric, edtData_Rendiconto}))
        return;
    storeRecord();
    DataSet &v = *m_voucher;

    // A protocol that is empty or only spaces is refused.
    if (v.field(QStringLiteral("Prot_B")).asString().trimmed().isEmpty()) {
        MessageBox::message(this, QStringLiteral("Campo Protocollo obbligatorio"));
        edtProt_B->setFocus();
        return;
    }
    // A commitment number of zero or less counts as missing.
    if (v.field(QStringLiteral("N_Impegno")).asInteger() <= 0) {
        MessageBox::message(this, QStringLiteral("Campo \"N. Impegno\" obbligatorio"));
        edtN_Impegno->setFocus();
        return;
    }

    VoucherMath::VoucherFields fields;
    fields.hasDataB = v.field(QStringLiteral("Data_B")).asDate().isSet();
    fields.hasDataRendiconto = v.field(QStringLiteral("Data_Rendiconto")).asDate().isSet();
    fields.nProtRic = v.field(QStringLiteral("NProt_Ric")).asString();
    fields.hasDataRic = v.field(QStringLiteral("Data_Ric")).asDate().isSet();
    fields.hasSupplier = !v.field(QStringLiteral("Id_Ditte")).isNull();
    fields.titolo = v.field(QStringLiteral("Titolo")).asString();
    fields.funzione = v.field(QStringLiteral("Funzione")).asString();
    fields.servizio = v.field(QStringLiteral("Servizio")).asString();
    fields.intervento = v.field(QStringLiteral("Intervento")).asString();
    fields.capitolo = v.field(QStringLiteral("Capitolo")).asString();
    fields.hasImpegno = !v.field(QStringLiteral("N_Impegno")).isNull();
    fields.itemCount = m_items->recordCount();
    // Warnings only ask: any answer but Yes returns to the form, with No as the default.
    const QStringList warnings = VoucherMath::voucherWarnings(fields);
    if (!warnings.isEmpty()) {
        QString text = QStringLiteral("Attenzione sono state rilevate le seguenti segnalazioni:\n");
        for (const QString &line : warnings)
            text += line + QLatin1Char('\n');
        text += QStringLiteral("\nSi vuole comunque salvare?");
        if (MessageBox::question(this, kItemsCaption, text, QMessageBox::No, QMessageBox::Warning)
            != QMessageBox::Yes)
            return;
    }

    // Totale1 is the grand total including VAT, as RecalcVoucherTotals stores it.
    const double total = v.field(QStringLiteral("Totale1")).asFloat();
    const double limit = m_dm.ttEsercizi.field(QStringLiteral("LIMITE_MAX_SP")).asFloat();
    // Over the single-expense limit the save is refused outright; no confirmation can get past it.
    if (VoucherMath::exceedsLimit(limit, total)) {
        // The figures, so the bursar sees by how much without looking the limit up.
        MessageBox::message(this,
                            QStringLiteral("Attenzione non è possibile emettere un buono con "
                                           "tale importo.\nSi supera il limite massimo per "
                                           "singola spesa.\n\nImporto del buono: € %1\n"
                                           "Limite per singola spesa: € %2")
                                .arg(formatMoney(total), formatMoney(limit)));
        return;
    }
    // Coding is checked only after the amount limit; a refusal leaves focus on the field
    // concerned.
    if (!codingAccepted())
        return;
    // The total fits when the availability, with the voucher's previous total given back, covers
    // it; the dialog is then accepted.
    if (VoucherMath::increaseFits(total, PrevTotale1, m_dm.cashTotals.Disponibile)) {
        accept();
        return;
    }
    // Only a new voucher can go past the availability. It does so by setting NewStatementRequested
    // and accepting, once the user agrees to close the current statement.
    if (IsNewVoucher) {
        if (MessageBox::question(this, MessageBox::applicationCaption(),
                                 QStringLiteral("Il Totale della somma impegnata supera la "
                                                "disponibilità. Si vuole creare un nuovo "
                                                "rendiconto e chiudere quello corrente?."))
            != QMessageBox::Yes)
            return;
        NewStatementRequested = true;
        accept();
        return;
    }
    // An existing voucher over the availability is refused with no choice.
    MessageBox::message(this,
                        QStringLiteral("Non è possibile modificare il buono!\nIl Totale "
                                       "della somma impegnata supera la disponibilità."));
}

void TFrmBuoni::RecalcVoucherTotals()
{
    // Read by row: the item the user selected stays selected and the list does not flicker.
    DataSet &items = *m_items;
    const int tot = items.fieldIndex(QStringLiteral("Imp_Tot"));
    const int iva = items.fieldIndex(QStringLiteral("Imp_Iva"));
    const int ivato = items.fieldIndex(QStringLiteral("Imp_Ivato"));
    QList<VoucherMath::ItemAmounts> amounts;
    for (int row = 0; row < items.recordCount(); ++row)
        amounts.append({items.rowValue(row, tot).toDouble(), items.rowValue(row, iva).toDouble(),
                        items.rowValue(row, ivato).toDouble()});
    // sumItems builds the three voucher totals from each item's taxable, VAT and gross amounts;
    // the shown totals are then refreshed.
    const VoucherMath::VoucherTotals totals = VoucherMath::sumItems(amounts);
    DataSet &v = *m_voucher;
    v.field(QStringLiteral("Totale")).setAsFloat(totals.totale);
    v.field(QStringLiteral("Iva_tot")).setAsFloat(totals.ivaTot);
    v.field(QStringLiteral("Totale1")).setAsFloat(totals.totale1);
    showTotals();
}

// Appends or edits the current item through CommandGuard::editInDialog, which is given the
// preparation and the dialog run. Totals are recomputed only when it reports the item stored.
void TFrmBuoni::editItem(bool inserting)
{
    DataSet &items = *m_items;
    const bool stored = CommandGuard::editInDialog(
        this, items,
        [&] {
            if (inserting) {
                items.append();
                // A new item starts at 0% VAT rather than empty.
                items.field(QStringLiteral("IVA")).setAsFloat(0.0);
            } else {
                items.edit();
            }
            m_dettaglio->setWindowTitle(inserting ? QStringLiteral("Nuovo") : kItemsCaption);
        },
        [&] { return m_dettaglio->execOnRecord() == QDialog::Accepted; });
    if (stored)
        RecalcVoucherTotals();
}

void TFrmBuoni::btnAggiungiClick()
{
    editItem(true);
}

void TFrmBuoni::btnModificaClick()
{
    // With no items there is no row to edit.
    if (m_items->isEmpty())
        return;
    editItem(false);
}

void TFrmBuoni::btnEliminaClick()
{
    // Removing the selected item, after asking, is what the bursar expects of this button; only
    // the editor's copy loses it, so "Annulla" still brings it back.
    DataSet &items = *m_items;
    if (!items.isEmpty()
        && MessageBox::question(
               this, kItemsCaption,
               QStringLiteral("Eliminare il prodotto \"%1\"?")
                   .arg(items.field(QStringLiteral("Prodotto")).asString().trimmed()))
            == QMessageBox::Yes) {
        // The removal runs through CommandGuard, so a failure there is handled like the other item
        // commands.
        CommandGuard::run(this, [&] { items.remove(); });
    }
    // Recomputed in every case, also after No or an empty list.
    RecalcVoucherTotals();
}

void TFrmBuoni::btnNuovaDittaClick()
{
    if (!m_suppliers)
        return;
    // The supplier is the user's own record, not part of the voucher: the ledger keeps it when
    // the voucher is cancelled.
    if (m_suppliers->execOnNew() != QDialog::Accepted)
        return;
    qint64 id = 0;
    // If the ledger does not store the supplier, the list and the selection stay as they were.
    if (!CommandGuard::run(this,
                           [&] { id = Ledger(m_dm).addSupplier(m_suppliers->supplier()).id(); }))
        return;
    // Reloaded so the new supplier takes its sorted place, then selected by the id the ledger
    // returned.
    loadSuppliers();
    lkDitte->setCurrentIndex(lkDitte->findData(id));
}

// -------------------------------------------------------------------------------------------
// "Codifica armonizzata": the chapter and commitment of the accounting office's budget, with
// the coding that follows from the chapter, the CIG and the regulation's kind of expense.

QGroupBox *TFrmBuoni::codingGroup()
{
    auto *group = named(new QGroupBox(QStringLiteral("Codifica armonizzata"), this), "gbCodifica");
    cbCapitolo = searchingCombo(group, "cbCapitolo");
    cbCapitolo->setToolTip(QStringLiteral("Il capitolo di spesa: scrivere il numero o una parola "
                                          "della descrizione"));
    cbImpegno = searchingCombo(group, "cbImpegno");
    cbImpegno->setToolTip(QStringLiteral("Un impegno dell'esercizio sul capitolo: scrivere il "
                                         "numero o una parola della descrizione"));
    // Picks from the list arrive through activated; text typed and then left arrives through
    // editingFinished. Each has its own handler.
    connect(cbCapitolo, &QComboBox::activated, this, &TFrmBuoni::chapterPicked);
    connect(cbCapitolo->lineEdit(), &QLineEdit::editingFinished, this, &TFrmBuoni::chapterTyped);
    connect(cbImpegno, &QComboBox::activated, this, &TFrmBuoni::commitmentPicked);
    connect(cbImpegno->lineEdit(), &QLineEdit::editingFinished, this, &TFrmBuoni::commitmentTyped);

    edtMissione = codeField(group, "edtMissione", 2);
    edtProgramma = codeField(group, "edtProgramma", 2);
    edtTitoloArm = codeField(group, "edtTitoloArm", 1);
    edtMacroaggregato = codeField(group, "edtMacroaggregato", 2);
    // Sixteen characters for the account code, the widest of the code fields.
    edtPianoConti = codeField(group, "edtPianoConti", 16);
    auto *codes = new QHBoxLayout;
    const auto addCode = [&](const QString &caption, QLineEdit *edit) {
        auto *label = new QLabel(caption, group);
        label->setBuddy(edit);
        codes->addWidget(label);
        codes->addWidget(edit);
    };
    addCode(QStringLiteral("Missione"), edtMissione);
    addCode(QStringLiteral("Programma"), edtProgramma);
    addCode(QStringLiteral("Titolo"), edtTitoloArm);
    addCode(QStringLiteral("Macroaggr."), edtMacroaggregato);
    codes->addStretch();
    edtMacroaggregato->setToolTip(QStringLiteral("Macroaggregato"));
    auto *account = new QHBoxLayout;
    account->addWidget(edtPianoConti);
    account->addStretch();
    lblResiduo = named(new QLabel(group), "lblResiduo");
    lblResiduo->setTextInteractionFlags(Qt::TextSelectableByMouse);

    chkDaCompletare
        = named(new QCheckBox(QStringLiteral("Codifica da completare"), group), "chkDaCompletare");
    chkDaCompletare->setToolTip(QStringLiteral("Salva il buono senza la codifica completa: la "
                                               "verifica di regolarità lo segnalerà"));

    edtCig = textField(group, "edtCig");
    // At most ten letters or digits, shown in upper case; an empty field is also accepted.
    edtCig->setMaxLength(10);
    makeUpperCase(edtCig);
    edtCig->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[A-Za-z0-9]{0,10}")), edtCig));
    // Wide enough for ten W characters, the widest letters, plus 16 pixels.
    edtCig->setMaximumWidth(edtCig->fontMetrics().horizontalAdvance(QStringLiteral("WWWWWWWWWW"))
                            + 16);
    chkEsenteCig = named(new QCheckBox(QStringLiteral("Esente da CIG"), group), "chkEsenteCig");
    edtEsenzioneCig = textField(group, "edtEsenzioneCig");
    edtEsenzioneCig->setMaxLength(200);
    edtEsenzioneCig->setToolTip(QStringLiteral("Il motivo per cui la spesa non richiede il CIG"));
    // A CIG and its exemption exclude each other: typing one clears the other.
    connect(edtCig, &QLineEdit::textEdited, this, [this](const QString &text) {
        // textEdited fires on user typing only, not on setText, so loading a voucher does not
        // uncheck the exemption.
        if (!text.isEmpty())
            chkEsenteCig->setChecked(false);
    });
    // Checking the box clears the CIG and, when no reason is written, fills in the office's
    // default reason. Unchecking only disables the reason and keeps its text, which extras() then
    // ignores.
    connect(chkEsenteCig, &QCheckBox::toggled, this, [this](bool exempt) {
        edtEsenzioneCig->setEnabled(exempt);
        if (!exempt)
            return;
        edtCig->clear();
        if (edtEsenzioneCig->text().trimmed().isEmpty()) {
            edtEsenzioneCig->setText(Budget::settings(m_dm).cigExemption);
            edtEsenzioneCig->setCursorPosition(0);
        }
    });
    auto *cig = new QHBoxLayout;
    cig->addWidget(edtCig);
    cig->addWidget(chkEsenteCig);
    cig->addStretch();

    cbTipoSpesa = named(new QComboBox(group), "cbTipoSpesa");
    cbTipoSpesa->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbTipoSpesa->setMinimumContentsLength(24);
    chkDocumentata
        = named(new QCheckBox(QStringLiteral("Spesa documentata"), group), "chkDocumentata");
    chkDocumentata->setToolTip(QStringLiteral("Con fattura, ricevuta o scontrino: vale il "
                                              "massimale della spesa documentata"));
    lblScissione = named(new QLabel(group), "lblScissione");
    lblScissione->setWordWrap(true);

    auto *form = new QFormLayout(group);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->addRow(QStringLiteral("Ca&pitolo"), cbCapitolo);
    form->addRow(QStringLiteral("Impe&gno"), cbImpegno);
    form->addRow(codes);
    form->addRow(QStringLiteral("Piano dei conti"), account);
    form->addRow(lblResiduo);
    form->addRow(chkDaCompletare);
    auto *cigLabel = new QLabel(QStringLiteral("&CIG"), group);
    cigLabel->setBuddy(edtCig);
    form->addRow(cigLabel, cig);
    form->addRow(QStringLiteral("Motivo esenzione"), edtEsenzioneCig);
    form->addRow(QStringLiteral("&Tipo di spesa"), cbTipoSpesa);
    form->addRow(chkDocumentata);
    form->addRow(lblScissione);
    return group;
}

// Reloads the chapters, the commitments of the open year and the voucher's stored extras (empty
// ones for an id of 0 or less), then sets every coding widget from them.
void TFrmBuoni::loadCoding(qint64 voucherId)
{
    TDm &db = m_dm;
    m_year = int(m_dm.ttEsercizi.field(QStringLiteral("ANNO")).asInteger());
    m_chapters = Budget::chapters(db);
    m_commitments = Budget::commitments(db, m_year);
    m_extras = voucherId > 0 ? Budget::extrasOf(db, voucherId) : Budget::VoucherExtras();
    if (IsNewVoucher) {
        // A new voucher is proposed exempt with the office's reason, when it has one: most
        // petty-cash expenses need no CIG.
        m_extras.cigExemption = Budget::settings(db).cigExemption;
    }

    cbCapitolo->clear();
    for (const Budget::Chapter &chapter : m_chapters)
        cbCapitolo->addItem(chapterText(chapter));
    cbTipoSpesa->clear();
    // Entry 0 carries id 0, meaning no kind; extras() returns 0 when it is chosen.
    cbTipoSpesa->addItem(QStringLiteral("(nessuno)"), qint64(0));
    for (const Budget::ExpenseKind &kind : Budget::expenseKinds(db)) {
        QString text = kind.description;
        if (kind.ceiling)
            text += QStringLiteral(" (max € %1)").arg(formatMoney(*kind.ceiling));
        cbTipoSpesa->addItem(text, kind.id);
    }
    const int kind = cbTipoSpesa->findData(m_extras.expenseKindId);
    if (kind < 0 && m_extras.expenseKindId != 0) // gone from the catalogue since
        cbTipoSpesa->addItem(QStringLiteral("(tipo di spesa non più in catalogo)"),
                             m_extras.expenseKindId);
    // std::max turns a missing id (-1) into the "(nessuno)" entry. A kind gone from the catalogue
    // is found in the entry just added for it.
    cbTipoSpesa->setCurrentIndex(std::max(cbTipoSpesa->findData(m_extras.expenseKindId), 0));
    chkDocumentata->setChecked(m_extras.documented);
    chkDaCompletare->setChecked(m_extras.codingToComplete);
    edtCig->setText(m_extras.cig);
    edtEsenzioneCig->setText(m_extras.cigExemption);
    edtEsenzioneCig->setCursorPosition(0); // the reason read from its start
    chkEsenteCig->setChecked(!m_extras.cigExemption.isEmpty());
    // Set directly as well, since toggled does not fire when the box already had this state.
    edtEsenzioneCig->setEnabled(chkEsenteCig->isChecked());
    showCoding();
}

// Each entry's data is its index in m_commitments, not the commitment number; the handlers map it
// back with at(). Without a chapter, every commitment of the year is listed.
void TFrmBuoni::fillCommitments()
{
    cbImpegno->clear();
    for (int i = 0; i < m_commitments.size(); ++i) {
        const Budget::Commitment &commitment = m_commitments.at(i);
        // Only the chapter's own, once one is picked.
        if (!m_extras.chapter.isEmpty()
            && (commitment.chapter != m_extras.chapter || commitment.article != m_extras.article))
            continue;
        cbImpegno->addItem(commitmentText(commitment), i);
    }
}

// Repaints the chapter, the commitment, the codes, the remaining amount and the split-payment line
// from m_extras and the two lists, so those widgets always follow m_extras.
void TFrmBuoni::showCoding()
{
    fillCommitments();
    const auto chapter
        = std::find_if(m_chapters.cbegin(), m_chapters.cend(), [this](const auto &c) {
              return c.chapter == m_extras.chapter && c.article == m_extras.article;
          });
    // A chapter gone from the register since still shows the coding the voucher was issued with.
    cbCapitolo->setCurrentIndex(chapter == m_chapters.cend() ? -1
                                                             : int(chapter - m_chapters.cbegin()));
    if (chapter == m_chapters.cend()) {
        Budget::Chapter issued;
        issued.chapter = m_extras.chapter;
        issued.article = m_extras.article;
        // Built from chapter and article alone, since only those are stored with the voucher; an
        // empty chapter shows empty text.
        cbCapitolo->setEditText(issued.chapter.isEmpty() ? QString() : issued.key());
    }
    int commitment = -1;
    // A commitment is identified by year and number together; if several entries match, the last
    // one is selected.
    for (int i = 0; i < cbImpegno->count(); ++i) {
        const Budget::Commitment &c = m_commitments.at(cbImpegno->itemData(i).toInt());
        if (c.year == m_extras.commitmentYear && c.number == m_extras.commitmentNumber)
            commitment = i;
    }
    cbImpegno->setCurrentIndex(commitment);
    // A commitment not in the filtered list still shows its number in the text.
    if (commitment < 0)
        cbImpegno->setEditText(m_extras.commitmentNumber == 0
                                   ? QString()
                                   : QString::number(m_extras.commitmentNumber));
    // A long entry is read from its start, where its number is.
    cbCapitolo->lineEdit()->setCursorPosition(0);
    cbImpegno->lineEdit()->setCursorPosition(0);
    edtMissione->setText(m_extras.mission);
    edtProgramma->setText(m_extras.programme);
    edtTitoloArm->setText(m_extras.title);
    edtMacroaggregato->setText(m_extras.macroAggregate);
    edtPianoConti->setText(m_extras.accountCode);
    showCommitmentLeft();
    // The line appears only for a split payment, with the VAT that the invoice reading set.
    lblScissione->setVisible(m_extras.splitPayment);
    lblScissione->setText(QStringLiteral("Scissione dei pagamenti: IVA trattenuta € %1")
                              .arg(formatMoney(m_extras.retainedVat)));
}

// Shows what the ledger reports as left on the commitment, giving it this voucher's ID_BUONO. No
// commitment shows a dash; nullopt shows that the commitment is not in the archive.
void TFrmBuoni::showCommitmentLeft()
{
    if (m_extras.commitmentNumber == 0) {
        lblResiduo->setText(QStringLiteral("Residuo impegno: -"));
        return;
    }
    const std::optional<double> left
        = Ledger(m_dm).commitmentLeft(m_extras.commitmentYear, m_extras.commitmentNumber,
                                      m_voucher->field(QStringLiteral("ID_BUONO")).asInteger());
    lblResiduo->setText(left ? QStringLiteral("Residuo impegno: € %1").arg(formatMoney(*left))
                             : QStringLiteral("Residuo impegno: impegno non in archivio"));
}

void TFrmBuoni::takeChapter(const Budget::Chapter *chapter)
{
    // Compared as "chapter/article" before and after, so taking the same chapter again keeps the
    // commitment.
    const QString before = m_extras.chapter + QLatin1Char('/') + m_extras.article;
    if (chapter) {
        m_extras.takeCoding(*chapter);
        // The old field takes the chapter too, as the office has always written it there.
        const QString key = chapter->key();
        // A key of more than ten characters is replaced by the chapter's first ten characters.
        edtCapitolo->setText(key.size() <= 10 ? key : chapter->chapter.left(10));
    } else {
        m_extras.takeCoding(Budget::Chapter());
    }
    // A commitment on another chapter no longer goes with the voucher.
    if (before != m_extras.chapter + QLatin1Char('/') + m_extras.article) {
        m_extras.commitmentYear = 0;
        m_extras.commitmentNumber = 0;
    }
    showCoding();
}

void TFrmBuoni::chapterPicked(int index)
{
    // The combo index is the m_chapters index, since loadCoding adds the chapters to cbCapitolo in
    // the same order.
    if (index >= 0 && index < m_chapters.size())
        takeChapter(&m_chapters.at(index));
}

// Called on editingFinished and from codingAccepted. Empty text clears the chapter, if one was
// set. Text matching no entry is dropped, because showCoding puts the voucher's chapter back in
// the box.
void TFrmBuoni::chapterTyped()
{
    const QString text = cbCapitolo->currentText().trimmed();
    if (text.isEmpty()) {
        if (!m_extras.chapter.isEmpty())
            takeChapter(nullptr);
        return;
    }
    // The entry typed whole, or the chapter's key alone; anything else leaves the voucher's.
    for (int i = 0; i < m_chapters.size(); ++i)
        if (text == cbCapitolo->itemText(i) || text == m_chapters.at(i).key()) {
            // Only a different chapter is taken, so retyping the current one keeps its commitment.
            if (m_chapters.at(i).chapter != m_extras.chapter
                || m_chapters.at(i).article != m_extras.article)
                takeChapter(&m_chapters.at(i));
            else
                showCoding();
            return;
        }
    showCoding();
}

void TFrmBuoni::commitmentPicked(int index)
{
    if (index < 0)
        return;
    // The combo index is mapped to m_commitments through the item data that fillCommitments
    // stored.
    const Budget::Commitment &commitment = m_commitments.at(cbImpegno->itemData(index).toInt());
    // A commitment picked first brings its chapter.
    if (m_extras.chapter.isEmpty()) {
        const auto chapter
            = std::find_if(m_chapters.cbegin(), m_chapters.cend(), [&](const auto &c) {
                  return c.chapter == commitment.chapter && c.article == commitment.article;
              });
        // If the commitment's chapter is not in the register, the voucher stays without one.
        if (chapter != m_chapters.cend())
            takeChapter(&*chapter);
    }
    // Set after takeChapter, which clears the commitment whenever the chapter changes.
    m_extras.commitmentYear = commitment.year;
    m_extras.commitmentNumber = commitment.number;
    // The old field takes the number, as the office has always written it there.
    edtN_Impegno->setValue(commitment.number);
    showCoding();
}

// Like chapterTyped: empty text clears the commitment, and text matching no listed entry is
// replaced by the voucher's own commitment.
void TFrmBuoni::commitmentTyped()
{
    const QString text = cbImpegno->currentText().trimmed();
    if (text.isEmpty()) {
        m_extras.commitmentYear = 0;
        m_extras.commitmentNumber = 0;
        showCoding();
        return;
    }
    for (int i = 0; i < cbImpegno->count(); ++i) {
        const Budget::Commitment &c = m_commitments.at(cbImpegno->itemData(i).toInt());
        // Typing the number alone matches the first listed commitment with that number; within one
        // chapter several years may share it.
        if (text == cbImpegno->itemText(i) || text == QString::number(c.number)) {
            if (c.number != m_extras.commitmentNumber || c.year != m_extras.commitmentYear)
                commitmentPicked(i);
            else
                showCoding();
            return;
        }
    }
    showCoding();
}

// m_extras with what the checkboxes, the CIG fields and the kind combo hold now. The exemption box
// decides which one of the CIG and its reason is returned; the other is left empty.
Budget::VoucherExtras TFrmBuoni::extras() const
{
    Budget::VoucherExtras extras = m_extras;
    extras.voucherId = m_voucher->field(QStringLiteral("ID_BUONO")).asInteger();
    extras.codingToComplete = chkDaCompletare->isChecked();
    const bool exempt = chkEsenteCig->isChecked();
    extras.cig = exempt ? QString() : edtCig->text().trimmed();
    extras.cigExemption = exempt ? edtEsenzioneCig->text().trimmed() : QString();
    extras.expenseKindId = cbTipoSpesa->currentData().toLongLong();
    extras.documented = chkDocumentata->isChecked();
    return extras;
}

bool TFrmBuoni::codingAccepted()
{
    // What the user typed and has not left yet counts.
    chapterTyped();
    commitmentTyped();
    const Budget::VoucherExtras coding = extras();
    // Exempt with an empty or blank reason is refused before the ledger is asked.
    if (chkEsenteCig->isChecked() && coding.cigExemption.isEmpty()) {
        MessageBox::message(this, QStringLiteral("Indicare il motivo dell'esenzione dal CIG."));
        edtEsenzioneCig->setFocus();
        return false;
    }
    const Ledger ledger(m_dm);
    const Voucher current = voucher();
    // Focus goes to the first field the refusal can be about. That is the chapter when the coding
    // is incomplete and not marked to complete, the CIG when a non-empty one has a problem, and
    // otherwise the kind of expense.
    if (const QString refusal = ledger.voucherRefusal(current, coding); !refusal.isEmpty()) {
        MessageBox::message(this, refusal);
        if (!coding.codingComplete() && !coding.codingToComplete)
            cbCapitolo->setFocus();
        else if (!OfficeRules::cigProblem(coding.cig).isEmpty() && !coding.cig.isEmpty())
            edtCig->setFocus();
        else
            cbTipoSpesa->setFocus();
        return false;
    }
    // A commitment warning only asks, with No as the default; Yes lets the save go on.
    if (const QString warning = ledger.commitmentWarning(current, coding); !warning.isEmpty())
        return MessageBox::question(this, QStringLiteral("Codifica armonizzata"),
                                    warning + QStringLiteral("\n\nSi vuole comunque salvare?"),
                                    QMessageBox::No, QMessageBox::Warning)
            == QMessageBox::Yes;
    return true;
}
