#pragma once

#include "core/Date.h"
#include "data/YearAccounts.h"

#include <QString>
#include <QVector>
#include <array>

// A discharge act of the year as the judicial account lists it.
struct DischargeAct
{
    qint64 statement = 0; // the statement's number
    QString number; // the act's number
    Date date;

    QString text() const; // "n. 12 del 05/03/2026 (rendiconto n. 3)"
};

// One month of the judicial account of the bursar (the "agente contabile"): what came into the
// cash, what went out of it and the discharge acts adopted.
struct JudicialMonth
{
    double advance = 0.0; // the advance, in the month of its payment mandate
    int reimbursementCount = 0;
    double reimbursements = 0.0; // the statements reimbursed, in the month of their discharge act
    int vouchers = 0;
    qint64 firstVoucher = 0; // the lowest and highest voucher numbers; 0 when the month has none
    qint64 lastVoucher = 0;
    double payments = 0.0; // the vouchers committed, by the month of their statement date
    QVector<DischargeAct> acts;
    double balance = 0.0; // the cash at the end of the month

    double receipts() const { return advance + reimbursements; }
    // The acts' texts, one a line.
    QString actsText() const;
};

// The judicial account of a fiscal year, month by month. It is the management statement's
// account with its figures kept as numbers: the same walk, the same months, the same sums in the
// same order, so its totals are the management statement's to the cent. The year starts from an
// empty cash: the advance is a receipt of the month of its mandate.
struct JudicialAccount
{
    int year = 0;
    double opening = 0.0;
    std::array<JudicialMonth, 12> months;
    double receipts = 0.0;
    double payments = 0.0;
    double closing = 0.0;
    int statements = 0;
    // The totals row's other columns: the months' figures summed in their order.
    double advances = 0.0;
    int reimbursementCount = 0;
    double reimbursements = 0.0;
    int vouchers = 0;
    // Acts of the year's statements dated outside it (the last statement's, adopted after the
    // closing): printed apart, never in a month of the year they do not belong to.
    QVector<DischargeAct> actsOutsideYear;

    Date from() const; // 1 January
    Date to() const; // 31 December
    // The months' names, "Gennaio" to "Dicembre" (index 0: January).
    static QString monthName(int month0);
};

// Receipts (the advance in the month of its mandate, each statement's total in the month of its
// discharge act, the last statement excepted: its reimbursement comes after the year), the
// vouchers of each month by the month of their statement date, and the discharge acts of each
// month, as ManagementSums takes them.
class JudicialSums : public YearWalk
{
public:
    void statement(const YearStatement &statement) override;
    void voucher(const VoucherRow &voucher) override;
    JudicialAccount account(int year, double advance, Date dataMandato) const;

private:
    struct Statement
    {
        DischargeAct act;
        double total;
    };
    QVector<Statement> m_statements;
    MonthSums m_months;
};

JudicialAccount computeJudicialAccount(int year, double advance, Date dataMandato,
                                       const QVector<YearStatement> &statements);
