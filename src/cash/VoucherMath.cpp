/*
 * Stateless functions for voucher arithmetic and checks. itemAmounts splits one item into taxable,
 * VAT and gross amounts, and sumItems adds those up for a voucher. roundToCents rounds on the
 * printed decimal digits. The limit checks answer yes or no, and the warning functions list
 * messages for the editor.
 */
#include "cash/VoucherMath.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace VoucherMath {

ItemAmounts itemAmounts(const QString &datiIva, const QString &soggetto, qint64 quantity,
                        double unitPrice, double vatPercent)
{
    ItemAmounts a;
    const double gross = double(quantity) * unitPrice;
    // Invoice price excludes VAT: 2 × 10,00 at 22 gives taxable 20, VAT 4,4 and gross 24,4.
    if (datiIva == QLatin1String("I") && soggetto == QLatin1String("F")) {
        a.impTot = gross;
        a.impIva = a.impTot * vatPercent / 100.0;
        a.impIvato = a.impTot + a.impIva;
    } else if (datiIva == QLatin1String("I") && soggetto == QLatin1String("C")) {
        // Receipt price includes VAT: 1 × 122 at 22 gives gross 122, taxable 122 × 100 / 122 = 100
        // and VAT 22.
        a.impIvato = gross;
        a.impTot = a.impIvato * 100.0 / (vatPercent + 100.0);
        a.impIva = a.impIvato - a.impTot;
    } else {
        // Out of scope and exempt: the whole amount is spent, none of it is taxable.
        a.impIvato = gross;
    }
    return a;
}

bool vatPercentUsable(const QString &datiIva, const QString &soggetto, double vatPercent)
{
    if (datiIva == QLatin1String("I") && soggetto == QLatin1String("C"))
        return vatPercent + 100.0 != 0.0;
    return true;
}

VoucherTotals sumItems(const QList<ItemAmounts> &items)
{
    VoucherTotals t;
    for (const ItemAmounts &item : items) {
        t.totale += item.impTot;
        t.ivaTot += item.impIva;
        t.totale1 += item.impIvato;
    }
    return t;
}

double roundToCents(double amount)
{
    if (!std::isfinite(amount))
        return amount;
    // Fifteen significant digits give back the figure that was typed or summed (100,005, not
    // 100,00499999...), and the rounding is then made on those digits.
    char text[64];
    // %.15g drops trailing zeros and may print no dot at all, for example 100 for 100,0, which
    // leaves cents at 0.
    std::snprintf(text, sizeof text, "%.15g", std::fabs(amount));
    if (std::strchr(text, 'e')) // far beyond any amount of the service; no cents to speak of
        return amount;
    const char *dot = std::strchr(text, '.');
    const long long whole = std::atoll(text);
    int cents = 0;
    bool up = false;
    if (dot) {
        const char *d = dot + 1;
        int digits[3] = {0, 0, 0};
        // Missing decimals count as 0, so 2,5 reads as 5, 0, 0 and gives 50 cents.
        for (int i = 0; i < 3 && d[i]; ++i)
            digits[i] = d[i] - '0';
        cents = digits[0] * 10 + digits[1];
        // Only the third decimal decides. -2,675 gives whole 2, cents 67 and up, so total 268 and
        // -2,68; 2,6749 gives 2,67.
        up = digits[2] >= 5;
    }
    // Without an exponent the figure is below 1e15, so whole × 100 fits in a long long.
    long long total = whole * 100 + cents + (up ? 1 : 0);
    const double rounded = double(total) / 100.0;
    return amount < 0 ? -rounded : rounded;
}

bool exceedsLimit(double limit, double total)
{
    return limit < total;
}

bool increaseFits(double newTotal, double previousTotal, double available)
{
    // Both sides are rounded first, so a float hair does not reject an exact fit: raising 100 to
    // 150 with 50 available passes.
    return roundToCents(newTotal - previousTotal) <= roundToCents(available);
}

QStringList voucherWarnings(const VoucherFields &f)
{
    QStringList lines;
    // Whitespace-only text counts as missing.
    const auto blank = [](const QString &text) { return text.trimmed().isEmpty(); };
    if (!f.hasDataB)
        lines << QStringLiteral("Campo Data Lì mancante;");
    if (!f.hasDataRendiconto)
        lines << QStringLiteral("Campo Data Rendiconto mancante;");
    if (blank(f.nProtRic))
        lines << QStringLiteral("Campo Protocollo Servizio mancante;");
    if (!f.hasDataRic)
        lines << QStringLiteral("Campo Data Servizio mancante;");
    if (!f.hasSupplier)
        lines << QStringLiteral("Campo Fornitore mancante;");
    if (blank(f.titolo))
        lines << QStringLiteral("Campo Titolo mancante;");
    if (blank(f.funzione))
        lines << QStringLiteral("Campo Funzione mancante;");
    if (blank(f.servizio))
        lines << QStringLiteral("Campo Servizio mancante;");
    if (blank(f.intervento))
        lines << QStringLiteral("Campo Intervento mancante;");
    if (blank(f.capitolo))
        lines << QStringLiteral("Campo Capitolo mancante;");
    if (!f.hasImpegno)
        lines << QStringLiteral("Campo N. Impegno mancante;");
    if (f.itemCount == 0)
        lines << QStringLiteral("Inserire almeno un prodotto;");
    return lines;
}

QStringList itemErrors(const QString &prodotto, double unitPrice, qint64 quantity)
{
    QStringList lines;
    if (prodotto.trimmed().isEmpty())
        lines << QStringLiteral("Campo Prodotto obbligatorio;");
    // Only an exact zero is refused; a negative price or quantity passes.
    if (unitPrice == 0.0)
        lines << QStringLiteral("Campo Prezzo Unitario obbligatorio;");
    if (quantity == 0)
        lines << QStringLiteral("Campo Quantità obbligatorio;");
    return lines;
}

} // namespace VoucherMath
