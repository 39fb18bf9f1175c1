#include "data/YearAccounts.h"

#include "core/Money.h"
#include "data/CashSituation.h"

double YearStatement::total() const
{
    double sum = 0.0;
    for (const YearVoucher &v : vouchers)
        sum += v.totale1;
    return sum;
}

namespace {
int quarterOf(Date date)
{
    return (date.month() - 1) / 3;
}
} // namespace

std::array<QuarterRow, 4> computeQuarterFigures(double advance,
                                                const QVector<YearStatement> &statements)
{
    double cash[4] = {advance, 0.0, 0.0, 0.0};
    double committed[4] = {0.0, 0.0, 0.0, 0.0};
    double paid[4] = {0.0, 0.0, 0.0, 0.0};

    for (int s = 0; s + 1 < statements.size(); ++s) {
        const YearStatement &statement = statements.at(s);
        if (!statement.dataDeterm.isSet())
            continue;
        cash[quarterOf(statement.dataDeterm)] += statement.total();
    }

    // A voucher without its date has month 12 of day zero: it counts in the last quarter, as
    // the date's month says. Each voucher's quarter is worked out once.
    QVector<QVector<int>> quarters(statements.size());
    for (int s = 0; s < statements.size(); ++s)
        for (const YearVoucher &v : statements.at(s).vouchers)
            quarters[s].append(quarterOf(v.dataRendiconto));

    std::array<QuarterRow, 4> rows;
    for (int q = 0; q < 4; ++q) {
        for (int s = 0; s < statements.size(); ++s) {
            const QVector<YearVoucher> &vouchers = statements.at(s).vouchers;
            for (int i = 0; i < vouchers.size(); ++i) {
                const YearVoucher &v = vouchers.at(i);
                if (quarters.at(s).at(i) != q)
                    continue;
                // As in the cash situation: a payment made after registration does not count.
                const double pay = countedPayment(v.impPag, v.flag, v.flag2);
                committed[q] += v.totale1;
                paid[q] += pay;
                cash[q] -= pay;
            }
        }
        rows[q] = QuarterRow {paid[q],      committed[q] - paid[q],
                              committed[q], committed[q] - paid[q],
                              cash[q],      committed[q]};
        if (q < 3)
            cash[q + 1] += cash[q];
    }
    return rows;
}

namespace {
// The month of a date, 1 to 12; an empty date is day zero, in December.
int monthOf(Date date)
{
    return date.month();
}
} // namespace

std::array<MonthVouchers, 12> vouchersByMonth(const QVector<YearStatement> &statements)
{
    std::array<MonthVouchers, 12> months;
    for (const YearStatement &statement : statements) {
        for (const YearVoucher &v : statement.vouchers) {
            MonthVouchers &month = months[monthOf(v.dataRendiconto) - 1];
            month.committed += v.totale1;
            month.paid += countedPayment(v.impPag, v.flag, v.flag2);
            month.first = month.count == 0 ? v.nBuono : qMin(month.first, v.nBuono);
            month.last = month.count == 0 ? v.nBuono : qMax(month.last, v.nBuono);
            ++month.count;
        }
    }
    return months;
}

ManagementGrid computeManagementGrid(double advance, Date dataMandato,
                                     const QVector<YearStatement> &statements)
{
    ManagementGrid grid;
    for (auto &row : grid.cell)
        for (QString &cell : row)
            cell = QStringLiteral("-");
    int advances[13] = {};
    int reimbursements[13] = {};
    double receipts[13] = {};
    double risc = advance;

    const int m0 = monthOf(dataMandato);
    receipts[m0] = advance;
    advances[m0] = 1;

    for (int s = 0; s + 1 < statements.size(); ++s) {
        const YearStatement &statement = statements.at(s);
        if (!statement.dataDeterm.isSet())
            continue;
        const double total = statement.total();
        const int m = monthOf(statement.dataDeterm);
        reimbursements[m] += 1;
        receipts[m] += total;
        risc += total;
    }
    for (const YearStatement &statement : statements) {
        if (!statement.dataDeterm.isSet())
            continue;
        QString &acts = grid.cell[monthOf(statement.dataDeterm) - 1][6];
        if (acts == QLatin1String("-"))
            acts.clear();
        acts += QStringLiteral("n. ") + statement.nDeterminazione + QStringLiteral("; ");
    }
    for (int m = 1; m <= 12; ++m) {
        QString *row = grid.cell[m - 1];
        if (advances[m] > 0)
            row[0] = QStringLiteral("Anticipazioni n.") + QString::number(advances[m]);
        if (reimbursements[m] > 0)
            row[0] += QStringLiteral(" Rimborsi n. ") + QString::number(reimbursements[m]);
        if (advances[m] + reimbursements[m] > 0)
            row[1] = QString::number(advances[m] + reimbursements[m]);
        if (receipts[m] > 0)
            row[2] = formatMoney(receipts[m]);
    }
    grid.cell[12][2] = formatMoney(risc);

    const std::array<MonthVouchers, 12> months = vouchersByMonth(statements);
    double pag = 0.0;
    for (int j = 1; j <= 12; ++j) {
        const MonthVouchers &month = months[j - 1];
        if (month.committed > 0) {
            pag += month.committed;
            QString *row = grid.cell[j - 1];
            row[3]
                = QStringLiteral("Operazioni dal n. %1 al n. %2").arg(month.first).arg(month.last);
            row[4] = QString::number(month.count);
            row[5] = formatMoney(month.committed);
        }
    }
    grid.cell[12][5] = formatMoney(pag);
    grid.riscossioni = risc;
    grid.pagamenti = pag;
    return grid;
}
