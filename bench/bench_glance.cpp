// What the summary of the open year costs beside the cash situations it is built on: the
// summary is computed again at every build of the index, so it must stay in step with the
// cash situation of the year's statements, not grow with everything else it shows. The ratio,
// not the absolute times, is the target (see README.md).

#include "data/CashSituation.h"
#include "data/TDm.h"
#include "support/LargeDataDir.h"
#include "support/RatioReporter.h"

#include <QCoreApplication>
#include <QDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <stdexcept>

namespace {

QString cacheRoot()
{
    return benchCacheRoot(QStringLiteral(ORDAVO_BENCH_DATA_DIR));
}

// The year with the most vouchers; the first of them when several have as many.
qint64 largestYear(TDm &dm)
{
    Statement s = dm.DataBase.prepare(
        QStringLiteral("SELECT R.ID_Esercizio, COUNT(*) AS n FROM Rendiconto R"
                       " JOIN ARCHIVIO_BUONI B ON (B.id_rendiconto = R.ID_RENDICONTO)"
                       " GROUP BY R.ID_Esercizio ORDER BY n DESC, R.ID_Esercizio LIMIT 1"));
    if (!s.step())
        throw std::runtime_error("the data directory has no vouchers");
    return s.column(0).toLongLong();
}

void yearGlance(benchmark::State &state, TDm &dm)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(dm.ComputeYearGlance().impegnato);
}

// The cash situation of every statement of the year: the statements of the year, and for each
// the four fields the cash situation needs of its vouchers, in the same order, read through the
// same connection and walked by computeCashSituation. Each statement is read on its own, as the
// statement window reads it; the summary reads everything in one snapshot.
void yearCashSituations(benchmark::State &state, TDm &dm, qint64 yearId)
{
    int vouchers = 0;
    for (auto _ : state) {
        QVector<qint64> statements;
        {
            Statement s = dm.DataBase.prepare(
                QStringLiteral("SELECT ID_RENDICONTO FROM Rendiconto WHERE ID_Esercizio = ?1"
                               " ORDER BY ID_Esercizio, rowid"));
            s.bind(1, yearId);
            while (s.step())
                statements << s.column(0).toLongLong();
        }
        const double advance = dm.ttEsercizi.field(QStringLiteral("ANTICIPAZIONE")).asFloat();
        double committed = 0.0;
        vouchers = 0;
        for (const qint64 id : statements) {
            Statement v = dm.DataBase.prepare(
                QStringLiteral("SELECT Totale1, Imp_Pag, flag, flag2 FROM ARCHIVIO_BUONI"
                               " WHERE id_rendiconto = ?1 ORDER BY id_rendiconto, rowid"));
            v.bind(1, id);
            QVector<VoucherAmounts> amounts;
            while (v.step())
                amounts.append(VoucherAmounts {v.column(0).toDouble(), v.column(1).toDouble(),
                                               v.column(2).toString(), v.column(3).toString()});
            vouchers += int(amounts.size());
            committed += computeCashSituation(advance, amounts).totals.Impegnato;
        }
        benchmark::DoNotOptimize(committed);
    }
    state.counters["vouchers"] = double(vouchers);
}

} // namespace

int main(int argc, char **argv)
{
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
        const qint64 year = largestYear(dm);
        if (!dm.ttEsercizi.locate(QStringLiteral("ID_ESERCIZIO"), year))
            throw std::runtime_error("the largest year is not in the year table");
        const YearGlance glance = dm.ComputeYearGlance();
        if (glance.topSuppliers.size() != 5)
            throw std::runtime_error("the largest year has fewer than five suppliers");
        std::fprintf(stderr, "year %d: %s committed\n", glance.anno,
                     qPrintable(QString::number(glance.impegnato, 'f', 2)));

        benchmark::RegisterBenchmark("YearGlance/build", [&](benchmark::State &s) {
            yearGlance(s, dm);
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("YearGlance/cash-situations", [&](benchmark::State &s) {
            yearCashSituations(s, dm, year);
        })->Unit(benchmark::kMillisecond);

        RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        std::printf("\n");
        reporter.printRatio("YearGlance build/cash-situations", "YearGlance/build",
                            "YearGlance/cash-situations", 2);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_glance: %s\n", error.what());
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
