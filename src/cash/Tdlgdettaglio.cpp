/*
 * Edits one voucher item held on the item DataSet's current record. execOnRecord copies the record
 * into the editors and the two radio groups, then runs the modal dialog. btnSalvaClick writes
 * every edited value back to the record and then validates. Only a passing check computes Imp_Tot,
 * Imp_Iva and Imp_Ivato through VoucherMath and accepts. The treatment group (codes F, E, I)
 * drives applyTreatment, which zeroes and locks the VAT percentage and disables the document
 * choice for F and E. Radio choices are matched by a "code" property rather than by button
 * identity.
 */
#include "cash/Tdlgdettaglio.h"

#include "cash/VoucherMath.h"
#include "data/DataSet.h"
#include "widgets/DialogHelpers.h"
#include "widgets/MessageBox.h"
#include "widgets/MoneyEdit.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {
const QString kCaption = QStringLiteral("Dettaglio buono");

// Each button carries its code as a dynamic property, which selectCode and checkedCode compare
// with the stored field value. The box must already have a layout, since the button is appended to
// box->layout().
QRadioButton *addChoice(QGroupBox *box, QButtonGroup *group, const char *name, const QString &text,
                        const char *code)
{
    auto *button = new QRadioButton(text, box);
    button->setObjectName(QString::fromLatin1(name));
    button->setProperty("code", QString::fromLatin1(code));
    group->addButton(button);
    box->layout()->addWidget(button);
    return button;
}

// Checks the button whose code equals code and unchecks the rest. For example, "E" on the
// treatment group checks rbEsente only, while an empty or unknown code leaves every button
// unchecked.
void selectCode(QButtonGroup *group, const QString &code)
{
    // Exclusive groups refuse to clear a checked button; the item may have no choice yet.
    group->setExclusive(false);
    for (QAbstractButton *button : group->buttons())
        button->setChecked(button->property("code").toString() == code);
    group->setExclusive(true);
}

// Returns an empty string when nothing is checked, which btnSalvaClick treats as a missing choice.
QString checkedCode(const QButtonGroup *group)
{
    const QAbstractButton *button = group->checkedButton();
    return button ? button->property("code").toString() : QString();
}
} // namespace

Tdlgdettaglio::Tdlgdettaglio(DataSet &items, QWidget *parent) : QDialog(parent), m_items(items)
{
    setObjectName(QStringLiteral("dlgdettaglio"));
    setWindowTitle(kCaption);
    setModal(true);

    edtProdotto = new QLineEdit(this);
    edtProdotto->setObjectName(QStringLiteral("edtProdotto"));
    edtImp_Un = new MoneyEdit(this);
    edtImp_Un->setObjectName(QStringLiteral("edtImp_Un"));
    edtImp_Un->setAllowNegative(true); // a discount line is a negative price
    edtQuantita = new QLineEdit(this);
    edtQuantita->setObjectName(QStringLiteral("edtQuantita"));
    // Allows an optional minus and at most nine digits, so the text always fits a qint64. An empty
    // field or a lone "-" is accepted here and converts to 0 in btnSalvaClick.
    edtQuantita->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("-?[0-9]{0,9}")), edtQuantita));
    edtQuantita->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edtIVA = new MoneyEdit(this);
    edtIVA->setObjectName(QStringLiteral("edtIVA"));
    edtIVA->setAllowNegative(true);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Prodotto"), edtProdotto);
    form->addRow(QStringLiteral("Prezzo unitario"), edtImp_Un);
    form->addRow(QStringLiteral("Quantità"), edtQuantita);
    form->addRow(QStringLiteral("Perc. IVA"), edtIVA);

    rgDati_Iva = new QGroupBox(QStringLiteral("Dati IVA"), this);
    rgDati_Iva->setObjectName(QStringLiteral("rgDati_Iva"));
    rgDati_Iva->setLayout(new QVBoxLayout);
    // The button groups are parented to the dialog, not to the boxes; the boxes only lay the
    // buttons out.
    m_datiIva = new QButtonGroup(this);
    addChoice(rgDati_Iva, m_datiIva, "rbFuoriCampo", QStringLiteral("F.C. (Fuori campo IVA)"), "F");
    addChoice(rgDati_Iva, m_datiIva, "rbEsente", QStringLiteral("Esente exArt.10 D.P.R. 633/ 1972"),
              "E");
    addChoice(rgDati_Iva, m_datiIva, "rbImponibile", QStringLiteral("Imponibile"), "I");

    rgSoggetto = new QGroupBox(QStringLiteral("Soggetto a:"), this);
    rgSoggetto->setObjectName(QStringLiteral("rgSoggetto"));
    rgSoggetto->setLayout(new QVBoxLayout);
    m_soggetto = new QButtonGroup(this);
    addChoice(rgSoggetto, m_soggetto, "rbFattura", QStringLiteral("Fattura"), "F");
    addChoice(rgSoggetto, m_soggetto, "rbScontrino", QStringLiteral("Scontrino"), "C");

    // Only the treatment group re-runs applyTreatment. buttonClicked is not emitted by setChecked,
    // so execOnRecord calls applyTreatment itself after loading the choices.
    connect(m_datiIva, &QButtonGroup::buttonClicked, this, &Tdlgdettaglio::applyTreatment);
    arrowsChoose(m_datiIva);
    arrowsChoose(m_soggetto);

    auto *choices = new QHBoxLayout;
    choices->addWidget(rgDati_Iva);
    choices->addWidget(rgSoggetto);

    const DialogButtons buttons = addDialogButtons(this, QStringLiteral("&Salva"), "btnSalva",
                                                   QStringLiteral("&Annulla"), "btnAnnulla");

    addSaveShortcut(this, buttons.ok);
    connect(buttons.ok, &QPushButton::clicked, this, &Tdlgdettaglio::btnSalvaClick);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(choices);
    layout->addWidget(buttons.box);
    enableEnterToNextField(this);
    highlightFocusedField(this);
}

QString Tdlgdettaglio::datiIva() const
{
    return checkedCode(m_datiIva);
}

QString Tdlgdettaglio::soggetto() const
{
    return checkedCode(m_soggetto);
}

// Example: choosing "E" unchecks both Fattura and Scontrino, sets the percentage to 0, makes it
// read-only and disables the Soggetto box. Choosing "I" afterwards unlocks both but leaves the
// percentage at 0 and no document chosen.
void Tdlgdettaglio::applyTreatment()
{
    const QString treatment = datiIva();
    const bool noVat = treatment == QLatin1String("F") || treatment == QLatin1String("E");
    if (noVat) {
        selectCode(m_soggetto, QString());
        edtIVA->setValue(0.0);
    }
    // These two lines sit outside the if, so switching back to a taxable item unlocks what an F or
    // E choice had locked.
    edtIVA->setReadOnly(noVat);
    rgSoggetto->setEnabled(!noVat);
}

int Tdlgdettaglio::execOnRecord()
{
    // The edit's limit follows the declared size of the Prodotto column, so it cannot hold more
    // than the record stores.
    edtProdotto->setMaxLength(m_items.field(QStringLiteral("Prodotto")).info().size);
    edtProdotto->setText(m_items.field(QStringLiteral("Prodotto")).asString());
    edtImp_Un->setValue(m_items.field(QStringLiteral("Imp_Un")).asFloat());
    const Field quantity = m_items.field(QStringLiteral("Quantita"));
    // A null quantity is shown as an empty field rather than as "0".
    edtQuantita->setText(quantity.isNull() ? QString() : QString::number(quantity.asInteger()));
    edtIVA->setValue(m_items.field(QStringLiteral("IVA")).asFloat());
    selectCode(m_datiIva, m_items.field(QStringLiteral("Dati_Iva")).asString());
    selectCode(m_soggetto, m_items.field(QStringLiteral("Soggetto")).asString());
    edtIVA->setReadOnly(false);
    rgSoggetto->setEnabled(true);
    // The loaded treatment is applied here because selectCode emits no click. For a stored F or E
    // item this also clears the document choice and zeroes the percentage in the editors.
    applyTreatment();
    edtProdotto->setFocus();
    // The result is Accepted only through the accept() at the end of btnSalvaClick.
    return exec();
}

void Tdlgdettaglio::btnSalvaClick()
{
    // All values are read once, so the record and the checks below use the same figures.
    const QString prodotto = edtProdotto->text();
    const double unitPrice = edtImp_Un->value();
    const qint64 quantity = edtQuantita->text().trimmed().toLongLong();
    const double vat = edtIVA->value();
    const QString treatment = datiIva();
    const QString document = soggetto();

    // Fields are written before any check, so the record, which the caller keeps in insert or edit
    // state, holds the typed values even when the save is refused and the dialog stays open.
    m_items.field(QStringLiteral("Prodotto")).setAsString(prodotto);
    m_items.field(QStringLiteral("Imp_Un")).setAsFloat(unitPrice);
    m_items.field(QStringLiteral("Quantita")).setAsInteger(quantity);
    m_items.field(QStringLiteral("IVA")).setAsFloat(vat);
    m_items.field(QStringLiteral("Dati_Iva")).setAsString(treatment);
    m_items.field(QStringLiteral("Soggetto")).setAsString(document);

    // Each error VoucherMath reports for the product, price and quantity is shown on its own line
    // of the message.
    const QStringList errors = VoucherMath::itemErrors(prodotto, unitPrice, quantity);
    if (!errors.isEmpty()) {
        MessageBox::show(this, kCaption,
                         QStringLiteral("Attenzione sono state rilevate le seguenti "
                                        "segnalazioni:\n")
                             + errors.join(QLatin1Char('\n')) + QLatin1Char('\n'),
                         QMessageBox::Critical);
        // Returning without accept() leaves the dialog open for corrections.
        return;
    }
    // A treatment is always required; a document choice is required only for a taxable "I" item,
    // since F and E disable that box.
    if (treatment.isEmpty() || (treatment == QLatin1String("I") && document.isEmpty())) {
        // Which choice is missing, and the focus on it.
        const bool noTreatment = treatment.isEmpty();
        MessageBox::message(this,
                            noTreatment ? QStringLiteral("Completare l'Inserimento dei dati: "
                                                         "scegliere i Dati IVA.")
                                        : QStringLiteral("Completare l'Inserimento dei dati: "
                                                         "indicare se la spesa è soggetta a "
                                                         "Fattura o Scontrino."));
        QButtonGroup *missing = noTreatment ? m_datiIva : m_soggetto;
        // Focus goes to the first button of whichever group is missing, so arrow keys can pick the
        // choice at once.
        missing->buttons().constFirst()->setFocus();
        return;
    }
    // Whether a percentage is usable depends on the treatment and the document, so all three are
    // passed together.
    if (!VoucherMath::vatPercentUsable(treatment, document, vat)) {
        MessageBox::message(this, QStringLiteral("Percentuale IVA non valida."));
        edtIVA->setFocus();
        return;
    }
    // The amounts are computed only once every check has passed, and are written before accept()
    // so the caller can post a complete record.
    const VoucherMath::ItemAmounts amounts
        = VoucherMath::itemAmounts(treatment, document, quantity, unitPrice, vat);
    m_items.field(QStringLiteral("Imp_Tot")).setAsFloat(amounts.impTot);
    m_items.field(QStringLiteral("Imp_Iva")).setAsFloat(amounts.impIva);
    m_items.field(QStringLiteral("Imp_Ivato")).setAsFloat(amounts.impIvato);
    accept();
}
