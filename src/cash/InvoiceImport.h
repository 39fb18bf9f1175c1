#pragma once

#include "data/Attachments.h"
#include "data/Ledger.h"
#include "einvoice/InvoiceMatch.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

class QWidget;
class TDm;

// "Fattura elettronica...": the supplier's electronic invoice held against the voucher under the
// vouchers' cursor, in the payment window and in the voucher editor. Reading it writes nothing:
// what the user accepted waits in the window and is stored only when the window is confirmed,
// with the voucher; "Annulla" leaves the supplier and the documents as they were.
namespace InvoiceImport {

// An invoice read and accepted, not stored yet.
struct Reading
{
    QString fileName; // as chosen, for the name it is kept under
    QByteArray content; // the bytes that were read and checked, which are the ones kept
    QString number; // for N_fattura
    qint64 supplierId = 0;
    QList<SupplierFill> fills; // the supplier's missing data the user agreed to fill in
    // The invoice is under split payment: the VAT it names is kept for the Treasury.
    bool splitPayment = false;
    double retainedVat = 0.0;
};

// Asks for the invoice file, reads it (a refusal says why), and asks about each difference
// from `voucher` as the window holds it. Nothing when the user refuses or cancels.
std::optional<Reading> chooseFor(QWidget *parent, TDm &dm, const Voucher &voucher);

// What the ledger stores with the voucher once the window is confirmed: the supplier's missing
// data the user agreed to, and the invoice among the voucher's documents (unless the same
// invoice, by its SHA-256, is there already).
Ledger::InvoicePapers papersOf(const Reading &reading);
std::optional<Ledger::InvoicePapers> papersOf(const std::optional<Reading> &reading);
// An invoice that could not be kept is told, not thrown: the voucher is stored all the same.
void tellNotKept(QWidget *parent, const QString &why);

} // namespace InvoiceImport
