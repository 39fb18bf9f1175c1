/*
 * Edits the act's number and date for the statement under the table's cursor, working on a
 * RecordBuffer copy so the table itself is not written here. exec() must run first: it loads the
 * current row into m_record and puts it in edit mode before filling the editors. OKBtnClick writes
 * the editors back into the copy, then accepts, or asks first when data is missing. statement()
 * reads the copy afterwards.
 */
#include "cash/TdlgDiscarico.h"

#include "data/Table.h"
#include "widgets/DateEdit.h"
#include "widgets/DialogHelpers.h"
#include "widgets/FieldBinding.h"
#include "widgets/MessageBox.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TdlgDiscarico::TdlgDiscarico(Table &statements, QWidget *parent)
    : QDialog(parent), m_statements(statements), m_record(statements.def())
{
    setObjectName(QStringLiteral("dlgDiscarico"));
    setWindowTitle(QStringLiteral("ESTREMI DEL PROVVEDIMENTO DI DISCARICO"));
    edtDeterminazione = new QLineEdit(this);
    edtDeterminazione->setObjectName(QStringLiteral("edtDeterminazione"));
    edtData = new DateEdit(this);
    edtData->setObjectName(QStringLiteral("edtData"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Determinazione N."), edtDeterminazione);
    form->addRow(QStringLiteral("Del"), edtData);

    const DialogButtons buttons = addDialogButtons(this, QStringLiteral("&OK"), "OKBtn",
                                                   QStringLiteral("&Annulla"), "CancelBtn");

    addSaveShortcut(this, buttons.ok);
    buttons.ok->setDefault(true);
    connect(buttons.ok, &QPushButton::clicked, this, &TdlgDiscarico::OKBtnClick);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons.box);
    enableEnterToNextField(this);
    highlightFocusedField(this);
}

int TdlgDiscarico::exec()
{
    // The copy is taken on every exec, so a reused dialog picks up the row under the cursor now,
    // not the one from an earlier run.
    m_record.loadOne(RowRecord::fromCurrent(m_statements.def(), m_statements));
    m_record.edit();
    const QString numberField = QStringLiteral("N_Determinazione");
    // Capping the editor at the field's declared size stops a number too long for the column from
    // being typed at all.
    edtDeterminazione->setMaxLength(m_record.field(numberField).info().size);
    edtDeterminazione->setText(m_record.field(numberField).asString());
    FieldBinding::loadDate(edtData, m_record.field(QStringLiteral("Data_Determ")));
    edtDeterminazione->setFocus();
    return QDialog::exec();
}

// With number "  " and no date the result is " Determinazione N.;\n data.;\n". With number "12"
// and a date it is empty, which OKBtnClick takes as complete.
QString TdlgDiscarico::missingData(const QString &number, bool hasDate)
{
    QString lines;
    if (number.trimmed().isEmpty())
        lines += QStringLiteral(" Determinazione N.;\n");
    if (!hasDate)
        lines += QStringLiteral(" data.;\n");
    return lines;
}

void TdlgDiscarico::OKBtnClick()
{
    // Text that is not a date would store no date while the user believes one recorded.
    if (!FieldBinding::datesReadable(this, {edtData}))
        return;
    m_record.field(QStringLiteral("N_Determinazione")).setAsString(edtDeterminazione->text());
    // Both fields go into the copy before the missing check, so a dialog accepted with gaps still
    // returns exactly what was typed.
    FieldBinding::storeDate(edtData, m_record.field(QStringLiteral("Data_Determ")));

    const QString missing = missingData(edtDeterminazione->text(), edtData->date().isSet());
    if (missing.isEmpty()) {
        accept();
        return;
    }
    const auto answer = MessageBox::question(this, QStringLiteral("Fornitori"),
                                             QStringLiteral("Attenzione mancano  seguenti dati:\n")
                                                 + missing + QStringLiteral("\nVuoi continuare ?"),
                                             QMessageBox::No, QMessageBox::Warning);
    // No is the default answer, and any answer but Yes rejects the whole dialog rather than
    // returning to the editors.
    if (answer == QMessageBox::Yes)
        accept();
    else
        reject();
}
