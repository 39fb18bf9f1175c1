#include "data/CashSituation.h"

#include "data/Codes.h"

bool paidAfterRegistration(const VoucherAmounts &voucher)
{
    return Codes::voucherPaid(voucher.flag) && voucher.flag2 == QLatin1String("D");
}

double countedPayment(const VoucherAmounts &voucher)
{
    if (!Codes::voucherPaid(voucher.flag) || paidAfterRegistration(voucher))
        return 0.0;
    return voucher.impPag;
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
