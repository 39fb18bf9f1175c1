/*
 * Collects the reason for annulling the voucher at the current row of ttBuoni. exec shows that
 * voucher's number and its Totale1 amount in display-only fields, and empties the reason each time
 * it runs. The Elimina button stores the typed text in m_reason and accepts, so reason() holds the
 * text of the last confirmed showing.
 */
#include "cash/Tdlgstorno.h"

#include "data/TDm.h"
#include "widgets/DialogHelpers.h"
#include "widgets/MoneyEdit.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

Tdlgstorno::Tdlgstorno(TDm &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("dlgstorno"));
    setWindowTitle(QStringLiteral("Elimina Buono"));
    edtNumero = new QLineEdit(this);
    edtNumero->setObjectName(QStringLiteral("edtNumero"));
    makeDisplayOnly(edtNumero);
    edtImporto = new MoneyEdit(this);
    edtImporto->setObjectName(QStringLiteral("edtImporto"));
    makeDisplayOnly(edtImporto);
    edtMotivazione = new QLineEdit(this);
    edtMotivazione->setObjectName(QStringLiteral("edtMotivazione"));
    edtMotivazione->setMinimumWidth(360);
    makeUpperCase(edtMotivazione);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("N."), edtNumero);
    form->addRow(QStringLiteral("Importo"), edtImporto);
    form->addRow(QStringLiteral("Motivazione"), edtMotivazione);

    const DialogButtons buttons = addDialogButtons(this, QStringLiteral("&Elimina"), "btnElimina",
                                                   QStringLiteral("&Annulla"), "btnAnnulla");
    // Being the default, the Elimina button answers Enter from the reason field.
    buttons.ok->setDefault(true);
    connect(buttons.ok, &QPushButton::clicked, this, &Tdlgstorno::btnEliminaClick);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons.box);
    highlightFocusedField(this);
}

int Tdlgstorno::exec()
{
    Table &vouchers = m_dm.ttBuoni;
    edtNumero->setText(vouchers.field(QStringLiteral("N_Buono")).asString());
    edtImporto->setValue(vouchers.field(QStringLiteral("Totale1")).asFloat());
    // The reason is capped at the declared size of ttStorico's Descrizione field.
    edtMotivazione->setMaxLength(m_dm.ttStorico.field(QStringLiteral("Descrizione")).info().size);
    // Cleared on every showing so a reason typed for an earlier voucher is not offered again.
    edtMotivazione->clear();
    edtMotivazione->setFocus();
    return QDialog::exec();
}

void Tdlgstorno::btnEliminaClick()
{
    // The text is kept before accept() so it stays readable after exec() returns.
    m_reason = edtMotivazione->text();
    accept();
}
