#pragma once

#include <QString>
#include <optional>

class QWidget;
class TDm;

// "Fattura elettronica...": the supplier's electronic invoice held against the voucher under the
// vouchers' cursor, in the payment window and in the voucher editor.
namespace InvoiceImport {

// Asks for the invoice file, reads it (a refusal says why), and asks about each difference
// from the voucher before anything is stored. When the user accepts: the supplier's missing
// data they agreed to are written into the supplier's record, the file is kept among the
// voucher's documents, and the number for N_fattura is returned for the window to show and
// store with the record it edits. Nothing is stored when the user refuses or cancels.
std::optional<QString> chooseFor(QWidget *parent, TDm &dm);

} // namespace InvoiceImport
