#include "support/VoucherSteps.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QtTest>

namespace VoucherSteps {

ModalDriver::Step item(const QString &product, const QString &price, const QString &qty,
                       const char *treatment, const char *document, const QString &vat)
{
    return [=](QWidget *dlg) {
        ModalDriver::fill(dlg, "edtProdotto", product);
        ModalDriver::fill(dlg, "edtImp_Un", price);
        ModalDriver::fill(dlg, "edtQuantita", qty);
        ModalDriver::find<QRadioButton>(dlg, treatment)->click();
        if (document)
            ModalDriver::find<QRadioButton>(dlg, document)->click();
        if (!vat.isEmpty())
            ModalDriver::fill(dlg, "edtIVA", vat);
        ModalDriver::click(dlg, "btnSalva");
    };
}

void addItems(QWidget *editor, const QList<ModalDriver::Step> &items)
{
    for (const ModalDriver::Step &step : items)
        QVERIFY(ModalDriver::run([editor] { ModalDriver::click(editor, "btnAggiungi"); }, step));
}

ModalDriver::Step voucher(QList<ModalDriver::Step> items, const QString &impegno,
                          const QString &protocol)
{
    return [=](QWidget *dlg) {
        ModalDriver::fill(dlg, "edtProt_B", protocol);
        ModalDriver::fill(dlg, "edtN_Impegno", impegno);
        // The harmonised coding is left to complete, as an office does before its chapters
        // are in the register: these steps are about the voucher's own fields.
        ModalDriver::find<QCheckBox>(dlg, "chkDaCompletare")->setChecked(true);
        addItems(dlg, items);
        if (QTest::currentTestFailed())
            return; // an item dialog did not show: the editor is left to the failure's sweep
        ModalDriver::click(dlg, "btnsalva");
    };
}

} // namespace VoucherSteps
