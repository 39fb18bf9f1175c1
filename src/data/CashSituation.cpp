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
    if (!Codes::voucherPaid(flag) || paidAfter(flag, flag2))
        return 0.0;
    return impPag;
}

double countedPayment(const VoucherAmounts &voucher)
{
    return countedPayment(voucher.impPag, voucher.flag, voucher.flag2);
}

CashSituation computeCashSituation(double advance, const QVector<VoucherAmounts> &vouchers)
{
    CashSituation result;
    result.rows.reserve(vouchers.size());
    double available = advance;
    double cash = advance;
    double committed = 0.0;
    double paid = 0.0;
    double paidAfter = 0.0;
    for (const VoucherAmounts &voucher : vouchers) {
        if (paidAfterRegistration(voucher))
            paidAfter += voucher.impPag;
        const double payment = countedPayment(voucher);
        CashRow row;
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
        result.rows.append(row);
    }
    result.totals.Disponibile = available;
    result.totals.Impegnato = committed;
    result.totals.PagatoTot = paid;
    result.totals.Giacenza = cash;
    result.totals.PagatoDopoApprovazione = paidAfter;
    return result;
}
