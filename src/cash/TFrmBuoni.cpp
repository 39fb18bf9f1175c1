#include "cash/TFrmBuoni.h"

#include "cash/InvoiceImport.h"
#include "cash/TdlgAllegati.h"
#include "cash/Tdlgdettaglio.h"
#include "cash/VoucherMath.h"
#include "core/Date.h"
#include "core/Money.h"
#include "data/Ledger.h"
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

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {
const QString kItemsCaption = QStringLiteral("Dettaglio buono");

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
} // namespace

TFrmBuoni::TFrmBuoni(TDm &dm, TdlgDitte *suppliers, QWidget *parent)
    : QDialog(parent),
      m_dm(dm),
      m_voucher(new RecordBuffer(TableDefs::buoni(), this)),
      m_items(new RecordBuffer(TableDefs::buoniItems(), this)),
      m_suppliers(suppliers)
{
    setObjectName(QStringLiteral("FrmBuoni"));
    setWindowTitle(QStringLiteral("Nuovo buono d'ordine")); // named for its voucher by exec()
    setModal(true);
    LayoutMemory::keepWindow(this, objectName());
    m_dettaglio = new Tdlgdettaglio(*m_items, this);

    edtProt_B = textField(this, "edtProt_B");
    edtData_B = named(new DateEdit(this), "edtData_B");
    edtDisponibilita = readOnlyAmount(this, "edtDisponibilita");
    edtRichiedente = textField(this, "edtRichiedente");
    edtNProt_Ric = textField(this, "edtNProt_Ric");
    edtData_Ric = named(new DateEdit(this), "edtData_Ric");
    lkDitte = named(new QComboBox(this), "lkDitte");
    lkDitte->installEventFilter(this);
    btnNuovaDitta = named(new QPushButton(QStringLiteral("&Nuovo..."), this), "btnNuovaDitta");
    btnNuovaDitta->setEnabled(m_suppliers != nullptr);
    edtN_Buono = named(new WholeNumberEdit(this), "edtN_Buono");
    edtN_Impegno = named(new WholeNumberEdit(this), "edtN_Impegno");
    edtData_Rendiconto = named(new DateEdit(this), "edtData_Rendiconto");

    auto *header = new QGridLayout;
    int row = 0;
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

    grdItems = named(new DataGrid(m_items, this), "grdItems");
    grdItems->addColumn(QStringLiteral("Prodotto"), QStringLiteral("Prodotto"));
    grdItems->addColumn(QStringLiteral("Quantita"), QStringLiteral("Q.tà"));
    grdItems->addColumn(QStringLiteral("Imp_Un"), QStringLiteral("Importo U.tario"),
                        ColumnFormat::Money);
    grdItems->addColumn(QStringLiteral("Imp_Tot"), QStringLiteral("Imponibile"),
                        ColumnFormat::Money);
    grdItems->addColumn(QStringLiteral("IVA"), QStringLiteral("% IVA"));
    grdItems->addColumn(QStringLiteral("Imp_Iva"), QStringLiteral("IVA"), ColumnFormat::Money);
    grdItems->addColumn(QStringLiteral("Imp_Ivato"), QStringLiteral("Totale"), ColumnFormat::Money);
    connect(grdItems, &DataGrid::rowActivated, this, &TFrmBuoni::btnModificaClick);
    LayoutMemory::keepGrid(grdItems);
    // The items are worked with the buttons beside them: the export is in the grid's menu only.
    GridExport::addToGrid(grdItems, kItemsCaption);

    btnAggiungi = named(new QPushButton(QStringLiteral("&Aggiungi"), this), "btnAggiungi");
    btnModifica = named(new QPushButton(QStringLiteral("&Modifica"), this), "btnModifica");
    btnElimina = named(new QPushButton(QStringLiteral("&Elimina"), this), "btnElimina");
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
    buttons.ok->setAutoDefault(false);
    buttons.cancel->setAutoDefault(false);
    connect(buttons.ok, &QPushButton::clicked, this, &TFrmBuoni::btnsalvaClick);
    // The receipts and invoices of the voucher, kept with it in the data folder.
    btnAllegati = named(new QPushButton(QStringLiteral("A&llegati..."), this), "btnAllegati");
    btnAllegati->setAutoDefault(false);
    btnAllegati->setToolTip(QStringLiteral("Documenti allegati al buono (ricevute, fatture)"));
    buttons.box->addButton(btnAllegati, QDialogButtonBox::ActionRole);
    connect(btnAllegati, &QPushButton::clicked, this, &TFrmBuoni::btnAllegatiClick);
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
    enableEnterToNextField(this);
    highlightFocusedField(this);
}

bool TFrmBuoni::eventFilter(QObject *watched, QEvent *event)
{
    // Delete on the supplier list leaves the voucher without a supplier.
    if (watched == lkDitte && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        lkDitte->setCurrentIndex(-1);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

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
    lkDitte->setCurrentIndex(supplier.isNull() ? -1 : lkDitte->findData(supplier.asInteger()));
    showTotals();
}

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

int TFrmBuoni::editVoucher(const Voucher &voucher, const QList<VoucherItem> &items)
{
    NewStatementRequested = false;
    AcceptedInvoice.reset();
    // The availability must be that of this voucher's statement; a report may have computed
    // another statement's situation since the statement window last did.
    const qint64 statementId = m_dm.ttRendiconto.field(QStringLiteral("ID_RENDICONTO")).asInteger();
    if (m_dm.cashTotalsStatementId != statementId)
        m_dm.ComputeCashSituation();
    edtDisponibilita->setValue(m_dm.cashTotals.Disponibile + PrevTotale1);
    Voucher copy = voucher;
    if (!copy.date(QStringLiteral("Data_Rendiconto")).isSet())
        copy.setDate(QStringLiteral("Data_Rendiconto"), Date::today());
    m_voucher->loadOne(copy);
    m_voucher->edit();
    QList<RowRecord> rows;
    for (const VoucherItem &item : items)
        rows.append(item);
    m_items->load(rows);
    loadRecord();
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
        AcceptedInvoice = std::move(reading);
    }
}

void TFrmBuoni::btnsalvaClick()
{
    if (!FieldBinding::datesReadable(this, {edtData_B, edtData_Ric, edtData_Rendiconto}))
        return;
    storeRecord();
    DataSet &v = *m_voucher;

    if (v.field(QStringLiteral("Prot_B")).asString().trimmed().isEmpty()) {
        MessageBox::message(this, QStringLiteral("Campo Protocollo obbligatorio"));
        edtProt_B->setFocus();
        return;
    }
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

    const double total = v.field(QStringLiteral("Totale1")).asFloat();
    const double limit = m_dm.ttEsercizi.field(QStringLiteral("LIMITE_MAX_SP")).asFloat();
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
    if (VoucherMath::increaseFits(total, PrevTotale1, m_dm.cashTotals.Disponibile)) {
        accept();
        return;
    }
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
    const VoucherMath::VoucherTotals totals = VoucherMath::sumItems(amounts);
    DataSet &v = *m_voucher;
    v.field(QStringLiteral("Totale")).setAsFloat(totals.totale);
    v.field(QStringLiteral("Iva_tot")).setAsFloat(totals.ivaTot);
    v.field(QStringLiteral("Totale1")).setAsFloat(totals.totale1);
    showTotals();
}

void TFrmBuoni::editItem(bool inserting)
{
    DataSet &items = *m_items;
    const bool stored = CommandGuard::editInDialog(
        this, items,
        [&] {
            if (inserting) {
                items.append();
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
        CommandGuard::run(this, [&] { items.remove(); });
    }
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
    if (!CommandGuard::run(this,
                           [&] { id = Ledger(m_dm).addSupplier(m_suppliers->supplier()).id(); }))
        return;
    loadSuppliers();
    lkDitte->setCurrentIndex(lkDitte->findData(id));
}
