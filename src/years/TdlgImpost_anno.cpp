/*
 * Asks for the number of a new fiscal year before its details are entered. exec clears the field,
 * OKBtnClick accepts only a year from 2000 that is not stored yet, and the caller reads anno()
 * after the OK result.
 */
#include "years/TdlgImpost_anno.h"

#include "data/TDm.h"
#include "widgets/CommandGuard.h"
#include "widgets/DialogHelpers.h"
#include "widgets/MessageBox.h"
#include "widgets/WholeNumberEdit.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

TdlgImpost_anno::TdlgImpost_anno(TDm &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("dlgImpost_anno"));
    setWindowTitle(QStringLiteral("Inserisci"));
    dxAnno = new WholeNumberEdit(this);
    dxAnno->setObjectName(QStringLiteral("dxAnno"));
    // Four digits keep the value at or below 9999, so the cast to int in anno() cannot lose
    // digits.
    dxAnno->setMaxLength(4);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Anno Finanziario"), dxAnno);

    const DialogButtons buttons = addDialogButtons(this, QStringLiteral("&Salva"), "OKBtn",
                                                   QStringLiteral("&Annulla"), "CancelBtn");

    addSaveShortcut(this, buttons.ok);
    // One field: Enter saves, as the user expects after typing the year.
    buttons.ok->setDefault(true);
    connect(buttons.ok, &QPushButton::clicked, this, &TdlgImpost_anno::OKBtnClick);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons.box);
    highlightFocusedField(this);
}

int TdlgImpost_anno::exec()
{
    // Each run starts empty, so a year that was typed and then cancelled is not offered again.
    dxAnno->clear();
    dxAnno->setFocus();
    return QDialog::exec();
}

int TdlgImpost_anno::anno() const
{
    return int(dxAnno->value());
}

bool TdlgImpost_anno::yearExists(int anno)
{
    return m_dm.FiscalYearExists(anno);
}

void TdlgImpost_anno::OKBtnClick()
{
    const int v = anno();
    // An empty field reads as 0 and is refused here too; 2000 and 2001 pass, and the detail dialog
    // then warns about them.
    if (v < 2000) {
        MessageBox::message(
            this, QStringLiteral("Attenzione, inserire correttamente l'Anno Finanziario"));
        dxAnno->setFocus();
        return;
    }
    bool exists = false;
    // When CommandGuard::run reports a failure, the dialog simply stays open.
    if (!CommandGuard::run(this, [&] { exists = yearExists(v); }))
        return;
    if (exists) {
        MessageBox::message(this, QStringLiteral("Attenzione, Anno Finanziario già esistente"));
        dxAnno->setFocus();
        return;
    }
    accept();
}
