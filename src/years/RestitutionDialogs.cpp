/*
 * Two dialogs edit one restitution's receipt number and date on a copy of the current fiscal year.
 * The Restitution value that each subclass passes picks which pair of fields exec and
 * btnSalvaClick use. exec refreshes the copy from the table, btnSalvaClick writes the editors into
 * it and accepts, and the caller reads year() afterwards.
 */
#include "years/RestitutionDialogs.h"

#include "data/Table.h"
#include "widgets/DateEdit.h"
#include "widgets/DialogHelpers.h"
#include "widgets/FieldBinding.h"
#include "widgets/WholeNumberEdit.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

RestitutionDialog::RestitutionDialog(Table &years, Restitution which, const Texts &texts,
                                     QWidget *parent)
    : QDialog(parent), m_years(years), m_which(which), m_record(years.def())
{
    setWindowTitle(texts.caption);
    dNumero = new WholeNumberEdit(this);
    dNumero->setObjectName(QStringLiteral("dNumero"));
    dData = new DateEdit(this);
    dData->setObjectName(QStringLiteral("dData"));
    auto *form = new QFormLayout;
    form->addRow(texts.numberLabel, dNumero);
    form->addRow(texts.dateLabel, dData);

    const DialogButtons buttons
        = addDialogButtons(this, texts.save, "btnSalva", texts.cancel, "btnAnnulla");

    addSaveShortcut(this, buttons.ok);
    // With no auto-default button, Enter is left to enableEnterToNextField instead of pressing
    // Salva.
    buttons.ok->setAutoDefault(false);
    buttons.cancel->setAutoDefault(false);
    connect(buttons.ok, &QPushButton::clicked, this, &RestitutionDialog::btnSalvaClick);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons.box);
    enableEnterToNextField(this);
    highlightFocusedField(this);
}

int RestitutionDialog::exec()
{
    // Each run starts again from the table's current record, so typing left over from a cancelled
    // run is dropped.
    m_record.loadOne(RowRecord::fromCurrent(m_years.def(), m_years));
    // Edit mode lets btnSalvaClick write into the copy's fields.
    m_record.edit();
    dNumero->load(m_record.field(FiscalYear::restitutionNumberField(m_which)));
    FieldBinding::loadDate(dData, m_record.field(FiscalYear::restitutionDateField(m_which)));
    dNumero->setFocus();
    return QDialog::exec();
}

void RestitutionDialog::btnSalvaClick()
{
    // An unreadable date keeps the dialog open; the number needs no check, since any value or none
    // is accepted.
    if (!FieldBinding::datesReadable(this, {dData}))
        return;
    dNumero->store(m_record.field(FiscalYear::restitutionNumberField(m_which)));
    FieldBinding::storeDate(dData, m_record.field(FiscalYear::restitutionDateField(m_which)));
    // Only the copy has changed; the table is written by the caller through the ledger.
    accept();
}

TdlgRestituz::TdlgRestituz(Table &years, QWidget *parent)
    : RestitutionDialog(years, Restitution::Advance,
                        {QStringLiteral("Restituzione Anticipazione"),
                         QStringLiteral("Numero Reversale"),
                         QStringLiteral("Data del Mandato di Restituzione"),
                         QStringLiteral("Salva"), QStringLiteral("Annulla")},
                        parent)
{
    // The two dialogs differ only in their Restitution value and their texts.
    setObjectName(QStringLiteral("dlgRestituz"));
}

TDlginutilizzate::TDlginutilizzate(Table &years, QWidget *parent)
    : RestitutionDialog(years, Restitution::UnusedSums,
                        {QStringLiteral("Restituzione somme impegnate e non utilizzate"),
                         QStringLiteral("Reversale N."), QStringLiteral("Data"),
                         QStringLiteral("&Salva"), QStringLiteral("&Annulla")},
                        parent)
{
    setObjectName(QStringLiteral("Dlginutilizzate"));
}
