/*
 * Builds one search dialog that serves two lookups: a voucher number on its own, or an invoice
 * number together with a supplier name. The caller picks the mode by calling askNumber or
 * askInvoice before running the dialog. Each of these hides the other mode's widgets and resets
 * the fields it shows. The getters read the fields once the dialog closes. All six widgets sit in
 * one grid, so hidden widgets take no space.
 */
#include "cash/TdlgcercaB.h"

#include "widgets/DialogHelpers.h"
#include "widgets/WholeNumberEdit.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TdlgcercaB::TdlgcercaB(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgcercaB"));
    setWindowTitle(QStringLiteral("Cerca"));
    edtNumero = new WholeNumberEdit(this);
    edtNumero->setObjectName(QStringLiteral("edtNumero"));
    edtFattura = new QLineEdit(this);
    edtFattura->setObjectName(QStringLiteral("edtFattura"));
    edtFattura->setMaxLength(20);
    edtRagSoc = new QLineEdit(this);
    edtRagSoc->setObjectName(QStringLiteral("edtRagSoc"));
    edtRagSoc->setMaxLength(60);
    edtRagSoc->setMinimumWidth(280);
    makeUpperCase(edtRagSoc);
    lblNumero = new QLabel(QStringLiteral("Buono N."), this);
    lblFattura = new QLabel(QStringLiteral("N.Fattura/Scontrino"), this);
    lblRagSoc = new QLabel(QStringLiteral("Ragione Sociale"), this);

    auto *grid = new QGridLayout;
    grid->addWidget(lblNumero, 0, 0);
    grid->addWidget(edtNumero, 0, 1);
    grid->addWidget(lblFattura, 1, 0);
    grid->addWidget(edtFattura, 1, 1);
    grid->addWidget(lblRagSoc, 2, 0);
    grid->addWidget(edtRagSoc, 2, 1);

    const DialogButtons buttons = addDialogButtons(this, QStringLiteral("&Cerca"), "btnCerca",
                                                   QStringLiteral("&Annulla"), "btnAnnulla");
    // Only the search button is connected here, and being the default it also answers Enter from
    // any field.
    buttons.ok->setDefault(true);
    connect(buttons.ok, &QPushButton::clicked, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    // With a fixed size constraint the window follows its size hint, so switching modes shrinks or
    // grows it to the visible rows instead of leaving blank space.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addLayout(grid);
    layout->addWidget(buttons.box);
    highlightFocusedField(this);
}

void TdlgcercaB::askNumber()
{
    for (QWidget *w : {static_cast<QWidget *>(lblFattura), static_cast<QWidget *>(edtFattura),
                       static_cast<QWidget *>(lblRagSoc), static_cast<QWidget *>(edtRagSoc)})
        w->hide();
    lblNumero->show();
    edtNumero->show();
    // The value is reset to 0 and selected, so the first digit typed replaces it.
    edtNumero->setValue(0);
    edtNumero->selectAll();
    edtNumero->setFocus();
}

void TdlgcercaB::askInvoice()
{
    lblNumero->hide();
    edtNumero->hide();
    for (QWidget *w : {static_cast<QWidget *>(lblFattura), static_cast<QWidget *>(edtFattura),
                       static_cast<QWidget *>(lblRagSoc), static_cast<QWidget *>(edtRagSoc)})
        w->show();
    // Both fields are emptied on each call so a previous search's text is not carried into the
    // next one.
    edtFattura->clear();
    edtRagSoc->clear();
    edtFattura->setFocus();
}

QString TdlgcercaB::numberText() const
{
    // The raw text, alongside number()'s value, for callers that need exactly what was typed.
    return edtNumero->text();
}

qint64 TdlgcercaB::number() const
{
    return edtNumero->value();
}

QString TdlgcercaB::invoice() const
{
    return edtFattura->text();
}

QString TdlgcercaB::supplier() const
{
    return edtRagSoc->text();
}
