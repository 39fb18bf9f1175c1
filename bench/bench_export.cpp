// What "Esporta in Excel..." costs on the longest list an office has: the register of the
// largest year of the large generated data directory (its 5,000 vouchers under their statements),
// written as a workbook through the program, against the same cells written with the same formats
// by a bare loop over libxlsxwriter: the library is what takes the time, so it is the measure.
// The ratio of the two, measured in the same run, is the figure (see README.md). The same rows as
// CSV are measured too, for comparison.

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
#include <algorithm>
#include <archive.h>
#include <archive_entry.h>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>
#include <xlsxwriter.h>

namespace {

QString cacheRoot()
{
    return benchCacheRoot(QStringLiteral(ORDAVO_BENCH_DATA_DIR));
}

// The year with the most vouchers; the latest of equals.
qint64 largestYear(TDm &dm, qint64 *vouchers)
{
    // Counts vouchers per year through their statement; the inner join drops vouchers without a
    // statement, as the register query below does. ORDER BY 2 DESC, 1 DESC puts the highest count
    // first and breaks a tie by the larger year ID. For example, years 7 and 9 with 5,000 each
    // give 9.
    Statement largest = dm.DataBase.prepare(
        QStringLiteral("SELECT r.ID_Esercizio, COUNT(*) FROM ARCHIVIO_BUONI b"
                       " JOIN Rendiconto r ON r.ID_RENDICONTO = b.id_rendiconto"
                       " GROUP BY r.ID_Esercizio ORDER BY 2 DESC, 1 DESC LIMIT 1"));
    // No row at all means no voucher in any year, so there is nothing to measure.
    if (!largest.step())
        throw std::runtime_error("the data directory has no vouchers");
    *vouchers = largest.column(1).toLongLong();
    return largest.column(0).toLongLong();
}

// The year's register as a grid shows it: the statement, the voucher, its amounts and its
// budget entry, under four bands.
void addRegisterColumns(DataGrid &grid)
{
    // Each column names a field of the register query in main by its selected name. The fourteen
    // columns here are the fourteen fields of that SELECT, in the same order.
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

// Quotes a field only when it holds the separator ';', a quote or a line break, doubling any quote
// inside. For example, Rossi "A";B becomes "Rossi ""A"";B".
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
    // Binary mode, so the "\r\n" line ends are written as given and not translated by the C
    // runtime.
    FILE *file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file)
        throw std::runtime_error("cannot write the CSV baseline");
    // The UTF-8 byte order mark comes first, before the caption line.
    std::fputs("\xEF\xBB\xBF", file);
    QByteArray line;
    for (int c = 0; c < table.columns.size(); ++c) {
        if (c > 0)
            line += ';';
        // simplified() folds a multi-line caption into one line with single spaces, so the header
        // stays a single CSV record.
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
            // A null value writes nothing, but its separator is already on the line, so the later
            // fields keep their columns.
            if (v.isNull())
                continue;
            switch (table.columns.at(c).kind) {
            case ExportTable::Kind::Money:
                // Money has two decimals and a comma as decimal mark, with no thousands grouping.
                // For example, 1234.5 becomes 1234,50, which needs no quoting under the ';'
                // separator.
                line += QByteArray::number(v.toDouble(), 'f', 2).replace('.', ',');
                break;
            case ExportTable::Kind::Number:
                line += QByteArray::number(v.toLongLong());
                break;
            case ExportTable::Kind::Date:
                // Only digits and slashes come out, so the Latin-1 conversion loses nothing.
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
    // stdio buffers the writes, so a failure may only show when the file is closed; it is reported
    // the same way as a failed open.
    if (std::fclose(file) != 0)
        throw std::runtime_error("cannot write the CSV baseline");
}

// Each iteration rewrites the same file through the program's exporter. An exception marks the
// benchmark as skipped with its message instead of ending the whole run.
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
    // The counters are set after the loop: the row count, and the size of the file left by the
    // last write.
    state.counters["rows"] = double(table.rows.size());
    state.counters["KiB"] = double(QFileInfo(path).size()) / 1024.0;
}

// ---------------------------------------------------------------------------------------------
// The baseline: the same workbook with libxlsxwriter alone

// A cell as the library takes it, made beforehand from the table: the plainest input a loop over
// the library's calls can have.
struct PlainCell
{
    // The type is chosen once in plainSheetOf from the column's kind. Empty stays for null values,
    // invalid dates and empty strings. InertText is text that looksLikeFormula flags, and it is
    // written with the text format.
    enum class Type : quint8 { Empty, Number, Money, Date, Text, InertText } type = Type::Empty;
    double number = 0.0;
    // The lxw_datetime fields are year, month, day, hour, minute and seconds; only the date part
    // is filled.
    lxw_datetime date {};
    std::string text;
};

// A band covers the zero-based columns first to last, both included.
struct PlainBand
{
    std::string caption;
    lxw_col_t first;
    lxw_col_t last;
};

// Everything the workbook holds, with the column widths the program works out from the cells.
struct PlainSheet
{
    std::string title;
    std::string sheetName;
    std::vector<PlainBand> bands;
    std::vector<std::string> captions;
    // The caption row's height in points, set only when a caption has more than one line.
    double captionHeight = 0.0; // 0: the default row
    std::vector<std::vector<PlainCell>> rows;
    // One width per column, in characters. Each starts from the caption and is widened by the
    // cells, then clamped at the end.
    std::vector<double> widths;
    int frozenColumns = 0;
};

// The widths as the program measures a column: its caption (bold, a tenth wider), its longest
// value as shown, a little room on either side, between 6 and 60 characters.
int moneyWidth(double value)
{
    const double whole = std::floor(std::fabs(value));
    const int digits = whole < 1.0 ? 1 : int(std::floor(std::log10(whole))) + 1;
    return digits + (digits - 1) / 3 + 3 + (value < 0 ? 1 : 0);
}

// Turns the table into library-ready cells, and works out the column widths, before any timing.
// The bare loop is left with nothing but library calls.
PlainSheet plainSheetOf(const ExportTable &table)
{
    PlainSheet sheet;
    sheet.title = table.title.toStdString();
    sheet.sheetName = table.title.toStdString(); // "Registro" needs no mending
    const int columns = int(table.columns.size());
    for (const ExportTable::Band &band : table.bands)
        sheet.bands.push_back({band.caption.toStdString(), lxw_col_t(band.firstColumn),
                               lxw_col_t(band.firstColumn + band.columnCount - 1)});
    int lines = 1;
    for (const ExportTable::Column &column : table.columns) {
        sheet.captions.push_back(column.caption.toStdString());
        qsizetype longest = 0;
        // The longest line of the caption, trimmed, sets the starting width, a tenth wider and
        // rounded up. For example, "Servizio o ufficio richiedente" has 30 characters, giving 33.
        for (const QString &line : column.caption.split(QLatin1Char('\n')))
            longest = std::max(longest, line.trimmed().size());
        // Keeps the line count of the tallest caption; 15 points per line are set when it is more
        // than one.
        lines = std::max(lines, int(column.caption.count(QLatin1Char('\n'))) + 1);
        sheet.widths.push_back(std::ceil(double(longest) * 1.1));
    }
    if (lines > 1)
        sheet.captionHeight = 15.0 * lines;
    for (const QVariantList &values : table.rows) {
        // A full row of Empty cells, so skipped values still leave each column in place.
        std::vector<PlainCell> row(static_cast<size_t>(columns));
        for (int c = 0; c < columns; ++c) {
            const QVariant &value = values.at(c);
            if (value.isNull())
                continue;
            PlainCell &cell = row[size_t(c)];
            // A reference into the widths, so each cell can raise its column's width in place.
            double &width = sheet.widths[size_t(c)];
            switch (table.columns.at(c).kind) {
            case ExportTable::Kind::Money:
                cell.type = PlainCell::Type::Money;
                cell.number = value.toDouble();
                width = std::max(width, double(moneyWidth(cell.number)));
                break;
            case ExportTable::Kind::Number:
                cell.type = PlainCell::Type::Number;
                cell.number = value.toDouble();
                // A double is measured with up to ten significant digits, an integer in full. For
                // example, 12345 counts 5.
                width = std::max(width,
                                 double(value.typeId() == QMetaType::Double
                                            ? QByteArray::number(value.toDouble(), 'g', 10).size()
                                            : QByteArray::number(value.toLongLong()).size()));
                break;
            case ExportTable::Kind::Date: {
                const QDate date = value.toDate();
                // An invalid date stays Empty and does not widen the column.
                if (!date.isValid())
                    break;
                cell.type = PlainCell::Type::Date;
                cell.date = {date.year(), date.month(), date.day(), 0, 0, 0.0};
                // dd/mm/yyyy is always ten characters.
                width = std::max(width, 10.0);
                break;
            }
            case ExportTable::Kind::Text: {
                const QString text = value.toString();
                if (text.isEmpty())
                    break;
                cell.type
                    = looksLikeFormula(text) ? PlainCell::Type::InertText : PlainCell::Type::Text;
                cell.text = text.toStdString();
                // The width is the string's length in UTF-16 units, as QString counts it.
                width = std::max(width, double(text.size()));
                break;
            }
            }
        }
        sheet.rows.push_back(std::move(row));
    }
    // Two characters of room are added, then the width is held between 6 and 60. For example, "N."
    // gives ceil(2.2) = 3; with values of four digits that is 4, then 6 after the margin, and 6
    // after the clamp.
    for (double &width : sheet.widths)
        width = std::clamp(width + 2.0, 6.0, 60.0);
    sheet.frozenColumns = table.frozenColumns;
    return sheet;
}

// One loop over the library's calls, in the program's order, straight to the file.
void writeBareWorkbook(const PlainSheet &sheet, const char *path)
{
    // The program's calls, made in the program's order. Any change in a format, a call or its
    // order can change the XML parts and make checkSameWorkbook fail.
    lxw_workbook *workbook = workbook_new(path);
    // Only the title is set. It lands in docProps/core.xml, which the comparison leaves out.
    lxw_doc_properties properties {};
    properties.title = const_cast<char *>(sheet.title.c_str());
    workbook_set_properties(workbook, &properties);
    lxw_worksheet *ws = workbook_add_worksheet(workbook, sheet.sheetName.c_str());

    lxw_format *band = workbook_add_format(workbook);
    format_set_bold(band);
    format_set_align(band, LXW_ALIGN_CENTER);
    format_set_align(band, LXW_ALIGN_VERTICAL_CENTER);
    format_set_border(band, LXW_BORDER_THIN);
    format_set_bg_color(band, 0xD9D9D9);
    lxw_format *caption = workbook_add_format(workbook);
    format_set_bold(caption);
    format_set_text_wrap(caption);
    format_set_align(caption, LXW_ALIGN_VERTICAL_CENTER);
    format_set_border(caption, LXW_BORDER_THIN);
    format_set_bg_color(caption, 0xF2F2F2);
    lxw_format *money = workbook_add_format(workbook);
    format_set_num_format(money, "#,##0.00");
    lxw_format *date = workbook_add_format(workbook);
    format_set_num_format(date, "dd/mm/yyyy");
    lxw_format *text = workbook_add_format(workbook);
    // Built-in number format 49 is the text format "@", so formula-like text stays a plain string
    // in the cell.
    format_set_num_format_index(text, 49);

    // With bands, row 0 holds the bands and row 1 the captions; without them, the captions sit in
    // row 0.
    const lxw_row_t headerRows = sheet.bands.empty() ? 1 : 2;
    for (const PlainBand &b : sheet.bands) {
        // A band of one column, like Rendiconto, is written as a single cell instead of a merged
        // range.
        if (b.last > b.first)
            worksheet_merge_range(ws, 0, b.first, 0, b.last, b.caption.c_str(), band);
        else
            worksheet_write_string(ws, 0, b.first, b.caption.c_str(), band);
    }
    const lxw_row_t captionRow = headerRows - 1;
    for (size_t c = 0; c < sheet.captions.size(); ++c)
        worksheet_write_string(ws, captionRow, lxw_col_t(c), sheet.captions[c].c_str(), caption);
    if (sheet.captionHeight > 0)
        worksheet_set_row(ws, captionRow, sheet.captionHeight, nullptr);

    // The data starts on the first row below the headers.
    lxw_row_t r = headerRows;
    for (const std::vector<PlainCell> &row : sheet.rows) {
        for (size_t c = 0; c < row.size(); ++c) {
            const PlainCell &cell = row[c];
            switch (cell.type) {
            case PlainCell::Type::Empty:
                break;
            case PlainCell::Type::Number:
                // Plain numbers get no format; amounts and dates use the formats made above.
                worksheet_write_number(ws, r, lxw_col_t(c), cell.number, nullptr);
                break;
            case PlainCell::Type::Money:
                worksheet_write_number(ws, r, lxw_col_t(c), cell.number, money);
                break;
            case PlainCell::Type::Date:
                worksheet_write_datetime(ws, r, lxw_col_t(c),
                                         const_cast<lxw_datetime *>(&cell.date), date);
                break;
            case PlainCell::Type::Text:
                worksheet_write_string(ws, r, lxw_col_t(c), cell.text.c_str(), nullptr);
                break;
            case PlainCell::Type::InertText:
                worksheet_write_string(ws, r, lxw_col_t(c), cell.text.c_str(), text);
                break;
            }
        }
        ++r;
    }
    // The widths are set after the cells are written.
    for (size_t c = 0; c < sheet.widths.size(); ++c)
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), sheet.widths[c], nullptr);
    // The header rows and the first frozenColumns columns stay in view while scrolling.
    worksheet_freeze_panes(ws, headerRows, lxw_col_t(sheet.frozenColumns));
    // The filter runs from the caption row to the last data row across all columns. With bands and
    // 5,000 rows, that is rows 1 to 5001.
    worksheet_autofilter(ws, captionRow, 0, lxw_row_t(headerRows - 1 + sheet.rows.size()),
                         lxw_col_t(sheet.captions.size() - 1));
    // Closing writes the file. Until then nothing is on disk, so a failure shows only here.
    if (workbook_close(workbook) != LXW_NO_ERROR)
        throw std::runtime_error("the bare workbook was not written");
}

// The parts of a workbook: an .xlsx is a ZIP of XML files.
std::map<std::string, QByteArray> partsOf(const QString &path)
{
    // Reads the whole file into memory, then lists each ZIP entry by path with its unpacked bytes.
    // If libarchive cannot open the data, the map is returned empty.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    const QByteArray bytes = file.readAll();
    std::map<std::string, QByteArray> parts;
    struct archive *a = archive_read_new();
    archive_read_support_format_zip(a);
    if (archive_read_open_memory(a, bytes.constData(), size_t(bytes.size())) == ARCHIVE_OK) {
        struct archive_entry *entry = nullptr;
        while (archive_read_next_header(a, &entry) == ARCHIVE_OK) {
            QByteArray data;
            // Reads in 16 KiB pieces until the library returns 0 at the end of the entry, or a
            // negative value on error.
            char buffer[16384];
            la_ssize_t got;
            while ((got = archive_read_data(a, buffer, sizeof buffer)) > 0)
                data.append(buffer, qsizetype(got));
            parts[archive_entry_pathname(entry)] = data;
        }
    }
    archive_read_free(a);
    return parts;
}

// The comparison only means something if both write the same workbook: every part the same to
// the byte, but the document's properties, which carry the time of writing.
void checkSameWorkbook(const QString &program, const QString &bare)
{
    // The maps are ordered by path, so comparing them matches parts by name and compares their
    // bytes.
    std::map<std::string, QByteArray> mine = partsOf(program);
    std::map<std::string, QByteArray> theirs = partsOf(bare);
    mine.erase("docProps/core.xml");
    theirs.erase("docProps/core.xml");
    // The minimum part count keeps two empty or unreadable files from comparing as equal.
    if (mine.size() < 5 || mine != theirs)
        throw std::runtime_error("the bare loop does not write the program's workbook");
}

} // namespace

int main(int argc, char **argv)
{
    // Initialize takes the benchmark flags out of argv; any argument left over is reported and
    // ends the run.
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
        // Builds the large data directory, or reuses it from the cache, and prints how long that
        // took.
        const QString appDir = cachedLargeAppDir(cacheRoot(), QStringLiteral("large"));
        std::fprintf(stderr, "data: %s ready in %.1f s\n",
                     qPrintable(QDir::toNativeSeparators(appDir)), timer.elapsed() / 1000.0);
        BenchHost host;
        // Opening problems are collected by the host instead of stopping the program, so they are
        // checked right after.
        TDm dm(appDir, host);
        if (!host.errors.isEmpty())
            throw std::runtime_error(host.errors.join(QLatin1Char('\n')).toStdString());

        qint64 count = 0;
        const qint64 yearId = largestYear(dm, &count);
        Query rows(dm.DataBase);
        // The inner join to statements matches the count in largestYear. The left join to
        // suppliers keeps vouchers with no supplier, which get a null RagSoc. The rows come
        // ordered by statement, then voucher.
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
        // The register must hold every voucher of the year, or the workbook would not be the
        // largest list.
        if (rows.recordCount() != count)
            throw std::runtime_error("the register does not hold the year's vouchers");

        DataGrid grid(&rows);
        addRegisterColumns(grid);
        // The table is built once and shared by every benchmark except grid-rows, which rebuilds
        // it each time.
        const ExportTable table = GridExport::tableOf(grid, QStringLiteral("Registro"));
        std::fprintf(stderr, "register: year %lld, %lld rows of %lld columns\n",
                     static_cast<long long>(yearId), static_cast<long long>(table.rows.size()),
                     static_cast<long long>(table.columns.size()));

        // The temporary directory is removed when it leaves scope, after all the benchmarks have
        // run.
        QTemporaryDir out;
        const PlainSheet plain = plainSheetOf(table);
        const QString barePath = out.filePath("bare.xlsx");
        // Both workbooks are written once and compared before any timing. A mismatch throws and
        // ends the run with exit code 1.
        TableExport::writeFile(table, out.filePath("registro.xlsx"), TableExport::Format::Xlsx);
        writeBareWorkbook(plain, QFile::encodeName(barePath).constData());
        checkSameWorkbook(out.filePath("registro.xlsx"), barePath);
        std::fprintf(stderr, "the bare loop writes the program's workbook\n");

        // The lambdas capture by reference, so they rely on table, plain, grid and out outliving
        // RunSpecifiedBenchmarks, which runs inside this same block.
        benchmark::RegisterBenchmark("Export/xlsx",
                                     [&](benchmark::State &s) {
                                         exportTo(s, table, out.filePath("registro.xlsx"),
                                                  TableExport::Format::Xlsx);
                                     })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark("Export/bare-xlsxwriter",
                                     [&](benchmark::State &s) {
                                         // The path is encoded outside the loop, so each iteration
                                         // times only the workbook writing.
                                         const QByteArray path = QFile::encodeName(barePath);
                                         for (auto _ : s)
                                             writeBareWorkbook(plain, path.constData());
                                         s.counters["KiB"]
                                             = double(QFileInfo(barePath).size()) / 1024.0;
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
                                         // DoNotOptimize keeps the built table from being
                                         // discarded unused.
                                         for (auto _ : s)
                                             benchmark::DoNotOptimize(
                                                 GridExport::tableOf(grid, QStringLiteral("R")));
                                     })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();

        // The reporter works on wall time, matching UseRealTime, since the writes spend much of
        // their time in file I/O.
        RatioReporter reporter(RatioReporter::Clock::Wall);
        benchmark::RunSpecifiedBenchmarks(&reporter);
        std::printf("\n");
        // Prints the figure: the program's workbook time against the bare loop's, both from this
        // run.
        reporter.printRatio("Export xlsx/bare-xlsxwriter", "Export/xlsx", "Export/bare-xlsxwriter",
                            1.1);
    } catch (const std::exception &error) {
        // Any failure before or during the run prints its message and exits with 1, without
        // benchmark::Shutdown.
        std::fprintf(stderr, "bench_export: %s\n", error.what());
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
