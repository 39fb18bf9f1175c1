/*
 * Edits the invoice or receipt number of the voucher under the table's cursor, working on a
 * RecordBuffer copy. exec() loads the copy and opens it for editing before filling the editor.
 * OKBtnClick writes the text back and accepts without any check, and voucher() reads the copy
 * afterwards.
 */
#include "cash/TdlgFattura.h"

#include "data/Table.h"
#include "widgets/DialogHelpers.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TdlgFattura::TdlgFattura(Table &vouchers, QWidget *parent)
    : QDialog(parent), m_vouchers(vouchers), m_record(vouchers.def())
{
    setObjectName(QStringLiteral("dlgFattura"));
    setWindowTitle(QStringLiteral("Inserisci"));
    edtFattura = new QLineEdit(this);
    edtFattura->setObjectName(QStringLiteral("edtFattura"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("N.Fattura/scontrino"), edtFattura);

    const DialogButtons buttons = addDialogButtons(this, QStringLiteral("OK"), "OKBtn",
                                                   QStringLiteral("Annulla"), "CancelBtn");

    addSaveShortcut(this, buttons.ok);
    buttons.ok->setDefault(true);
    connect(buttons.ok, &QPushButton::clicked, this, &TdlgFattura::OKBtnClick);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons.box);
    highlightFocusedField(this);
}

int TdlgFattura::exec()
{
    m_record.loadOne(RowRecord::fromCurrent(m_vouchers.def(), m_vouchers));
    m_record.edit();
    const QString field = QStringLiteral("N_fattura");
    // The field's width: a longer number would be refused only when stored.
    edtFattura->setMaxLength(m_record.field(field).info().size);
    edtFattura->setText(m_record.field(field).asString());
    // Selecting the old number lets the user replace it just by typing.
    edtFattura->selectAll();
    edtFattura->setFocus();
    return QDialog::exec();
}

void TdlgFattura::OKBtnClick()
{
    // An empty text is stored as given: nothing is checked before accepting.
    m_record.field(QStringLiteral("N_fattura")).setAsString(edtFattura->text());
    accept();
}
