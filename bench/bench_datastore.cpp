// How the data store holds up on a data directory of twenty years: the numbering queries and the
// move between statements, each against what it is compared with in the same run. The ratios,
// not the absolute times, are what the targets are stated in (see README.md); they are printed
// after the benchmarks.

#include "data/DataModuleHost.h"
#include "data/TDm.h"
#include "support/LargeDataDir.h"
#include "support/RatioReporter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The start of the program on the large directory: the connection, the schema probe, and every
// table checked and opened on its first records.
void openTablesChecked(benchmark::State &state, const QString &appDir)
{
    // A fresh host and TDm in each iteration keep errors from building up across runs. Both are
    // destroyed at the end of the iteration, so closing is timed along with opening.
    for (auto _ : state) {
        BenchHost host;
        TDm dm(appDir, host);
        if (!host.errors.isEmpty())
            state.SkipWithError(host.errors.join(QLatin1Char('\n')).toUtf8().constData());
    }
}

// What the check cannot do without: SQLite's quick_check of the seven files, nothing else.
void bareQuickCheck(benchmark::State &state, const QString &appDir)
{
    // The file list is taken once, outside the timed loop.
    const QStringList files
        = QDir(appDir + QStringLiteral("DATI")).entryList({QStringLiteral("*.DAT")});
    for (auto _ : state) {
        for (const QString &file : files) {
            sqlite3 *db = nullptr;
            // Opened read-only, so the check can never write to the files.
            sqlite3_open_v2((appDir + QStringLiteral("DATI/") + file).toUtf8().constData(), &db,
                            SQLITE_OPEN_READONLY, nullptr);
            sqlite3_stmt *stmt = nullptr;
            sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &stmt, nullptr);
            // Every result row quick_check returns is read, whether it reports no problems or a
            // list of them.
            while (sqlite3_step(stmt) == SQLITE_ROW)
                benchmark::DoNotOptimize(sqlite3_column_text(stmt, 0));
            sqlite3_finalize(stmt);
            sqlite3_close(db);
        }
    }
    state.counters["files"] = double(files.size());
}

// The data module opened on a generated application folder, on the last (open) year, as the
// office works most of the time.
struct OpenedDir
{
    // host is declared before dm, so it is constructed first and already exists when TDm's
    // constructor receives it. Reordering these members would hand TDm a host that is not yet
    // built.
    explicit OpenedDir(const QString &appDir) : dm(appDir, host)
    {
        if (!host.errors.isEmpty())
            throw std::runtime_error(host.errors.join(QLatin1Char('\n')).toStdString());
        // The last year is the open one, and the cursor is placed on its first statement, which
        // moveStatement and checkSameRows start from.
        dm.ttEsercizi.last();
        yearId = dm.ttEsercizi.field(QStringLiteral("ID_ESERCIZIO")).asInteger();
        dm.ttRendiconto.first();
    }

    BenchHost host;
    TDm dm;
    qint64 yearId = 0;
};

QString cacheRoot()
{
    return benchCacheRoot(QStringLiteral(ORDAVO_BENCH_DATA_DIR));
}

QString preparedAppDir(const QString &name, const LargeDataOptions &opts)
{
    // Times how long it takes to build the directory, or to reuse the cached one, and reports it
    // on stderr.
    QElapsedTimer timer;
    timer.start();
    const QString dir = cachedLargeAppDir(cacheRoot(), name, opts);
    std::fprintf(stderr, "data: %s (%d vouchers) ready in %.1f s\n",
                 qPrintable(QDir::toNativeSeparators(dir)), opts.vouchers,
                 timer.elapsed() / 1000.0);
    return dir;
}

// ---------------------------------------------------------------------------------------------
// Numbering

void nextVoucherNumber(benchmark::State &state, TDm &dm, qint64 yearId)
{
    // Timed on both the 1k and the 100k directory for the same year; their ratio shows how much
    // the cost grows with the data.
    for (auto _ : state)
        benchmark::DoNotOptimize(dm.NextVoucherNumber(yearId));
}

void nextStatementNumber(benchmark::State &state, TDm &dm, qint64 yearId)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(dm.NextStatementNumber(yearId));
}

// ---------------------------------------------------------------------------------------------
// Moving between two statements of the year

// Each move makes the chain read again: the statement's vouchers with their supplier names,
// the items of its first voucher and its reimbursements.
void moveStatement(benchmark::State &state, TDm &dm)
{
    // Alternates between rows 0 and 1, so every iteration is a real move to another statement.
    Table &statements = dm.ttRendiconto;
    statements.first();
    qint64 rows = 0;
    for (auto _ : state) {
        if (statements.recNo() == 0)
            statements.next();
        else
            statements.moveTo(0);
        // The counts are summed so the reloaded rows are actually read; kAvgIterations reports the
        // rows per move.
        rows += dm.ttBuoni.recordCount() + dm.ttBuoni_Items.recordCount()
            + dm.ttRimborsi.recordCount();
    }
    state.counters["rows"] = benchmark::Counter(double(rows), benchmark::Counter::kAvgIterations);
}

class RawStatement
{
public:
    // A failed prepare throws with SQLite's message; the object is then never built, so the
    // destructor does not run.
    RawStatement(sqlite3 *db, const char *sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    }
    ~RawStatement() { sqlite3_finalize(m_stmt); }
    // Not copyable: two copies would finalize the same handle twice.
    RawStatement(const RawStatement &) = delete;
    RawStatement &operator=(const RawStatement &) = delete;

    // Binds the key, steps every row and reads every column as its own type; returns the rows,
    // the value of column `keyColumn` of the first row in *firstKey.
    int readAll(qint64 key, int keyColumn = -1, qint64 *firstKey = nullptr)
    {
        // Only parameter 1 is bound; each of the three queries has a single key.
        sqlite3_bind_int64(m_stmt, 1, key);
        const int columns = sqlite3_column_count(m_stmt);
        int rows = 0;
        qint64 sink = 0;
        while (sqlite3_step(m_stmt) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c) {
                // Every column is read according to its type; NULL and BLOB columns add nothing.
                switch (sqlite3_column_type(m_stmt, c)) {
                case SQLITE_INTEGER:
                    sink += sqlite3_column_int64(m_stmt, c);
                    break;
                case SQLITE_FLOAT:
                    sink += qint64(sqlite3_column_double(m_stmt, c));
                    break;
                case SQLITE_TEXT:
                    // The first byte plus the byte count forces the text to be fetched.
                    sink += *sqlite3_column_text(m_stmt, c) + sqlite3_column_bytes(m_stmt, c);
                    break;
                default:
                    break;
                }
            }
            // The key is taken from the first row only; keyColumn matters only when firstKey is
            // given.
            if (rows == 0 && firstKey)
                *firstKey = sqlite3_column_int64(m_stmt, keyColumn);
            ++rows;
        }
        // The reset lets the next call bind a new key and step again from the start.
        sqlite3_reset(m_stmt);
        benchmark::DoNotOptimize(sink);
        return rows;
    }

private:
    sqlite3_stmt *m_stmt = nullptr;
};

// The same rows as the chain reads, with bare SQLite: the same indexed conditions and order,
// the supplier's name joined in, every column of every row read once.
struct BareChain
{
    // Three queries, each ordered like the tables it stands for: the statement's vouchers with the
    // supplier's name joined in and the rowid first, the items of one voucher, and the
    // reimbursements of the statement.
    explicit BareChain(sqlite3 *db)
        : vouchers(db,
                   "SELECT b.rowid, b.*, d.RagSoc FROM ARCHIVIO_BUONI b"
                   " LEFT JOIN Ditte d ON d.Id_Ditta = b.Id_Ditte"
                   " WHERE b.id_rendiconto = ?1 ORDER BY b.id_rendiconto, b.rowid"),
          items(db,
                "SELECT rowid, * FROM buoni_items WHERE ID_BUONO = ?1 ORDER BY ID_BUONO, rowid"),
          refunds(db,
                  "SELECT rowid, * FROM RIMBORSI WHERE ID_RENDICONTO = ?1"
                  " ORDER BY ID_RENDICONTO, rowid")
    {
    }

    // Returns the rows read.
    int read(qint64 statementId)
    {
        qint64 firstVoucher = -1;
        // Column 0 (b.rowid) of the first voucher row is bound as the items' ID_BUONO.
        // checkSameRows confirms that the resulting counts agree with the tables.
        int rows = vouchers.readAll(statementId, 0, &firstVoucher);
        // A statement with no vouchers keeps -1, and no items are read.
        if (firstVoucher >= 0)
            rows += items.readAll(firstVoucher);
        return rows + refunds.readAll(statementId);
    }

    RawStatement vouchers;
    RawStatement items;
    RawStatement refunds;
};

void bareStatementRows(benchmark::State &state, TDm &dm, qint64 first, qint64 second)
{
    BareChain chain(dm.DataBase.handle());
    bool onFirst = true;
    qint64 rows = 0;
    for (auto _ : state) {
        // The flag is flipped before reading, so the first iteration reads the second statement
        // and the reads then alternate, as moveStatement's moves do.
        onFirst = !onFirst;
        rows += chain.read(onFirst ? first : second);
    }
    state.counters["rows"] = benchmark::Counter(double(rows), benchmark::Counter::kAvgIterations);
}

qint64 statementIdAt(Table &statements, int row)
{
    // Reads the row's value by field index, without moving the cursor.
    return statements.rowValue(row, statements.fieldIndex(QStringLiteral("ID_RENDICONTO")))
        .toLongLong();
}

// The comparison only means something if both sides read the same rows.
void checkSameRows(TDm &dm, qint64 first, qint64 second)
{
    BareChain chain(dm.DataBase.handle());
    for (const int row : {0, 1}) {
        // moveTo makes the tables reload. The sum of their counts must equal the bare rows, and
        // zero rows is rejected too, since timing empty reads would compare nothing.
        dm.ttRendiconto.moveTo(row);
        const int viaTables = dm.ttBuoni.recordCount() + dm.ttBuoni_Items.recordCount()
            + dm.ttRimborsi.recordCount();
        const int bare = chain.read(row == 0 ? first : second);
        if (viaTables != bare || bare == 0)
            throw std::runtime_error("the bare selects do not read the rows the tables show ("
                                     + std::to_string(bare) + " against "
                                     + std::to_string(viaTables) + ")");
    }
    // Puts the cursor back on the first statement after the check.
    dm.ttRendiconto.first();
}

// ---------------------------------------------------------------------------------------------
// Writing: registration, saving a voucher, the cash situation

// A year whose only statement is open and holds `vouchers` vouchers, copied to a folder of its
// own so that the benchmarks may write to it.
struct WritableDir
{
    WritableDir(const QString &name, int vouchers)
    {
        // One year with one statement, so every voucher sits in the open statement the writing
        // benchmarks use.
        LargeDataOptions opts;
        opts.years = 1;
        opts.statementsPerYear = 1;
        opts.vouchers = vouchers;
        opts.suppliers = 200;
        const QString source = preparedAppDir(name, opts) + QStringLiteral("DATI/");
        const QString target = copy.path() + QStringLiteral("/DATI/");
        QDir().mkpath(target);
        // Every file is copied, so the benchmarks' writes never reach the cached directory.
        for (const QString &file : QDir(source).entryList(QDir::Files))
            if (!QFile::copy(source + file, target + file))
                throw std::runtime_error("cannot copy the data directory");
        // dm is created only once the copy exists. Members are destroyed in reverse order, so dm
        // closes before the QTemporaryDir removes the folder.
        dm = std::make_unique<TDm>(copy.path() + QLatin1Char('/'), host);
        if (!host.errors.isEmpty())
            throw std::runtime_error(host.errors.join(QLatin1Char('\n')).toStdString());
        dm->ttEsercizi.last();
        dm->ttRendiconto.last();
        // Guards against a generated directory whose open statement does not hold the number asked
        // for.
        if (dm->ttBuoni.recordCount() != vouchers)
            throw std::runtime_error("the open statement does not hold the vouchers asked for");
    }

    QTemporaryDir copy;
    BenchHost host;
    std::unique_ptr<TDm> dm;
};

// The registration of the open statement: its totals and one reimbursement per voucher. Each
// run is rolled back (not timed) so the next one registers the same statement again.
void registerStatement(benchmark::State &state, TDm &dm)
{
    // Computed once, before the timed loop.
    dm.ComputeCashSituation();
    for (auto _ : state) {
        {
            // Timing is paused before the inner block ends, so the end of the uncommitted
            // transaction stays out of the measurement and the next run finds the same statement
            // again.
            Transaction transaction(dm.DataBase);
            dm.RegisterStatement();
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    // One reimbursement is written per voucher, so the voucher count is the number of rows.
    state.counters["rows"] = double(dm.ttBuoni.recordCount());
}

// The same reimbursement rows written with one prepared INSERT, in one transaction.
void bareReimbursements(benchmark::State &state, TDm &dm)
{
    struct Refund
    {
        qint64 voucher;
        QByteArray subject;
        double amount;
    };
    Table &vouchers = dm.ttBuoni;
    const qint64 statement = dm.ttRendiconto.field(QStringLiteral("ID_RENDICONTO")).asInteger();
    const int id = vouchers.fieldIndex(QStringLiteral("ID_BUONO"));
    const int number = vouchers.fieldIndex(QStringLiteral("N_Buono"));
    const int total = vouchers.fieldIndex(QStringLiteral("Totale1"));
    std::vector<Refund> refunds;
    // The rows to insert are gathered from ttBuoni before timing starts, so only the inserts are
    // measured.
    for (int row = 0; row < vouchers.recordCount(); ++row)
        refunds.push_back(
            {vouchers.rowValue(row, id).toLongLong(),
             "Buono N." + QByteArray::number(vouchers.rowValue(row, number).toLongLong()),
             vouchers.rowValue(row, total).toDouble()});

    sqlite3 *db = dm.DataBase.handle();
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO RIMBORSI (ID_RENDICONTO, ID_BUONO, OGGETTO, IMPORTO, INCASSATO)"
                       " VALUES (?1, ?2, ?3, ?4, '0')",
                       -1, &insert, nullptr);
    for (auto _ : state) {
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (const Refund &r : refunds) {
            sqlite3_bind_int64(insert, 1, statement);
            sqlite3_bind_int64(insert, 2, r.voucher);
            // SQLITE_STATIC is enough here, because each subject's buffer lives in refunds until
            // after the loop.
            sqlite3_bind_text(insert, 3, r.subject.constData(), int(r.subject.size()),
                              SQLITE_STATIC);
            sqlite3_bind_double(insert, 4, r.amount);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        // The rollback is untimed and leaves the table as it was, so every iteration inserts the
        // same rows into the same state.
        state.PauseTiming();
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        state.ResumeTiming();
    }
    sqlite3_finalize(insert);
    state.counters["rows"] = double(refunds.size());
}

// One voucher changed and saved as the voucher editor does it, in the middle of the statement.
void saveVoucher(benchmark::State &state, TDm &dm)
{
    Table &vouchers = dm.ttBuoni;
    // The middle row, so the saved voucher sits inside the statement rather than at either end.
    vouchers.moveTo(vouchers.recordCount() / 2);
    // The field handle is taken once, outside the loop, and used by every iteration.
    Field office = vouchers.field(QStringLiteral("Richiedente"));
    bool flip = false;
    for (auto _ : state) {
        Transaction transaction(dm.DataBase);
        vouchers.edit();
        // The two values alternate, so every post writes a real change.
        office.setAsString(flip ? QStringLiteral("UFFICIO TECNICO") : QStringLiteral("RAGIONERIA"));
        vouchers.post();
        // Committed, so the change stays in the writable copy.
        transaction.commit();
        flip = !flip;
    }
}

void computeCashSituation(benchmark::State &state, TDm &dm)
{
    for (auto _ : state)
        dm.ComputeCashSituation();
    // The rows produced by the last computation.
    state.counters["rows"] = double(dm.mtSitEco.recordCount());
}

// What the cash situation reads, read with bare SQLite: the four fields of every voucher of
// the statement, in the statement's order.
void bareCashWalk(benchmark::State &state, TDm &dm)
{
    const qint64 statement = dm.ttRendiconto.field(QStringLiteral("ID_RENDICONTO")).asInteger();
    sqlite3_stmt *walk = nullptr;
    sqlite3_prepare_v2(dm.DataBase.handle(),
                       "SELECT Totale1, Imp_Pag, flag, flag2 FROM ARCHIVIO_BUONI"
                       " WHERE id_rendiconto = ?1 ORDER BY id_rendiconto, rowid",
                       -1, &walk, nullptr);
    int rows = 0;
    for (auto _ : state) {
        double sum = 0;
        int paid = 0;
        // Reset in each iteration, so the counter reports the rows of one walk.
        rows = 0;
        sqlite3_bind_int64(walk, 1, statement);
        while (sqlite3_step(walk) == SQLITE_ROW) {
            // Totals less amounts paid, plus the count of "E" flags and "D" second flags. These
            // are computed only so that each value is actually read.
            sum += sqlite3_column_double(walk, 0) - sqlite3_column_double(walk, 1);
            const unsigned char *flag = sqlite3_column_text(walk, 2);
            const unsigned char *flag2 = sqlite3_column_text(walk, 3);
            paid += (flag && *flag == 'E') + (flag2 && *flag2 == 'D');
            ++rows;
        }
        sqlite3_reset(walk);
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(paid);
    }
    sqlite3_finalize(walk);
    state.counters["rows"] = double(rows);
}

// A payment as the statement window stores it: the voucher paid (or back to unpaid, in turn),
// the cash situation computed again, the statement's paid total rewritten, one commit.
void savePayment(benchmark::State &state, TDm &dm)
{
    Table &vouchers = dm.ttBuoni;
    Table &statements = dm.ttRendiconto;
    // The voucher in the middle of the statement, as in saveVoucher.
    vouchers.moveTo(vouchers.recordCount() / 2);
    Field flag = vouchers.field(QStringLiteral("flag"));
    Field paid = vouchers.field(QStringLiteral("Imp_Pag"));
    Field total = vouchers.field(QStringLiteral("Totale1"));
    Field statementPaid = statements.field(QStringLiteral("Pagato"));
    bool pay = true;
    for (auto _ : state) {
        Transaction transaction(dm.DataBase);
        vouchers.edit();
        // Paying sets "E" and a paid amount equal to the total; the next iteration sets "F" and 0,
        // so the voucher goes back and forth.
        flag.setAsString(pay ? QStringLiteral("E") : QStringLiteral("F"));
        paid.setAsFloat(pay ? total.asFloat() : 0.0);
        vouchers.post();
        // Recomputed after the post, so PagatoTot already includes this payment.
        dm.ComputeCashSituation();
        statements.edit();
        statementPaid.setAsFloat(dm.cashTotals.PagatoTot);
        statements.post();
        transaction.commit();
        pay = !pay;
    }
}

// ---------------------------------------------------------------------------------------------
// Voucher search

// A voucher of the open year to look for: its number, its invoice and its supplier's name.
struct SearchTarget
{
    qint64 number = 0;
    QString invoice;
    QString supplier;
};

SearchTarget searchTarget(TDm &dm, qint64 yearId)
{
    // The highest-numbered voucher of the year that has an invoice number, with its supplier
    // joined in.
    Query q(dm.DataBase);
    q.setSql({QStringLiteral("SELECT B.N_Buono, B.N_fattura, D.RagSoc FROM Archivio_Buoni B"),
              QStringLiteral("JOIN Rendiconto R ON R.ID_RENDICONTO = B.ID_RENDICONTO"),
              QStringLiteral("JOIN Ditte D ON D.Id_Ditta = B.Id_Ditte"),
              QStringLiteral("WHERE R.ID_ESERCIZIO = :es AND B.N_fattura IS NOT NULL"),
              QStringLiteral("ORDER BY B.N_Buono DESC LIMIT 1")});
    q.setParam(QStringLiteral("es"), yearId);
    q.open();
    // Both find benchmarks need a voucher with an invoice, so the run stops here when there is
    // none.
    if (q.isEmpty())
        throw std::runtime_error("the open year has no voucher with an invoice");
    return {q.field(0).asInteger(), q.field(1).asString(), q.field(2).asString()};
}

void findByNumber(benchmark::State &state, TDm &dm, qint64 yearId, const SearchTarget &target)
{
    // A voucher that is not found marks the benchmark as failed instead of timing an empty search.
    for (auto _ : state)
        if (!dm.FindVoucherByNumber(yearId, target.number))
            state.SkipWithError("not found");
}

void findByInvoice(benchmark::State &state, TDm &dm, qint64 yearId, const SearchTarget &target)
{
    for (auto _ : state)
        if (!dm.FindVoucherByInvoice(yearId, target.invoice, target.supplier))
            state.SkipWithError("not found");
}

// ---------------------------------------------------------------------------------------------
// Ratios

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QCoreApplication app(argc, argv);

    try {
        // The same twenty years in both: only the number of vouchers in each year differs.
        LargeDataOptions small;
        small.vouchers = 1000;
        const LargeDataOptions large;
        OpenedDir smallDir(preparedAppDir(QStringLiteral("small"), small));
        OpenedDir largeDir(preparedAppDir(QStringLiteral("large"), large));
        // The same year id in both directories lets one year serve every benchmark that compares
        // them.
        if (smallDir.yearId != largeDir.yearId)
            throw std::runtime_error("the two directories do not have the same years");
        // moveStatement and checkSameRows both use statements 0 and 1.
        if (largeDir.dm.ttRendiconto.recordCount() < 2)
            throw std::runtime_error("the open year has fewer than two statements");

        TDm &dm = largeDir.dm;
        const qint64 first = statementIdAt(dm.ttRendiconto, 0);
        const qint64 second = statementIdAt(dm.ttRendiconto, 1);
        // Run before anything is registered, so a mismatch stops the run before any timing.
        checkSameRows(dm, first, second);

        const qint64 year = largeDir.yearId;
        benchmark::RegisterBenchmark("NextVoucherNumber/1k", [&](benchmark::State &s) {
            nextVoucherNumber(s, smallDir.dm, year);
        })->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("NextVoucherNumber/100k", [&](benchmark::State &s) {
            nextVoucherNumber(s, largeDir.dm, year);
        })->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("NextStatementNumber/1k", [&](benchmark::State &s) {
            nextStatementNumber(s, smallDir.dm, year);
        })->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("NextStatementNumber/100k", [&](benchmark::State &s) {
            nextStatementNumber(s, largeDir.dm, year);
        })->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("StatementMove/tables", [&](benchmark::State &s) {
            moveStatement(s, dm);
        })->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("StatementMove/bare-sqlite", [&](benchmark::State &s) {
            bareStatementRows(s, dm, first, second);
        })->Unit(benchmark::kMicrosecond);

        // The same name and options as largeDir, so this returns the path of the directory already
        // prepared above.
        const QString largeAppDir = preparedAppDir(QStringLiteral("large"), large);
        benchmark::RegisterBenchmark("OpenTables/checked", [&](benchmark::State &s) {
            openTablesChecked(s, largeAppDir);
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("OpenTables/bare-quick_check", [&](benchmark::State &s) {
            bareQuickCheck(s, largeAppDir);
        })->Unit(benchmark::kMillisecond);

        // Four separate copies, one per size, each writable on its own.
        WritableDir five(QStringLiteral("open-5k"), 5000);
        WritableDir ten(QStringLiteral("open-10k"), 10000);
        WritableDir few(QStringLiteral("open-10"), 10);
        WritableDir thousand(QStringLiteral("open-1k"), 1000);
        benchmark::RegisterBenchmark("SavePayment/1k", [&](benchmark::State &s) {
            savePayment(s, *thousand.dm);
        })->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("SavePayment/10", [&](benchmark::State &s) {
            savePayment(s, *few.dm);
        })->Unit(benchmark::kMicrosecond);
        const SearchTarget smallTarget = searchTarget(smallDir.dm, year);
        const SearchTarget largeTarget = searchTarget(largeDir.dm, year);
        benchmark::RegisterBenchmark("FindByNumber/1k", [&](benchmark::State &s) {
            findByNumber(s, smallDir.dm, year, smallTarget);
        })->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("FindByNumber/100k", [&](benchmark::State &s) {
            findByNumber(s, largeDir.dm, year, largeTarget);
        })->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("FindByInvoice/1k", [&](benchmark::State &s) {
            findByInvoice(s, smallDir.dm, year, smallTarget);
        })->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("FindByInvoice/100k", [&](benchmark::State &s) {
            findByInvoice(s, largeDir.dm, year, largeTarget);
        })->Unit(benchmark::kMicrosecond);
        // Both registration benchmarks use the same five.dm; because both roll back, each one
        // starts from the same statement.
        benchmark::RegisterBenchmark("RegisterStatement/5k", [&](benchmark::State &s) {
            registerStatement(s, *five.dm);
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("RegisterStatement/bare-inserts", [&](benchmark::State &s) {
            bareReimbursements(s, *five.dm);
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("SaveVoucher/10k", [&](benchmark::State &s) {
            saveVoucher(s, *ten.dm);
        })->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("SaveVoucher/10", [&](benchmark::State &s) {
            saveVoucher(s, *few.dm);
        })->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("CashSituation/10k", [&](benchmark::State &s) {
            computeCashSituation(s, *ten.dm);
        })->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("CashSituation/bare-walk", [&](benchmark::State &s) {
            bareCashWalk(s, *ten.dm);
        })->Unit(benchmark::kMicrosecond);

        // Once the run is over, each ratio divides the first benchmark's time by the second's, and
        // the last number is passed along with the pair.
        RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        std::printf("\n");
        reporter.printRatio("NextVoucherNumber 100k/1k", "NextVoucherNumber/100k",
                            "NextVoucherNumber/1k", 2);
        reporter.printRatio("NextStatementNumber 100k/1k", "NextStatementNumber/100k",
                            "NextStatementNumber/1k", 2);
        reporter.printRatio("StatementMove tables/bare-sqlite", "StatementMove/tables",
                            "StatementMove/bare-sqlite", 3);
        reporter.printRatio("OpenTables checked/bare-quick_check", "OpenTables/checked",
                            "OpenTables/bare-quick_check", 1.5);
        reporter.printRatio("RegisterStatement 5k tables/bare-inserts", "RegisterStatement/5k",
                            "RegisterStatement/bare-inserts", 3);
        reporter.printRatio("SaveVoucher 10k/10", "SaveVoucher/10k", "SaveVoucher/10", 2);
        reporter.printRatio("CashSituation tables/bare-walk", "CashSituation/10k",
                            "CashSituation/bare-walk", 2);
        reporter.printRatio("SavePayment 1k/10", "SavePayment/1k", "SavePayment/10", 3);
        reporter.printRatio("FindByNumber 100k/1k", "FindByNumber/100k", "FindByNumber/1k", 2);
        reporter.printRatio("FindByInvoice 100k/1k", "FindByInvoice/100k", "FindByInvoice/1k", 2);
    } catch (const std::exception &error) {
        // Setup failures end here with 1, before Shutdown.
        std::fprintf(stderr, "bench_datastore: %s\n", error.what());
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
