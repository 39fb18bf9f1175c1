// Any bytes, read as an invoice file the user chose is read: the envelope told by name and by
// content and opened, then the XML. A refusal (EInvoiceError) is an answer; any other exception,
// a sanitizer's report, a timeout or an invoice that breaks the checks below is a fault.

#include "einvoice/EInvoiceError.h"
#include "einvoice/EInvoiceFile.h"
#include "einvoice/EInvoiceParser.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void require(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "fuzz_einvoice: %s\n", what);
        std::abort();
    }
}

// An amount the reader hands on: a figure an invoice can state, never one that wrapped around.
bool plausible(double amount)
{
    return std::isfinite(amount) && std::fabs(amount) <= double(kMaxInvoiceCents) / 100.0;
}

bool plausibleRate(double rate)
{
    return std::isfinite(rate) && rate >= 0 && rate <= 100;
}

void check(const EInvoice &invoice)
{
    require(!invoice.number.isEmpty() && invoice.date.isSet(), "an invoice without number or date");
    require(!invoice.supplier.vatCode.isEmpty() || !invoice.supplier.taxCode.isEmpty(),
            "an invoice without the supplier's identifier");
    require(plausible(invoice.total) && plausible(invoice.taxable) && plausible(invoice.tax),
            "an implausible total");
    for (const EInvoiceLine &line : invoice.lines)
        require(plausible(line.total) && plausible(line.vat) && plausible(line.unitPrice)
                    && plausibleRate(line.vatRate) && std::isfinite(line.quantity),
                "an implausible line");
    for (const EInvoiceVatRow &row : invoice.vatSummary)
        require(plausible(row.taxable) && plausible(row.tax) && plausibleRate(row.rate),
                "an implausible VAT row");
    require(invoice.bodyCount >= 1, "an invoice without a body");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // The name decides only for content that is neither XML nor DER: both ways are tried.
    for (const char *name : {"fattura.xml", "fattura.xml.p7m"}) {
        try {
            check(readEInvoiceData(bytes, QString::fromLatin1(name)).invoice);
        } catch (const EInvoiceError &) {
        }
    }
    return 0;
}
