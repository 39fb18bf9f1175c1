#pragma once

#include "einvoice/EInvoice.h"

// Holding an invoice against the voucher it pays. Nothing here reads or writes the tables: the
// window reads the voucher and its supplier into VoucherFacts, shows each finding and applies
// what the user accepts.

// What the voucher and its supplier record say (ARCHIVIO_BUONI and Ditte).
struct VoucherFacts
{
    double total = 0; // Totale1
    Date date; // Data_B
    QString invoiceNumber; // N_fattura, as stored
    bool hasSupplier = false; // Id_Ditte names a supplier record; the fields below are its own
    QString supplierName; // RagSoc
    QString supplierVat; // PIva, may be empty
    QString supplierAddress; // Indirizzo
    QString supplierPostalCode; // Cap
    QString supplierTown; // Citta
    QString supplierProvince; // Prov
};

// One field of the supplier record (Ditte) and the value the invoice offers for it, already cut
// to the field's size.
struct SupplierFill
{
    QString field; // "PIva", "Indirizzo", "Cap", "Citta", "Prov"
    QString value;
    bool operator==(const SupplierFill &) const = default;
};

struct InvoiceFinding
{
    enum class Kind {
        OtherInvoicesInFile, // the file holds more invoices; the first was read
        NoSupplier, // the voucher names no supplier
        VatNumberDiffers, // the issuer is not the voucher's supplier, by VAT number
        SupplierWithoutVatNumber, // the voucher's supplier has no VAT number: fills offered
        TotalDiffers, // by more than one cent
        DatedBeforeVoucher,
        NumberReplaces, // the voucher already holds another invoice number
        NumberCut, // the number is longer than N_fattura holds
    };
    Kind kind;
    // The Italian text for the user, ending with the question that accepting answers yes to:
    // go on all the same, or (SupplierWithoutVatNumber) write the fills into the supplier.
    QString message;
    QList<SupplierFill> fills; // SupplierWithoutVatNumber only
};

// N_fattura's size in ARCHIVIO_BUONI.
constexpr int kVoucherInvoiceNumberSize = 20;

struct InvoiceMatch
{
    QList<InvoiceFinding> findings; // in the order they are best asked
    QString invoiceNumber; // the value for N_fattura: the invoice's number, cut to its size
    bool numberCut = false;
};

InvoiceMatch matchInvoice(const EInvoice &invoice, const VoucherFacts &voucher);

// A VAT number as compared: no spaces, capitals, without the "IT" of Italian numbers
// ("it 0123 4567890" -> "01234567890").
QString normalizedVatNumber(const QString &vatNumber);

// `text` cut to `size` UTF-16 units without splitting a character in two.
QString cutToSize(const QString &text, int size);
