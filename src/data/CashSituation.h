#pragma once

#include <QString>
#include <QVector>

// What the cash situation reads of one voucher.
struct VoucherAmounts
{
    double totale1 = 0.0; // committed, VAT included
    double impPag = 0.0; // paid
    QString flag; // "E" paid, "F" waiting for the invoice
    QString flag2; // "D" paid after the statement was registered
};

// One row of the cash register of a statement: the figures after the row's voucher.
struct CashRow
{
    double disponibilita = 0.0; // advance less the commitments so far
    double impPag = 0.0; // the payment that counts against the cash
    double residuo = 0.0; // still to pay on this voucher
    double totImpegni = 0.0; // this voucher's commitment
    double diffPagImp = 0.0; // committed less paid, as residuo
    double cassa = 0.0; // advance less the payments so far
    double rendicontate = 0.0; // commitments so far
    // Not shown: what a walk resumed after this row starts from.
    double paidSoFar = 0.0; // the payments that count, so far
    double paidAfterSoFar = 0.0; // the payments made after registration, so far
};

// The totals of the last computation, read by every window that checks or stores them.
struct CashTotals
{
    double Disponibile = 0.0;
    double Impegnato = 0.0;
    double PagatoTot = 0.0;
    double Giacenza = 0.0;
    double PagatoDopoApprovazione = 0.0;
};

struct CashSituation
{
    QVector<CashRow> rows;
    CashTotals totals;
};

// The payment a voucher takes out of the cash of its own statement. A payment made after the
// statement was registered came out of a later fund, so it does not lower this statement's
// cash; an unpaid voucher may still hold an old amount that must not count either.
double countedPayment(const VoucherAmounts &voucher);
bool paidAfterRegistration(const VoucherAmounts &voucher);
// The same for a voucher whose amounts and codes are held elsewhere: the year's accounts ask it
// of every voucher of the year, without copying them into a VoucherAmounts first.
double countedPayment(double impPag, const QString &flag, const QString &flag2);

// Walks the vouchers in order from the whole advance. Every statement starts from the full
// advance, since the reimbursement of the previous one replenished the fund. Amounts are summed
// with all their decimals in the order of the walk; only their display is rounded.
CashSituation computeCashSituation(double advance, const QVector<VoucherAmounts> &vouchers);

// What the walk needs of one voucher, its codes already read: a walk over these is plain
// arithmetic, quick enough to run again over a long statement at every save.
struct CashInput
{
    double totale1 = 0.0;
    double counted = 0.0; // countedPayment()
    double impPag = 0.0;
    bool paidAfter = false; // paidAfterRegistration()
};
CashInput cashInputOf(const VoucherAmounts &voucher);

// The same walk resumed at `from`: the rows before it are kept, those from it on are walked
// again from the figures of the row before, and the list follows the vouchers' count. Each
// figure comes out bit for bit as a whole walk gives it, since the sums run in the same order.
void rewalkCashSituation(double advance, const QVector<CashInput> &vouchers, int from,
                         CashSituation &situation);
