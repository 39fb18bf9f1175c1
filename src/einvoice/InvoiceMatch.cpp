/*
 * Compares an electronic invoice with the voucher it pays and turns each mismatch into a finding
 * the user must accept. matchInvoice runs the checks in a fixed order: other invoices in the file,
 * the supplier, the total, the date, then the invoice number. The supplier checks exclude one
 * another. When the voucher's supplier has no VAT number, supplierFills offers the invoice's
 * issuer data for the record's empty fields, each cut to its column size with cutToSize.
 * normalizedVatNumber is the only way VAT numbers are compared, so spacing, letter case and an
 * "IT" prefix never cause a mismatch.
 */
#include "einvoice/InvoiceMatch.h"

#include "core/Money.h"

#include <cmath>
#include <cstdlib>

namespace {

using Kind = InvoiceFinding::Kind;

// Appended to every finding whose acceptance means going on all the same. The number-replacement
// and supplier-fill findings ask their own questions instead.
const QString kGoOn = QStringLiteral(" Continuare comunque?");

// The supplier fields the invoice can fill, with their sizes in Ditte.
constexpr int kVatSize = 16;
constexpr int kAddressSize = 40;
constexpr int kPostalCodeSize = 5;
constexpr int kTownSize = 30;
constexpr int kProvinceSize = 2;

// Rounds to whole cents so totals are compared as integers, not doubles. For example, 10.5 becomes
// 1050.
qint64 cents(double amount)
{
    return std::llround(amount * 100.0);
}

// The issuer's identifier as the office writes it in PIva: the bare number for an Italian
// issuer, with its country for a foreign one, the tax code when there is no VAT number.
QString registryVatNumber(const EInvoiceParty &party)
{
    // A party with no VAT code is identified by its tax code alone. The match with "IT" ignores
    // case, so "it" also yields the bare code.
    if (party.vatCode.isEmpty())
        return party.taxCode;
    return party.vatCountry.compare(QLatin1String("IT"), Qt::CaseInsensitive) == 0
        ? party.vatCode
        : party.vatNumber();
}

QString shownIdentifier(const EInvoiceParty &party)
{
    return party.vatCode.isEmpty() ? QStringLiteral("codice fiscale %1").arg(party.taxCode)
                                   : QStringLiteral("partita IVA %1").arg(party.vatNumber());
}

// Both sides go through normalizedVatNumber. The voucher's PIva matches if it equals either the
// issuer's VAT number or its tax code, and an empty identifier on the issuer is never compared.
bool sameSupplier(const EInvoiceParty &issuer, const QString &voucherVat)
{
    const QString ours = normalizedVatNumber(voucherVat);
    return (!issuer.vatCode.isEmpty() && ours == normalizedVatNumber(issuer.vatNumber()))
        || (!issuer.taxCode.isEmpty() && ours == normalizedVatNumber(issuer.taxCode));
}

InvoiceFinding supplierFills(const EInvoice &invoice, const VoucherFacts &voucher)
{
    const EInvoiceParty &issuer = invoice.supplier;
    // The message is set after all fields are offered, because it lists the lines that offer
    // collected.
    InvoiceFinding finding {Kind::SupplierWithoutVatNumber, QString(), {}};
    QStringList lines;
    const auto offer = [&](const char *field, const char *label, const QString &current,
                           const QString &value, int size) {
        // A field is offered only when the supplier record leaves it blank and the invoice has a
        // value for it, so nothing already stored is overwritten.
        if (!current.trimmed().isEmpty() || value.trimmed().isEmpty())
            return;
        // Trimmed again after cutting, so a cut that ends on a space stores no trailing blank.
        const QString cut = cutToSize(value.trimmed(), size).trimmed();
        finding.fills << SupplierFill {QString::fromLatin1(field), cut};
        lines << QStringLiteral("%1: %2").arg(QString::fromUtf8(label), cut);
    };
    offer("PIva", "Partita IVA", voucher.supplierVat, registryVatNumber(issuer), kVatSize);
    offer("Indirizzo", "Indirizzo", voucher.supplierAddress, issuer.address, kAddressSize);
    offer("Cap", "C.A.P.", voucher.supplierPostalCode, issuer.postalCode, kPostalCodeSize);
    offer("Citta", "Comune", voucher.supplierTown, issuer.town, kTownSize);
    offer("Prov", "Provincia", voucher.supplierProvince, issuer.province, kProvinceSize);
    finding.message = QStringLiteral("Il fornitore del buono, «%1», non ha la partita IVA. "
                                     "Completare i suoi dati con quelli della fattura?\n\n%2")
                          .arg(voucher.supplierName, lines.join(QLatin1Char('\n')));
    return finding;
}

} // namespace

QString normalizedVatNumber(const QString &vatNumber)
{
    QString text = vatNumber;
    text.remove(QChar(u' ')).remove(QChar(u'\t'));
    text = text.toUpper();
    // Only a leading "IT" is dropped. "DE123" stays as it is, so foreign numbers keep their
    // country.
    if (text.startsWith(QLatin1String("IT")))
        text.remove(0, 2);
    return text;
}

QString cutToSize(const QString &text, int size)
{
    // Shorter or equal text is returned whole, untouched.
    if (text.size() <= size)
        return text;
    // A character outside the basic plane takes two units: never keep half of one.
    const int keep = text.at(size - 1).isHighSurrogate() ? size - 1 : size;
    return text.left(keep);
}

InvoiceMatch matchInvoice(const EInvoice &invoice, const VoucherFacts &voucher)
{
    InvoiceMatch match;
    QList<InvoiceFinding> &findings = match.findings;
    const EInvoiceParty &issuer = invoice.supplier;

    if (invoice.bodyCount > 1)
        findings << InvoiceFinding {Kind::OtherInvoicesInFile,
                                    otherBodiesText(invoice)
                                        + QStringLiteral(" Continuare con la prima?"),
                                    {}};

    // The three supplier cases are exclusive. With no supplier there is nothing to compare, and an
    // empty VAT number cannot be compared, so fills are offered instead of a mismatch.
    if (!voucher.hasSupplier) {
        findings << InvoiceFinding {Kind::NoSupplier,
                                    QStringLiteral("Il buono non indica un fornitore; la fattura "
                                                   "è di «%1» (%2).")
                                            .arg(issuer.name, shownIdentifier(issuer))
                                        + kGoOn,
                                    {}};
    } else if (voucher.supplierVat.trimmed().isEmpty()) {
        findings << supplierFills(invoice, voucher);
    } else if (!sameSupplier(issuer, voucher.supplierVat)) {
        findings << InvoiceFinding {
            Kind::VatNumberDiffers,
            QStringLiteral("La fattura è di «%1» (%2), mentre il fornitore del buono è «%3» "
                           "(partita IVA %4).")
                    .arg(issuer.name, shownIdentifier(issuer), voucher.supplierName,
                         voucher.supplierVat.trimmed())
                + kGoOn,
            {}};
    }

    // Compared in whole cents with one cent of tolerance. An invoice of 100.00 against a voucher
    // of 100.01 gives -1 and no finding, while 100.02 gives -2 and a finding.
    const qint64 difference = cents(invoice.total) - cents(voucher.total);
    if (std::llabs(difference) > 1)
        findings << InvoiceFinding {Kind::TotalDiffers,
                                    QStringLiteral("Il totale della fattura, € %1, è diverso dal "
                                                   "totale del buono, € %2 (differenza € %3).")
                                            .arg(formatMoney(invoice.total),
                                                 formatMoney(voucher.total),
                                                 formatMoney(double(difference) / 100.0))
                                        + kGoOn,
                                    {}};

    // An unset voucher date raises no finding.
    if (voucher.date.isSet() && invoice.date < voucher.date)
        findings << InvoiceFinding {Kind::DatedBeforeVoucher,
                                    QStringLiteral("La fattura è del %1, prima della data del "
                                                   "buono (%2).")
                                            .arg(invoice.date.toText(), voucher.date.toText())
                                        + kGoOn,
                                    {}};

    // The number is cut first, so the replacement check below compares the stored value with what
    // would actually be written.
    match.invoiceNumber = cutToSize(invoice.number, kVoucherInvoiceNumberSize);
    // The cut is detected by comparing lengths, because cutToSize never pads.
    match.numberCut = match.invoiceNumber.size() < invoice.number.size();
    const QString stored = voucher.invoiceNumber.trimmed();
    // A stored number equal to the new one, after trimming, raises nothing. An empty one is simply
    // filled.
    if (!stored.isEmpty() && stored != match.invoiceNumber)
        findings << InvoiceFinding {Kind::NumberReplaces,
                                    QStringLiteral("Il buono riporta già la fattura n. «%1»: "
                                                   "sostituirla con la n. «%2»?")
                                        .arg(stored, match.invoiceNumber),
                                    {}};
    // The separate arg calls keep the number, which may contain "%", from being read as a
    // placeholder by the next substitution.
    if (match.numberCut)
        findings << InvoiceFinding {Kind::NumberCut,
                                    QStringLiteral("Il numero della fattura, «%1», è più lungo "
                                                   "dei %2 caratteri che il buono registra: sarà "
                                                   "registrato come «%3».")
                                            .arg(invoice.number)
                                            .arg(kVoucherInvoiceNumberSize)
                                            .arg(match.invoiceNumber)
                                        + kGoOn,
                                    {}};
    return match;
}
