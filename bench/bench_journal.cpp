// What the ledger's journal costs. Verifying it on a copy of the large directory (100,000
// vouchers, sealed at its opening) against one bare pass of the sqlite3 C API that reads the
// same journal entries and table rows and hashes each with the same SHA-256; and an act of the
// ledger (a voucher changed with its items and saved) with its journal entry against the same
// act with the journal switched off. The ratios, not the absolute times, are the targets (see
// README.md).

#include "data/Journal.h"
#include "data/Ledger.h"
#include "data/TDm.h"
#include "data/TableDefs.h"
#include "support/BareSqlite.h"
#include "support/LargeDataDir.h"
#include "support/RatioReporter.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <sqlite3.h>
#include <sstream>
#include <stdexcept>
#include <string>

using BareSqlite::Prepared;

namespace {

QString cacheRoot()
{
    return benchCacheRoot(QStringLiteral(ORDAVO_BENCH_DATA_DIR));
}

// The large directory copied to a folder of its own: the journal is written into it.
struct WritableCopy
{
    explicit WritableCopy(const QString &appDir)
    {
        const QString source = appDir + QStringLiteral("DATI/");
        const QString target = copy.path() + QStringLiteral("/DATI/");
        QDir().mkpath(target);
        for (const QString &file : QDir(source).entryList(QDir::Files)) {
            if (file.compare(TableDefs::giornale().fileName, Qt::CaseInsensitive) == 0)
                continue; // a run of the program on the shared directory may have left one
            if (!QFile::copy(source + file, target + file))
                throw std::runtime_error("cannot copy the data directory");
        }
        QElapsedTimer sealing;
        sealing.start();
        dm = std::make_unique<TDm>(copy.path() + QLatin1Char('/'), host);
        sealMs = sealing.elapsed();
        if (!host.errors.isEmpty())
            throw std::runtime_error(host.errors.join(QLatin1Char('\n')).toStdString());
    }

    QTemporaryDir copy;
    BenchHost host;
    std::unique_ptr<TDm> dm;
    qint64 sealMs = 0;
};

// The baseline: every entry of the journal and every row of the journaled tables read with the
// engine alone, each hashed with SHA-256 over its columns as the engine gives them in text.
qint64 bareVerify(sqlite3 *db)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 rows = 0;
    const auto hashRows = [&](const QByteArray &sql) {
        const Prepared select(db, sql.constData());
        const int columns = sqlite3_column_count(select);
        while (sqlite3_step(select) == SQLITE_ROW) {
            hash.reset();
            for (int c = 0; c < columns; ++c)
                hash.addData(
                    QByteArrayView(reinterpret_cast<const char *>(sqlite3_column_text(select, c)),
                                   sqlite3_column_bytes(select, c)));
            benchmark::DoNotOptimize(hash.resultView().data());
            ++rows;
        }
    };
    hashRows("SELECT NUMERO, DATA_ORA, ATTO, HASH_PRECEDENTE, CONTENUTO, HASH FROM GIORNALE "
             "ORDER BY NUMERO");
    for (const TableDef *def : Journal::journaledTables()) {
        QStringList columns;
        for (const FieldDef &field : def->fields)
            columns << sqlQuoted(field.name);
        hashRows(QStringLiteral("SELECT rowid, %1 FROM %2")
                     .arg(columns.join(QStringLiteral(", ")), sqlQuoted(def->tableName))
                     .toUtf8());
    }
    return rows;
}

// An unpaid voucher of the open statement, made the current one; the ledger changes only those.
qint64 unpaidVoucher(TDm &dm)
{
    dm.ttEsercizi.last();
    dm.ttRendiconto.last();
    Table &vouchers = dm.ttBuoni;
    for (int row = vouchers.recordCount() / 2; row < vouchers.recordCount(); ++row) {
        vouchers.moveTo(row);
        if (vouchers.field(QStringLiteral("flag")).asString() != QLatin1String("E"))
            return vouchers.field(QStringLiteral("ID_BUONO")).asInteger();
    }
    throw std::runtime_error("the open statement has no unpaid voucher");
}

// The act: the voucher's requesting office changed and the voucher saved with its items, as
// the voucher editor saves it.
void changeVoucher(benchmark::State &state, TDm &dm, qint64 voucherId)
{
    Ledger ledger(dm);
    const QList<VoucherItem> items = ledger.itemsOf(voucherId);
    bool flip = false;
    for (auto _ : state) {
        Voucher voucher = ledger.currentVoucher();
        voucher.setText(QStringLiteral("Richiedente"),
                        flip ? QStringLiteral("UFFICIO TECNICO") : QStringLiteral("RAGIONERIA"));
        ledger.changeVoucher(voucher, items);
        flip = !flip;
    }
}

// A new voucher of the open statement with two items, issued as the voucher editor issues it:
// its number taken, the voucher and its items stored, the statement's cash followed.
void issueVoucher(benchmark::State &state, TDm &dm)
{
    Ledger ledger(dm);
    VoucherItem item;
    item.setText(QStringLiteral("Prodotto"), QStringLiteral("CARTA"));
    item.setInteger(QStringLiteral("Quantita"), 1);
    item.setReal(QStringLiteral("Imp_Un"), 0.5);
    item.setReal(QStringLiteral("Imp_Tot"), 0.5);
    item.setReal(QStringLiteral("Imp_Ivato"), 0.5);
    for (auto _ : state) {
        Voucher voucher = ledger.draftVoucher();
        voucher.setReal(QStringLiteral("Totale"), 1.0);
        voucher.setReal(QStringLiteral("Totale1"), 1.0);
        ledger.issueVoucher(voucher, {item, item}, ledger.placeForNewDocuments(), false);
    }
}

// The console's report and the processor-time ratios, with the same runs handed to a second
// reporter, silent, for the wall-time ratios: both clocks from one run.
class BothClocks : public RatioReporter
{
public:
    BothClocks() : RatioReporter(Clock::Cpu)
    {
        m_wall.SetOutputStream(&m_sink);
        m_wall.SetErrorStream(&m_sink);
    }
    bool ReportContext(const Context &context) override
    {
        m_wall.ReportContext(context);
        return RatioReporter::ReportContext(context);
    }
    void ReportRuns(const std::vector<Run> &runs) override
    {
        m_wall.ReportRuns(runs);
        RatioReporter::ReportRuns(runs);
    }
    const RatioReporter &wall() const { return m_wall; }

private:
    std::ostringstream m_sink;
    RatioReporter m_wall {Clock::Wall};
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QCoreApplication app(argc, argv);

    try {
        WritableCopy large(cachedLargeAppDir(cacheRoot(), QStringLiteral("large")));
        TDm &dm = *large.dm;
        const Journal::Verification first = Journal::verify(dm.DataBase);
        if (!first.intact())
            throw std::runtime_error("the sealed copy does not verify: "
                                     + first.findings.first().text.toStdString());
        const qint64 bareRows = bareVerify(dm.DataBase.handle());
        if (bareRows != first.entries + first.rows)
            throw std::runtime_error("the baseline does not read the rows the verification reads");
        std::fprintf(stderr, "sealed at opening in %lld ms: %lld entries, %lld rows\n",
                     static_cast<long long>(large.sealMs), static_cast<long long>(first.entries),
                     static_cast<long long>(first.rows));

        const qint64 voucherId = unpaidVoucher(dm);

        benchmark::RegisterBenchmark("JournalVerify/program", [&](benchmark::State &state) {
            for (auto _ : state)
                benchmark::DoNotOptimize(Journal::verify(dm.DataBase).rows);
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("JournalVerify/bare", [&](benchmark::State &state) {
            for (auto _ : state)
                benchmark::DoNotOptimize(bareVerify(dm.DataBase.handle()));
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("ChangeVoucher/journal", [&](benchmark::State &state) {
            Journal::install(dm.DataBase);
            changeVoucher(state, dm, voucherId);
        })->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("ChangeVoucher/without", [&](benchmark::State &state) {
            dm.DataBase.setChangeRecorder({}, {});
            changeVoucher(state, dm, voucherId);
            Journal::install(dm.DataBase);
        })->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("IssueVoucher/journal", [&](benchmark::State &state) {
            Journal::install(dm.DataBase);
            issueVoucher(state, dm);
        })->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("IssueVoucher/without", [&](benchmark::State &state) {
            dm.DataBase.setChangeRecorder({}, {});
            issueVoucher(state, dm);
            Journal::install(dm.DataBase);
        })->Unit(benchmark::kMicrosecond);

        // The verification is this thread's work: processor time. An act's commit waits for
        // the disk, and the journal adds its file to the commit: both clocks are shown, the
        // wall time being what the user waits for.
        BothClocks reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        std::printf("\n");
        reporter.printRatio("JournalVerify program/bare", "JournalVerify/program",
                            "JournalVerify/bare", 2.0);
        reporter.wall().printRatio("JournalVerify program/bare", "JournalVerify/program",
                                   "JournalVerify/bare", 2.0);
        for (const char *act : {"ChangeVoucher", "IssueVoucher"}) {
            const std::string name(act);
            for (const RatioReporter *clock :
                 {&reporter.wall(), static_cast<const RatioReporter *>(&reporter)})
                clock->printRatio((name + " journal/without").c_str(), name + "/journal",
                                  name + "/without", 1.2);
        }
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_journal: %s\n", error.what());
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
