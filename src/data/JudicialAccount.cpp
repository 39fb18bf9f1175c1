/*
 * Builds the bursar's judicial account for a fiscal year. walkYear feeds the year's statements and
 * their vouchers into JudicialSums, which keeps each statement's discharge act with its running
 * total and sorts the vouchers by month. account() then places the advance and the reimbursements
 * in the months of their mandate and acts, fills each month's vouchers, and carries a running cash
 * balance from January to December. voucher() adds to the most recently reported statement, so
 * each statement has to be reported before its vouchers.
 */
#include "data/JudicialAccount.h"

#include <QStringList>

QString DischargeAct::text() const
{
    // The act's number and date are filled first and the statement's number last, e.g. "n. 12 del
    // 05/03/2026 (rendiconto n. 3)".
    return QStringLiteral("n. %1 del %2 (rendiconto n. %3)")
        .arg(number, date.toText())
        .arg(statement);
}

QString JudicialMonth::actsText() const
{
    QStringList lines;
    for (const DischargeAct &act : acts)
        lines << act.text();
    return lines.join(QLatin1Char('\n'));
}

Date JudicialAccount::from() const
{
    return Date::fromQDate(QDate(year, 1, 1));
}

Date JudicialAccount::to() const
{
    return Date::fromQDate(QDate(year, 12, 31));
}

QString JudicialAccount::monthName(int month0)
{
    static const char *const names[]
        = {"Gennaio", "Febbraio", "Marzo",     "Aprile",  "Maggio",   "Giugno",
           "Luglio",  "Agosto",   "Settembre", "Ottobre", "Novembre", "Dicembre"};
    // An index outside 0..11 gives an empty string instead of reading past the table.
    return month0 >= 0 && month0 < 12 ? QString::fromLatin1(names[month0]) : QString();
}

void JudicialSums::statement(const YearStatement &statement)
{
    // The total starts at zero and grows with each voucher reported after this statement.
    m_statements.append(Statement {
        DischargeAct {statement.nRendiconto, statement.nDeterminazione, statement.dataDeterm},
        0.0});
}

void JudicialSums::voucher(const VoucherRow &voucher)
{
    m_statements.last().total += voucher.totale1;
    m_months.add(voucher);
}

JudicialAccount JudicialSums::account(int year, double advance, Date dataMandato) const
{
    JudicialAccount account;
    account.year = year;
    account.statements = int(m_statements.size());
    // An empty date is day zero, whose month is December: the management statement places an
    // advance without its mandate's date there too.
    account.months[dataMandato.month() - 1].advance = advance;
    double receipts = advance;
    // The last statement is left out because it is reimbursed after the year: with three
    // statements, only indices 0 and 1 count as receipts.
    for (qsizetype s = 0; s + 1 < m_statements.size(); ++s) {
        const Statement &statement = m_statements.at(s);
        // An undated act has no month to go into, so its reimbursement is not counted.
        if (!statement.act.date.isSet())
            continue;
        JudicialMonth &month = account.months[statement.act.date.month() - 1];
        ++month.reimbursementCount;
        month.reimbursements += statement.total;
        receipts += statement.total;
    }
    // Every statement's act is listed here, the last one included; an act dated in another year
    // goes to actsOutsideYear.
    for (const Statement &statement : m_statements) {
        if (!statement.act.date.isSet())
            continue;
        if (statement.act.date.year() == year)
            account.months[statement.act.date.month() - 1].acts.append(statement.act);
        else
            account.actsOutsideYear.append(statement.act);
    }

    const std::array<MonthVouchers, 12> &vouchers = m_months.months();
    double payments = 0.0;
    // The balance is cumulative. With an advance of 1000 in January and 300 of vouchers, January
    // ends at 700, and February starts from that figure.
    double balance = account.opening;
    for (int m = 0; m < 12; ++m) {
        JudicialMonth &month = account.months[m];
        const MonthVouchers &v = vouchers[m];
        // As in the management statement, a month whose vouchers sum to nothing shows none.
        if (v.committed > 0) {
            month.vouchers = v.count;
            month.firstVoucher = v.first;
            month.lastVoucher = v.last;
            month.payments = v.committed;
            payments += v.committed;
        }
        balance += month.receipts() - month.payments;
        month.balance = balance;
        account.advances += month.advance;
        account.reimbursementCount += month.reimbursementCount;
        account.reimbursements += month.reimbursements;
        account.vouchers += month.vouchers;
    }
    account.receipts = receipts;
    account.payments = payments;
    account.closing = account.opening + receipts - payments;
    return account;
}

JudicialAccount computeJudicialAccount(int year, double advance, Date dataMandato,
                                       const QVector<YearStatement> &statements)
{
    JudicialSums sums;
    walkYear(statements, sums);
    return sums.account(year, advance, dataMandato);
}
