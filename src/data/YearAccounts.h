#pragma once

#include "core/Date.h"

#include <QString>
#include <QVector>
#include <array>

class Database;

// What the year's accounts (the quarterly cash verification, the management statement, the year
// at a glance) read of a voucher and of a statement.
struct YearVoucher
{
    Date dataRendiconto; // its month places the voucher in a quarter or a month
    double totale1 = 0.0;
    double impPag = 0.0;
    QString flag;
    QString flag2;
    qint64 nBuono = 0;
    qint64 idDitte = 0; // its supplier; 0: none
    bool notCarriedOut = false; // its flagnull is "1": the supply was not carried out
};
// A year's vouchers are read into one growing vector: moved as bytes when it grows.
Q_DECLARE_TYPEINFO(YearVoucher, Q_RELOCATABLE_TYPE);

struct YearStatement
{
    Date dataDeterm; // the discharge act: its month places the reimbursement in a quarter
    QVector<YearVoucher> vouchers;
    QString nDeterminazione; // the discharge act's number
    qint64 nRendiconto = 0;
    QString registrato = QString(); // "1" once registered (Codes::statementRegistered)

    double total() const; // what its vouchers committed, summed in their order
};

// A voucher as the year's sums take it: a YearVoucher held in memory or a row of the table file
// seen where the engine keeps it, without being copied into one. The codes are texts the walk
// keeps for the time of the call.
struct VoucherRow
{
    Date dataRendiconto;
    double totale1;
    double impPag;
    const QString &flag;
    const QString &flag2;
    qint64 nBuono;
    qint64 idDitte;
    bool notCarriedOut;

    static VoucherRow of(const YearVoucher &v)
    {
        return {v.dataRendiconto, v.totale1, v.impPag,  v.flag,
                v.flag2,          v.nBuono,  v.idDitte, v.notCarriedOut};
    }
};

// What goes through a year: its statements in the statement table's order, each followed by its
// vouchers in theirs. Every sum of the year's accounts is one, so the figures are worked out the
// same way, in the same order, from the table files and from statements held in memory.
class YearWalk
{
public:
    virtual ~YearWalk() = default;
    // A statement; its vouchers come after it (statement.vouchers is empty when the walk reads
    // the table files).
    virtual void statement(const YearStatement &statement) = 0;
    virtual void voucher(const VoucherRow &voucher) = 0;
};

// Walks a fiscal year (by its key) in one pass over the table files' rows. withSuppliers also
// reads each voucher's supplier and whether its supply was carried out, which only the year at
// a glance needs (0 and false without). Throws DbError.
void walkYear(Database &db, qint64 yearId, bool withSuppliers, YearWalk &walk);
// Walks statements held in memory.
void walkYear(const QVector<YearStatement> &statements, YearWalk &walk);
// The statements of a fiscal year, each with its vouchers, held in memory.
QVector<YearStatement> readYearStatements(Database &db, qint64 yearId, bool withSuppliers);

// One quarter of the minutes.
struct QuarterRow
{
    double pagamenti = 0.0;
    double somme = 0.0; // committed less paid
    double totaleImpegni = 0.0;
    double differenze = 0.0; // the same as somme
    double sommeGiacenti = 0.0; // money held at the end of the quarter
    double totale = 0.0; // the same as totaleImpegni
};

// The four quarters of a year (index 0: January to March). The money held starts from the
// advance, grows by each statement's total in the quarter of its discharge act (the last
// statement excepted: its reimbursement comes after the year) and falls by the payments made
// before registration; it is carried from each quarter into the next. Nothing is rounded.
class QuarterSums : public YearWalk
{
public:
    void statement(const YearStatement &statement) override;
    void voucher(const VoucherRow &voucher) override;
    std::array<QuarterRow, 4> rows(double advance) const;

private:
    struct Discharge
    {
        int quarter; // of the discharge act; -1: none yet
        double total;
    };
    QVector<Discharge> m_statements;
    double m_committed[4] = {};
    double m_paid[4] = {};
    // The payments of each quarter in the order they come out of the cash, which is known only
    // once every statement's total has come in.
    std::array<QVector<double>, 4> m_payments;
};

std::array<QuarterRow, 4> computeQuarterFigures(double advance,
                                                const QVector<YearStatement> &statements);

// The vouchers of one month of the year, by the month of their statement date.
struct MonthVouchers
{
    double committed = 0.0;
    double paid = 0.0; // as the cash situation counts it (countedPayment)
    int count = 0;
    qint64 first = 0; // the lowest and highest voucher numbers; 0 when the month has none
    qint64 last = 0;
};

// The twelve months (index 0: January). A voucher without its date is in December, as day
// zero's month says. Each month sums its vouchers in the order of the statements and of their
// vouchers; nothing is rounded.
class MonthSums
{
public:
    void add(const VoucherRow &voucher);
    const std::array<MonthVouchers, 12> &months() const { return m_months; }

private:
    std::array<MonthVouchers, 12> m_months;
};

// The management statement: 13 rows (the months, then the totals) by 7 columns of ready texts.
struct ManagementGrid
{
    QString cell[13][7]; // [row - 1][column - 1]; "-" where a month has nothing
    double riscossioni = 0.0; // the advance and the reimbursements received
    double pagamenti = 0.0; // the vouchers committed
};

// Receipts (the advance in the month of its mandate, each statement's total in the month of
// its discharge act, the last statement excepted), the vouchers of each month by the month of
// their statement date, and the discharge acts of each month. Nothing is rounded.
class ManagementSums : public YearWalk
{
public:
    void statement(const YearStatement &statement) override;
    void voucher(const VoucherRow &voucher) override;
    ManagementGrid grid(double advance, Date dataMandato) const;

private:
    struct Discharge
    {
        Date date;
        QString number;
        double total;
    };
    QVector<Discharge> m_statements;
    MonthSums m_months;
};

ManagementGrid computeManagementGrid(double advance, Date dataMandato,
                                     const QVector<YearStatement> &statements);
