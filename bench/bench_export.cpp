// What "Esporta in Excel..." costs on the longest list an office has: the register of the
// largest year of the large generated data directory (its 5,000 vouchers under their statements),
// written as a workbook through libxlsxwriter, against the same rows written as CSV with plain
// file writes. The ratio of the two, measured in the same run, is the figure (see README.md).

#include "core/Date.h"
#include "data/Database.h"
#include "data/Query.h"
#include "data/TDm.h"
#include "export/ExportTable.h"
#include "export/TableExport.h"
#include "support/LargeDataDir.h"
#include "support/RatioReporter.h"
#include "widgets/DataGrid.h"
#include "widgets/GridExport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace {

QString cacheRoot()
{
    return benchCacheRoot(QStringLiteral(ORDAVO_BENCH_DATA_DIR));
}

// The year with the most vouchers; the latest of equals.
qint64 largestYear(TDm &dm, qint64 *vouchers)
{
    Statement largest = dm.DataBase.prepare(
        QStringLiteral("SELECT r.ID_Esercizio, COUNT(*) FROM ARCHIVIO_BUONI b"
                       " JOIN Rendiconto r ON r.ID_RENDICONTO = b.id_rendiconto"
                       " GROUP BY r.ID_Esercizio ORDER BY 2 DESC, 1 DESC LIMIT 1"));
    if (!largest.step())
        throw std::runtime_error("the data directory has no vouchers");
    *vouchers = largest.column(1).toLongLong();
    return largest.column(0).toLongLong();
}

// The year's register as a grid shows it: the statement, the voucher, its amounts and its
// budget entry, under four bands.
void addRegisterColumns(DataGrid &grid)
{
    grid.addBand(QStringLiteral("Rendiconto"));
    grid.addColumn(QStringLiteral("N_Rendiconto"), QStringLiteral("N."));
    grid.addBand(QStringLiteral("Buono"));
    grid.addColumn(QStringLiteral("N_Buono"), QStringLiteral("N."));
    grid.addColumn(QStringLiteral("Data_B"), QStringLiteral("Data"));
    grid.addColumn(QStringLiteral("Richiedente"), QStringLiteral("Servizio o ufficio richiedente"));
    grid.addColumn(QStringLiteral("RagSoc"), QStringLiteral("Fornitore"));
    grid.addColumn(QStringLiteral("N_fattura"), QStringLiteral("N.Fattura / scontrino"));
    grid.addBand(QStringLiteral("Importi"));
    grid.addColumn(QStringLiteral("Totale1"), QStringLiteral("Spesa impegnata"),
                   ColumnFormat::Money);
    grid.addColumn(QStringLiteral("Imp_Pag"), QStringLiteral("Pagam."),
                   ColumnFormat::UnsignedMoney);
    grid.addBand(QStringLiteral("Imputazione"));
    grid.addColumn(QStringLiteral("Titolo"), QStringLiteral("Tit"));
    grid.addColumn(QStringLiteral("Funzione"), QStringLiteral("Funz."));
    grid.addColumn(QStringLiteral("Servizio"), QStringLiteral("Serv."));
    grid.addColumn(QStringLiteral("Intervento"), QStringLiteral("Int."));
    grid.addColumn(QStringLiteral("Capitolo"), QStringLiteral("Cap."));
    grid.addColumn(QStringLiteral("N_Impegno"), QStringLiteral("N.Impegno"));
}

void appendField(QByteArray &line, const QByteArray &field)
{
    if (field.contains(';') || field.contains('"') || field.contains('\n')
        || field.contains('\r')) {
        QByteArray quoted = field;
        quoted.replace('"', "\"\"");
        line += '"' + quoted + '"';
    } else {
        line += field;
    }
}

// The baseline: the same rows as the same CSV, written the way a programmer writes a CSV file
// by hand, one line at a time to a stdio stream, with no temporary file and no flush to disk.
void plainCsv(const ExportTable &table, const QString &path)
{
    FILE *file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file)
        throw std::runtime_error("cannot write the CSV baseline");
    std::fputs("\xEF\xBB\xBF", file);
    QByteArray line;
    for (int c = 0; c < table.columns.size(); ++c) {
        if (c > 0)
            line += ';';
        appendField(line, table.columns.at(c).caption.simplified().toUtf8());
    }
    line += "\r\n";
    std::fwrite(line.constData(), 1, size_t(line.size()), file);
    for (const QVariantList &row : table.rows) {
        line.clear();
        for (int c = 0; c < table.columns.size(); ++c) {
            if (c > 0)
                line += ';';
            const QVariant &v = row.at(c);
            if (v.isNull())
                continue;
            switch (table.columns.at(c).kind) {
            case ExportTable::Kind::Money:
                line += QByteArray::number(v.toDouble(), 'f', 2).replace('.', ',');
                break;
            case ExportTable::Kind::Number:
                line += QByteArray::number(v.toLongLong());
                break;
            case ExportTable::Kind::Date:
                line += v.toDate().toString(QStringLiteral("dd/MM/yyyy")).toLatin1();
                break;
            case ExportTable::Kind::Text:
                appendField(line, v.toString().toUtf8());
                break;
            }
        }
        line += "\r\n";
        std::fwrite(line.constData(), 1, size_t(line.size()), file);
    }
    if (std::fclose(file) != 0)
        throw std::runtime_error("cannot write the CSV baseline");
}

void exportTo(benchmark::State &state, const ExportTable &table, const QString &path,
              TableExport::Format format)
{
    for (auto _ : state) {
        try {
            TableExport::writeFile(table, path, format);
        } catch (const std::exception &error) {
            state.SkipWithError(error.what());
            return;
        }
    }
    state.counters["rows"] = double(table.rows.size());
    state.counters["KiB"] = double(QFileInfo(path).size()) / 1024.0;
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The grid is a widget; no screen is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    try {
        QElapsedTimer timer;
        timer.start();
        const QString appDir = cachedLargeAppDir(cacheRoot(), QStringLiteral("large"));
        std::fprintf(stderr, "data: %s ready in %.1f s\n",
                     qPrintable(QDir::toNativeSeparators(appDir)), timer.elapsed() / 1000.0);
        BenchHost host;
        TDm dm(appDir, host);
        if (!host.errors.isEmpty())
            throw std::runtime_error(host.errors.join(QLatin1Char('\n')).toStdString());

        qint64 count = 0;
        const qint64 yearId = largestYear(dm, &count);
        Query rows(dm.DataBase);
        rows.setSql(
            {QStringLiteral("SELECT r.N_Rendiconto, b.N_Buono, b.Data_B, b.Richiedente, d.RagSoc,"),
             QStringLiteral("  b.N_fattura, b.Totale1, b.Imp_Pag, b.Titolo, b.Funzione,"),
             QStringLiteral("  b.Servizio, b.Intervento, b.Capitolo, b.N_Impegno"),
             QStringLiteral("FROM ARCHIVIO_BUONI b"),
             QStringLiteral("JOIN Rendiconto r ON r.ID_RENDICONTO = b.id_rendiconto"),
             QStringLiteral("LEFT JOIN Ditte d ON d.Id_Ditta = b.Id_Ditte"),
             QStringLiteral("WHERE r.ID_Esercizio = :esercizio"),
             QStringLiteral("ORDER BY r.N_Rendiconto, b.N_Buono")});
        rows.setParam(QStringLiteral("esercizio"), yearId);
        rows.open();
        if (rows.recordCount() != count)
            throw std::runtime_error("the register does not hold the year's vouchers");

        DataGrid grid(&rows);
        addRegisterColumns(grid);
        const ExportTable table = GridExport::tableOf(grid, QStringLiteral("Registro"));
        std::fprintf(stderr, "register: year %lld, %lld rows of %lld columns\n",
                     static_cast<long long>(yearId), static_cast<long long>(table.rows.size()),
                     static_cast<long long>(table.columns.size()));

        QTemporaryDir out;
        benchmark::RegisterBenchmark("Export/xlsx",
                                     [&](benchmark::State &s) {
                                         exportTo(s, table, out.filePath("registro.xlsx"),
                                                  TableExport::Format::Xlsx);
                                     })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark("Export/csv",
                                     [&](benchmark::State &s) {
                                         exportTo(s, table, out.filePath("registro.csv"),
                                                  TableExport::Format::Csv);
                                     })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark("Export/plain-csv",
                                     [&](benchmark::State &s) {
                                         const QString path = out.filePath("plain.csv");
                                         for (auto _ : s)
                                             plainCsv(table, path);
                                         s.counters["KiB"]
                                             = double(QFileInfo(path).size()) / 1024.0;
                                     })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        // What the command spends before writing: the grid's rows read into the table.
        benchmark::RegisterBenchmark("Export/grid-rows",
                                     [&](benchmark::State &s) {
                                         for (auto _ : s)
                                             benchmark::DoNotOptimize(
                                                 GridExport::tableOf(grid, QStringLiteral("R")));
                                     })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();

        RatioReporter reporter(RatioReporter::Clock::Wall);
        benchmark::RunSpecifiedBenchmarks(&reporter);
        std::printf("\n");
        reporter.printRatio("Export xlsx/plain-csv", "Export/xlsx", "Export/plain-csv", 2.0);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_export: %s\n", error.what());
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
