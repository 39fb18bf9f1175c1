#pragma once

#include "core/Date.h"

#include <QList>
#include <QStringList>

// An Italian electronic invoice as the office needs it: who issued it, to whom, its number, date
// and total, its lines and its VAT summary. Only what the petty cash compares and prints is kept;
// payment terms, orders, transport and attachments are left in the file.
//
// Amounts are doubles like every amount of the program, each rounded to the cent it was written
// with (the format writes at most two decimals for them); unit prices and quantities keep the
// decimals the file gives them (up to eight).

// The issuer (CedentePrestatore) or the customer (CessionarioCommittente).
struct EInvoiceParty
{
    QString name; // Denominazione, or Nome and Cognome
    QString vatCountry; // IdFiscaleIVA/IdPaese, "IT"
    QString vatCode; // IdFiscaleIVA/IdCodice, the number without the country
    QString taxCode; // CodiceFiscale
    QString address; // Indirizzo with the NumeroCivico when given apart
    QString postalCode; // CAP
    QString town; // Comune
    QString province; // Provincia, two letters
    QString country; // Nazione

    // "IT01234567890", or empty when the party has no VAT number.
    QString vatNumber() const { return vatCode.isEmpty() ? QString() : vatCountry + vatCode; }
};

struct EInvoiceLine
{
    int number = 0; // NumeroLinea; the position in the simplified format
    QString description;
    bool hasQuantity = false; // a line without Quantita is an amount, not goods counted
    double quantity = 0;
    QString unit; // UnitaMisura
    double unitPrice = 0; // PrezzoUnitario; the amount itself in the simplified format
    double vatRate = 0; // percent; 0 with a nature code when no VAT applies
    QString nature; // Natura: why there is no VAT (N1...N7)
    double total = 0; // PrezzoTotale, before VAT; Importo, VAT included, in the simplified format
    double vat = 0; // the simplified format's Imposta of the line; 0 in the ordinary one
};

// One row of the VAT summary (DatiRiepilogo), or one rate of a simplified invoice.
struct EInvoiceVatRow
{
    double rate = 0;
    QString nature;
    double taxable = 0;
    double tax = 0;
    // EsigibilitaIVA: "I" immediate, "D" deferred, "S" split payment; empty when not given.
    QString chargeability;
};

struct EInvoice
{
    enum class Format { Ordinary, Simplified };
    // Where total comes from: written in the invoice (ImportoTotaleDocumento), summed from the
    // VAT summary, or from the lines (the simplified format, or an invoice without a summary).
    enum class TotalSource { Stated, VatSummary, Lines };

    Format format = Format::Ordinary;
    QString version; // the root's versione: "FPA12", "FPR12", "FSM10"
    EInvoiceParty supplier;
    EInvoiceParty customer;
    QString documentType; // TipoDocumento, "TD01"
    QString currency; // Divisa, "EUR"
    QString number; // Numero, as written
    Date date;
    QStringList reasons; // Causale, one entry per element
    QList<EInvoiceLine> lines;
    QList<EInvoiceVatRow> vatSummary;
    double taxable = 0; // the summary's total before VAT
    double tax = 0; // the summary's total VAT
    double total = 0; // what the customer owes, VAT included
    TotalSource totalSource = TotalSource::Stated;
    // Split payment (a summary row with EsigibilitaIVA "S"): the public body keeps the VAT of
    // those rows for the Treasury and pays the supplier the rest.
    bool splitPayment = false;
    double splitVat = 0; // the VAT of the rows under split payment
    // How many invoices (FatturaElettronicaBody) the file holds; only the first is read.
    int bodyCount = 1;
};

// The Italian name of a TipoDocumento code ("TD01" -> "Fattura"); the code itself when unknown.
QString documentTypeText(const QString &code);

// The text telling the user that only the first of the file's invoices was read; empty when the
// file holds one.
QString otherBodiesText(const EInvoice &invoice);
