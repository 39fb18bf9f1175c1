#include "suppliers/Tdlgfind.h"

#include "data/DataSet.h"
#include "widgets/DialogHelpers.h"
#include "widgets/MessageBox.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

bool locateSupplierByPrefix(DataSet &suppliers, const QString &prefix)
{
    // The field turns what is typed into capitals, while names are stored as they were typed
    // ("Verdi Giuseppe"): compared case by case, a supplier on the screen would not be found.
    return suppliers.locate(QStringLiteral("RagSoc"), prefix,
                            LocatePartialKey | LocateCaseInsensitive);
}

Tdlgfind::Tdlgfind(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgfind"));
    setWindowTitle(QStringLiteral("Cerca..."));
    setModal(true);

    eRagSoc = new QLineEdit(this);
    eRagSoc->setObjectName(QStringLiteral("eRagSoc"));
    eRagSoc->setMinimumWidth(300);
    eRagSoc->setMaxLength(60);
    makeUpperCase(eRagSoc);
    auto *label = new QLabel(QStringLiteral("Ragione Sociale"), this);
    label->setBuddy(eRagSoc);

    const DialogButtons buttons = addDialogButtons(this, QStringLiteral("Cerca"), "btnCerca",
                                                   QStringLiteral("Annulla"), "btnAnnulla");
    buttons.ok->setDefault(true);
    connect(buttons.ok, &QPushButton::clicked, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(eRagSoc);
    layout->addWidget(buttons.box);
}

bool Tdlgfind::findIn(DataSet &suppliers)
{
    eRagSoc->setFocus();
    if (exec() != QDialog::Accepted)
        return false;
    const QString prefix = eRagSoc->text();
    // The next search starts from an empty field.
    eRagSoc->clear();
    if (locateSupplierByPrefix(suppliers, prefix))
        return true;
    MessageBox::message(
        parentWidget(),
        QStringLiteral("In archivio non ci sono fornitori con questa ragione sociale"));
    return false;
}
