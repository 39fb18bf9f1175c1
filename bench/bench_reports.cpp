// What the report engine costs on a long document: 5,000 vouchers of the large generated data
// directory laid out and written as PDF through a template, against Qt's QTextDocument printing
// the same rows to PDF from HTML written for it by hand. The ratio of the two, measured in the
// same run, is the figure (see README.md); absolute times depend on the machine.

#include "core/Date.h"
#include "core/Money.h"
#include "data/DataModuleHost.h"
#include "data/Query.h"
#include "data/TDm.h"
#include "reports/Documents.h"
#include "reports/PreparedReport.h"
#include "reports/ReportObject.h"
#include "reports/ReportObjects.h"
#include "reports/ReportVariables.h"
#include "support/LargeDataDir.h"
#include "support/RatioReporter.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTextDocument>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <unistd.h>

namespace {

// Rows fetched for the first comparison. Main stops unless the open year's query yields exactly
// this many.
constexpr int kRows = 5000;

// The register of a year's vouchers as an office prints it: letterhead, page numbers, one table
// whose header row repeats on every page.
const char *const kTemplate = R"({{page-header}}
<p><b>[CENTE]</b> - Servizio Economato - Registro dei buoni [ES]</p>
{{end}}
{{page-footer}}
<p align="center">Pagina [PAGE] di [PAGES]</p>
{{end}}
<table width="100%" border="1" cellspacing="0" cellpadding="2">
{{data frdbB}}
{{header}}
<thead><tr><th>N.</th><th>Data</th><th>Fornitore</th><th>Richiedente</th><th>Importo</th></tr></thead>
{{end}}
<tr><td>[frdbB.N_Buono]</td><td>[FORMAT(frdbB.Data_B; 'dd/mm/yyyy')]</td><td>[frdbB.RagSoc]</td><td>[frdbB.Richiedente]</td><td align="right">[FORMAT(frdbB.Totale1; ',0.00')]</td></tr>
{{end}}
</table>
)";

// Escapes the free text placed in the hand-written tables: supplier names, offices and invoice
// numbers.
QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

// The same rows as one HTML text, the way a programmer writes it for QTextDocument directly,
// with the table drawn as the engine draws every table (single collapsed lines), so both sides
// lay out and paint the same thing.
QString handWrittenHtml(Query &rows)
{
    // Header row in a thead, as in kTemplate's header band, with border-collapse added so the
    // borders match the engine's single lines.
    QString html
        = QStringLiteral("<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"2\""
                         " style=\"border-collapse: collapse\">"
                         "<thead><tr><th>N.</th><th>Data</th><th>Fornitore</th><th>Richiedente</th>"
                         "<th>Importo</th></tr></thead>\n");
    // Column positions are looked up once by name. The loop then reads each cell by index from the
    // query that is already open.
    const int number = rows.fieldIndex(QStringLiteral("N_Buono"));
    const int date = rows.fieldIndex(QStringLiteral("Data_B"));
    const int supplier = rows.fieldIndex(QStringLiteral("RagSoc"));
    const int office = rows.fieldIndex(QStringLiteral("Richiedente"));
    const int total = rows.fieldIndex(QStringLiteral("Totale1"));
    for (int r = 0; r < rows.recordCount(); ++r) {
        // Numbers go in unescaped. Dates go through Date::toText and amounts through formatMoney,
        // in place of the template's FORMAT calls.
        html += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td><td "
                               "align=\"right\">%5</td></tr>\n")
                    .arg(rows.rowValue(r, number).toString(),
                         Date::fromIso(rows.rowValue(r, date).toString()).toText(),
                         escaped(rows.rowValue(r, supplier).toString()),
                         escaped(rows.rowValue(r, office).toString()),
                         formatMoney(rows.rowValue(r, total).toDouble()));
    }
    return html + QStringLiteral("</table>");
}

// Each iteration prepares the report again and writes the PDF over the same path, and a failure
// stops the case with the report's error. The last run's page count becomes a counter, so the two
// sides' page counts can be compared in the output.
void engineToPdf(benchmark::State &state, ReportObject &report, const QString &path)
{
    int pages = 0;
    for (auto _ : state) {
        if (!report.prepare() || !report.exportToPdf(path)) {
            state.SkipWithError(report.error().text().toUtf8().constData());
            return;
        }
        pages = report.preparedReport()->pageCount();
    }
    state.counters["pages"] = pages;
}

void qtTextDocumentToPdf(benchmark::State &state, const QString &html, const QFont &font,
                         const QString &path, const PageSetup &page = PageSetup())
{
    // The page of the engine: its paper, its margins, its content area laid out without a
    // document margin. Left to itself, QTextDocument::print() would add 2 cm all round and
    // print more, smaller pages than the engine does, which flatters the engine.
    const QPageLayout layout(QPageSize(page.paper), page.orientation, page.margins,
                             QPageLayout::Millimeter);
    int pages = 0;
    for (auto _ : state) {
        // A new writer and a new document each iteration, so parsing the HTML, laying it out and
        // writing the PDF are all timed.
        QPdfWriter writer(path);
        writer.setPageLayout(layout);
        QTextDocument document;
        // Layout is measured against the PDF writer rather than the screen. The page size is the
        // paint rectangle in the writer's pixels, which with a zero document margin gives the
        // engine's content area.
        document.documentLayout()->setPaintDevice(&writer);
        document.setDocumentMargin(0);
        document.setDefaultFont(font);
        document.setPageSize(layout.paintRectPixels(writer.resolution()).size());
        document.setHtml(html);
        document.print(&writer);
        // pageCount is read after printing, from the layout made for the writer's page size.
        pages = document.pageCount();
    }
    state.counters["pages"] = pages;
}

// The register of the open year, as the office prints it: the real template, the real data
// sets, the collected reimbursements only.
void registerToPdf(benchmark::State &state, ReportObjects &reports, TDm &dm, const QString &path,
                   bool textDocumentLayout = false)
{
    // PrintRegister sets up the register from the real template and data sets, then hands the
    // ReportObject to the callback. Preparing, exporting and reporting an error all happen inside
    // that callback, so a failure leaves only the callback and marks the case skipped.
    EntityData entity;
    entity.name = QStringLiteral("Comune di Prova");
    int pages = 0;
    for (auto _ : state) {
        Documents::PrintRegister(reports, dm, entity, [&](ReportObject &report) {
            // true gives the RegisterToPdf/today case and false the engine case, both on the same
            // template and data.
            report.setTextDocumentLayout(textDocumentLayout);
            if (!report.prepare() || !report.exportToPdf(path)) {
                state.SkipWithError(report.error().text().toUtf8().constData());
                return;
            }
            pages = report.preparedReport()->pageCount();
        });
    }
    state.counters["pages"] = pages;
}

// What the user waits for before the preview shows anything: the document prepared and its
// first page laid out and drawn as the preview draws it, at a screen's resolution.
bool showFirstPage(ReportObject &report)
{
    // Preparing comes first, so a template or data error ends here with nothing drawn.
    if (!report.prepare())
        return false;
    const std::shared_ptr<const PreparedReport> prepared = report.preparedReport();
    // Lays out in steps of layoutMore(60) until one page is ready or the layout is done. The rest
    // of a long document stays unlaid and is not timed.
    while (!prepared->layoutFinished() && prepared->pagesReady() < 1)
        prepared->layoutMore(60);
    constexpr double kScreenDpi = 96;
    const QSizeF points = prepared->pageSizePoints();
    // Image at 96 dpi from the page size in points. An A4 page of 595 x 842 points gives 793.3 x
    // 1122.7, which toSize rounds to 793 x 1123 pixels.
    QImage image((points * kScreenDpi / 72).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Scales from the layout's resolution to the screen's, so page 0, laid out in layout units,
    // lands on the image's pixels.
    painter.scale(kScreenDpi / PreparedReport::kLayoutDpi, kScreenDpi / PreparedReport::kLayoutDpi);
    prepared->paintPage(&painter, 0);
    return true;
}

// One register preview per iteration, through the same PrintRegister path as the PDF cases. A
// failure marks the case skipped.
void registerFirstPage(benchmark::State &state, ReportObjects &reports, TDm &dm)
{
    EntityData entity;
    entity.name = QStringLiteral("Comune di Prova");
    for (auto _ : state) {
        Documents::PrintRegister(reports, dm, entity, [&](ReportObject &report) {
            report.setTextDocumentLayout(false); // the register's "today" measure may have set it
            if (!showFirstPage(report))
                state.SkipWithError(report.error().text().toUtf8().constData());
        });
    }
}

// The other side of the preview ratio: the document PrintVoucher returns, shown the same way as
// the register.
void voucherFirstPage(benchmark::State &state, ReportObjects &reports, TDm &dm)
{
    EntityData entity;
    entity.name = QStringLiteral("Comune di Prova");
    for (auto _ : state) {
        ReportObject &report = Documents::PrintVoucher(reports, dm, entity);
        if (!showFirstPage(report)) {
            state.SkipWithError(report.error().text().toUtf8().constData());
            return;
        }
    }
}

// The same register written by hand as HTML: for each statement its heading, its vouchers with
// the supplier's name and its collected reimbursements, in the template's columns and formats.
QString handWrittenRegister(TDm &dm, qint64 yearId)
{
    // A title, then per statement of the year a heading, its voucher table with a total row, and
    // its table of collected reimbursements.
    QString html = QStringLiteral("<h2 align=\"center\">REGISTRO DEI RENDICONTI</h2>\n");
    const QString table
        = QStringLiteral("<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"3\""
                         " style=\"border-collapse: collapse\">");
    Statement statements = dm.DataBase.prepare(
        QStringLiteral("SELECT ID_RENDICONTO, N_Rendiconto FROM Rendiconto WHERE ID_Esercizio = ?1 "
                       "ORDER BY ID_Esercizio, rowid"));
    statements.bind(1, yearId);
    // Statement ids and numbers are read to the end before any voucher or refund query is prepared
    // for them.
    QList<QPair<qint64, qint64>> ids;
    while (statements.step())
        ids << qMakePair(statements.column(0).toLongLong(), statements.column(1).toLongLong());
    for (const auto &[id, number] : ids) {
        html += QStringLiteral("<h3>Rendiconto n. %1</h3>\n").arg(number) + table
            + QStringLiteral("<thead><tr><th>Buono n.</th><th>Data</th><th>Servizio "
                             "richiedente</th><th>Fornitore</th>"
                             "<th>Fattura / scontrino</th><th>Spesa "
                             "impegnata</th><th>Pagato</th></tr></thead>\n");
        // substr cuts supplier names to 40 characters. The LEFT JOIN keeps a voucher whose
        // supplier is missing, with an empty name.
        Statement vouchers = dm.DataBase.prepare(
            QStringLiteral("SELECT b.N_Buono, b.Data_B, b.Richiedente, substr(d.RagSoc, 1, 40), "
                           "b.N_fattura, b.Totale1, b.flag, b.Imp_Pag"
                           " FROM ARCHIVIO_BUONI b LEFT JOIN Ditte d ON d.Id_Ditta = b.Id_Ditte"
                           " WHERE b.id_rendiconto = ?1 ORDER BY b.id_rendiconto, b.rowid"));
        vouchers.bind(1, id);
        double total = 0;
        while (vouchers.step()) {
            // The total adds every voucher's Totale1. The Pagato column shows Imp_Pag only for
            // vouchers flagged E, and an empty cell for all others.
            total += vouchers.column(5).toDouble();
            html += QStringLiteral(
                        "<tr><td align=\"center\">%1</td><td "
                        "align=\"center\">%2</td><td>%3</td><td>%4</td>"
                        "<td>%5</td><td align=\"right\">%6</td><td align=\"right\">%7</td></tr>\n")
                        .arg(vouchers.column(0).toString(),
                             Date::fromIso(vouchers.column(1).toString()).toText(),
                             escaped(vouchers.column(2).toString()),
                             escaped(vouchers.column(3).toString()),
                             escaped(vouchers.column(4).toString()),
                             formatMoney(vouchers.column(5).toDouble()),
                             vouchers.column(6).toString() == QLatin1String("E")
                                 ? formatMoney(vouchers.column(7).toDouble())
                                 : QString());
        }
        // The label spans the first five columns, so the total lands under Spesa impegnata and the
        // Pagato cell stays empty.
        html += QStringLiteral("<tr><td colspan=\"5\"><b>Totale spese rendicontate</b></td><td "
                               "align=\"right\"><b>%1</b></td>"
                               "<td></td></tr></table>\n<p>Rimborsi incassati:</p>\n")
                    .arg(formatMoney(total))
            + table
            + QStringLiteral("<thead><tr><th>Mandato "
                             "n.</th><th>Del</th><th>Oggetto</th><th>Importo</th></tr></thead>\n");
        // Only reimbursements with INCASSATO = '1' are listed, in rowid order within the
        // statement.
        Statement refunds = dm.DataBase.prepare(
            QStringLiteral("SELECT N_RIMBORSO, DATA, OGGETTO, IMPORTO FROM RIMBORSI WHERE "
                           "ID_RENDICONTO = ?1 AND (INCASSATO = '1')"
                           " ORDER BY ID_RENDICONTO, rowid"));
        refunds.bind(1, id);
        while (refunds.step())
            html += QStringLiteral(
                        "<tr><td align=\"center\">%1</td><td align=\"center\">%2</td><td>%3</td>"
                        "<td align=\"right\">%4</td></tr>\n")
                        .arg(refunds.column(0).toString(),
                             Date::fromIso(refunds.column(1).toString()).toText(),
                             escaped(refunds.column(2).toString()),
                             formatMoney(refunds.column(3).toDouble()));
        html += QStringLiteral("</table>\n");
    }
    return html;
}

// The register's texts as the bare loop draws them: per statement its heading and its rows of
// cells (the header row first), in the template's columns.
struct BareStatement
{
    QString heading;
    // Header row first, then one row per voucher, then the total row. Every row has seven cells.
    QList<QStringList> vouchers;
    // Header row first, then one row per collected reimbursement, four cells each.
    QList<QStringList> refunds;
};

// Same queries, order and formats as handWrittenRegister. Cells stay plain strings, without HTML
// escaping, because QPainter draws them as text.
QList<BareStatement> bareRegister(TDm &dm, qint64 yearId)
{
    QList<BareStatement> out;
    Statement statements = dm.DataBase.prepare(
        QStringLiteral("SELECT ID_RENDICONTO, N_Rendiconto FROM Rendiconto WHERE ID_Esercizio = ?1 "
                       "ORDER BY ID_Esercizio, rowid"));
    statements.bind(1, yearId);
    QList<QPair<qint64, qint64>> ids;
    while (statements.step())
        ids << qMakePair(statements.column(0).toLongLong(), statements.column(1).toLongLong());
    for (const auto &[id, number] : ids) {
        BareStatement statement;
        statement.heading = QStringLiteral("Rendiconto n. %1").arg(number);
        statement.vouchers << QStringList {QStringLiteral("Buono n."),
                                           QStringLiteral("Data"),
                                           QStringLiteral("Servizio richiedente"),
                                           QStringLiteral("Fornitore"),
                                           QStringLiteral("Fattura / scontrino"),
                                           QStringLiteral("Spesa impegnata"),
                                           QStringLiteral("Pagato")};
        Statement vouchers = dm.DataBase.prepare(
            QStringLiteral("SELECT b.N_Buono, b.Data_B, b.Richiedente, substr(d.RagSoc, 1, 40), "
                           "b.N_fattura, b.Totale1, b.flag, b.Imp_Pag"
                           " FROM ARCHIVIO_BUONI b LEFT JOIN Ditte d ON d.Id_Ditta = b.Id_Ditte"
                           " WHERE b.id_rendiconto = ?1 ORDER BY b.id_rendiconto, b.rowid"));
        vouchers.bind(1, id);
        double total = 0;
        while (vouchers.step()) {
            total += vouchers.column(5).toDouble();
            statement.vouchers << QStringList {
                vouchers.column(0).toString(),
                Date::fromIso(vouchers.column(1).toString()).toText(),
                vouchers.column(2).toString(),
                vouchers.column(3).toString(),
                vouchers.column(4).toString(),
                formatMoney(vouchers.column(5).toDouble()),
                vouchers.column(6).toString() == QLatin1String("E")
                    ? formatMoney(vouchers.column(7).toDouble())
                    : QString()};
        }
        // Seven cells like the header: the label first and the total sixth, so drawRow has a
        // column width for each cell.
        statement.vouchers << QStringList {QStringLiteral("Totale spese rendicontate"),
                                           {},
                                           {},
                                           {},
                                           {},
                                           formatMoney(total),
                                           QString()};
        statement.refunds << QStringList {QStringLiteral("Mandato n."), QStringLiteral("Del"),
                                          QStringLiteral("Oggetto"), QStringLiteral("Importo")};
        Statement refunds = dm.DataBase.prepare(
            QStringLiteral("SELECT N_RIMBORSO, DATA, OGGETTO, IMPORTO FROM RIMBORSI WHERE "
                           "ID_RENDICONTO = ?1 AND (INCASSATO = '1')"
                           " ORDER BY ID_RENDICONTO, rowid"));
        refunds.bind(1, id);
        while (refunds.step())
            statement.refunds << QStringList {
                refunds.column(0).toString(), Date::fromIso(refunds.column(1).toString()).toText(),
                refunds.column(2).toString(), formatMoney(refunds.column(3).toDouble())};
        out << statement;
    }
    return out;
}

// The limit of the toolkit: the same texts and lines drawn with QPainter on a QPdfWriter on the
// register's page, each cell's text at its place in fixed columns, a line under each row and
// one beside each cell, a new page where the rows no longer fit. Nothing is measured but the
// font's line height.
void barePainterToPdf(benchmark::State &state, const QList<BareStatement> &statements,
                      const QFont &font, const QString &path, const PageSetup &page)
{
    const QPageLayout layout(QPageSize(page.paper), page.orientation, page.margins,
                             QPageLayout::Millimeter);
    int pages = 0;
    for (auto _ : state) {
        QPdfWriter writer(path);
        // 300 dots per inch. Every length below is in these device units.
        writer.setResolution(300);
        writer.setPageLayout(layout);
        QPainter painter(&writer);
        // The font is resolved for the writer, so its metrics and drawing match the PDF
        // resolution.
        painter.setFont(QFont(font, &writer));
        const QRectF area = layout.paintRectPixels(300);
        const double width = area.width();
        const double line = QFontMetricsF(painter.font(), &writer).height();
        // Three 96-dpi pixels of padding in 300-dpi units, 9.375, and a rule of one such pixel,
        // 3.125. A 50-unit line height gives rows of 50 + 2 * 9.375 = 68.75.
        const double pad = 3 * 300 / 96.0;
        const double rowHeight = line + 2 * pad;
        const double rule = 300 / 96.0;
        // Widths as shares of the content width. The voucher columns add up to 1; the refund
        // columns add up to 0.7, so that table stops at 70 % of the width.
        const double voucherColumns[] = {0.07, 0.09, 0.24, 0.26, 0.12, 0.11, 0.11};
        const double refundColumns[] = {0.2, 0.15, 0.2, 0.15};
        double y = 0;
        // The count starts at 1 for the page the writer opens by itself. Each newPage adds one.
        pages = 1;
        const auto newPage = [&] {
            writer.newPage();
            ++pages;
            y = 0;
        };
        // Starts a new page before a row that would overflow. Each cell's text starts pad in from
        // its left rule, with its baseline at 0.8 of a line below the padding. A grey rule is
        // drawn left of each cell and after the last, and one under the row as wide as its
        // columns. cells must not hold more entries than columns.
        const auto drawRow = [&](const QStringList &cells, const double *columns) {
            if (y + rowHeight > area.height())
                newPage();
            double x = 0;
            for (int c = 0; c < cells.size(); ++c) {
                const double w = columns[c] * width;
                painter.drawText(QPointF(x + pad, y + pad + line * 0.8), cells.at(c));
                painter.fillRect(QRectF(x, y, rule, rowHeight), Qt::gray);
                x += w;
            }
            painter.fillRect(QRectF(x, y, rule, rowHeight), Qt::gray);
            painter.fillRect(QRectF(0, y + rowHeight, x, rule), Qt::gray);
            y += rowHeight;
        };
        for (const BareStatement &statement : statements) {
            // A heading needs room for itself and at least one row; otherwise it moves to a new
            // page.
            if (y + 2 * rowHeight > area.height())
                newPage();
            // The heading takes two lines of height, and a one-line gap follows each of the two
            // tables.
            painter.drawText(QPointF(0, y + line), statement.heading);
            y += 2 * line;
            for (const QStringList &row : statement.vouchers)
                drawRow(row, voucherColumns);
            y += line;
            for (const QStringList &row : statement.refunds)
                drawRow(row, refundColumns);
            y += line;
        }
        // Ending the painter finishes the PDF inside the timed iteration, as the other sides'
        // exports do.
        painter.end();
    }
    state.counters["pages"] = pages;
}

QString cacheRoot()
{
    return benchCacheRoot(QStringLiteral(ORDAVO_BENCH_DATA_DIR));
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Fonts and the PDF writer need a GUI application; no screen is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Created after the platform is chosen, since QApplication loads it.
    QApplication app(argc, argv);

    try {
        QElapsedTimer timer;
        timer.start();
        // The large generated directory, built once and then reused from the cache. The time
        // printed covers a build or a reuse.
        const QString appDir = cachedLargeAppDir(cacheRoot(), QStringLiteral("large"));
        std::fprintf(stderr, "data: %s ready in %.1f s\n",
                     qPrintable(QDir::toNativeSeparators(appDir)), timer.elapsed() / 1000.0);
        BenchHost host;
        TDm dm(appDir, host);
        if (!host.errors.isEmpty())
            throw std::runtime_error(host.errors.join(QLatin1Char('\n')).toStdString());

        // The open year's first 5,000 vouchers with their supplier's name.
        dm.ttEsercizi.last();
        // The statements of the year made current by last() above, ordered by voucher number and
        // cut at kRows.
        Query vouchers(dm.DataBase);
        vouchers.setSql(
            {QStringLiteral("SELECT b.N_Buono, b.Data_B, d.RagSoc, b.Richiedente, b.Totale1"),
             QStringLiteral("FROM ARCHIVIO_BUONI b LEFT JOIN Ditte d ON d.Id_Ditta = b.Id_Ditte"),
             QStringLiteral("WHERE b.id_rendiconto IN"),
             QStringLiteral(
                 "  (SELECT ID_RENDICONTO FROM Rendiconto WHERE ID_Esercizio = :esercizio)"),
             QStringLiteral("ORDER BY b.N_Buono LIMIT %1").arg(kRows)});
        vouchers.setParam(QStringLiteral("esercizio"),
                          dm.ttEsercizi.field(QStringLiteral("ID_ESERCIZIO")).asInteger());
        vouchers.open();
        if (vouchers.recordCount() != kRows)
            throw std::runtime_error("the open year has fewer than 5,000 vouchers");

        QTemporaryDir out;
        ReportVariables variables;
        variables.setText(QStringLiteral("CENTE"), QStringLiteral("Comune di Prova"));
        variables.setInteger(QStringLiteral("ES"),
                             dm.ttEsercizi.field(QStringLiteral("ANNO")).asInteger());
        // The report writes into the temporary folder. frdbB is the name the template's data band
        // refers to.
        ReportObject report(variables, out.path() + QLatin1Char('/'));
        report.addDataSet(QStringLiteral("frdbB"), &vouchers);
        report.loadFromText(QString::fromUtf8(kTemplate), QStringLiteral("registro.frf"));
        // Prepared once before any timing, so a template or data error stops the run before the
        // benchmarks start.
        if (!report.prepare())
            throw std::runtime_error(report.error().text().toStdString());
        // The hand-written HTML is built once, outside the timing. The engine side prepares its
        // report again every iteration.
        const QString html = handWrittenHtml(vouchers);
        // Font of the default page setup, given to QTextDocument so both sides of the first
        // comparison draw in the same font.
        const QFont font = PreparedReport::documentFont(PageSetup());

        benchmark::RegisterBenchmark("ReportToPdf/engine",
                                     [&](benchmark::State &s) {
                                         engineToPdf(s, report,
                                                     out.filePath(QStringLiteral("engine.pdf")));
                                     })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark("ReportToPdf/qtextdocument",
                                     [&](benchmark::State &s) {
                                         qtTextDocumentToPdf(
                                             s, html, font, out.filePath(QStringLiteral("qt.pdf")));
                                     })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();

        // The register of the open year, through its template, against the same rows by hand on
        // the register's page (A4 landscape, margins 12/15/15/15 mm, 9 points).
        ReportObjects reports(dm, QStringLiteral(ORDAVO_TEMPLATES_DIR "/"));
        // Built once, outside the timed loops, like the bare register below.
        const QString registerHtml = handWrittenRegister(
            dm, dm.ttEsercizi.field(QStringLiteral("ID_ESERCIZIO")).asInteger());
        PageSetup registerPage;
        registerPage.orientation = QPageLayout::Landscape;
        registerPage.margins = QMarginsF(15, 12, 15, 15);
        registerPage.fontSize = 9;
        // Given to both hand-made register sides, so they draw in the register's 9-point font at
        // its page setup.
        const QFont registerFont = PreparedReport::documentFont(registerPage);
        benchmark::RegisterBenchmark(
            "RegisterToPdf/engine",
            [&](benchmark::State &s) {
                registerToPdf(s, reports, dm, out.filePath(QStringLiteral("registro.pdf")));
            })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(
            "RegisterToPdf/today",
            [&](benchmark::State &s) {
                registerToPdf(s, reports, dm, out.filePath(QStringLiteral("registro-today.pdf")),
                              true);
            })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        // The register's cells are collected here, once. Only the drawing and the PDF writing are
        // timed.
        const QList<BareStatement> bare
            = bareRegister(dm, dm.ttEsercizi.field(QStringLiteral("ID_ESERCIZIO")).asInteger());
        benchmark::RegisterBenchmark(
            "RegisterToPdf/bare-painter",
            [&](benchmark::State &s) {
                barePainterToPdf(s, bare, registerFont,
                                 out.filePath(QStringLiteral("registro-bare.pdf")), registerPage);
            })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(
            "RegisterToPdf/qtextdocument",
            [&](benchmark::State &s) {
                qtTextDocumentToPdf(s, registerHtml, registerFont,
                                    out.filePath(QStringLiteral("registro-qt.pdf")), registerPage);
            })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();

        // The preview's first page: the register of the year against a voucher's one page.
        benchmark::RegisterBenchmark(
            "PreviewFirstPage/register",
            [&](benchmark::State &s) { registerFirstPage(s, reports, dm); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark("PreviewFirstPage/voucher",
                                     [&](benchmark::State &s) { voucherFirstPage(s, reports, dm); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();

        // Wall clock for every ratio, matching UseRealTime on each case: writing a PDF also waits
        // on the file.
        RatioReporter reporter(RatioReporter::Clock::Wall);
        benchmark::RunSpecifiedBenchmarks(&reporter);
        std::printf("\n");
        // Each line names two cases run above. The last argument differs per pair: 1.5 for the
        // three PDF comparisons, 1/3 for today against the engine, and 2 for the preview.
        reporter.printRatio("ReportToPdf engine/qtextdocument", "ReportToPdf/engine",
                            "ReportToPdf/qtextdocument", 1.5);
        reporter.printRatio("RegisterToPdf engine/qtextdocument", "RegisterToPdf/engine",
                            "RegisterToPdf/qtextdocument", 1.5);
        reporter.printRatio("RegisterToPdf engine/bare-painter", "RegisterToPdf/engine",
                            "RegisterToPdf/bare-painter", 1.5);
        reporter.printRatio("RegisterToPdf engine/today", "RegisterToPdf/engine",
                            "RegisterToPdf/today", 1.0 / 3);
        reporter.printRatio("PreviewFirstPage register/voucher", "PreviewFirstPage/register",
                            "PreviewFirstPage/voucher", 2);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_reports: %s\n", error.what());
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
