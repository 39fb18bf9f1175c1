/*
 * Builds the four quarterly rows from an advance and the year's statements. A first pass adds each
 * statement's voucher totals to the cash of the quarter of its discharge act. Each quarter then
 * gathers its own vouchers' committed and paid amounts and takes the payments out of the cash.
 * What is left is carried into the next quarter.
 */
#include "data/QuarterFigures.h"

#include "data/Codes.h"

namespace {
int quarterOf(Date date)
{
    // Months 1 to 3 give index 0 and months 10 to 12 give index 3; for example, May gives (5 - 1)
    // / 3 = 1.
    return (date.month() - 1) / 3;
}
} // namespace

std::array<QuarterRow, 4> computeQuarterFigures(double advance, const QVector<QuarterStatement> &statements)
{
    double cash[4] = {advance, 0.0, 0.0, 0.0};
    double committed[4] = {0.0, 0.0, 0.0, 0.0};
    double paid[4] = {0.0, 0.0, 0.0, 0.0};

    for (int s = 0; s + 1 < statements.size(); ++s) {
        const QuarterStatement &statement = statements.at(s);
        if (!statement.dataDeterm.isSet())
            continue;
        double total = 0.0;
        for (const QuarterVoucher &v : statement.vouchers)
            total += v.totale1;
        cash[quarterOf(statement.dataDeterm)] += total;
    }

    std::array<QuarterRow, 4> rows;
    for (int q = 0; q < 4; ++q) {
        for (const QuarterStatement &statement : statements) {
            for (const QuarterVoucher &v : statement.vouchers) {
                // A voucher without its date has month 12 of day zero: it counts in the last
                // quarter, as the date's month says.
                if (quarterOf(v.dataRendiconto) != q)
                    continue;
                // A voucher counts as paid only when Codes::voucherPaid accepts its flag and flag2
                // is not "D". Otherwise it still adds to the committed sum but takes nothing from
                // the cash.
                const double pay = Codes::voucherPaid(v.flag) && v.flag2 != QLatin1String("D") ? v.impPag : 0.0;
                committed[q] += v.totale1;
                paid[q] += pay;
                cash[q] -= pay;
            }
        }
        rows[q] = QuarterRow{paid[q], committed[q] - paid[q], committed[q], committed[q] - paid[q], cash[q],
                             committed[q]};
        // The cash at the end of quarter q becomes part of the cash that quarter q + 1 starts
        // with.
        if (q < 3)
            cash[q + 1] += cash[q];
    }
    return rows;
}
