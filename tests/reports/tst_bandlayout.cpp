/*
 * Lays the same HTML out twice, with the band layout and with
 * PreparedReport::Layout::TextDocument, and requires the same page count, body text and last
 * footer. For chosen texts, the page and top-left corner of each hit must agree within one point.
 * A second test places identical cell text in columns of other widths and alignments. The last
 * test builds a long listing from 3000 generated suppliers and drives ReportPreview through
 * growing, saving and closing. Each of those three steps uses a fresh ReportObject sharing
 * m_variables and the temporary directory.
 */
#include "ReportTesting.h"
#include "reports/PreparedReport.h"
#include "reports/ReportObject.h"
#include "reports/ReportVariables.h"
#include "reports/preview/PageSource.h"
#include "reports/preview/PageView.h"
#include "reports/preview/ReportPreview.h"
#include "support/TestSupport.h"
#include "widgets/Choosers.h"

#include <QtTest>

namespace {

// A table of `rows` rows under a header row, in the office's usual table.
QString table(int rows, const QString &attributes = QString())
{
    // attributes goes inside the opening table tag through %1. The header row sits in a thead,
    // apart from the body rows appended after it.
    QString html = QStringLiteral("<table width=\"100%\" border=\"1\" cellspacing=\"0\" "
                                  "cellpadding=\"3\" %1><thead><tr><th>N.</th><th>Nome</th>"
                                  "<th>Importo</th></tr></thead>")
                       .arg(attributes);
    // Row r shows r, "Riga r" and r*10 followed by ",00". For r = 12 that is "Riga 12" and
    // "120,00".
    for (int r = 1; r <= rows; ++r)
        html += QStringLiteral("<tr><td>%1</td><td>Riga %1</td><td align=\"right\">%2,00</td>"
                               "</tr>")
                    .arg(r)
                    .arg(r * 10);
    return html + QStringLiteral("</table>");
}

} // namespace

// The band layout against Qt's document layout, which laid the documents out before: the same
// pages, each row on the same page; and the preview that shows the first pages of a long
// document before the rest is laid out.
class TestBandLayout : public QObject
{
    Q_OBJECT
private:
    // Shared by the three ReportObjects of previewGrowsWhileOpen; values set there stay for the
    // rest of the test object's life.
    ReportVariables m_variables;
    // Working directory for the reports and for the PDF that previewGrowsWhileOpen saves.
    TempAppDir m_dir;

private slots:
    void initTestCase() { pinTestEnvironment(); }

    void rowsLandOnTheSamePages_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QStringList>("marks"); // texts whose pages are compared
        QStringList rows;
        // Every seventh row from 1 gives 29 marks, "Riga 1" up to "Riga 197". "Riga 1" also
        // matches "Riga 10" and others, so the test compares the number of hits and the place of
        // the first one.
        for (int r = 1; r <= 200; r += 7)
            rows << QStringLiteral("Riga %1 ").arg(r).trimmed();
        QTest::newRow("a long table") << table(200) << rows;
        QTest::newRow("after a title")
            << QStringLiteral("<h2 align=\"center\">Elenco</h2><p>Premessa.</p>") + table(200)
            << rows;
        // Keeps only the body rows and closing tag of table(150), cut at its first "<tr><td>",
        // after a two-row header with rowspan and colspan. Only the first 20 marks, up to "Riga
        // 134", are checked.
        QTest::newRow("a header of two rows")
            << QStringLiteral("<table width=\"100%\" border=\"1\" cellpadding=\"2\"><thead>"
                              "<tr><th rowspan=\"2\">Mese</th><th colspan=\"2\">Importi</th></tr>"
                              "<tr><th>Entrate</th><th>Uscite</th></tr></thead>")
                + table(150).mid(table(150).indexOf(QStringLiteral("<tr><td>")))
            << rows.mid(0, 20);
        // The lambda runs at once and returns 200 paragraphs. The marks are the first, one in the
        // middle and the last.
        QTest::newRow("many paragraphs")
            <<
            [] {
                QString html;
                for (int i = 1; i <= 200; ++i)
                    html += QStringLiteral("<p>Paragrafo %1: una riga di testo, e un'altra "
                                           "ancora per andare a capo almeno una volta se la "
                                           "pagina è stretta abbastanza.</p>")
                                .arg(i);
                return html;
            }()
            << QStringList {QStringLiteral("Paragrafo 1:"), QStringLiteral("Paragrafo 57:"),
                            QStringLiteral("Paragrafo 200:")};
        QTest::newRow("lines and rules")
            << QStringLiteral("<p>Sopra</p><hr/><p>Sotto</p><table width=\"60%\" align=\"center\" "
                              "border=\"2\" cellpadding=\"5\"><tr><td colspan=\"2\">Tutta</td></tr>"
                              "<tr><td>Sinistra</td><td>Destra</td></tr></table><p>Fine</p>")
            << QStringList {QStringLiteral("Sotto"), QStringLiteral("Tutta"),
                            QStringLiteral("Destra"), QStringLiteral("Fine")};
        // Forced breaks put "Primo", "Secondo" and the table on pages of their own, so a break the
        // layouts handled differently would move the marks.
        QTest::newRow("page breaks")
            << QStringLiteral("<p>Primo</p>") + RenderedReport::pageBreakHtml()
                + QStringLiteral("<p>Secondo</p>") + RenderedReport::pageBreakHtml() + table(80)
            << QStringList {QStringLiteral("Primo"), QStringLiteral("Secondo"),
                            QStringLiteral("Riga 80")};
    }
    void rowsLandOnTheSamePages()
    {
        QFETCH(QString, body);
        QFETCH(QStringList, marks);
        // Both layouts get this one RenderedReport, with a page header and a footer carrying the
        // page-number and page-count markers.
        RenderedReport html;
        html.body = body;
        html.pageHeader = QStringLiteral("<p><b>Comune di Prova</b></p>");
        html.pageFooter = QStringLiteral("<p align=\"center\">Pagina %1 di %2</p>")
                              .arg(RenderedReport::pageNumberMarker())
                              .arg(RenderedReport::pageCountMarker());
        const QString css = QStringLiteral("td { vertical-align: top; }");
        // Same default PageSetup, CSS and name for both. Only the extra Layout argument makes the
        // second one use Qt's layout.
        const PreparedReport bands(PageSetup(), css, html, QStringLiteral("prova"));
        const PreparedReport qt(PageSetup(), css, html, QStringLiteral("prova"),
                                PreparedReport::Layout::TextDocument);
        QCOMPARE(bands.pageCount(), qt.pageCount());
        QCOMPARE(bands.bodyText(), qt.bodyText());
        // The last page's footer holds the substituted markers, so it also checks that both
        // layouts reached the same count.
        QCOMPARE(bands.pageFooterText(bands.pageCount() - 1),
                 qt.pageFooterText(qt.pageCount() - 1));
        for (const QString &mark : marks) {
            const QList<FoundText> ours = bands.find(mark);
            const QList<FoundText> theirs = qt.find(mark);
            // A mark the band layout never finds fails with the mark as the message, before
            // .first() is called on an empty list.
            QVERIFY2(!ours.isEmpty(), qPrintable(mark));
            QCOMPARE(ours.size(), theirs.size());
            QCOMPARE(ours.first().page, theirs.first().page);
            // Where on the page, within a point.
            QVERIFY2(qAbs(ours.first().rect.top() - theirs.first().rect.top()) < 1.0,
                     qPrintable(mark));
            QVERIFY2(qAbs(ours.first().rect.left() - theirs.first().rect.left()) < 1.0,
                     qPrintable(mark));
        }
    }

    // Cells that read the same are drawn with the lines of the first one, and measured once:
    // the same text in columns of other widths and alignments, or too long for a narrow column
    // though it fits a wide one, must still stand where Qt's layout puts each of them (on one
    // page: where a page breaks is the test above's).
    void repeatedCellsStandInTheirOwnColumns()
    {
        const QString word = QStringLiteral("Roma");
        const QString longText = QStringLiteral("Roma, fornitura di cancelleria per gli uffici");
        QString body = QStringLiteral("<table border=\"1\" cellpadding=\"3\">");
        // Six rows place "Roma" left and right-aligned in the first two columns. The third column
        // has "Roma" on even rows and the long text on odd rows, so the same word is measured in
        // columns of three alignments and inside a longer cell.
        for (int r = 0; r < 6; ++r)
            body
                += QStringLiteral(
                       "<tr><td>%1</td><td align=\"right\">%1</td><td align=\"right\">%2</td></tr>")
                       .arg(word, r % 2 ? longText : word);
        body += QStringLiteral("</table><table width=\"100%\" border=\"1\" cellpadding=\"3\">");
        // A full-width table with columns of 10%, 75% (centred) and 15%. The long text sits in the
        // narrow column, where it has to wrap.
        for (int r = 0; r < 6; ++r)
            body += QStringLiteral("<tr><td width=\"10%\">%1</td><td width=\"75%\" "
                                   "align=\"center\">%1</td><td width=\"15%\">%2</td></tr>")
                        .arg(word, longText);
        body += QStringLiteral("</table>");
        RenderedReport html;
        html.body = body;
        const PreparedReport bands(PageSetup(), QString(), html, QStringLiteral("prova"));
        const PreparedReport qt(PageSetup(), QString(), html, QStringLiteral("prova"),
                                PreparedReport::Layout::TextDocument);
        QCOMPARE(bands.pageCount(), qt.pageCount());
        // "Roma" also matches the start of the long text, so its hits include those cells;
        // "uffici" is found only in the long text. Hits are compared one by one, in the order find
        // returns them.
        for (const QString &mark : {word, QStringLiteral("uffici")}) {
            const QList<FoundText> ours = bands.find(mark);
            const QList<FoundText> theirs = qt.find(mark);
            QCOMPARE(ours.size(), theirs.size());
            for (qsizetype i = 0; i < ours.size(); ++i) {
                QCOMPARE(ours.at(i).page, theirs.at(i).page);
                QVERIFY2(qAbs(ours.at(i).rect.top() - theirs.at(i).rect.top()) < 1.0,
                         qPrintable(QStringLiteral("%1 #%2").arg(mark).arg(i)));
                QVERIFY2(qAbs(ours.at(i).rect.left() - theirs.at(i).rect.left()) < 1.0,
                         qPrintable(QStringLiteral("%1 #%2").arg(mark).arg(i)));
            }
        }
    }

    // The preview shows a long document's first pages at once and the rest as they are laid
    // out; saving waits for the last page; closing the window stops the work.
    void previewGrowsWhileOpen()
    {
        // 3000 rows, enough that the layout is still running when prepare returns, as the next
        // checks require.
        const auto suppliers = makeSuppliers(3000);
        m_variables.setText(QStringLiteral("CENTE"), QStringLiteral("Comune di Prova"));
        m_variables.setDate(QStringLiteral("OGGI"), Date::today());
        m_variables.setInteger(QStringLiteral("NUMDIT"), 3000);
        // QVERIFY inside the lambda returns only from the lambda: a failure is recorded and the
        // slot goes on.
        const auto prepare = [&](ReportObject &report) {
            report.addDataSet(QStringLiteral("frdbD"), suppliers.get());
            QVERIFY(report.loadFromFile(fixturePath(QStringLiteral("elenco.frf"))));
            QVERIFY(report.prepare());
        };

        ReportObject growing(m_variables, m_dir.path());
        prepare(growing);
        // prepare leaves the rest of the pages to be laid out later.
        QVERIFY(!growing.preparedReport()->layoutFinished());
        {
            ReportPreview preview;
            preview.setReport(growing.preparedReport());
            // The preview has at least one page at once, but not all of them.
            // QTRY_VERIFY_WITH_TIMEOUT then processes events for up to 60 seconds until the source
            // is complete.
            const int first = preview.source()->pageCount();
            QVERIFY(first >= 1);
            QVERIFY(!preview.source()->complete());
            QTRY_VERIFY_WITH_TIMEOUT(preview.source()->complete(), 60000);
            QVERIFY(preview.source()->pageCount() > first);
            QCOMPARE(preview.source()->pageCount(), growing.preparedReport()->pageCount());
        }

        ReportObject saved(m_variables, m_dir.path());
        prepare(saved);
        const QString path = m_dir.filePath(QStringLiteral("elenco-lungo.pdf"));
        // The chooser is scripted to answer with path, so save writes there without a dialog.
        // Resetting it with {} afterwards keeps the script from reaching later tests.
        Choosers::setFileScript([&](const Choosers::FileRequest &) { return path; });
        {
            ReportPreview preview;
            preview.setReport(saved.preparedReport());
            preview.save();
            // save has already waited for the last page, so the source is complete as soon as it
            // returns.
            QVERIFY(preview.source()->complete());
        }
        Choosers::setFileScript({});
        // Skipped when pdfinfo is not installed. \b after the count keeps, for example, 12 from
        // matching "Pages: 123".
        if (haveTool(QStringLiteral("pdfinfo"))) {
            const QString info = runTool(QStringLiteral("pdfinfo"), {path});
            QVERIFY2(
                info.contains(QRegularExpression(
                    QStringLiteral("Pages:\\s+%1\\b").arg(saved.preparedReport()->pageCount()))),
                qPrintable(info));
        }

        ReportObject closed(m_variables, m_dir.path());
        prepare(closed);
        {
            ReportPreview preview;
            preview.setReport(closed.preparedReport());
            QCoreApplication::processEvents();
        }
        // Twenty more event passes give any layout still scheduled the chance to run.
        // layoutFinished still being false shows that closing stopped it.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        QVERIFY(!closed.preparedReport()->layoutFinished());
    }
};

// Creates the application and runs the private slots in declaration order, with initTestCase
// first.
QTEST_MAIN(TestBandLayout)
#include "tst_bandlayout.moc"
