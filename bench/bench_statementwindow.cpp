// Saving one voucher as the statement window does it, in statements of 10, 10,000 and 100,000
// vouchers: the ledger's store of the changed voucher, the cash situation brought up to date and
// the window's grids repainted. See README.md.
#include "cash/TdlgDiscarico.h"
#include "cash/TdlgFattura.h"
#include "cash/TfrmRendiconto.h"
#include "data/Ledger.h"
#include "data/TDm.h"
#include "support/LargeDataDir.h"
#include "support/RatioReporter.h"
#include "widgets/DataGrid.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace {

// A year whose only statement is open and holds `vouchers` vouchers, copied so that the
// benchmark may write, and the statement window open on it at the size of an office's screen.
struct OpenStatement
{
    OpenStatement(const QString &name, int vouchers)
    {
        LargeDataOptions opts;
        opts.years = 1;
        opts.statementsPerYear = 1;
        opts.vouchers = vouchers;
        opts.suppliers = 200;
        const QString source
            = cachedLargeAppDir(benchCacheRoot(QStringLiteral(ORDAVO_BENCH_DATA_DIR)), name, opts)
            + QStringLiteral("DATI/");
        const QString target = copy.path() + QStringLiteral("/DATI/");
        QDir().mkpath(target);
        for (const QString &file : QDir(source).entryList(QDir::Files))
            if (!QFile::copy(source + file, target + file))
                throw std::runtime_error("cannot copy the data directory");
        dm = std::make_unique<TDm>(copy.path() + QLatin1Char('/'), host);
        if (!host.errors.isEmpty())
            throw std::runtime_error(host.errors.join(QLatin1Char('\n')).toStdString());
        dm->ttEsercizi.last();
        dm->ttRendiconto.last();
        if (dm->ttBuoni.recordCount() != vouchers)
            throw std::runtime_error("the open statement does not hold the vouchers asked for");
        discarico = std::make_unique<TdlgDiscarico>(dm->ttRendiconto);
        fattura = std::make_unique<TdlgFattura>(dm->ttBuoni);
        window = std::make_unique<TfrmRendiconto>(*dm, *discarico, *fattura, StatementHooks {});
        window->resize(1280, 860);
        window->show();
        QApplication::processEvents();
    }

    QTemporaryDir copy;
    BenchHost host;
    std::unique_ptr<TDm> dm;
    std::unique_ptr<TdlgDiscarico> discarico;
    std::unique_ptr<TdlgFattura> fattura;
    std::unique_ptr<TfrmRendiconto> window;
};

// What "Apri Buono" does once the editor is confirmed: the voucher in the middle of the
// statement, its amount changed by a cent and back, stored by the ledger with its items; then
// the window's figures and the visible rows of its grids, painted.
void saveVoucher(benchmark::State &state, OpenStatement &open)
{
    TDm &dm = *open.dm;
    dm.ttBuoni.moveTo(dm.ttBuoni.recordCount() / 2);
    Ledger ledger(dm);
    const Voucher stored = ledger.currentVoucher();
    const QList<VoucherItem> items = ledger.itemsOf(stored.id());
    bool up = true;
    for (auto _ : state) {
        Voucher changed = stored;
        changed.setReal(QStringLiteral("Totale1"), stored.total() + (up ? 0.01 : 0.0));
        ledger.changeVoucher(changed, items);
        open.window->RecalcAll();
        open.window->voucherGrid()->repaint();
        open.window->repaint();
        up = !up;
    }
    state.counters["vouchers"] = double(dm.ttBuoni.recordCount());
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    try {
        OpenStatement few(QStringLiteral("open-10"), 10);
        OpenStatement ten(QStringLiteral("open-10k"), 10000);
        OpenStatement hundred(QStringLiteral("open-100k"), 100000);
        benchmark::RegisterBenchmark("WindowSaveVoucher/10", [&](benchmark::State &s) {
            saveVoucher(s, few);
        })->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("WindowSaveVoucher/10k", [&](benchmark::State &s) {
            saveVoucher(s, ten);
        })->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("WindowSaveVoucher/100k", [&](benchmark::State &s) {
            saveVoucher(s, hundred);
        })->Unit(benchmark::kMicrosecond);

        RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        std::printf("\n");
        reporter.printRatio("WindowSaveVoucher 10k/10", "WindowSaveVoucher/10k",
                            "WindowSaveVoucher/10", 2);
        reporter.printRatio("WindowSaveVoucher 100k/10", "WindowSaveVoucher/100k",
                            "WindowSaveVoucher/10", 2);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_statementwindow: %s\n", error.what());
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
