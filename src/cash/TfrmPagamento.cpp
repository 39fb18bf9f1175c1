/*
 * Edits the payment of the voucher at the current row of ttBuoni. exec forgets any invoice read in
 * an earlier showing. FormShow then loads Ledger::proposedPayment along with the voucher's number,
 * chapter, firm, total and split-payment extras. Reading an electronic invoice replaces the
 * invoice number and the split-payment figures and is kept in m_invoice. btnsalvaClick builds a
 * Ledger::Payment from the widgets and lets the ledger refuse it or warn about cash; only then
 * does it store the payment in m_payment and accept.
 */
#include "cash/TfrmPagamento.h"

#include "cash/InvoiceImport.h"
#include "core/Date.h"
#include "data/Codes.h"
#include "data/TDm.h"
#include "widgets/DateEdit.h"
#include "widgets/DialogHelpers.h"
#include "widgets/FieldBinding.h"
#include "widgets/MessageBox.h"
#include "widgets/MoneyEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {
// Both helpers create a named field that only shows values; the window fills them from the
// voucher.
QLineEdit *readOnlyField(QWidget *parent, const char *name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    makeDisplayOnly(edit);
    return edit;
}

MoneyEdit *readOnlyAmount(QWidget *parent, const char *name)
{
    auto *edit = new MoneyEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    makeDisplayOnly(edit);
    return edit;
}
} // namespace

TfrmPagamento::TfrmPagamento(TDm &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("frmPagamento"));
    setWindowTitle(QStringLiteral("SERVIZIO ECONOMATO"));

    auto *state = new QGroupBox(QStringLiteral("Stato del Pagamento"), this);
    state->setObjectName(QStringLiteral("rgStato"));
    // Both radio buttons share the group box as parent, which makes them mutually exclusive.
    rbNonPagato = new QRadioButton(QStringLiteral("In attesa di Fattura dal Fornitore"), state);
    rbNonPagato->setObjectName(QStringLiteral("rbNonPagato"));
    rbPagato = new QRadioButton(
        QStringLiteral("Pagamento avvenuto (indicare gli estremi sottostanti)"), state);
    rbPagato->setObjectName(QStringLiteral("rbPagato"));
    auto *stateLayout = new QVBoxLayout(state);
    stateLayout->addWidget(rbNonPagato);
    stateLayout->addWidget(rbPagato);

    chkNonEseguita = new QCheckBox(QStringLiteral("La fornitura non sarà più eseguita"), this);
    chkNonEseguita->setObjectName(QStringLiteral("chkNonEseguita"));
    // A paid supply has been made: choosing the payment clears the tick at once.
    connect(rbPagato, &QRadioButton::toggled, this, [this](bool paid) {
        if (paid)
            chkNonEseguita->setChecked(false);
    });

    auto *title = new QLabel(QStringLiteral("Estremi di avvenuto pagamento:"), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    edtNumero = readOnlyField(this, "edtNumero");
    edtCapitolo = readOnlyField(this, "edtCapitolo");
    edtDitta = readOnlyField(this, "edtDitta");
    edtFattura = new QLineEdit(this);
    edtFattura->setObjectName(QStringLiteral("edtFattura"));
    edtImporto = readOnlyAmount(this, "edtImporto");
    // Under split payment the supplier receives the taxable amount; the VAT stays with the
    // office for the Treasury. The voucher's own figures stay whole.
    edtAlFornitore = readOnlyAmount(this, "edtAlFornitore");
    edtIvaTrattenuta = readOnlyAmount(this, "edtIvaTrattenuta");
    cbMezzo = new QComboBox(this);
    cbMezzo->setObjectName(QStringLiteral("cbMezzo"));
    // Each item stores the enum's integer as its data, and findData and currentData convert back,
    // so the combo's order does not affect the saved value.
    for (const Budget::PaymentMeans means :
         {Budget::PaymentMeans::Cash, Budget::PaymentMeans::PrepaidCard,
          Budget::PaymentMeans::BankTransfer, Budget::PaymentMeans::PagoPa,
          Budget::PaymentMeans::Other})
        cbMezzo->addItem(Budget::meansName(means), int(means));
    // The signal covers user changes; FormShow calls meansChanged itself because setting an
    // unchanged index emits nothing.
    connect(cbMezzo, &QComboBox::currentIndexChanged, this, &TfrmPagamento::meansChanged);
    edtAvvisoPagoPA = new QLineEdit(this);
    edtAvvisoPagoPA->setObjectName(QStringLiteral("edtAvvisoPagoPA"));
    edtAvvisoPagoPA->setMaxLength(18);
    // Only digits, up to 18, pass the validator; shorter strings are accepted while typing.
    edtAvvisoPagoPA->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,18}")), edtAvvisoPagoPA));
    edtAvvisoPagoPA->setToolTip(QStringLiteral("Il codice avviso di 18 cifre"));
    lblAvviso = new QLabel(QStringLiteral("Codice avviso pagoPA"), this);
    lblAvviso->setBuddy(edtAvvisoPagoPA);
    // The form is kept so showSplitPayment can show or hide its two split-payment rows.
    auto *details = m_details = new QFormLayout;
    details->addRow(QStringLiteral("DISPOSITIVO DI PAGAMENTO DEL BUONO N."), edtNumero);
    details->addRow(QStringLiteral("Capitolo"), edtCapitolo);
    details->addRow(QStringLiteral("Ditta"), edtDitta);
    details->addRow(QStringLiteral("N. Fattura / Scontrino:"), edtFattura);
    details->addRow(QStringLiteral("Importo pagato"), edtImporto);
    details->addRow(QStringLiteral("Al fornitore: €"), edtAlFornitore);
    details->addRow(QStringLiteral("IVA trattenuta (scissione dei pagamenti): €"),
                    edtIvaTrattenuta);
    auto *meansLabel = new QLabel(QStringLiteral("&Mezzo di pagamento"), this);
    meansLabel->setBuddy(cbMezzo);
    details->addRow(meansLabel, cbMezzo);
    details->addRow(lblAvviso, edtAvvisoPagoPA);

    auto *receipt = new QGroupBox(QStringLiteral("QUIETANZA"), this);
    receipt->setObjectName(QStringLiteral("gbQuietanza"));
    edtRicevuta = readOnlyAmount(receipt, "edtRicevuta");
    edtData = new DateEdit(receipt);
    edtData->setObjectName(QStringLiteral("edtData"));
    auto *receiptLayout = new QFormLayout(receipt);
    receiptLayout->addRow(QStringLiteral("Per ricevuta della somma di :"), edtRicevuta);
    receiptLayout->addRow(QStringLiteral("Lì"), edtData);

    const DialogButtons buttons = addDialogButtons(this, QStringLiteral("Salva"), "btnsalva",
                                                   QStringLiteral("Annulla"), "btnannulla");

    addSaveShortcut(this, buttons.ok);
    buttons.ok->setDefault(true);
    connect(buttons.ok, &QPushButton::clicked, this, &TfrmPagamento::btnsalvaClick);
    // The supplier's electronic invoice fills the invoice number, after its checks.
    auto *einvoice = new QPushButton(QStringLiteral("&Fattura elettronica..."), this);
    einvoice->setObjectName(QStringLiteral("btnFatturaElettronica"));
    // Without this the button could take Enter when focused, instead of Salva.
    einvoice->setAutoDefault(false);
    einvoice->setToolTip(QStringLiteral("Legge la fattura elettronica del fornitore (.xml o .p7m) "
                                        "e ne riporta il numero"));
    buttons.box->addButton(einvoice, QDialogButtonBox::ActionRole);
    connect(einvoice, &QPushButton::clicked, this, [this] {
        // An empty result leaves the invoice field, the split-payment figures and any earlier
        // reading untouched.
        if (std::optional<InvoiceImport::Reading> reading
            = InvoiceImport::chooseFor(this, m_dm, Ledger(m_dm).currentVoucher())) {
            edtFattura->setText(reading->number);
            showSplitPayment(reading->splitPayment, reading->retainedVat);
            // The reading is moved in only after its fields have been copied to the window.
            m_invoice = std::move(reading);
        }
    });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(state);
    layout->addWidget(chkNonEseguita);
    layout->addSpacing(6);
    layout->addWidget(title);
    layout->addLayout(details);
    layout->addWidget(receipt);
    layout->addWidget(buttons.box);
    setMinimumWidth(520);
    enableEnterToNextField(this);
    highlightFocusedField(this);
}

int TfrmPagamento::exec()
{
    // Reset so an invoice accepted in an earlier showing is not reported again through
    // acceptedInvoice().
    m_invoice.reset();
    FormShow();
    return QDialog::exec();
}

void TfrmPagamento::FormShow()
{
    Table &vouchers = m_dm.ttBuoni;
    // The ledger's proposal is the starting state; it is replaced by the user's payment only on a
    // successful save.
    m_payment = Ledger(m_dm).proposedPayment();
    rbPagato->setChecked(m_payment.paid);
    rbNonPagato->setChecked(!m_payment.paid);
    chkNonEseguita->setChecked(m_payment.supplyAbandoned);

    const QString invoice = m_payment.invoiceNumber;
    // The first item says what the voucher waits for; a paid voucher with its invoice keeps the
    // text the item last had.
    if (invoice.isEmpty())
        rbNonPagato->setText(QStringLiteral("In attesa di fattura dal Fornitore"));
    else if (rbNonPagato->isChecked())
        rbNonPagato->setText(QStringLiteral("Pagamento non ancora avvenuto"));

    edtNumero->setText(vouchers.field(QStringLiteral("N_Buono")).asString());
    edtCapitolo->setText(vouchers.field(QStringLiteral("Capitolo")).asString());
    edtDitta->setText(vouchers.field(QStringLiteral("lkDitte")).asString());
    // The invoice edit's limit follows the declared size of the N_fattura column.
    edtFattura->setMaxLength(vouchers.field(QStringLiteral("N_fattura")).info().size);
    edtFattura->setText(invoice);
    // A payment is always of the voucher's whole amount.
    const double amount = vouchers.field(QStringLiteral("Totale1")).asFloat();
    edtImporto->setValue(amount);
    edtRicevuta->setValue(amount);
    edtData->setDate(m_payment.paidOn);
    const Budget::VoucherExtras extras
        = Budget::extrasOf(m_dm, vouchers.field(QStringLiteral("ID_BUONO")).asInteger());
    // The split-payment rows start from the voucher's stored extras; an invoice read afterwards
    // overrides them.
    showSplitPayment(extras.splitPayment, extras.retainedVat);
    // A petty-cash office pays in cash unless it says otherwise.
    const Budget::PaymentMeans means = m_payment.means == Budget::PaymentMeans::Unknown
        ? Budget::PaymentMeans::Cash
        : m_payment.means;
    // findData returns -1 for a means that has no combo item, and std::max turns that into the
    // first item, cash.
    cbMezzo->setCurrentIndex(std::max(0, cbMezzo->findData(int(means))));
    edtAvvisoPagoPA->setText(m_payment.pagoPaNotice);
    // Called directly because setCurrentIndex emits no signal when the index does not change.
    meansChanged();
    adjustSize(); // the split payment's rows come and go with the voucher
    (m_payment.paid ? rbPagato : rbNonPagato)->setFocus();
}

void TfrmPagamento::btnsalvaClick()
{
    // Returns without saving when datesReadable reports the date field unreadable.
    if (!FieldBinding::datesReadable(this, {edtData}))
        return;
    Ledger::Payment payment;
    payment.paid = rbPagato->isChecked();
    payment.supplyAbandoned = chkNonEseguita->isChecked();
    payment.invoiceNumber = edtFattura->text();
    payment.paidOn = edtData->date();
    payment.means = Budget::PaymentMeans(cbMezzo->currentData().toInt());
    // A notice is kept only with pagoPA; for any other means it is dropped, even if text remains
    // in the disabled field.
    payment.pagoPaNotice
        = payment.means == Budget::PaymentMeans::PagoPa ? edtAvvisoPagoPA->text() : QString();
    const Ledger ledger(m_dm);
    // A refusal keeps the window open with the ledger's reason, and nothing is stored.
    if (const QString refusal = ledger.paymentRefusal(payment); !refusal.isEmpty()) {
        MessageBox::message(this, refusal);
        return;
    }
    // The cash warning needs an explicit Yes; No is the default, so Enter or closing the box
    // cancels the save.
    if (const QString warning = ledger.splitCashWarning(payment); !warning.isEmpty()
        && MessageBox::question(this, windowTitle(),
                                warning
                                    + QStringLiteral("\n\nSi vuole comunque registrare il "
                                                     "pagamento in contanti?"),
                                QMessageBox::No, QMessageBox::Warning)
            != QMessageBox::Yes)
        return;
    // m_payment changes only here, so a refused or cancelled save leaves the proposal loaded by
    // FormShow.
    m_payment = payment;
    accept();
}

void TfrmPagamento::meansChanged()
{
    const bool pagoPa
        = Budget::PaymentMeans(cbMezzo->currentData().toInt()) == Budget::PaymentMeans::PagoPa;
    edtAvvisoPagoPA->setEnabled(pagoPa);
    lblAvviso->setEnabled(pagoPa);
}

void TfrmPagamento::showSplitPayment(bool split, double retainedVat)
{
    // Example: a Totale1 of 100.00 with 18.03 of retained VAT shows 81.97 to the supplier and
    // 18.03 retained.
    const double amount = m_dm.ttBuoni.field(QStringLiteral("Totale1")).asFloat();
    edtAlFornitore->setValue(amount - retainedVat);
    edtIvaTrattenuta->setValue(retainedVat);
    // The rows are hidden when there is no split payment; the figures are still set so they are
    // ready if a later invoice turns it on.
    m_details->setRowVisible(edtAlFornitore, split);
    m_details->setRowVisible(edtIvaTrattenuta, split);
}
