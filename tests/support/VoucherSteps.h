#pragma once

#include "support/ModalDriver.h"

#include <QList>
#include <QString>

// Steps for the voucher editor and its item dialog, driven by ModalDriver: what the bursar types
// to issue a voucher.
namespace VoucherSteps {
// Fills the item dialog and saves it. `treatment` and `document` are the names of the radio
// buttons to choose ("rbImponibile", "rbFattura"...); `vat` is typed only when given.
ModalDriver::Step item(const QString &product, const QString &price, const QString &qty,
                       const char *treatment, const char *document = nullptr,
                       const QString &vat = QString());
// Adds the items one by one in the open voucher editor, each through the item dialog.
void addItems(QWidget *editor, const QList<ModalDriver::Step> &items);
// The mandatory fields of the editor, the "codifica da completare" mark, then the items one by
// one, then "Salva".
ModalDriver::Step voucher(QList<ModalDriver::Step> items,
                          const QString &impegno = QStringLiteral("7"),
                          const QString &protocol = QStringLiteral("P/12"));
} // namespace VoucherSteps
