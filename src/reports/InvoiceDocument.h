#pragma once

#include "data/MemoryTable.h"
#include "einvoice/EInvoiceFile.h"
#include "reports/Documents.h"
#include "reports/ReportObject.h"

class ReportVariables;

// A supplier's electronic invoice as a readable document ("FatturaElettronica.frf"): the issuer
// as letterhead, the customer, number and date, the lines, the VAT summary and the total. The
// object owns its report object and the two in-memory data sets the template walks:
//
//   frdbRighe  the lines: Numero, Descrizione, Quantita (empty when the line gives none), UM,
//              PrezzoUnitario, Prezzo (the unit price as text, with the decimals it was written
//              with, at least two), AliquotaIVA, Natura, Importo (PrezzoTotale, before VAT; in
//              a simplified invoice Importo, VAT included)
//   frdbIva    the VAT summary: AliquotaIVA, Natura, Imponibile, Imposta
//
//     InvoiceDocument document(reports.variables, reports.applicationDir());
//     ReportShow::show(document.load(file, entity), this);
class InvoiceDocument
{
public:
    InvoiceDocument(ReportVariables &variables, const QString &applicationDir);
    InvoiceDocument(const InvoiceDocument &) = delete;
    InvoiceDocument &operator=(const InvoiceDocument &) = delete;

    // Clears the shared variables and sets the invoice's (FE_...) and CENTE, fills the two data
    // sets and loads the template. The document reads them until the next load.
    ReportObject &load(const EInvoiceFile &file, const EntityData &entity);

    ReportObject &report() { return m_report; }
    MemoryTable &lines() { return m_lines; }
    MemoryTable &vatSummary() { return m_vatSummary; }

private:
    MemoryTable m_lines;
    MemoryTable m_vatSummary;
    ReportObject m_report; // after the tables: it goes first
};

// A unit price or a quantity as the invoice wrote it: Italian separators, at least `minDecimals`
// and at most eight decimals, no trailing zeros beyond those ("1.589" -> "1,589", "3.5" ->
// "3,50").
QString invoiceDecimalText(double value, int minDecimals = 2);
