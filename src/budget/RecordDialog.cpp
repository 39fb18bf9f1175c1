/*
 * Serves as the base for a modal form that edits one record. A subclass adds its fields with
 * addText, then calls finishLayout, then shows the dialog with run. m_form has no parent until
 * finishLayout places it in the dialog's layout. Saving asks the subclass's problems() first and
 * then runs store() inside LedgerAct::run. The dialog closes only when that run succeeds.
 */
#include "budget/RecordDialog.h"

#include "data/FieldDef.h"
#include "widgets/DialogHelpers.h"
#include "widgets/LedgerAct.h"
#include "widgets/MessageBox.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

RecordDialog::RecordDialog(const QString &title, const char *objectName, QWidget *parent)
    : QDialog(parent), m_form(new QFormLayout)
{
    setObjectName(QString::fromLatin1(objectName));
    setWindowTitle(title);
    setModal(true);
    m_form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
}

QLineEdit *RecordDialog::addText(const QString &label, const char *name, const TableDef &def,
                                 const char *field)
{
    auto *edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(name));
    // The length limit comes from the table definition only when the field is found and its size
    // is positive; otherwise the edit keeps its default limit.
    if (const FieldDef *f = def.findField(QString::fromLatin1(field)); f && f->size > 0)
        edit->setMaxLength(f->size);
    m_form->addRow(label, edit);
    return edit;
}

void RecordDialog::finishLayout()
{
    const DialogButtons buttons = addDialogButtons(this, QStringLiteral("&Salva"), "btnSalva",
                                                   QStringLiteral("&Annulla"), "btnAnnulla");
    m_save = buttons.ok;
    addSaveShortcut(this, buttons.ok);
    // Enter moves between the fields; only a click (or Ctrl+S) saves.
    buttons.ok->setAutoDefault(false);
    buttons.cancel->setAutoDefault(false);
    connect(buttons.ok, &QPushButton::clicked, this, &RecordDialog::btnSalvaClick);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(m_form);
    layout->addStretch(1);
    layout->addWidget(buttons.box);
    setMinimumWidth(520);
    enableEnterToNextField(this);
    highlightFocusedField(this);
}

int RecordDialog::run()
{
    // Focus goes to the first enabled, focusable field in form order, so a disabled row at the top
    // is skipped.
    for (int row = 0; row < m_form->rowCount(); ++row) {
        QLayoutItem *item = m_form->itemAt(row, QFormLayout::FieldRole);
        QWidget *field = item ? item->widget() : nullptr;
        if (field && field->isEnabled() && field->focusPolicy() != Qt::NoFocus) {
            field->setFocus();
            break;
        }
    }
    return exec();
}

void RecordDialog::btnSalvaClick()
{
    const QStringList found = problems();
    // Every problem found is listed, one per line, and nothing is stored.
    if (!found.isEmpty()) {
        MessageBox::error(this, windowTitle(),
                          QStringLiteral("Non si può salvare:\n%1").arg(found.join(u'\n')));
        return;
    }
    // If the run reports failure the dialog stays open with what was typed.
    if (LedgerAct::run(this, [this] { store(); }))
        accept();
}
