/*
 * Works out, voucher by voucher in the given order, what is left of a cash advance: each voucher
 * becomes a CashInput (its total, the payment that counts, its raw payment and whether it was paid
 * after registration), then rewalkCashSituation fills one running row per voucher and the totals.
 * A later call may resume from any index, taking its running sums from the row before, so only
 * rows from a changed voucher onward are recomputed.
 */
#include "data/CashSituation.h"

#include "data/Codes.h"

namespace {
bool paidAfter(const QString &flag, const QString &flag2)
{
    return Codes::voucherPaid(flag) && flag2 == QLatin1String("D");
}
} // namespace

bool paidAfterRegistration(const VoucherAmounts &voucher)
{
    return paidAfter(voucher.flag, voucher.flag2);
}

double countedPayment(double impPag, const QString &flag, const QString &flag2)
{
    // A payment counts only when the voucher is paid and not paid after registration; one paid
    // with flag2 "D" counts 0 here and goes into the paid-after sum instead.
    if (!Codes::voucherPaid(flag) || paidAfter(flag, flag2))
        return 0.0;
    return impPag;
}

double countedPayment(const VoucherAmounts &voucher)
{
    return countedPayment(voucher.impPag, voucher.flag, voucher.flag2);
}

CashInput cashInputOf(const VoucherAmounts &voucher)
{
    return {voucher.totale1, countedPayment(voucher), voucher.impPag,
            paidAfterRegistration(voucher)};
}

CashSituation computeCashSituation(double advance, const QVector<VoucherAmounts> &vouchers)
{
    QVector<CashInput> inputs;
    inputs.reserve(vouchers.size());
    for (const VoucherAmounts &voucher : vouchers)
        inputs.append(cashInputOf(voucher));
    CashSituation result;
    rewalkCashSituation(advance, inputs, 0, result);
    return result;
}

void rewalkCashSituation(double advance, const QVector<CashInput> &vouchers, int from,
                         CashSituation &situation)
{
    QVector<CashRow> &rows = situation.rows;
    // from is clamped to the rows already computed, since resuming reads row from - 1: with 3
    // rows, 5 vouchers and from 4, the walk starts at 3.
    from = qBound(0, from, int(qMin(rows.size(), vouchers.size())));
    rows.resize(vouchers.size());
    double available = advance;
    double cash = advance;
    double committed = 0.0;
    double paid = 0.0;
    double paidAfter = 0.0;
    if (from > 0) {
        const CashRow &before = rows.at(from - 1);
        available = before.disponibilita;
        cash = before.cassa;
        committed = before.rendicontate;
        paid = before.paidSoFar;
        paidAfter = before.paidAfterSoFar;
    }
    for (int i = from; i < vouchers.size(); ++i) {
        const CashInput &voucher = vouchers.at(i);
        // A payment made after registration adds to its own sum but lowers neither the cash nor
        // the amount paid.
        if (voucher.paidAfter)
            paidAfter += voucher.impPag;
        const double payment = voucher.counted;
        CashRow &row = rows[i];
        // Availability falls by the whole total, cash only by the counted payment: advance 1000,
        // total 300, paid 200 gives disponibilita 700, cassa 800, residuo 100.
        available -= voucher.totale1;
        row.disponibilita = available;
        row.impPag = payment;
        row.residuo = voucher.totale1 - payment;
        paid += payment;
        row.totImpegni = voucher.totale1;
        row.diffPagImp = voucher.totale1 - payment;
        cash -= payment;
        row.cassa = cash;
        committed += voucher.totale1;
        row.rendicontate = committed;
        row.paidSoFar = paid;
        row.paidAfterSoFar = paidAfter;
    }
    // With no vouchers the totals are the advance itself and zeros.
    situation.totals.Disponibile = available;
    situation.totals.Impegnato = committed;
    situation.totals.PagatoTot = paid;
    situation.totals.Giacenza = cash;
    situation.totals.PagatoDopoApprovazione = paidAfter;
}
