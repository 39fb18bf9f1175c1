// What the year's figures cost beside the plainest program that works them out: the quarterly
// minutes, the management statement, the general statement and the year at a glance of the
// largest year of the large directory, each against one pass of the bare sqlite3 C API over the
// same rows, reading the same columns and doing the same sums in the same order. The ratio, not
// the absolute times, is the target (see README.md). Before anything is timed, each baseline's
// figures are compared with the program's, to the last bit.

#include "core/Money.h"
#include "data/CashSituation.h"
#include "data/GeneralStatement.h"
#include "data/TDm.h"
#include "support/BareSqlite.h"
#include "support/LargeDataDir.h"
#include "support/RatioReporter.h"

#include <QCoreApplication>
#include <algorithm>
#include <array>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

using BareSqlite::largestYear;
using BareSqlite::Prepared;

namespace {

QString cacheRoot()
{
    return benchCacheRoot(QStringLiteral(ORDAVO_BENCH_DATA_DIR));
}

// ---------------------------------------------------------------------------------------------
// The baselines: what a programmer writes with the engine alone

// The year's statements in their table's order, each followed by its vouchers in theirs: the
// columns the program reads, in one pass.
constexpr const char *kYearRows
    = "SELECT r.rowid, r.Data_Determ, r.N_Determinazione, r.N_Rendiconto, r.Registrato,"
      " b.rowid, b.Data_Rendiconto, b.Totale1, b.Imp_Pag, b.flag, b.flag2, b.N_Buono"
      " FROM Rendiconto r LEFT JOIN ARCHIVIO_BUONI b ON b.id_rendiconto = r.ID_RENDICONTO"
      " WHERE r.ID_Esercizio = ?1 ORDER BY r.ID_Esercizio, r.rowid, b.rowid";
// The same with each voucher's supplier and supply state, for the year at a glance.
constexpr const char *kYearRowsWithSuppliers
    = "SELECT r.rowid, r.Data_Determ, r.N_Determinazione, r.N_Rendiconto, r.Registrato,"
      " b.rowid, b.Data_Rendiconto, b.Totale1, b.Imp_Pag, b.flag, b.flag2, b.N_Buono,"
      " b.Id_Ditte, b.flagnull"
      " FROM Rendiconto r LEFT JOIN ARCHIVIO_BUONI b ON b.id_rendiconto = r.ID_RENDICONTO"
      " WHERE r.ID_Esercizio = ?1 ORDER BY r.ID_Esercizio, r.rowid, b.rowid";

// A statement as the baselines read it, at the first row of its own.
struct BareStatement
{
    // The text pointers come from sqlite3_column_text and stay valid only until the row is stepped
    // past, so the callbacks must use them at once.
    const unsigned char *dataDeterm;
    const unsigned char *nDeterminazione;
    qint64 nRendiconto;
    const unsigned char *registrato;
};

// A voucher as the baselines read it: every column straight from the engine.
struct BareVoucher
{
    // idDitte and flagnull stay zero and null unless walkYear is asked for the supplier columns.
    const unsigned char *dataRendiconto;
    double totale1;
    double impPag;
    const unsigned char *flag;
    const unsigned char *flag2;
    qint64 nBuono;
    qint64 idDitte;
    const unsigned char *flagnull;
};

// True only when the column holds exactly the code. A NULL column comes through as a null pointer
// and never matches.
bool is(const unsigned char *text, const char *code)
{
    return text && std::strcmp(reinterpret_cast<const char *>(text), code) == 0;
}

// "yyyy-MM-dd": the month from its two digits; without a date, December (day zero's month).
int monthOf(const unsigned char *iso)
{
    // Reads the two month digits of an ISO date, so "2023-04-15" gives 4. A null or shorter text
    // gives 12, which puts undated vouchers in December and in the fourth quarter.
    if (!iso || std::strlen(reinterpret_cast<const char *>(iso)) < 10)
        return 12;
    return (iso[5] - '0') * 10 + (iso[6] - '0');
}

// A date counts as present only when the column is non-NULL and not an empty string.
bool dated(const unsigned char *iso)
{
    return iso && *iso;
}

// A payment made after registration, or on an unpaid voucher, does not count.
double countedPay(const BareVoucher &v)
{
    // A voucher whose flag is NULL counts nothing, since is() fails on a null pointer.
    return is(v.flag, "E") && !is(v.flag2, "D") ? v.impPag : 0.0;
}

// Walks the rows of the year: onStatement at the first row of each statement, onVoucher at each
// voucher. The statement's columns are read once, the voucher's at each of its rows.
template<typename OnStatement, typename OnVoucher>
void walkYear(sqlite3_stmt *rows, qint64 yearId, bool withSuppliers, OnStatement onStatement,
              OnVoucher onVoucher)
{
    // The same prepared statement is reused on every call, so the year is bound again each time
    // and the statement is reset at the end.
    sqlite3_bind_int64(rows, 1, yearId);
    bool first = true;
    qint64 statement = 0;
    while (sqlite3_step(rows) == SQLITE_ROW) {
        const qint64 rowid = sqlite3_column_int64(rows, 0);
        // Rows come ordered by the statement's rowid, so each statement's rows are contiguous and
        // a change of rowid marks the next statement. `first` opens the first statement even when
        // its rowid equals the initial 0.
        if (first || rowid != statement) {
            first = false;
            statement = rowid;
            onStatement(BareStatement {sqlite3_column_text(rows, 1), sqlite3_column_text(rows, 2),
                                       sqlite3_column_int64(rows, 3),
                                       sqlite3_column_text(rows, 4)});
        }
        // The LEFT JOIN gives a statement without vouchers one row with NULL voucher columns.
        // onStatement has already run for that row.
        if (sqlite3_column_type(rows, 5) == SQLITE_NULL)
            continue; // a statement without vouchers
        // Columns 12 and 13 exist only in the query with suppliers, so they are read only when
        // withSuppliers is set.
        onVoucher(BareVoucher {sqlite3_column_text(rows, 6), sqlite3_column_double(rows, 7),
                               sqlite3_column_double(rows, 8), sqlite3_column_text(rows, 9),
                               sqlite3_column_text(rows, 10), sqlite3_column_int64(rows, 11),
                               withSuppliers ? sqlite3_column_int64(rows, 12) : 0,
                               withSuppliers ? sqlite3_column_text(rows, 13) : nullptr});
    }
    // Resetting lets the next walk, whether a check or a timed iteration, run the same statement
    // from the start.
    sqlite3_reset(rows);
}

struct BareQuarter
{
    double committed = 0.0;
    double paid = 0.0;
    double held = 0.0;
};

// Sums each quarter's committed and counted payments from the vouchers' dates, then replays the
// cash quarter by quarter to get what is held at each quarter's end.
std::array<BareQuarter, 4> bareQuarters(sqlite3_stmt *rows, qint64 yearId, double advance)
{
    struct StatementTotal
    {
        int quarter; // of the discharge act; -1 without one
        double total;
    };
    std::vector<StatementTotal> statements;
    std::array<std::vector<double>, 4> payments; // in the order they come out of the cash
    std::array<BareQuarter, 4> quarters;
    walkYear(
        rows, yearId, false,
        [&](const BareStatement &st) {
            // The quarter comes from the act's month, e.g. "2023-05-10" gives month 5, and (5-1)/3
            // gives 1, the second quarter.
            statements.push_back(
                {dated(st.dataDeterm) ? (monthOf(st.dataDeterm) - 1) / 3 : -1, 0.0});
        },
        [&](const BareVoucher &v) {
            const int q = (monthOf(v.dataRendiconto) - 1) / 3;
            const double pay = countedPay(v);
            // statements.back() always exists here, because walkYear calls onStatement before any
            // voucher of that statement.
            statements.back().total += v.totale1;
            quarters[q].committed += v.totale1;
            quarters[q].paid += pay;
            payments[q].push_back(pay);
        });
    // Each statement's reimbursement comes in the quarter of its discharge act, the last one's
    // after the year; the payments go out of the cash, which carries into the next quarter.
    double cash[4] = {advance, 0.0, 0.0, 0.0};
    // The s + 1 bound leaves out the last statement. With no statements it is 1 < 0 and the loop
    // does not run, so there is no unsigned underflow.
    for (size_t s = 0; s + 1 < statements.size(); ++s)
        if (statements[s].quarter >= 0)
            cash[statements[s].quarter] += statements[s].total;
    // Example: an advance of 1000 and 300 paid in the first quarter hold 700. That 700 is then
    // added to the second quarter's cash before its own reimbursements and payments.
    for (int q = 0; q < 4; ++q) {
        for (const double pay : payments[q])
            cash[q] -= pay;
        quarters[q].held = cash[q];
        if (q < 3)
            cash[q + 1] += cash[q];
    }
    return quarters;
}

// first and last are the lowest and highest voucher numbers of the month; they are meaningful only
// when vouchers is above zero.
struct BareMonth
{
    double receipts = 0.0;
    int advances = 0;
    int reimbursements = 0;
    int acts = 0;
    double committed = 0.0;
    int vouchers = 0;
    qint64 first = 0;
    qint64 last = 0;
};

struct BareManagement
{
    std::array<BareMonth, 13> months; // 1 to 12
    double receipts = 0.0;
    double payments = 0.0;
};

// Builds the same per-month counts and sums the management grid shows, so checkManagement can
// compare them cell by cell.
BareManagement bareManagement(sqlite3_stmt *rows, qint64 yearId, double advance, int mandateMonth)
{
    struct StatementTotal
    {
        int month; // of the discharge act; 0 without one
        double total;
    };
    std::vector<StatementTotal> statements;
    BareManagement m;
    walkYear(
        rows, yearId, false,
        [&](const BareStatement &st) {
            // A statement without an act gets month 0, counts no act, and is skipped later when
            // reimbursements are assigned.
            const int month = dated(st.dataDeterm) ? monthOf(st.dataDeterm) : 0;
            statements.push_back({month, 0.0});
            if (month > 0)
                ++m.months[month].acts;
        },
        [&](const BareVoucher &v) {
            statements.back().total += v.totale1;
            BareMonth &month = m.months[monthOf(v.dataRendiconto)];
            month.committed += v.totale1;
            // The first voucher of a month sets both ends, and later ones widen them. Numbers 7,
            // 3, 9 give first 3, last 9 and 3 vouchers.
            month.first = month.vouchers == 0 ? v.nBuono : std::min(month.first, v.nBuono);
            month.last = month.vouchers == 0 ? v.nBuono : std::max(month.last, v.nBuono);
            ++month.vouchers;
        });
    // The year's advance is one receipt, in the month of its mandate.
    m.months[mandateMonth].receipts = advance;
    m.months[mandateMonth].advances = 1;
    m.receipts = advance;
    // As in the quarters, the last statement's reimbursement lies after the year and is not
    // counted.
    for (size_t s = 0; s + 1 < statements.size(); ++s) {
        if (statements[s].month == 0)
            continue;
        ++m.months[statements[s].month].reimbursements;
        m.months[statements[s].month].receipts += statements[s].total;
        m.receipts += statements[s].total;
    }
    // Only months with a positive committed sum add to the payments, so a month that nets to zero
    // or below adds nothing.
    for (int month = 1; month <= 12; ++month)
        if (m.months[month].committed > 0)
            m.payments += m.months[month].committed;
    return m;
}

struct BareSupplier
{
    std::string name;
    double amount;
};

struct BareGlance
{
    double committed = 0.0;
    double paid = 0.0;
    double paidAfterRegistration = 0.0;
    double held = 0.0;
    qint64 heldStatement = 0;
    qint64 openStatement = 0;
    double available = 0.0;
    std::array<MonthVouchers, 12> months {};
    std::vector<BareSupplier> top;
};

// The year at a glance: each statement's cash situation from the whole advance, the year's
// sums, the vouchers by month and the five suppliers spent most with, their names read one by
// one; all in one snapshot, as the program reads it.
BareGlance bareGlance(sqlite3 *db, sqlite3_stmt *rows, sqlite3_stmt *supplierName, qint64 yearId,
                      double advance, bool closed)
{
    // With no statements at all, held stays the whole advance and both statement numbers stay 0.
    BareGlance g;
    g.held = advance;
    bool openFound = false;
    bool inStatement = false;
    qint64 statementNumber = 0;
    bool registered = false;
    double available = 0.0, cash = 0.0, committed = 0.0, paid = 0.0, paidAfter = 0.0;
    // A statement's cash situation is complete at the first row of the next one.
    const auto endStatement = [&] {
        // Guards the call made at the first statement, when no statement is open yet.
        if (!inStatement)
            return;
        g.committed += committed;
        g.paid += paid;
        g.paidAfterRegistration += paidAfter;
        // held follows each statement up to and including the first unregistered one. If every
        // statement is registered, it ends with the last statement's cash.
        if (!openFound) {
            g.held = cash;
            g.heldStatement = statementNumber;
        }
        if (!openFound && !registered) {
            openFound = true;
            g.openStatement = statementNumber;
            g.available = available;
        }
    };
    std::unordered_map<qint64, double> spent;

    // The transaction spans both the walk and the name lookups below.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    walkYear(
        rows, yearId, true,
        [&](const BareStatement &st) {
            endStatement();
            inStatement = true;
            statementNumber = st.nRendiconto;
            registered = is(st.registrato, "1");
            // Each statement starts again from the whole advance, not from the previous
            // statement's cash.
            available = cash = advance;
            committed = paid = paidAfter = 0.0;
        },
        [&](const BareVoucher &v) {
            const bool paidVoucher = is(v.flag, "E");
            // A payment made after registration goes into its own sum and is taken from neither
            // paid nor cash.
            const bool after = paidVoucher && is(v.flag2, "D");
            const double pay = paidVoucher && !after ? v.impPag : 0.0;
            if (after)
                paidAfter += v.impPag;
            available -= v.totale1;
            paid += pay;
            cash -= pay;
            committed += v.totale1;

            // monthOf never returns 0 on the dates this reads, so the index runs 0 to 11, with
            // undated vouchers at 11.
            MonthVouchers &month = g.months[size_t(monthOf(v.dataRendiconto) - 1)];
            month.committed += v.totale1;
            month.paid += pay;
            month.first = month.count == 0 ? v.nBuono : std::min(month.first, v.nBuono);
            month.last = month.count == 0 ? v.nBuono : std::max(month.last, v.nBuono);
            ++month.count;

            // Only vouchers with a supplier id above zero and flagnull other than "1" count toward
            // a supplier's spending.
            if (v.idDitte > 0 && !is(v.flagnull, "1"))
                spent[v.idDitte] += v.totale1;
        });
    // The last statement has no following row to close it, so it is closed here.
    endStatement();
    // Once the advance has gone back nothing is held.
    if (closed)
        g.held = 0.0;

    // cents is the amount rounded to the cent. It orders the candidates and groups ties, while
    // amount keeps the exact sum for the comparison.
    struct Candidate
    {
        qint64 id;
        double amount;
        qint64 cents;
    };
    std::vector<Candidate> candidates;
    candidates.reserve(spent.size());
    // Suppliers whose total rounds to 0 cents or less are dropped, e.g. 0.004 gives 0.
    for (const auto &[id, amount] : spent)
        if (const qint64 cents = qRound64(amount * 100.0); cents > 0)
            candidates.push_back({id, amount, cents});
    // Highest amount first. Equal amounts are ordered by id so the name lookups run in a fixed
    // order.
    std::sort(candidates.begin(), candidates.end(), [](const Candidate &a, const Candidate &b) {
        return a.cents != b.cents ? a.cents > b.cents : a.id < b.id;
    });
    // Amounts equal to the cent go by name, case aside: a whole group is named before the cut.
    for (size_t i = 0; i < candidates.size() && g.top.size() < 5;) {
        std::vector<BareSupplier> equal;
        size_t end = i;
        // Collects the whole run of equal cents starting at i, looking each name up with the
        // prepared query. An id missing from Ditte simply drops out.
        for (; end < candidates.size() && candidates[end].cents == candidates[i].cents; ++end) {
            sqlite3_bind_int64(supplierName, 1, candidates[end].id);
            if (sqlite3_step(supplierName) == SQLITE_ROW)
                equal.push_back(
                    {reinterpret_cast<const char *>(sqlite3_column_text(supplierName, 0)),
                     candidates[end].amount});
            sqlite3_reset(supplierName);
        }
        // The comparison is case-insensitive through QString; stable_sort keeps id order between
        // names that compare equal.
        std::stable_sort(equal.begin(), equal.end(),
                         [](const BareSupplier &a, const BareSupplier &b) {
                             return QString::fromStdString(a.name).compare(
                                        QString::fromStdString(b.name), Qt::CaseInsensitive)
                                 < 0;
                         });
        // A group can be cut inside. With 3 already taken and 4 tied, the first 2 by name are
        // kept.
        for (const BareSupplier &s : equal)
            if (g.top.size() < 5)
                g.top.push_back(s);
        i = end;
    }
    // Ends the transaction opened before the walk.
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    return g;
}

// The general statement's four sums, each its own query as the program asks them.
struct BareGeneral
{
    // The four queries are prepared once and reused by every call to figures.
    explicit BareGeneral(sqlite3 *db)
        : committed(db,
                    "SELECT SUM(impegni) FROM Rendiconto"
                    " WHERE (Registrato = '1' AND ID_ESERCIZIO = ?1)"),
          paid(db,
               "SELECT SUM(ROUND(Imp_Pag, 2)) FROM ARCHIVIO_BUONI b"
               " JOIN RENDICONTO r ON (r.id_rendiconto = b.id_rendiconto)"
               " WHERE (r.registrato = '1') AND (r.ID_ESERCIZIO = ?1)"),
          collected(db,
                    "SELECT SUM(IMPORTO) FROM Rimborsi b"
                    " JOIN RENDICONTO r ON (r.id_rendiconto = b.id_rendiconto)"
                    " WHERE (r.registrato = '1') AND (r.ID_ESERCIZIO = ?1)"
                    " AND (b.INCASSATO = '1')"),
          notMade(db,
                  "SELECT SUM(ROUND(totale1, 2)) FROM ARCHIVIO_BUONI b"
                  " JOIN RENDICONTO r ON (r.id_rendiconto = b.id_rendiconto)"
                  " WHERE (b.flagnull = '1') AND (r.registrato = '1')"
                  " AND (ID_ESERCIZIO = ?1)")
    {
    }

    static double sum(sqlite3_stmt *s, qint64 yearId)
    {
        sqlite3_bind_int64(s, 1, yearId);
        // An aggregate query always yields one row, and SUM over no rows is NULL, which
        // sqlite3_column_double reads as 0.0.
        const double value = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_double(s, 0) : 0.0;
        sqlite3_reset(s);
        return value;
    }

    // The order is committed, paid, collected and not made, which checkGeneral matches to a, b, e
    // and d0.
    std::array<double, 4> figures(qint64 yearId) const
    {
        return {sum(committed, yearId), sum(paid, yearId), sum(collected, yearId),
                sum(notMade, yearId)};
    }

    Prepared committed, paid, collected, notMade;
};

// ---------------------------------------------------------------------------------------------
// The comparison only means something if both sides work out the same figures

[[noreturn]] void differ(const char *what)
{
    // The exception reaches main, which prints it and exits with 1 before anything is timed.
    throw std::runtime_error(std::string("the baseline does not work out the program's ") + what);
}

void checkQuarters(TDm &dm, sqlite3_stmt *rows, qint64 yearId, double advance)
{
    const std::array<QuarterRow, 4> program = dm.ComputeQuarterFigures();
    const std::array<BareQuarter, 4> bare = bareQuarters(rows, yearId, advance);
    for (int q = 0; q < 4; ++q) {
        const QuarterRow &p = program[size_t(q)];
        const BareQuarter &b = bare[size_t(q)];
        // Every figure must be equal exactly, with no tolerance. The program's sums column must
        // equal committed minus paid as computed here.
        if (p.totaleImpegni != b.committed || p.pagamenti != b.paid
            || p.somme != b.committed - b.paid || p.sommeGiacenti != b.held)
            differ("quarterly figures");
    }
    // The check also refuses a year whose fourth quarter has nothing committed.
    if (bare[3].committed <= 0.0)
        differ("quarterly figures (the last quarter is empty)");
}

void checkManagement(TDm &dm, sqlite3_stmt *rows, qint64 yearId, double advance, int mandateMonth)
{
    const ManagementGrid grid = dm.ComputeManagementGrid();
    const BareManagement bare = bareManagement(rows, yearId, advance, mandateMonth);
    if (grid.riscossioni != bare.receipts || grid.pagamenti != bare.payments)
        differ("management totals");
    for (int month = 1; month <= 12; ++month) {
        const BareMonth &b = bare.months[size_t(month)];
        // Each month's row holds strings. Columns 1 to 6 are compared with the values this code
        // formats the way the grid shows them.
        const QString *row = grid.cell[month - 1];
        const QString receipts = b.receipts > 0 ? formatMoney(b.receipts) : QStringLiteral("-");
        const QString receiptCount = b.advances + b.reimbursements > 0
            ? QString::number(b.advances + b.reimbursements)
            : QStringLiteral("-");
        const QString range = b.committed > 0
            ? QStringLiteral("Operazioni dal n. %1 al n. %2").arg(b.first).arg(b.last)
            : QStringLiteral("-");
        const QString count = b.committed > 0 ? QString::number(b.vouchers) : QStringLiteral("-");
        const QString committed = b.committed > 0 ? formatMoney(b.committed) : QStringLiteral("-");
        // Acts are counted by the occurrences of "n. " in column 6, and "-" means none.
        const qsizetype acts
            = row[6] == QLatin1String("-") ? 0 : row[6].count(QStringLiteral("n. "));
        if (row[1] != receiptCount || row[2] != receipts || row[3] != range || row[4] != count
            || row[5] != committed || acts != b.acts)
            differ("management grid");
    }
}

void checkGlance(TDm &dm, sqlite3_stmt *rows, sqlite3_stmt *supplierName, qint64 yearId,
                 double advance, bool closed)
{
    const YearGlance program = dm.ComputeYearGlance();
    const BareGlance bare
        = bareGlance(dm.DataBase.handle(), rows, supplierName, yearId, advance, closed);
    if (program.impegnato != bare.committed || program.pagato != bare.paid
        || program.pagatoDopoApprovazione != bare.paidAfterRegistration
        || program.giacenza != bare.held || program.cashStatement != bare.heldStatement
        || program.openStatement != bare.openStatement || program.disponibile != bare.available)
        differ("year at a glance");
    for (size_t m = 0; m < 12; ++m) {
        const MonthVouchers &p = program.months[m];
        const MonthVouchers &b = bare.months[m];
        if (p.committed != b.committed || p.paid != b.paid || p.count != b.count
            || p.first != b.first || p.last != b.last)
            differ("vouchers by month");
    }
    // Exactly five suppliers are required, so the top-five selection, including any cut inside a
    // group of ties, is always compared.
    if (program.topSuppliers.size() != qsizetype(bare.top.size()) || bare.top.size() != 5)
        differ("five suppliers");
    for (size_t i = 0; i < bare.top.size(); ++i)
        if (program.topSuppliers.at(qsizetype(i)).name.toStdString() != bare.top[i].name
            || program.topSuppliers.at(qsizetype(i)).amount != bare.top[i].amount)
            differ("five suppliers");
}

void checkGeneral(TDm &dm, const BareGeneral &bare, qint64 yearId)
{
    const GeneralFigures program = dm.ComputeGeneralFigures();
    const std::array<double, 4> figures = bare.figures(yearId);
    // a must also be above zero, so a year with nothing committed and registered cannot pass with
    // all sums at 0.
    if (program.a != figures[0] || program.b != figures[1] || program.e != figures[2]
        || program.d0 != figures[3] || program.a <= 0.0)
        differ("general statement");
}

} // namespace

int main(int argc, char **argv)
{
    // The benchmark flags are taken from argv before QCoreApplication sees it. Any leftover
    // unknown flag ends the run.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QCoreApplication app(argc, argv);

    try {
        const QString appDir = cachedLargeAppDir(cacheRoot(), QStringLiteral("large"));
        BenchHost host;
        TDm dm(appDir, host);
        if (!host.errors.isEmpty())
            throw std::runtime_error(host.errors.join(QLatin1Char('\n')).toStdString());
        sqlite3 *db = dm.DataBase.handle();
        const qint64 year = largestYear(db);
        // Positions the year table on the largest year; the fields read below come from that
        // record.
        if (!dm.ttEsercizi.locate(QStringLiteral("ID_ESERCIZIO"), year))
            throw std::runtime_error("the largest year is not in the year table");
        // What the program reads of the year's own record, given to the baselines as they are.
        const double advance = dm.ttEsercizi.field(QStringLiteral("ANTICIPAZIONE")).asFloat();
        const int mandateMonth
            = dm.ttEsercizi.field(QStringLiteral("DATA_MANDATO")).asDate().month();
        const bool closed = dm.FiscalYearClosed();

        // The same prepared statements serve both the checks and the timed runs; each walk resets
        // them when it finishes.
        const Prepared yearRows(db, kYearRows);
        const Prepared yearRowsWithSuppliers(db, kYearRowsWithSuppliers);
        const Prepared supplierName(db, "SELECT RagSoc FROM Ditte WHERE Id_Ditta = ?1");
        const BareGeneral general(db);
        // Every check runs before any benchmark is registered, so a single difference stops the
        // program untimed.
        checkQuarters(dm, yearRows, year, advance);
        checkManagement(dm, yearRows, year, advance, mandateMonth);
        checkGlance(dm, yearRowsWithSuppliers, supplierName, year, advance, closed);
        checkGeneral(dm, general, year);
        const YearGlance glance = dm.ComputeYearGlance();
        std::fprintf(stderr, "year %d: %s committed; the baselines work out the same figures\n",
                     glance.anno, qPrintable(QString::number(glance.impegnato, 'f', 2)));

        // Each registered benchmark calls work once per iteration. The lambdas capture these
        // locals by reference, and the locals live until the runs below finish.
        const auto add = [](const char *name, auto &&work) {
            benchmark::RegisterBenchmark(name, [work](benchmark::State &state) {
                for (auto _ : state)
                    work();
            })->Unit(benchmark::kMicrosecond);
        };
        // DoNotOptimize on one result keeps the whole computation from being optimized away.
        add("QuarterFigures/program",
            [&] { benchmark::DoNotOptimize(dm.ComputeQuarterFigures()[3].sommeGiacenti); });
        add("QuarterFigures/bare",
            [&] { benchmark::DoNotOptimize(bareQuarters(yearRows, year, advance)[3].held); });
        add("ManagementGrid/program",
            [&] { benchmark::DoNotOptimize(dm.ComputeManagementGrid().pagamenti); });
        add("ManagementGrid/bare", [&] {
            benchmark::DoNotOptimize(
                bareManagement(yearRows, year, advance, mandateMonth).payments);
        });
        add("YearGlance/program",
            [&] { benchmark::DoNotOptimize(dm.ComputeYearGlance().impegnato); });
        add("YearGlance/bare", [&] {
            benchmark::DoNotOptimize(
                bareGlance(db, yearRowsWithSuppliers, supplierName, year, advance, closed)
                    .committed);
        });
        add("GeneralStatement/program",
            [&] { benchmark::DoNotOptimize(dm.ComputeGeneralFigures().a); });
        add("GeneralStatement/bare", [&] { benchmark::DoNotOptimize(general.figures(year)[0]); });

        RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        std::printf("\n");
        // Each ratio puts a program's time against its baseline's time, under the label shown.
        reporter.printRatio("QuarterFigures program/bare", "QuarterFigures/program",
                            "QuarterFigures/bare", 1.5);
        reporter.printRatio("ManagementGrid program/bare", "ManagementGrid/program",
                            "ManagementGrid/bare", 1.5);
        reporter.printRatio("YearGlance program/bare", "YearGlance/program", "YearGlance/bare",
                            1.5);
        reporter.printRatio("GeneralStatement program/bare", "GeneralStatement/program",
                            "GeneralStatement/bare", 1.5);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_year: %s\n", error.what());
        return 1;
    }
    // Shutdown runs only when no exception has ended the run.
    benchmark::Shutdown();
    return 0;
}
