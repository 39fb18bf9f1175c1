/*
 * Edits the entity's details held in a Configuration. The constructor lays out five upper-case
 * line edits in three groups, with Salva and Annulla buttons, and Enter moves between the fields.
 * edit copies the configuration into the fields, runs the dialog modally and writes the fields
 * back only when it is accepted. The dialog is built once and reused, so edit refills every field
 * each time it is called.
 */
#include "shell/TdlgPers.h"

#include "shell/AppState.h"
#include "widgets/DialogHelpers.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Each field is at least 320 pixels wide and passes through makeUpperCase, so every value edit
// returns has gone through that helper.
QLineEdit *field(QWidget *parent, const char *name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMinimumWidth(320);
    makeUpperCase(edit);
    return edit;
}
} // namespace

TdlgPers::TdlgPers(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgPers"));
    setWindowTitle(QStringLiteral("Personalizzazione"));

    auto *ente = new QGroupBox(QStringLiteral("Dati Ente"), this);
    dEnte = field(ente, "dEnte");
    dtel = field(ente, "dtel");
    dFax = field(ente, "dFax");
    auto *enteForm = new QFormLayout(ente);
    enteForm->addRow(QStringLiteral("Ente:"), dEnte);
    enteForm->addRow(QStringLiteral("Tel:"), dtel);
    enteForm->addRow(QStringLiteral("Fax:"), dFax);

    auto *responsabile = new QGroupBox(QStringLiteral("Responsabile"), this);
    Dresponsabile = field(responsabile, "Dresponsabile");
    (new QFormLayout(responsabile))->addRow(QStringLiteral("Cognome e Nome"), Dresponsabile);

    auto *dirigente = new QGroupBox(QStringLiteral("Dirigente"), this);
    DDirigente = field(dirigente, "DDirigente");
    (new QFormLayout(dirigente))->addRow(QStringLiteral("Cognome e Nome"), DDirigente);

    const DialogButtons buttons = addDialogButtons(this, QStringLiteral("&Salva"), "btnSalva",
                                                   QStringLiteral("&Annulla"), "btnAnnulla");

    addSaveShortcut(this, buttons.ok);
    // Enter moves between the fields; only a click or Alt+S saves.
    buttons.ok->setAutoDefault(false);
    buttons.cancel->setAutoDefault(false);
    connect(buttons.ok, &QPushButton::clicked, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ente);
    layout->addWidget(responsabile);
    layout->addWidget(dirigente);
    layout->addWidget(buttons.box);
    enableEnterToNextField(this);
}

bool TdlgPers::edit(Configuration &config)
{
    dEnte->setText(config.entityName);
    dtel->setText(config.telephone);
    dFax->setText(config.fax);
    Dresponsabile->setText(config.responsible);
    DDirigente->setText(config.manager);
    // Focus goes back to the entity name at every opening, not to whichever field had it last
    // time.
    dEnte->setFocus();
    // Annulla or closing the window leaves config untouched and returns false. None of the five
    // fields is copied back.
    if (exec() != QDialog::Accepted)
        return false;
    // All five values are taken from the fields as they stand, including empty ones.
    config.entityName = dEnte->text();
    config.telephone = dtel->text();
    config.fax = dFax->text();
    config.responsible = Dresponsabile->text();
    config.manager = DDirigente->text();
    return true;
}
